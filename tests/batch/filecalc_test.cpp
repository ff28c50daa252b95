// The file calculation through zenrun: a table against a match table or a
// constant with every Option, from INI queries and XML steps. Each result
// is read back and compared cell by cell with values computed here; the
// refusals give their codes and status lines and write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/op_queries.h"
#include "operations/filecalc.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace {

using namespace op_queries;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using strings = std::vector<std::string>;

// Runs the filecalc operation through the built zenrun program on small table files, then reads
// each result back and checks every cell against a value computed from the source cells by their
// value texts. The two parameterised suites feed calc_case and refusal lists through run_filecalc,
// which writes the input, any match table and an INI query into one scratch directory and returns
// the exit code and status text. A success must exit with 0 and write an "ended OK" status. A
// refusal must give its code both as exit code and in its status line, and must leave no output
// file. Further tests call tabselweb directly and chain two XML steps, where the second step reads
// the first step's output.
std::string dir() {
    static std::string d = scratch_dir("filecalc");
    return d;
}

// Region is the stub with three values and year the heading with two, so a table of these
// variables has 3 × 2 = 6 cells in row order, with region changing slowest.
const std::vector<var_desc> region_year = {{"region", {"r1", "r2", "r3"}, false}, {"year", {"2001", "2002"}, true}};

table_desc input_table() {
    // counting_cells gives 1 to 6, so r2/2002 sits at position 1·2+1 = 3 and holds 4. The CELLNOTE
    // statement goes before DATA, and the test checks that its text survives in the result.
    table_desc d{region_year, counting_cells(region_year), "CELLNOTE(\"r2\",\"*\")=\"About r2.\";\n"};
    return d;
}
// With step and first both 10, the cells are 10, 20, … 60, so each match cell is ten times the
// input cell at the same texts: for r1/2001 the input is 1 and the match is 10.
table_desc match_table() { return {region_year, counting_cells(region_year, 10, 10), ""}; }
// The match table with its variables the other way round, the same cells
// at the same value texts.
table_desc swapped_match() {
    table_desc d;
    // Year now comes first and region last, so the match agrees with the input only when cells are
    // paired by value text, not by position.
    d.vars = {{"year", {"2001", "2002"}, false}, {"region", {"r1", "r2", "r3"}, true}};
    const table_desc m = match_table();
    for (const std::string& y : d.vars[0].values) {
        // Year is the outer loop and region the inner one, which matches the written row order
        // with the last variable fastest. For example, 2001/r2 takes the original match's r2/2001
        // cell, 30.
        for (const std::string& r : d.vars[1].values) d.cells.push_back(source_cell(m, {{"region", r}, {"year", y}}));
    }
    return d;
}
table_desc extra_variable_match() {
    std::vector<var_desc> vars = region_year;
    // The extra sex variable doubles the cells to 12; the refusal cases expect code 91 for such a
    // match, both in calculation and in link.
    vars.push_back({"sex", {"men", "women"}, true});
    return {vars, counting_cells(vars), ""};
}
table_desc link_table() {
    // r4 and r5 are not values of the input, so linking adds their rows with the cells 100, 200,
    // 300 and 400.
    std::vector<var_desc> vars = {{"region", {"r4", "r5"}, false}, {"year", {"2001", "2002"}, true}};
    return {vars, counting_cells(vars, 100, 100), ""};
}
table_desc nameless_table() {
    // names_of reports a variable without a name as "$$SORT", so the expected names and the
    // cell_at keys use that same text.
    std::vector<var_desc> vars = {{"region", {"r1", "r2"}, false}, {"$$SORT", {"men", "women"}, true}};
    return {vars, counting_cells(vars), ""};
}
// A table of whole numbers and one of tenths, the same structure.
table_desc tenths_input() {
    const std::vector<var_desc> vars = {{"r", {"a", "b"}, false}, {"y", {"1"}, true}};
    return {vars, {1, 2}, ""};
}
table_desc tenths_match() {
    table_desc d = tenths_input();
    // Cells of 0.4 and 0.6 with DECIMALS=1 make results such as 1 + 0.4 = 1.4 need a decimal that
    // the whole-number input lacks.
    d.cells = {0.4, 0.6};
    d.decimals = 1;
    return d;
}
// UNITS of blanks: the reader's table without UNITS.
table_desc no_units_table() {
    table_desc d = input_table();
    // A non-empty text is still written as UNITS=" "; the refusal case InputWithoutUnits expects
    // 91 for it.
    d.units = " ";
    return d;
}

