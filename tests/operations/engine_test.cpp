/*
 * Exercises the table engine on a small source file of four regions, three sexes with an
 * ELIMINATION value, and two years. Each test opens the header so the stream stands at the cells,
 * then `transform_table` (or `aggregate_table`) reads the cells from that stream into a new table.
 * Results are checked against sums that `expected_cells` computes from a fully loaded copy of the
 * same file, and some are written out and read back. Other tests cover the refusal codes, keyed
 * rows, group precision and prefix matching of group members. Every test shares one scratch
 * directory and one source file, each made once per process.
 */
#include "operations/engine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/cellnotes.h"
#include "engine_support.h"
#include "support/test_support.h"

namespace {

using namespace engine_support;

// region (4) x sex (3, ELIMINATION "t") in the stub, year (2) in the
// heading; a ".." and a "..." among the numbers.
const char* const source_text =
    "CHARSET=\"ANSI\";\nMATRIX=\"E1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Engine\";\n"
    "CONTENTS=\"Count\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\",\"sex\";\nHEADING=\"year\";\n"
    "VALUES(\"region\")=\"a\",\"b\",\"c\",\"d\";\nVALUES(\"sex\")=\"m\",\"f\",\"t\";\n"
    "VALUES(\"year\")=\"2000\",\"2001\";\nELIMINATION(\"sex\")=\"t\";\nPRECISION(\"region\",\"c\")=2;\n"
    "DATA=\n"
    "1 2 \n3 4 \n4 6 \n"
    "10.5 20 \n30 \"..\" \n40.5 20 \n"
    "100 200 \n300 400 \n400 600 \n"
    "1000 \"...\" \n3000 4000 \n4000 6000;\n";

// The directory is made on the first call only, through the function-local static, and every later
// test writes its files into it.
const std::string& scratch() {
    static const std::string dir = testing_support::scratch_dir("engine");
    return dir;
}

// The lambda runs once, so the source file is written once per process. Tests that need a changed
// source write it under another name in the same directory and leave this file as it is.
std::string source_path() {
    static const std::string path = [] {
        std::string p = scratch() + "/source.zt";
        testing_support::write_bytes(p, source_text);
        return p;
    }();
    return path;
}

// `feeds_by_variable` has one entry per source variable in chain order, even for variables the
// result drops. `decimals` is the DECIMALS the result must carry.
struct selection_case {
    const char* name;
    std::vector<var_spec> specs;
    std::vector<feeds> feeds_by_variable;             // region, sex, year
    std::vector<std::vector<std::string>> result_values;  // per result variable
    int decimals;
};
// Lets gtest print a failing parameter by its case name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const selection_case& c) { return os << c.name; }

class Selection : public ::testing::TestWithParam<selection_case> {};

// Each result cell against the sum of its source cells.
TEST_P(Selection, CellsAreTheSumsOfTheirSourceCells) {
    const selection_case& c = GetParam();
    // The whole table, cells included, is loaded here only to compute the expected sums. The
    // engine gets a second, separate opening because it consumes the cell stream as it reads.
    zt_table source = load_table(source_path());
    opened o = open_table(source_path());
    op_record op;
    op.code = op_select;
    op.specs = c.specs;
    int code = -1;
    auto result = transform_table(o.table, op, o.in.get(), code);
    ASSERT_TRUE(result) << engine_message(code);
    EXPECT_EQ(code, engine_ok);
    ASSERT_EQ(result->variables.size(), c.result_values.size());
    for (std::size_t k = 0; k < c.result_values.size(); ++k) EXPECT_EQ(texts(result->variables[k]), c.result_values[k]);
    // The expected list is built in the result's layout order, so a wrong order fails here even
    // when the sums are right.
    EXPECT_EQ(cells_of(*result), expected_cells(source, c.feeds_by_variable));
    EXPECT_EQ(result->decimals, c.decimals);
    // The result reads back as written.
    const std::string out = scratch() + "/" + c.name + ".zt";
    // Writing and reloading checks that the writer's precision and layout give back the very cells
    // held in memory.
    save_table(*result, out);
    zt_table back = load_table(out);
    EXPECT_EQ(cells_of(back), cells_of(*result));
}

// Each test name comes from `param.name`, so names must stay unique and valid as identifiers.
// DECIMALS is expected to be 2 only where region is summed out, because region value c carries
// PRECISION 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        selection_case{"every_variable_whole",
                       {spec("region"), spec("sex"), spec("year")},
                       {each_of({0, 1, 2, 3}), each_of({0, 1, 2}), each_of({0, 1})},
                       {{"a", "b", "c", "d"}, {"m", "f", "t"}, {"2000", "2001"}},
                       0},
        selection_case{"values_chosen",
                       {spec("region", {"b", "d"}), spec("sex", {"m", "t"}), spec("year", {"2001"})},
                       {each_of({1, 3}), each_of({0, 2}), each_of({1})},
                       {{"b", "d"}, {"m", "t"}, {"2001"}},
                       0},
        selection_case{"region_summed_out",
                       {spec("sex"), spec("year")},
                       {all_in_one(4), each_of({0, 1, 2}), each_of({0, 1})},
                       {{"m", "f", "t"}, {"2000", "2001"}},
                       2},
        selection_case{"sex_by_its_elimination_value",
                       {spec("region", {"a", "c"}), spec("year")},
                       {each_of({0, 2}), {{2}}, each_of({0, 1})},
                       {{"a", "c"}, {"2000", "2001"}},
                       0},
        selection_case{"everything_summed_but_year",
                       {spec("year", {"2000"})},
                       {all_in_one(4), {{2}}, each_of({0})},
                       {{"2000"}},
                       2}),
    [](const ::testing::TestParamInfo<selection_case>& info) { return std::string(info.param.name); });

