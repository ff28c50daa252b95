// The result builders of the one-table operations, cell by cell against
// values worked out here, and their refusals.
#include "operations/builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "operations/engine.h"
#include "operations/kernels.h"
#include "operations/oprecord.h"
#include "platform/globalmem.h"
#include "tests/operations/op_tables.h"

namespace {

using namespace op_tables;

// The test's own marker rule for two operands of which one is a marker
// (every operand here is an exact marker or a number).
double markers(double x, double y) {
    // Any operand at or below -1e19 counts as a marker. When both operands are markers, an equal
    // pair keeps that marker and any other pair gives m7. With one marker it wins over the number,
    // so markers(m2, 5) gives m2.
    const bool mx = x <= -1e19, my = y <= -1e19;
    if (mx && my) return x == y ? x : m7;
    return mx ? x : y;
}

// The expected value of one cell of an arithmetic result: markers first, then the operation. Any
// code other than add, subtract or multiply is taken as a division.
double arith(int code, double x, double y) {
    if (x <= -1e19 || y <= -1e19) return markers(x, y);
    switch (code) {
        case op_add: return x + y;
        case op_subtract: return x - y;
        case op_multiply: return x * y;
        // A numeric division by zero gives m1, while a marker divisor was already handled above,
        // so arith(op_divide, m2, 0) gives m2, not m1.
        default: return y == 0 ? m1 : x / y;
    }
}

// The expected value of a percent or per mille cell: factor times x over base.
double ratio(double factor, double x, double base) {
    // A zero or nil base gives m1 before markers are looked at, so ratio(1000, m2, 0) is m1 even
    // though x is a marker.
    if (base == 0 || base == nil) return m1;
    if (x <= -1e19 || base <= -1e19) return markers(x, base);
    return factor * x / base;
}

// The region values of the source, and the year values that every region case expects to find
// unchanged in its result.
const std::vector<std::string> regions = {"A", "B", "C"};
const std::vector<std::string> years = {"2020", "2021", "2022"};

// Region by year, with a zero, two markers and the nil value among them.
zt_table source() {
    // Cells run by region, then year: A is 10, 0, 6 for 2020 to 2022, B is 4, m2, 3, and C is nil,
    // m3, 2.
    zt_table t = loaded({make_var("region", regions), make_var("year", years)}, 1,
                        {10, 0, 6,  //
                         4, m2, 3,  //
                         nil, m3, 2});
    // Only B and C are given a precision, so the cases can tell which operand's precision reaches
    // the new value.
    t.variables[0].values[1].precision = 2;  // B
    t.variables[0].values[2].precision = 1;  // C
    return t;
}

// The source is built once and kept, so every expectation reads the same cells by their texts.
double src(const std::string& region, const std::string& year) {
    static const zt_table s = source();
    return cell(s, {region, year});
}

// Each cell of the result from the source cells: (region text, year).
using expectation = std::function<double(const std::string&, const std::string&)>;

// One arithmetic or sum case: the operation, the region order the result must have, the rule for
// each cell and the precision the new value must carry.
struct region_case {
    const char* name;
    op_record op;
    std::vector<std::string> regions;  // the region values of the result
    expectation expected;
    int precision;  // of the new value
};
// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& os, const region_case& c) { return os << c.name; }

// The source's own cell for a region it has, else the new value's.
expectation kept_or(const std::function<double(const std::string&)>& made) {
    // Kept regions are checked against the source unchanged, which also checks that operating on a
    // value moves no other cell.
    return [made](const std::string& r, const std::string& y) {
        if (r == "new") return made(y);
        return src(r, y);
    };
}

// Mode 'm' keeps the operands and places the new value after them, and 'u' replaces them with it,
// as the expected region lists show.
std::vector<region_case> region_cases() {
    return {
        {"AddKeepsOperandsNewAfterTheLast", op_of(op_add, 'm', {"C", "A"}), {"A", "B", "C", "new"},
         kept_or([](const std::string& y) { return arith(op_add, src("C", y), src("A", y)); }), 1},
        {"SubtractInSpecOrderPlacedAfterTheLaterInTableOrder", op_of(op_subtract, 'm', {"B", "A"}),
         {"A", "B", "new", "C"}, kept_or([](const std::string& y) { return arith(op_subtract, src("B", y), src("A", y)); }),
         2},
        {"MultiplyReplacingTwoOfThree", op_of(op_multiply, 'u', {"A", "B"}), {"new", "C"},
         kept_or([](const std::string& y) { return arith(op_multiply, src("A", y), src("B", y)); }), 2},
        {"DivideReplacingTheLastTwo", op_of(op_divide, 'u', {"C", "B"}), {"A", "new"},
         kept_or([](const std::string& y) { return arith(op_divide, src("C", y), src("B", y)); }), 2},
        {"AddReplacingEveryValueKeepsOnlyTheNewOne", op_of(op_add, 'u', {"A", "B", "C"}), {"new"},
         kept_or([](const std::string& y) {
             // Summing pairwise lets markers combine left to right: in 2021 A is 0 and B is m2,
             // giving m2, and m2 with C's m3 gives m7.
             return arith(op_add, arith(op_add, src("A", y), src("B", y)), src("C", y));
         }),
         2},
        {"DivideByAConstantWithOneDecimal", op_of(op_divide, 'm', {"B"}, "new", 0.5F, 1), {"A", "B", "new", "C"},
         kept_or([](const std::string& y) { return arith(op_divide, src("B", y), 0.5); }), 2},
        {"DivideByZeroGivesTheDotForNumbersOnly", op_of(op_divide, 'm', {"B"}, "new", 0.0F, 0),
         {"A", "B", "new", "C"}, kept_or([](const std::string& y) { return arith(op_divide, src("B", y), 0.0); }), 2},
        {"MultiplyByAConstantReplacingIt", op_of(op_multiply, 'u', {"C"}, "new", 0.1F, 1), {"A", "B", "new"},
         kept_or([](const std::string& y) {
             const double c = src("C", y);
             // Markers pass unchanged, and numbers are multiplied by 1 and divided by 10, so C's
             // 2022 cell of 2 is expected as 0.2.
             return c <= -1e19 ? c : c * 1 / 10;
         }),
         2},
        {"SumOfNamedValuesAfterTheLastNamed", op_of(op_sum, 'm', {"A", "B"}), {"A", "B", "new", "C"},
         kept_or([](const std::string& y) { return arith(op_add, src("A", y), src("B", y)); }), 2},
        {"SumOfEveryValueAppended", op_of(op_sum, 'm', {}), {"A", "B", "C", "new"},
         kept_or([](const std::string& y) {
             return arith(op_add, arith(op_add, src("A", y), src("B", y)), src("C", y));
         }),
         2},
        {"SumReplacingTheNamedValues", op_of(op_sum, 'u', {"B", "C"}), {"A", "new"},
         kept_or([](const std::string& y) { return arith(op_add, src("B", y), src("C", y)); }), 2},
        {"SumReplacingEveryValue", op_of(op_sum, 'u', {"A", "B", "C"}), {"new"},
         kept_or([](const std::string& y) {
             return arith(op_add, arith(op_add, src("A", y), src("B", y)), src("C", y));
         }),
         2},
    };
}

class RegionOperation : public ::testing::TestWithParam<region_case> {};

TEST_P(RegionOperation, GivesEachCellOfTheResult) {
    const region_case& c = GetParam();
    const zt_table table = source();
    // Sums go to calc_sum and every other code to calc_arith, the same split the cases rely on.
    table_ptr result = c.op.code == op_sum ? calc_sum(table, c.op) : calc_arith(table, c.op);
    ASSERT_TRUE(result);
    EXPECT_EQ(texts(*result, "region"), c.regions);
    EXPECT_EQ(texts(*result, "year"), years);
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        expect_cell(c.expected(at[0], at[1]), v, joined(at));
    });
    // The precision is read from the value whose text is "new", wherever the case placed it.
    const int made = value_at(result->variables[0], "new");
    EXPECT_EQ(result->variables[0].values[static_cast<std::size_t>(made)].precision, c.precision);
    // The header comes with the table.
    EXPECT_EQ(result->matrix, "M1");
    EXPECT_EQ(result->units, "persons");
    EXPECT_EQ(result->first_heading, 1);
}

