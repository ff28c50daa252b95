// Graph files, TAB matrices and relational tables: their lines byte for
// byte on small tables, read back by python's csv module and LibreOffice
// with the values compared, every named table, the failures that leave no
// file, the export through zenrun and through the zenops library.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "exports/frame/frame.h"
#include "exports/graph/graph.h"
#include "platform/stream.h"
#include "support/csv_readers.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/tab_readers.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

const std::string slot_symbols = "s1;s2;s3;s4;s5;s6;s7;nil";

std::string dir() {
    static std::string d = scratch_dir("graph");
    return d;
}

// A table file made for one test; every cell of data ends with a blank.
std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, "MATRIX=\"G\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"Persons\";"
                      "UNITS=\"u\";" +
                          statements + "DATA=\n" + data + ";\n");
    return path;
}

// STUB region {A,B} x sex {x,y}, HEADING h1 {a,b} x h2 {x,y}; row A y holds
// a "." and a "-"; a data note on the cells of row A x.
std::string grid() {
    return table_file("grid.zt",
                      "DECIMALS=1;STUB=\"region\",\"sex\";HEADING=\"h1\",\"h2\";"
                      "VALUES(\"region\")=\"A\",\"B\";VALUES(\"sex\")=\"x\",\"y\";"
                      "VALUES(\"h1\")=\"a\",\"b\";VALUES(\"h2\")=\"x\",\"y\";"
                      "DATANOTECELL(\"A\",\"x\",\"*\",\"*\")=\"n)\";",
                      "1 2 3 4 \n\".\" \"-\" 5.5 6 \n7 8 9 10 \n11 12 13 14 ");
}

struct args : graph_options {
    args(std::string in_, std::string out_) {
        in = std::move(in_);
        out = std::move(out_);
        decimalpoint = ".";
        iteration = 1;
        symbols = slot_symbols;
    }
};

int run_utgraph(const graph_options& a) {
    return utgraph(a.in.c_str(), a.out.c_str(), a.decimalpoint.c_str(), a.textdelim.c_str(), a.iteration,
                   a.symbols.c_str(), a.rounding, a.noteplace);
}

int run_reltable(const graph_options& a) {
    return RelTable(a.in.c_str(), a.out.c_str(), a.decimalpoint.c_str(), a.textdelim.c_str(), a.iteration,
                    a.symbols.c_str(), a.rounding, a.noteplace);
}

TEST(GraphFiles, TheOutputNameChoosesTheFile) {
    const std::string in = grid();
    struct name_case {
        std::string out;
        int code;
        bool matrix;  // the matrix was written
    };
    const std::vector<name_case> cases = {
        {"t.gra", 0, false}, {"t.mtx", 0, true},   {"t.txt", 0, true}, {"t.GRA", 400, false},
        {"t.csv", 400, false}, {"a", 400, false}, {"", 400, false},
    };
    std::string matrix;
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir() + "/names/" + c.out;
        fs::create_directories(dir() + "/names");
        args a(in, c.out.empty() ? std::string() : out);
        EXPECT_EQ(run_utgraph(a), c.code);
        EXPECT_EQ(fs::exists(out) && !fs::is_directory(out), c.code == 0);
        if (c.matrix) {
            if (matrix.empty()) matrix = read_bytes(out);
            EXPECT_EQ(read_bytes(out), matrix) << "txt and mtx give one matrix";
        }
    }
    EXPECT_EQ(read_bytes(dir() + "/names/t.gra").substr(0, 1), "\t");
    EXPECT_EQ(matrix.substr(0, 7), "region\t");

    // An input starting with '*' is none: 0 and nothing written.
    for (const char* out : {"star.gra", "star.mtx", "star.csv"}) {
        args a("*", dir() + "/" + out);
        EXPECT_EQ(run_utgraph(a), 0);
        EXPECT_EQ(run_reltable(a), 0);
        EXPECT_FALSE(fs::exists(a.out)) << out;
    }
}

