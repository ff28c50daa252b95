// Selection and aggregation queries run through zenrun: each result is read
// back with the table reader and compared cell by cell with sums that the
// test computes from the source cells; every refusal with its status line
// and the exit code the shell sees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "batch/codes.h"
#include "batch/dispatch.h"
#include "batch/families.h"
#include "batch/selvalues.h"
#include "batch/zenrun.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "op_queries.h"
#include "platform/stream.h"
#include "support/failure_support.h"
#include "support/table_builders.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Creates the scratch folder on the first call only; every test in this file then shares that one
// folder, so each file in it needs a name no other test uses.
std::string dir() {
    static std::string d = scratch_dir("selvalues");
    return d;
}

// --- The source table --------------------------------------------------------

struct source_var {
    std::string name;
    std::vector<std::string> values;
    // False puts the variable in STUB, true in HEADING.
    bool heading = false;
    int elimination = -1;   // index of its ELIMINATION value
    bool time = false;      // values are the years of a TIMEVAL range
    // When not empty, table_text writes it as the variable's MAP statement.
    std::string map;
};

// region and age in the stub, sex (with the ELIMINATION value "total") and
// year (a time variable) in the heading. age has a MAP, or region has one.
std::vector<source_var> source_vars(bool map_on_region = false) {
    // The stub variables come before the heading ones. The list order is then the same as the
    // STUB-then-HEADING order that table_text writes. expected_cells relies on this when it treats
    // the list as the cell order. The table has 4*3*3*5 = 180 cells, so cell 100 exists.
    return {
        {"region", {"r1", "r2", "r3", "r4"}, false, -1, false, map_on_region ? "regions" : ""},
        {"age", {"a1", "a2", "a3"}, false, -1, false, map_on_region ? "" : "ages"},
        {"sex", {"men", "women", "total"}, true, 2, false, ""},
        {"year", {"2001", "2002", "2003", "2004", "2005"}, true, -1, true, ""},
    };
}

constexpr double dots2 = -1e20;  // ".."
constexpr double dots3 = -1e21;  // "..."

// Cell i of the source: small whole numbers, 1 and 2 among them for the
// secrecy rule, a ".." at cell 7, a "..." at cell 100 and a "-" at 13.
double source_cell(int i) {
    // Markers sit at fixed cells. The other cells are (i*7)%23, from 0 to 22. For example, i=10
    // gives 70%23 = 1 and i=20 gives 140%23 = 2, which the secrecy case needs.
    if (i == 7) return dots2;
    if (i == 100) return dots3;
    if (i == 13) return nil_marker;
    return static_cast<double>((i * 7) % 23);
}

// Markers are written quoted. Numbers go through long long, so only whole numbers are written
// correctly, which is all source_cell gives apart from markers.
std::string cell_text(double v) {
    if (v == dots2) return "\"..\"";
    if (v == dots3) return "\"...\"";
    if (v == nil_marker) return "\"-\"";
    return std::to_string(static_cast<long long>(v));
}

// The product of the value counts; for source_vars that is 180. An empty list of variables gives
// 1.
int total_cells(const std::vector<source_var>& vars) {
    int n = 1;
    for (const auto& v : vars) n *= static_cast<int>(v.values.size());
    return n;
}

// Gives {"a","b"} as "a","b". An empty list gives an empty string.
std::string quoted_list(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ",\"" : "\"") + texts[i] + "\"";
    return out;
}

// The table file of these variables; `extra` goes before DATA.
std::string table_text(const std::vector<source_var>& vars, const std::string& extra = {}) {
    std::vector<std::string> stub, heading;
    // Each variable goes to STUB or HEADING, and the list order is kept within each.
    for (const auto& v : vars) (v.heading ? heading : stub).push_back(v.name);
    std::string t = "MATRIX=\"SEL\";\nSUBJECT-AREA=\"Area\";\nSUBJECT-CODE=\"AC\";\nTITLE=\"Source\";\n"
                    "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\n";
    t += "STUB=" + quoted_list(stub) + ";\nHEADING=" + quoted_list(heading) + ";\n";
    for (const auto& v : vars) {
        if (v.time) {
            // A time variable gets a TLIST range from its first to its last value instead of a
            // VALUES list. Only the two ends are written, so its values must be consecutive years.
            t += "TIMEVAL(\"" + v.name + "\")=TLIST(A1,\"" + v.values.front() + "\"-\"" + v.values.back() + "\");\n";
        } else {
            t += "VALUES(\"" + v.name + "\")=" + quoted_list(v.values) + ";\n";
        }
    }
    for (const auto& v : vars) {
        // Writes the text of the value at that index, so "total" for sex.
        if (v.elimination >= 0) t += "ELIMINATION(\"" + v.name + "\")=\"" + v.values[v.elimination] + "\";\n";
        if (!v.map.empty()) t += "MAP(\"" + v.name + "\")=\"" + v.map + "\";\n";
    }
    // Extra statements such as DESCRIPTION or PRECISION go just before DATA.
    t += extra + "DATA=\n";
    const int n = total_cells(vars);
    // Writes 15 tokens to a line: after token 14 (i%15 == 14) comes " \n", and the last token ends
    // with ";".
    for (int i = 0; i < n; ++i) t += cell_text(source_cell(i)) + (i + 1 == n ? ";\n" : i % 15 == 14 ? " \n" : " ");
    return t;
}

// Writes the source with these variables under the given name in the shared folder and returns its
// path.
std::string write_source(const std::string& name, const std::string& extra = {}, bool map_on_region = false) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, table_text(source_vars(map_on_region), extra));
    return path;
}

