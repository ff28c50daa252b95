// Notes in the results of the operations: CELLNOTE, CELLNOTEX and
// DATANOTECELL entries carried into each result, which is then written as a
// table file and read back.
#include <gtest/gtest.h>

#include <ostream>

#include "core/cellnotes.h"
#include "core/derive.h"
#include "operations/engine.h"
#include "operations/twotable.h"
#include "tests/operations/op_tables.h"

namespace {

using namespace op_tables;
using list = std::vector<std::string>;

// The static local creates the scratch directory on the first call; every case that writes a file
// then reuses it.
std::string dir() {
    static std::string d = testing_support::scratch_dir("result_notes");
    return d;
}

// Region A, B, C by year 2020 to 2022 gives 3 × 3 = 9 cells, counting 1 to 9. The notes go to
// single cells, to whole rows or columns through "*", and to every cell, in all three lists.
zt_table noted() {
    zt_table t = loaded({make_var("region", {"A", "B", "C"}), make_var("year", {"2020", "2021", "2022"})}, 1,
                        {1, 2, 3, 4, 5, 6, 7, 8, 9});
    add_note(t, note_list::cellnotex, {"B", "*"}, "about B");
    add_note(t, note_list::cellnotex, {"*", "2021"}, "about 2021");
    add_note(t, note_list::cellnote, {"*", "*"}, "everything");
    add_note(t, note_list::datanote, {"A", "2020"}, "x");
    add_note(t, note_list::datanote, {"*", "2022"}, "y");
    add_note(t, note_list::datanote, {"C", "*"}, "z");
    return t;
}

// One parameter set: the operation, then the entries each list must hold after the result is
// written and read back, in the form value|value=text.
struct notes_case {
    const char* name;
    op_record op;
    list cellnotex, cellnote, datanote;
};
// Printing only the name keeps gtest's failure output readable for a parameter that holds a whole
// op_record.
std::ostream& operator<<(std::ostream& os, const notes_case& c) { return os << c.name; }

// As the case names state, 'm' keeps the operands and 'u' replaces them. Replacing A and B drops
// "about B" and x. Summing away region strips the region part of each entry and keeps only entries
// whose region part was "*": "*|2021" becomes "2021", while "B|*" is dropped. Percent adds a
// leading value, persons, to every entry.
std::vector<notes_case> notes_cases() {
    const list all_x = {"B|*=about B", "*|2021=about 2021"};
    const list all_d = {"A|2020=x", "*|2022=y", "C|*=z"};
    return {
        {"AddKeepingTheOperands", op_of(op_add, 'm', {"A", "C"}), all_x, {"*|*=everything"}, all_d},
        {"MultiplyReplacingDropsNotesOfTheOperands", op_of(op_multiply, 'u', {"A", "B"}), {"*|2021=about 2021"},
         {"*|*=everything"}, {"*|2022=y", "C|*=z"}},
        {"RemoveDropsNotesOfTheRemovedValue", op_of(op_remove, 'm', {"B"}), {"*|2021=about 2021"},
         {"*|*=everything"}, all_d},
        {"SumAwayKeepsOnlyNotesForEveryValue", op_of(op_sum, 'u', {}), {"2021=about 2021"}, {"*=everything"},
         {"2022=y"}},
        {"ValueOrderKeepsEveryNote", op_of(op_value_order, 'm', {"C", "B", "A"}), all_x, {"*|*=everything"}, all_d},
        {"PercentOfTheTotalLinksTheNotesToTheUnitsValue", op_of(op_percent, 'm', {}, "pct"),
         {"persons|B|*=about B", "persons|*|2021=about 2021"}, {"persons|*|*=everything"},
         {"persons|A|2020=x", "persons|*|2022=y", "persons|C|*=z"}},
    };
}

class ResultNotes : public ::testing::TestWithParam<notes_case> {};

TEST_P(ResultNotes, AreCarriedAndReadBack) {
    const notes_case& c = GetParam();
    zt_table source = noted();
    int code = -1;
    // code starts at -1, so a call that never sets it fails the check for 0.
    std::unique_ptr<zt_table> result = transform_table(source, c.op, nullptr, code);
    ASSERT_TRUE(result);
    EXPECT_EQ(code, 0);
    // The notes are checked only after a write and a reread, so they must also survive the table
    // file format.
    zt_table back = reread(*result, dir() + "/" + c.name + ".zt");
    EXPECT_EQ(notes(back, note_list::cellnotex), c.cellnotex);
    EXPECT_EQ(notes(back, note_list::cellnote), c.cellnote);
    EXPECT_EQ(notes(back, note_list::datanote), c.datanote);
}

// Each instance is named by its name field, so failures report the operation case directly.
INSTANTIATE_TEST_SUITE_P(Cases, ResultNotes, ::testing::ValuesIn(notes_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The new first variable of each two-table result is called "source", so notes in 'm' results gain
// its values as a prefix.
op_record two_table_op(int code, char mode, list values, std::string new_text = "calc") {
    return op_of(code, mode, std::move(values), std::move(new_text), 0, 0, "source");
}

// Same structure as noted() but with cells 9 down to 1 and one cellnotex and one datanote entry.
// Each result therefore shows which table an entry came from.
zt_table second() {
    zt_table t = loaded({make_var("region", {"A", "B", "C"}), make_var("year", {"2020", "2021", "2022"})}, 1,
                        {9, 8, 7, 6, 5, 4, 3, 2, 1});
    add_note(t, note_list::cellnotex, {"C", "2022"}, "second table");
    add_note(t, note_list::datanote, {"*", "2020"}, "w");
    return t;
}

// Keeping both tables adds a first variable with the values first, second and sum. Each table's
// entries gain its own value as a prefix, first table's before the second's, and the computed
// value gets none.
TEST(TwoTableNotes, ArithmeticKeepingBothLinksEachTableToItsValue) {
    const zt_table a = noted();
    const zt_table b = second();
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_add, 'm', {"first", "second", "sum"}));
    ASSERT_TRUE(result);
    zt_table back = reread(*result, dir() + "/arith-m.zt");
    EXPECT_EQ(notes(back, note_list::cellnotex),
              (list{"first|B|*=about B", "first|*|2021=about 2021", "second|C|2022=second table"}));
    EXPECT_EQ(notes(back, note_list::cellnote), (list{"first|*|*=everything"}));
    EXPECT_EQ(notes(back, note_list::datanote),
              (list{"first|A|2020=x", "first|*|2022=y", "first|C|*=z", "second|*|2020=w"}));
}

// Replacing keeps the plain region by year structure, so the entries of both tables stay
// unprefixed, the first table's before the second's. No result variable may be named "xyzzyx".
TEST(TwoTableNotes, ArithmeticReplacingCarriesTheFirstTablesNotesThenTheSeconds) {
    const zt_table a = noted();
    const zt_table b = second();
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_subtract, 'u', {}, "difference"));
    ASSERT_TRUE(result);
    zt_table back = reread(*result, dir() + "/arith-u.zt");
    EXPECT_EQ(notes(back, note_list::cellnotex), (list{"B|*=about B", "*|2021=about 2021", "C|2022=second table"}));
    EXPECT_EQ(notes(back, note_list::datanote), (list{"A|2020=x", "*|2022=y", "C|*=z", "*|2020=w"}));
    for (const auto& v : back.variables) EXPECT_NE(v.name.value_or(""), "xyzzyx");
}

