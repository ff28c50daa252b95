/*
 * Exercises the cell kernels on small tables built in place: operand arithmetic in which values
 * from -1e19 down to -1e25 act as markers, sums over a variable, copies through a reordered
 * structure, arithmetic with a scaled constant, ratios to a single base, and the precision a new
 * value receives. Each test builds a source and a target with grid, runs one kernel, checks its
 * status and then compares target cells, mostly as 17-digit strings from show. The precision test
 * installs a message handler and sets it back to null before it ends, so later tests print as
 * before.
 */
#include "operations/kernels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/derive.h"
#include "core/tablecopy.h"
#include "platform/messages.h"
#include "support/failure_support.h"
#include "support/table_builders.h"

namespace {

using testing_support::make_var;

// Marker levels as the level test below reads them: level n sits at -1e(18+n), so m1 is level 1,
// m4 level 4 and m7 level 7; two different levels combine to m7.
constexpr double m1 = -1e19, m2 = -1e20, m3 = -1e21, m4 = -1e22, m7 = -1e25;
// Unlike the markers, nil enters arithmetic as a plain number, so its cases expect nil + 4 or 5 /
// nil computed in the test itself.
constexpr double nil = nil_marker;

// A structure addressing its own cells: the variables, numbered, with
// strides and a zeroed block that the test fills.
zt_table grid(std::vector<zt_variable> vars, const std::vector<double>& cells = {}) {
    // Values are numbered, then the block is allocated, allocate_cells returning 0 on success; the
    // given cells are copied in position order and any remaining cells stay as allocated.
    zt_table t = new_table();
    t.variables = std::move(vars);
    number_values(t);
    EXPECT_EQ(allocate_cells(t), 0);
    for (std::size_t i = 0; i < cells.size(); ++i) t.data[i] = cells[i];
    return t;
}

// Value texts prefix1 to prefixN, e.g. names(3, "x") gives x1, x2, x3; only their count matters to
// the kernels.
std::vector<std::string> names(std::size_t n, const char* prefix) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i + 1));
    return out;
}

std::string show(double v) {
    char b[40];
    // Seventeen significant digits tell every distinct double apart, so equal strings mean equal
    // values and a failure prints both numbers in full.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

struct arith_case {
    const char* name;
    int code;
    std::vector<double> operands;
    double expected;
};
// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const arith_case& c) { return os << c.name; }

class MarkerArithmetic : public ::testing::TestWithParam<arith_case> {};

// The operands are the values of the operated variable, in operand order;
// the new value's one cell is the result.
TEST_P(MarkerArithmetic, CalcValuesGivesTheResultCell) {
    const arith_case& c = GetParam();
    // One operated variable v whose values x1..xn carry the operands as cells, in the order the
    // operator applies them.
    zt_table source = grid({make_var("v", names(c.operands.size(), "x"))}, c.operands);
    zt_table target = grid({make_var("v", {"new"})});
    // The last argument names the operated variable; the target keeps that variable with one
    // value, so exactly one result cell is written.
    ASSERT_EQ(calc_values_cells(source, target, c.code, std::string("v")), kernel_ok);
    EXPECT_EQ(show(target.data[0]), show(c.expected));
}

// The name generator uses each case's name as the test name, so names must stay unique
// identifiers. Worked cases: m1 + m3 mixes levels 1 and 3 and gives m7; -5e19 matches no level, so
// with 3 it gives 0 but with m2 it gives m2; 5 / 0 gives m1 while m2 / 0 keeps m2; 10, 3, 2 under
// subtract reduce left to right to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerArithmetic,
    ::testing::Values(
        arith_case{"dot_plus_number", op_add, {m1, 5}, m1},
        arith_case{"number_plus_dots", op_add, {5, m2}, m2},
        arith_case{"number_minus_4dots", op_subtract, {0, m4}, m4},
        arith_case{"dots_times_number", op_multiply, {m3, 2}, m3},
        arith_case{"number_over_7dots", op_divide, {8, m7}, m7},
        arith_case{"two_markers_same_level", op_add, {m2, m2}, m2},
        arith_case{"two_markers_other_levels", op_add, {m1, m3}, m7},
        arith_case{"between_levels_with_number", op_add, {-5e19, 3}, 0},
        arith_case{"between_levels_with_dots", op_add, {-5e19, m2}, m2},
        arith_case{"nil_plus_number", op_add, {nil, 4}, nil + 4},
        arith_case{"divide_by_nil", op_divide, {5, nil}, 5 / nil},
        arith_case{"divide_by_zero", op_divide, {5, 0}, m1},
        arith_case{"marker_over_zero", op_divide, {m2, 0}, m2},
        arith_case{"subtract_in_order", op_subtract, {10, 3}, 7},
        arith_case{"subtract_swapped", op_subtract, {3, 10}, -7},
        arith_case{"three_operands_add", op_add, {1, 2, 4}, 7},
        arith_case{"three_operands_subtract", op_subtract, {10, 3, 2}, 5},
        arith_case{"three_operands_divide", op_divide, {12, 2, 3}, 2},
        arith_case{"four_operands_multiply", op_multiply, {2, 3, 4, 5}, 120},
        arith_case{"marker_in_third_operand", op_add, {1, 2, m3}, m3}),
    [](const ::testing::TestParamInfo<arith_case>& info) { return std::string(info.param.name); });