// The aggregation file of region: North (r1, r2), South (r3, r4) and All
// (every region, so that each region stands in two groups).
std::string aggregation_file() {
    // Every call rewrites the same file with the same bytes. The output test later uses this file
    // as an output, and it must find these bytes again.
    const std::string path = dir() + "/area.agg";
    write_bytes(path,
                "[Aggreg]\nValueset=regions\nName=area\nMap=areas\n1=N\n2=S\n3=T\n"
                "[Aggtext]\n1=North\n2=South\n3=All\n"
                "[N]\n1=r1\n2=r2\n[S]\n1=r3\n2=r4\n[T]\n1=r1\n2=r2\n3=r3\n4=r4\n");
    return path;
}

// --- The expected result -----------------------------------------------------

// What a query makes of one source variable: the result values, each the
// sum of the listed source values; a variable summed away has one part and
// is not in the result.
struct outcome {
    // One entry per result value. The inner list holds the zero-based source values that are
    // summed into it.
    std::vector<std::vector<int>> parts;
    // False means the variable is not in the result, although its single part still chooses source
    // cells.
    bool kept = true;
    std::string name;                 // its name in the result (empty: the source name)
    std::vector<std::string> texts;   // result value texts (empty: the source texts of the parts)
};

// Takes one-based value numbers. For example, keep({1,3}) gives the parts {{0},{2}}.
outcome keep(std::vector<int> values) {
    outcome o;
    for (int v : values) o.parts.push_back({v - 1});
    return o;
}
// Every source value becomes its own result value, in source order.
outcome keep_all(int n) {
    outcome o;
    for (int v = 0; v < n; ++v) o.parts.push_back({v});
    return o;
}
// One part holding all n values. For example, summed(4) gives {{0,1,2,3}}, and the variable is
// dropped from the result.
outcome summed(int n) {
    outcome o;
    o.parts.push_back({});
    for (int v = 0; v < n; ++v) o.parts.back().push_back(v);
    o.kept = false;
    return o;
}
// The value is zero-based, unlike keep's numbers: eliminated_to(2) on sex picks "total".
outcome eliminated_to(int value) { return outcome{{{value}}, false, "", {}}; }

// Gives 1 to 7 for the marker at index k of marker_values, and 0 for any other value.
int level(double v) {
    for (int k = 0; k < 7; ++k) {
        if (v == marker_values[k]) return k + 1;
    }
    return 0;
}

// The sum rule: numbers add ("-" is a number); a marker wins over numbers;
// two different markers give ".......".
double add_cell(double a, double s) {
    // Two values above -1e19 are both numbers and are added.
    if (a > -1e19 && s > -1e19) return a + s;
    const int la = level(a), ls = level(s);
    // Two markers: the same marker stays, and two different ones give marker_values[6]. For
    // example, ".." with "..." gives that seventh marker.
    if (la && ls) return la == ls ? a : marker_values[6];
    // A marker beside a number wins. For example, 5 with ".." gives "..".
    return la ? a : s;
}

// Walks every result cell and sums the source cells behind it under add_cell. Secrecy applies only
// to the finished sum.
std::vector<double> expected_cells(const std::vector<source_var>& vars, const std::vector<outcome>& outcomes,
                                   int secrecy) {
    std::vector<int> strides(vars.size(), 1);
    // Runs v from size-2 down to 0. For sizes 4,3,3,5 the strides are 45,15,5,1. So (r2, a1,
    // total, 2003) is 1*45 + 0*15 + 2*5 + 2 = 57.
    for (std::size_t v = vars.size() - 1; v-- > 0;) {
        strides[v] = strides[v + 1] * static_cast<int>(vars[v + 1].values.size());
    }
    std::vector<double> cells;
    // Result positions in row order: the last variable varies fastest.
    std::vector<std::size_t> at(vars.size(), 0);
    for (;;) {
        std::vector<int> source_at(vars.size(), 0);
        // The first cell goes through add_cell(0, s). A lone marker therefore stays a marker, and
        // a lone number stays itself.
        double sum = 0;
        bool first = true;
        // Every combination of the source values of the current parts.
        std::vector<std::size_t> inner(vars.size(), 0);
        for (;;) {
            int pos = 0;
            // Each variable adds the stride of the source value at the current member of its
            // current part.
            for (std::size_t v = 0; v < vars.size(); ++v) pos += strides[v] * outcomes[v].parts[at[v]][inner[v]];
            const double s = source_cell(pos);
            sum = first ? add_cell(0, s) : add_cell(sum, s);
            first = false;
            std::size_t v = vars.size();
            // An odometer over the members of the current parts: the last variable moves fastest.
            // Once every digit has wrapped, v has passed 0 and wrapped to size_t(-1), which ends
            // the inner loop.
            while (v-- > 0) {
                if (++inner[v] < outcomes[v].parts[at[v]].size()) break;
                inner[v] = 0;
            }
            if (v == static_cast<std::size_t>(-1)) break;
        }
        // The secrecy rule turns a sum of 1 into 0 and a sum of 2 into 3. Markers are neither
        // value, so they pass unchanged.
        if (secrecy && sum == 1) sum = 0;
        else if (secrecy && sum == 2) sum = 3;
        cells.push_back(sum);
        std::size_t v = vars.size();
        // The same odometer over result values. A variable that is not kept has one part, so it
        // adds no dimension. For example, keep({1,3}), keep({2,3}), keep({1,2}) and keep_all(5)
        // give 2*2*2*5 = 40 cells.
        while (v-- > 0) {
            if (++at[v] < outcomes[v].parts.size()) break;
            at[v] = 0;
        }
        if (v == static_cast<std::size_t>(-1)) break;
    }
    return cells;
}