// Each case becomes its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P(Cases, RegionOperation, ::testing::ValuesIn(region_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Mode 'u' with no named values replaces every region, so the region variable disappears and only
// years remain.
TEST(Sum, ReplacingTheWholeVariableSumsItAwayAndRaisesDecimals) {
    const zt_table table = source();
    var_spec whole;
    whole.name = "region";
    op_record op = op_of(op_sum, 'u', {});
    table_ptr result = calc_sum(table, op);
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"year"}));
    for (const auto& y : years) {
        expect_cell(arith(op_add, arith(op_add, src("A", y), src("B", y)), src("C", y)), cell(*result, {y}), y);
    }
    // B's precision of 2 is larger than C's 1, so the table's decimals become 2.
    EXPECT_EQ(result->decimals, 2);  // the largest PRECISION of the summed values
}

TEST(Remove, DropsTheNamedValuesWithTheirCells) {
    const zt_table table = source();
    // Removing B leaves the other cells where the source has them, which each_cell checks by their
    // texts.
    table_ptr result = calc_remove(table, op_of(op_remove, 'm', {"B"}));
    ASSERT_TRUE(result);
    EXPECT_EQ(texts(*result, "region"), (std::vector<std::string>{"A", "C"}));
    each_cell(*result, [&](const std::vector<std::string>& at, double v) { expect_cell(src(at[0], at[1]), v, joined(at)); });
}

