// The delimited files: their exact lines on small tables, delimiters of
// any length, quotes doubled, the symbols of each road, OEM texts, the
// named tables read back by python's csv module, bytes.split, LibreOffice
// and file(1), the caller's table in place of an input, and the failures
// that leave no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/delimited/delimited.h"
#include "platform/globalmem.h"
#include "support/csv_readers.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/sheet_readers.h"
#include "support/table_files.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The default list of eight symbols, separated by ';'. A cell that holds a symbol is written as
// the matching entry.
const std::string dots = ".;..;...;....;.....;......;.......;-";
// Distinct names show which entry was used: in the test below, "." is written as s1 and "..." as
// s3.
const std::string numbered = "s1;s2;s3;s4;s5;s6;s7;s8";

std::string dir() {
    // Static, so the scratch directory is created once and shared by every test in this file.
    static std::string d = scratch_dir("delimited");
    return d;
}

std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    return testing_support::small_table_file(dir(), name, statements, data);
}

// The arguments of one export call. The cells form takes neither oem nor noteplace.
struct call {
    delimited_form form = delimited_form::matrix;
    std::string delimiter = ";";
    int oem = 0;
    std::string symbols = dots;
    int rounding = 0;
    int noteplace = 0;
};

int write(const std::string& in, const std::string& out, const call& c, zt_table* table = nullptr) {
    // An empty path becomes a null input, so the export reads the table argument instead.
    const char* input = in.empty() ? nullptr : in.c_str();
    switch (c.form) {
        case delimited_form::matrix:
            return asmkonv(input, out.c_str(), c.delimiter.c_str(), c.oem, table, c.symbols.c_str(), c.rounding,
                           c.noteplace);
        case delimited_form::table:
            return astkonv(input, out.c_str(), c.delimiter.c_str(), c.oem, table, c.symbols.c_str(), c.rounding,
                           c.noteplace);
        case delimited_form::cells: break;
    }
    return cellkonv(input, out.c_str(), c.delimiter.c_str(), table, c.symbols.c_str(), c.rounding);
}

// All calls share out.txt. A failing code records a test failure and yields an empty string.
std::string written(const std::string& in, const call& c) {
    const std::string out = dir() + "/out.txt";
    const int code = write(in, out, c);
    EXPECT_EQ(code, 0);
    return code == 0 ? read_bytes(out) : std::string();
}

// Two stub variables with two values each give 4 rows; two heading values give 2 columns, so 8
// cells.
const std::string two_levels =
    "DECIMALS=0;STUB=\"r\",\"s\";HEADING=\"y\";VALUES(\"r\")=\"A\",\"B\";VALUES(\"s\")=\"x\",\"y\";"
    "VALUES(\"y\")=\"2020\",\"2021\";";

