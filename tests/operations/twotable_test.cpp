// Two tables: how their structures relate, how a pair is classed, and the
// arithmetic, linking and overlaying of compatible and incompatible pairs.
#include "operations/twotable.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/tablepair.h"
#include "tests/operations/op_tables.h"

namespace {

using namespace op_tables;

zt_variable var(std::optional<std::string> name, const std::vector<std::string>& texts) {
    return make_var(std::move(name), texts);
}

// A table of the given variables whose cells count up from `first`.
zt_table counted(std::vector<zt_variable> vars, double first = 1, const std::string& units = "persons") {
    // The cell count is the product of the value counts, starting from 1. Two and two values give
    // 4 cells: first, first+1, first+2, first+3. An empty list gives one cell.
    std::size_t n = 1;
    for (const auto& v : vars) n *= v.values.size();
    std::vector<double> cells(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = first + static_cast<double>(i);
    return loaded(std::move(vars), 1, cells, units);
}

// Two structures, the operation code whose mode compare_tables applies, and the relation it must
// report.
struct relation_case {
    const char* name;
    std::vector<zt_variable> a, b;
    int mode;
    int relation;
};
std::ostream& operator<<(std::ostream& os, const relation_case& c) { return os << c.name; }

// The cases walk compare_tables through its checks. First a differing variable count, then a
// variable without a namesake, then two differing variables. Under overlay come equal structures
// and their variable, value and combined reorderings. Under link come disjoint values of one
// variable with the same reorderings, then same values, overlap and containment. Containment is
// one-sided: a first table holding the second gives relation_overlap, while the reverse gives
// relation_contained. Differing values under overlay, or the op_table_add code, give
// relation_unfit.
std::vector<relation_case> relation_cases() {
    const auto r = [](std::vector<std::string> t) { return var("r", std::move(t)); };
    const auto y = [](std::vector<std::string> t) { return var("y", std::move(t)); };
    return {
        {"VariableCount", {r({"a"}), y({"1"})}, {r({"a"})}, op_overlay, relation_var_count},
        {"NoNamesake", {r({"a"}), y({"1"})}, {r({"a"}), var("z", {"1"})}, op_overlay, relation_no_namesake},
        {"TwoVariablesDiffer", {r({"a"}), y({"1"})}, {r({"b"}), y({"2"})}, op_link, relation_many_differ},
        {"Equal", {r({"a", "b"}), y({"1"})}, {r({"a", "b"}), y({"1"})}, op_overlay, relation_equal},
        {"VariableOrder", {r({"a", "b"}), y({"1"})}, {y({"1"}), r({"a", "b"})}, op_overlay, relation_var_order},
        {"ValueOrder", {r({"a", "b"}), y({"1"})}, {r({"b", "a"}), y({"1"})}, op_overlay, relation_value_order},
        {"BothOrders", {r({"a", "b"}), y({"1", "2"})}, {y({"2", "1"}), r({"a", "b"})}, op_overlay,
         relation_both_orders},
        {"OverlayOfADifferingVariable", {r({"a", "b"}), y({"1"})}, {r({"a", "c"}), y({"1"})}, op_overlay,
         relation_unfit},
        {"AnotherMode", {r({"a"})}, {r({"a"})}, op_table_add, relation_unfit},
        {"Disjoint", {r({"d", "e"}), y({"1"})}, {r({"f", "g"}), y({"1"})}, op_link, relation_disjoint},
        {"DisjointVariableOrder", {r({"d", "e"}), y({"1"})}, {y({"1"}), r({"f", "g"})}, op_link,
         relation_disjoint_var_order},
        {"DisjointValueOrder", {r({"d", "e"}), y({"1", "2"})}, {r({"f", "g"}), y({"2", "1"})}, op_link,
         relation_disjoint_value_order},
        {"DisjointBothOrders", {r({"d", "e"}), y({"1", "2"})}, {y({"2", "1"}), r({"f", "g"})}, op_link,
         relation_disjoint_both_orders},
        {"LinkWithSameValues", {r({"a", "b"}), y({"1"})}, {y({"1"}), r({"a", "b"})}, op_link, relation_same_values},
        {"Overlapping", {r({"a", "b"}), y({"1"})}, {r({"b", "c"}), y({"1"})}, op_link, relation_overlap},
        {"SecondWithinFirst", {r({"a", "b", "c"}), y({"1"})}, {r({"a", "b"}), y({"1"})}, op_link, relation_overlap},
        {"FirstWithinSecond", {r({"a", "b"}), y({"1"})}, {r({"a", "b", "c"}), y({"1"})}, op_link,
         relation_contained},
    };
}

class Relation : public ::testing::TestWithParam<relation_case> {};

// Only structures and the code matter here; counted() just fills cells so the tables are complete.
TEST_P(Relation, OfTwoStructures) {
    const relation_case& c = GetParam();
    const zt_table a = counted(c.a);
    const zt_table b = counted(c.b);
    EXPECT_EQ(compare_tables(a, b, c.mode), c.relation);
}

INSTANTIATE_TEST_SUITE_P(Cases, Relation, ::testing::ValuesIn(relation_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal UNITS give same and different UNITS give other. A nameless first variable with empty UNITS
// on both sides gives both_nameless. A null second table is a constant, split by whether the first
// table has the nameless variable. Mixing plain and nameless, or a null first table, is unfit.
TEST(PairClass, ByNamelessVariablesAndUnits) {
    const zt_table plain = counted({var("r", {"a"})}, 1, "persons");
    const zt_table other_units = counted({var("r", {"a"})}, 1, "euro");
    const zt_table nameless = counted({var(std::nullopt, {"persons"}), var("r", {"a"})}, 1, "");
    EXPECT_EQ(classify_table_pair(&plain, &plain), pair_same_units);
    EXPECT_EQ(classify_table_pair(&plain, &other_units), pair_other_units);
    EXPECT_EQ(classify_table_pair(&nameless, &nameless), pair_both_nameless);
    EXPECT_EQ(classify_table_pair(&plain, nullptr), pair_constant);
    EXPECT_EQ(classify_table_pair(&nameless, nullptr), pair_constant_nameless);
    EXPECT_EQ(classify_table_pair(&plain, &nameless), pair_unfit);
    EXPECT_EQ(classify_table_pair(nullptr, &plain), pair_unfit);
}

// A nullopt name means no name for a new first variable; the replacing cases pass it.
op_record two_table_op(int code, char mode, std::vector<std::string> values, std::string new_text = "calc",
                       std::optional<std::string> name = "source") {
    return op_of(code, mode, std::move(values), std::move(new_text), 0, 0, std::move(name));
}

// A: region a, b by year 1, 2 with a marker; B: the same structure.
zt_table table_a(const std::string& units = "persons") {
    // Cells in row order are a1=10, a2=20, b1=m2, b2=40. The last argument, 1 here and 2 in
    // table_b, comes back as the precision of the overlay's first and second values.
    zt_table t = loaded({var("r", {"a", "b"}), var("y", {"1", "2"})}, 1, {10, 20, m2, 40}, units, 1);
    return t;
}
zt_table table_b(const std::string& units = "persons") {
    // The same layout gives a1=1, a2=0, b1=3, b2=nil. The 0 under a2 lets the divide test reach
    // division by zero.
    return loaded({var("r", {"a", "b"}), var("y", {"1", "2"})}, 1, {1, 0, 3, nil}, units, 2);
}

// Keeping both tables needs three names. A's cells, B's cells and their difference stack under
// source, and A's cells at or below -1e19 pass through. For example a1: 10-1=9, a2: 20-0=20, b1:
// m2 stays.
TEST(TwoTables, SubtractKeepingBothAddsANewFirstVariableWithThreeValues) {
    const zt_table a = table_a();
    const zt_table b = table_b();
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_subtract, 'm', {"A", "B", "A-B"}));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"source", "r", "y"}));
    EXPECT_EQ(texts(*result, "source"), (std::vector<std::string>{"A", "B", "A-B"}));
    for (const auto& r : {"a", "b"}) {
        for (const auto& y : {"1", "2"}) {
            const double x = cell(a, {r, y});
            const double z = cell(b, {r, y});
            EXPECT_EQ(cell(*result, {"A", r, y}), x);
            EXPECT_EQ(cell(*result, {"B", r, y}), z);
            EXPECT_EQ(cell(*result, {"A-B", r, y}), x <= -1e19 ? x : x - z) << r << y;
        }
    }
    EXPECT_EQ(result->variables[0].prestext, 1);
    // The three values are the contents: each table's UNITS, then the computed one.
    EXPECT_EQ(result->contents_variable, "source");
    ASSERT_EQ(result->contents_list.size(), 3u);
    EXPECT_EQ(result->contents_list[0].units, "persons");
    EXPECT_EQ(result->contents_list[1].units, "persons");
    EXPECT_EQ(result->contents_list[2].units, "A-B");
}