// Overlay stacks the tables under first and second. Each entry appears exactly once, prefixed by
// the value of the table it came from.
TEST(TwoTableNotes, OverlayCarriesEachNoteOnce) {
    const zt_table a = noted();
    const zt_table b = second();
    table_ptr result = combine_two_tables(a, b, two_table_op(op_overlay, 'm', {"first", "second"}));
    ASSERT_TRUE(result);
    zt_table back = reread(*result, dir() + "/overlay.zt");
    EXPECT_EQ(notes(back, note_list::cellnotex),
              (list{"first|B|*=about B", "first|*|2021=about 2021", "second|C|2022=second table"}));
    EXPECT_EQ(notes(back, note_list::datanote),
              (list{"first|A|2020=x", "first|*|2022=y", "first|C|*=z", "second|*|2020=w"}));
}

// Linking adds region C to A and B without a new variable, so the entries stay unprefixed. The
// only cellnote is b's, and it is kept as it is.
TEST(TwoTableNotes, LinkCarriesTheEntriesOfBothTablesFirstTableFirst) {
    zt_table a = loaded({make_var("region", {"A", "B"}), make_var("year", {"2020"})}, 1, {1, 2});
    zt_table b = loaded({make_var("region", {"C"}), make_var("year", {"2020"})}, 1, {3});
    add_note(a, note_list::datanote, {"B", "*"}, "from a");
    add_note(b, note_list::datanote, {"C", "2020"}, "from b");
    add_note(b, note_list::cellnote, {"*", "*"}, "b everywhere");
    table_ptr result = combine_two_tables(a, b, two_table_op(op_link, 'm', {}));
    ASSERT_TRUE(result);
    zt_table back = reread(*result, dir() + "/link.zt");
    EXPECT_EQ(notes(back, note_list::datanote), (list{"B|*=from a", "C|2020=from b"}));
    EXPECT_EQ(notes(back, note_list::cellnote), (list{"*|*=b everywhere"}));
}