TEST(Delimited, TheLinesOfSmallTables) {
    const std::string in = table_file("two.zt", two_levels + "NOTE=\"ab#\",\"cd\";", "1 2 3 4 5 6 7 8");
    call c;
    // A delimiter of two characters is written exactly as given.
    c.delimiter = "; ";
    EXPECT_EQ(written(in, c), "\"A\"; \"x\"; 1; 2\r\n\"A\"; \"y\"; 3; 4\r\n\"B\"; \"x\"; 5; 6\r\n\"B\"; \"y\"; 7; 8\r\n");
    c.form = delimited_form::cells;
    EXPECT_EQ(written(in, c), "1; 2\r\n3; 4\r\n5; 6\r\n7; 8\r\n");
    c.form = delimited_form::table;
    c.delimiter = ";";
    // The table form writes the title, a blank line, the heading with " " over the stub, each
    // outer stub value on its own line, the rows, a blank line, and then one line per note. The
    // '#' in "ab#" comes out as a space.
    EXPECT_EQ(written(in, c),
              "\"T\"\r\n\r\n"
              "\" \";\" \";\"2020\";\"2021\"\r\n"
              "\"A\"\r\n\" \";\"x\";1;2\r\n\" \";\"y\";3;4\r\n"
              "\"B\"\r\n\" \";\"x\";5;6\r\n\" \";\"y\";7;8\r\n"
              "\r\n"
              "\"ab \"\r\n\"cd\"\r\n\r\n");

    // Three heading values of two columns each: each text, then one filler.
    const std::string wide = table_file(
        "wide.zt",
        "DECIMALS=0;STUB=\"r\";HEADING=\"h\",\"k\";VALUES(\"r\")=\"x\";VALUES(\"h\")=\"a\",\"b\",\"c\";"
        "VALUES(\"k\")=\"1\",\"2\";DESCRIPTION=\"not the title\";",
        "1 2 3 4 5 6");
    // DESCRIPTION does not become the title here because DESCRIPTIONDEFAULT is not set.
    EXPECT_EQ(written(wide, c), "\"T\"\r\n\r\n"
                                "\" \";\"a\";\" \";\"b\";\" \";\"c\";\" \"\r\n"
                                "\" \";\"1\";\"2\";\"1\";\"2\";\"1\";\"2\"\r\n"
                                "\"x\";1;2;3;4;5;6\r\n\r\n");

    // Without STUB variables: the cells of the one row; the DESCRIPTION as
    // title when it is the default.
    const std::string bare = table_file(
        "bare.zt", "DECIMALS=2;SHOWDECIMALS=1;HEADING=\"y\";VALUES(\"y\")=\"1\",\"2\";DESCRIPTION=\"the d#\";"
                   "DESCRIPTIONDEFAULT=YES;",
        "1.25 2");
    // SHOWDECIMALS=1 writes one decimal. With rounding 0, 1.25 gives 1.2; with rounding 1 (below)
    // it gives 1.3.
    EXPECT_EQ(written(bare, c), "\"the d \"\r\n\r\n\"1\";\"2\"\r\n1.2;2.0\r\n\r\n");
    c.form = delimited_form::matrix;
    c.rounding = 1;
    EXPECT_EQ(written(bare, c), "1.3;2.0\r\n");

    // A quote in a text (a table file holds none, a caller's table may) is
    // doubled.
    zt_table t;
    ASSERT_EQ(named_tables::read(named_tables::plain, t), 0);
    t.variables[0].values[0].text = "say \"hi\"";
    const std::string out = dir() + "/quotes.txt";
    // Empty symbols and a ',' delimiter. The quotes inside the text are doubled, and Python's csv
    // module reads the original text back.
    ASSERT_EQ(asmkonv(nullptr, out.c_str(), ",", 0, &t, "", 0, 0), 0);
    EXPECT_EQ(read_bytes(out).substr(0, 21), "\"say \"\"hi\"\"\",1.5,-2.2");
    EXPECT_EQ(csv_readers::python_csv(out, ",", "cp1252").at(0), (std::vector<std::string>{"say \"hi\"", "1.5", "-2.2"}));
}

TEST(Delimited, SymbolsMarkersAndOem) {
    // The matrix and the table take the table's own list of symbols (its
    // DATASYMBOL3, the defaults beside it); the bare cells the caller's.
    const std::string in = table_file("symbols.zt",
                                      "DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"a\";"
                                      "VALUES(\"y\")=\"1\",\"2\",\"3\";DATASYMBOL3=\"n/a\";",
                                      "\"...\" \".\" 4");
    call c;
    c.symbols = numbered;
    // "..." takes the table's DATASYMBOL3 "n/a" and "." keeps its default. The caller's list is
    // ignored, while the cells form below uses it.
    EXPECT_EQ(written(in, c), "\"a\";n/a;.;4\r\n");
    c.form = delimited_form::cells;
    EXPECT_EQ(written(in, c), "s3;s1;4\r\n");

    // Data-note markers by placement; none in the bare cells.
    const std::string noted = named_tables::write(named_tables::notes, dir());
    struct place_case {
        delimited_form form;
        int noteplace;
        const char* line;  // West men
    };
    // Noteplace 0 puts the marker after the number and 1 puts it before. The bare cells carry no
    // marker at all.
    for (const place_case& p : {place_case{delimited_form::matrix, 0, "\"West\";\"men\";980;1001a)\r\n"},
                                place_case{delimited_form::matrix, 1, "\"West\";\"men\";980;a)1001\r\n"},
                                place_case{delimited_form::table, 2, "\" \";\"men\";;a)\r\n"},
                                place_case{delimited_form::cells, 1, "\r\n980;1001\r\n"}}) {
        c.form = p.form;
        c.noteplace = p.noteplace;
        EXPECT_NE(written(noted, c).find(p.line), std::string::npos) << p.line;
    }

    // OEM: the texts in code page 850, the cells as they are.
    const std::string oem_table = table_file(
        "oem.zt",
        "CHARSET=\"ANSI\";DECIMALS=1;STUB=\"\xE4r\";HEADING=\"y\";VALUES(\"\xE4r\")=\"\xE4\";"
        "VALUES(\"y\")=\"\xE4y\";NOTE=\"n\xE4\";",
        "1.5");
    c = call();
    c.oem = 1;
    // Byte 0xE4 becomes 0x84 in code page 850, while the cell 1.5 is written unchanged.
    EXPECT_EQ(written(oem_table, c), "\"\x84\";1.5\r\n");
    c.form = delimited_form::table;
    EXPECT_EQ(written(oem_table, c), "\"T\"\r\n\r\n\" \";\"\x84y\"\r\n\"\x84\";1.5\r\n\r\n\"n\x84\"\r\n\r\n");
}