TEST(ValueOrder, MovesTheCellsWithTheirValues) {
    const zt_table table = source();
    op_record op = op_of(op_value_order, 'm', {"C", "A", "B"});
    var_spec years_spec;
    years_spec.name = "year";
    years_spec.values = {"2022", "2020", "2021"};
    // A second spec reorders the year variable in the same call, so both variables are permuted at
    // once.
    op.specs.push_back(years_spec);
    table_ptr result = calc_value_order(table, op);
    ASSERT_TRUE(result);
    EXPECT_EQ(texts(*result, "region"), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(texts(*result, "year"), years_spec.values);
    each_cell(*result, [&](const std::vector<std::string>& at, double v) { expect_cell(src(at[0], at[1]), v, joined(at)); });
}

TEST(VariableOrder, MovesTheCellsWithTheirVariables) {
    // Sex by region by year, holding 1 to 12 so that every cell is distinct and any misplaced cell
    // shows.
    const zt_table table = loaded({make_var("sex", {"M", "F"}), make_var("region", regions), make_var("year", {"y1", "y2"})},
                                  2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    op_record op;
    op.code = op_var_order;
    for (const char* name : {"year", "sex", "region"}) {
        var_spec s;
        s.name = name;
        op.specs.push_back(s);
    }
    table_ptr result = calc_var_order(table, op);
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"year", "sex", "region"}));
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        // Each result cell is looked up in the original by variable name, so the check is
        // independent of the new order.
        EXPECT_EQ(v, cell_by_name(table, {{"year", at[0]}, {"sex", at[1]}, {"region", at[2]}})) << joined(at);
    });
}

TEST(Percent, OfTheTotalAddsANamelessVariableBeforeTheOperatedOne) {
    const zt_table table = source();
    table_ptr result = calc_percent(table, op_of(op_percent, 'm', {}, "pct"));
    ASSERT_TRUE(result);
    // The percent adds a nameless variable in front, holding the old units text "persons" and the
    // new value "pct".
    EXPECT_EQ(names(*result), (std::vector<std::string>{"(nameless)", "region", "year"}));
    EXPECT_EQ(texts(*result, std::nullopt), (std::vector<std::string>{"persons", "pct"}));
    EXPECT_EQ(result->units, "");
    EXPECT_EQ(result->variables[0].values[1].precision, 2);
    // at[0] is the nameless value, at[1] the region and at[2] the year.
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        const std::string& r = at[1];
        const std::string& y = at[2];
        if (at[0] == "persons") return expect_cell(src(r, y), v, joined(at));
        const double total = arith(op_add, arith(op_add, src("A", y), src("B", y)), src("C", y));
        // Each percent divides by the year's total over all regions: in 2022 the total is 11, so A
        // gives 100 * 6 / 11.
        expect_cell(ratio(100, src(r, y), total), v, joined(at));
    });
}

// A's cell of 2021 is 0 (a "." ratio), B's of 2021 a marker.
TEST(Percent, PerMilleOfOneChosenValueReplacesTheCells) {
    // In 2021 A's 0 as base gives m1 for every region, and with B's m2 as base, A's 0 gives m2
    // through the marker rule.
    const zt_table table = source();
    for (const std::string chosen : {"A", "B"}) {
        table_ptr result = calc_percent(table, op_of(op_per_mille, 'u', {chosen}, "per mille"));
        ASSERT_TRUE(result);
        EXPECT_EQ(texts(*result, "region"), regions);
        EXPECT_EQ(result->units, "per mille");
        for (const auto& value : result->variables[0].values) EXPECT_EQ(value.precision, 2);
        each_cell(*result, [&](const std::vector<std::string>& at, double v) {
            expect_cell(ratio(1000, src(at[0], at[1]), src(chosen, at[1])), v, chosen + ":" + joined(at));
        });
    }
}

TEST(Percent, SeveralSpecsDivideEveryCellByTheOneCellTheyName) {
    const zt_table table = source();
    op_record op = op_of(op_percent, 'u', {"A"}, "pct");
    // The year spec narrows the base to the single cell of A in 2022, which is 6, so B's 2022 cell
    // of 3 becomes 50.
    op.specs.push_back(var_spec{std::string("year"), std::nullopt, {"2022"}});
    table_ptr result = calc_percent(table, op);
    ASSERT_TRUE(result);
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        expect_cell(ratio(100, src(at[0], at[1]), src("A", "2022")), v, joined(at));
    });
}

