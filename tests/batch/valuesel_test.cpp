// The value selections that a query builds from its Var sections and time
// option, and the marks that a selection string sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "batch/selvalues.h"
#include "batch/valuesel.h"
#include "support/test_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string dir() {
    // A function-local static, so the scratch directory is made once and shared by every test in
    // the file.
    static std::string d = scratch_dir("valuesel");
    return d;
}

// The value selections of a query as selvalues' row reads them.
int read_value_selections(ini_query& q, bool needs_variables, value_selection_keys& keys) {
    // The values are filled as selvalues' row reads them. This overload builds the row keys from
    // the query and the selvalues operation, then passes them to the library function of the same
    // name.
    operation_values values;
    row_keys k(q, *find_operation("selvalues"), values);
    return read_value_selections(k, needs_variables, keys);
}

// A table of region (3 values), month (a time variable of 12) and sex (2).
std::string time_table() {
    // The region by month by sex table has 3 × 12 × 2 = 72 cells. The month values come only from
    // its TIMEVAL range, 200001 to 200012.
    std::string path = dir() + "/months.zt";
    std::string text =
        "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"AC\";\nTITLE=\"t\";\nCONTENTS=\"Count\";\n"
        "UNITS=\"n\";\nDECIMALS=0;\nSTUB=\"region\",\"month\";\nHEADING=\"sex\";\n"
        "VALUES(\"region\")=\"r1\",\"r2\",\"r3\";\nTIMEVAL(\"month\")=TLIST(M1,\"200001\"-\"200012\");\n"
        "VALUES(\"sex\")=\"m\",\"f\";\nDATA=\n";
    // The cells are 0 to 71, separated by blanks, and a ";" follows the last one.
    for (int i = 0; i < 72; ++i) text += std::to_string(i) + (i == 71 ? ";\n" : " ");
    write_bytes(path, text);
    return path;
}

// One query case: its lines, the result code it expects and, when that code is 0, the selection
// string expected at each position.
struct selection_case {
    const char* name;
    std::string keys;  // [Data] and [Query] lines besides NoOfVar
    std::string vars;  // the Var sections
    int no_of_var;
    int code;
    // Index 0 holds position 1. Positions past the end of the list are expected to be absent.
    std::vector<std::optional<std::string>> strings;  // positions 1 ..
    std::string failed_function;
};

// Prints the case by its name in gtest's messages.
void PrintTo(const selection_case& c, std::ostream* os) { *os << c.name; }

class SelectionStrings : public ::testing::TestWithParam<selection_case> {};

TEST_P(SelectionStrings, FromTheQuery) {
    const selection_case& c = GetParam();
    // The counter gives each case its own INI file, q1.ini, q2.ini and so on.
    static int n = 0;
    ini_query q;
    q.path = dir() + "/q" + std::to_string(++n) + ".ini";
    // Only the case named for a missing input points at a file that does not exist. It expects
    // code 400.
    q.infile = c.name == std::string("time_option_on_a_missing_input") ? dir() + "/none.zt" : time_table();
    // NoOfVar sits in [Data]. The case's keys may then open [Query] for TimeOpt before the Var
    // sections follow.
    write_bytes(q.path, "[Data]\nNoOfVar=" + std::to_string(c.no_of_var) + "\n" + c.keys + c.vars);
    value_selection_keys keys;
    ASSERT_EQ(read_value_selections(q, true, keys), c.code);
    EXPECT_EQ(q.failed_function, c.failed_function);
    // After a refusal the selections are not checked. Each refusing case expects the list of
    // strings to be empty.
    if (c.code != 0) return;
    for (std::size_t p = 0; p < keys.selections.size(); ++p) {
        // In positions_above_NoOfVar_stay_absent, NoOfVar=2 gives positions 1 and 2 as "1" and "".
        // Position 3 stays absent even though [Var3] exists.
        std::optional<std::string> expected = p < c.strings.size() ? c.strings[p] : std::nullopt;
        EXPECT_EQ(keys.selections[p], expected) << "position " << p + 1;
    }
}

const std::string month_all = "1,2,3,4,5,6,7,8,9,10,11,12";