// The OEM page has no typographic quotes: they become '"', which is then
// doubled like any other, so that no field ends early.
TEST(Delimited, TypographicQuotesInTheOemPageReadBackByPythonCsv) {
    // Bytes 0x93 and 0x94 are typographic quotes in cp1252. The ';' inside the quoted text must
    // not split the field.
    const std::string in = table_file("quotes.zt",
                                      "CHARSET=\"ANSI\";DECIMALS=0;STUB=\"r\";HEADING=\"y\";"
                                      "VALUES(\"r\")=\"say \x93hi\x94; ok\";VALUES(\"y\")=\"\x93" "a\x94\",\"b\";"
                                      "NOTE=\"\x93n\x94;x\";",
                                      "1 2");
    struct quote_case {
        delimited_form form;
        csv_readers::rows rows;
    };
    const std::vector<quote_case> cases = {
        {delimited_form::matrix, {{"say \"hi\"; ok", "1", "2"}}},
        {delimited_form::table,
         {{"T"}, {}, {" ", "\"a\"", "b"}, {"say \"hi\"; ok", "1", "2"}, {}, {"\"n\";x"}, {}}},
    };
    for (const quote_case& q : cases) {
        call c;
        c.form = q.form;
        c.oem = 1;
        const std::string out = dir() + "/quotes.csv";
        ASSERT_EQ(write(in, out, c), 0);
        // Each form must read back, through Python's csv module in cp850, as the rows listed for
        // it.
        EXPECT_EQ(csv_readers::python_csv(out, ";", "cp850"), q.rows);
    }
}

TEST(Delimited, NamedTablesReadBackByIndependentReaders) {
    const std::vector<std::string> symbols = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"};
    std::vector<std::string> copies;
    struct copy {
        const named_tables::named_table* nt;
        std::string path;
        delimited_form form;
    };
    std::vector<copy> written_copies;
    for (const named_tables::named_table* nt : named_tables::all()) {
        SCOPED_TRACE(nt->name);
        const std::string in = named_tables::write(*nt, dir());
        zt_table t;
        ASSERT_EQ(named_tables::read(*nt, t), 0);
        const auto stubs = static_cast<std::size_t>(stub_count(t));
        const auto columns = static_cast<std::size_t>(heading_cells(t));
        for (delimited_form form : {delimited_form::matrix, delimited_form::cells}) {
            const std::size_t labels = form == delimited_form::matrix ? stubs : 0;
            int d = 0;
            // One-character delimiters are read with Python's csv module, with the tab passed as
            // "TAB". The three-character delimiter is read by a plain split.
            for (const std::string& delimiter : {std::string(";"), std::string("\t"), std::string("|;|")}) {
                call c;
                c.form = form;
                c.delimiter = delimiter;
                c.symbols = numbered;
                const std::string out = dir() + "/" + nt->name + (form == delimited_form::matrix ? "-m" : "-c") +
                                        std::to_string(++d) + ".csv";
                ASSERT_EQ(write(in, out, c), 0);
                EXPECT_NE(testing_support::file_kind(out).find("CRLF"), std::string::npos);
                const csv_readers::rows rows = delimiter.size() == 1
                                                   ? csv_readers::python_csv(out, delimiter == "\t" ? "TAB" : delimiter,
                                                                             "cp1252")
                                                   : csv_readers::python_split(out, delimiter);
                // One line per stub cell, each holding the stub labels (matrix only) and then
                // every heading cell.
                ASSERT_EQ(rows.size(), static_cast<std::size_t>(stub_cells(t)));
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    ASSERT_EQ(rows[r].size(), labels + columns);
                    for (std::size_t k = 0; k < columns; ++k) {
                        const std::size_t cell = r * columns + k;
                        const std::string& field = rows[r][labels + k];
                        // The bare cells write no data-note markers.
                        if (form == delimited_form::cells && !named_tables::datanote_marker(*nt, cell).empty()) {
                            EXPECT_EQ(std::stod(field), nt->cells[cell]);
                        } else {
                            EXPECT_TRUE(named_tables::shows_cell(*nt, cell, field, symbols)) << field;
                        }
                    }
                }
                // Only the ';' copies go to LibreOffice, whose filter string begins with 59 and
                // 34, the codes of ';' and '"'.
                if (delimiter == ";") written_copies.push_back({nt, out, form});
            }
        }
    }

    for (const copy& w : written_copies) copies.push_back(w.path);
    const auto converted = sheet_readers::soffice_convert(copies, false, "CSV:59,34,76,1");
    for (const copy& w : written_copies) {
        SCOPED_TRACE(w.path);
        auto it = converted.find(w.path);
        ASSERT_NE(it, converted.end());
        zt_table t;
        ASSERT_EQ(named_tables::read(*w.nt, t), 0);
        const std::size_t labels = w.form == delimited_form::matrix ? static_cast<std::size_t>(stub_count(t)) : 0;
        const auto columns = static_cast<std::size_t>(heading_cells(t));
        const csv_readers::rows rows = csv_readers::parse_csv(it->second);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(stub_cells(t)));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), labels + columns);
            if (labels > 0) {
                // Each value of the first stub variable covers rows.size() / value-count rows in a
                // row. With 4 rows and 2 values, rows 2 and 3 belong to value 1.
                EXPECT_EQ(rows[r][0], t.variables[0].values[r / (rows.size() / t.variables[0].values.size())].text);
            }
            for (std::size_t k = 0; k < columns; ++k) {
                const std::size_t cell = r * columns + k;
                if (w.form == delimited_form::cells && !named_tables::datanote_marker(*w.nt, cell).empty()) continue;
                EXPECT_TRUE(named_tables::shows_cell(*w.nt, cell, rows[r][labels + k], symbols)) << rows[r][labels + k];
            }
        }
    }
}

