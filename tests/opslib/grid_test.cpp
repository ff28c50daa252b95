// The grid files of utbild and utbild2 seen by a host through libzenops.so:
// the grid's bytes, its limits and left-out rows, the info line, the notes
// index, the footnote and notes files and the graph files, read back by
// python's csv module, LibreOffice, file(1) and configparser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "opslib/codes.h"
#include "opslib/zenops.h"
#include "support/csv_readers.h"
#include "support/failure_support.h"
#include "support/grid_call.h"
#include "support/named_tables.h"
#include "support/tab_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"

using testing_support::read_bytes;
using testing_support::write_bytes;
using testing_support::grid_call;
namespace fs = std::filesystem;

namespace {

std::string header(const std::string& rest) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"T1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Grid\";\n"
           "DESCRIPTION=\"The table\";\nDESCRIPTIONDEFAULT=YES;\nCONTENTS=\"Population\";\nUNITS=\"persons\";\n"
           "DECIMALS=0;\n" + rest;
}

// The table T of two regions by two years.
const std::string t_table = header(
    "STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"north\",\"south\";\n"
    "VALUES(\"year\")=\"2000\",\"2001\";\nDATA=\n1 2 \n3 4;\n");

// n regions r1.. by one year, the cells given.
std::string rows_table(const std::vector<std::string>& cells) {
    std::string values, data;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        values += (i ? "," : "") + ("\"r" + std::to_string(i + 1) + "\"");
        data += cells[i] + (i + 1 < cells.size() ? " \n" : ";\n");
    }
    return header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=" + values +
                  ";\nVALUES(\"year\")=\"2000\";\nDATA=\n" + data);
}

TEST(Grid, TheTableOfTwoRegionsAndTwoYears) {
    grid_call c("t");
    c.table(t_table);
    ASSERT_EQ(c.utbild(), 0);
    const std::string expected = "The table\r\n\t2000\t2001\r\nNorth\t1\t2\r\nSouth\t3\t4\r\n";
    EXPECT_EQ(c.bytes(), expected);
    EXPECT_STREQ(c.info, "2\t4\t1\t1\t1\t1\t2\t2\t0");
    EXPECT_STREQ(c.infofile, "*");
    EXPECT_NE(testing_support::file_kind(c.grid).find("CRLF"), std::string::npos) << testing_support::file_kind(c.grid);

    // python's csv module and LibreOffice read the same cells.
    const csv_readers::rows expected_rows = {{"The table"}, {"", "2000", "2001"}, {"North", "1", "2"},
                                             {"South", "3", "4"}};
    EXPECT_EQ(csv_readers::python_csv(c.grid, "TAB", "cp1252"), expected_rows);
    EXPECT_EQ(tab_readers::soffice_tab_rows({c.grid}, 1)[c.grid], expected_rows);

    // The footnote file: the unit and the matrix of the footnote block.
    const std::string foot = read_bytes(c.foot);
    EXPECT_NE(foot.find("Unit\tpersons\r\n"), std::string::npos) << foot;
    EXPECT_NE(foot.find("Refkod\tT1\r\n"), std::string::npos) << foot;
    EXPECT_TRUE(fs::exists(c.notes)) << "the notes file, empty without notes";
    EXPECT_FALSE(fs::exists(c.dir + "/notes.txt")) << "no data notes, no index";

    // The same through utbild2; no input writes nothing.
    grid_call d("t2");
    d.table(t_table);
    ASSERT_EQ(d.utbild2(), 0);
    EXPECT_EQ(d.bytes(), expected);
    EXPECT_STREQ(d.infofile, "untouched");
    grid_call none("none");
    none.in = "*";
    EXPECT_EQ(none.utbild(), 0);
    EXPECT_EQ(::utbild2(nullptr, none.grid.c_str(), none.foot.c_str(), none.info, none.ini.c_str(), ".", "*", "", 1,
                        0, 0, 0, 0, "", 0, 0, 0),
              0);
    EXPECT_FALSE(fs::exists(none.grid));
    EXPECT_STREQ(none.info, "untouched");
}

