/*
 * Checks how a table's list of contents records follows its contents variable: copying it between
 * tables, merging two tables into a result, rebuilding it after the variable's values change,
 * renaming one record, and giving a plain table a two- or three-valued contents variable from an
 * operation. The builders below make a table whose contents variable "measure" has one record per
 * value, and each record's metadata is derived from its units text. That lets a test tell which
 * source a record came from by checking a single field.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/contents.h"
#include "core/tablecopy.h"
#include "support/table_builders.h"

namespace {

using testing_support::make_var;

// Fills every metadata field from the units text, e.g. units "u-Pop" gives last_updated "updated
// u-Pop" and contact {"contact u-Pop"}; the flags 1, 1, 'F' and 'C' differ from the defaults -1,
// -1, ' ' and ' ', so a copied record can be told apart from one made afresh.
contents_info record(std::optional<std::string> name, const std::string& units) {
    contents_info c = new_contents_info();
    c.name = std::move(name);
    c.units = units;
    c.last_updated = "updated " + units;
    c.contact = {"contact " + units};
    c.reference_period = {"ref " + units};
    c.base_period = {"base " + units};
    c.seasadj = 1;
    c.dayadj = 1;
    c.stockfa = 'F';
    c.cfprices = 'C';
    return c;
}

// A table whose contents variable "measure" has the given values, with one
// record per value.
zt_table contents_table(const std::vector<std::string>& measures) {
    zt_table t = new_table();
    t.variables.push_back(make_var("region", {"a", "b"}));
    t.variables.push_back(make_var("measure", measures));
    t.contents_variable = "measure";
    // The record list is cleared first so it ends with exactly one record per measure value, in
    // the variable's order.
    t.contents_list.clear();
    for (const auto& m : measures) t.contents_list.push_back(record(m, "u-" + m));
    return t;
}

// Collects record names in list order; a nameless record shows up as nullopt.
std::vector<std::optional<std::string>> names_of(const zt_table& t) {
    std::vector<std::optional<std::string>> out;
    for (const auto& c : t.contents_list) out.push_back(c.name);
    return out;
}

using names = std::vector<std::optional<std::string>>;

// Later tests expect these defaults of any record made afresh rather than copied: no name, empty
// units, -1 flags and blank characters.
TEST(Contents, NewRecordDefaults) {
    contents_info c = new_contents_info();
    EXPECT_FALSE(c.name.has_value());
    EXPECT_EQ(c.cfprices, ' ');
    EXPECT_EQ(c.stockfa, ' ');
    EXPECT_EQ(c.seasadj, -1);
    EXPECT_EQ(c.dayadj, -1);
    EXPECT_TRUE(c.units.empty());
}

TEST(Contents, CopyWithContentsVariableCopiesEveryRecord) {
    const zt_table source = contents_table({"Pop", "Area"});
    zt_table target = new_table();
    // The target's own record gets a stale field, so the check below shows that copying overwrites
    // the record whole.
    target.contents_list[0].units = "old";
    ASSERT_EQ(copy_contents(source, target), 0);
    EXPECT_EQ(target.contents_variable, "measure");
    EXPECT_EQ(names_of(target), (names{"Pop", "Area"}));
    EXPECT_EQ(target.contents_list[0].units, "u-Pop");  // the reused record keeps nothing old
    EXPECT_EQ(target.contents_list[1].contact, source.contents_list[1].contact);
    // Changing the copy's contact must leave the source's contact unchanged, so the two tables
    // share no contact list after the copy.
    target.contents_list[1].contact[0] = "changed";
    EXPECT_EQ(source.contents_list[1].contact[0], "contact u-Area");
}

TEST(Contents, CopyWithoutContentsVariableFillsTheFirstRecord) {
    zt_table source = new_table();
    source.contents_list[0] = record(std::nullopt, "table-wide");
    zt_table target = contents_table({"Pop"});
    // The source has no contents variable, so its one record's metadata lands in the target's
    // first record while that record keeps its name, and the target loses its contents variable.
    ASSERT_EQ(copy_contents(source, target), 0);
    EXPECT_TRUE(target.contents_variable.empty());
    ASSERT_FALSE(target.contents_list.empty());
    EXPECT_EQ(target.contents_list[0].name, "Pop");  // the target's record keeps its name
    EXPECT_EQ(target.contents_list[0].units, "table-wide");
    EXPECT_EQ(target.contents_list[0].base_period, source.contents_list[0].base_period);
    // A target without a record gets one.
    zt_table bare = new_table();
    // With an empty list, copy_contents must append a record before filling it.
    bare.contents_list.clear();
    copy_contents(source, bare);
    ASSERT_EQ(bare.contents_list.size(), 1U);
    EXPECT_EQ(bare.contents_list[0].units, "table-wide");
}

TEST(Contents, MergeContents) {
    const zt_table a = contents_table({"Pop", "Area"});
    const zt_table b = contents_table({"Income"});
    zt_table plain = new_table();
    plain.contents_list[0] = record(std::nullopt, "plain");

    // Both with contents variables: a's records, then b's, under a's variable.
    zt_table result = contents_table({"stale"});
    merge_contents(a, b, result);
    EXPECT_EQ(result.contents_variable, "measure");
    EXPECT_EQ(names_of(result), (names{"Pop", "Area", "Income"}));
    EXPECT_EQ(result.contents_list[2].units, "u-Income");

    // Only b has one: the result takes b's.
    zt_table result2 = new_table();
    merge_contents(plain, b, result2);
    EXPECT_EQ(result2.contents_variable, "measure");
    EXPECT_EQ(names_of(result2), (names{"Income"}));

    // Only a has one.
    zt_table result3 = new_table();
    merge_contents(a, plain, result3);
    EXPECT_EQ(names_of(result3), (names{"Pop", "Area"}));

    // Neither: a result that had a contents variable keeps one default record.
    zt_table result4 = contents_table({"stale", "old"});
    // When neither input has a contents variable, the result drops its own contents variable and
    // both its records, leaving one default record.
    merge_contents(plain, plain, result4);
    EXPECT_TRUE(result4.contents_variable.empty());
    ASSERT_EQ(result4.contents_list.size(), 1U);
    EXPECT_FALSE(result4.contents_list[0].name.has_value());
    EXPECT_EQ(result4.contents_list[0].seasadj, -1);
}

TEST(Contents, RebuildFollowsTheContentsVariable) {
    // Two of three kept, in the variable's order: clones of the old records.
    zt_table t = contents_table({"Pop", "Area", "Income"});
    // Records are cloned by name in the new value order, so Income moves to the front and Area, no
    // longer a value, is dropped.
    t.variables[1] = make_var("measure", {"Income", "Pop"});
    ASSERT_EQ(rebuild_contents(t), 0);
    EXPECT_EQ(t.contents_variable, "measure");
    EXPECT_EQ(names_of(t), (names{"Income", "Pop"}));
    EXPECT_EQ(t.contents_list[0].units, "u-Income");
    EXPECT_EQ(t.contents_list[1].contact, std::vector<std::string>{"contact u-Pop"});

    // A value without a record gets a default record of its name.
    zt_table t2 = contents_table({"Pop"});
    // New has no old record, so it gets a default one named after the value; its seasadj of -1
    // shows that nothing was copied into it.
    t2.variables[1] = make_var("measure", {"Pop", "New"});
    rebuild_contents(t2);
    EXPECT_EQ(names_of(t2), (names{"Pop", "New"}));
    EXPECT_TRUE(t2.contents_list[1].units.empty());
    EXPECT_EQ(t2.contents_list[1].seasadj, -1);

    // The contents variable was removed.
    zt_table t3 = contents_table({"Pop", "Area"});
    // Popping the last variable removes "measure", so the result has no contents variable and one
    // nameless default record with no metadata kept.
    t3.variables.pop_back();
    rebuild_contents(t3);
    EXPECT_TRUE(t3.contents_variable.empty());
    ASSERT_EQ(t3.contents_list.size(), 1U);
    EXPECT_FALSE(t3.contents_list[0].name.has_value());
    EXPECT_TRUE(t3.contents_list[0].units.empty());

    // One value left: no contents variable, the record keeps name and metadata.
    zt_table t4 = contents_table({"Pop", "Area"});
    // With one value the variable no longer counts as a contents variable; unlike the removal
    // case, the surviving record keeps its name and units.
    t4.variables[1] = make_var("measure", {"Area"});
    rebuild_contents(t4);
    EXPECT_TRUE(t4.contents_variable.empty());
    EXPECT_EQ(names_of(t4), (names{"Area"}));
    EXPECT_EQ(t4.contents_list[0].units, "u-Area");

    // A nameless record ends the search: later records are not found.
    zt_table t5 = contents_table({"Pop", "Area"});
    // The list becomes Pop, nameless, Area. The search for Area stops at the nameless record, so
    // the second slot ends up nameless with empty units instead of holding Area's record.
    t5.contents_list.insert(t5.contents_list.begin() + 1, record(std::nullopt, "nameless"));
    rebuild_contents(t5);
    EXPECT_EQ(names_of(t5), (names{"Pop", std::nullopt}));
    EXPECT_TRUE(t5.contents_list[1].units.empty());

    // The nameless variable is never the contents variable; tables without
    // one are left alone.
    zt_table t6 = contents_table({"Pop", "Area"});
    // Resetting the name makes the measure variable nameless, which clears the contents variable.
    t6.variables[1].name.reset();
    rebuild_contents(t6);
    EXPECT_TRUE(t6.contents_variable.empty());
    // With no contents variable, rebuild_contents leaves the record's metadata as it is.
    zt_table t7 = new_table();
    t7.contents_list[0].units = "kept";
    rebuild_contents(t7);
    EXPECT_EQ(t7.contents_list[0].units, "kept");
}

TEST(Contents, RenameContentsValue) {
    zt_table t = contents_table({"Pop", "Area"});
    // A rename returns 0. A second rename of Area returns 1, since no record is named Area any
    // more. Naming a variable that is not the contents variable, or naming none, also returns 0
    // and changes nothing, as the final check shows.
    EXPECT_EQ(rename_contents_value(t, "measure", "Area", "Land"), 0);
    EXPECT_EQ(names_of(t), (names{"Pop", "Land"}));
    EXPECT_EQ(rename_contents_value(t, "measure", "Area", "Sea"), 1);
    EXPECT_EQ(rename_contents_value(t, "region", "Pop", "X"), 0);
    EXPECT_EQ(rename_contents_value(t, std::nullopt, "Pop", "X"), 0);
    EXPECT_EQ(names_of(t), (names{"Pop", "Land"}));
}

// Builds an operation with one variable spec named "source"; its values become the record names of
// the new contents variable.
op_record new_variable_op(std::vector<std::string> values) {
    op_record op;
    var_spec spec;
    spec.name = "source";
    spec.values = std::move(values);
    op.specs.push_back(std::move(spec));
    return op;
}

TEST(Contents, ContvariablePair) {
    const op_record op = new_variable_op({"Table A", "Table B"});
    zt_table t = new_table();
    t.units = "persons";
    // The first record takes the first units and the second record the other; the table's own
    // units move into the records and are cleared from the table.
    ASSERT_EQ(set_contvariable_pair(t, op, "persons", "hectares"), 0);
    EXPECT_EQ(t.contents_variable, "source");
    EXPECT_EQ(names_of(t), (names{"Table A", "Table B"}));
    EXPECT_EQ(t.contents_list[0].units, "persons");
    EXPECT_EQ(t.contents_list[1].units, "hectares");
    EXPECT_TRUE(t.units.empty());

    // The return codes are 100 when the table already has a contents variable or the operation has
    // fewer than two values, 101 when the table has no record, and 102 when it has two.
    EXPECT_EQ(set_contvariable_pair(t, op, "x", "y"), 100);  // already has one
    zt_table none = new_table();
    none.contents_list.clear();
    EXPECT_EQ(set_contvariable_pair(none, op, "x", "y"), 101);
    EXPECT_EQ(none.contents_variable, "source");  // set before the failure, not undone
    zt_table two = new_table();
    two.contents_list.push_back(new_contents_info());
    EXPECT_EQ(set_contvariable_pair(two, op, "x", "y"), 102);
    // An operation that names too few values sets nothing up.
    zt_table short_op = new_table();
    // With one value, or with no spec at all, the call fails before setting the contents variable.
    EXPECT_EQ(set_contvariable_pair(short_op, new_variable_op({"only"}), "x", "y"), 100);
    EXPECT_TRUE(short_op.contents_variable.empty());
    EXPECT_EQ(set_contvariable_pair(short_op, op_record{}, "x", "y"), 100);
}

TEST(Contents, ContvariableTriple) {
    zt_table a = new_table();
    a.units = "persons";
    zt_table b = new_table();
    b.units = "hectares";
    b.contents_list[0] = record(std::nullopt, "b-units");
    zt_table result = new_table();
    result.units = "persons";
    result.contents_list[0] = record(std::nullopt, "from a");
    const op_record op = new_variable_op({"A", "B", "A-B"});
    // Record 0 takes the table units and keeps the result's own record metadata. Record 1 takes
    // b's table units "hectares", not its record's units "b-units", with all other metadata copied
    // from b's record. Record 2 is a default whose units are the third value's name "A-B".
    ASSERT_EQ(set_contvariable_triple(a, b, result, op), 0);
    EXPECT_EQ(result.contents_variable, "source");
    EXPECT_EQ(names_of(result), (names{"A", "B", "A-B"}));
    EXPECT_EQ(result.contents_list[0].units, "persons");
    EXPECT_EQ(result.contents_list[0].last_updated, "updated from a");  // inherited from a
    EXPECT_EQ(result.contents_list[1].units, "hectares");
    EXPECT_EQ(result.contents_list[1].last_updated, "updated b-units");
    EXPECT_EQ(result.contents_list[1].contact, b.contents_list[0].contact);
    EXPECT_EQ(result.contents_list[1].reference_period, b.contents_list[0].reference_period);
    EXPECT_EQ(result.contents_list[1].base_period, b.contents_list[0].base_period);
    EXPECT_EQ(result.contents_list[1].seasadj, 1);
    EXPECT_EQ(result.contents_list[1].dayadj, 1);
    EXPECT_EQ(result.contents_list[1].stockfa, 'F');
    EXPECT_EQ(result.contents_list[1].cfprices, 'C');
    EXPECT_EQ(result.contents_list[2].units, "A-B");
    EXPECT_EQ(result.contents_list[2].seasadj, -1);
    EXPECT_TRUE(result.units.empty());

    zt_table again = contents_table({"x"});
    // These are the same codes as for the pair: 100 with an existing contents variable or with
    // fewer than three values, and 102 with two records.
    EXPECT_EQ(set_contvariable_triple(a, b, again, op), 100);
    zt_table two = new_table();
    two.contents_list.push_back(new_contents_info());
    EXPECT_EQ(set_contvariable_triple(a, b, two, op), 102);
    zt_table fresh = new_table();
    EXPECT_EQ(set_contvariable_triple(a, b, fresh, new_variable_op({"A", "B"})), 100);
}

}  // namespace