TEST(MarkerArithmetic, CombineMarkersDirectly) {
    // Same level keeps it, different levels give m7, a marker wins over a number in either
    // position, and a value of no level yields 0 against a number.
    EXPECT_EQ(combine_markers(m2, m2), m2);
    EXPECT_EQ(combine_markers(m1, m3), m7);
    EXPECT_EQ(combine_markers(m1, 5), m1);
    EXPECT_EQ(combine_markers(0, m4), m4);
    EXPECT_EQ(combine_markers(-5e19, 7), 0);
    EXPECT_EQ(combine_markers(-5e19, m2), m2);
    // Within 10 % of a level counts as that level; the window is open.
    EXPECT_EQ(arith_marker_level(-1.05e19), 1);
    // -1.1e19 lies exactly 10 % off level 1, and the open window rejects it, giving level 0.
    EXPECT_EQ(arith_marker_level(-1.1e19), 0);
    // The window also holds on the near side: -0.95e25 is 5 % short of -1e25 and still counts as
    // level 7.
    EXPECT_EQ(arith_marker_level(-0.95e25), 7);
}

// Sums over a summed-out variable: the marker rule of the cells it meets.
TEST(MarkerArithmetic, SumsThatHoldMarkers) {
    struct row {
        std::vector<double> cells;
        double expected;
    } rows[] = {
        {{1, 2, 3}, 6},
        {{1, m3, 3}, m3},
        {{m2, 1, m2}, m2},
        {{m1, 1, m2}, m7},
        {{nil, nil}, nil + nil},
        {{4, -5e19}, 0},  // a marker without level wipes the sum
    };
    // Each row gets its own one-variable source and a one-cell target, so the sum over v lands in
    // target.data[0]; for example m1, 1, m2 meets two levels and gives m7.
    for (const auto& r : rows) {
        zt_table source = grid({make_var("v", names(r.cells.size(), "x"))}, r.cells);
        zt_table target = grid({make_var("v", {"dummy"})});
        ASSERT_EQ(sum_cells(source, target), kernel_ok);
        EXPECT_EQ(show(target.data[0]), show(r.expected)) << r.cells.size();
    }
}

// Operands of a variable that is not the last: each cell of the other
// variable is combined on its own.
TEST(CellKernels, OperatedVariableBeforeAnother) {
    // v (a, b, c) x r (r1, r2): cells a:1,2 b:10,20 c:100,200.
    zt_table source = grid({make_var("v", {"a", "b", "c"}), make_var("r", {"r1", "r2"})}, {1, 2, 10, 20, 100, 200});
    // Operands c, a (operand order c first) through a derivation that keeps
    // the source positions.
    var_spec spec;
    spec.name = "v";
    spec.values = {"c", "a"};
    // The derived table lists v as c, a and r as before, while sharing source's cell block so that
    // its positions reach source cells.
    zt_table operands = table_order_values(source, {spec});
    operands.data = source.data;
    zt_table target = grid({make_var("v", {"new"}), make_var("r", {"r1", "r2"})});
    // Subtracts a from c for each value of r: 100 - 1 = 99 under r1 and 200 - 2 = 198 under r2.
    ASSERT_EQ(calc_values_cells(operands, target, op_subtract, std::string("v")), kernel_ok);
    EXPECT_EQ(target.data[0], 99);
    EXPECT_EQ(target.data[1], 198);
    // Detached so that only source refers to the shared block from here on.
    operands.data = nullptr;
    // The operated variable must be there.
    EXPECT_EQ(calc_values_cells(source, target, op_add, std::string("nope")), kernel_unfit);
}