TEST(Grid, LimitsAndLeftOutRows) {
    struct limit_case {
        const char* name;
        std::string table;
        int maxcols, maxlines, suppress;
        int result;         // utbild2's
        std::string grid;   // the bytes after the title line
        std::string lines;  // info field 2
    };
    const std::string three_years = header(
        "STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"north\",\"south\";\n"
        "VALUES(\"year\")=\"2000\",\"2001\",\"2002\";\nDATA=\n1 2 3 \n4 5 6;\n");
    const std::string ten = rows_table({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
    // Three empty rows before the last: the running count passes the limit
    // of 5 though every row fits it.
    const std::string empty_first = rows_table({"0", "0", "0", "7"});
    const std::string all_empty = rows_table({"0", "0", "0"});
    const std::string four = rows_table({"1", "2", "3", "4"});
    const std::string empty_last = rows_table({"1", "2", "3", "0"});
    // Two levels: each upper label takes a line of its own.
    const std::string two_levels = header(
        "STUB=\"area\",\"sex\";\nHEADING=\"year\";\nVALUES(\"area\")=\"east\",\"west\";\n"
        "VALUES(\"sex\")=\"men\",\"women\";\nVALUES(\"year\")=\"2000\";\nDATA=\n1 \n2 \n3 \n4;\n");
    const limit_case cases[] = {
        {"no limits", three_years, 0, 0, 0, 0, "\t2000\t2001\t2002\r\nNorth\t1\t2\t3\r\nSouth\t4\t5\t6\r\n", "4"},
        {"two of three columns", three_years, 2, 0, 0, ops_grid_columns_cut, "\t2000\t2001\r\nNorth\t1\t2\r\nSouth\t4\t5\r\n", "4"},
        {"five lines of twelve", ten, 0, 5, 0, ops_grid_lines_cut, "\t2000\r\nR1\t1\r\nR2\t2\r\nR3\t3\r\n", "5"},
        // Ten rows fit eleven lines, the title and heading lines do not.
        {"eleven lines of twelve", ten, 0, 11, 0, ops_grid_lines_cut,
         "\t2000\r\nR1\t1\r\nR2\t2\r\nR3\t3\r\nR4\t4\r\nR5\t5\r\nR6\t6\r\nR7\t7\r\nR8\t8\r\nR9\t9\r\n", "11"},
        {"twelve lines of twelve", ten, 0, 12, 0, 0,
         "\t2000\r\nR1\t1\r\nR2\t2\r\nR3\t3\r\nR4\t4\r\nR5\t5\r\nR6\t6\r\nR7\t7\r\nR8\t8\r\nR9\t9\r\nR10\t10\r\n",
         "12"},
        {"upper labels' lines count", two_levels, 0, 7, 0, ops_grid_lines_cut,
         "\t2000\r\nEast\r\n  Men\t1\r\n  Women\t2\r\nWest\r\n  Men\t3\r\n", "7"},
        {"suppress 1 keeps the 9 of a row cut off", four, 0, 5, 1, ops_grid_lines_cut,
         "\t2000\r\nR1\t1\r\nR2\t2\r\nR3\t3\r\n", "5"},
        {"suppress 1: only a left-out row after the limit", empty_last, 0, 5, 1, 0,
         "\t2000\r\nR1\t1\r\nR2\t2\r\nR3\t3\r\n", "5"},
        {"suppress 1 turns the count's 9 into 0", empty_first, 0, 5, 1, 0, "\t2000\r\nR4\t7\r\n", "3"},
        {"suppress 2 keeps it", empty_first, 0, 5, 2, ops_grid_lines_cut, "\t2000\r\nR4\t7\r\n", "3"},
        {"every row empty: the last stands", all_empty, 0, 0, 1, 0, "\t2000\r\nR3\t0\r\n", "3"},
    };
    for (const auto& lc : cases) {
        grid_call c(std::string("limits"));
        c.table(lc.table);
        c.maxcols = lc.maxcols;
        c.maxlines = lc.maxlines;
        c.suppress = lc.suppress;
        EXPECT_EQ(c.utbild2(), lc.result) << lc.name;
        EXPECT_EQ(c.bytes(), "The table\r\n" + lc.grid) << lc.name;
        ASSERT_EQ(c.info_numbers().size(), 9u) << lc.name;
        EXPECT_EQ(c.info_numbers()[1], lc.lines) << lc.name;
        // utbild writes the same grid and hides 8 and 9.
        fs::remove(c.grid);
        EXPECT_EQ(c.utbild(), 0) << lc.name;
        EXPECT_EQ(c.bytes(), "The table\r\n" + lc.grid) << lc.name;
    }
}

TEST(Grid, TablesWithoutHeadingOrStub) {
    grid_call c("shapes");
    c.table(header("STUB=\"region\";\nVALUES(\"region\")=\"north\",\"south\";\nDATA=\n1 \n2;\n"));
    ASSERT_EQ(c.utbild(), 0);
    EXPECT_EQ(c.bytes(), "The table\r\nNorth\t1\r\nSouth\t2\r\n") << "the first row ends the title line";
    EXPECT_STREQ(c.info, "1\t3\t1\t1\t0\t0\t2\t1\t0");
    c.table(header("HEADING=\"year\";\nVALUES(\"year\")=\"2000\",\"2001\";\nDATA=\n1 2;\n"));
    ASSERT_EQ(c.utbild(), 0);
    EXPECT_EQ(c.bytes(), "The table\r\n\t2000\t2001\r\n\t1\t2\r\n") << "one row: an empty stub cell and the cells";
    EXPECT_STREQ(c.info, "2\t3\t0\t1\t1\t1\t1\t2\t0");
}

TEST(Grid, LongLabelsLevelsAndHierarchies) {
    grid_call c("labels");
    const std::string long_label(130, 'x');
    c.table(header("STUB=\"area\",\"sex\";\nHEADING=\"year\";\nVALUES(\"area\")=\"whole\",\"part\";\n"
                   "VALUES(\"sex\")=\"men\",\"" + long_label + " women\";\nVALUES(\"year\")=\"2000\",\"2001\";\n"
                   "DATA=\n1 2 \n3 4 \n5 6 \n7 8;\n"));
    ASSERT_EQ(c.utbild(), 0);
    // An upper label stands on a line of its own (n - 1 TABs after it); a
    // label longer than its width goes on under TABs; each extra line is
    // counted.
    const std::string second_sex = "  X" + std::string(115, 'x') + "\t\r\n " + std::string(14, 'x') + " women\t";
    EXPECT_EQ(c.bytes(), "The table\r\n\t2000\t2001\r\nWhole\t\r\n  Men\t1\t2\r\n" + second_sex + "3\t4\r\n"
                         "Part\t\r\n  Men\t5\t6\r\n" + second_sex + "7\t8\r\n");
    EXPECT_EQ(c.info_numbers()[1], "10");
    EXPECT_EQ(c.info_numbers()[2], "2");

    // A hierarchy indents its values by level.
    c.table(header("STUB=\"place\";\nHEADING=\"year\";\nVALUES(\"place\")=\"all\",\"east\",\"town\",\"west\";\n"
                   "VALUES(\"year\")=\"2000\";\nHIERARCHIES(\"place\")=\"all\",\"all\":\"east\",\"east\":\"town\","
                   "\"all\":\"west\";\nDATA=\n1 \n2 \n3 \n4;\n"));
    ASSERT_EQ(c.utbild(), 0);
    EXPECT_EQ(c.bytes(), "The table\r\n\t2000\r\nAll\t1\r\n    East\t2\r\n      Town\t3\r\n    West\t4\r\n");
}

// PARTITIONED labels: a heading part per label line; a stub part that
// repeats the row before is left out, and the label of the last part is
// then blanks.
TEST(Grid, PartitionedLabels) {
    grid_call c("parts");
    c.in = named_tables::write(named_tables::partitioned, c.dir);
    ASSERT_EQ(c.utbild(), 0);
    EXPECT_EQ(c.bytes(), "Visitors by area and month\r\n\t Year 2023\t Year 2024\r\n\t Month Jan\t Month Jan\r\n"
                         "County 01\t\r\nArea North City\t1\t2\r\n     North Suburbs\t3\t4\r\n"
                         "County 02\t\r\nArea South\t5\t6\r\n");
    EXPECT_STREQ(c.info, "2\t8\t1\t1\t2\t1\t3\t2\t0");
}

TEST(Grid, NumbersSymbolsAndDataNotes) {
    grid_call c("cells");
    write_bytes(c.ini, "[Global]\nDatasymbol2=n/a\nDatasymbolnil=nil\n");
    c.table(header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\",\"c\";\n"
                   "VALUES(\"year\")=\"2000\",\"2001\";\nPRECISION(\"year\",\"2001\")=2;\n"
                   "DATANOTECELL(\"b\",\"*\")=\"x)\";\nDATANOTECELL(\"c\",\"2001\")=\"y)\";\n"
                   "DATASYMBOL1=\"--\";\n"
                   "DATA=\n1234.6 \".\" \n\"..\" 0.126 \n\"-\" \".......\";\n"));
    c.thousands = 2;
    c.decsep = ",";
    c.suppress = 0;
    ASSERT_EQ(c.utbild(), 0);
    // DECIMALS 0, 2001 shows 2; the cell's own marker after it; the
    // DATASYMBOL over the INI, the INI over the defaults (the sum six dots).
    EXPECT_EQ(c.bytes(), "The table\r\n\t2000\t2001\r\nA\t1.235\t--\r\nB\tn/ax)\t0,13x)\r\n"
                         "C\tnil\t......y)\r\n");
    // The notes index beside the grid, read by configparser.
    const std::string script = R"(import configparser, sys
p = configparser.ConfigParser()
p.read(sys.argv[1])
for s in p.sections():
    print(s, p[s]['note'])
t = configparser.ConfigParser()
t.optionxform = str
t.read(sys.argv[1] + 'text.txt')
print(sorted(t['text'].keys()))
)";
    std::string out;
    ASSERT_EQ(testing_support::run_python("notes", script.c_str(), testing_support::quoted(c.dir + "/notes.txt"), out), 0)
        << out;
    EXPECT_EQ(out, "cell2 1\ncell3 1\ncell5 2\n['x)', 'y)']\n");

    // The rows left out keep each cell's own marker on the cells written.
    c.suppress = 1;
    c.table(header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\",\"c\";\n"
                   "VALUES(\"year\")=\"2000\";\nDATANOTECELL(\"c\",\"*\")=\"z)\";\nDATANOTECELL(\"a\",\"*\")=\"w)\";\n"
                   "DATA=\n0 \n0 \n5;\n"));
    ASSERT_EQ(c.utbild(), 0);
    EXPECT_EQ(c.bytes(), "The table\r\n\t2000\r\nC\t5z)\r\n");
}