// A table whose nameless variable holds a count and a base.
zt_table with_units() {
    // count is 3 for A and m2 for B, and base is 6 for A and 0 for B.
    return loaded({make_var(std::nullopt, {"count", "base"}), make_var("region", {"A", "B"})}, 1,
                  {3, m2,  //
                   6, 0},
                  "");
}

TEST(Percent, WithABaseValueTakesTheBaseByItsText) {
    const zt_table table = with_units();
    for (char mode : {'m', 'u'}) {
        op_record op = op_of(op_percent, mode, {"A"}, "pct");
        // The base names a value of the nameless variable, so only the base row is turned into
        // percentages.
        op.base = new_spec_value("base");
        table_ptr result = calc_percent(table, op);
        ASSERT_TRUE(result) << mode;
        const std::vector<std::string> expected_units =
            mode == 'm' ? std::vector<std::string>{"count", "base", "pct"} : std::vector<std::string>{"count", "pct"};
        EXPECT_EQ(texts(*result, std::nullopt), expected_units) << mode;
        // The base's cells divided by the base's cell of A; the others kept.
        const double base_a = cell(table, {"base", "A"});
        // A's base cell over itself gives 100, and B's 0 over 6 gives 0.
        expect_cell(ratio(100, cell(table, {"base", "A"}), base_a), cell(*result, {"pct", "A"}), "A");
        expect_cell(ratio(100, cell(table, {"base", "B"}), base_a), cell(*result, {"pct", "B"}), "B");
        expect_cell(3, cell(*result, {"count", "A"}), "count");
        EXPECT_EQ(result->variables[0].values[static_cast<std::size_t>(value_at(result->variables[0], "pct"))].precision,
                  2);
    }
}

TEST(Refusals, GiveNoResult) {
    const zt_table table = source();
    const zt_table nameless = with_units();
    op_record based = op_of(op_percent, 'm', {"A"}, "pct");
    based.base = new_spec_value("base");
    op_record unknown_base = op_of(op_percent, 'm', {"A"}, "pct");
    unknown_base.base = new_spec_value("no such value");
    zt_table no_units = source();
    no_units.units.clear();
    op_record order_short = op_of(op_value_order, 'm', {"C", "A"});
    op_record order_twice = op_of(op_value_order, 'm', {"C", "A", "A"});
    op_record vars_short;
    vars_short.code = op_var_order;
    vars_short.specs.push_back(var_spec{std::string("year"), std::nullopt, {}});

    // The mode 'x' is neither 'm' nor 'u', and is refused by both builders.
    EXPECT_FALSE(calc_sum(table, op_of(op_sum, 'x', {"A"})));
    EXPECT_FALSE(calc_percent(table, op_of(op_percent, 'x', {"A"})));
    EXPECT_FALSE(calc_arith(table, op_of(op_add, 'm', {"no such value"})));
    EXPECT_FALSE(calc_percent(table, based)) << "a base without a nameless variable";
    EXPECT_FALSE(calc_percent(nameless, unknown_base)) << "a base the nameless variable lacks";
    // The table already has a nameless variable, so a percent without a base has nowhere to put a
    // new one.
    EXPECT_FALSE(calc_percent(nameless, op_of(op_percent, 'm', {"A"}))) << "a second nameless variable";
    EXPECT_FALSE(calc_percent(no_units, op_of(op_percent, 'm', {"A"}))) << "no UNITS for the new value";
    // A value order must list every value exactly once: a short list and a repeated value are both
    // refused.
    EXPECT_FALSE(calc_value_order(table, order_short));
    EXPECT_FALSE(calc_value_order(table, order_twice));
    EXPECT_FALSE(calc_var_order(table, vars_short));

    // Through the engine a refusal is the code its callers report.
    zt_table engine_source = source();
    // transform_table reports each of these refusals as false with code 200.
    for (const op_record* op : {&based, &order_short, &order_twice, &vars_short}) {
        int code = 0;
        EXPECT_FALSE(transform_table(engine_source, *op, nullptr, code));
        EXPECT_EQ(code, 200);
    }
}

TEST(Refusals, LackOfMemoryForTheCellsGivesNoResult) {
    const zt_table table = source();
    // Each injected failure is for the next allocation or lock only, so the call right after it is
    // expected to fail and the following one to succeed.
    platform::fail_next_global_alloc();
    EXPECT_FALSE(calc_arith(table, op_of(op_add, 'm', {"A", "B"})));
    platform::fail_next_global_lock();
    EXPECT_FALSE(calc_sum(table, op_of(op_sum, 'm', {})));
    // The next call is whole again.
    EXPECT_TRUE(calc_sum(table, op_of(op_sum, 'm', {})));
}

}  // namespace