std::string write_table(const std::string& name, const table_desc& d) {
    const std::string path = dir() + "/" + name + ".zt";
    write_bytes(path, table_text(d));
    return path;
}

// Writes the input (and the match table) and runs a filecalc query on
// them into out.
run_outcome run_filecalc(const std::string& name, const table_desc& input, const std::optional<table_desc>& match,
                         std::string keys, const std::string& out) {
    // The input file is named after the case, so parameterised cases never share an input.
    const std::string in = write_table(name, input);
    // [Query] Matchfile holds at most 99 characters: the match files get
    // short names.
    static int matches = 0;
    // The counter is shared by every call in the process, so the match files are named m1, m2, …
    // and no two cases write the same match file. The Matchfile key comes after the caller's keys.
    if (match) keys += "Matchfile=" + write_table("m" + std::to_string(++matches), *match) + "\n";
    const std::string status = dir() + "/" + name + ".status";
    const std::string query = dir() + "/" + name + ".ini";
    write_bytes(query, ini_query(in, out, status, "filecalc", keys));
    // run_zenrun removes the status file before running, so a status left by an earlier run cannot
    // pass for this one.
    return run_zenrun(query, status);
}

// The value of a source table at the result's texts (the new variable's
// value left out).
double cell_of(const table_desc& d, const cell_at& at) {
    // Only the source's own variables are copied, so a new variable such as "calc" is dropped
    // before the lookup; at.at throws if the result lacks one of the source's variables.
    cell_at own;
    for (const var_desc& v : d.vars) own[v.name] = at.at(v.name);
    return source_cell(d, own);
}

void expect_rounded_cells(const zt_table& t, const std::function<double(const cell_at&)>& expected) {
    // The expected value is rounded to steps of 10 to the minus max_precision(t); for a value of 2
    // the step is 0.01, so 0.256 is compared as 0.26.
    const double step = std::pow(10.0, -max_precision(t));
    expect_cells(t, [&](const cell_at& at) { return std::round(expected(at) / step) * step; });
}

// One successful query, with the expected variable names and a function that gives each result
// cell from its value texts.
struct calc_case {
    std::string name;
    table_desc input;
    std::optional<table_desc> match;  // absent: the query gives a constant
    std::string keys;                 // [Query] keys besides Matchfile
    strings names;                    // the result's variables
    std::function<double(const cell_at&)> cell;
    std::string units = "persons";  // empty: not compared (the contents variable holds them)
    strings new_codes = {};  // codes of the first variable, when given
    // Exact cases skip the rounding, so a result must keep every digit, such as 1.4 from whole
    // numbers plus tenths.
    bool exact = false;      // the cells compared unrounded: every digit kept
};
// gtest prints the case name instead of the struct's bytes.
void PrintTo(const calc_case& c, std::ostream* os) { *os << c.name; }

