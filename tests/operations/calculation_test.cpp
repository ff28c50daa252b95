// The steps of a calculation on chosen values over the operations' state,
// as a caller that asks for its choices in phases takes them: the marks in
// operand order, the record built from them, the new value checked (and
// after a refusal checked again without building anew), the engine run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "operations/calculation.h"
#include "operations/marking.h"
#include "operations/op_tables.h"

namespace {

using op_tables::cell;
using op_tables::loaded;
using testing_support::make_var;
using testing_support::texts_of;

// region r1 r2 r3 by year 2001 2002, cells 1 .. 6; region shows codes.
std::unique_ptr<zt_table> region_year() {
    zt_variable region = make_var("region", {"r1", "r2", "r3"});
    for (zt_value& v : region.values) v.code = "c" + v.text;
    zt_table t = loaded({region, make_var("year", {"2001", "2002"})}, 1, {1, 2, 3, 4, 5, 6});
    return std::make_unique<zt_table>(std::move(t));
}

// The state of a call with the table loaded and nothing marked.
operations_state with_table(std::unique_ptr<zt_table> table) {
    operations_state ops;
    ops.selection.variable_count = static_cast<int>(table->variables.size());
    for (std::size_t k = 0; k < table->variables.size(); ++k) {
        ops.selection.marks[k].assign(table->variables[k].values.size(), 0);
    }
    ops.current_table = std::move(table);
    return ops;
}

struct marks_case {
    const char* name;
    int operation, order;
    std::vector<int> region, year;  // the choices, 1 for chosen
    std::vector<int> want_region, want_year;
};

TEST(CalculationMarks, PutTheChoicesInOperandOrder) {
    const std::vector<marks_case> cases = {
        // The first choice over all variables is told apart.
        {"NumberedInChoiceOrder", 11, 1, {0, 1, 0}, {0, 1}, {0, 1, 0}, {0, 2}},
        {"FirstChoiceLast", 11, 0, {0, 1, 0}, {0, 1}, {0, 2, 0}, {0, 1}},
        // Every choice stays an operand: the record lists marks 1, then 2.
        {"EveryChoiceInChoiceOrder", 12, 1, {1, 1, 1}, {0, 0}, {1, 2, 2}, {0, 0}},
        {"EveryChoiceWithTheFirstLast", 14, 2, {1, 1, 1}, {1, 0}, {2, 1, 1}, {1, 0}},
        // A lone choice placed last would be no choice at all.
        {"LoneChoiceStaysChosen", 14, 0, {0, 0, 1}, {0, 0}, {0, 0, 1}, {0, 0}},
        {"NoOrderOutsideTheArithmetic", 18, 1, {1, 0, 1}, {0, 0}, {1, 0, 1}, {0, 0}},
        {"PercentKeepsPlainMarks", 21, 0, {1, 1, 0}, {0, 0}, {1, 1, 0}, {0, 0}},
    };
    for (const marks_case& c : cases) {
        selection_state s;
        s.variable_count = 2;
        s.marks[0] = c.region;
        s.marks[1] = c.year;
        EXPECT_EQ(order_calculation_marks(s, c.operation, c.order), 0) << c.name;
        EXPECT_EQ(s.marks[0], c.want_region) << c.name;
        EXPECT_EQ(s.marks[1], c.want_year) << c.name;
    }
    selection_state none;
    none.variable_count = 2;
    none.marks[0] = {0, 0, 0};
    none.marks[1] = {0, 0};
    EXPECT_EQ(order_calculation_marks(none, 11, 1), marking_nothing_chosen);
}

TEST(CalculationConstant, WhollyAFiniteDecimalNumber) {
    struct row {
        const char* text;
        bool ok;
        float value;
        int decimals;
    };
    const std::vector<row> rows = {
        {"2.5", true, 2.5F, 1},    {" -0.25 ", true, -0.25F, 2}, {"1e3", true, 1000.0F, 0},
        {"+4", true, 4.0F, 0},     {".5", true, 0.5F, 1},        {"1e39", false, 0, 0},
        {"inf", false, 0, 0},      {"nan", false, 0, 0},         {"abc", false, 0, 0},
        {"1,5", false, 0, 0},      {"2.5x", false, 0, 0},        {"0x10", false, 0, 0},
        {"", false, 0, 0},         {"  ", false, 0, 0},          {"1e", false, 0, 0},
        {"-", false, 0, 0},        {"1 2", false, 0, 0},
    };
    for (const row& r : rows) {
        float value = 0;
        EXPECT_EQ(read_constant(r.text, value), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(value, r.value) << r.text;
            EXPECT_EQ(constant_decimals(r.text), r.decimals) << r.text;
        }
    }
}

TEST(CalculationSteps, ARefusedNewValueIsCheckedAgainWithoutBuildingAnew) {
    operations_state ops = with_table(region_year());
    ops.selection.marks[0] = {1, 0, 1};
    ASSERT_EQ(order_calculation_marks(ops.selection, op_subtract, 1), 0);
    ASSERT_EQ(calc_build(ops, {op_subtract, 'm', "", ""}), 0);
    ASSERT_TRUE(ops.current_op);
    EXPECT_EQ(ops.op_code, op_subtract);
    EXPECT_EQ(ops.current_op->specs.front().values, (text_list{"r1", "r3"}));

    // A text, then a code, that the variable already has: refused, and
    // nothing changes.
    EXPECT_EQ(calc_check(ops, split_new_value("r2")), new_value_used);
    EXPECT_EQ(calc_check(ops, split_new_value("d#cr1")), new_value_used);
    EXPECT_EQ(calc_check(ops, split_new_value("d#r2")), 0);  // the variable has codes of its own
    EXPECT_EQ(calc_check(ops, split_new_value("a\"b")), new_value_quote);
    EXPECT_EQ(calc_check(ops, split_new_value(" ")), new_value_blank);
    ASSERT_TRUE(ops.current_op);
    EXPECT_EQ(ops.current_table->variables[0].values.size(), 3u);

    const new_value_parts nv = split_new_value("d#D");
    ASSERT_EQ(calc_check(ops, nv), 0);
    ASSERT_EQ(calc_run(ops, nullptr, nv), 0);
    const zt_table& t = *ops.current_table;
    ASSERT_TRUE(ops.previous_table) << "the source waits until the result is written";
    EXPECT_EQ(texts_of(ops.previous_table->variables[0]), (text_list{"r1", "r2", "r3"}));
    ASSERT_EQ(texts_of(t.variables[0]), (text_list{"r1", "r2", "r3", "d"}));
    EXPECT_EQ(t.variables[0].values[3].code, "D");
    for (const char* year : {"2001", "2002"}) {
        EXPECT_EQ(cell(t, {"d", year}), cell(t, {"r1", year}) - cell(t, {"r3", year})) << year;
    }
}

TEST(CalculationSteps, ABadConstantLeavesNoRecord) {
    operations_state ops = with_table(region_year());
    ops.selection.marks[0] = {0, 1, 0};
    ASSERT_EQ(order_calculation_marks(ops.selection, op_multiply, 1), 0);
    EXPECT_EQ(calc_build(ops, {op_multiply, 'm', "", "1e40"}), opexport_blank);
    EXPECT_FALSE(ops.current_op);
    ASSERT_EQ(calc_build(ops, {op_multiply, 'u', "", " 0.5 "}), 0);
    EXPECT_EQ(ops.current_op->constant, 0.5F);
    EXPECT_EQ(ops.current_op->constant_decimals, 1);
    ASSERT_EQ(calc_run(ops, nullptr, split_new_value("half")), 0);
    EXPECT_EQ(texts_of(ops.current_table->variables[0]), (text_list{"r1", "half", "r3"}));
    EXPECT_DOUBLE_EQ(cell(*ops.current_table, {"half", "2002"}), 2.0);
}

TEST(CalculationSteps, NoResultKeepsTheSourceWithItsCells) {
    operations_state ops = with_table(region_year());
    ops.selection.marks[0] = {1, 1, 0};
    ASSERT_EQ(order_calculation_marks(ops.selection, op_sum, 0), 0);
    ASSERT_EQ(calc_build(ops, {op_sum, 'x', "", ""}), 0);  // a mode the sum cannot take
    EXPECT_EQ(calc_run(ops, nullptr, split_new_value("s")), opexport_no_result);
    ASSERT_TRUE(ops.current_table);
    EXPECT_NE(ops.current_table->data, nullptr);
    EXPECT_FALSE(ops.previous_table);
    // The same record with an offered mode runs on the cells kept.
    ops.current_op->mode = 'm';
    ASSERT_EQ(calc_run(ops, nullptr, split_new_value("s")), 0);
    EXPECT_DOUBLE_EQ(cell(*ops.current_table, {"s", "2001"}), 1.0 + 3.0);
}

TEST(CalculationSteps, RemovalAndASumAwayMakeNoNewValueToCheck) {
    operations_state ops = with_table(region_year());
    ops.selection.marks[0] = {0, 1, 0};
    ASSERT_EQ(calc_build(ops, {op_remove, 'm', "", ""}), 0);
    EXPECT_EQ(calc_check(ops, split_new_value("")), 0);
    ops.selection.marks[0] = {1, 1, 1};
    ASSERT_EQ(calc_build(ops, {op_sum, 'u', "", ""}), 0);
    EXPECT_EQ(calc_check(ops, split_new_value("")), 0);
    ASSERT_EQ(calc_run(ops, nullptr, split_new_value("")), 0);
    EXPECT_EQ(find_variable(*ops.current_table, std::string("region")), no_index);
}

}  // namespace