// With year 2001 chosen and region summed out, each result cell adds one column value from every
// region. The markers ".." (region b, f) and "..." (region d, m) then fall into different sex
// cells, so neither sum mixes two marker levels.
TEST(Engine, MarkerAmongSummedCells) {
    // Column 2001 of region summed out meets ".." (b, f) and "..." (d, m).
    zt_table source = load_table(source_path());
    opened o = open_table(source_path());
    op_record op;
    op.code = op_select;
    op.specs = {spec("sex"), spec("year", {"2001"})};
    int code = -1;
    auto result = transform_table(o.table, op, o.in.get(), code);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data[0], marker_values[2]);  // m: 2 + 20 + 200 + "..."
    EXPECT_EQ(result->data[1], marker_values[1]);  // f: 4 + ".." + 400 + 4000
    EXPECT_EQ(result->data[2], 6 + 20 + 600 + 6000);
}

// The same `code` variable is reused across all the blocks, so each expectation reads the code set
// by the call just before it.
TEST(Engine, RefusalsGiveNoTable) {
    const std::string& dir = scratch();
    int code = -1;
    {
        op_record op;
        // 99 is no operation code the engine offers, so it refuses before reading any cells.
        op.code = 99;
        opened o = open_table(source_path());
        EXPECT_FALSE(transform_table(o.table, op, o.in.get(), code));
        EXPECT_EQ(code, engine_unknown_operation);
    }
    {
        // A token of 30 characters in a streamed selection.
        std::string text = source_text;
        // This swaps the first cell's single "1" for 30 ones, making the first token 30 characters
        // long. The 29-character case below is the longest token still accepted.
        text.replace(text.find("1 2 \n"), 1, std::string(30, '1'));
        testing_support::write_bytes(dir + "/long.zt", text);
        opened o = open_table(dir + "/long.zt");
        op_record op;
        op.code = op_select;
        op.specs = {spec("region"), spec("sex"), spec("year")};
        EXPECT_FALSE(transform_table(o.table, op, o.in.get(), code));
        EXPECT_EQ(code, engine_long_token);
        // 29 characters are a number.
        text = source_text;
        text.replace(text.find("1 2 \n"), 1, std::string(29, '1'));
        testing_support::write_bytes(dir + "/long29.zt", text);
        opened o29 = open_table(dir + "/long29.zt");
        EXPECT_TRUE(transform_table(o29.table, op, o29.in.get(), code));
    }
    {
        // A streamed block that ends before its last cell is no table;
        // one whose number runs over a line end reads as the loader reads
        // it.
        op_record op;
        op.code = op_select;
        op.specs = {spec("region"), spec("sex"), spec("year")};
        std::string text = source_text;
        // Dropping the final "6000" leaves the block one cell short of the 24 the header declares.
        text.replace(text.find("4000 6000;"), 10, "4000;");
        testing_support::write_bytes(dir + "/short.zt", text);
        opened o = open_table(dir + "/short.zt");
        EXPECT_FALSE(transform_table(o.table, op, o.in.get(), code));
        EXPECT_EQ(code, engine_short_data);
        text = source_text;
        // Removing the space joins "2" and "3" across the line end into one cell, which leaves one
        // cell too few. The extra "7" at the end restores the count, so the file reads in full
        // both streamed and loaded.
        text.replace(text.find("1 2 \n"), 5, "1 2\n");
        text.replace(text.find("4000 6000;"), 10, "4000 6000 7;");
        testing_support::write_bytes(dir + "/joined.zt", text);
        opened joined = open_table(dir + "/joined.zt");
        auto result = transform_table(joined.table, op, joined.in.get(), code);
        ASSERT_TRUE(result);
        EXPECT_EQ(cells_of(*result), cells_of(load_table(dir + "/joined.zt")));
        EXPECT_EQ(result->data[1], 23);  // "2" and "3" across the line end
    }
    {
        // The nameless variable with two chosen values.
        std::string text = source_text;
        // Renames region to "$$SORT" in STUB, VALUES and PRECISION, so that variable reaches the
        // engine with the nameless spec below.
        text.replace(text.find("\"region\",\"sex\""), 14, "\"$$SORT\",\"sex\"");
        text.replace(text.find("VALUES(\"region\")"), 16, "VALUES(\"$$SORT\")");
        text.replace(text.find("PRECISION(\"region\""), 18, "PRECISION(\"$$SORT\"");
        testing_support::write_bytes(dir + "/nameless.zt", text);
        op_record op;
        op.code = op_select;
        var_spec nameless;
        nameless.values = {"a", "c"};
        op.specs = {nameless, spec("sex"), spec("year")};
        opened o = open_table(dir + "/nameless.zt");
        EXPECT_FALSE(transform_table(o.table, op, o.in.get(), code));
        EXPECT_EQ(code, engine_nameless_values);
        // One value becomes UNITS, and DECIMALS keeps its two digits.
        op.specs[0].values = {"c"};
        opened o1 = open_table(dir + "/nameless.zt");
        auto result = transform_table(o1.table, op, o1.in.get(), code);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->units, "c");
        EXPECT_EQ(result->decimals, 2);
        ASSERT_EQ(result->variables.size(), 2u);
        EXPECT_EQ(result->data[0], 100);
    }
    {
        // A block that cannot be had.
        opened o = open_table(source_path());
        op_record op;
        op.code = op_select;
        op.specs = {spec("region")};
        // This makes the next global lock fail, so the engine cannot get its cell block and stops
        // with `engine_no_block`.
        platform::fail_next_global_lock();
        EXPECT_FALSE(transform_table(o.table, op, o.in.get(), code));
        EXPECT_EQ(code, engine_no_block);
    }
}