// Replacing with no name keeps r and y and takes "ratio" as UNITS. Traced: 10/1=10; 20/0 gives m1;
// the m2 in A stays; 40/nil is plain double division. No value text may begin with "klv".
TEST(TwoTables, DivideReplacingGivesTheFirstStructureWithNewUnits) {
    const zt_table a = table_a();
    const zt_table b = table_b("euro");  // class 2
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_divide, 'u', {}, "ratio", std::nullopt));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"r", "y"}));
    EXPECT_EQ(result->units, "ratio");
    EXPECT_EQ(result->decimals, 2);  // the PRECISION of a quotient
    EXPECT_EQ(cell(*result, {"a", "1"}), 10.0 / 1);
    EXPECT_EQ(cell(*result, {"a", "2"}), m1);  // divided by 0
    EXPECT_EQ(cell(*result, {"b", "1"}), m2);  // a marker stays
    EXPECT_EQ(cell(*result, {"b", "2"}), 40 / nil);
    for (const auto& v : result->variables) {
        for (const auto& value : v.values) EXPECT_NE(value.text.rfind("klv", 0), 0u);
    }
}

// B's cells in y-major order are (1,b)=3, (1,a)=1, (2,b)=nil, (2,a)=0, the values of table_b moved
// around. The sum must pair cells by name, for example a1 = 10+1 and a2 = 20+0.
TEST(TwoTables, TheSecondInAnotherOrderIsPutIntoTheFirstsLayout) {
    const zt_table a = table_a();
    // B with y before r and its values of r reversed: relation 3.
    const zt_table b = loaded({var("y", {"1", "2"}), var("r", {"b", "a"})}, 1, {3, 1, nil, 0}, "persons");
    ASSERT_EQ(compare_tables(a, b, op_overlay), relation_both_orders);
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_add, 'u', {}, "sum", std::nullopt));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"r", "y"}));
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        const double x = cell(a, at);
        const double z = cell_by_name(b, {{"r", at[0]}, {"y", at[1]}});
        EXPECT_EQ(v, x <= -1e19 ? x : x + z) << joined(at);
    });
}