// --- Reading the result back -------------------------------------------------

struct read_back {
    // Starts at -1. It then holds the reader's code: first from the header, then from the data
    // when the header gave 0.
    int code = -1;
    zt_table table;
};

read_back read_table(const std::string& path) {
    read_back r;
    r.table = new_table();
    // The stream opened by the header read is the one read_data reads from, so the two calls must
    // happen in this order.
    platform::stream_ptr in;
    r.code = open_and_read_header(path, in, r.table);
    if (r.code == 0) r.code = read_data(r.table, *in);
    return r;
}

void expect_cells(const std::vector<double>& expected, const zt_table& table, const std::string& name) {
    // The count comes from the table's variables. A wrong number of result values therefore fails
    // here, before any cell is compared.
    const std::int64_t n = count_cells(table);
    ASSERT_EQ(n, static_cast<std::int64_t>(expected.size())) << name;
    ASSERT_NE(table.data, nullptr) << name;
    for (std::int64_t i = 0; i < n; ++i) {
        const double got = table.data[i];
        const double want = expected[static_cast<std::size_t>(i)];
        // Markers and "-" must match exactly. Computed numbers get a small tolerance.
        if (level(want) || want == nil_marker) {
            EXPECT_EQ(got, want) << name << ": cell " << i;
        } else {
            EXPECT_NEAR(got, want, 1e-9) << name << ": cell " << i;
        }
    }
}

// --- Running queries ---------------------------------------------------------

using op_queries::run_outcome;
using op_queries::run_zenrun;

std::string query_file(const std::string& body) {
    // The counter is shared by every test in the process. Each query gets a new file (q1.ini,
    // q2.ini, ...), and no test overwrites another test's query.
    static int n = 0;
    const std::string path = dir() + "/q" + std::to_string(++n) + ".ini";
    write_bytes(path, body);
    return path;
}

std::string files_section(const std::string& in, const std::string& out, const std::string& status) {
    return "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + status + "\n";
}

// A selection or aggregation case. outcomes has one entry per source variable, in source order.
struct query_case {
    std::string name;
    std::string function;
    std::string keys;  // [Data] and [Query] lines besides Function, then Var sections
    std::vector<outcome> outcomes;
    // Nonzero makes expected_cells apply the secrecy rule. The keys must also carry Secrecy=1 for
    // zenrun to apply it.
    int secrecy = 0;
    std::string source_extra;  // statements of the source table
    text_list description;     // expected DESCRIPTION of the result
    std::string map_of_age;    // expected MAP of age in the result (when kept)
    std::string map_of_first = {};  // expected MAP of the first variable
    bool map_on_region = false;     // region has the MAP, age none
};

// Used by the test framework to print a parameter as its name.
void PrintTo(const query_case& c, std::ostream* os) { *os << c.name; }

class Queries : public ::testing::TestWithParam<query_case> {};

TEST_P(Queries, ResultCellsAreTheSumsOfTheSourceCells) {
    const query_case& c = GetParam();
    const bool map_on_region = c.map_on_region;
    const std::string in = write_source(c.name + ".zt", c.source_extra, map_on_region);
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const std::string status = dir() + "/" + c.name + ".status";
    // The query is the [Files] section, then Function, then the case's keys, which begin with the
    // [Data] lines.
    const std::string query = query_file(files_section(in, out, status) + "[Query]\nFunction=" + c.function +
                                         "\n" + c.keys);
    const run_outcome run = run_zenrun(query, status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    // The status line is compared exactly, including its trailing space.
    EXPECT_EQ(run.status, c.function + " ended OK ");

    read_back result = read_table(out);
    ASSERT_EQ(result.code, 0);
    const std::vector<source_var> vars = source_vars(map_on_region);
    // r counts result variables. Only kept source variables take one, and they keep the source
    // order.
    std::size_t r = 0;
    for (std::size_t v = 0; v < vars.size(); ++v) {
        const outcome& o = c.outcomes[v];
        if (!o.kept) continue;
        ASSERT_LT(r, result.table.variables.size()) << "too few variables";
        const zt_variable& got = result.table.variables[r++];
        // A variable without a name is compared as "$$SORT".
        EXPECT_EQ(got.name.value_or("$$SORT"), o.name.empty() ? vars[v].name : o.name);
        std::vector<std::string> texts = o.texts;
        if (texts.empty()) {
            // Without expected texts, each result value takes the source text of the first member
            // of its part.
            for (const auto& part : o.parts) texts.push_back(vars[v].values[static_cast<std::size_t>(part[0])]);
        }
        ASSERT_EQ(got.values.size(), texts.size()) << vars[v].name;
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got.values[i].text, texts[i]) << vars[v].name;
        // The MAP stays with the variable it belongs to, wherever the
        // variables before it went.
        EXPECT_EQ(got.map, v == 0 ? c.map_of_first : vars[v].name == "age" ? c.map_of_age : "") << vars[v].name;
    }
    // Catches result variables beyond the kept ones.
    EXPECT_EQ(r, result.table.variables.size()) << "too many variables";
    EXPECT_EQ(result.table.description, c.description);
    expect_cells(expected_cells(vars, c.outcomes, c.secrecy), result.table, c.name);
}