TEST(Engine, KeyedInputIsReadByPosition) {
    const std::string head =
        "MATRIX=\"K\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;"
        "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\",\"c\";VALUES(\"c\")=\"x\",\"y\";KEYS(\"r\")=VALUES;DATA=\n";
    // `KEYS("r")=VALUES` makes each row start with its value text. Here the rows come as c, then
    // a, and b has no row. In badkey.zt the second row names "zz", which is not a value of r.
    testing_support::write_bytes(scratch() + "/keyed.zt", head + "\"c\",5 6\n\"a\",1 2;\n");
    testing_support::write_bytes(scratch() + "/badkey.zt", head + "\"c\",5 6\n\"zz\",1 2;\n");
    // b stands in both groups; its row is absent and counts 0.
    op_record op;
    op.code = op_select;
    op.specs = {spec("r"), spec("c")};
    aggreg_def def;
    def.name = "g";
    def.groups = {{"ab", "G1", {"a", "b"}}, {"bc", "G2", {"b", "c"}}};
    op.specs[0].aggreg = def;
    int code = -1;
    opened o = open_table(scratch() + "/keyed.zt");
    auto result = transform_table(o.table, op, o.in.get(), code);
    ASSERT_TRUE(result) << engine_message(code);
    // G1 is a's row (1, 2) plus b's absent row, which counts 0. G2 is b's zeros plus c's row (5,
    // 6). The rows are placed by key, not by the order they appear in the file.
    EXPECT_EQ(cells_of(*result), (std::vector<double>{1, 2, 5, 6}));
    // Without aggregation too.
    op_record select;
    select.code = op_select;
    select.specs = {spec("r", {"c"}), spec("c", {"y"})};
    opened o2 = open_table(scratch() + "/keyed.zt");
    result = transform_table(o2.table, select, o2.in.get(), code);
    ASSERT_TRUE(result);
    EXPECT_EQ(cells_of(*result), (std::vector<double>{6}));
    // A row key that names no value ends the operation with its code.
    opened o3 = open_table(scratch() + "/badkey.zt");
    EXPECT_FALSE(transform_table(o3.table, op, o3.in.get(), code));
    EXPECT_EQ(code, engine_bad_keys);
}

