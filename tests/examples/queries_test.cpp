// The example queries of examples/, each run by the built zenrun in a copy
// of the folder, as a newcomer runs them. Their outputs are read back by
// readers no one here wrote (xlrd, python's csv, npm's edifact), or, for a
// written table file, by python on its own (tests/opslib/ztcheck.py's
// statement reader), and compared with values computed here from the input
// tables as python reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "support/csv_readers.h"
#include "support/edifact_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"
#include "support/xls_readers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::split_on;

// A cell: a number, or the symbol written in its place.
using cell = std::variant<double, std::string>;

// A table file as python reads it.
struct table_read {
    // These hold the variable names of the STUB and HEADING lines in order, the values and codes
    // of each variable keyed by its name, and UNITS without its quotes. Data holds the cells in
    // file order.
    std::vector<std::string> stub, heading;
    std::map<std::string, std::vector<std::string>> values, codes;
    std::string units;
    std::vector<cell> data;
};

// Python runs this with the folder of ztcheck.py, the table's path and strict or loose, and prints
// one tab-separated line per kind, its first field naming the kind. A float cell is printed with
// repr, so std::stod reads back the same double. A symbol is printed after a lone double quote,
// which tells it apart from a number.
constexpr const char* reader_script = R"(import sys
sys.path.insert(0, sys.argv[1])
from ztcheck import Table
t = Table(sys.argv[2], sys.argv[3] == 'strict')
print('\t'.join(['STUB'] + t.stub))
print('\t'.join(['HEADING'] + t.heading))
for kind, lists in (('VALUES', t.values), ('CODES', t.codes)):
    for name, items in lists.items():
        print('\t'.join([kind, name] + items))
print('UNITS\t' + dict(t.stmts).get('UNITS', '').strip('"'))
print('\t'.join(['DATA'] + [repr(c) if isinstance(c, float) else '"' + c for c in t.data]))
)";

// strict: a table file this system wrote (ANSI, CR LF line ends).
table_read read_table(const std::string& path, bool strict) {
    std::string out;
    // A failed python run is reported but does not stop the test: the lines parsed are whatever
    // python printed, so the table may come back partly or wholly empty.
    const int rc = testing_support::run_python(
        "ztread", reader_script,
        testing_support::quoted(ZEN_SOURCE_DIR "/tests/opslib") + " " + testing_support::quoted(path) +
            (strict ? " strict" : " loose"),
        out);
    EXPECT_EQ(rc, 0) << "python cannot read " << path << ":\n" << out;
    table_read t;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // The first field names the kind and is dropped. For VALUES and CODES the next field is
        // the variable's name and is dropped too. A line of any other kind is ignored.
        std::vector<std::string> f = split_on(line, '\t');
        const std::string kind = f.front();
        f.erase(f.begin());
        if (kind == "STUB") t.stub = f;
        if (kind == "HEADING") t.heading = f;
        if (kind == "UNITS") t.units = f.front();
        if (kind == "VALUES" || kind == "CODES") {
            const std::string name = f.front();
            f.erase(f.begin());
            (kind == "VALUES" ? t.values : t.codes)[name] = f;
        }
        if (kind == "DATA") {
            for (const std::string& c : f) {
                // A leading quote marks a symbol, kept without it: the field "- becomes the symbol
                // -, while the field 1234.0 becomes the number 1234.0.
                if (c.starts_with("\"")) {
                    t.data.emplace_back(c.substr(1));
                } else {
                    t.data.emplace_back(std::stod(c));
                }
            }
        }
    }
    return t;
}

// The sum of cells; a symbol among them is the result.
cell sum(const std::vector<cell>& cells) {
    double total = 0;
    for (const cell& c : cells) {
        // This returns at the first symbol without reading further: {1200.0, "-", 300.0} gives
        // "-". An empty list sums to 0.
        if (const auto* symbol = std::get_if<std::string>(&c)) return *symbol;
        total += std::get<double>(c);
    }
    return total;
}

// The counts must match first. A number is then compared with a number within tolerance, where the
// default 0 asks for equality, and a symbol with the same symbol. A cell of the other kind stops
// the test at its index.
void expect_cells(const std::vector<cell>& got, const std::vector<cell>& want, double tolerance = 0) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        ASSERT_EQ(got[i].index(), want[i].index());
        if (want[i].index() == 0) {
            EXPECT_NEAR(std::get<double>(got[i]), std::get<double>(want[i]), tolerance);
        } else {
            EXPECT_EQ(std::get<std::string>(got[i]), std::get<std::string>(want[i]));
        }
    }
}