std::vector<calc_case> calc_cases() {
    // The lambdas below capture a and b by value, so each case keeps its own copy of the source
    // tables after calc_cases returns.
    const table_desc a = input_table(), b = match_table();
    return {
        {"AddTheMatchKeepingBoth", a, b,
         "Option=41\nInclExcl=m\nNewvar=calc\nNewvalue1=in#I\nNewvalue2=match#M\nNewvalue3=sum#S\n",
         {"calc", "region", "year"},
         [=](const cell_at& at) {
             // In mode m the three new values keep the input, keep the match and add the sum: for
             // r1/2001 these are 1, 10 and 11.
             const std::string& v = at.at("calc");
             return v == "in" ? cell_of(a, at) : v == "match" ? cell_of(b, at) : cell_of(a, at) + cell_of(b, at);
         },
         "", {"I", "M", "S"}},
        {"SubtractTheMatchReplacing", a, b, "Option=42\nInclExcl=u\nNewvar=difference\n", {"region", "year"},
         [=](const cell_at& at) { return cell_of(a, at) - cell_of(b, at); }, "difference"},
        {"MultiplyAMatchOfAnotherVariableOrder", a, swapped_match(),
         "Option=43\nInclExcl=m\nNewvar=calc\nNewvalue1=in\nNewvalue2=match\nNewvalue3=product\n",
         {"calc", "region", "year"},
         [=](const cell_at& at) {
             // Cells are paired by text even though the match is swapped: r2/2002 gives 4, 40 and
             // a product of 160.
             const std::string& v = at.at("calc");
             return v == "in" ? cell_of(a, at) : v == "match" ? cell_of(b, at) : cell_of(a, at) * cell_of(b, at);
         },
         ""},
        {"DivideByTheConstantKeeping", a, std::nullopt,
         "Option=44\nInclExcl=m\nConstant=4\nNewvar=k\nNewvalue1=orig#O\nNewvalue2=quarter#Q\n", {"k", "region", "year"},
         [=](const cell_at& at) { return at.at("k") == "orig" ? cell_of(a, at) : cell_of(a, at) / 4; }, "persons",
         {"O", "Q"}},
        {"SubtractTheConstantReplacing", a, std::nullopt, "Option=42\nInclExcl=u\nConstant=1.25\nNewvar=ignored\n",
         {"region", "year"}, [=](const cell_at& at) { return cell_of(a, at) - 1.25; }},
        {"AddTheConstantReplacing", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=0.5\n", {"region", "year"},
         [=](const cell_at& at) { return cell_of(a, at) + 0.5; }},
        {"MultiplyByANegativeConstantWithBlanks", a, std::nullopt, "Option=43\nInclExcl=u\nConstant= -0.25 \n",
         {"region", "year"}, [=](const cell_at& at) { return cell_of(a, at) * -0.25; }},
        {"AddAConstantWithAnExponent", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=1e3\n", {"region", "year"},
         [=](const cell_at& at) { return cell_of(a, at) + 1000; }},
        {"MultiplyANamelessTableByTheConstant", nameless_table(), std::nullopt,
         "Option=43\nInclExcl=u\nConstant=2\nNewvar=doubled\n", {"region", "$$SORT"},
         [](const cell_at& at) { return cell_of(nameless_table(), at) * 2; }, "doubled"},
        // A match table or an input with more decimals keeps its digits,
        // and the computed value those of the calculation.
        {"AddAMatchWithMoreDecimalsKeepingBoth", tenths_input(), tenths_match(),
         "Option=41\nInclExcl=m\nNewvar=src\nNewvalue1=A\nNewvalue2=B\nNewvalue3=A+B\n", {"src", "r", "y"},
         [](const cell_at& at) {
             // For row a these are 1, 0.4 and 1.4; with exact set, no rounding hides a lost
             // decimal.
             const std::string& v = at.at("src");
             const double x = cell_of(tenths_input(), at), y = cell_of(tenths_match(), at);
             return v == "A" ? x : v == "B" ? y : x + y;
         },
         "", {}, true},
        {"MultiplyAMatchWithMoreDecimalsReplacing", tenths_input(), tenths_match(), "Option=43\nInclExcl=u\nNewvar=p\n",
         {"r", "y"}, [](const cell_at& at) { return cell_of(tenths_input(), at) * cell_of(tenths_match(), at); }, "p",
         {}, true},
        {"SubtractAConstantFromATableWithDecimals", tenths_match(), std::nullopt,
         "Option=42\nInclExcl=u\nConstant=1\n", {"r", "y"},
         [](const cell_at& at) { return cell_of(tenths_match(), at) - 1; }, "persons", {}, true},
        {"LinkAppendsTheMatchsValues", a, link_table(), "Option=61\n", {"region", "year"},
         [=](const cell_at& at) {
             const std::string& r = at.at("region");
             // Rows r4 and r5 come from the link table, and r1 to r3 come from the input
             // unchanged.
             return r == "r4" || r == "r5" ? cell_of(link_table(), at) : cell_of(a, at);
         }},
        {"OverlayOnANewVariable", a, b, "Option=71\nNewvar=source\nNewvalue1=first#F\nNewvalue2=second#S\n",
         {"source", "region", "year"},
         [=](const cell_at& at) { return at.at("source") == "first" ? cell_of(a, at) : cell_of(b, at); }, "persons",
         {"F", "S"}},
    };
}