// A group takes the largest PRECISION of its members, so that writing its
// sum keeps their digits: 1 + 0.5 is written 1.5, not 2.
TEST(Engine, AGroupTakesTheLargestPrecisionOfItsMembers) {
    // The cells are a = 1, b = 0.5 and c = 2, and only b has PRECISION 1. Group G3's only member
    // "zz" names no value.
    testing_support::write_bytes(scratch() + "/digits.zt",
                                 "MATRIX=\"D\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                                 "UNITS=\"u\";DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"a\",\"b\",\"c\";"
                                 "VALUES(\"y\")=\"1\";PRECISION(\"r\",\"b\")=1;DATA=\n1 0.5 2;\n");
    op_record op;
    op.code = op_select;
    op.specs = {spec("r"), spec("y")};
    aggreg_def def;
    def.name = "g";
    def.groups = {{"ab", "G1", {"a", "b"}}, {"c", "G2", {"c"}}, {"none", "G3", {"zz"}}};
    op.specs[0].aggreg = def;
    int code = -1;
    opened o = open_table(scratch() + "/digits.zt");
    // This calls `aggregate_table` directly rather than `transform_table`. G3 sums no member
    // cells, so it comes out as 0 with precision 0.
    auto result = aggregate_table(o.table, op, o.in.get(), code);
    ASSERT_TRUE(result) << engine_message(code);
    EXPECT_EQ(cells_of(*result), (std::vector<double>{1.5, 2, 0}));
    const zt_variable& g = result->variables.front();
    EXPECT_EQ(g.values[0].precision, 1);
    EXPECT_EQ(g.values[1].precision, 0);
    EXPECT_EQ(g.values[2].precision, 0);
    EXPECT_EQ(max_precision(*result), 1);
}

TEST(Engine, MembersByPrefix) {
    zt_variable v;
    v.name = "code";
    for (const char* t : {"011", "012", "0123", "02", "x"}) {
        zt_value& value = v.values.emplace_back();
        value.text = t;
    }
    var_spec s = spec("code");
    aggreg_def def;
    def.type = 'N';
    def.groups = {{"one", "1", {"01"}}, {"two", "2", {"02", "nothing"}}};
    s.aggreg = def;
    // The profile lists each distinct text length in ascending order: "x" has length 1, "02"
    // length 2, "011" and "012" length 3, and "0123" length 4.
    EXPECT_EQ(code_length_profile(v), (std::vector<int>{1, 2, 3, 4}));
    int unmatched = -1;
    auto work = build_agg_variable(v, s, &unmatched);
    ASSERT_TRUE(work);
    // The first length with a match ends the search: 0123 is not taken.
    EXPECT_EQ(texts(*work), (std::vector<std::string>{"011", "012", "02"}));
    // Each kept member's `index` is the position of its group: 0 for "one" and 1 for "two".
    // `value_count` counts groups, not members.
    EXPECT_EQ(work->values[0].index, 0);
    EXPECT_EQ(work->values[2].index, 1);
    EXPECT_EQ(work->value_count, 2);
    // Only "nothing", in group two, matches no text, so the count of unmatched members is 1.
    EXPECT_EQ(unmatched, 1);
    // Plain type: exact texts only.
    s.aggreg->type = ' ';
    work = build_agg_variable(v, s, &unmatched);
    ASSERT_TRUE(work);
    // With exact matching, "01" equals no text, so only "02" becomes a member.
    EXPECT_EQ(texts(*work), (std::vector<std::string>{"02"}));
    // A text of 21 characters leaves no prefix matching at all.
    v.values.emplace_back().text = std::string(21, '0');
    // One text longer than 20 characters empties the whole profile, so prefix matching finds
    // nothing.
    EXPECT_TRUE(code_length_profile(v).empty());
    s.aggreg->type = 'N';
    s.aggreg->groups = {{"one", "1", {"01"}}};
    // With no lengths to search, `build_agg_variable` returns nothing, and `unmatched` reads 1
    // afterwards.
    EXPECT_FALSE(build_agg_variable(v, s, &unmatched));
    EXPECT_EQ(unmatched, 1);
}

}  // namespace