// The data-note carries themselves, where they differ from a plain copy.
TEST(DataNoteCarry, SelectionKeepsOnlyEntriesWhoseValuesStay) {
    // Keeping regions A and B leaves "A|2020" and "*|2022"; "C|*" goes with C. The call returns 0
    // here.
    const zt_table source = noted();
    var_spec keep;
    keep.name = "region";
    keep.values = {"A", "B"};
    zt_table result = table_select_values(source, {keep});
    EXPECT_EQ(carry_datanotecell(source, result), 0);
    EXPECT_EQ(notes(result, note_list::datanote), (list{"A|2020=x", "*|2022=y"}));
}

TEST(DataNoteCarry, SameStructureDropsOnlyTheEntryOfAMissingValue) {
    const zt_table source = noted();
    var_spec without_c;
    without_c.name = "region";
    without_c.values = {"C"};
    zt_table result = table_remove_values(source, {without_c});
    // The entry already in the result stays first, and the carried ones are appended after it.
    add_note(result, note_list::datanote, {"A", "*"}, "there before");
    // Region C is gone from the result, so only its entry is dropped, and the call returns 100.
    EXPECT_EQ(carry_datanotecell_same(source, result), 100);
    EXPECT_EQ(notes(result, note_list::datanote), (list{"A|*=there before", "A|2020=x", "*|2022=y"}));

    zt_table other = loaded({make_var("area", {"A"}), make_var("year", {"2020", "2021", "2022"})}, 1, {1, 2, 3});
    // Here the first variable is named area, not region: the call returns 2 and carries no entry.
    EXPECT_EQ(carry_datanotecell_same(source, other), 2);
    EXPECT_TRUE(notes(other, note_list::datanote).empty());
}

TEST(DataNoteCarry, StackedInputsAndANewNamelessVariable) {
    const zt_table a = noted();
    const zt_table b = second();
    zt_table stacked = table_pair_values(a, a);  // a's structure
    zt_variable first = make_var("source", {"one", "two"});
    stacked.variables.insert(stacked.variables.begin(), first);
    // Value 1 of variable 0 is "two", so b's "*|2020=w" gains that prefix.
    EXPECT_EQ(carry_datanotecell_fixed(b, stacked, 0, 1), 0);
    EXPECT_EQ(notes(stacked, note_list::datanote), (list{"two|*|2020=w"}));
    // Value index 2 lies past the two values of source, and variable index 5 past the three
    // variables; these give 100 and 2.
    EXPECT_EQ(carry_datanotecell_fixed(b, stacked, 0, 2), 100);
    EXPECT_EQ(carry_datanotecell_fixed(b, stacked, 5, 0), 2);

    zt_table gained = table_pair_values(a, a);
    gained.variables.insert(gained.variables.begin(), make_var(std::nullopt, {"pct", "persons"}));
    // The entries of a are linked to the new nameless variable's value "persons".
    EXPECT_EQ(carry_datanotecell_newvar(a, gained), 0);
    EXPECT_EQ(notes(gained, note_list::datanote), (list{"persons|A|2020=x", "persons|*|2022=y", "persons|C|*=z"}));
    zt_table no_units = table_pair_values(a, a);
    no_units.variables.insert(no_units.variables.begin(), make_var(std::nullopt, {"pct"}));
    // With no "persons" value to link to, the call returns 100 and the result gets no entries.
    EXPECT_EQ(carry_datanotecell_newvar(a, no_units), 100);
    EXPECT_TRUE(notes(no_units, note_list::datanote).empty());
}

}  // namespace