// An upper label stands at the first written row of its group, in every
// mode: a group whose first rows are left out still has its label over its
// rows, and a group with every row left out shows none.
TEST(Grid, SuppressedRowsShowUpperLabelsAtTheirFirstWrittenRow) {
    grid_call c("upper");
    c.table(header("STUB=\"area\",\"sex\";\nHEADING=\"year\",\"age\";\nVALUES(\"area\")=\"north\",\"mid\",\"south\",\"west\";\n"
                   "VALUES(\"sex\")=\"men\",\"women\";\nVALUES(\"year\")=\"2000\";\nVALUES(\"age\")=\"young\",\"old\";\n"
                   "DATA=\n1 1 \n2 2 \n0 0 \n3 3 \n0 0 \n4 0 \n0 0 \n0 0;\n"));
    // Two columns: one TAB after an upper label.
    const std::string expected = "The table\r\n\t2000\t\r\n\tYoung\tOld\r\nNorth\t\r\n  Men\t1\t1\r\n  Women\t2\t2\r\n"
                                 "Mid\t\r\n  Women\t3\t3\r\nSouth\t\r\n  Women\t4\t0\r\n";
    const csv_readers::rows expected_rows = {{"The table"}, {"", "2000", ""}, {"", "Young", "Old"}, {"North", ""},
                                             {"  Men", "1", "1"}, {"  Women", "2", "2"}, {"Mid", ""},
                                             {"  Women", "3", "3"}, {"South", ""}, {"  Women", "4", "0"}};
    for (int mode : {1, 2}) {
        c.suppress = mode;
        ASSERT_EQ(c.utbild(), 0) << mode;
        EXPECT_EQ(c.bytes(), expected) << "mode " << mode;
        EXPECT_EQ(csv_readers::python_csv(c.grid, "TAB", "cp1252"), expected_rows) << "mode " << mode;
        EXPECT_EQ(c.info_numbers()[1], "10") << "mode " << mode;
    }
}