// population.zt: region (4 values) and sex (2) in STUB, year (3) in HEADING.
struct population {
    // This is read loose from the examples folder itself, not from the copy. Cells run year
    // fastest, then sex, then region: at(1, 1, 2) is (1*2+1)*3+2 = 11. at() throws beyond the
    // data.
    table_read t = read_table(testing_support::example("population.zt"), false);
    const cell& at(int region, int sex, int year) const {
        return t.data.at(static_cast<std::size_t>((region * 2 + sex) * 3 + year));
    }
};

// Each test gets its own fresh copy of the examples folder and its own read of population.zt. A
// query runs inside that copy, and its outputs are read back from there.
class ExampleQueries : public ::testing::Test {
protected:
    // A copy of examples/ in which the queries run and write.
    void SetUp() override {
        dir = testing_support::scratch_dir("example_queries");
        // Only the folder's regular files are copied; subfolders are left out.
        for (const fs::directory_entry& e : fs::directory_iterator(ZEN_EXAMPLES)) {
            if (e.is_regular_file()) fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
        }
    }

    // Runs zenrun on the query in the folder; its exit code, with what it
    // said on standard error and left on standard output in `said`.
    int run(const std::string& query, std::string& said) {
        const char* program = std::getenv("ZEN_ZENRUN");
        EXPECT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
        // Without ZEN_ZENRUN the failure is reported and -1 returned, which no check for 0
        // accepts.
        if (program == nullptr) return -1;
        // Standard error is joined to standard output, so said holds both. The query name is
        // passed without quotes.
        return run_command("cd '" + dir + "' && '" + program + "' " + query + " 2>&1", said);
    }

    // Runs the query, which must end OK and say so in its status file.
    void run_ok(const std::string& query, const std::string& status, const std::string& function) {
        std::string said;
        ASSERT_EQ(run(query, said), 0) << said;
        // A clean run prints nothing at all.
        EXPECT_EQ(said, "");
        // The status file holds the function's name and " ended OK " with its trailing space, and
        // nothing else.
        EXPECT_EQ(read_bytes(dir + "/" + status), function + " ended OK ");
    }

    std::string dir;
    population in;
};

TEST_F(ExampleQueries, ExcelWorksheetHoldsEveryCell) {
    run_ok("excel.ini", "population-xls.status", "excel");
    const xls_readers::xls_cells cells = xls_readers::xlrd_cells(dir + "/population.xls");
    // The heading row holds the years; a row per region and sex below it.
    int heading_row = -1, first_column = -1;
    for (const auto& [place, c] : cells) {
        // The heading row is found by the text cell (xlrd type 1) holding 2021. That cell gives
        // both the row and the column of the first year. If several cells match, the last one
        // found wins.
        if (c.type == 1 && c.value == "2021") std::tie(heading_row, first_column) = place;
    }
    ASSERT_GE(heading_row, 0);
    for (int y = 0; y < 3; ++y) {
        const auto it = cells.find({heading_row, first_column + y});
        ASSERT_NE(it, cells.end());
        EXPECT_EQ(it->second.value, in.t.values["year"][static_cast<std::size_t>(y)]);
    }
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 2; ++s) {
            // Rows follow the data order, region then sex: region 2, sex 1 is heading_row + 6. The
            // sex label stands just left of the first year, and the region label only in column 0
            // of its first row.
            const int row = heading_row + 1 + r * 2 + s;
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(cells.at({row, first_column - 1}).value, in.t.values["sex"][static_cast<std::size_t>(s)]);
            if (s == 0) {
                EXPECT_EQ(cells.at({row, 0}).value, in.t.values["region"][static_cast<std::size_t>(r)]);
            }
            for (int y = 0; y < 3; ++y) {
                const auto it = cells.find({row, first_column + y});
                ASSERT_NE(it, cells.end());
                const cell& want = in.at(r, s, y);
                // A number must be a numeric cell (type 2) of the same value; a symbol must be a
                // text cell holding it.
                if (want.index() == 0) {
                    EXPECT_EQ(it->second.type, 2);
                    EXPECT_EQ(it->second.number(), std::get<double>(want));
                } else {
                    EXPECT_EQ(it->second, (xls_readers::xls_cell{1, std::get<std::string>(want)}));
                }
            }
        }
    }
}