// Var sections from one list per variable position ("ELIM" and numbers as
// written; an empty list gives no section).
std::string var_sections(const std::vector<std::vector<std::string>>& lists, const std::string& data = {}) {
    std::string out = "[Data]\nNoOfVar=" + std::to_string(lists.size()) + "\n" + data;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].empty()) continue;
        out += "[Var" + std::to_string(i + 1) + "]\n";
        for (std::size_t j = 0; j < lists[i].size(); ++j) {
            out += "Value" + std::to_string(j + 1) + "=" + lists[i][j] + "\n";
        }
    }
    return out;
}

std::vector<query_case> query_cases() {
    // The aggregation choice is "A;", then the file path, then ";", and the group numbers follow,
    // as in agg + "1,2".
    const std::string agg = "A;" + aggregation_file() + ";";
    // Groups 1 and 2 of area.agg, with regions as zero-based parts: North is r1 and r2, South is
    // r3 and r4.
    const outcome area_ns{{{0, 1}, {2, 3}}, true, "area", {"North", "South"}};
    // Groups 2 and 3. Here r3 and r4 feed both South and All.
    const outcome area_s_all{{{2, 3}, {0, 1, 2, 3}}, true, "area", {"South", "All"}};
    return {
        {"several_variables", "selvalues",
         var_sections({{"1", "3"}, {"2", "3"}, {"1", "2"}, {"1", "2", "3", "4", "5"}}),
         {keep({1, 3}), keep({2, 3}), keep({1, 2}), keep_all(5)}, 0, "", {}, "ages"},
        {"elimination_sums_a_variable", "selvalues",
         var_sections({{"ELIM"}, {"1", "2", "3"}, {"1"}, {"2", "4"}}),
         {summed(4), keep_all(3), keep({1}), keep({2, 4})}, 0, "", {}, "ages"},
        {"elimination_takes_the_elimination_value", "selvalues",
         var_sections({{"2", "4"}, {"3"}, {"ELIM"}, {"5"}}),
         {keep({2, 4}), keep({3}), eliminated_to(2), keep({5})}, 0, "", {}, "ages"},
        {"elim_before_a_number_keeps_its_place", "selvalues",
         var_sections({{"ELIM", "3"}, {"1"}, {"1", "2", "3"}, {"1"}}),
         {keep({3}), keep({1}), keep_all(3), keep({1})}, 0, "", {}, "ages"},
        {"value_range", "selvalues", var_sections({{"2", "3", "4"}, {"1", "2"}, {"2"}, {"2", "3", "4"}}),
         {keep({2, 3, 4}), keep({1, 2}), keep({2}), keep({2, 3, 4})}, 0, "", {}, "ages"},
        {"fewer_variables_than_the_table", "selvalues", var_sections({{"1"}, {"2", "3"}}),
         {keep({1}), keep({2, 3}), eliminated_to(2), summed(5)}, 0, "", {}, "ages"},
        {"time_option_last_period", "selvalues",
         "TimeOpt=1\n" + var_sections({{"1", "2"}, {"1"}, {"1", "2"}, {"1"}}),
         {keep({1, 2}), keep({1}), keep({1, 2}), keep({5})}, 0, "", {}, "ages"},
        {"time_option_last_periods", "selvalues",
         "TimeOpt=2\n" + var_sections({{"1", "2"}, {"1"}, {"1", "2"}, {"x", "y", "z"}}),
         {keep({1, 2}), keep({1}), keep({1, 2}), keep({3, 4, 5})}, 0, "", {}, "ages"},
        {"time_option_from_a_period", "selvalues",
         "TimeOpt=3\n" + var_sections({{"4"}, {"2"}, {"3"}, {"2"}}),
         {keep({4}), keep({2}), keep({3}), keep({2, 3, 4, 5})}, 0, "", {}, "ages"},
        {"secrecy", "selvalues", var_sections({{"1", "2", "3", "4"}, {"1", "2", "3"}, {"1", "2"}, {"1", "2"}},
                                                  "Secrecy=1\n"),
         {keep_all(4), keep_all(3), keep({1, 2}), keep({1, 2})}, 1, "", {}, "ages"},
        {"description_dropped", "selvalues", var_sections({{"1"}, {"1"}, {"1"}, {"1"}}),
         {keep({1}), keep({1}), keep({1}), keep({1})}, 0, "DESCRIPTION=\"Described\";\n", {}, "ages"},
        {"description_kept", "selvalues", "Descr=1\n" + var_sections({{"1"}, {"1"}, {"1"}, {"1"}}),
         {keep({1}), keep({1}), keep({1}), keep({1})}, 0, "DESCRIPTION=\"Described\";\n", {"Described"}, "ages"},
        {"description_default_keeps_it", "selvalues", var_sections({{"1"}, {"1"}, {"1"}, {"1"}}),
         {keep({1}), keep({1}), keep({1}), keep({1})}, 0,
         "DESCRIPTION=\"Described\";\nDESCRIPTIONDEFAULT=YES;\n", {"Described"}, "ages"},
        {"aggregation_by_a_value_set", "aggvalues",
         var_sections({{agg + "1,2"}, {"1", "3"}, {"1", "2"}, {"2", "3"}}),
         {area_ns, keep({1, 3}), keep({1, 2}), keep({2, 3})}, 0, "", {}, "ages", "areas"},
        {"aggregation_member_in_two_groups", "aggvalues",
         var_sections({{agg + "2,3"}, {"2"}, {"ELIM"}, {"1", "2", "3", "4", "5"}}),
         {area_s_all, keep({2}), eliminated_to(2), keep_all(5)}, 0, "", {}, "ages", "areas"},
        {"aggregation_file_gives_the_map", "aggvalues",
         var_sections({{agg + "1,2"}, {"1", "3"}, {"1", "2"}, {"2", "3"}}),
         {area_ns, keep({1, 3}), keep({1, 2}), keep({2, 3})}, 0, "", {}, "", "areas", true},
        {"selection_keeps_the_map", "selvalues", var_sections({{"2"}, {"1", "3"}, {"1"}, {"3"}}),
         {keep({2}), keep({1, 3}), keep({1}), keep({3})}, 0, "", {}, "", "regions", true},
        {"aggregation_keeps_map_by_name", "aggvalues",
         var_sections({{"ELIM"}, {"1", "2"}, {"1"}, {"1"}}),
         {summed(4), keep({1, 2}), keep({1}), keep({1})}, 0, "", {}, "ages"},
        {"aggregation_with_plain_selections", "aggvalues", var_sections({{"2"}, {"ELIM"}, {"3"}, {"5"}}),
         {keep({2}), summed(3), keep({3}), keep({5})}, 0, "", {}, ""},
    };
}