// Both tables are nameless and the op replaces, yet a source variable holding only the new text
// goes in front of the nameless one. The cells are 5×2=10 and 7×3=21.
TEST(TwoTables, BothNamelessReplacingKeepsTheNewVariableWithOneValue) {
    const zt_table a = loaded({var(std::nullopt, {"persons"}), var("r", {"a", "b"})}, 1, {5, 7}, "");
    const zt_table b = loaded({var(std::nullopt, {"persons"}), var("r", {"a", "b"})}, 1, {2, 3}, "");
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_multiply, 'u', {}, "product"));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"source", "(nameless)", "r"}));
    EXPECT_EQ(texts(*result, "source"), (std::vector<std::string>{"product"}));
    EXPECT_EQ(cell(*result, {"product", "persons", "a"}), 10);
    EXPECT_EQ(cell(*result, {"product", "persons", "b"}), 21);
}

// A null second table uses op.constant. The plain table keeps UNITS persons, while the nameless
// one takes the new text "halves". Traced: 20/0.5=40, 5/0.5=10, and the markers m2 and m3 stay.
TEST(TwoTables, AConstantKeepsOrSetsUnitsByTheNamelessVariable) {
    const zt_table plain = table_a();
    const zt_table nameless = loaded({var(std::nullopt, {"persons"}), var("r", {"a", "b"})}, 1, {5, m3}, "");
    op_record op = two_table_op(op_table_divide, 'u', {}, "halves", std::nullopt);
    op.constant = 0.5F;
    op.constant_decimals = 1;
    table_ptr r4 = calc_two_tables(plain, nullptr, op);
    table_ptr r5 = calc_two_tables(nameless, nullptr, op);
    ASSERT_TRUE(r4);
    ASSERT_TRUE(r5);
    EXPECT_EQ(r4->units, "persons");
    EXPECT_EQ(r5->units, "halves");
    EXPECT_EQ(names(*r4), (std::vector<std::string>{"r", "y"}));
    EXPECT_EQ(cell(*r4, {"a", "2"}), 40);
    EXPECT_EQ(cell(*r4, {"b", "1"}), m2);
    EXPECT_EQ(cell(*r5, {"persons", "a"}), 10);
    EXPECT_EQ(cell(*r5, {"persons", "b"}), m3);

    // With a constant, keeping both needs only two names: the table's cells and the computed ones,
    // for example 10 and 10+2=12.
    op_record keep = two_table_op(op_table_add, 'm', {"table", "plus 2"});
    keep.constant = 2;
    table_ptr kept = calc_two_tables(plain, nullptr, keep);
    ASSERT_TRUE(kept);
    EXPECT_EQ(texts(*kept, "source"), (std::vector<std::string>{"table", "plus 2"}));
    EXPECT_EQ(cell(*kept, {"plus 2", "a", "1"}), 12);
    EXPECT_EQ(cell(*kept, {"table", "a", "1"}), 10);
}

