// The operation exports through zenrun: calculations on chosen values,
// pivots, value and variable reordering and the text/code switch, from INI
// queries and XML steps. Each result is read back and compared cell by cell
// with values computed here from the source cells; the notes of the source
// must reach it. Refusals give their code, their status line and no output.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/op_queries.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace {

using namespace op_queries;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using strings = std::vector<std::string>;

// The folder is made on the first call only and every later call returns that same path, so all
// files of this suite share one folder; names passed to write_source and write_query must
// therefore differ between tests, which is why each test names its files after its case.
std::string dir() {
    static std::string d = scratch_dir("opexports");
    return d;
}

// region and age in the stub, sex and year in the heading; cells 1 to 24;
// a variable note, a value note and a cell note to be carried.
table_desc source() {
    table_desc d;
    // The third field puts a variable in the heading when true, so region and age form the stub
    // and sex and year the heading; the cell count is the product of the value counts, 3 × 2 × 2 ×
    // 2 = 24.
    d.vars = {{"region", {"r1", "r2", "r3"}, false},
              {"age", {"a1", "a2"}, false},
              {"sex", {"men", "women"}, true},
              {"year", {"2001", "2002"}, true}};
    d.cells = counting_cells(d.vars);
    // These statements are added to the table text as written. expect_notes_carried checks exactly
    // these three texts, so a change here must be made there as well.
    d.extra = "NOTE(\"sex\")=\"Sex as registered.\";\nVALUENOTE(\"region\",\"r2\")=\"About r2.\";\n"
              "CELLNOTE(\"r1\",\"*\",\"men\",\"*\")=\"About r1 men.\";\n";
    return d;
}

// The default argument builds a fresh source() on each call. An existing file of the same name is
// written over, so a test that needs two inputs must give them two names.
std::string write_source(const std::string& name, const table_desc& d = source()) {
    const std::string path = dir() + "/" + name + ".zt";
    write_bytes(path, table_text(d));
    return path;
}

// The caller supplies the extension (".ini" or ".xml") as part of the name, and the file lands in
// the shared suite folder.
std::string write_query(const std::string& name, const std::string& body) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, body);
    return path;
}

// The source cell with one variable's value replaced.
double at_value(const table_desc& d, cell_at at, const std::string& var, const std::string& value) {
    // at is taken by value, so the caller's cell position stays as it was. For a new value r13 at
    // (r13, a1, men, 2001), at_value(d, at, "region", "r1") reads the source cell (r1, a1, men,
    // 2001).
    at[var] = value;
    return source_cell(d, at);
}

// Only sex must be present: the r2 value note is checked only if region still holds r2, so a
// result without r2 passes that part unchecked. The cell-note list, however, must be exactly the
// one source note.
void expect_notes_carried(const zt_table& t) {
    bool sex_seen = false;
    for (const zt_variable& v : t.variables) {
        if (v.name == "sex") {
            EXPECT_EQ(v.note, strings{"Sex as registered."});
            sex_seen = true;
        }
        for (const zt_value& value : v.values) {
            if (v.name == "region" && value.text == "r2") {
                EXPECT_EQ(value.valuenote, strings{"About r2."});
            }
        }
    }
    EXPECT_TRUE(sex_seen);
    EXPECT_EQ(t.cellnote_texts, strings{"About r1 men."});
}

// --- calcvalues ------------------------------------------------------------------------

struct calc_case {
    std::string name;
    // The string is handed to ini_query as the query keys, so it may open further sections such as
    // [Data] and [VarN] after the [Query] keys.
    std::string keys;  // [Query] keys, then [Data] and Var sections
    strings regions;   // the result's region values; empty: region is summed away
    // Called with the source description and a result cell's position, it returns the value that
    // cell must hold; for the new value it combines operand cells fetched with at_value.
    std::function<double(const table_desc&, const cell_at&)> cell;
    strings region_codes = {};  // expected codes of region, when given
    // The age values the result must hold; a case that adds a value to age replaces this default.
    strings age = {"a1", "a2"};
};
// GoogleTest prints a parameter through PrintTo, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const calc_case& c, std::ostream* os) { *os << c.name; }

// Shorthand used by the case lambdas: the source cell at the same position with region set to the
// given value.
double r(const table_desc& d, const cell_at& at, const char* region) { return at_value(d, at, "region", region); }