TEST(CellKernels, CopyAndStructureChecks) {
    zt_table source = grid({make_var("v", {"a", "b", "c"})}, {1, 2, 3});
    var_spec spec;
    spec.name = "v";
    spec.values = {"c", "a"};
    zt_table picked = table_order_values(source, {spec});
    picked.data = source.data;
    zt_table target = grid({make_var("v", {"c", "a"})});
    // The target lists c then a, so it receives source cells 3 and 1 in that order.
    ASSERT_EQ(copy_cells(picked, target), kernel_ok);
    EXPECT_EQ(target.data[0], 3);
    EXPECT_EQ(target.data[1], 1);
    picked.data = nullptr;
    zt_table two = grid({make_var("v", {"a"}), make_var("w", {"b"})});
    // A target with two variables does not match the one-variable source and is refused.
    EXPECT_EQ(copy_cells(source, two), kernel_unfit);
    zt_table no_block = new_table();
    no_block.variables.push_back(make_var("v", {"a"}));
    // no_block has variables but no allocated cells, so sum_cells refuses it.
    EXPECT_EQ(sum_cells(source, no_block), kernel_unfit);
}

// The constant is a float with a count of decimals: multiply and divide use it scaled to a whole
// number and undo the scale afterwards (0.1 at one decimal becomes 1, so 7 x 0.1 is 7 x 1 / 10 and
// 3 / 0.5 is 3 / 5 x 10), while add takes the float widened to double. A zero divisor gives m1
// unless the cell holds a marker, which passes through as it does under subtract.
TEST(CellKernels, ConstantIsScaledToAWholeNumber) {
    struct row {
        int code;
        float constant;
        int decimals;
        double cell, expected;
    } rows[] = {
        {op_multiply, 0.1F, 1, 7, 7.0 / 10},  // 7 x 1 / 10
        {op_multiply, 2.0F, 0, 7, 14},
        {op_divide, 0.5F, 1, 3, 3.0 / 5 * 10},  // 3 / 5 x 10
        {op_add, 0.1F, 1, 1, 1 + static_cast<double>(0.1F)},
        {op_subtract, 2.0F, 0, m2, m2},
        {op_divide, 0.0F, 0, 3, m1},
        {op_divide, 0.0F, 0, m3, m3},
        {op_multiply, 3.0F, 0, nil, nil * 3},
    };
    for (const auto& r : rows) {
        zt_table source = grid({make_var("v", {"a"})}, {r.cell});
        zt_table target = grid({make_var("v", {"a"})});
        // The last argument is the constant's count of decimals.
        ASSERT_EQ(calc_const_cells(source, r.constant, target, r.code, r.decimals), kernel_ok);
        EXPECT_EQ(show(target.data[0]), show(r.expected))
            << r.code << " " << r.constant;
    }
}

TEST(CellKernels, RatioOfEachCellToOneBase) {
    // Numerators a x (n1..n5), one base value serving all of them.
    zt_table a = grid({make_var("v", {"n1", "n2", "n3", "n4", "n5"})}, {50, 3, m2, 7, 9});
    // Every numerator is divided by this one base cell; result starts empty and ratio_cells gives
    // it its own block.
    zt_table b = grid({make_var("v", {"base"})}, {200});
    zt_table result;
    ASSERT_EQ(ratio_cells(a, b, 100, result), kernel_ok);
    ASSERT_NE(result.data, nullptr);
    // 100 x 50 / 200 = 25; the marker numerator m2 passes through unchanged.
    EXPECT_EQ(result.data[0], 25);
    EXPECT_EQ(result.data[1], 100.0 * 3 / 200);
    EXPECT_EQ(result.data[2], m2);
    // A zero or nil base turns every cell into m1, markers included, whatever the factor.
    for (double base : {0.0, nil}) {
        zt_table zero = grid({make_var("v", {"base"})}, {base});
        zt_table r2;
        ASSERT_EQ(ratio_cells(a, zero, 1000, r2), kernel_ok);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(r2.data[i], m1) << i;
    }
    zt_table marker_base = grid({make_var("v", {"base"})}, {m3});
    zt_table r3;
    ASSERT_EQ(ratio_cells(a, marker_base, 100, r3), kernel_ok);
    EXPECT_EQ(r3.data[0], m3);
    // A marker base passes to each number (50 against m3 gives m3), while the marker numerator m2
    // meets a different level and gives m7.
    EXPECT_EQ(r3.data[2], m7);

    // The next allocation fails, so ratio_cells reports kernel_no_block and leaves the result
    // without a block.
    platform::fail_next_global_alloc();
    zt_table r4;
    EXPECT_EQ(ratio_cells(a, b, 100, r4), kernel_no_block);
    EXPECT_EQ(r4.data, nullptr);
}