TEST(Grid, NotesFootnotesAndGraphFiles) {
    grid_call c("notes");
    c.table(named_tables::notes.text);
    c.graph = c.dir + "/first.gra";
    c.doublecol = 1;
    write_bytes(c.ini, "[Notes]\nFootnoteX=Note X\nFootnote=Note\n");
    ASSERT_EQ(c.utbild(), 0);
    const std::string foot = read_bytes(c.foot);
    EXPECT_NE(foot.find("Note X\tEmployed persons aged 16-74.\r\n\t"), std::string::npos) << foot;
    EXPECT_NE(foot.find("Note\tFigures for 2023 are preliminary.\r\n\t"), std::string::npos) << foot;
    EXPECT_NE(foot.find("\r\nregion:\tRegions as of 2022.\r\n\t\r\nWest:\tWest includes the islands."), std::string::npos)
        << foot;
    EXPECT_NE(foot.find("Revised after the census."), std::string::npos) << foot;
    const std::string plain = read_bytes(c.notes);
    EXPECT_NE(plain.find("Employed persons aged 16-74.\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("West includes the islands."), std::string::npos) << plain;
    // The graph file and, with doublecol 1, the matrix with the code column
    // of the DOUBLECOLUMN variable (none here) and the data-note markers.
    const auto graph = csv_readers::python_csv(c.graph, "TAB", "cp1252");
    ASSERT_EQ(graph.size(), 5u);
    EXPECT_EQ(graph[0], (std::vector<std::string>{"", "2022", "2023"}));
    EXPECT_EQ(graph[1], (std::vector<std::string>{"East#men", "1250", "1262"}));
    const auto matrix = csv_readers::python_csv(c.graph2, "TAB", "cp1252");
    ASSERT_EQ(matrix.size(), 5u);
    EXPECT_EQ(matrix[2], (std::vector<std::string>{"East", "women", "1198b)", "1215b)"}));
    // The grid's own cells and markers, by the named table's cells.
    const auto rows = csv_readers::python_csv(c.grid, "TAB", "cp1252");
    std::size_t k = 0;
    for (const auto& row : rows) {
        if (row.size() != 3 || row[0].empty() || row[1].empty()) continue;
        for (std::size_t col = 1; col < 3; ++col, ++k) {
            EXPECT_EQ(row[col], std::to_string(static_cast<int>(named_tables::notes.cells[k])) +
                                    named_tables::datanote_marker(named_tables::notes, k))
                << k;
        }
    }
    EXPECT_EQ(k, 8u);
    EXPECT_TRUE(fs::exists(c.dir + "/notes.txt"));
}

// utbild2 writes its first graph file only for fewer than 20,000 stub
// rows; the second one (doublecol 1) always.
TEST(Grid, Utbild2LeavesOutTheFirstGraphOfALargeTable) {
    for (int rows : {19999, 20000}) {
        grid_call c("large");
        std::vector<std::string> cells(static_cast<std::size_t>(rows), "1");
        c.table(rows_table(cells));
        c.graph = c.dir + "/first.gra";
        c.doublecol = 1;
        ASSERT_EQ(c.utbild2(), 0) << rows;
        EXPECT_EQ(fs::exists(c.graph), rows < 20000) << rows;
        EXPECT_TRUE(fs::exists(c.graph2)) << rows;
    }
}

TEST(Grid, TheInfoLine) {
    grid_call c("info");
    c.table(header("STUB=\"a\",\"b\";\nHEADING=\"year\";\nVALUES(\"a\")=\"a1\",\"a2\";\nCODES(\"a\")=\"A1\",\"A2\";\n"
                   "DOUBLECOLUMN(\"a\")=YES;\nVALUES(\"b\")=\"b1\";\nVALUES(\"year\")=\"2000\",\"2001\";\n"
                   "TIMEVAL(\"year\")=TLIST(A1,\"2000\"-\"2001\");\nINFOFILE=\"first line\";\n"
                   "DATA=\n1 2 \n3 4;\n"));
    c.doublecol = 1;
    ASSERT_EQ(c.utbild(), 0);
    const auto numbers = c.info_numbers();
    ASSERT_EQ(numbers.size(), 9u) << c.info;
    EXPECT_EQ(numbers[2], "3");
    EXPECT_EQ(numbers[8], "3");
    EXPECT_STREQ(c.infofile, "first line");
    const auto matrix = csv_readers::python_csv(c.graph2, "TAB", "cp1252");
    ASSERT_GE(matrix.size(), 2u);
    ASSERT_GE(matrix[1].size(), 3u);
    EXPECT_EQ((std::vector<std::string>{matrix[1][0], matrix[1][1], matrix[1][2]}),
              (std::vector<std::string>{"A1", "a1", "b1"}))
        << "the code column of a DOUBLECOLUMN variable";
}

// Every named table through utbild: each data cell read back by python's
// csv module is the cell's number (or its symbol) with its marker.
TEST(Grid, NamedTables) {
    for (const named_tables::named_table* nt : named_tables::all()) {
        grid_call c(std::string("named"));
        c.in = named_tables::write(*nt, c.dir);
        ASSERT_EQ(c.utbild(), 0) << nt->name;
        const auto numbers = c.info_numbers();
        ASSERT_EQ(numbers.size(), 9u) << nt->name;
        const std::size_t columns = std::stoul(numbers[7]);
        const auto rows = csv_readers::python_csv(c.grid, "TAB", "cp1252");
        std::size_t k = 0;
        const std::vector<std::string> symbols = {".", "..", "...", "....", ".....", "......", "......", "-"};
        for (std::size_t r = std::stoul(numbers[3]) + std::stoul(numbers[4]); r < rows.size(); ++r) {
            if (rows[r].size() != columns + 1) continue;  // an upper label's line
            for (std::size_t col = 1; col <= columns; ++col, ++k) {
                ASSERT_LT(k, nt->cells.size()) << nt->name;
                EXPECT_TRUE(named_tables::shows_cell(*nt, k, rows[r][col], symbols))
                    << nt->name << " cell " << k << ": " << rows[r][col];
            }
        }
        EXPECT_EQ(k, nt->cells.size()) << nt->name;
    }
}

// The reader's errors of a MAP( and a DEFAULT-GRAPH statement end only
// their statement for utbild: the whole table is read, its grid written,
// and the result is the reader's code. utbild2 lives with no reader code.
TEST(Grid, AMapOrDefaultGraphErrorEndsOnlyItsStatement) {
    const std::string expected = "The table\r\n\t2000\t2001\r\nNorth\t1\t2\r\nSouth\t3\t4\r\n";
    struct error_case {
        const char* statement;
        int code;
    } cases[] = {{"DEFAULT-GRAPH=11;\n", 187}, {"MAP(\"region\")=;\n", 164}};
    for (const auto& ec : cases) {
        grid_call c("passed_over");
        // Before the VALUES: a reading that stopped there would hold no values.
        c.table(header("STUB=\"region\";\nHEADING=\"year\";\n" + std::string(ec.statement) +
                       "VALUES(\"region\")=\"north\",\"south\";\nVALUES(\"year\")=\"2000\",\"2001\";\nDATA=\n1 2 \n3 4;\n"));
        EXPECT_EQ(c.utbild2(), ec.code) << ec.statement;
        EXPECT_FALSE(fs::exists(c.grid)) << ec.statement;
        EXPECT_EQ(c.utbild(), ec.code) << ec.statement;
        EXPECT_EQ(c.bytes(), expected) << ec.statement;
        EXPECT_EQ(csv_readers::python_csv(c.grid, "TAB", "cp1252"),
                  (csv_readers::rows{{"The table"}, {"", "2000", "2001"}, {"North", "1", "2"}, {"South", "3", "4"}}))
            << ec.statement;
        EXPECT_STREQ(c.info, "2\t4\t1\t1\t1\t1\t2\t2\t0") << ec.statement;
    }
}

TEST(Grid, FailuresWriteNothing) {
    std::string wide_values, side_values;
    for (int i = 0; i < 10001; ++i) wide_values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    // 50,000 stub rows by 50,000 columns: each side fits, their cells
    // (2,500,000,000) do not.
    for (int i = 0; i < 50000; ++i) side_values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    struct fail_case {
        const char* name;
        std::string text;
        int result;
    };
    const fail_case cases[] = {
        {"one cell short", header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\";\n"
                                  "VALUES(\"year\")=\"2000\";\nDATA=\n1;\n"),
         100},
        {"a cell that is no finite number",
         header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\";\n"
                "VALUES(\"year\")=\"2000\";\nDATA=\n1 -1e999;\n"),
         190},
        {"more than 100,000,000 rows",
         header("STUB=\"a\",\"b\";\nVALUES(\"a\")=" + wide_values + ";\nVALUES(\"b\")=" + wide_values + ";\nDATA=\n1;\n"),
         ops_grid_too_many_rows},
        {"more than 100,000,000 columns",
         header("HEADING=\"a\",\"b\";\nVALUES(\"a\")=" + wide_values + ";\nVALUES(\"b\")=" + wide_values +
                ";\nDATA=\n1;\n"),
         ops_grid_too_many_columns},
        {"more cells than a table holds",
         header("STUB=\"a\";\nHEADING=\"b\";\nVALUES(\"a\")=" + side_values + ";\nVALUES(\"b\")=" + side_values +
                ";\nDATA=\n1;\n"),
         ops_grid_too_many_cells},
    };
    for (const auto& fc : cases) {
        grid_call f("failing");
        f.table(fc.text);
        f.graph = f.dir + "/first.gra";
        f.doublecol = 1;
        EXPECT_EQ(f.utbild(), fc.result) << fc.name;
        EXPECT_EQ(f.utbild2(), fc.result) << fc.name;
        EXPECT_EQ(testing_support::names_in(f.dir), (std::vector<std::string>{"host.ini", "in.zt"})) << fc.name;
    }

    // A reader warning: utbild lives with it and returns it; utbild2 ends.
    grid_call w("warned");
    w.table(header("DESCRIPTION=\"again\";\nSTUB=\"region\";\nVALUES(\"region\")=\"a\";\nDATA=\n1;\n"));
    EXPECT_EQ(w.utbild2(), 105);
    EXPECT_FALSE(fs::exists(w.grid));
    EXPECT_EQ(w.utbild(), 105);
    EXPECT_TRUE(fs::exists(w.grid));

    // A file of the call that would replace the input or another file of
    // it: 2, nothing written, the input as it was.
    grid_call x("conflict");
    x.table(named_tables::notes.text);
    const std::string input = read_bytes(x.in);
    x.grid = x.in;
    EXPECT_EQ(x.utbild(), ops_grid_not_created);
    EXPECT_EQ(x.utbild2(), ops_grid_not_created);
    EXPECT_EQ(read_bytes(x.in), input);
    x.grid = x.dir + "/grid.txt";
    x.notes = x.dir + "/notes.txt";  // the data notes' index beside the grid
    EXPECT_EQ(x.utbild(), ops_grid_not_created);
    x.foot = x.notes;
    EXPECT_EQ(x.utbild2(), ops_grid_not_created);
    x.notes = x.dir + "/plain-notes.txt";
    x.foot = x.ini;  // the host's INI, read for the symbols and labels
    EXPECT_EQ(x.utbild(), ops_grid_not_created);
    EXPECT_EQ(x.utbild2(), ops_grid_not_created);
    EXPECT_EQ(testing_support::names_in(x.dir), (std::vector<std::string>{"host.ini", "in.zt"}));
    EXPECT_EQ(read_bytes(x.ini), "[Global]\nby=by\nand=and\n");

    // A grid that cannot be written whole (a file-size limit stands in for
    // a full disk) leaves the one there before byte for byte.
    grid_call d("disk");
    d.table(t_table);
    write_bytes(d.grid, "old grid");
    {
        testing_support::file_size_limit limit(20);
        EXPECT_EQ(d.utbild2(), ops_grid_not_created);
    }
    EXPECT_EQ(read_bytes(d.grid), "old grid");
}