TEST_F(ExampleQueries, SelectionKeepsTwoRegionsOfOneYearSummedOverSex) {
    run_ok("selection.ini", "selection.status", "selvalues");
    const table_read out = read_table(dir + "/north-south-2023.zt", true);
    EXPECT_EQ(out.stub, std::vector<std::string>{"region"});
    EXPECT_EQ(out.heading, std::vector<std::string>{"year"});
    EXPECT_EQ(out.values.at("region"), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(out.values.at("year"), std::vector<std::string>{"2023"});
    // Regions 0 and 2 (North and South) and year index 2 (2023) are kept. Each cell sums men and
    // women, and a symbol in either becomes the cell.
    expect_cells(out.data, {sum({in.at(0, 0, 2), in.at(0, 1, 2)}), sum({in.at(2, 0, 2), in.at(2, 1, 2)})});
}

TEST_F(ExampleQueries, AggregationSumsTheRegionsIntoTheGroupsOfItsFile) {
    run_ok("aggregation.ini", "aggregation.status", "aggvalues");
    const table_read out = read_table(dir + "/areas.zt", true);
    EXPECT_EQ(out.stub, (std::vector<std::string>{"area", "sex"}));
    EXPECT_EQ(out.values.at("area"), (std::vector<std::string>{"Mainland", "Islands"}));
    EXPECT_EQ(out.values.at("sex"), in.t.values["sex"]);
    std::vector<cell> want;
    // Mainland gathers regions 0 to 2 and Islands region 3. Cells are built area, then sex, then
    // year, matching the written order.
    for (const std::vector<int>& members : std::vector<std::vector<int>>{{0, 1, 2}, {3}}) {
        for (int s = 0; s < 2; ++s) {
            for (int y = 0; y < 3; ++y) {
                std::vector<cell> cells;
                for (int r : members) cells.push_back(in.at(r, s, y));
                want.push_back(sum(cells));
            }
        }
    }
    expect_cells(out.data, want);
}

TEST_F(ExampleQueries, CalculationAddsTheSexesIntoANewValue) {
    run_ok("calculation.ini", "calculation.status", "calcvalues");
    const table_read out = read_table(dir + "/with-total.zt", true);
    EXPECT_EQ(out.values.at("region"), in.t.values["region"]);
    EXPECT_EQ(out.values.at("sex"), (std::vector<std::string>{"men", "women", "total"}));
    std::vector<cell> want;
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 3; ++s) {
            // The new value total comes third after men and women, so each region and year gives
            // three cells. The first two are copied and the third is their sum.
            for (int y = 0; y < 3; ++y) want.push_back(s < 2 ? in.at(r, s, y) : sum({in.at(r, 0, y), in.at(r, 1, y)}));
        }
    }
    expect_cells(out.data, want);
}

TEST_F(ExampleQueries, FileCalculationMultipliesByItsConstant) {
    run_ok("filecalc.ini", "filecalc.status", "filecalc");
    const table_read out = read_table(dir + "/thousands.zt", true);
    EXPECT_EQ(out.values, in.t.values);
    EXPECT_EQ(out.units, in.t.units);
    std::vector<cell> want;
    // Symbols pass unchanged and numbers are scaled by 0.001. A tolerance of 0.0005 is half the
    // third decimal, so 1234.4 may be written as 1.234.
    for (const cell& c : in.t.data) want.push_back(c.index() == 0 ? cell(std::get<double>(c) * 0.001) : c);
    // Written with the three decimals of the constant.
    expect_cells(out.data, want, 0.0005);
}