TEST(Precision, OfTheNewValue) {
    zt_table t = new_table();
    t.variables.push_back(make_var("v", {"p1", "p3", "p0"}));
    // Only p1 and p3 get a precision here; p0 keeps what make_var gave it.
    t.variables[0].values[0].precision = 1;
    t.variables[0].values[1].precision = 3;
    auto op_with = [](int code, std::vector<std::string> values, int decimals = 0) {
        op_record op;
        op.code = code;
        op.constant_decimals = decimals;
        var_spec spec;
        spec.name = "v";
        spec.values = std::move(values);
        op.specs.push_back(std::move(spec));
        return op;
    };
    // Expected precisions: add and sum take the largest operand precision (p1, p3 give 3),
    // multiply adds them (1 + 3 = 4) and adds a constant's decimals only with one operand (1 + 2 =
    // 3), subtract with a constant takes the larger of 1 and 2, divide gives 2, and an empty value
    // list under add, or a code such as percent, gives 0; an empty list under sum reads all
    // values.
    struct row {
        const char* what;
        op_record op;
        int expected;
    } rows[] = {
        {"add", op_with(op_add, {"p1", "p3"}), 3},
        {"multiply", op_with(op_multiply, {"p1", "p3"}), 4},
        {"multiply by a constant of 2 decimals", op_with(op_multiply, {"p1"}, 2), 3},
        {"constant ignored with two operands", op_with(op_multiply, {"p1", "p0"}, 2), 1},
        {"subtract with a constant", op_with(op_subtract, {"p1"}, 2), 2},
        {"divide", op_with(op_divide, {"p0", "p0"}), 2},
        {"sum of chosen", op_with(op_sum, {"p0", "p1"}), 1},
        {"sum of all", op_with(op_sum, {}), 3},
        {"no value names", op_with(op_add, {}), 0},
        {"other code", op_with(op_percent, {"p3"}), 0},
    };
    for (const auto& r : rows) EXPECT_EQ(result_precision(t, r.op), r.expected) << r.what;

    var_spec spec;
    spec.name = "v";
    // With a spec naming v, the precision of p0 becomes 4.
    set_value_precision(t, &spec, "p0", 4);
    EXPECT_EQ(t.variables[0].values[2].precision, 4);
    // No nameless variable: the message kept for the caller, no change, and
    // no wait for a key even with a terminal at hand.
    std::string said;
    EXPECT_TRUE(testing_support::returns_without_a_key(
        [&] { said = testing_support::reported([&] { set_value_precision(t, nullptr, "p0", 7); }); }));
    EXPECT_EQ(said, "\n\n ERROR in system. Update of precision ");
    EXPECT_EQ(t.variables[0].values[2].precision, 4);
    // A host's handler takes it as it is kept.
    std::string taken;
    platform::set_message_handler([](void* context, const char* text) { *static_cast<std::string*>(context) += text; },
                                  &taken);
    // The handler receives its context pointer with each text and appends it to taken, while
    // silenced keeps the console quiet.
    testing_support::silenced([&] { set_value_precision(t, nullptr, "p0", 7); });
    // Reset so that later tests print through the default path again.
    platform::set_message_handler(nullptr, nullptr);
    EXPECT_EQ(taken, "\n\n ERROR in system. Update of precision ");

    zt_table target = new_table();
    // The target gets 1, p1's precision, although p0 now holds 4, so this is not the largest
    // precision of v.
    copy_decimals_from_var(t, target, std::string("v"));
    EXPECT_EQ(target.decimals, 1);
    spec.values = {"p1"};
    // Three values with one of them chosen leave 2 unselected.
    EXPECT_EQ(unselected_count(t, spec), 2);
}

}  // namespace