// Test names come from the case names. These must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Queries, ::testing::ValuesIn(query_cases()),
                         [](const auto& info) { return info.param.name; });

// --- Refusals -----------------------------------------------------------------

// A table of 17 variables of one value each.
std::string wide_table() {
    // v1 to v9 go in the stub and v10 to v17 in the heading. Each has one value, so the table has
    // one cell.
    std::vector<source_var> vars;
    for (int i = 1; i <= 17; ++i) vars.push_back({"v" + std::to_string(i), {"x"}, i > 9, -1, false, ""});
    const std::string path = dir() + "/wide.zt";
    write_bytes(path, table_text(vars));
    return path;
}

// The source table with a first cell token of 30 characters.
std::string long_token_table() {
    std::string text = table_text(source_vars());
    // The first cell is source_cell(0) = 0, a one-character token. It is replaced by thirty "1"s.
    text.replace(text.find("DATA=\n") + 6, 1, std::string(30, '1'));
    const std::string path = dir() + "/long_token.zt";
    write_bytes(path, text);
    return path;
}

// A header that the reader refuses (VALUES of a variable it does not have).
std::string bad_header_table() {
    const std::string path = dir() + "/bad_header.zt";
    // Declares variables a and b but gives VALUES for c.
    write_bytes(path, "MATRIX=\"B\";\nSTUB=\"a\";\nHEADING=\"b\";\nVALUES(\"c\")=\"x\";\nDATA=\n1;\n");
    return path;
}

// Gives the reader's own header code. A case with code -1 expects exactly this code.
int reader_code_of(const std::string& path) {
    zt_table t = new_table();
    platform::stream_ptr in;
    return open_and_read_header(path, in, t);
}

std::string unmatched_aggregation_file() {
    const std::string path = dir() + "/nomatch.agg";
    // The only group's member "nowhere" is not a value of region.
    write_bytes(path, "[Aggreg]\nName=area\n1=N\n[Aggtext]\n1=North\n[N]\n1=nowhere\n");
    return path;
}