// The variable name "xyzzyx" and value texts starting with "klv" must come through the division
// untouched: 6/2=3 and 8/4=2.
TEST(TwoTables, AVariableNamedLikeTheTemporaryOneIsKept) {
    const zt_table a = loaded({var("xyzzyx", {"klv1", "nyklv"})}, 1, {6, 8});
    const zt_table b = loaded({var("xyzzyx", {"klv1", "nyklv"})}, 1, {2, 4});
    table_ptr result = calc_two_tables(a, &b, two_table_op(op_table_divide, 'u', {}, "ratio", std::nullopt));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"xyzzyx"}));
    EXPECT_EQ(texts(*result, "xyzzyx"), (std::vector<std::string>{"klv1", "nyklv"}));
    EXPECT_EQ(cell(*result, {"klv1"}), 3);
    EXPECT_EQ(cell(*result, {"nyklv"}), 2);
}

TEST(TwoTables, Refusals) {
    const zt_table a = table_a();
    const zt_table differing = loaded({var("r", {"a", "c"}), var("y", {"1", "2"})}, 1, {1, 2, 3, 4});
    const zt_table nameless = loaded({var(std::nullopt, {"persons"}), var("r", {"a", "b"})}, 1, {1, 2}, "");
    const zt_table b = table_b();
    EXPECT_FALSE(calc_two_tables(a, &differing, two_table_op(op_table_add, 'u', {}))) << "relation 99";
    EXPECT_FALSE(calc_two_tables(a, &nameless, two_table_op(op_table_add, 'u', {}))) << "class 6";
    // Against a second table, 'm' needs three names, so two are refused; against a constant, one
    // name is too few.
    EXPECT_FALSE(calc_two_tables(a, &b, two_table_op(op_table_add, 'm', {"A", "B"}))) << "no third name";
    EXPECT_FALSE(calc_two_tables(a, nullptr, two_table_op(op_table_add, 'm', {"A"}))) << "no second name";
    EXPECT_FALSE(calc_two_tables(a, &b, two_table_op(op_link, 'u', {}))) << "not an arithmetic code";
    EXPECT_FALSE(calc_two_tables(a, &b, two_table_op(op_table_add, 'x', {}))) << "another mode";
    EXPECT_FALSE(combine_two_tables(a, differing, two_table_op(op_overlay, 'm', {"A", "B"}))) << "relation 99";
    const zt_table three = loaded({var("r", {"x"}), var("y", {"9"})}, 1, {1});
    EXPECT_FALSE(combine_two_tables(a, three, two_table_op(op_link, 'm', {}))) << "relation 93";
}