std::vector<calc_case> calc_cases() {
    // NoOfVar=2 with only [Var1] written chooses values by their position in region: Value1=1 is
    // r1 and Value2=3 is r3, so the operands are r1 and r3 in that order.
    const std::string two = "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\nValue2=3\n";
    return {
        {"AddInChoiceOrderWithCode", "Operation=11\nInclExcl=M\nOrder=1\nNewvalue=r13#X13\n" + two,
         {"r1", "r2", "r3", "r13"},
         [](const table_desc& d, const cell_at& at) {
             // Newvalue splits at '#' into text and code: the new value is shown as r13 and coded
             // X13, while r1, r2 and r3 take their texts as codes. InclExcl=M keeps the operands,
             // and the new value follows the last operand, r3.
             return at.at("region") == "r13" ? r(d, at, "r1") + r(d, at, "r3") : source_cell(d, at);
         },
         {"r1", "r2", "r3", "X13"}},
        {"SubtractInChoiceOrder", "Operation=12\nInclExcl=m\nOrder=1\nNewvalue=diff\n" + two,
         {"r1", "r2", "r3", "diff"},
         [](const table_desc& d, const cell_at& at) {
             // Order=1 combines in the order of choice, r1 − r3; the next case with Order=2 puts
             // the first choice last, giving r3 − r1.
             return at.at("region") == "diff" ? r(d, at, "r1") - r(d, at, "r3") : source_cell(d, at);
         }},
        {"SubtractFirstChoiceLast", "Operation=12\nInclExcl=m\nOrder=2\nNewvalue=diff\n" + two,
         {"r1", "r2", "r3", "diff"},
         [](const table_desc& d, const cell_at& at) {
             return at.at("region") == "diff" ? r(d, at, "r3") - r(d, at, "r1") : source_cell(d, at);
         }},
        {"DivideReplacingTheOperands", "Operation=14\nInclExcl=u\nOrder=1\nNewvalue=ratio\n" + two,
         {"r2", "ratio"},
         [](const table_desc& d, const cell_at& at) {
             // InclExcl=u removes the operands r1 and r3, so only r2 and the new value ratio
             // remain in region.
             return at.at("region") == "ratio" ? r(d, at, "r1") / r(d, at, "r3") : source_cell(d, at);
         }},
        {"MultiplyOneValueByTheConstant",
         "Operation=13\nInclExcl=m\nOrder=1\nConstant=0.5\nNewvalue=half\n[Data]\nNoOfVar=1\n[Var1]\nValue1=2\n",
         {"r1", "r2", "half", "r3"},
         [](const table_desc& d, const cell_at& at) {
             // With a single operand, r2, the constant is the other term, and the new value stands
             // right after its operand, between r2 and r3.
             return at.at("region") == "half" ? r(d, at, "r2") * 0.5 : source_cell(d, at);
         }},
        // Constants that are wholly numbers, blanks around them aside.
        {"MultiplyByANegativeFraction",
         "Operation=13\nInclExcl=m\nConstant= -0.25 \nNewvalue=q\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\n",
         {"r1", "q", "r2", "r3"},
         [](const table_desc& d, const cell_at& at) {
             // The constant keeps its leading and trailing blanks in the key; they are ignored and
             // -0.25 is read as a whole number.
             return at.at("region") == "q" ? r(d, at, "r1") * -0.25 : source_cell(d, at);
         }},
        {"AddAConstantWithAnExponent",
         "Operation=11\nInclExcl=m\nConstant=1e3\nNewvalue=k\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\n",
         {"r1", "k", "r2", "r3"},
         [](const table_desc& d, const cell_at& at) {
             // 1e3 is read as 1000, so each new cell is its r1 cell plus 1000.
             return at.at("region") == "k" ? r(d, at, "r1") + 1000 : source_cell(d, at);
         }},
        {"DivideByAFractionalConstant",
         "Operation=14\nInclExcl=m\nOrder=1\nConstant=2.5\nNewvalue=d\n[Data]\nNoOfVar=1\n[Var1]\nValue1=3\n",
         {"r1", "r2", "r3", "d"},
         [](const table_desc& d, const cell_at& at) {
             // The operand is r3 (Value1=3), so the new value d is added after it, at the end, and
             // holds r3 / 2.5.
             return at.at("region") == "d" ? r(d, at, "r3") / 2.5 : source_cell(d, at);
         }},
        // Without an Order a lone choice is still the operand.
        {"AddTheConstantWithoutAnOrder",
         "Operation=11\nInclExcl=m\nConstant=10\nNewvalue=plus\n[Data]\nNoOfVar=1\n[Var1]\nValue1=3\n",
         {"r1", "r2", "r3", "plus"},
         [](const table_desc& d, const cell_at& at) {
             // No Order key is given; with one operand the result is still r3 + 10.
             return at.at("region") == "plus" ? r(d, at, "r3") + 10 : source_cell(d, at);
         }},
        {"SumKeepingTheOperands",
         "Operation=18\nInclExcl=m\nNewvalue=r12\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n",
         {"r1", "r2", "r12", "r3"},
         [](const table_desc& d, const cell_at& at) {
             // Operation=18 sums the chosen values and keeps them with m; r12 stands after r2, the
             // last operand.
             return at.at("region") == "r12" ? r(d, at, "r1") + r(d, at, "r2") : source_cell(d, at);
         }},
        {"SumEveryValueAway", "Operation=18\nInclExcl=u\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\nValue3=3\n",
         {},
         [](const table_desc& d, const cell_at& at) {
             // With InclExcl=u every region value is an operand, so region leaves the result and a
             // cell position has no region entry; at_value adds one for each of r1, r2 and r3, and
             // the expected cell is their sum at the same age, sex and year.
             cell_at full = at;
             return r(d, full, "r1") + r(d, full, "r2") + r(d, full, "r3");
         }},
        {"RemoveAValue", "Operation=33\nInclExcl=m\nNewvalue=x\n[Data]\nNoOfVar=1\n[Var1]\nValue1=2\n",
         {"r1", "r3"}, [](const table_desc& d, const cell_at& at) { return source_cell(d, at); }},
        // The operands are values of the first variable chosen: the
        // choices of age leave it as it is.
        {"ChoicesOfAnotherVariableAreNoOperands",
         "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=r13\n" + two + "[Var2]\nValue1=1\nValue2=2\n",
         {"r1", "r2", "r3", "r13"},
         [](const table_desc& d, const cell_at& at) {
             // Var2 chooses both age values, yet age keeps a1 and a2 (the default age list) and
             // only region gains r13.
             return at.at("region") == "r13" ? r(d, at, "r1") + r(d, at, "r3") : source_cell(d, at);
         }},
        // The choice of the second variable makes the new value there.
        {"AddValuesOfTheSecondVariable",
         "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=a12\n[Data]\nNoOfVar=2\n[Var2]\nValue1=1\nValue2=2\n",
         {"r1", "r2", "r3"},
         [](const table_desc& d, const cell_at& at) {
             // Here only [Var2] is given, so age is the first variable chosen: age gains a12 = a1
             // + a2 and region stays as in the source. The empty braces leave region codes
             // unchecked.
             return at.at("age") == "a12" ? at_value(d, at, "age", "a1") + at_value(d, at, "age", "a2")
                                          : source_cell(d, at);
         },
         {},
         {"a1", "a2", "a12"}},
    };
}

class CalcValues : public ::testing::TestWithParam<calc_case> {};