TEST(GraphFiles, LinesOfTheThreeFiles) {
    const std::string in = grid();
    struct line_case {
        std::string name;
        std::string out;
        bool relational;
        int iteration;
        std::string textdelim;
        int noteplace;
        std::string expected;
    };
    const std::string graph_head = "\ta, x\ta, y\tb, x\tb, y\r\n";
    const std::string matrix_head = "region\tsex\t\xA0" "a\t\t\xA0" "b\t\r\n\t\t\xA0x\t\xA0y\t\xA0x\t\xA0y\r\n";
    const std::vector<line_case> cases = {
        // Markers and "-" as 0, no data-note marker, the stub texts joined by "#".
        {"graph, every label", "g1.gra", false, 1, "", 0,
         graph_head + "A#x\t1.0\t2.0\t3.0\t4.0\r\nA#y\t0\t0\t5.5\t6.0\r\nB#x\t7.0\t8.0\t9.0\t10.0\r\n"
                      "B#y\t11.0\t12.0\t13.0\t14.0\r\n"},
        // An outer text on its group's first row only; its separator stays.
        {"graph, labels once", "g0.gra", false, 0, "", 0,
         graph_head + "A#x\t1.0\t2.0\t3.0\t4.0\r\n#y\t0\t0\t5.5\t6.0\r\nB#x\t7.0\t8.0\t9.0\t10.0\r\n"
                      "#y\t11.0\t12.0\t13.0\t14.0\r\n"},
        {"matrix, every label, markers after", "m1.mtx", false, 1, "", 0,
         matrix_head + "A\tx\t1.0n)\t2.0n)\t3.0n)\t4.0n)\r\nA\ty\ts1\tnil\t5.5\t6.0\r\n"
                       "B\tx\t7.0\t8.0\t9.0\t10.0\r\nB\ty\t11.0\t12.0\t13.0\t14.0\r\n"},
        {"matrix, labels once, markers before", "m0.mtx", false, 0, "", 1,
         matrix_head + "A\tx\tn)1.0\tn)2.0\tn)3.0\tn)4.0\r\n\ty\ts1\tnil\t5.5\t6.0\r\n"
                       "B\tx\t7.0\t8.0\t9.0\t10.0\r\n\ty\t11.0\t12.0\t13.0\t14.0\r\n"},
        // The marker alone; a number without one is written as nothing.
        {"matrix, markers alone, text delimiters", "m2.mtx", false, 1, "'", 2,
         "region\tsex\t'\xA0" "a'\t\t'\xA0" "b'\t\r\n\t\t'\xA0x'\t'\xA0y'\t'\xA0x'\t'\xA0y'\r\n"
         "A\tx\tn)\tn)\tn)\tn)\r\nA\ty\ts1\tnil\t\t\r\nB\tx\t\t\t\t\r\nB\ty\t\t\t\t\r\n"},
        // The graph file's column labels in the header, each followed by a
        // TAB; every label in full whatever iteration says.
        {"relational", "r.tab", true, 0, "'", 0,
         "region\tsex" + graph_head.substr(0, graph_head.size() - 2) + "\t\r\nA\tx\t1.0n)\t2.0n)\t3.0n)\t4.0n)\r\nA\ty\ts1\tnil\t5.5\t6.0\r\n"
         "B\tx\t7.0\t8.0\t9.0\t10.0\r\nB\ty\t11.0\t12.0\t13.0\t14.0\r\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        args a(in, dir() + "/" + c.out);
        a.iteration = c.iteration;
        a.textdelim = c.textdelim;
        a.noteplace = c.noteplace;
        ASSERT_EQ(c.relational ? run_reltable(a) : run_utgraph(a), 0);
        EXPECT_EQ(read_bytes(a.out), c.expected);
    }
    // The graph file writes no notes index; the matrix does.
    EXPECT_FALSE(fs::exists(dir() + "/g1notes.txt"));
    EXPECT_TRUE(fs::exists(dir() + "/m1notes.txt"));
}

TEST(GraphFiles, CodeColumnsSpansAndTablesWithoutStub) {
    struct layout_case {
        std::string name;
        std::string statements;
        std::string data;
        bool relational;
        std::string expected;
    };
    const std::string coded = "DECIMALS=0;STUB=\"region\",\"sex\";HEADING=\"year\";"
                              "VALUES(\"region\")=\"North\",\"South\";CODES(\"region\")=\"N\",\"S\";"
                              "DOUBLECOLUMN(\"region\")=YES;VALUES(\"sex\")=\"m\";VALUES(\"year\")=\"2001\";";
    const std::vector<layout_case> cases = {
        // PRESTEXT 0: text, then code; its header names the code after it.
        {"matrix, text first", coded + "PRESTEXT(\"region\")=0;", "1 2 ", false,
         "region\t\tsex\t\"\xA0" "2001\"\r\nNorth\tN\tm\t1\r\nSouth\tS\tm\t2\r\n"},
        {"relational, text first", coded + "PRESTEXT(\"region\")=0;", "1 2 ", true,
         "region\tCode region\tsex\t2001\t\r\nNorth\tN\tm\t1\r\nSouth\tS\tm\t2\r\n"},
        // Any other PRESTEXT: code, then text.
        {"matrix, code first", coded, "1 2 ", false,
         "region\t\tsex\t\"\xA0" "2001\"\r\nN\tNorth\tm\t1\r\nS\tSouth\tm\t2\r\n"},
        {"relational, code first", coded, "1 2 ", true,
         "Code region\tregion\tsex\t2001\t\r\nN\tNorth\tm\t1\r\nS\tSouth\tm\t2\r\n"},
        // A value three columns wide: its text and two empty cells.
        {"matrix, a span of three", "DECIMALS=0;STUB=\"r\";HEADING=\"t\",\"c\";VALUES(\"r\")=\"x\";"
                                    "VALUES(\"t\")=\"Total\";VALUES(\"c\")=\"1\",\"2\",\"3\";",
         "1 2 3 ", false, "r\t\"\xA0Total\"\t\t\r\n\t\"\xA0" "1\"\t\"\xA0" "2\"\t\"\xA0" "3\"\r\nx\t1\t2\t3\r\n"},
        // HEADING 2x3: a label per data column, its values joined as in
        // the graph file, over the six cells of every row.
        {"relational, two heading variables", "DECIMALS=0;STUB=\"region\";HEADING=\"h\",\"k\";"
                                              "VALUES(\"region\")=\"N\";VALUES(\"h\")=\"a\",\"b\";"
                                              "VALUES(\"k\")=\"1\",\"2\",\"3\";",
         "1 2 3 4 5 6 ", true, "region\ta, 1\ta, 2\ta, 3\tb, 1\tb, 2\tb, 3\t\r\nN\t1\t2\t3\t4\t5\t6\r\n"},
        // Without STUB variables the rows start with CONTENTS, and the
        // heading keeps an empty column over it.
        {"matrix without stub", "DECIMALS=0;HEADING=\"year\";VALUES(\"year\")=\"2001\",\"2002\";", "1 2 ", false,
         "\t\"\xA0" "2001\"\t\"\xA0" "2002\"\r\nPersons\t1\t2\r\n"},
        {"relational without stub", "DECIMALS=0;HEADING=\"year\";VALUES(\"year\")=\"2001\",\"2002\";", "1 2 ",
         true, "\t2001\t2002\t\r\nPersons\t1\t2\r\n"},
        {"relational without heading", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"x\",\"y\";", "1 2 ", true,
         "r\tPersons\t\r\nx\t1\r\ny\t2\r\n"},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = table_file("layout.zt", c.statements, c.data);
        args a(in, dir() + (c.relational ? "/layout.tab" : "/layout.mtx"));
        a.textdelim = "\"";
        ASSERT_EQ(c.relational ? run_reltable(a) : run_utgraph(a), 0);
        EXPECT_EQ(read_bytes(a.out), c.expected);
    }
}

// The fields of a written cell compared with the cell: a symbol is its
// slot, a number is the value rounded at the decimals it shows (and, with
// a decimal comma, written with one).
void expect_cell(const std::string& field, double v, const std::vector<std::string>& slots, int decimals,
                 const std::string& where) {
    if (v <= marker_values[0] || v == nil_marker) {
        int slot = v == nil_marker ? 8 : 1;
        for (int k = 0; k < 7; ++k) {
            if (v == marker_values[k]) slot = k + 1;
        }
        EXPECT_EQ(field, slots[static_cast<std::size_t>(slot - 1)]) << where;
        return;
    }
    const std::size_t point = field.find('.');
    const int shown = point == std::string::npos ? 0 : static_cast<int>(field.size() - point - 1);
    EXPECT_EQ(shown, decimals) << where << ": " << field;
    EXPECT_NEAR(std::stod(field), v, 0.5 * std::pow(10.0, -shown) + 1e-9) << where;
}

// Every named table as a matrix and a relational table, read back by
// python's csv module: the rows and columns, each cell against the table's
// own cells, and the markers of its data notes.
class NamedGraphTables : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(NamedGraphTables, MatrixAndRelationalTableReadBackByPythonCsv) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, dir());
    zt_table t;
    ASSERT_EQ(named_tables::read(nt, t), 0);
    const int stubs = stub_count(t);
    const std::int64_t columns = heading_cells(t);
    const std::size_t heading_lines = t.first_heading == no_index ? 0 : t.variables.size() - t.first_heading;
    const std::vector<std::string> slots = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "nil"};
    for (bool relational : {false, true}) {
        SCOPED_TRACE(relational ? "relational" : "matrix");
        args a(in, dir() + "/" + nt.name + (relational ? ".tab" : ".mtx"));
        ASSERT_EQ(relational ? run_reltable(a) : run_utgraph(a), 0);
        const csv_readers::rows rows = csv_readers::python_csv(a.out, "TAB", "cp1252");
        const std::size_t head = relational ? 1 : heading_lines;
        ASSERT_EQ(rows.size(), head + static_cast<std::size_t>(stub_cells(t)));
        if (relational && t.first_heading != no_index && t.first_heading + 1 == static_cast<int>(t.variables.size())) {
            // One HEADING variable: its value texts label the columns, each
            // followed by a TAB (an empty last field).
            const zt_variable& h = t.variables[static_cast<std::size_t>(t.first_heading)];
            ASSERT_EQ(rows[0].size(), static_cast<std::size_t>(std::max(stubs, 1)) + h.values.size() + 1);
            for (std::size_t k = 0; k < h.values.size(); ++k) {
                EXPECT_EQ(rows[0][static_cast<std::size_t>(std::max(stubs, 1)) + k], h.values[k].text);
            }
            EXPECT_EQ(rows[0].back(), "");
        }
        for (std::size_t r = head; r < rows.size(); ++r) {
            const std::int64_t row = static_cast<std::int64_t>(r - head);
            // No variable of these tables has a code column: one label each.
            ASSERT_EQ(rows[r].size(), static_cast<std::size_t>(std::max(stubs, 1) + columns)) << r;
            for (std::int64_t k = 0; k < columns; ++k) {
                std::string field = rows[r][static_cast<std::size_t>(std::max(stubs, 1) + k)];
                const double v = nt.cells[static_cast<std::size_t>(row * columns + k)];
                for (const std::string& marker : t.datanote_symbols) {
                    if (field.size() > marker.size() && field.ends_with(marker)) field.resize(field.size() - marker.size());
                }
                expect_cell(field, v, slots, t.show_decimals, nt.name + std::string(" row ") + std::to_string(row));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NamedTables, NamedGraphTables, testing::ValuesIn(named_tables::all()),
                         named_tables::test_name);

// With two or three HEADING variables every data column of the relational
// table is labelled by its values, outermost first: python's csv reads the
// header and the rows, and each cell under a label is the source cell of
// that combination.
TEST(GraphFiles, RelationalColumnsLabelledByEveryHeadingVariable) {
    struct heading_case {
        std::string name;
        std::vector<std::pair<std::string, std::vector<std::string>>> heading;  // outermost first
    };
    const std::vector<heading_case> cases = {
        {"two", {{"sex", {"men", "women"}}, {"year", {"2020", "2021", "2022"}}}},
        {"three", {{"sex", {"men", "women"}}, {"year", {"2020", "2021"}}, {"kind", {"p", "q"}}}},
    };
    for (const heading_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string names, values;
        std::size_t columns = 1;
        for (const auto& [name, texts] : c.heading) {
            names += (names.empty() ? "\"" : ",\"") + name + "\"";
            values += "VALUES(\"" + name + "\")=";
            for (std::size_t i = 0; i < texts.size(); ++i) values += (i > 0 ? ",\"" : "\"") + texts[i] + "\"";
            values += ";";
            columns *= texts.size();
        }
        const std::vector<std::string> regions = {"North", "South"};
        std::string data;
        std::vector<double> cells;
        for (std::size_t i = 0; i < regions.size() * columns; ++i) {
            cells.push_back(static_cast<double>(i) * 1.5 - 4);
            char text[32];
            std::snprintf(text, sizeof text, "%.1f ", cells.back());
            data += text;
        }
        const std::string in = table_file("combos-" + c.name + ".zt",
                                          "DECIMALS=1;STUB=\"region\";HEADING=" + names +
                                              ";VALUES(\"region\")=\"North\",\"South\";" + values,
                                          data);
        args a(in, dir() + "/combos-" + c.name + ".tab");
        ASSERT_EQ(run_reltable(a), 0);
        const csv_readers::rows rows = csv_readers::python_csv(a.out, "TAB", "cp1252");
        ASSERT_EQ(rows.size(), 1 + regions.size());
        // Every header item is followed by a TAB: one empty field more.
        ASSERT_EQ(rows[0].size(), 1 + columns + 1);
        EXPECT_EQ(rows[0][0], "region");
        EXPECT_EQ(rows[0].back(), "");
        // The label that each combination of values should have, with the
        // cell's place in its row: the last variable varies fastest.
        for (std::size_t k = 0; k < columns; ++k) {
            std::string label;
            std::size_t rest = k, span = columns;
            for (const auto& [name, texts] : c.heading) {
                span /= texts.size();
                label += (label.empty() ? "" : ", ") + texts[rest / span];
                rest %= span;
            }
            EXPECT_EQ(rows[0][1 + k], label) << k;
            for (std::size_t r = 0; r < regions.size(); ++r) {
                ASSERT_EQ(rows[1 + r].size(), 1 + columns);
                EXPECT_EQ(rows[1 + r][0], regions[r]);
                EXPECT_NEAR(std::stod(rows[1 + r][1 + k]), cells[r * columns + k], 1e-9) << label;
            }
        }
    }
}

// The files opened as a spreadsheet user opens them: LibreOffice imports
// the TABs, the 0xA0 and the text delimiters, and shows the same values.
TEST(GraphFiles, LibreOfficeImportsTheFiles) {
    const std::string in = grid();
    args g(in, dir() + "/lo.gra"), m(in, dir() + "/lo.mtx"), r(in, dir() + "/lo.tab");
    m.textdelim = "\"";
    m.decimalpoint = ",";
    ASSERT_EQ(run_utgraph(g), 0);
    ASSERT_EQ(run_utgraph(m), 0);
    ASSERT_EQ(run_reltable(r), 0);
    auto imported = tab_readers::soffice_tab_rows({g.out, m.out, r.out});
    const csv_readers::rows graph = imported[g.out];
    ASSERT_EQ(graph.size(), 5u);
    EXPECT_EQ(graph[0], (csv_readers::rows::value_type{"", "a, x", "a, y", "b, x", "b, y"}));
    EXPECT_EQ(graph[2][0], "A#y");
    for (std::size_t k = 1; k <= 4; ++k) EXPECT_EQ(std::stod(graph[3][k]), 6.0 + static_cast<double>(k)) << k;

    // The heading texts come through their delimiters, the byte 0xA0 in
    // front (not UTF-8, so the importer shows it as the replacement mark).
    const csv_readers::rows matrix = imported[m.out];
    ASSERT_EQ(matrix.size(), 6u);
    ASSERT_GE(matrix[0].size(), 5u);
    EXPECT_EQ(matrix[0][0], "region");
    EXPECT_TRUE(matrix[0][2].ends_with("a") && matrix[0][2].size() > 1) << matrix[0][2];
    EXPECT_TRUE(matrix[0][4].ends_with("b") && matrix[0][4].size() > 1) << matrix[0][4];
    // Decimal commas and the markers stay text beside the numbers.
    EXPECT_EQ(matrix[2], (csv_readers::rows::value_type{"A", "x", "1,0n)", "2,0n)", "3,0n)", "4,0n)"}));
    EXPECT_EQ(matrix[3][2], "s1");
    EXPECT_EQ(matrix[3][3], "nil");

    const csv_readers::rows rel = imported[r.out];
    ASSERT_EQ(rel.size(), 5u);
    EXPECT_EQ(rel[0], (csv_readers::rows::value_type{"region", "sex", "a, x", "a, y", "b, x", "b, y"}));
    EXPECT_EQ(rel[4][0], "B");
    EXPECT_EQ(std::stod(rel[4][5]), 14.0);
}

TEST(GraphFiles, FailuresLeaveNoFileAndKeepTheOldOne) {
    const std::string out = dir() + "/fail.mtx";
    struct failure_case {
        std::string name;
        std::string in;
        int code;
    };
    const std::vector<failure_case> cases = {
        {"missing input", dir() + "/missing.zt", 400},
        // A reader warning is no table to show: a second DESCRIPTION.
        {"reader warning", table_file("warn.zt", "DESCRIPTION=\"a\";DESCRIPTION=\"b\";DECIMALS=0;STUB=\"r\";"
                                                 "VALUES(\"r\")=\"x\";", "1 "), 105},
        // The DATA block ends before its last cell.
        {"short block", table_file("short.zt", "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"x\",\"y\";"
                                               "VALUES(\"c\")=\"1\",\"2\";", "1 2 3 "), 100},
        {"no cells at all", table_file("empty.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"x\";", ""), 100},
        {"a KEYS row naming no value",
         table_file("badkey.zt", "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"x\";VALUES(\"c\")=\"1\";"
                                 "KEYS(\"r\")=VALUES;", "\"nosuch\",1 "), 121},
        {"output over the input", out, 400},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool relational : {false, true}) {
            write_bytes(out, "old");
            args a(c.in, out);
            EXPECT_EQ(relational ? run_reltable(a) : run_utgraph(a), c.code);
            EXPECT_EQ(read_bytes(out), "old");
        }
    }
    args a(grid(), dir() + "/no/such/folder/x.mtx");
    EXPECT_EQ(run_utgraph(a), 400);
    EXPECT_EQ(utgraph(nullptr, out.c_str(), ".", "", 1, "", 0, 0), 400);
    EXPECT_EQ(RelTable(grid().c_str(), nullptr, ".", "", 1, "", 0, 0), 400);
    a.out = "/dev/full";
    EXPECT_EQ(run_reltable(a), 400);

    // A write that fails anywhere leaves the file that was there.
    args whole(grid(), dir() + "/whole.tab");
    const std::string written = testing_support::expect_whole_or_nothing(whole.out, [&] { return run_reltable(whole); });
    EXPECT_EQ(written.substr(0, 11), "region\tsex\t");
}

// The writer on a table the caller has read: the same file as from the
// table file, the table left as it was, the caller's export state its own.
TEST(GraphFiles, WriteGraphMatrixOnTheCallersTable) {
    const std::string in = grid();
    zt_table t = new_table();
    auto file = platform::stream::open(in, "r");
    ASSERT_EQ(metain(*file, t), 0);
    ASSERT_EQ(read_data(t, *file), 0);
    const std::vector<double> cells(t.data, t.data + count_cells(t));
    for (const char* name : {"caller.gra", "caller.mtx"}) {
        SCOPED_TRACE(name);
        args a(in, dir() + "/" + name);
        ASSERT_EQ(run_utgraph(a), 0);
        const std::string from_file = read_bytes(a.out);
        fs::remove(a.out);
        a.in = "not read";
        ASSERT_EQ(write_graph_matrix(t, a), 0);
        EXPECT_EQ(read_bytes(a.out), from_file);
        EXPECT_EQ(std::vector<double>(t.data, t.data + count_cells(t)), cells);
    }
    // A name of neither kind, and a table without cells.
    args bad(in, dir() + "/caller.csv");
    EXPECT_EQ(write_graph_matrix(t, bad), 400);
    EXPECT_FALSE(fs::exists(bad.out));
    zt_table empty = new_table();
    file = platform::stream::open(in, "r");
    ASSERT_EQ(metain(*file, empty), 0);
    args none(in, dir() + "/empty.mtx");
    EXPECT_EQ(write_graph_matrix(empty, none), 100);
    EXPECT_FALSE(fs::exists(none.out));
}

// Two relational tables in one process: each numbers its cells from 0, so
// each has its own markers.
TEST(GraphFiles, EachExportNumbersItsOwnCells) {
    const std::string first = table_file("first.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"x\",\"y\";"
                                                     "DATANOTECELL(\"y\")=\"q\";", "1 2 ");
    const std::string second = table_file("second.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"x\",\"y\";"
                                                       "DATANOTECELL(\"x\")=\"p\";", "3 4 ");
    args a(first, dir() + "/first.tab"), b(second, dir() + "/second.tab");
    ASSERT_EQ(run_reltable(a), 0);
    ASSERT_EQ(run_reltable(b), 0);
    EXPECT_EQ(read_bytes(a.out), "r\tPersons\t\r\nx\t1\r\ny\t2q\r\n");
    EXPECT_EQ(read_bytes(b.out), "r\tPersons\t\r\nx\t3p\r\ny\t4\r\n");
}

TEST(GraphFiles, ZenrunRunsGraphMatrixAndReltable) {
    const std::string d = scratch_dir("graph_zenrun");
    const std::string status = d + "/status.txt";
    write_bytes(d + "/grid.zt", read_bytes(grid()));
    write_bytes(d + "/warn.zt", "MATRIX=\"G\";DESCRIPTION=\"a\";DESCRIPTION=\"b\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";"
                                "TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"x\";"
                                "DATA=\n1 ;\n");
    write_bytes(d + "/short.zt", "MATRIX=\"G\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                                 "UNITS=\"u\";DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"x\",\"y\";"
                                 "VALUES(\"c\")=\"1\",\"2\";DATA=\n1 2 3 ;\n");
    const fs::path here = fs::current_path();
    struct run_case {
        std::string function;
        std::string infile;
        std::string outfile;
        int code;
        std::string line;
    };
    const std::vector<run_case> cases = {
        {"graph", "grid.zt", "out.gra", 0, "graph ended OK "},
        {"matrix", "grid.zt", "out.mtx", 0, "matrix ended OK "},
        {"reltable", "grid.zt", "out.tab", 0, "reltable ended OK "},
        {"graph", "missing.zt", "out.gra", 400, "Error from graph: 400"},
        {"matrix", "warn.zt", "out.mtx", 105, "Error from matrix: 105"},
        {"reltable", "short.zt", "out.tab", 100, "Error from reltable: 100"},
    };
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.function + " " + c.infile);
        const std::string out = d + "/" + c.outfile;
        if (c.code != 0) write_bytes(out, "old");
        // INI: iteration 0 and a text delimiter from [Query].
        const std::string ini = d + "/q.ini";
        write_bytes(ini, "[Files]\r\nInfile=" + d + "/" + c.infile + "\r\nOutfile=" + out + "\r\nErrorfile=" + status +
                             "\r\n[Query]\r\nFunction=" + c.function + "\r\ntextdelim='\r\niteration=0\r\n"
                             "[Data]\r\nSymbol1=(dot)\r\nSymbolnil=nil\r\n");
        std::string output;
        // The exit status holds the code's low byte.
        EXPECT_EQ(testing_support::run_command(std::string("'") + program + "' '" + ini + "' 2>/dev/null", output),
                  c.code & 0xFF);
        EXPECT_EQ(read_bytes(status), c.line);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "old");
        }
        const std::string ini_file = c.code == 0 ? read_bytes(out) : std::string();
        if (c.function == "matrix" && c.code == 0) {
            EXPECT_NE(ini_file.find("'\xA0" "a'"), std::string::npos);
            EXPECT_NE(ini_file.find("\r\n\ty\t(dot)\tnil\t5.5"), std::string::npos) << ini_file;
        }
        // XML: the same through a step, a held decimal comma from a text step.
        fs::remove(out);
        if (c.code != 0) write_bytes(out, "old");
        const std::string xml = d + "/q.xml";
        write_bytes(xml, "<ztqueries>\n<symbol1>(dot)</symbol1>\n<symbol2>..</symbol2>\n<symbol3>...</symbol3>\n"
                         "<symbol4>....</symbol4>\n<symbol5>.....</symbol5>\n<symbol6>......</symbol6>\n"
                         "<symbol7>.......</symbol7>\n<symbolnil>nil</symbolnil>\n"
                         "<ztquery step=\"1\">\n<function>" + c.function + "</function>\n<infile>" + d + "/" +
                             c.infile + "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" + status +
                             "</errorfile>\n<delimiter>'</delimiter>\n<iteration>0</iteration>\n"
                             "<decimalpoint>,</decimalpoint>\n</ztquery>\n</ztqueries>\n");
        EXPECT_EQ(testing_support::run_command(std::string("'") + program + "' '" + xml + "' 2>/dev/null", output),
                  c.code & 0xFF);
        EXPECT_EQ(read_bytes(status), c.line);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "old");
        } else if (c.function == "matrix") {
            EXPECT_NE(read_bytes(out).find("\r\n\ty\t(dot)\tnil\t5,5"), std::string::npos) << read_bytes(out);
        }
    }
    EXPECT_EQ(fs::current_path(), here);
}

// zenops exports utgraph too.
TEST(GraphFiles, TheZenopsLibraryExportsUtgraph) {
    void* lib = dlopen(ZEN_BINARY_DIR "/libzenops.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using utgraph_fn = int (*)(const char*, const char*, const char*, const char*, int, const char*, int, int);
    auto fn = reinterpret_cast<utgraph_fn>(dlsym(lib, "utgraph"));
    ASSERT_NE(fn, nullptr);
    args a(grid(), dir() + "/ops.mtx");
    ASSERT_EQ(run_utgraph(a), 0);
    const std::string expected = read_bytes(a.out);
    fs::remove(a.out);
    EXPECT_EQ(fn(a.in.c_str(), a.out.c_str(), ".", "", 1, slot_symbols.c_str(), 0, 0), 0);
    EXPECT_EQ(read_bytes(a.out), expected);
    dlclose(lib);
}

}  // namespace