// The month is position 2. TimeOpt=1 selects period 12 whatever Value1 says. TimeOpt=2 counts the
// values and ignores their text, so three values select 10,11,12. TimeOpt=3 runs from Value1 to
// 12. ELIM gives an empty string, and a gap at Value2 ends the list. A choice at Var17 is refused,
// but an ELIM there is accepted and only 16 positions are filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionStrings,
    ::testing::Values(
        selection_case{"values_in_turn", "", "[Var1]\nValue1=1\nValue2=3\n[Var2]\nValue1=2\n", 2, 0, {"1,3", "2"}, ""},
        selection_case{"ELIM_alone_eliminates", "", "[Var1]\nValue1=ELIM\n", 1, 0, {""}, ""},
        selection_case{"ELIM_before_a_number_keeps_its_place", "", "[Var1]\nValue1=elim\nValue2=3\n", 1, 0, {",3"}, ""},
        selection_case{"a_gap_ends_the_values", "", "[Var1]\nValue1=1\nValue3=3\n", 1, 0, {"1"}, ""},
        selection_case{"positions_above_NoOfVar_stay_absent", "", "[Var1]\nValue1=1\n[Var3]\nValue1=1\n", 2, 0,
                       {"1", ""}, ""},
        selection_case{"time_option_1__the_last_period", "[Query]\nTimeOpt=1\n", "[Var2]\nValue1=4\n", 3, 0,
                       {"", "12", ""}, ""},
        selection_case{"time_option_2__as_many_last_periods_as_values", "[Query]\nTimeOpt=2\n",
                       "[Var2]\nValue1=a\nValue2=b\nValue3=c\n", 2, 0, {"", "10,11,12"}, ""},
        selection_case{"time_option_3__from_Value1_on", "[Query]\nTimeOpt=3\n", "[Var2]\nValue1=9\n", 2, 0,
                       {"", "9,10,11,12"}, ""},
        selection_case{"time_option_above_3_counts_as_none", "[Query]\nTimeOpt=4\n", "[Var2]\nValue1=9\n", 2, 0,
                       {"", "9"}, ""},
        selection_case{"NoOfVar_0", "", "", 0, batch_code::no_variables, {}, ""},
        selection_case{"time_option_2_with_more_values_than_periods", "[Query]\nTimeOpt=2\n",
                       "[Var2]\nValue1=1\nValue2=1\nValue3=1\nValue4=1\nValue5=1\nValue6=1\nValue7=1\n"
                       "Value8=1\nValue9=1\nValue10=1\nValue11=1\nValue12=1\nValue13=1\n",
                       2, batch_code::time_option_outside, {}, ""},
        selection_case{"time_option_2_without_values", "[Query]\nTimeOpt=2\n", "", 2,
                       batch_code::time_option_outside, {}, ""},
        selection_case{"time_option_3_from_period_0", "[Query]\nTimeOpt=3\n", "[Var2]\nValue1=0\n", 2,
                       batch_code::time_option_outside, {}, ""},
        selection_case{"time_option_3_past_the_last_period", "[Query]\nTimeOpt=3\n", "[Var2]\nValue1=13\n", 2,
                       batch_code::time_option_outside, {}, ""},
        selection_case{"time_option_for_a_time_variable_past_NoOfVar", "[Query]\nTimeOpt=1\n", "", 1,
                       batch_code::time_variable_not_selected, {}, ""},
        selection_case{"time_option_on_a_missing_input", "[Query]\nTimeOpt=1\n", "", 2, 400, {}, ""},
        selection_case{"a_choice_above_position_16", "", "[Var17]\nValue1=1\n", 17,
                       batch_code::too_many_variables, {}, ""},
        selection_case{"an_eliminated_position_above_16", "", "[Var17]\nValue1=ELIM\n", 20, 0,
                       {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The STUB names "a", but only "b" has VALUES, so the input header cannot be read. TimeOpt=1 makes
// the selection read that header.
TEST(SelectionStrings, UnreadableHeaderIsReportedAsTheReader) {
    ini_query q;
    q.path = dir() + "/bad.ini";
    q.infile = dir() + "/bad.zt";
    write_bytes(q.infile, "MATRIX=\"M\";\nSTUB=\"a\";\nVALUES(\"b\")=\"x\";\nDATA=1;\n");
    write_bytes(q.path, "[Data]\nNoOfVar=1\n[Query]\nTimeOpt=1\n");
    value_selection_keys keys;
    const int code = read_value_selections(q, true, keys);
    // The code lies between 1 and 399 and the failure is credited to "metain", which keeps it
    // apart from the 400 that a missing input gives.
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 400);
    EXPECT_EQ(q.failed_function, "metain");
}

// One selection string, checked against a variable with count values. The marks list what the call
// must leave set, one entry per value.
struct mark_case {
    const char* selection;
    int count;  // values of the variable
    int code;
    std::vector<int> marks;
};

void PrintTo(const mark_case& c, std::ostream* os) { *os << '"' << c.selection << "\" of " << c.count; }

class Marks : public ::testing::TestWithParam<mark_case> {};

TEST_P(Marks, OfOneVariable) {
    const mark_case& c = GetParam();
    // Every mark starts at 0, so the expectations show exactly which ones the call sets.
    std::vector<int> marks(static_cast<std::size_t>(c.count), 0);
    ASSERT_EQ(mark_selection(c.selection, marks), c.code);
    EXPECT_EQ(marks, c.marks);
}

// Blanks and empty items are skipped. In "3,1" only 3 is marked, and in "2,2,3" only 2, yet
// "3,1,9" still fails on 9. Every refusal leaves all the marks at 0, even where an earlier item
// such as the 1 in "1,5" was in range. Trailing text, a zero or negative number, overflow and a
// variable with no values are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Marks,
    ::testing::Values(mark_case{"1,3", 4, 0, {1, 0, 1, 0}},
                      mark_case{",3", 4, 0, {0, 0, 1, 0}},
                      mark_case{"2,,4", 4, 0, {0, 1, 0, 1}},
                      mark_case{" 2 , 3", 4, 0, {0, 1, 1, 0}},
                      mark_case{"3,1", 4, 0, {0, 0, 1, 0}},
                      mark_case{"2,2,3", 4, 0, {0, 1, 0, 0}},
                      mark_case{"", 4, 0, {0, 0, 0, 0}},
                      mark_case{"4", 4, 0, {0, 0, 0, 1}},
                      mark_case{"5", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"1,5", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"3,1,9", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"0", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"-1", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"2x", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"99999999999", 4, batch_code::selection_outside_values, {0, 0, 0, 0}},
                      mark_case{"1", 0, batch_code::selection_outside_values, {}}),
    [](const auto& info) {
        // "1,3" of 4 values reads as sel_1_3_of_4; a blank item as b.
        std::string n = "sel_";
        // Each comma becomes "_", each blank "b" and each minus "m". The case index is appended to
        // keep names unique, so "-1" of 4 at index 12 reads sel_m1_of_4_12.
        for (const char* p = info.param.selection; *p != '\0'; ++p) {
            n += *p == ',' ? '_' : *p == ' ' ? 'b' : *p == '-' ? 'm' : *p;
        }
        return n + "_of_" + std::to_string(info.param.count) + "_" + std::to_string(info.index);
    });

// Value a has both a text and a code, and value b has only a text.
TEST(SwapTextCode, SwapsCodedValuesAndFlipsThePresentation) {
    zt_table t = new_table();
    zt_variable v;
    v.prestext = 2;
    zt_value a, b;
    a.text = "North";
    a.code = "01";
    b.text = "Other";
    v.values = {a, b};
    v.value_count = 2;
    t.variables.push_back(v);
    // The coded value swaps its text and code. The uncoded value keeps "Other" as its text.
    EXPECT_EQ(swap_text_code(t, 0), 0);
    EXPECT_EQ(t.variables[0].values[0].text, "01");
    EXPECT_EQ(*t.variables[0].values[0].code, "North");
    EXPECT_EQ(t.variables[0].values[1].text, "Other");
    // Presentation 2 becomes 0 after the first swap.
    EXPECT_EQ(t.variables[0].prestext, 0);
    // A second swap restores the texts but leaves the presentation at 1, not 2.
    swap_text_code(t, 0);
    EXPECT_EQ(t.variables[0].values[0].text, "North");
    EXPECT_EQ(t.variables[0].prestext, 1);
}

}  // namespace