TEST_P(CalcValues, ResultCellsAreComputedFromTheSource) {
    const calc_case& c = GetParam();
    const table_desc d = source();
    const std::string in = write_source(c.name);
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const std::string status = dir() + "/" + c.name + ".status";
    // run_zenrun runs the query and returns the exit code with the text of the status file, which
    // the ini_query builder names as the error file.
    const run_outcome run =
        run_zenrun(write_query(c.name + ".ini", ini_query(in, out, status, "calcvalues", c.keys)), status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    // The status text is compared whole, trailing blank included.
    EXPECT_EQ(run.status, "calcvalues ended OK ");

    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    const zt_table& t = back.table;
    const int region = find_variable(t, std::string("region"));
    // An empty regions list means region must be gone, as in SumEveryValueAway; find_variable
    // gives no_index then.
    if (c.regions.empty()) {
        EXPECT_EQ(region, no_index);
    } else {
        ASSERT_NE(region, no_index);
        EXPECT_EQ(texts_of(t.variables[static_cast<std::size_t>(region)]), c.regions);
        if (!c.region_codes.empty()) {
            EXPECT_EQ(codes_of(t.variables[static_cast<std::size_t>(region)]), c.region_codes);
        }
    }
    const int age = find_variable(t, std::string("age"));
    ASSERT_NE(age, no_index);
    EXPECT_EQ(texts_of(t.variables[static_cast<std::size_t>(age)]), c.age);
    // The code of a new value stays with the variable that holds it.
    for (const zt_variable& v : t.variables) {
        if (v.name != "region") {
            for (const zt_value& value : v.values) EXPECT_FALSE(value.code) << *v.name;
        }
    }
    // The rounded comparison is used here, whereas the reorderings use exact expect_cells, because
    // calculated cells such as r1 / r3 or r2 × 0.5 need not be whole numbers.
    expect_rounded_cells(t, [&](const cell_at& at) { return c.cell(d, at); });
    // Only the variable note is checked: cases that remove r1 or r2 may drop the value note or the
    // cell note, so expect_notes_carried would not hold for all of them.
    EXPECT_EQ(t.variables[static_cast<std::size_t>(find_variable(t, std::string("sex")))].note,
              strings{"Sex as registered."});
    EXPECT_FALSE(t.title.empty());
    // The source title is "Source"; a calculation writes a title of its own.
    EXPECT_NE(t.title.front(), "Source");  // a new automatic title
}

// The generator names each test after its case, so case names must be unique and consist of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Queries, CalcValues, ::testing::ValuesIn(calc_cases()),
                         [](const auto& info) { return info.param.name; });

// Every chosen value is an operand, combined in turn in the order of
// choice or with the first choice last: the new value's cells against
// those the test combines from the source.
TEST(CalcValues, EveryChosenValueIsAnOperandInEitherOrder) {
    const table_desc d = operand_table();
    const std::string in = write_source("operands", d);
    // operand_table and operand_cases come from op_queries; each case gives an operation, an Order
    // and the chosen positions, and expect_combined folds the operands the same way the case does.
    for (const operand_case& c : operand_cases()) {
        SCOPED_TRACE(c.name());
        const std::string out = dir() + "/" + c.name() + ".zt";
        const std::string status = dir() + "/" + c.name() + ".status";
        // Value1, Value2 and so on are written in the order of c.chosen, which makes that list the
        // order of choice the operation must follow.
        std::string keys = "Operation=" + std::to_string(c.operation) + "\nInclExcl=m\nOrder=" +
                           std::to_string(c.order) + "\nNewvalue=new\n[Data]\nNoOfVar=1\n[Var1]\n";
        for (std::size_t i = 0; i < c.chosen.size(); ++i) {
            keys += "Value" + std::to_string(i + 1) + "=" + std::to_string(c.chosen[i]) + "\n";
        }
        const run_outcome run =
            run_zenrun(write_query(c.name() + ".ini", ini_query(in, out, status, "calcvalues", keys)), status);
        ASSERT_EQ(run.exit_code, 0) << run.status;
        read_back back = read_table(out);
        ASSERT_EQ(back.code, 0);
        expect_combined(back.table, d, c);
    }
}

