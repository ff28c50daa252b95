/*
 * Tests how operation records are built and checked through the shared operations globals: from a
 * selection of marks, from the stub and head order lists, spec by spec and value by value, and as
 * copies owned by the caller, along with the variable lookups and the checks on a new value's text
 * and code. The fixture installs a fresh table of region (a, b, c with codes), sex (m) and a
 * nameless variable (u1, u2), and clears the current record, op code, selection and order lists
 * before and after each test, since the functions here read or write that state. Records started
 * from a selection or a spec carry code 5 whatever op_code holds, while those from an order list
 * or op_all_values carry 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/tablecopy.h"
#include "operations/oprecord.h"

namespace {

using texts = std::vector<std::string>;

// Codes are optional and given only to the first codes.size() values; value_count mirrors the
// number of values.
zt_variable make_var(std::optional<std::string> name, const texts& values, const texts& codes = {}) {
    zt_variable v;
    v.name = std::move(name);
    for (std::size_t i = 0; i < values.size(); ++i) {
        zt_value value;
        value.text = values[i];
        if (i < codes.size()) value.code = codes[i];
        v.values.push_back(std::move(value));
    }
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

// region (a, b, c), sex (m) and the nameless variable (u1, u2).
std::unique_ptr<zt_table> work_table() {
    auto t = std::make_unique<zt_table>(new_table());
    t->variables.push_back(make_var("region", {"a", "b", "c"}, {"A1", "B1", "C1"}));
    t->variables.push_back(make_var("sex", {"m"}));
    t->variables.push_back(make_var(std::nullopt, {"u1", "u2"}, {"U1", "U2"}));
    // Numbered only once all three variables are in place.
    number_values(*t);
    return t;
}

class OpRecord : public ::testing::Test {
protected:
    void SetUp() override {
        auto& g = operations_globals();
        g.current_table = work_table();
        // A table left over from an earlier test would otherwise remain as the previous table.
        g.previous_table.reset();
        g.current_op.reset();
        g.op_code = 0;
        g.selection = selection_state{};
        // The head and stub name lists are shared as well, so they are emptied for each test.
        free_order_lists();
    }
    void TearDown() override {
        auto& g = operations_globals();
        g.current_table.reset();
        g.current_op.reset();
        g.op_code = 0;
        free_order_lists();
    }
    // One mark array per variable, in chain order; variable_count is the number of arrays given.
    static selection_state marks(std::vector<std::vector<int>> arrays) {
        selection_state s;
        for (std::size_t i = 0; i < arrays.size(); ++i) s.marks[i] = std::move(arrays[i]);
        s.variable_count = static_cast<int>(arrays.size());
        return s;
    }
};

struct expected_spec {
    std::optional<std::string> name;
    texts values;
};

TEST_F(OpRecord, FromSelection) {
    struct selection_case {
        const char* what;
        int op_code;
        std::vector<std::vector<int>> marks;
        std::vector<expected_spec> specs;
    };
    // In the marks, 1 chooses a value, 2 chooses it behind the 1 marks, and any other number is
    // ignored; a variable with nothing chosen gets no spec, and one with every value chosen is
    // named without values. Under codes 11, 21 and 23 a one-value variable keeps its value text
    // (sex gives m) even when fully chosen, while under 5 and 18 it is name only. For example
    // region 2, 0, 1 lists c then a, and region 2, 0, 2 alone gives no spec.
    const std::vector<selection_case> cases = {
        {"all chosen: name-only specs", 5, {{1, 1, 1}, {1}, {1, 1}},
         {{"region", {}}, {"sex", {}}, {std::nullopt, {}}}},
        {"some chosen: value names", 5, {{1, 0, 1}, {0}, {0, 1}}, {{"region", {"a", "c"}}, {std::nullopt, {"u2"}}}},
        {"arithmetic, three of three: name only", 11, {{1, 1, 1}, {1}, {1, 1}},
         {{"region", {}}, {"sex", {"m"}}, {std::nullopt, {}}}},
        {"percent keeps a one-value variable's value", 21, {{0, 1, 0}, {1}, {0, 0}},
         {{"region", {"b"}}, {"sex", {"m"}}}},
        {"per mille likewise", 23, {{0, 0, 0}, {1}, {0, 0}}, {{"sex", {"m"}}}},
        {"sum: a one-value variable is name only", 18, {{0, 0, 0}, {1}, {0, 0}}, {{"sex", {}}}},
        {"marks 2 after the marks 1", 11, {{2, 0, 1}, {0}, {1, 2}}, {{"region", {"c", "a"}}, {std::nullopt, {"u1", "u2"}}}},
        {"marks 2 alone give no spec", 5, {{2, 0, 2}, {1}, {0, 0}}, {{"sex", {}}}},
        {"other marks are ignored", 5, {{3, 1, -1}, {0}, {0, 7}}, {{"region", {"b"}}}},
    };
    auto& g = operations_globals();
    for (const auto& c : cases) {
        g.op_code = c.op_code;
        // Returns 1 when the marks fit the table; op_code steers only the rules above, not the
        // record's code.
        ASSERT_EQ(op_from_selection(marks(c.marks), 3), 1) << c.what;
        ASSERT_TRUE(g.current_op.has_value()) << c.what;
        EXPECT_EQ(g.current_op->code, 5) << c.what;
        ASSERT_EQ(g.current_op->specs.size(), c.specs.size()) << c.what;
        for (std::size_t i = 0; i < c.specs.size(); ++i) {
            EXPECT_EQ(g.current_op->specs[i].name, c.specs[i].name) << c.what << " spec " << i;
            EXPECT_EQ(g.current_op->specs[i].values, c.specs[i].values) << c.what << " spec " << i;
        }
    }
    // Nothing chosen anywhere: no record is started.
    ASSERT_EQ(op_from_selection(marks({{0, 0, 0}, {0}, {0, 2}}), 3), 1);
    EXPECT_FALSE(g.current_op.has_value());
    // Only the first n variables are read.
    ASSERT_EQ(op_from_selection(marks({{1, 0, 0}}), 1), 1);
    ASSERT_EQ(g.current_op->specs.size(), 1U);
}

TEST_F(OpRecord, FromSelectionRefusesMarksThatDoNotFitTheTable) {
    auto& g = operations_globals();
    g.op_code = 5;
    const auto fits = marks({{1, 1, 1}, {1}, {1, 1}});
    // A mark array of another length than its variable's value count.
    EXPECT_EQ(op_from_selection(marks({{1, 1}, {1}, {1, 1}}), 3), 0);
    EXPECT_EQ(op_from_selection(marks({{1, 1, 1, 1}, {1}, {1, 1}}), 3), 0);
    EXPECT_FALSE(g.current_op.has_value());
    // More variables asked for than the table or the selection has.
    EXPECT_EQ(op_from_selection(fits, 4), 0);
    EXPECT_EQ(op_from_selection(fits, 17), 0);
    EXPECT_EQ(op_from_selection(fits, -1), 0);
    // No current table.
    auto table = std::move(g.current_table);
    EXPECT_EQ(op_from_selection(fits, 3), 0);
    g.current_table = std::move(table);
    EXPECT_EQ(op_from_selection(fits, 3), 1);

    // A table with more variables than the selection holds is refused, also
    // when fewer variables are asked for.
    auto wide = std::make_unique<zt_table>(new_table());
    // A 17-variable table of one value each, every mark set and variable_count at the selection's
    // capacity.
    selection_state all;
    for (int i = 0; i < 17; ++i) wide->variables.push_back(make_var("v" + std::to_string(i), {"x"}));
    for (auto& m : all.marks) m = {1};
    all.variable_count = selection_capacity;
    g.current_table = std::move(wide);
    EXPECT_EQ(op_from_selection(all, 16), 0);
    EXPECT_FALSE(g.current_op.has_value());
    // Sixteen variables are the most it takes.
    g.current_table->variables.pop_back();
    ASSERT_EQ(op_from_selection(all, 16), 1);
    EXPECT_EQ(g.current_op->specs.size(), 16U);
}

TEST_F(OpRecord, BuildingAndFreeingTheCurrentRecord) {
    auto& g = operations_globals();
    // Without a record neither values nor a base can be added, and both calls return 0.
    EXPECT_EQ(op_add_value("x"), 0);  // no record started
    EXPECT_EQ(set_base_value("u1"), 0);
    var_spec first;
    first.name = "region";
    // The first spec starts a record, coded 5.
    ASSERT_EQ(op_add_spec(first), 1);
    ASSERT_TRUE(g.current_op.has_value());
    EXPECT_EQ(g.current_op->code, 5);
    // Values go to the spec added most recently: a to region, then u1 and u2 to the nameless spec.
    EXPECT_EQ(op_add_value("a"), 1);
    var_spec second;
    ASSERT_EQ(op_add_spec(second), 1);
    EXPECT_EQ(op_add_value("u1"), 1);
    EXPECT_EQ(op_add_value("u2"), 1);
    ASSERT_EQ(g.current_op->specs.size(), 2U);
    EXPECT_EQ(g.current_op->specs[0].values, texts{"a"});
    EXPECT_EQ(g.current_op->specs[1].values, (texts{"u1", "u2"}));
    // The base is a nameless spec holding u1, kept apart from the specs.
    ASSERT_EQ(set_base_value("u1"), 1);
    ASSERT_TRUE(g.current_op->base.has_value());
    EXPECT_FALSE(g.current_op->base->name.has_value());
    EXPECT_EQ(g.current_op->base->values, texts{"u1"});

    free_op_record();
    EXPECT_FALSE(g.current_op.has_value());
    free_op_record();  // freeing no record is harmless
    // An empty spec after freeing starts a fresh record holding just that spec.
    ASSERT_EQ(op_add_spec(var_spec{}), 1);
    EXPECT_EQ(g.current_op->specs.size(), 1U);  // a new record
}

TEST_F(OpRecord, FromOrderList) {
    auto& g = operations_globals();
    add_stub_name("region");
    add_head_name("c");
    add_head_name("a");
    // The stub name gives the spec's variable and the head names its values in the order added;
    // the record gets code 0 and both lists are emptied.
    ASSERT_EQ(op_from_order_list(std::string("region")), 1);
    EXPECT_EQ(g.current_op->code, 0);
    ASSERT_EQ(g.current_op->specs.size(), 1U);
    EXPECT_EQ(g.current_op->specs[0].name, "region");
    EXPECT_EQ(g.current_op->specs[0].values, (texts{"c", "a"}));
    EXPECT_TRUE(g.order.head_names.empty());
    EXPECT_TRUE(g.order.stub_names.empty());
}

TEST_F(OpRecord, RecordsOwnedByTheCaller) {
    const zt_table& t = *operations_globals().current_table;
    // All values of region in table order, with code 0 and mode 'm'.
    op_record all_values = op_all_values(t, "region");
    EXPECT_EQ(all_values.code, 0);
    EXPECT_EQ(all_values.mode, 'm');
    ASSERT_EQ(all_values.specs.size(), 1U);
    EXPECT_EQ(all_values.specs[0].values, (texts{"a", "b", "c"}));
    // Without a name the first variable of the chain is read; the name stays absent.
    op_record first = op_all_values(t, std::nullopt);
    EXPECT_FALSE(first.specs[0].name.has_value());
    EXPECT_EQ(first.specs[0].values, (texts{"a", "b", "c"}));

    // One spec per variable, named as in the table and without values, the nameless one included.
    op_record vars = op_all_vars(t);
    ASSERT_EQ(vars.specs.size(), 3U);
    EXPECT_EQ(vars.specs[1].name, "sex");
    EXPECT_FALSE(vars.specs[2].name.has_value());
    EXPECT_TRUE(vars.specs[2].values.empty());

    // A spec for the nameless variable with one value.
    var_spec one = new_spec_value("u2");
    EXPECT_FALSE(one.name.has_value());
    EXPECT_EQ(one.values, texts{"u2"});

    op_record op;
    op.code = 12;
    op.mode = 'u';
    op.constant = 2.5F;
    op.constant_decimals = 1;
    op.new_text = "diff";
    op.base = new_spec_value("u1");
    var_spec s1;
    s1.name = "region";
    s1.values = {"c", "zz", "a"};
    s1.aggreg = aggreg_def{};
    var_spec s2;
    s2.values = {"u2", "u1"};
    op.specs = {s1, s2};
    // Keeps code, mode, constant and new text but sets constant_decimals to 0 and drops the base
    // and the aggreg; values are put in table order and those the table lacks are dropped, so c,
    // zz, a becomes a, c and u2, u1 becomes u1, u2.
    op_record present = copy_op_present(op, t);
    EXPECT_EQ(present.code, 12);
    EXPECT_EQ(present.mode, 'u');
    EXPECT_EQ(present.constant, 2.5F);
    EXPECT_EQ(present.constant_decimals, 0);
    EXPECT_EQ(present.new_text, "diff");
    EXPECT_FALSE(present.base.has_value());
    ASSERT_EQ(present.specs.size(), 2U);
    EXPECT_EQ(present.specs[0].values, (texts{"a", "c"}));  // table order, zz dropped
    EXPECT_FALSE(present.specs[0].aggreg.has_value());
    EXPECT_EQ(present.specs[1].values, (texts{"u1", "u2"}));

    // Keeps the values as written, zz included, but like copy_op_present drops the base and the
    // aggreg.
    op_record copy = copy_op(op);
    EXPECT_EQ(copy.specs[0].values, (texts{"c", "zz", "a"}));
    EXPECT_EQ(copy.new_text, "diff");
    EXPECT_FALSE(copy.base.has_value());
    EXPECT_FALSE(copy.specs[0].aggreg.has_value());
}

TEST_F(OpRecord, Lookups) {
    auto& g = operations_globals();
    // A second variable named region is appended at index 3 to test which one is found.
    g.current_table->variables.push_back(make_var("region", {"second"}));
    EXPECT_EQ(find_var(std::nullopt), 2);  // the nameless variable, never a named one
    EXPECT_EQ(find_var(std::string("region")), 0);  // the first of two of that name
    // Names compare case-sensitively.
    EXPECT_EQ(find_var(std::string("Region")), no_index);
    EXPECT_EQ(find_nameless_var(*g.current_table), 2);
    EXPECT_EQ(var_name_at(1), "sex");
    // An index past the chain gives no name.
    EXPECT_FALSE(var_name_at(9).has_value());
    g.current_table->variables[1].elimination = 1;
    g.current_table->variables[0].elimination_value = 2;
    // Either an elimination flag on the variable or an elimination value counts: region has only
    // the value, sex only the flag, and an index past the chain gives 0.
    EXPECT_EQ(var_has_elimination(0), 1);
    EXPECT_EQ(var_has_elimination(1), 1);
    EXPECT_EQ(var_has_elimination(2), 0);
    EXPECT_EQ(var_has_elimination(9), 0);
    const zt_variable& region = g.current_table->variables[0];
    // Texts and codes are searched apart: B1 is region's code for b, not a text.
    EXPECT_TRUE(has_value_text(region, "b"));
    EXPECT_FALSE(has_value_text(region, "B1"));
    EXPECT_TRUE(has_value_code(region, "B1"));
    EXPECT_FALSE(has_value_code(g.current_table->variables[1], ""));  // no codes
    EXPECT_TRUE(has_variable_named(*g.current_table, "sex"));
    EXPECT_FALSE(has_variable_named(*g.current_table, "$$SORT"));
    g.current_table.reset();
    EXPECT_EQ(find_var(std::nullopt), no_index);
}

TEST_F(OpRecord, CheckNewValue) {
    struct check_case {
        const char* what;
        int op_code;
        const char* units;
        bool nameless;  // the table keeps its nameless variable
        const char* text;
        const char* code;
        int expected;
    };
    // Results: 0 accepts, 93 marks an empty or blank text or code, 94 one holding a double quote,
    // 95 a clash. Under code 11 a clash is a text or code of region's values, and other variables'
    // values are free. Under the percent codes 21 and 23 the operated values are not checked; the
    // new text or code clashes with UNITS when it is set, and otherwise with the nameless
    // variable's texts and codes, if the table has that variable.
    const std::vector<check_case> cases = {
        {"new text and code", 11, "", true, "a+b", "AB", 0},
        {"empty text", 11, "", true, "", "AB", 93},
        {"blank text", 11, "", true, "   ", "AB", 93},
        {"quoted text", 11, "", true, "a\"b", "AB", 94},
        {"text of a value", 11, "", true, "b", "AB", 95},
        {"blank code", 11, "", true, "a+b", " ", 93},
        {"quoted code", 11, "", true, "a+b", "\"", 94},
        {"code of a value", 11, "", true, "a+b", "C1", 95},
        {"text of another variable is free", 11, "", true, "u1", "U1x", 0},
        {"percent: UNITS is used", 21, "persons", true, "persons", "P", 95},
        {"percent: other UNITS", 21, "number", true, "persons", "P", 0},
        {"percent: code equal to UNITS", 23, "persons", true, "share", "persons", 95},
        {"percent with UNITS: nameless values are free", 21, "persons", true, "u1", "U1", 0},
        {"percent without UNITS: a nameless value", 21, "", true, "u1", "X", 95},
        {"percent without UNITS: a nameless code", 23, "", true, "share", "U2", 95},
        {"percent: operated values are not checked", 21, "persons", true, "a", "A1", 0},
        {"percent without UNITS or nameless variable", 21, "", false, "u1", "U1", 0},
    };
    auto& g = operations_globals();
    for (const auto& c : cases) {
        // Each case gets a fresh table, so UNITS and a removed nameless variable do not carry
        // over.
        g.current_table = work_table();
        g.current_table->units = c.units;
        if (!c.nameless) g.current_table->variables.pop_back();
        g.op_code = c.op_code;
        g.current_op.reset();
        var_spec spec;
        spec.name = "region";
        spec.values = {"a", "b"};
        // The record's one spec names region with a and b, the values the new value stands in for.
        op_add_spec(spec);
        EXPECT_EQ(check_new_value(c.text, c.code), c.expected) << c.what;
    }
    // Without a record or a table nothing can clash.
    g.op_code = 11;
    g.current_op.reset();
    // With no record, and then no table, even region's own b and B1 are accepted.
    EXPECT_EQ(check_new_value("b", "B1"), 0);
    g.current_table.reset();
    EXPECT_EQ(check_new_value("b", "B1"), 0);
}

TEST_F(OpRecord, CheckNamesForBlanksAndQuotes) {
    const texts fine = {"one", "two"};
    const texts blank = {"one", "  "};
    const texts quoted = {"one", "t\"wo"};
    // Returns 1 when none of the first n texts is blank; the name is checked too only when the
    // flag is 1, so a blank name fails with flag 1.
    EXPECT_EQ(check_not_blank(2, 0, fine, ""), 1);   // the name takes no part without flag
    EXPECT_EQ(check_not_blank(2, 1, fine, " "), 0);
    EXPECT_EQ(check_not_blank(2, 1, fine, "new"), 1);
    EXPECT_EQ(check_not_blank(2, 0, blank, ""), 0);
    EXPECT_EQ(check_not_blank(1, 0, blank, ""), 1);  // only the first n texts
    EXPECT_EQ(check_not_blank(5, 0, fine, ""), 1);   // n beyond the texts is bounded
    // check_no_quote applies the same rules to a double quote: a quoted name counts only with flag
    // 1, and a quoted text beyond the first n is not read.
    EXPECT_EQ(check_no_quote(2, 0, fine, "\""), 1);
    EXPECT_EQ(check_no_quote(2, 1, fine, "a\"b"), 0);
    EXPECT_EQ(check_no_quote(2, 1, quoted, "new"), 0);
    EXPECT_EQ(check_no_quote(1, 1, quoted, "new"), 1);
}

}  // namespace
