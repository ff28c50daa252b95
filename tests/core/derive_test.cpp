/*
 * Tests the derivations that build a new variable or table by keeping, dropping, reordering,
 * adding or collapsing values, and the in-place edits that change a table directly. Every value of
 * a test variable carries its source position as its index, so a check on indexes shows which
 * source value each kept value came from. Strides, checked after set_strides, show the steps the
 * derived table walks its cells with. Most cases are rows of inputs and expected results looped
 * over one set of assertions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/derive.h"
#include "core/tablecopy.h"
#include "support/table_builders.h"

namespace {

using texts = std::vector<std::string>;
using indexes = std::vector<int>;

using testing_support::texts_of;

// Values indexed by their position, as number_values leaves them.
zt_variable make_var(std::optional<std::string> name, const texts& values) {
    // Wraps the shared make_var and numbers each value by its position, e.g. a, b, c get indexes
    // 0, 1, 2.
    zt_variable v = testing_support::make_var(std::move(name), values);
    for (std::size_t i = 0; i < v.values.size(); ++i) v.values[i].index = static_cast<int>(i);
    return v;
}

// Builds a spec from the name of a variable, or nullopt for the nameless one, and the texts the
// derivation looks for.
var_spec spec_of(std::optional<std::string> name, const texts& values = {}) {
    var_spec s;
    s.name = std::move(name);
    s.values = values;
    return s;
}

indexes indexes_of(const zt_variable& v) {
    indexes out;
    for (const auto& value : v.values) out.push_back(value.index);
    return out;
}

std::vector<int> strides_of(const zt_table& t) {
    std::vector<int> out;
    for (const auto& v : t.variables) out.push_back(v.stride);
    return out;
}

std::vector<std::optional<std::string>> names_of(const zt_table& t) {
    std::vector<std::optional<std::string>> out;
    for (const auto& v : t.variables) out.push_back(v.name);
    return out;
}

// region (a, b, c) with ELIMINATION=YES, the nameless variable (u1, u2) and
// year (2001, 2002) as the HEADING variable.
zt_table source_table() {
    // After set_strides the strides are 4, 2 and 1: region steps over 2 × 2 cells, and the
    // nameless variable steps over year's 2.
    zt_table t = new_table();
    t.variables.push_back(make_var("region", {"a", "b", "c"}));
    t.variables.push_back(make_var(std::nullopt, {"u1", "u2"}));
    t.variables.push_back(make_var("year", {"2001", "2002"}));
    t.variables[0].elimination = 1;
    t.variables[2].elimination = 1;
    t.first_heading = 2;
    number_values(t);
    set_strides(t);
    return t;
}

TEST(Derive, VariableDerivationsKeepTheirValuesInTheirOrder) {
    using spec_derivation = zt_variable (*)(const zt_variable&, const var_spec&);
    struct spec_case {
        const char* what;
        spec_derivation derive;
        texts spec;
        texts kept;
        indexes kept_indexes;
    };
    // clone_var_selected and clone_var_unselected walk the source once, forward from the last
    // match. With texts c, a the walk reaches c first and can never return to a, so selected keeps
    // only c and unselected removes only c. clone_var_spec_order instead looks up each text
    // anywhere and keeps the spec's order.
    const std::vector<spec_case> cases = {
        {"spec order c, a", clone_var_spec_order, {"c", "a"}, {"c", "a"}, {2, 0}},
        {"spec order skips unknown texts", clone_var_spec_order, {"x", "b"}, {"b"}, {1}},
        {"selected out of order meets only c", clone_var_selected, {"c", "a"}, {"c"}, {2}},
        {"selected in order", clone_var_selected, {"a", "c"}, {"a", "c"}, {0, 2}},
        {"selected c keeps its source index", clone_var_selected, {"c"}, {"c"}, {2}},
        {"unselected b", clone_var_unselected, {"b"}, {"a", "c"}, {0, 2}},
        {"unselected out of order removes only c", clone_var_unselected, {"c", "a"}, {"a", "b"}, {0, 1}},
        {"unselected keeps all after the last text", clone_var_unselected, {"a"}, {"b", "c"}, {1, 2}},
    };
    const zt_variable v = make_var("v", {"a", "b", "c"});
    for (const auto& c : cases) {
        // The derived value count must agree with the kept list, not with the source's three
        // values.
        zt_variable d = c.derive(v, spec_of("v", c.spec));
        EXPECT_EQ(texts_of(d), c.kept) << c.what;
        EXPECT_EQ(indexes_of(d), c.kept_indexes) << c.what;
        EXPECT_EQ(d.value_count, static_cast<int>(c.kept.size())) << c.what;
    }

    using pair_derivation = zt_variable (*)(const zt_variable&, const zt_variable&);
    struct pair_case {
        const char* what;
        pair_derivation derive;
        texts a;
        texts b;
        texts kept;
        indexes kept_indexes;
    };
    // clone_var_common looks up a's values in b, each search starting after the last match: with a
    // = z, x it finds z at 2 and then no x after it. clone_var_missing keeps the values of b that
    // this walk does not meet.
    const std::vector<pair_case> pairs = {
        {"common x, z of x, y, z", clone_var_common, {"x", "z"}, {"x", "y", "z"}, {"x", "z"}, {0, 2}},
        {"common searches on from the last match", clone_var_common, {"x", "w", "z"}, {"x", "y", "z"}, {"x", "z"},
         {0, 2}},
        {"common never goes back", clone_var_common, {"z", "x"}, {"x", "y", "z"}, {"z"}, {2}},
        {"common_any keeps b's order", clone_var_common_any, {"z", "x"}, {"x", "y", "z"}, {"x", "z"}, {0, 2}},
        {"missing y", clone_var_missing, {"x", "z"}, {"x", "y", "z"}, {"y"}, {1}},
        {"missing keeps all after a's last value", clone_var_missing, {"x"}, {"x", "y", "z"}, {"y", "z"}, {1, 2}},
        {"missing disjoint", clone_var_missing, {"p"}, {"x", "y"}, {"x", "y"}, {0, 1}},
    };
    for (const auto& c : pairs) {
        zt_variable d = c.derive(make_var("a", c.a), make_var("b", c.b));
        EXPECT_EQ(texts_of(d), c.kept) << c.what;
        EXPECT_EQ(indexes_of(d), c.kept_indexes) << c.what;
        EXPECT_EQ(d.name, "b") << c.what;  // the second variable's fields
    }
}

TEST(Derive, FilteredVariablesCarryTheirFields) {
    zt_variable v = make_var("v", {"a", "Total", "c"});
    v.aggregation_name = "agg";
    v.stride = 6;
    v.longest_value = 5;
    v.prestext = 2;
    v.double_column = 1;
    v.domain = "dom";
    v.map = "map";
    v.variable_type = "type";
    v.partitions = {{"p", 1, 2}};
    v.note = {"note"};
    v.notex = {"notex"};
    v.elimination_value = 1;
    v.elimination = 1;
    v.keys_mode = 1;
    v.time_flag = 1;
    v.has_hierarchies = 1;
    v.levels = 2;
    v.hierarchy = {{"START", "Total"}};
    v.cellnote_links = {{0}};
    v.values[1].code = "T";
    v.values[1].precision = 3;
    v.values[1].valuenote = {"vn"};

    // Selecting Total and c copies the variable-level fields and each kept value's code, precision
    // and notes, but resets the flags, the hierarchy and the cell note links. elimination_value is
    // recomputed from the kept values: Total was index 1 of v and is index 0 of the result.
    zt_variable d = clone_var_selected(v, spec_of("v", {"Total", "c"}));
    EXPECT_EQ(d.aggregation_name, "agg");
    EXPECT_EQ(d.stride, 6);
    EXPECT_EQ(d.longest_value, 5);
    EXPECT_EQ(d.prestext, 2);
    EXPECT_EQ(d.double_column, 1);
    EXPECT_EQ(d.domain, "dom");
    EXPECT_EQ(d.map, "map");
    EXPECT_EQ(d.variable_type, "type");
    ASSERT_EQ(d.partitions.size(), 1U);
    EXPECT_EQ(d.note, v.note);
    EXPECT_EQ(d.notex, v.notex);
    EXPECT_EQ(d.elimination_value, 0);  // Total, now first
    EXPECT_EQ(d.elimination, 0);
    EXPECT_EQ(d.keys_mode, 0);
    EXPECT_EQ(d.time_flag, 0);
    EXPECT_EQ(d.has_hierarchies, 0);
    EXPECT_TRUE(d.hierarchy.empty());
    EXPECT_TRUE(d.cellnote_links.empty());
    EXPECT_EQ(d.values[0].code, "T");
    EXPECT_EQ(d.values[0].precision, 3);
    EXPECT_EQ(d.values[0].valuenote, v.values[1].valuenote);
    // Without the ELIMINATION value among the kept values there is none.
    EXPECT_EQ(clone_var_unselected(v, spec_of("v", {"Total"})).elimination_value, no_index);
    // The two-variable forms take these fields from their second variable.
    zt_variable other = make_var("other", {"Total"});
    // other has only Total, so the common values are Total alone and elimination_value points at
    // it, while domain comes from v.
    zt_variable common = clone_var_common(other, v);
    EXPECT_EQ(common.domain, "dom");
    EXPECT_EQ(common.elimination_value, 0);
    EXPECT_EQ(texts_of(common), texts{"Total"});
}

TEST(Derive, ValueWalksOverATable) {
    // A table of the spec-walking derivations on the same source.
    using table_derivation = zt_table (*)(const zt_table&, const std::vector<var_spec>&);
    struct walk_case {
        const char* what;
        table_derivation derive;
        std::vector<var_spec> specs;
        std::vector<texts> values;
        std::vector<indexes> value_indexes;
        std::vector<int> strides;
        std::vector<int> elimination;  // the ELIMINATION=YES flags of the result
    };
    // Select and order clear ELIMINATION=YES on every variable; remove clears it only on the
    // variable its spec matched. Specs are matched against variables in chain order, so a spec for
    // an earlier variable that follows a spec for a later one is never reached.
    const std::vector<walk_case> cases = {
        {"select a, c and the whole nameless",
         table_select_values,
         {spec_of("region", {"a", "c"}), spec_of(std::nullopt)},
         {{"a", "c"}, {"u1", "u2"}, {"2001", "2002"}},
         {{0, 2}, {0, 1}, {0, 1}},
         {4, 2, 1},
         {0, 0, 0}},
        {"select 2002 only",
         table_select_values,
         {spec_of("year", {"2002"})},
         {{"a", "b", "c"}, {"u1", "u2"}, {"2002"}},
         {{0, 1, 2}, {0, 1}, {1}},
         {2, 1, 1},
         {0, 0, 0}},
        {"remove b; unmatched variables keep their flag",
         table_remove_values,
         {spec_of("region", {"b"})},
         {{"a", "c"}, {"u1", "u2"}, {"2001", "2002"}},
         {{0, 2}, {0, 1}, {0, 1}},
         {4, 2, 1},
         {0, 0, 1}},
        {"remove u1 from the nameless variable",
         table_remove_values,
         {spec_of(std::nullopt, {"u1"})},
         {{"a", "b", "c"}, {"u2"}, {"2001", "2002"}},
         {{0, 1, 2}, {1}, {0, 1}},
         {2, 2, 1},
         {1, 0, 1}},
        {"order c, a and 2002, 2001",
         table_order_values,
         {spec_of("region", {"c", "a"}), spec_of("year", {"2002", "2001"})},
         {{"c", "a"}, {"u1", "u2"}, {"2002", "2001"}},
         {{2, 0}, {0, 1}, {1, 0}},
         {4, 2, 1},
         {0, 0, 0}},
        {"specs out of chain order: the region spec is never reached",
         table_select_values,
         {spec_of("year", {"2001"}), spec_of("region", {"a"})},
         {{"a", "b", "c"}, {"u1", "u2"}, {"2001"}},
         {{0, 1, 2}, {0, 1}, {0}},
         {2, 1, 1},
         {0, 0, 0}},
    };
    const zt_table source = source_table();
    for (const auto& c : cases) {
        // Every derived table has no first HEADING variable and a single contents record, whatever
        // the source had.
        zt_table d = c.derive(source, c.specs);
        EXPECT_EQ(d.first_heading, no_index) << c.what;
        EXPECT_EQ(d.contents_list.size(), 1U) << c.what;
        ASSERT_EQ(d.variables.size(), c.values.size()) << c.what;
        // Strides are recomputed from the derived value counts, e.g. region a, c × 2 × 2 gives 4,
        // 2, 1, and a, b, c × 2 × 1 gives 2, 1, 1.
        set_strides(d);
        for (std::size_t i = 0; i < d.variables.size(); ++i) {
            EXPECT_EQ(texts_of(d.variables[i]), c.values[i]) << c.what << " variable " << i;
            EXPECT_EQ(indexes_of(d.variables[i]), c.value_indexes[i]) << c.what << " variable " << i;
            EXPECT_EQ(d.variables[i].elimination, c.elimination[i]) << c.what << " variable " << i;
        }
        EXPECT_EQ(strides_of(d), c.strides) << c.what;
    }
}

TEST(Derive, TwoTableDerivations) {
    zt_table a = new_table();
    a.variables.push_back(make_var("r", {"x", "z"}));
    a.variables.push_back(make_var("s", {"p", "q"}));
    zt_table b = new_table();
    b.variables.push_back(make_var("r", {"x", "y", "z"}));
    b.variables.push_back(make_var("s", {"q", "p"}));

    zt_table common = table_common_values(a, b);
    ASSERT_EQ(common.variables.size(), 2U);
    EXPECT_EQ(texts_of(common.variables[0]), (texts{"x", "z"}));
    EXPECT_EQ(indexes_of(common.variables[0]), (indexes{0, 2}));
    EXPECT_EQ(texts_of(common.variables[1]), (texts{"p"}));  // q comes before p in b: not met after p

    zt_table any = table_common_values_any(a, b);
    EXPECT_EQ(texts_of(any.variables[1]), (texts{"q", "p"}));

    // table_pair_values chooses per variable. Where the value counts differ, as with r's 2 and 3,
    // it keeps b's values missing from a; where they agree, as with s's 2 and 2, it keeps the
    // common values.
    zt_table pair = table_pair_values(a, b);
    EXPECT_EQ(texts_of(pair.variables[0]), (texts{"y"}));       // counts differ: missing
    EXPECT_EQ(texts_of(pair.variables[1]), (texts{"p"}));       // counts agree: common
    set_strides(pair);
    EXPECT_EQ(strides_of(pair), (std::vector<int>{1, 1}));

    // Chains of different lengths go as far as the shorter one.
    b.variables.push_back(make_var("t", {"1"}));
    // The extra variable t of b has no partner in a, so the result keeps only two variables.
    EXPECT_EQ(table_common_values(a, b).variables.size(), 2U);
}

TEST(Derive, AddAndInsertValue) {
    zt_table source = source_table();
    source.variables[0].elimination_value = 2;  // c
    // The added value goes at the end with index 0 and no code, and only region loses
    // ELIMINATION=YES. elimination_value still names c at position 2. Region's stride stays 4
    // because a stride counts only the variables after it.
    zt_table added = table_add_value(source, spec_of("region"), "new");
    EXPECT_EQ(texts_of(added.variables[0]), (texts{"a", "b", "c", "new"}));
    EXPECT_EQ(added.variables[0].value_count, 4);
    EXPECT_EQ(added.variables[0].values[3].index, 0);
    EXPECT_FALSE(added.variables[0].values[3].code.has_value());
    EXPECT_EQ(added.variables[0].elimination, 0);  // the variable that got the value
    EXPECT_EQ(added.variables[2].elimination, 1);  // the others keep the flag
    EXPECT_EQ(added.variables[0].elimination_value, 2);
    set_strides(added);
    EXPECT_EQ(strides_of(added), (std::vector<int>{4, 2, 1}));

    // With spec texts c, a the new value lands right after a, and every value after it shifts one
    // place, so c, the ELIMINATION value, moves from 2 to 3.
    zt_table inserted = table_insert_value(source, spec_of("region", {"c", "a"}), "new");
    EXPECT_EQ(texts_of(inserted.variables[0]), (texts{"a", "new", "b", "c"}));
    EXPECT_EQ(indexes_of(inserted.variables[0]), (indexes{0, 0, 1, 2}));
    EXPECT_EQ(inserted.variables[0].elimination_value, 3);  // still c

    zt_table nameless = table_insert_value(source, spec_of(std::nullopt, {"u2"}), "%");
    EXPECT_EQ(texts_of(nameless.variables[1]), (texts{"u1", "u2", "%"}));
    // A text the variable lacks has no place: the value goes to the end.
    zt_table unplaced = table_insert_value(source, spec_of("region", {"zz"}), "new");
    EXPECT_EQ(texts_of(unplaced.variables[0]), (texts{"a", "b", "c", "new"}));
}

TEST(Derive, CollapseDropAndPoint) {
    const zt_table source = source_table();
    // Collapsing region on b, c leaves one value b, with index 0 and value count 1, while the
    // stride and the other variables' flags come from the source. With no texts, the sole value is
    // "dummy".
    zt_table collapsed = table_collapse_vars(source, spec_of("region", {"b", "c"}));
    ASSERT_EQ(collapsed.variables.size(), 3U);
    EXPECT_EQ(texts_of(collapsed.variables[0]), texts{"b"});
    EXPECT_EQ(indexes_of(collapsed.variables[0]), indexes{0});
    EXPECT_EQ(collapsed.variables[0].value_count, 1);
    EXPECT_EQ(collapsed.variables[0].stride, 4);  // carried from the source
    EXPECT_EQ(collapsed.variables[2].elimination, 1);
    EXPECT_EQ(texts_of(table_collapse_vars(source, spec_of("region")).variables[0]), texts{"dummy"});

    zt_table pointed =
        table_collapse_vars2(source, {spec_of("region", {"c"}), spec_of(std::nullopt, {"u2"}), spec_of("year", {"2001"})});
    ASSERT_EQ(pointed.variables.size(), 3U);
    for (const auto& v : pointed.variables) EXPECT_EQ(texts_of(v), texts{"dummy"});
    EXPECT_EQ(indexes_of(pointed.variables[0]), indexes{2});
    EXPECT_EQ(indexes_of(pointed.variables[1]), indexes{1});
    EXPECT_EQ(indexes_of(pointed.variables[2]), indexes{0});
    EXPECT_EQ(strides_of(pointed), (std::vector<int>{4, 2, 1}));  // the source's, for the cell walk

    // Dropping the nameless variable keeps the others with their flags; the strides become 2 and
    // 1, as region now steps only over year.
    zt_table dropped = table_drop_var(source, spec_of(std::nullopt));
    EXPECT_EQ(names_of(dropped), (std::vector<std::optional<std::string>>{"region", "year"}));
    EXPECT_EQ(dropped.variables[0].elimination, 1);
    set_strides(dropped);
    EXPECT_EQ(strides_of(dropped), (std::vector<int>{2, 1}));
}

TEST(Derive, InPlaceDerivations) {
    zt_table t = source_table();
    // add_value finds the nameless variable by a nullopt name; a name no variable has is ignored,
    // and the variable count stays three.
    add_value(t, std::nullopt, "u3");
    EXPECT_EQ(texts_of(t.variables[1]), (texts{"u1", "u2", "u3"}));
    EXPECT_EQ(t.variables[1].value_count, 3);
    add_value(t, "missing", "x");
    EXPECT_EQ(t.variables.size(), 3U);

    zt_variable more = make_var("more", {"d", "e"});
    append_values(t.variables[0], more);
    EXPECT_EQ(texts_of(t.variables[0]), (texts{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(t.variables[0].value_count, 5);
    // Appending a variable to itself doubles its values once: 2001, 2002 appear twice.
    append_values(t.variables[2], t.variables[2]);
    EXPECT_EQ(texts_of(t.variables[2]), (texts{"2001", "2002", "2001", "2002"}));

    // Before the first variable: the new variable is the table's first.
    zt_table u = source_table();
    // The new variable has prestext 1 and no values, and first_heading moves from 2 to 3 so that
    // it still marks year.
    insert_variable(u, "first", spec_of("region"));
    EXPECT_EQ(names_of(u), (std::vector<std::optional<std::string>>{"first", "region", std::nullopt, "year"}));
    EXPECT_EQ(u.variables[0].prestext, 1);
    EXPECT_TRUE(u.variables[0].values.empty());
    EXPECT_EQ(u.first_heading, 3);  // still year
    // Before the first HEADING variable: the new one belongs to the STUB.
    insert_variable(u, std::nullopt, spec_of("year"));
    // year was at 3; the nameless variable takes that slot, and first_heading moves to 4 along
    // with year.
    EXPECT_EQ(u.first_heading, 4);
    EXPECT_EQ(u.variables[4].name, "year");
    EXPECT_FALSE(u.variables[3].name.has_value());
    // Naming a variable the table lacks inserts nothing.
    insert_variable(u, "x", spec_of("missing"));
    EXPECT_EQ(u.variables.size(), 5U);
}

}  // namespace