// A constant with one decimal gives the new value one decimal of precision, while the values
// already in the table keep theirs.
TEST(CalcValues, ConstantScalesThePrecisionOfTheNewValue) {
    const std::string in = write_source("precision");
    const std::string out = dir() + "/precision.out.zt";
    const std::string status = dir() + "/precision.status";
    const run_outcome run = run_zenrun(
        write_query("precision.ini",
                    ini_query(in, out, status, "calcvalues",
                              "Operation=13\nInclExcl=m\nOrder=1\nConstant=0.5\nNewvalue=half\n[Data]\nNoOfVar=1\n"
                              "[Var1]\nValue1=2\n")),
        status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    const zt_variable& region = back.table.variables[0];
    ASSERT_EQ(texts_of(region), (strings{"r1", "r2", "half", "r3"}));
    // Index 2 is the new value half and index 1 is r2, following the order asserted just above.
    EXPECT_EQ(region.values[2].precision, 1);
    EXPECT_EQ(region.values[1].precision, 0);
    expect_notes_carried(back.table);
}

// sections holds extra INI sections after the query keys; code is the refusal number the run must
// report.
struct refusal {
    std::string name;
    std::string function;
    std::string keys;
    std::string sections;
    int code;
};
void PrintTo(const refusal& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<refusal> {};

TEST_P(Refusals, GiveTheirCodeAndNoOutput) {
    const refusal& c = GetParam();
    const std::string in = write_source(c.name);
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const std::string status = dir() + "/" + c.name + ".status";
    const run_outcome run = run_zenrun(
        write_query(c.name + ".ini", ini_query(in, out, status, c.function, c.keys, c.sections)), status);
    // The exit status keeps only the low eight bits: 97 stays 97, while 740 becomes 740 − 512 =
    // 228.
    EXPECT_EQ(run.exit_code, c.code % 256);  // as the shell sees it
    // Codes above 700 come from the check of the choices and are reported as "check"; lower ones
    // carry the function name, for example "Error from calcvalues: 95".
    EXPECT_EQ(run.status, c.code > 700 ? "Error from check: " + std::to_string(c.code)
                                       : "Error from " + c.function + ": " + std::to_string(c.code));
    // A refusal writes no output, so the file must not exist; each case writes to its own path, so
    // no earlier run can leave one behind.
    EXPECT_FALSE(platform::file_exists(out));
}

std::vector<refusal> calc_refusals() {
    const std::string one = "[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=3\n";
    // Every constant case is a multiplication of r2 by the given text, so only the constant
    // decides the refusal.
    auto constant = [](const std::string& text) {
        return "Operation=13\nInclExcl=m\nConstant=" + text + "\nNewvalue=n\n[Data]\nNoOfVar=1\n[Var1]\nValue1=2\n";
    };
    // In this list 97 marks an operation or mode not offered, 95 a new value or code that is
    // already a value, 94 a new value with a double quote, 93 a missing or unusable constant, 740
    // a choice beyond the values or variables and 742 no choice at all.
    return {
        {"OperationNotOffered", "calcvalues", "Operation=15\nInclExcl=m\nOrder=1\nNewvalue=n\n" + one, "", 97},
        {"LinkIsNoCalculation", "calcvalues", "Operation=61\nInclExcl=m\nOrder=1\nNewvalue=n\n" + one, "", 97},
        {"ModeNotOffered", "calcvalues", "Operation=11\nInclExcl=x\nOrder=1\nNewvalue=n\n" + one, "", 97},
        {"NewValueAlreadyAValue", "calcvalues", "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=r2\n" + one, "", 95},
        {"NewCodeAlreadyAValue", "calcvalues", "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=new#r3\n" + one, "", 95},
        {"NewValueWithAQuote", "calcvalues", "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=a\"b\n" + one, "", 94},
        {"ConstantMissing", "calcvalues",
         "Operation=13\nInclExcl=m\nOrder=1\nNewvalue=n\n[Data]\nNoOfVar=1\n[Var1]\nValue1=2\n", "", 93},
        // A constant that is no number, or none single precision holds,
        // would calculate with 0 or write "inf" in every new cell.
        {"ConstantOverflows", "calcvalues", constant("1e39"), "", 93},
        {"ConstantInfinite", "calcvalues", constant("inf"), "", 93},
        {"ConstantNotANumber", "calcvalues", constant("nan"), "", 93},
        {"ConstantOfLetters", "calcvalues", constant("abc"), "", 93},
        {"ConstantWithADecimalComma", "calcvalues", constant("1,5"), "", 93},
        {"ConstantWithTrailingLetters", "calcvalues", constant("2.5x"), "", 93},
        {"NumberBeyondTheValues", "calcvalues",
         "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=n\n[Data]\nNoOfVar=1\n[Var1]\nValue1=4\n", "", 740},
        {"NothingChosen", "calcvalues", "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=n\n[Data]\nNoOfVar=1\n", "", 742},
        {"ChoiceBeyondTheVariables", "calcvalues",
         "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=n\n[Data]\nNoOfVar=5\n[Var5]\nValue1=1\n", "", 740},
    };
}

// Refusals is instantiated twice, here and under Orders, so the one TEST_P runs over both lists
// with different prefixes.
INSTANTIATE_TEST_SUITE_P(Calculations, Refusals, ::testing::ValuesIn(calc_refusals()),
                         [](const auto& info) { return info.param.name; });

// In a variable with codes every value keeps a code of its own: the new
// value's text stands in the list where no code is given, and one given to
// a new value that stands first leaves the codes of the others.
TEST(CalcValues, TheNewValueOfAVariableWithCodesHasACodeInTheList) {
    struct code_case {
        const char* name;
        const char* keys;
        strings regions, codes;
        // The whole line expected in the written table for region's codes after the run.
        const char* statement;  // the CODES statement as written
    };
    // The operands are r1 and r2, coded 01 and 02 in the source.
    const std::string operands = "[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n";
    const code_case cases[] = {
        {"keeping", "Operation=11\nInclExcl=m\nOrder=1\nNewvalue=r12\n", {"r1", "r2", "r12", "r3"},
         {"01", "02", "r12", "03"}, "CODES(\"region\")=\"01\",\"02\",\"r12\",\"03\";"},
        {"replacing", "Operation=11\nInclExcl=u\nOrder=1\nNewvalue=r12\n", {"r12", "r3"}, {"r12", "03"},
         "CODES(\"region\")=\"r12\",\"03\";"},
        {"replacing with a code", "Operation=11\nInclExcl=u\nOrder=1\nNewvalue=r12#X\n", {"r12", "r3"},
         {"X", "03"}, "CODES(\"region\")=\"X\",\"03\";"},
    };
    table_desc d = source();
    // Adding CODES makes region a variable with codes, 01, 02 and 03 for r1, r2 and r3.
    d.extra += "CODES(\"region\")=\"01\",\"02\",\"03\";\n";
    const std::string in = write_source("coded", d);
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same output and status paths, each run writing over the
        // previous case's files.
        const std::string out = dir() + "/coded.out.zt";
        const std::string status = dir() + "/coded.status";
        const run_outcome run =
            run_zenrun(write_query("coded.ini", ini_query(in, out, status, "calcvalues", c.keys + operands)), status);
        ASSERT_EQ(run.exit_code, 0) << run.status;
        // The statement must stand as a whole line, between the \r\n line ends of the written
        // table, not merely as part of a longer line.
        EXPECT_NE(read_bytes(out).find(std::string("\r\n") + c.statement + "\r\n"), std::string::npos)
            << read_bytes(out);
        read_back back = read_table(out);
        ASSERT_EQ(back.code, 0);
        const zt_variable& region = back.table.variables[0];
        EXPECT_EQ(texts_of(region), c.regions);
        EXPECT_EQ(codes_of(region), c.codes);
    }
}

TEST(CalcValues, TableOfMoreThanSixteenVariablesIsRefused) {
    table_desc d;
    // Seventeen one-value variables: v0 to v8 in the stub and v9 to v16 in the heading.
    for (int i = 0; i < 17; ++i) d.vars.push_back({"v" + std::to_string(i), {"x"}, i > 8});
    // With one value in each variable the table has 1^17 = 1 cell.
    d.cells = {5};
    const std::string in = write_source("wide", d);
    const std::string out = dir() + "/wide.out.zt";
    const std::string status = dir() + "/wide.status";
    const run_outcome run = run_zenrun(
        write_query("wide.ini", ini_query(in, out, status, "calcvalues",
                                          "Operation=18\nInclExcl=u\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\n")),
        status);
    // 741 % 256 = 229, the exit status the shell sees.
    EXPECT_EQ(run.exit_code, 741 % 256);
    EXPECT_EQ(run.status, "Error from check: 741");
    EXPECT_FALSE(platform::file_exists(out));
}

// --- Reorderings ------------------------------------------------------------------------

struct order_case {
    std::string name;
    std::string function;
    std::string keys;
    std::string sections;
    strings stub, heading;  // the result's STUB and HEADING names
    // By default the reordering leaves region's values as they are.
    strings regions = {"r1", "r2", "r3"};
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

// Positions count from the source order region=1, age=2, sex=3, year=4, so StubOrder=4,2 gives
// year, age and HeadOrder=1,3 gives region, sex. ValueList 3,1,2 puts r3, r1, r2 in that order.
std::vector<order_case> order_cases() {
    return {
        {"PivotOne", "pivotauto", "PivotAlt=1\nUnitVar=unit\n", "", {"age", "year"}, {"region", "sex"}},
        {"PivotTwo", "pivotauto", "PivotAlt=2\nUnitVar=unit\n", "", {"sex", "region"}, {"year", "age"}},
        {"VariablesInAGivenOrder", "pivotmanual", "StubOrder=4,2\nHeadOrder=1,3\nUnitVar=unit\n", "",
         {"year", "age"}, {"region", "sex"}},
        {"EveryVariableInTheStub", "pivotmanual", "StubOrder=3,1,2,4\nUnitVar=unit\n", "",
         {"sex", "region", "age", "year"}, {}},
        {"ValuesInAGivenOrder", "valueorder", "VariableValues=region\nUnitVar=unit\n",
         "[ValueList]\nValue1=3\nValue2=1\nValue3=2\n", {"region", "age"}, {"sex", "year"}, {"r3", "r1", "r2"}},
    };
}

class Reorders : public ::testing::TestWithParam<order_case> {};

// stub_count gives how many of the names form the stub, so for (age, year | region, sex) the first
// two names are compared with stub and the other two with heading.
void expect_layout(const zt_table& t, const strings& stub, const strings& heading) {
    const strings names = names_of(t);
    const std::size_t stubs = static_cast<std::size_t>(stub_count(t));
    EXPECT_EQ(strings(names.begin(), names.begin() + static_cast<long>(stubs)), stub);
    EXPECT_EQ(strings(names.begin() + static_cast<long>(stubs), names.end()), heading);
}

TEST_P(Reorders, MoveCellsWithTheirValues) {
    const order_case& c = GetParam();
    const table_desc d = source();
    const std::string in = write_source(c.name);
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const std::string status = dir() + "/" + c.name + ".status";
    const run_outcome run = run_zenrun(
        write_query(c.name + ".ini", ini_query(in, out, status, c.function, c.keys, c.sections)), status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    EXPECT_EQ(run.status, c.function + " ended OK ");
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    expect_layout(back.table, c.stub, c.heading);
    EXPECT_EQ(texts_of(back.table.variables[static_cast<std::size_t>(find_variable(back.table, std::string("region")))]),
              c.regions);
    // Reordering only moves cells, so each result cell must equal its source cell exactly,
    // wherever it now stands.
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });
    // No value is removed by a reordering, so every note of the source must arrive.
    expect_notes_carried(back.table);
}

INSTANTIATE_TEST_SUITE_P(Queries, Reorders, ::testing::ValuesIn(order_cases()),
                         [](const auto& info) { return info.param.name; });

std::vector<refusal> order_refusals() {
    const std::string values = "[ValueList]\nValue1=3\nValue2=1\nValue3=2\n";
    // All ordering faults give 98: the stub and heading lists together must name each position 1
    // to 4 once, as numbers, and the value list must name each of region's three values once.
    return {
        {"PivotOptionNotOffered", "pivotauto", "PivotAlt=3\n", "", 97},
        {"AVariableLeftOut", "pivotmanual", "StubOrder=1,2\nHeadOrder=3\n", "", 98},
        {"AVariableTwice", "pivotmanual", "StubOrder=1,1\nHeadOrder=3,4\n", "", 98},
        {"APositionBeyondTheChain", "pivotmanual", "StubOrder=1,2\nHeadOrder=3,5\n", "", 98},
        {"NotANumber", "pivotmanual", "StubOrder=1,x\nHeadOrder=3,4\n", "", 98},
        {"AValueLeftOut", "valueorder", "VariableValues=region\n", "[ValueList]\nValue1=3\nValue2=1\n", 98},
        {"AValueTwice", "valueorder", "VariableValues=region\n",
         "[ValueList]\nValue1=3\nValue2=3\nValue3=1\n", 98},
        {"AValueBeyondTheVariable", "valueorder", "VariableValues=region\n",
         "[ValueList]\nValue1=3\nValue2=1\nValue3=4\n", 98},
        {"NoSuchVariable", "valueorder", "VariableValues=nosuch\n", values, 98},
    };
}

INSTANTIATE_TEST_SUITE_P(Orders, Refusals, ::testing::ValuesIn(order_refusals()),
                         [](const auto& info) { return info.param.name; });

// A nameless variable is named by the unit text in the order lists.
TEST(Reorders, NamelessVariableByTheUnitText) {
    table_desc d;
    // "$$SORT" is how the description writes the nameless variable.
    d.vars = {{"region", {"r1", "r2"}, false}, {"$$SORT", {"men", "women", "all"}, true}};
    d.cells = counting_cells(d.vars);
    const std::string in = write_source("nameless", d);
    const std::string status = dir() + "/nameless.status";
    const std::string out = dir() + "/nameless.out.zt";
    // "Kind", given as UnitVar, is the unit text that names the nameless variable in
    // VariableValues, so its values are put in the order 3, 2, 1.
    run_outcome run = run_zenrun(write_query("nameless.ini", ini_query(in, out, status, "valueorder",
                                                                       "VariableValues=Kind\nUnitVar=Kind\n",
                                                                       "[ValueList]\nValue1=3\nValue2=2\nValue3=1\n")),
                                 status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    ASSERT_EQ(back.table.variables.size(), 2u);
    // The nameless variable is read back without a name.
    EXPECT_FALSE(back.table.variables[1].name);
    EXPECT_EQ(texts_of(back.table.variables[1]), (strings{"all", "women", "men"}));
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });

    const std::string pivoted = dir() + "/nameless.pivot.zt";
    // Position 2 is the nameless variable, so StubOrder=2 moves it to the stub and region to the
    // heading; the status file of the first run is reused.
    run = run_zenrun(write_query("nameless2.ini", ini_query(in, pivoted, status, "pivotmanual",
                                                            "StubOrder=2\nHeadOrder=1\nUnitVar=Kind\n")),
                     status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    back = read_table(pivoted);
    ASSERT_EQ(back.code, 0);
    // names_of lists the nameless variable as "$$SORT".
    expect_layout(back.table, {"$$SORT"}, {"region"});
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });
}