TEST_F(ExampleQueries, TimeSplitMakesYearsAndQuartersOfTheSameCells) {
    run_ok("timesplit.ini", "timesplit.status", "splitquarters");
    // The input of the split is another example table, read loose like population.zt.
    const table_read source = read_table(dir + "/quarters.zt", false);
    // The split copies the table's other statements as they stand.
    const table_read out = read_table(dir + "/years-quarters.zt", false);
    EXPECT_EQ(out.stub, source.stub);
    EXPECT_EQ(out.heading, (std::vector<std::string>{"year", "quarter of year"}));
    EXPECT_EQ(out.values.at("year"), (std::vector<std::string>{"2022", "2023"}));
    EXPECT_EQ(out.values.at("quarter of year"), (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"}));
    EXPECT_EQ(out.values.count("quarter"), 0u);
    // Each quarter of the source becomes a year and quarter pair, so the source needs four
    // quarters per year. The cells keep their order unchanged.
    EXPECT_EQ(source.values.at("quarter").size(), out.values.at("year").size() * 4);
    expect_cells(out.data, source.data);
}

TEST_F(ExampleQueries, XmlQueryOfTwoStepsWritesTheSelectionAsAMatrix) {
    std::string said;
    ASSERT_EQ(run("two-steps.xml", said), 0) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(read_bytes(dir + "/step1.status"), "selection ended OK ");
    EXPECT_EQ(read_bytes(dir + "/step2.status"), "prnmatrix ended OK ");
    // Step 2 writes ;-separated rows, which python reads as cp1252.
    const csv_readers::rows rows = csv_readers::python_csv(dir + "/regions-2023.csv", ";", "cp1252");
    // Six rows cover three regions by two sexes. Row r*2+s holds region, sex and that region and
    // sex's 2023 value (year index 2).
    ASSERT_EQ(rows.size(), 6u);
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 2; ++s) {
            const std::vector<std::string>& row = rows[static_cast<std::size_t>(r * 2 + s)];
            ASSERT_EQ(row.size(), 3u);
            EXPECT_EQ(row[0], in.t.values["region"][static_cast<std::size_t>(r)]);
            EXPECT_EQ(row[1], in.t.values["sex"][static_cast<std::size_t>(s)]);
            EXPECT_EQ(std::stod(row[2]), std::get<double>(in.at(r, s, 2)));
        }
    }
}

TEST_F(ExampleQueries, GesmesMessageHoldsASeriesPerRegionAndSex) {
    run_ok("gesmes.ini", "gesmes.status", "gesmes");
    // Each ARR segment is one series: eight for 4 regions by 2 sexes, in data order.
    const std::vector<edifact_readers::segment> segments = edifact_readers::read(dir + "/population.ges");
    std::vector<const edifact_readers::segment*> series;
    for (const edifact_readers::segment& s : segments) {
        if (s.name == "ARR") series.push_back(&s);
    }
    ASSERT_EQ(series.size(), 8u);
    for (int r = 0; r < 4; ++r) {
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE("series " + std::to_string(r * 2 + s));
            const edifact_readers::segment& arr = *series[static_cast<std::size_t>(r * 2 + s)];
            // The key (the region's code, the sex), the periods, then an
            // observation with its status and confidentiality a period.
            ASSERT_EQ(arr.elements.size(), 4u);
            // Element 1 holds the key, the periods and the first observation. Index 1 is the
            // region's code, 2 the sex, 3 the years joined, and from index 5 the first
            // observation's three parts. Years 2021 and later come as whole elements.
            const std::vector<std::string>& head = arr.elements[1];
            ASSERT_EQ(head.size(), 8u);
            EXPECT_EQ(head[1], in.t.codes["region"][static_cast<std::size_t>(r)]);
            EXPECT_EQ(head[2], in.t.values["sex"][static_cast<std::size_t>(s)]);
            EXPECT_EQ(head[3], "20212023");
            for (int y = 0; y < 3; ++y) {
                const std::vector<std::string> observation =
                    y == 0 ? std::vector<std::string>(head.begin() + 5, head.end())
                           : arr.elements[static_cast<std::size_t>(y + 1)];
                ASSERT_EQ(observation.size(), 3u);
                const cell& want = in.at(r, s, y);
                // A number keeps its value and status A. A symbol cell writes - in its place, and
                // its status is not checked.
                if (want.index() == 0) {
                    EXPECT_EQ(std::stod(observation[0]), std::get<double>(want));
                    EXPECT_EQ(observation[1], "A");  // [Gesmes] ObsStatus
                } else {
                    EXPECT_EQ(observation[0], "-");  // a missing observation
                }
                EXPECT_EQ(observation[2], "F");  // [Gesmes] Conf
            }
        }
    }
}

}  // namespace