class FileCalc : public ::testing::TestWithParam<calc_case> {};

TEST_P(FileCalc, ResultCellsAreComputedFromBothTables) {
    // Each case writes its output under its own name, so the cases never share a result file.
    const calc_case& c = GetParam();
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const run_outcome run = run_filecalc(c.name, c.input, c.match, c.keys, out);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    // The status text ends in a blank, which the comparison requires.
    EXPECT_EQ(run.status, "filecalc ended OK ");

    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    const zt_table& t = back.table;
    EXPECT_EQ(names_of(t), c.names);
    // Exact cases compare within 1e-9, while the others first round to the written precision.
    if (c.exact) {
        expect_cells(t, c.cell);
    } else {
        expect_rounded_cells(t, c.cell);
    }
    // A result whose last variable is "$$SORT" is not checked here, because the reader drops the
    // UNITS of such a table; that test reads the file bytes instead.
    if (!c.units.empty() && c.names.back() != "$$SORT") {
        EXPECT_EQ(t.units, c.units);
    }
    if (!c.new_codes.empty()) {
        // codes_of gives "(none)" for a value without a code, so a missing code fails against the
        // expected list.
        EXPECT_EQ(codes_of(t.variables.front()), c.new_codes);
    }
    // The result keeps the input's title.
    EXPECT_EQ(t.title, strings{"Source"});
    // Only the input with a CELLNOTE statement expects its note text in the result.
    if (c.input.extra.find("CELLNOTE") != std::string::npos) {
        EXPECT_EQ(t.cellnote_texts, strings{"About r2."});
    }
}

// The generator names each instance after its case, and the case names contain only letters and
// digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Queries, FileCalc, ::testing::ValuesIn(calc_cases()),
                         [](const auto& info) { return info.param.name; });

// Mode 'u' on a table with a nameless variable: UNITS becomes Newvar.
TEST(FileCalc, ANamelessTableTakesNewvarAsItsUnits) {
    const std::string in = write_table("nameless_units", nameless_table());
    const std::string out = dir() + "/nameless_units.out.zt";
    const std::string status = dir() + "/nameless_units.status";
    const std::string query = dir() + "/nameless_units.ini";
    // Mode u with Newvar=less on a table whose second variable is "$$SORT".
    write_bytes(query, ini_query(in, out, status, "filecalc", "Option=42\nInclExcl=u\nConstant=1\nNewvar=less\n"));
    ASSERT_EQ(run_zenrun(query, status).exit_code, 0);
    // The reader drops the UNITS of a table with a nameless variable: the
    // file holds them.
    EXPECT_NE(read_bytes(out).find("UNITS=\"less\";"), std::string::npos);
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    // Each cell is one less than its source, for example men/r1 goes from 1 to 0.
    expect_cells(back.table, [](const cell_at& at) { return cell_of(nameless_table(), at) - 1; });
}

// A query that must fail, with the exit code expected both from zenrun and in the status line.
struct refusal {
    std::string name;
    table_desc input;
    std::optional<table_desc> match;
    std::string keys;
    int code;
};
void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