// The nameless variable as the contents variable: every operation keeps
// CONTVARIABLE and the UNITS of each contents as it does for a named one.
// One that keeps a single contents value keeps that value's contents.
struct contents_case {
    std::string name;
    std::string function;
    std::string keys;
    std::string sections;
    strings statements;  // each must stand in the written table
};
void PrintTo(const contents_case& c, std::ostream* os) { *os << c.name; }

class NamelessContents : public ::testing::TestWithParam<contents_case> {};

TEST_P(NamelessContents, KeepTheUnitsOfEachContents) {
    const contents_case& c = GetParam();
    table_desc d;
    // pop and area are the two contents values of the nameless variable in the heading.
    d.vars = {{"region", {"r1", "r2"}, false}, {"$$SORT", {"pop", "area"}, true}};
    d.cells = counting_cells(d.vars);
    // The table's own UNITS is "mixed", while each contents value has units of its own set through
    // the extra statements.
    d.units = "mixed";
    d.extra = "CONTVARIABLE=\"$$SORT\";\nUNITS(\"pop\")=\"persons\";\nUNITS(\"area\")=\"km2\";\n";
    const std::string in = write_source("contents_" + c.name, d);
    const std::string out = dir() + "/contents_" + c.name + ".out.zt";
    const std::string status = dir() + "/contents_" + c.name + ".status";
    const run_outcome run = run_zenrun(
        write_query("contents_" + c.name + ".ini", ini_query(in, out, status, c.function, c.keys, c.sections)), status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    const std::string written = read_bytes(out);
    for (const std::string& statement : c.statements) {
        // Each statement is searched for with its closing ';', so one that is merely a prefix of a
        // longer one does not count.
        EXPECT_NE(written.find(statement + ";"), std::string::npos) << statement << " in\n" << written;
    }
    read_back back = read_table(out);
    // The result must also read back without error, not only hold the statements.
    EXPECT_EQ(back.code, 0);
}

std::vector<contents_case> contents_cases() {
    // The three statements that a result keeping both contents values must hold.
    const strings both = {"CONTVARIABLE=\"$$SORT\"", "UNITS(\"pop\")=\"persons\"", "UNITS(\"area\")=\"km2\""};
    // Region's values 1 and 2, that is r1 and r2, as operands.
    const std::string region = "[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n";
    // A result that keeps only one contents value, area in SelectionOfOneContents and
    // VarDeleteOfTheContents, must write that value's units as the table's UNITS, "km2".
    return {
        {"ValueOrder", "valueorder", "VariableValues=region\n", "[ValueList]\nValue1=2\nValue2=1\n", both},
        {"ValueOrderOfTheContents", "valueorder", "VariableValues=Units\nUnitVar=Units\n",
         "[ValueList]\nValue1=2\nValue2=1\n", {"VALUES(\"$$SORT\")=\"area\",\"pop\"", both[0], both[1], both[2]}},
        {"Sum", "calcvalues", "Operation=18\nInclExcl=m\nNewvalue=all\n" + region, "", both},
        {"PercentOfABase", "calcvalues", "Operation=21\nInclExcl=m\nNewvalue=share\nBetavalue=pop\n" + region, "",
         both},
        {"PivotAuto", "pivotauto", "PivotAlt=1\nUnitVar=Units\n", "", both},
        {"PivotManual", "pivotmanual", "StubOrder=2\nHeadOrder=1\nUnitVar=Units\n", "", both},
        {"SelectionOfBoth", "selvalues", "", "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\n[Var2]\nValue1=1\nValue2=2\n",
         both},
        {"SelectionOfOneContents", "selvalues", "", "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\n[Var2]\nValue1=2\n",
         {"UNITS=\"km2\""}},
        {"FileCalcWithAConstant", "filecalc", "Option=43\nInclExcl=m\nConstant=2\nNewvar=k\nNewvalue1=a\nNewvalue2=b\n",
         "", both},
        {"Decimals", "decimals", "", "[Data]\ndecimals=2\n", both},
        {"VarDeleteOfTheRegions", "vardelete", "Variable=region\n", "[Use]\nValue1=1\nValue2=2\n", both},
        // The nameless variable deleted with its second value kept.
        {"VarDeleteOfTheContents", "vardelete", "Variable=Units\nUnitVar=Units\n", "[Use]\nValue1=2\n",
         {"UNITS=\"km2\""}},
    };
}

INSTANTIATE_TEST_SUITE_P(Queries, NamelessContents, ::testing::ValuesIn(contents_cases()),
                         [](const auto& info) { return info.param.name; });

// --- XML steps --------------------------------------------------------------------------

TEST(XmlSteps, CalculationPivotsAndValueOrderInOneChain) {
    const table_desc d = source();
    const std::string in = write_source("xml");
    const std::string o1 = dir() + "/xml1.zt", o2 = dir() + "/xml2.zt", o3 = dir() + "/xml3.zt",
                      o4 = dir() + "/xml4.zt";
    const std::string s1 = dir() + "/xml1.st", s2 = dir() + "/xml2.st", s3 = dir() + "/xml3.st",
                      s4 = dir() + "/xml4.st";
    // The calculation step adds r1 and r3 in the order of choice into r13, coded X, keeping the
    // operands.
    const std::string calc = "<operation>add</operation>\n<includeexclude>include</includeexclude>\n"
                             "<newvalue>r13</newvalue>\n<newcode>X</newcode>\n<order>1</order>\n"
                             "<variable name=\"region\">\n<values>\n<value order=\"1\">r1</value>\n"
                             "<value order=\"2\">r3</value>\n</values>\n</variable>\n";
    // The order attributes give the new place of each value; r13 goes first.
    const std::string values = "<variable name=\"region\">\n<values>\n<value order=\"1\" code=\"4\">r13</value>\n"
                               "<value order=\"2\" code=\"1\">r1</value>\n<value order=\"3\" code=\"2\">r2</value>\n"
                               "<value order=\"4\" code=\"3\">r3</value>\n</values>\n</variable>\n";
    // Each entry gives the function, input, output, status file and option elements of a step;
    // every step reads the previous step's output, so a step depends on all the steps before it.
    const std::string query = write_query(
        "chain.xml", xml_query({{"calculation", in, o1, s1, calc},
                                {"valueorder", o1, o2, s2, values},
                                {"pivotauto", o2, o3, s3, "<pivotoption>1</pivotoption>\n"},
                                {"pivotmanual", o3, o4, s4, "<stuborder>3,1</stuborder>\n<headorder>2,4</headorder>\n"}}));
    // Only the last step's status is read through run_zenrun; the others are read from their own
    // files below.
    const run_outcome run = run_zenrun(query, s4);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    EXPECT_EQ(read_bytes(s1), "calculation ended OK ");
    EXPECT_EQ(read_bytes(s2), "valueorder ended OK ");
    EXPECT_EQ(read_bytes(s3), "pivotauto ended OK ");
    EXPECT_EQ(run.status, "pivotmanual ended OK ");

    // No step after the calculation changes a cell, so one expectation serves every output.
    const auto expected = [&](const cell_at& at) {
        return at.at("region") == "r13" ? at_value(d, at, "region", "r1") + at_value(d, at, "region", "r3")
                                        : source_cell(d, at);
    };
    read_back first = read_table(o1);
    ASSERT_EQ(first.code, 0);
    // The code given in the step reaches the new value, while the other values take their texts as
    // codes.
    EXPECT_EQ(codes_of(first.table.variables[0]), (strings{"r1", "r2", "r3", "X"}));
    expect_cells(first.table, expected);

    read_back reordered = read_table(o2);
    ASSERT_EQ(reordered.code, 0);
    EXPECT_EQ(texts_of(reordered.table.variables[0]), (strings{"r13", "r1", "r2", "r3"}));
    expect_cells(reordered.table, expected);

    read_back pivoted = read_table(o3);
    ASSERT_EQ(pivoted.code, 0);
    // The same layout as PivotOne, since the table still has region and age in the stub and sex
    // and year in the heading.
    expect_layout(pivoted.table, {"age", "year"}, {"region", "sex"});
    expect_cells(pivoted.table, expected);

    read_back last = read_table(o4);
    ASSERT_EQ(last.code, 0);
    // From (age, year | region, sex): 3,1 then 2,4.
    expect_layout(last.table, {"region", "age"}, {"year", "sex"});
    expect_cells(last.table, expected);
    expect_notes_carried(last.table);
}

TEST(XmlSteps, RefusedOrderSaysSoAndTheChainGoesOn) {
    const std::string in = write_source("xmlref");
    const std::string o1 = dir() + "/xmlref1.zt", o2 = dir() + "/xmlref2.zt";
    const std::string s1 = dir() + "/xmlref1.st", s2 = dir() + "/xmlref2.st";
    // The first step names only positions 1 and 2 and is refused with 98; the second reads the
    // source, not the first step's missing output, so it can run.
    const std::string query = write_query(
        "refused.xml", xml_query({{"pivotmanual", in, o1, s1, "<stuborder>1</stuborder>\n<headorder>2</headorder>\n"},
                                  {"pivotauto", in, o2, s2, "<pivotoption>2</pivotoption>\n"}}));
    const run_outcome run = run_zenrun(query, s2);
    // A refused step does not end the chain, so the run still exits with 0.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(s1), "Error from pivotmanual: 98");
    EXPECT_FALSE(platform::file_exists(o1));
    read_back back = read_table(o2);
    ASSERT_EQ(back.code, 0);
    // The layout of PivotTwo, from the unchanged source.
    expect_layout(back.table, {"sex", "region"}, {"year", "age"});
}

// --- The text/code switch -------------------------------------------------------------

// region holds codes with DOMAIN REG; sex has texts with codes, shown as
// texts.
table_desc coded_source() {
    table_desc d;
    // Region's values are written as its codes, 01 and 02, which the value set below also holds.
    d.vars = {{"region", {"01", "02"}, false}, {"sex", {"men", "women"}, true}};
    d.cells = counting_cells(d.vars);
    d.extra = "DOMAIN(\"region\")=\"REG\";\nCODES(\"sex\")=\"M\",\"W\";\nPRESTEXT(\"sex\")=1;\n";
    return d;
}

// The file gives domain the codes 01 and 02 with the two texts; texts must hold at least two
// entries.
void write_value_set(const std::string& folder, const std::string& file, const std::string& domain,
                     const strings& texts) {
    write_bytes(folder + "/" + file, "[Descr]\nName=" + file + "\nType=C\n[Domain]\n1=" + domain +
                                         "\n[Valuecode]\n1=01\n2=02\n[Valuetext]\n1=" + texts[0] + "\n2=" + texts[1] +
                                         "\n");
}

TEST(TextCode, TextsFromTheQueryFoldersValueSetAndCodesSwitched) {
    const std::string folder = scratch_dir("opexports_textcode");
    write_value_set(folder, "regions.vs", "REG", {"North", "South"});
    const table_desc d = coded_source();
    const std::string in = folder + "/in.zt";
    write_bytes(in, table_text(d));
    const std::string out = folder + "/out.zt";
    const std::string status = folder + "/status";
    const std::string query = folder + "/q.ini";
    // The value set is found in the query's folder, where it was written above.
    write_bytes(query, ini_query(in, out, status, "textcode", "textcodeoptions=22\n"));
    const run_outcome run = run_zenrun(query, status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    EXPECT_EQ(run.status, "textcode ended OK ");
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    const zt_variable& region = back.table.variables[0];
    EXPECT_EQ(texts_of(region), (strings{"North", "South"}));
    EXPECT_EQ(codes_of(region), (strings{"01", "02"}));
    const zt_variable& sex = back.table.variables[1];
    // Sex's texts and codes change places: its codes M and W are now shown and men and women
    // become the codes, so PRESTEXT is set to 0.
    EXPECT_EQ(texts_of(sex), (strings{"M", "W"}));
    EXPECT_EQ(codes_of(sex), (strings{"men", "women"}));
    EXPECT_EQ(sex.prestext, 0);
    // Cells stay where their values are.
    const table_desc renamed = [&] {
        table_desc r = d;
        r.vars[0].values = {"North", "South"};
        r.vars[1].values = {"M", "W"};
        return r;
    }();
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(renamed, at); });

    // The same through an XML step.
    const std::string xml_out = folder + "/xml.zt";
    const std::string xml_status = folder + "/xml.status";
    const std::string xml = folder + "/q.xml";
    // The XML step takes its option as an element of its own, and the same texts must result.
    write_bytes(xml, xml_query({{"textcode", in, xml_out, xml_status, "<textcodeoptions>CC</textcodeoptions>\n"}}));
    const run_outcome xml_run = run_zenrun(xml, xml_status);
    ASSERT_EQ(xml_run.exit_code, 0) << xml_run.status;
    read_back xml_back = read_table(xml_out);
    ASSERT_EQ(xml_back.code, 0);
    EXPECT_EQ(texts_of(xml_back.table.variables[0]), (strings{"North", "South"}));
    EXPECT_EQ(texts_of(xml_back.table.variables[1]), (strings{"M", "W"}));
}