// Equal structures stack under first and second: every cell of a sits under first, and b's cell at
// the same r, y sits under second.
TEST(Overlay, StacksTheTablesOnANewFirstVariable) {
    const zt_table a = table_a();
    const zt_table b = table_b();
    table_ptr same = combine_two_tables(a, b, two_table_op(op_overlay, 'm', {"first", "second"}));
    ASSERT_TRUE(same);
    EXPECT_EQ(texts(*same, "source"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(same->variables[0].values[0].precision, 1);
    EXPECT_EQ(same->variables[0].values[1].precision, 2);
    each_cell(a, [&](const std::vector<std::string>& at, double v) {
        EXPECT_EQ(cell(*same, {"first", at[0], at[1]}), v);
        EXPECT_EQ(cell(*same, {"second", at[0], at[1]}), cell(b, at));
    });

    // Here UNITS differ, euro against persons, and the variables come in y, r order. Instead of
    // source, a nameless first variable holds the two UNITS, the result's UNITS is empty, and
    // euro's cells are found by name.
    const zt_table euro = loaded({var("y", {"1", "2"}), var("r", {"a", "b"})}, 1, {1, 3, 0, nil}, "euro");
    table_ptr units = combine_two_tables(a, euro, two_table_op(op_overlay, 'm', {"first", "second"}));
    ASSERT_TRUE(units);
    EXPECT_EQ(names(*units), (std::vector<std::string>{"(nameless)", "r", "y"}));
    EXPECT_EQ(texts(*units, std::nullopt), (std::vector<std::string>{"persons", "euro"}));
    EXPECT_EQ(units->units, "");
    each_cell(a, [&](const std::vector<std::string>& at, double) {
        EXPECT_EQ(cell(*units, {"euro", at[0], at[1]}), cell_by_name(euro, {{"r", at[0]}, {"y", at[1]}}));
    });
}

TEST(Link, UnionStructures) {
    const zt_table a = loaded({var("r", {"a", "b"}), var("y", {"1"})}, 1, {1, 2});
    const zt_table b = loaded({var("r", {"c", "b", "d"}), var("y", {"1"})}, 1, {3, 4, 5});
    // union_struct lists a's values, then b's values not yet present, in b's order: a, b, then c,
    // d, giving a value_count of 4. For this pair, union_source_struct keeps only "a", the value
    // of a that b lacks.
    EXPECT_EQ(texts(union_struct(a, b, "r"), "r"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(texts(union_source_struct(a, b, "r"), "r"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(union_struct(a, b, "r").variables[0].value_count, 4);
}

// b has y first and its r values are disjoint from a's. The result keeps a's variable order and
// appends f, g after d, e. Cells with r before "f" come from a and the rest from b.
TEST(Link, AppendsDisjointValues) {
    const zt_table a = loaded({var("r", {"d", "e"}), var("y", {"1", "2"})}, 1, {1, 2, 3, 4});
    const zt_table b = loaded({var("y", {"2", "1"}), var("r", {"f", "g"})}, 1, {5, 6, 7, 8});
    table_ptr result = combine_two_tables(a, b, two_table_op(op_link, 'm', {}));
    ASSERT_TRUE(result);
    EXPECT_EQ(names(*result), (std::vector<std::string>{"r", "y"}));
    EXPECT_EQ(texts(*result, "r"), (std::vector<std::string>{"d", "e", "f", "g"}));
    each_cell(*result, [&](const std::vector<std::string>& at, double v) {
        const zt_table& from = at[0] < "f" ? a : b;
        EXPECT_EQ(v, cell_by_name(from, {{"r", at[0]}, {"y", at[1]}})) << joined(at);
    });
}

// Where the r values overlap, b's cells win: b1 = 20, not 2. UNITS stays persons from the first
// table.
TEST(Link, OverlappingValuesTakeTheSecondTablesCells) {
    const zt_table a = loaded({var("r", {"a", "b"}), var("y", {"1"})}, 1, {1, 2});
    const zt_table b = loaded({var("r", {"b", "c"}), var("y", {"1"})}, 1, {20, 30}, "euro");
    table_ptr overlap = combine_two_tables(a, b, two_table_op(op_link, 'm', {}));
    ASSERT_TRUE(overlap);
    EXPECT_EQ(texts(*overlap, "r"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cell(*overlap, {"a", "1"}), 1);
    EXPECT_EQ(cell(*overlap, {"b", "1"}), 20);
    EXPECT_EQ(cell(*overlap, {"c", "1"}), 30);
    EXPECT_EQ(overlap->units, "persons");

    // When the second table contains all of the first, every cell comes from it, 100, 200 and 300.
    // The values keep a's order with c appended, and UNITS becomes euro.
    const zt_table bigger = loaded({var("r", {"c", "a", "b"}), var("y", {"1"})}, 1, {300, 100, 200}, "euro");
    table_ptr contained = combine_two_tables(a, bigger, two_table_op(op_link, 'm', {}));
    ASSERT_TRUE(contained);
    EXPECT_EQ(texts(*contained, "r"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(cell(*contained, {"a", "1"}), 100);
    EXPECT_EQ(cell(*contained, {"b", "1"}), 200);
    EXPECT_EQ(cell(*contained, {"c", "1"}), 300);
    EXPECT_EQ(contained->units, "euro");  // the header of the second table

    // Same values in another order: all cells come from the second table, found by name. Its cells
    // are b=7 and a=8, so a1=8 and b1=7.
    const zt_table reordered = loaded({var("y", {"1"}), var("r", {"b", "a"})}, 1, {7, 8}, "euro");
    table_ptr same = combine_two_tables(a, reordered, two_table_op(op_link, 'm', {}));
    ASSERT_TRUE(same);
    EXPECT_EQ(names(*same), (std::vector<std::string>{"r", "y"}));
    EXPECT_EQ(cell(*same, {"a", "1"}), 8);
    EXPECT_EQ(cell(*same, {"b", "1"}), 7);
}

}  // namespace