// Every file of one call is one set. When any one of them cannot be
// written (a folder stands in its place), the call answers 2, every other
// file keeps its old bytes and the host's buffers stay as they were; so on
// a full device, whichever file of the set is the first the device cannot
// hold (a file-size limit just below each file's size in turn).
TEST(Grid, TheFilesOfACallAppearTogetherOrNotAtAll) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "utbild2" : "utbild");
        grid_call c(second ? "set2" : "set");
        c.table(named_tables::notes.text);
        c.graph = c.dir + "/first.gra";
        c.doublecol = 1;
        // The grid with its notes index and companion, the footnote file,
        // the graph file and the matrix with its own notes index and
        // companion, and utbild's plain notes file.
        std::vector<std::string> files = {c.grid,   c.dir + "/notes.txt", c.dir + "/notes.txttext.txt",
                                          c.foot,   c.graph,              c.graph2,
                                          c.dir + "/secondnotes.txt",     c.dir + "/secondnotes.txttext.txt"};
        if (!second) files.push_back(c.notes);
        auto call = [&] {
            std::strcpy(c.info, "untouched");
            return second ? c.utbild2() : c.utbild();
        };
        ASSERT_EQ(call(), 0);
        std::vector<std::string> expected = {"host.ini", "in.zt"};
        std::vector<std::size_t> sizes;
        for (const std::string& f : files) {
            ASSERT_TRUE(fs::is_regular_file(f)) << f;
            sizes.push_back(read_bytes(f).size());
            expected.push_back(fs::path(f).filename().string());
        }
        std::sort(expected.begin(), expected.end());
        auto old_of = [](const std::string& f) { return "old " + fs::path(f).filename().string(); };
        auto expect_old = [&](const std::string& except) {
            EXPECT_STREQ(c.info, "untouched");
            EXPECT_EQ(testing_support::names_in(c.dir), expected);
            for (const std::string& f : files) {
                if (f != except) {
                    EXPECT_EQ(read_bytes(f), old_of(f)) << f;
                }
            }
        };

        for (const std::string& failing : files) {
            SCOPED_TRACE("cannot be written: " + failing);
            for (const std::string& f : files) write_bytes(f, old_of(f));
            fs::remove(failing);
            fs::create_directory(failing);
            EXPECT_EQ(call(), ops_grid_not_created);
            EXPECT_TRUE(fs::is_directory(failing));
            expect_old(failing);
            fs::remove(failing);
        }

        for (const std::string& f : files) write_bytes(f, old_of(f));
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE("the device full before the last byte of " + files[i]);
            int code = 0;
            {
                testing_support::file_size_limit limit(sizes[i] - 1);
                code = call();
            }
            EXPECT_EQ(code, ops_grid_not_created);
            expect_old("");
        }
    }
}

}  // namespace