// Two value sets for one domain: zenrun cannot ask, so the run ends with 99
// and writes nothing. Through the library form the repeat with the chosen
// set reads the table again and the chosen texts reach the written table.
// A value-set text that holds a double quote could not be read back from
// the written table: the switch is refused with the code that says so, and
// an existing output stays as it was.
TEST(TextCode, AValueSetTextWithAQuoteIsRefused) {
    const std::string folder = scratch_dir("opexports_textcode_quote");
    write_value_set(folder, "regions.vs", "REG", {"No\"rth", "South"});
    const std::string in = folder + "/in.zt";
    write_bytes(in, table_text(coded_source()));
    const std::string out = folder + "/out.zt";
    const std::string status = folder + "/status";
    const std::string query = folder + "/q.ini";
    write_bytes(query, ini_query(in, out, status, "textcode", "textcodeoptions=22\n"));
    // An old output is written first, so the refusal can be seen to leave it unchanged.
    write_bytes(out, "the old table");
    const run_outcome run = run_zenrun(query, status);
    // 94 is below 256, so the exit status is the code itself.
    EXPECT_EQ(run.exit_code, 94);
    EXPECT_EQ(run.status, "Error from textcode: 94");
    EXPECT_EQ(read_bytes(out), "the old table");
}

TEST(TextCode, ADomainWithTwoValueSetsAsksForAChoice) {
    const std::string folder = scratch_dir("opexports_choose");
    write_value_set(folder, "a.vs", "REG", {"North", "South"});
    // The second set's domain differs from the first only in case; both are taken as sets for the
    // table's domain, so the run cannot choose one.
    write_value_set(folder, "b.vs", "reg", {"Nord", "Sud"});
    const std::string in = folder + "/in.zt";
    write_bytes(in, table_text(coded_source()));
    const std::string out = folder + "/out.zt";
    const std::string status = folder + "/status";
    const std::string query = folder + "/q.ini";
    write_bytes(query, ini_query(in, out, status, "textcode", "textcodeoptions=2\n"));
    const run_outcome run = run_zenrun(query, status);
    EXPECT_EQ(run.exit_code, 99);
    EXPECT_EQ(run.status, "Error from textcode: 99");
    EXPECT_FALSE(platform::file_exists(out));

    // vsfile is filled beforehand so the call can be seen to clear it; the domain buffer starts
    // empty.
    char vsfile[260] = "stale";
    char domain[257] = {};
    // With 0 as the fourth argument the call ends with 99, clears vsfile and writes the domain
    // that needs a choice, REG, into domain, writing no output.
    EXPECT_EQ(ctvaluesweb(in.c_str(), folder.c_str(), out.c_str(), 0, vsfile, "2", domain), 99);
    EXPECT_STREQ(vsfile, "");
    EXPECT_STREQ(domain, "REG");
    EXPECT_FALSE(platform::file_exists(out));
    // The chosen file name is written into the same buffer, within its 260 bytes.
    std::snprintf(vsfile, sizeof vsfile, "%s", "b.vs");
    // The repeat, with 5 as the fourth argument and b.vs in vsfile, reads the table again and
    // writes the output.
    ASSERT_EQ(ctvaluesweb(in.c_str(), folder.c_str(), out.c_str(), 5, vsfile, "2", domain), 0);
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(texts_of(back.table.variables[0]), (strings{"Nord", "Sud"}));
    // A fresh start forgets the choice.
    EXPECT_EQ(ctvaluesweb(in.c_str(), folder.c_str(), (folder + "/again.zt").c_str(), 0, vsfile, "2", domain), 99);
    // The valueset registry holds no entry after that fresh start.
    EXPECT_TRUE(valueset_globals().walk.registry.empty());
}

}  // namespace