struct refusal_case {
    std::string name;
    std::string function;
    std::string in;    // the input table
    std::string keys;  // the query after [Query] Function
    int code;          // -1: the reader's code of the input
    std::string reported_as;  // the name in the status line; "check" for the codes above 700
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<refusal_case> {};

// Each case must refuse the query with its code and status line, and must leave no output file.
TEST_P(Refusals, StatusLineAndExitCode) {
    const refusal_case& c = GetParam();
    const std::string out = dir() + "/" + c.name + ".out.zt";
    const std::string status = dir() + "/" + c.name + ".status";
    const std::string query =
        query_file(files_section(c.in, out, status) + "[Query]\nFunction=" + c.function + "\n" + c.keys);
    const int code = c.code == -1 ? reader_code_of(c.in) : c.code;
    // Ensures the input is really refused, so a case with code -1 cannot expect 0.
    ASSERT_GT(code, 0);
    const run_outcome run = run_zenrun(query, status);
    // The shell sees only the low eight bits of the exit code. For example, 400 shows as 144.
    EXPECT_EQ(run.exit_code, code % 256);
    EXPECT_EQ(run.status, "Error from " + c.reported_as + ": " + std::to_string(code));
    EXPECT_FALSE(platform::file_exists(out)) << "nothing is written";
}

std::vector<refusal_case> refusal_cases() {
    // The source and the aggregation file are written once, when the cases are built. The test
    // bodies run later.
    const std::string source = write_source("refusals.zt");
    const std::string agg = "A;" + aggregation_file() + ";";
    const std::string all_one = var_sections({{"1"}, {"1"}, {"1"}, {"1"}});
    return {
        {"no_variables_selvalues", "selvalues", source, "[Data]\nNoOfVar=0\n", batch_code::no_variables, "check"},
        {"no_variables_aggvalues", "aggvalues", source, "", batch_code::no_variables, "check"},
        {"number_past_the_values", "selvalues", source, var_sections({{"5"}, {"1"}, {"1"}, {"1"}}),
         batch_code::selection_outside_values, "check"},
        {"number_zero", "selvalues", source, var_sections({{"0"}, {"1"}, {"1"}, {"1"}}),
         batch_code::selection_outside_values, "check"},
        {"position_past_the_variables", "selvalues", source, var_sections({{"1"}, {"1"}, {"1"}, {"1"}, {"1"}}),
         batch_code::selection_outside_values, "check"},
        {"group_past_the_groups", "aggvalues", source, var_sections({{agg + "4"}, {"1"}, {"1"}, {"1"}}),
         batch_code::selection_outside_values, "check"},
        {"table_of_17_variables", "selvalues", wide_table(), var_sections({{"1"}}),
         batch_code::too_many_variables, "check"},
        {"choice_for_position_17", "selvalues", source,
         var_sections({{"1"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {"1"}}),
         batch_code::too_many_variables, "check"},
        {"nothing_selected", "selvalues", source, var_sections({{"ELIM"}, {"ELIM"}, {}, {"elim"}}),
         batch_code::nothing_selected, "check"},
        {"aggregation_string_in_selvalues", "selvalues", source, var_sections({{agg + "1,2"}}),
         batch_code::nothing_selected, "check"},
        {"time_option_past_the_periods", "selvalues", source,
         "TimeOpt=2\n" + var_sections({{"1"}, {"1"}, {"1"}, {"1", "1", "1", "1", "1", "1"}}),
         batch_code::time_option_outside, "check"},
        {"time_option_from_period_0", "aggvalues", source,
         "TimeOpt=3\n" + var_sections({{"1"}, {"1"}, {"1"}, {"0"}}), batch_code::time_option_outside, "check"},
        {"time_variable_past_NoOfVar", "selvalues", source, "TimeOpt=1\n" + var_sections({{"1"}, {"1"}, {"1"}}),
         batch_code::time_variable_not_selected, "check"},
        {"language_too_long", "selvalues", source, "ztlang=abcd\n" + all_one, batch_code::language_too_long,
         "check"},
        {"missing_input", "selvalues", dir() + "/none.zt", all_one, 400, "selvalues"},
        {"missing_input_with_time_option", "selvalues", dir() + "/none.zt", "TimeOpt=1\n" + all_one, 400,
         "selvalues"},
        {"unreadable_header", "aggvalues", bad_header_table(), all_one, -1, "aggvalues"},
        {"unreadable_header_with_time_option", "selvalues", bad_header_table(), "TimeOpt=1\n" + all_one, -1,
         "metain"},
        {"engine_gives_no_table", "selvalues", long_token_table(), all_one, 1, "selvalues"},
        {"aggregation_matches_nothing", "aggvalues", source,
         var_sections({{"A;" + unmatched_aggregation_file() + ";1"}, {"1"}, {"1"}, {"1"}}), 92, "aggvalues"},
        {"aggregation_without_a_chosen_group", "aggvalues", source, var_sections({{agg}, {"1"}, {"1"}, {"1"}}), 92,
         "aggvalues"},
        {"aggregation_file_missing", "aggvalues", source,
         var_sections({{"A;" + dir() + "/none.agg;1"}, {"1"}, {"1"}, {"1"}}), 400, "aggvalues"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusals, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& info) { return info.param.name; });

// Calls select_values and aggregate_values directly, without zenrun. Each refusal must return 400.
TEST(Output, UncreatableOrUnwritableOutputIsRefusedAndLeavesNoFile) {
    selvalues_args args;
    args.in = write_source("output_source.zt");
    args.selections = {"1,2", "1,2,3", "1,2", "1,2,3,4,5"};
    args.out = dir() + "/no/such/folder/out.zt";
    EXPECT_EQ(select_values(args), 400);

    // A disk that fills up during the write: the result is refused, and the
    // half-written table is not left to be read as a whole one.
    args.out = dir() + "/full_disk.zt";
    {
        // The limit holds only inside this block. The run after it writes without the limit.
        testing_support::file_size_limit limit(300);
        EXPECT_EQ(select_values(args), 400);
    }
    EXPECT_FALSE(platform::file_exists(args.out));
    EXPECT_EQ(select_values(args), 0);
    // A whole result above 300 bytes shows that the limit did cut the earlier write short.
    EXPECT_GT(read_bytes(args.out).size(), 300u) << "the limit stops the write midway";

    // An output that is the aggregation file would destroy it.
    aggvalues_args agg;
    agg.in = args.in;
    // The output path is the aggregation file itself. The run must refuse it, and the file's bytes
    // must be unchanged.
    agg.out = aggregation_file();
    agg.selections = {"A;" + agg.out + ";1", "1", "1", "1"};
    const std::string groups = read_bytes(agg.out);
    EXPECT_EQ(aggregate_values(agg), 400);
    EXPECT_EQ(read_bytes(agg.out), groups);
}

// A group's value carries the largest PRECISION of its members, so its
// sum keeps their digits: 1 + 0.5 is 1.5, not 2.
TEST(Aggregation, AGroupKeepsTheDigitsOfItsMembers) {
    const std::string in = dir() + "/digits.zt";
    write_bytes(in, "MATRIX=\"D\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"A\";\nTITLE=\"t\";\nCONTENTS=\"c\";\n"
                    "UNITS=\"u\";\nDECIMALS=0;\nSTUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"a\",\"b\";\n"
                    "VALUES(\"y\")=\"1\";\nPRECISION(\"r\",\"b\")=1;\nDATA=\n1 0.5;\n");
    const std::string agg = dir() + "/ab.agg";
    write_bytes(agg, "[Aggreg]\nName=g\n1=AB\n[Aggtext]\n1=both\n[AB]\n1=a\n2=b\n");
    const std::string out = dir() + "/digits.out.zt", status = dir() + "/digits.status";
    const run_outcome run = run_zenrun(
        query_file(files_section(in, out, status) + "[Query]\nFunction=aggvalues\n" +
                   var_sections({{"A;" + agg + ";1"}, {"1"}})),
        status);
    ASSERT_EQ(run.exit_code, 0) << run.status;
    read_back back = read_table(out);
    ASSERT_EQ(back.code, 0);
    ASSERT_EQ(back.table.variables.front().values.size(), 1u);
    // The group's precision is 1, the largest precision of its members a and b.
    EXPECT_EQ(back.table.variables.front().values.front().precision, 1);
    EXPECT_DOUBLE_EQ(back.table.data[0], 1.5);
}

// Replaces the calls behind both rows with lambdas that only store the parsed arguments. Only the
// reading of the keys is tested.
TEST(Dispatch, SelectionRowsPassTheirKeys) {
    dispatch_rows rows = dispatch_table();
    selvalues_args sel;
    aggvalues_args agg;
    find_export_row(rows, "selvalues")->call = call_with<operation_values>([&sel](const operation_values& v) {
        sel = selvalues_options(v);
        return 0;
    });
    find_export_row(rows, "aggvalues")->call = call_with<operation_values>([&agg](const operation_values& v) {
        agg = aggvalues_options(v);
        return 0;
    });
    const std::string keys = "ztlang=en\nClasscat=/sets\nDescr=1\n[Data]\nNoOfVar=2\nSecrecy=1\n"
                             "[Var1]\nValue1=2\nValue2=4\n[Texts]\nText1=and\nText2=by\n";
    const std::string head = "[Files]\nInfile=in.zt\nOutfile=out.zt\n[Query]\nFunction=";
    // "SelValues" in mixed case must still reach the selvalues row.
    ASSERT_EQ(run_query(query_file(head + "SelValues\n" + keys), rows), 0);
    ASSERT_EQ(run_query(query_file(head + "aggvalues\n" + keys), rows), 0);
    // Var1 gives "2,4". Var2 has no section, but NoOfVar=2 still gives it an empty entry.
    const value_selections chosen = {"2,4", ""};
    // The Texts lines come out as "and;by;;".
    EXPECT_EQ(sel, (selvalues_args{"in.zt", "out.zt", "and;by;;", chosen, 1, "en", 1}));
    EXPECT_EQ(agg, (aggvalues_args{"in.zt", "out.zt", "and;by;;", "/sets", chosen, 1, "en", 1}));
}

// --- XML steps ----------------------------------------------------------------

std::string xml_variable(int order, const std::string& name, const std::vector<std::string>& values,
                         const std::string& aggregation = {}) {
    std::string v = "<variable order=\"" + std::to_string(order) + "\" name=\"" + name + "\">\n";
    if (!aggregation.empty()) v += "<aggreg>" + aggregation + "</aggreg>\n";
    v += "<values>\n";
    int n = 0;
    for (const std::string& value : values) {
        v += "<value order=\"" + std::to_string(++n) + "\">" + value + "</value>\n";
    }
    return v + "</values>\n</variable>\n";
}

std::string xml_step(int n, const std::string& function, const std::string& in, const std::string& out,
                     const std::string& status, const std::string& options) {
    return "<ztquery step=\"" + std::to_string(n) + "\">\n<function>" + function + "</function>\n<infile>" + in +
           "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" + status + "</errorfile>\n" + options +
           "</ztquery>\n";
}

TEST(XmlSteps, SelectionAndAggregationWriteTheirSums) {
    const std::string in = write_source("xml_source.zt");
    const std::string selected = dir() + "/xml_selected.zt";
    const std::string aggregated = dir() + "/xml_aggregated.zt";
    const std::string status1 = dir() + "/xml1.status", status2 = dir() + "/xml2.status";
    const std::string selection = "<noofvar>4</noofvar>\n" + xml_variable(1, "region", {"r1", "r3"}) +
                                  xml_variable(2, "age", {"*"}) + xml_variable(3, "sex", {"elimination"}) +
                                  xml_variable(4, "year", {"2002", "2003"});
    const std::string aggregation = "<noofvar>4</noofvar>\n" + xml_variable(1, "region", {"1", "2"}, aggregation_file()) +
                                    xml_variable(2, "age", {"a2"}) + xml_variable(3, "sex", {"men", "women"}) +
                                    xml_variable(4, "year", {"*"});
    const std::string query = dir() + "/steps.xml";
    write_bytes(query, "<?xml version=\"1.0\"?>\n<ztqueries>\n" +
                           xml_step(1, "selection", in, selected, status1, selection) +
                           xml_step(2, "aggregation", in, aggregated, status2, aggregation) + "</ztqueries>\n");
    // Removes any old status file, so a status left by an earlier run cannot pass the check.
    platform::remove_file(status1);
    ASSERT_EQ(run_query(query), 0);
    EXPECT_EQ(read_bytes(status1), "selection ended OK ");
    EXPECT_EQ(read_bytes(status2), "aggregation ended OK ");

    const std::vector<source_var> vars = source_vars();
    read_back first = read_table(selected);
    ASSERT_EQ(first.code, 0);
    // Expects r1 and r3, all three ages, sex at "total", and years 2002 and 2003.
    expect_cells(expected_cells(vars, {keep({1, 3}), keep_all(3), eliminated_to(2), keep({2, 3})}, 0), first.table,
                 "selection step");
    read_back second = read_table(aggregated);
    ASSERT_EQ(second.code, 0);
    ASSERT_FALSE(second.table.variables.empty());
    EXPECT_EQ(second.table.variables[0].name, "area");
    const outcome area{{{0, 1}, {2, 3}}, true, "area", {"North", "South"}};
    // Expects groups North and South, age a2 only, men and women, and all five years.
    expect_cells(expected_cells(vars, {area, keep({2}), keep({1, 2}), keep_all(5)}, 0), second.table,
                 "aggregation step");
}

// A step names the nameless variable by the header's unit text, by its
// label "$$SORT" or by an empty name: selection, aggregation, calculation
// and value order each run on it, and the result's cells are those computed
// from the source's. A selection of one of its values makes that value the
// UNITS of a result without it.
TEST(XmlSteps, TheNamelessVariableByTheUnitTextSortOrAnEmptyName) {
    // The nameless variable is written with the label "$$SORT" as its stub name.
    const std::vector<source_var> vars = {
        {"$$SORT", {"apples", "pears", "plums"}, false, -1, false, ""},
        {"region", {"r1", "r2", "r3", "r4"}, false, -1, false, ""},
        {"year", {"2001", "2002", "2003", "2004", "2005"}, true, -1, true, ""},
    };
    const std::string in = dir() + "/xml_nameless.zt";
    write_bytes(in, table_text(vars));
    const std::string header = "<text id=\"and\">and</text>\n<text id=\"by\">by</text>\n"
                               "<text id=\"dist\">of</text>\n<text id=\"unit\">fruit</text>\n";
    const outcome area{{{0, 1}, {2, 3}}, true, "area", {"North", "South"}};
    // The new value "both" sums apples and pears and is expected third, before plums.
    const outcome with_both{{{0}, {1}, {0, 1}, {2}}, true, "", {"apples", "pears", "both", "plums"}};
    // Expects the values in code order: plums, apples, pears.
    const outcome reordered{{{2}, {0}, {1}}, true, "", {"plums", "apples", "pears"}};
    struct nameless_step {
        std::string function;
        std::string options;  // NAME stands for the name of the nameless variable
        std::vector<outcome> outcomes;
        std::string units;  // of the result
    };
    const std::vector<nameless_step> steps = {
        {"selection",
         "<noofvar>3</noofvar>\n" + xml_variable(1, "NAME", {"pears"}) + xml_variable(2, "region", {"r2", "r4"}) +
             xml_variable(3, "year", {"2002", "2004"}),
         {eliminated_to(1), keep({2, 4}), keep({2, 4})}, "pears"},
        {"aggregation",
         "<noofvar>3</noofvar>\n" + xml_variable(1, "NAME", {"*"}) +
             xml_variable(2, "region", {"1", "2"}, aggregation_file()) + xml_variable(3, "year", {"*"}),
         {keep_all(3), area, keep_all(5)}, ""},
        {"calculation",
         "<operation>sum</operation>\n<includeexclude>incl</includeexclude>\n<newvalue>both</newvalue>\n"
         "<order>1</order>\n<variable name=\"NAME\">\n<values>\n<value order=\"1\">apples</value>\n"
         "<value order=\"2\">pears</value>\n</values>\n</variable>\n",
         {with_both, keep_all(4), keep_all(5)}, ""},
        {"valueorder",
         "<variable name=\"NAME\">\n<values>\n<value order=\"1\" code=\"3\">plums</value>\n"
         "<value order=\"2\" code=\"1\">apples</value>\n<value order=\"3\" code=\"2\">pears</value>\n"
         "</values>\n</variable>\n",
         {reordered, keep_all(4), keep_all(5)}, ""},
    };
    // The header's unit text is "fruit". The same four steps run with each of the three names.
    for (const char* name : {"fruit", "$$SORT", ""}) {
        std::string query = "<?xml version=\"1.0\"?>\n<ztqueries>\n" + header;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            std::string options = steps[k].options;
            // Replaces every "NAME". With the empty name, each NAME becomes an empty name="".
            for (std::size_t at; (at = options.find("NAME")) != std::string::npos;) options.replace(at, 4, name);
            const std::string n = std::to_string(k + 1);
            query += xml_step(static_cast<int>(k + 1), steps[k].function, in, dir() + "/xml_nameless" + n + ".zt",
                              dir() + "/xml_nameless" + n + ".status", options);
        }
        const std::string path = dir() + "/nameless.xml";
        write_bytes(path, query + "</ztqueries>\n");
        EXPECT_EQ(run_query(path), 0) << name;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const nameless_step& step = steps[k];
            SCOPED_TRACE(std::string(name) + " " + step.function);
            const std::string n = std::to_string(k + 1);
            EXPECT_EQ(read_bytes(dir() + "/xml_nameless" + n + ".status"), step.function + " ended OK ");
            read_back result = read_table(dir() + "/xml_nameless" + n + ".zt");
            if (result.code != 0) {
                ADD_FAILURE() << "no result table";
                continue;
            }
            const outcome& first = step.outcomes[0];
            // Three variables when the nameless one is kept. Two when its selection drops it.
            ASSERT_EQ(result.table.variables.size(), first.kept ? 3u : 2u);
            if (first.kept) {
                const zt_variable& nameless = result.table.variables[0];
                // The nameless variable must still have no name in the result, whichever name the
                // step used.
                EXPECT_FALSE(nameless.name.has_value());
                std::vector<std::string> texts = first.texts;
                if (texts.empty()) {
                    for (const auto& part : first.parts) texts.push_back(vars[0].values[static_cast<std::size_t>(part[0])]);
                }
                EXPECT_EQ(testing_support::texts_of(nameless), texts);
            } else {
                EXPECT_EQ(result.table.units, step.units);
            }
            // The cells of each step are checked against the sums expected_cells computes from the
            // source.
            expect_cells(expected_cells(vars, step.outcomes, 0), result.table, step.function);
        }
    }
}

}  // namespace