std::vector<refusal> refusals() {
    const table_desc a = input_table(), b = match_table();
    // Three valid new-value texts, so that each refusal depends only on the key that differs.
    const std::string three = "Newvar=calc\nNewvalue1=in\nNewvalue2=match\nNewvalue3=sum\n";
    return {
        {"OptionNotOffered", a, b, "Option=45\nInclExcl=m\n" + three, 97},
        {"MatchWithOneMoreVariable", a, extra_variable_match(), "Option=41\nInclExcl=m\n" + three, 91},
        {"InputWithoutUnits", no_units_table(), b, "Option=41\nInclExcl=m\n" + three, 91},
        {"EqualNewValueTexts", a, b, "Option=41\nInclExcl=m\nNewvar=calc\nNewvalue1=in\nNewvalue2=x\nNewvalue3=in\n",
         95},
        {"BlankNewValueText", a, b, "Option=41\nInclExcl=m\nNewvar=calc\nNewvalue1=in\nNewvalue3=sum\n", 93},
        {"NewVariableAlreadyThere", a, b,
         "Option=41\nInclExcl=m\nNewvar=region\nNewvalue1=in\nNewvalue2=match\nNewvalue3=sum\n", 96},
        {"QuoteInANewValue", a, b,
         "Option=41\nInclExcl=m\nNewvar=calc\nNewvalue1=i\"n\nNewvalue2=match\nNewvalue3=sum\n", 94},
        {"ModeNotOfferedWithAMatch", a, b, "Option=41\nInclExcl=x\n" + three, 200},
        {"ConstantWithoutANewVariable", a, std::nullopt, "Option=43\nInclExcl=m\nConstant=2\nNewvalue1=a\nNewvalue2=b\n",
         93},
        {"ConstantOverflows", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=1e40\n", 93},
        {"ConstantInfinite", a, std::nullopt, "Option=43\nInclExcl=u\nConstant=inf\n", 93},
        {"ConstantNotANumber", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=nan\n", 93},
        {"ConstantOfLetters", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=abc\n", 93},
        {"ConstantWithADecimalComma", a, std::nullopt, "Option=43\nInclExcl=u\nConstant=1,5\n", 93},
        {"ConstantWithTrailingLetters", a, std::nullopt, "Option=41\nInclExcl=u\nConstant=2.5x\n", 93},
        {"OverlayWithEqualTexts", a, b, "Option=71\nNewvar=source\nNewvalue1=one\nNewvalue2=one\n", 95},
        {"OverlayWithoutANewVariable", a, b, "Option=71\nNewvalue1=one\nNewvalue2=two\n", 93},
        {"OverlayWithoutItsTexts", a, b, "Option=71\nNewvar=source\nNewvalue1=one\n", 93},
        {"OverlayOnAVariableOfTheTable", a, b, "Option=71\nNewvar=year\nNewvalue1=one\nNewvalue2=two\n", 96},
        {"LinkOfAnUnrelatedMatch", a, extra_variable_match(), "Option=61\n", 91},
    };
}

class FileCalcRefusals : public ::testing::TestWithParam<refusal> {};

TEST_P(FileCalcRefusals, GiveTheirCodeAndNoOutput) {
    const refusal& c = GetParam();
    const std::string out = dir() + "/" + c.name + ".out.zt";
    // run_filecalc writes and runs the query exactly as in the successful cases; only the expected
    // outcome differs.
    const run_outcome run = run_filecalc(c.name, c.input, c.match, c.keys, out);
    EXPECT_EQ(run.exit_code, c.code);
    // The status line carries the same number as the exit code.
    EXPECT_EQ(run.status, "Error from filecalc: " + std::to_string(c.code));
    // A refusal must not leave a partial result behind.
    EXPECT_FALSE(platform::file_exists(out));
}

INSTANTIATE_TEST_SUITE_P(Queries, FileCalcRefusals, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

// The library form: files that cannot be opened, a constant operation
// without its constant, and no match table left behind by a refusal.
TEST(FileCalc, MissingFilesAndNothingLeftBehind) {
    const std::string in = write_table("direct", input_table());
    const std::string match = write_table("direct.match", match_table());
    const std::string out = dir() + "/direct.out.zt";
    // A missing input file gives 400. The calls that pair 1 with an empty match path give the
    // constant as the eleventh argument.
    EXPECT_EQ(tabselweb((dir() + "/none.zt").c_str(), out.c_str(), 1, "", 41, "", "", "", "", "", "1", "u"), 400);
    // An unreadable match file is no compatible match.
    EXPECT_EQ(tabselweb(in.c_str(), out.c_str(), 0, (dir() + "/none.zt").c_str(), 41, "", "n", "a", "b", "c", "", "m"),
              91);
    // A constant of one blank is refused like a missing one, with 93.
    EXPECT_EQ(tabselweb(in.c_str(), out.c_str(), 1, "", 43, "", "", "", "", "", " ", "u"), 93);
    // An output that is the match file would destroy it.
    const std::string match_bytes = read_bytes(match);
    // The output path equals the match path, so the call must refuse with 400 before writing; the
    // next line checks the bytes are unchanged.
    EXPECT_EQ(tabselweb(in.c_str(), match.c_str(), 0, match.c_str(), 42, "", "d", "", "", "", "", "u"), 400);
    EXPECT_EQ(read_bytes(match), match_bytes);
    // The equal texts "in" and "in" give 95, and the following lines check that no match table is
    // still held and no output was written.
    EXPECT_EQ(tabselweb(in.c_str(), out.c_str(), 0, match.c_str(), 41, "", "calc", "in", "in", "x", "", "m"), 95);
    EXPECT_FALSE(filecalc_globals().match);
    EXPECT_FALSE(platform::file_exists(out));
    // The output is opened as given: its lower-case name stays.
    ASSERT_EQ(tabselweb(in.c_str(), out.c_str(), 1, "", 43, "", "", "", "", "", "3", "u"), 0);
    EXPECT_TRUE(platform::file_exists(out));
    // Even after a success without a match, no match table is left in the globals.
    EXPECT_FALSE(filecalc_globals().match);
}

TEST(FileCalc, XmlStepsOverlayThenMultiply) {
    const table_desc a = input_table(), b = match_table();
    const std::string in = write_table("xml", a);
    const std::string match = write_table("xml.match", b);
    const std::string o1 = dir() + "/xml1.zt", o2 = dir() + "/xml2.zt", s1 = dir() + "/xml1.st",
                      s2 = dir() + "/xml2.st";
    const std::string query = dir() + "/chain.xml";
    // Step two reads o1, so it runs on the overlay's result; each step has its own status file.
    write_bytes(query, xml_query({{"filecalculation", in, o1, s1,
                                   "<matchfile>" + match + "</matchfile>\n<operation>overlaytab</operation>\n"
                                   "<newvar>source</newvar>\n<newvalue1>first</newvalue1>\n<newcode1>F</newcode1>\n"
                                   "<newvalue2>second</newvalue2>\n<newcode2>S</newcode2>\n"},
                                  {"filecalculation", o1, o2, s2,
                                   "<constant>3</constant>\n<operation>multiply</operation>\n"
                                   "<includeexclude>exclude</includeexclude>\n"}}));
    const run_outcome run = run_zenrun(query, s2);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    // run_zenrun reads only the last status file, so the first step's status is read here
    // directly.
    EXPECT_EQ(read_bytes(s1), "filecalculation ended OK ");
    EXPECT_EQ(run.status, "filecalculation ended OK ");
    read_back first = read_table(o1);
    ASSERT_EQ(first.code, 0);
    // The codes come from newcode1 and newcode2 of the overlay step.
    EXPECT_EQ(codes_of(first.table.variables[0]), (strings{"F", "S"}));
    read_back back = read_table(o2);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(names_of(back.table), (strings{"source", "region", "year"}));
    expect_cells(back.table, [&](const cell_at& at) {
        // Multiplying by 3 covers both sources: first/r1/2001 becomes 3 and second/r1/2001 becomes
        // 30.
        return 3 * (at.at("source") == "first" ? cell_of(a, at) : cell_of(b, at));
    });
}

TEST(FileCalc, XmlStepWithoutConstantOrMatchCalculatesWithOne) {
    const table_desc a = input_table();
    const std::string in = write_table("xmlone", a);
    const std::string out = dir() + "/xmlone.out.zt", status = dir() + "/xmlone.st";
    const std::string query = dir() + "/one.xml";
    // Neither a constant nor a match file is given, so the addition uses 1.
    write_bytes(query, xml_query({{"filecalculation", in, out, status,
                                   "<operation>add</operation>\n<includeexclude>exclude</includeexclude>\n"}}));
    const run_outcome run = run_zenrun(query, status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    // Each cell is its source plus one: r1/2001 goes from 1 to 2.
    expect_cells(back.table, [&](const cell_at& at) { return cell_of(a, at) + 1; });
}

}  // namespace