TEST(Delimited, TheCallersTableInPlaceOfAnInput) {
    // A table held in memory gives the file its input gives, markers and
    // symbols alike.
    for (const named_tables::named_table* nt : named_tables::all()) {
        SCOPED_TRACE(nt->name);
        const std::string in = named_tables::write(*nt, dir());
        zt_table t;
        ASSERT_EQ(named_tables::read(*nt, t), 0);
        for (delimited_form form : {delimited_form::matrix, delimited_form::table, delimited_form::cells}) {
            call c;
            c.form = form;
            c.symbols = numbered;
            const std::string from_file = written(in, c);
            const std::string out = dir() + "/memory.txt";
            // The in-memory table must give the same bytes as the file it came from, in all three
            // forms.
            ASSERT_EQ(write("", out, c, &t), 0);
            EXPECT_EQ(read_bytes(out), from_file);
        }
    }
    // Neither an input nor a table; a table without its cells.
    call c;
    // Neither an input nor a table gives 400. A table whose data pointer is null gives 100.
    EXPECT_EQ(write("", dir() + "/none.txt", c), 400);
    zt_table empty;
    ASSERT_EQ(named_tables::read(named_tables::plain, empty), 0);
    empty.data = nullptr;
    EXPECT_EQ(write("", dir() + "/none.txt", c, &empty), 100);
}

TEST(Delimited, FailuresLeaveNoFile) {
    const std::string good = named_tables::write(named_tables::notes, dir());
    const std::string out = dir() + "/failed.txt";
    const std::string head = "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";
    for (delimited_form form : {delimited_form::matrix, delimited_form::table, delimited_form::cells}) {
        call c;
        c.form = form;
        write_bytes(out, "old");
        // Too few cells and no cells give 100. A missing input, or the output named as input,
        // gives 400. A repeated DESCRIPTION gives 105. After all of these, "old" must still be
        // intact.
        EXPECT_EQ(write(table_file("short.zt", head, "1 2 3"), out, c), 100);
        EXPECT_EQ(write(table_file("nothing.zt", head, ""), out, c), 100);
        EXPECT_EQ(write(dir() + "/missing.zt", out, c), 400);
        EXPECT_EQ(write(out, out, c), 400);
        EXPECT_EQ(write(table_file("descr.zt", "DESCRIPTION=\"d\";DESCRIPTION=\"e\";" + head, "1 2 3 4"), out, c), 105);
        EXPECT_EQ(read_bytes(out), "old");
        EXPECT_EQ(write(good, "/dev/full", c), 400);
        // The file must come out either whole or not at all; a good write gives more than 40
        // bytes.
        const std::string clean = testing_support::expect_whole_or_nothing(out, [&] { return write(good, out, c); });
        EXPECT_GT(clean.size(), 40u);

        // The cells stream: no cell memory is asked for.
        platform::fail_next_global_alloc();
        EXPECT_EQ(write(good, out, c), 0);
        EXPECT_EQ(platform::global_alloc(8), nullptr) << "the export allocated cell memory";
    }
    // A null output path gives 400.
    EXPECT_EQ(asmkonv(good.c_str(), nullptr, ";", 0, nullptr, "", 0, 0), 400);
    // Null texts are empty ones.
    EXPECT_EQ(cellkonv(good.c_str(), out.c_str(), nullptr, nullptr, nullptr, 0), 0);
}

}  // namespace
