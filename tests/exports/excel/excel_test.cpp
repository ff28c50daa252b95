// The BIFF2 worksheet: its records walked by python's struct module, its
// cells read back by xlrd (place, type, value) and by LibreOffice, under
// the options that change what it writes; the sheet's limits; the notes and
// metadata blocks; every named table; the failures that leave no file; the
// export through zenrun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "exports/excel/excel.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "support/csv_readers.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/sheet_readers.h"
#include "support/test_support.h"
#include "support/xls_readers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using xls_readers::xls_cell;
using xls_readers::xls_cells;

const std::string dots = ".;..;...;....;.....;......;.......;-";
constexpr int text = 1, number = 2;

std::string dir() {
    static std::string d = scratch_dir("excel");
    return d;
}

std::string table_text(const std::string& statements, const std::string& data) {
    return "MATRIX=\"X1\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"Title line\";CONTENTS=\"Persons\";"
           "UNITS=\"u\";" +
           statements + "DATA=\n" + data + ";\n";
}

// A table file made for one test; every cell of data ends with a blank.
std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, table_text(statements, data));
    return path;
}

// STUB REGION, HEADING YEAR; 2.45 stored with two decimals and shown with
// one; a "." and a quoted token that is no marker.
const std::string small_statements =
    "DECIMALS=2;SHOWDECIMALS=1;STUB=\"REGION\";HEADING=\"YEAR\";VALUES(\"REGION\")=\"North\",\"South\";"
    "VALUES(\"YEAR\")=\"2001\",\"2002\";";
const std::string small_data = "2.45 \".\" \n\"x\" 3 ";

std::string small() { return table_file("small.zt", small_statements, small_data); }

struct args : excel_options {
    args(std::string in_, std::string out_) {
        in = std::move(in_);
        out = std::move(out_);
        symbols = dots;
        labelini = "*";
    }
};

int excel(const excel_options& a) {
    return ExcelConv2005(a.in.empty() ? nullptr : a.in.c_str(), a.out.c_str(), a.table, a.symbols.c_str(),
                         a.doublecolumn, a.completeinfo, a.labelini.c_str(), a.datanote, a.rounding, a.decimals);
}

xls_cell t(const std::string& v) { return {text, v}; }
xls_cell n(const std::string& v) { return {number, v}; }

// The cell at (row, column), or an empty one.
xls_cell at(const xls_cells& cells, int row, int column) {
    auto it = cells.find({row, column});
    return it == cells.end() ? xls_cell{} : it->second;
}

// The (row, column) of the first cell whose text is v, or (-1, -1).
std::pair<int, int> find_text(const xls_cells& cells, const std::string& v) {
    for (const auto& [place, cell] : cells) {
        if (cell.type == text && cell.value == v) return place;
    }
    return {-1, -1};
}

TEST(ExcelSheet, RecordsAndTheirPlaces) {
    args a(small(), dir() + "/small.xls");
    ASSERT_EQ(excel(a), 0);

    // The bytes as python's struct module splits them: BOF first, then
    // CODEPAGE naming 1252 (the page of the texts in memory), EOF last,
    // only the six record kinds, each cell with its attributes.
    const std::vector<xls_readers::biff_record> records = xls_readers::biff_records(a.out);
    ASSERT_GE(records.size(), 3u);
    const std::string bytes = read_bytes(a.out);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8));
    constexpr unsigned windows_ansi = 1252;
    EXPECT_EQ(records[1].id, 0x42);
    EXPECT_EQ(records[1].body, (std::vector<std::uint8_t>{windows_ansi & 0xFF, windows_ansi >> 8}));
    EXPECT_EQ(records.back().id, 0x0A);
    EXPECT_TRUE(records.back().body.empty());
    int numbers = 0, symbols = 0, labels = 0, widths = 0;
    for (std::size_t i = 2; i + 1 < records.size(); ++i) {
        const xls_readers::biff_record& r = records[i];
        SCOPED_TRACE(i);
        switch (r.id) {
            case 0x03:
                ASSERT_EQ(r.body.size(), 15u);
                EXPECT_EQ(std::vector<std::uint8_t>(r.body.begin() + 4, r.body.begin() + 7),
                          (std::vector<std::uint8_t>{0x00, 0x00, 0x03}));
                ++numbers;
                break;
            case 0x04: {
                ASSERT_GE(r.body.size(), 8u);
                EXPECT_EQ(r.body.size(), 8u + r.body[7]);
                const bool symbol = r.body[7] == 1 && r.body[8] == '.';
                EXPECT_EQ(std::vector<std::uint8_t>(r.body.begin() + 4, r.body.begin() + 7),
                          (std::vector<std::uint8_t>{0x00, 0x40, static_cast<std::uint8_t>(symbol ? 0x03 : 0x01)}));
                ++(symbol ? symbols : labels);
                break;
            }
            case 0x24:
                ASSERT_EQ(r.body.size(), 4u);
                // Column 0, as wide as "North" and two characters more.
                EXPECT_EQ(r.body, (std::vector<std::uint8_t>{0, 0, 0x00, 7}));
                ++widths;
                break;
            default: ADD_FAILURE() << "record " << r.id;
        }
    }
    EXPECT_EQ(numbers, 3);  // 2.4, the quoted "x" as 0, and 3
    EXPECT_EQ(symbols, 1);
    EXPECT_EQ(labels, 5);  // the title, two years, two regions
    EXPECT_EQ(widths, 1);

    // The cells as xlrd reads them: the title at (0,0), the heading in row
    // 3 over the data, the stub rows 4 and 5.
    const xls_cells expected = {
        {{0, 0}, t("Title line")}, {{3, 1}, t("2001")}, {{3, 2}, t("2002")},
        {{4, 0}, t("North")},      {{4, 1}, n("2.4")},  {{4, 2}, t(".")},
        {{5, 0}, t("South")},      {{5, 1}, n("0.0")},  {{5, 2}, n("3.0")},
    };
    EXPECT_EQ(xls_readers::xlrd_cells(a.out), expected);
}

TEST(ExcelSheet, NumbersRoundedToTheirShownDecimals) {
    struct round_case {
        std::string name;
        std::string extra;  // statements added to the table
        int rounding;
        int decimals;
        std::string value;
    };
    const std::vector<round_case> cases = {
        {"a half to the even digit", "", 0, 0, "2.4"},
        {"a half away from zero", "", 1, 0, "2.5"},
        {"the table's ROUNDING over the caller's", "ROUNDING=1;", 0, 0, "2.5"},
        {"the table's ROUNDING 0 over the caller's 1", "ROUNDING=0;", 1, 0, "2.4"},
        {"as read", "", 0, 1, "2.45"},
    };
    for (const round_case& c : cases) {
        SCOPED_TRACE(c.name);
        args a(table_file("round.zt", c.extra + small_statements, small_data), dir() + "/round.xls");
        a.rounding = c.rounding;
        a.decimals = c.decimals;
        ASSERT_EQ(excel(a), 0);
        EXPECT_EQ(at(xls_readers::xlrd_cells(a.out), 4, 1), n(c.value));
    }
}

TEST(ExcelSheet, TheDataNoteColumn) {
    const std::string in = table_file("notes.zt", small_statements + "DATANOTECELL(\"North\",\"*\")=\"a)\";", small_data);
    const std::string notes = dir() + "/dnnotes.txt";
    args a(in, dir() + "/dn.xls");
    a.datanote = 1;
    ASSERT_EQ(excel(a), 0);
    const xls_cells expected = {
        {{0, 0}, t("Title line")}, {{3, 1}, t("2001")}, {{3, 2}, t("*")}, {{3, 3}, t("2002")}, {{3, 4}, t("*")},
        {{4, 0}, t("North")},      {{4, 1}, n("2.4")},  {{4, 2}, t("a)")}, {{4, 3}, t(".")},   {{4, 4}, t("a)")},
        {{5, 0}, t("South")},      {{5, 1}, n("0.0")},  {{5, 2}, t("")},   {{5, 3}, n("3.0")}, {{5, 4}, t("")},
    };
    EXPECT_EQ(xls_readers::xlrd_cells(a.out), expected);
    EXPECT_TRUE(fs::exists(notes));

    // datanote 0: no column, and the notes file is neither read nor written.
    write_bytes(notes, "kept");
    a.datanote = 0;
    ASSERT_EQ(excel(a), 0);
    const xls_cells cells = xls_readers::xlrd_cells(a.out);
    EXPECT_EQ(at(cells, 3, 2), t("2002"));
    EXPECT_EQ(at(cells, 4, 2), t("."));
    EXPECT_EQ(read_bytes(notes), "kept");
}

TEST(ExcelSheet, CodeColumnsKeepTheHeadingOverTheData) {
    // region has codes and DOUBLECOLUMN; sex has neither (PRESTEXT 1).
    const std::string stub = "DECIMALS=0;STUB=\"region\",\"sex\";HEADING=\"year\";"
                             "VALUES(\"region\")=\"North\";CODES(\"region\")=\"N\";DOUBLECOLUMN(\"region\")=YES;"
                             "VALUES(\"sex\")=\"men\";VALUES(\"year\")=\"2001\";";
    struct code_case {
        std::string name;
        std::string extra;
        int doublecolumn;
        xls_cells expected;
    };
    const std::vector<code_case> cases = {
        // The uncoded variable gets no code column: the heading stands over
        // the data, one column after the two stub columns of region.
        {"every variable", "", 1,
         {{{0, 0}, t("Title line")}, {{3, 3}, t("2001")}, {{4, 0}, t("N")}, {{4, 1}, t("North")},
          {{4, 2}, t("men")}, {{4, 3}, n("7.0")}}},
        {"those with DOUBLECOLUMN", "", 2,
         {{{0, 0}, t("Title line")}, {{3, 3}, t("2001")}, {{4, 0}, t("N")}, {{4, 1}, t("North")},
          {{4, 2}, t("men")}, {{4, 3}, n("7.0")}}},
        // PRESTEXT 0 shows no code; PRESTEXT 2 without a code column puts
        // the code before the text.
        {"PRESTEXT 0", "PRESTEXT(\"region\")=0;", 1,
         {{{0, 0}, t("Title line")}, {{3, 2}, t("2001")}, {{4, 0}, t("North")}, {{4, 1}, t("men")},
          {{4, 2}, n("7.0")}}},
        {"no code columns", "PRESTEXT(\"region\")=2;", 0,
         {{{0, 0}, t("Title line")}, {{3, 2}, t("2001")}, {{4, 0}, t("N North")}, {{4, 1}, t("men")},
          {{4, 2}, n("7.0")}}},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.name);
        args a(table_file("codes.zt", stub + c.extra, "7 "), dir() + "/codes.xls");
        a.doublecolumn = c.doublecolumn;
        ASSERT_EQ(excel(a), 0);
        EXPECT_EQ(xls_readers::xlrd_cells(a.out), c.expected);
    }
}

TEST(ExcelSheet, OuterLabelsOnTheFirstRowOfTheirGroupAndWidths) {
    const std::string in = table_file("groups.zt",
                                      "DECIMALS=0;STUB=\"r\",\"s\";HEADING=\"y\";VALUES(\"r\")=\"A\",\"Bb\";"
                                      "VALUES(\"s\")=\"x\",\"yyyy\";VALUES(\"y\")=\"1\";",
                                      "1 2 3 4 ");
    args a(in, dir() + "/groups.xls");
    ASSERT_EQ(excel(a), 0);
    const xls_cells expected = {
        {{0, 0}, t("Title line")}, {{3, 2}, t("1")},
        {{4, 0}, t("A")},          {{4, 1}, t("x")}, {{4, 2}, n("1.0")}, {{5, 1}, t("yyyy")}, {{5, 2}, n("2.0")},
        {{6, 0}, t("Bb")},         {{6, 1}, t("x")}, {{6, 2}, n("3.0")}, {{7, 1}, t("yyyy")}, {{7, 2}, n("4.0")},
    };
    EXPECT_EQ(xls_readers::xlrd_cells(a.out), expected);
    // A width for column 0 once, for column 1 each time its level is entered.
    std::vector<std::vector<std::uint8_t>> widths;
    for (const auto& r : xls_readers::biff_records(a.out)) {
        if (r.id == 0x24) widths.push_back(r.body);
    }
    const std::vector<std::uint8_t> first{0, 0, 0, 4}, second{1, 1, 0, 6};
    EXPECT_EQ(widths, (std::vector<std::vector<std::uint8_t>>{first, second, second}));
}

TEST(ExcelSheet, LabelsTextsAndSymbols) {
    // A title line as long as the reader keeps (256 characters): its label
    // holds the first 255.
    const std::string long_title(static_cast<std::size_t>(read_limit::text), 'T');
    const std::string titled = dir() + "/titled.zt";
    std::string body = table_text("SOURCE=\"Survey\";DATASYMBOL1=\"n.a.\";" + small_statements, small_data);
    body.replace(body.find("Title line"), 10, long_title);
    write_bytes(titled, body);

    char buffer[64];
    std::strcpy(buffer, dots.c_str());
    const std::string out = dir() + "/labels.xls";
    ASSERT_EQ(ExcelConv2005(titled.c_str(), out.c_str(), nullptr, buffer, 0, 3, "*", 0, 0, 0), 0);
    // The caller's symbols are read, not written, though the table has its own.
    EXPECT_EQ(std::string(buffer), dots);
    xls_cells cells = xls_readers::xlrd_cells(out);
    EXPECT_EQ(at(cells, 0, 0), t(std::string(255, 'T')));
    EXPECT_EQ(at(cells, 4, 2), t("n.a."));
    // labelIni "*" is no file: the built-in labels.
    const auto source = find_text(cells, "SOURCE:");
    ASSERT_NE(source.first, -1);
    EXPECT_EQ(at(cells, source.first, 1), t("Survey"));
    EXPECT_NE(find_text(cells, "MATRIX:").first, -1);

    const std::string ini = dir() + "/labels.ini";
    write_bytes(ini, "[Notes]\nSource=Quelle\nRefkod=Tabelle\n");
    ASSERT_EQ(ExcelConv2005(titled.c_str(), out.c_str(), nullptr, buffer, 0, 3, ini.c_str(), 0, 0, 0), 0);
    cells = xls_readers::xlrd_cells(out);
    EXPECT_NE(find_text(cells, "Quelle").first, -1);
    const auto matrix = find_text(cells, "Tabelle");
    ASSERT_NE(matrix.first, -1);
    EXPECT_EQ(at(cells, matrix.first, 1), t("X1"));
}

// The notes after the data: a label of the variable and one of the value
// above the lines of their notes; the optional kinds from completeinfo 2.
TEST(ExcelSheet, TheNotesBlock) {
    const std::string in = named_tables::write(named_tables::notes, dir());
    const std::vector<std::string> mandatory = {"Employed persons aged 16-74.", "Figures for 2023 are preliminary.",
                                                "Regions as of 2022.", "West includes the islands.",
                                                "Revised after the census."};
    const std::vector<std::string> optional = {"Sex as registered.", "Women on parental leave are counted.",
                                               "See the method page."};
    for (int completeinfo : {0, 1, 2}) {
        SCOPED_TRACE(completeinfo);
        args a(in, dir() + "/notes.xls");
        a.completeinfo = completeinfo;
        ASSERT_EQ(excel(a), 0);
        const xls_cells cells = xls_readers::xlrd_cells(a.out);
        for (const std::string& note : mandatory) {
            EXPECT_EQ(find_text(cells, note).first != -1, completeinfo >= 1) << note;
        }
        for (const std::string& note : optional) {
            EXPECT_EQ(find_text(cells, note).first != -1, completeinfo >= 2) << note;
        }
        if (completeinfo == 0) continue;
        // The notes stand two rows after the last data row (row 7), in column 0.
        const auto first = find_text(cells, mandatory[0]);
        EXPECT_EQ(first, std::make_pair(10, 0));
        const auto region = find_text(cells, "Regions as of 2022.");
        EXPECT_EQ(at(cells, region.first - 1, 0), t("region:"));
        const auto west = find_text(cells, "West includes the islands.");
        EXPECT_EQ(at(cells, west.first - 1, 0), t("West:"));
        EXPECT_EQ(at(cells, west.first - 2, 0), t("region:"));
        // A cell note names the values it belongs to.
        const auto cell = find_text(cells, "Revised after the census.");
        EXPECT_EQ(at(cells, cell.first - 1, 0), t("2023:"));
        EXPECT_EQ(at(cells, cell.first - 2, 0), t("year:"));
        EXPECT_EQ(at(cells, cell.first - 3, 0), t("West:"));
        EXPECT_EQ(at(cells, cell.first - 4, 0), t("region:"));
    }
}

TEST(ExcelSheet, MetadataPerContents) {
    const std::string in = named_tables::write(named_tables::per_contents, dir());
    args a(in, dir() + "/contents.xls");
    a.completeinfo = 3;
    ASSERT_EQ(excel(a), 0);
    const xls_cells cells = xls_readers::xlrd_cells(a.out);
    const auto updated = find_text(cells, "LAST-UPDATED");
    ASSERT_NE(updated.first, -1);
    EXPECT_EQ(at(cells, updated.first + 1, 0), t("Imports:"));
    EXPECT_EQ(at(cells, updated.first + 1, 1), t("2024-01-10"));
    EXPECT_EQ(at(cells, updated.first + 2, 0), t("Exports:"));
    EXPECT_EQ(at(cells, updated.first + 2, 1), t("2024-02-15  09:30"));
    const auto units = find_text(cells, "UNIT:");
    ASSERT_NE(units.first, -1);
    EXPECT_EQ(at(cells, units.first + 1, 1), t("tonnes"));
    EXPECT_EQ(at(cells, units.first + 2, 1), t("kilograms"));
    const auto stock = find_text(cells, "STOCKFA:");
    ASSERT_NE(stock.first, -1);
    EXPECT_EQ(at(cells, stock.first + 1, 1), t("Flow"));
    EXPECT_EQ(at(cells, stock.first + 2, 1), t("Stock"));
    const auto contact = find_text(cells, "Trade desk");
    EXPECT_EQ(at(cells, contact.first - 1, 0), t("Exports:"));
    const auto seasadj = find_text(cells, "Seasadj");
    EXPECT_EQ(at(cells, seasadj.first, 0), t("Exports:")) << "the contents label beside the text";
    EXPECT_EQ(at(cells, find_text(cells, "Fprices").first, 0), t("Imports:"));
    const auto matrix = find_text(cells, "MATRIX:");
    EXPECT_EQ(at(cells, matrix.first, 1), t("PC01"));
}

// Every named table read back by xlrd: each data cell in its place, a
// number as the value at its shown decimals, a symbol as its text.
class NamedSheets : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(NamedSheets, XlrdReadsEveryCell) {
    const named_tables::named_table& nt = *GetParam();
    zt_table tab;
    ASSERT_EQ(named_tables::read(nt, tab), 0);
    args a(named_tables::write(nt, dir()), dir() + "/" + nt.name + ".xls");
    a.symbols = "s1;s2;s3;s4;s5;s6;s7;nil";
    ASSERT_EQ(excel(a), 0);
    const xls_cells cells = xls_readers::xlrd_cells(a.out);
    const int stubs = stub_count(tab);
    const int heading_rows = tab.first_heading == no_index ? 1 : static_cast<int>(tab.variables.size()) - tab.first_heading;
    const int first_row = static_cast<int>(tab.title.size()) + 2 + heading_rows;
    const std::int64_t columns = heading_cells(tab);
    const double unit = std::pow(10.0, -tab.show_decimals);
    for (std::size_t i = 0; i < nt.cells.size(); ++i) {
        const int row = first_row + static_cast<int>(static_cast<std::int64_t>(i) / columns);
        const int column = stubs + static_cast<int>(static_cast<std::int64_t>(i) % columns);
        const xls_cell cell = at(cells, row, column);
        const double v = nt.cells[i];
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        if (v <= marker_values[0] || v == nil_marker) {
            int slot = v == nil_marker ? 8 : 1;
            for (int k = 0; k < 7; ++k) {
                if (v == marker_values[k]) slot = k + 1;
            }
            EXPECT_EQ(cell, t(slot == 8 ? "nil" : "s" + std::to_string(slot)));
        } else {
            ASSERT_EQ(cell.type, number);
            EXPECT_NEAR(cell.number(), v, 0.5 * unit + 1e-9);
            // Rounded: a whole number of the shown unit.
            EXPECT_NEAR(std::round(cell.number() / unit) * unit, cell.number(), 1e-9);
        }
    }
    // The stub labels of the first row stand beside it.
    if (stubs > 0) {
        EXPECT_EQ(at(cells, first_row, 0).type, text);
    }
}

INSTANTIATE_TEST_SUITE_P(NamedTables, NamedSheets, testing::ValuesIn(named_tables::all()), named_tables::test_name);

TEST(ExcelSheet, LibreOfficeShowsTheSameSheet) {
    args a(small(), dir() + "/lo-small.xls");
    a.decimals = 1;
    ASSERT_EQ(excel(a), 0);
    args b(named_tables::write(named_tables::plain, dir()), dir() + "/lo-plain.xls");
    ASSERT_EQ(excel(b), 0);
    auto converted = sheet_readers::soffice_convert({a.out, b.out}, false);
    const csv_readers::rows rows = csv_readers::parse_csv(converted[a.out]);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (csv_readers::rows::value_type{"Title line"}));
    EXPECT_EQ(rows[3], (csv_readers::rows::value_type{"", "2001", "2002"}));
    EXPECT_EQ(rows[4], (csv_readers::rows::value_type{"North", "2.45", "."}));
    EXPECT_EQ(rows[5], (csv_readers::rows::value_type{"South", "0", "3"}));
    const csv_readers::rows plain = csv_readers::parse_csv(converted[b.out]);
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[3], (csv_readers::rows::value_type{"", "2022", "2023"}));
    EXPECT_EQ(plain[5][0], "South");
    EXPECT_EQ(std::stod(plain[5][2]), 1234567.5);
    EXPECT_EQ(std::stod(plain[4][2]), -2.2);
}

// Letters beyond ASCII, from a table file in the OEM page and from one in
// the ANSI page (with signs that only the ANSI page has): the sheet names
// its code page, so that xlrd given no encoding and LibreOffice read the
// texts of the table.
TEST(ExcelSheet, LettersBeyondAsciiReadWithoutBeingTold) {
    struct letters_case {
        std::string name;
        bool ansi;
        std::string title, region, year;  // ANSI texts
        std::string title_read, region_read, year_read;  // the same in UTF-8, as the readers print them
    };
    const std::vector<letters_case> cases = {
        {"oem", false, "\xC5lder i Malm\xF6", "L\xE4n \xD6st", "Stra\xDF" "e \xE9t\xE9",
         "\u00C5lder i Malm\u00F6", "L\u00E4n \u00D6st", "Stra\u00DFe \u00E9t\u00E9"},
        {"ansi", true, "Kosten in \x80 \x97 \x84netto\x93", "\xC5land \xE6\xF8", "\xC9t\xE9 \x8A\x9A",
         "Kosten in \u20AC \u2014 \u201Enetto\u201C", "\u00C5land \u00E6\u00F8", "\u00C9t\u00E9 \u0160\u0161"},
    };
    std::vector<std::string> outs;
    for (const letters_case& c : cases) {
        std::string body = table_text("DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"" + c.region +
                                          "\";VALUES(\"y\")=\"" + c.year + "\";",
                                      "7 ");
        body.replace(body.find("Title line"), 10, c.title);
        const std::string in = dir() + "/letters-" + c.name + ".zt";
        write_bytes(in, c.ansi ? "CHARSET=\"ANSI\";" + body : platform::to_oem(body));
        args a(in, dir() + "/letters-" + c.name + ".xls");
        ASSERT_EQ(excel(a), 0);
        outs.push_back(a.out);

        SCOPED_TRACE(c.name);
        const xls_cells expected = {
            {{0, 0}, t(c.title_read)}, {{3, 1}, t(c.year_read)}, {{4, 0}, t(c.region_read)}, {{4, 1}, n("7.0")}};
        EXPECT_EQ(xls_readers::xlrd_cells(a.out), expected);
        // gnumeric takes the sheet with its CODEPAGE and shows the number;
        // it leaves out every label of a sheet without XF records, with or
        // without a code page, so its texts cannot be compared.
        EXPECT_EQ(sheet_readers::ssconvert_csv(a.out, false), (sheet_readers::rows{{"7"}}));
    }
    auto converted = sheet_readers::soffice_convert(outs, false);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const csv_readers::rows rows = csv_readers::parse_csv(converted[outs[i]]);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[0], (csv_readers::rows::value_type{cases[i].title_read}));
        EXPECT_EQ(rows[3], (csv_readers::rows::value_type{"", cases[i].year_read}));
        EXPECT_EQ(rows[4], (csv_readers::rows::value_type{cases[i].region_read, "7"}));
    }
}

TEST(ExcelSheet, CellsBeyondTheSheetAreRefused) {
    // One title line: the stub rows start at row 4; a sheet ends at row
    // 16383 and column 255.
    auto rows_table = [](int rows) {
        std::string values = "VALUES(\"r\")=";
        for (int i = 0; i < rows; ++i) values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        std::string data;
        for (int i = 0; i < rows; ++i) data += "1 ";
        return table_file("rows" + std::to_string(rows) + ".zt", "DECIMALS=0;STUB=\"r\";HEADING=\"c\";" + values + ";VALUES(\"c\")=\"x\";", data);
    };
    auto columns_table = [](int columns, const std::string& more = {}) {
        std::string values = "VALUES(\"c\")=";
        for (int i = 0; i < columns; ++i) values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        std::string data;
        for (int i = 0; i < columns; ++i) data += "1 ";
        return table_file("columns" + std::to_string(columns) + (more.empty() ? "" : "n") + ".zt", "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"x\";" + values + ";" + more,
                          data);
    };
    const std::string noted_cells = "DATANOTECELL(\"*\",\"*\")=\"a)\";";
    const std::string out = dir() + "/beyond.xls";
    struct limit_case {
        std::string name;
        std::string in;
        int datanote;
        int completeinfo;
        int code;
    };
    const std::vector<limit_case> cases = {
        {"the last row", rows_table(16380), 0, 0, 0},
        {"row 16384", rows_table(16381), 0, 0, 401},
        {"the last column", columns_table(255), 0, 0, 0},
        {"column 256", columns_table(256), 0, 0, 401},
        {"markers beside 127 cells", columns_table(127, noted_cells), 1, 0, 0},
        {"the marker of the 128th cell in column 256", columns_table(128, noted_cells), 1, 0, 401},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(out, "old");
        args a(c.in, out);
        a.datanote = c.datanote;
        a.completeinfo = c.completeinfo;
        EXPECT_EQ(excel(a), c.code);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "old");
        }
    }
    // Notes that run past the last row: 16376 stub rows end at row 16379,
    // the NOTE line stands three rows later.
    std::string noted = read_bytes(rows_table(16376));
    noted.insert(noted.find("DECIMALS"), "NOTE=\"n\";");
    write_bytes(dir() + "/noted.zt", noted);
    args a(dir() + "/noted.zt", out);
    a.completeinfo = 1;
    EXPECT_EQ(excel(a), 0);
    noted.insert(noted.find("DECIMALS"), "NOTEX=\"m\";");
    write_bytes(dir() + "/noted.zt", noted);
    write_bytes(out, "old");
    EXPECT_EQ(excel(a), 401);
    EXPECT_EQ(read_bytes(out), "old");
}

TEST(ExcelSheet, TheCallersTable) {
    const std::string note(150, 'w');
    const std::string in =
        table_file("caller.zt", "NOTE=\"" + note + "\";" + small_statements, small_data);
    zt_table tab = new_table();
    auto file = platform::stream::open(in, "r");
    ASSERT_EQ(metain(*file, tab), 0);
    ASSERT_EQ(read_data(tab, *file), 0);
    const text_list notes_before = tab.note;

    args from_file(in, dir() + "/file.xls");
    ASSERT_EQ(excel(from_file), 0);
    args caller("", dir() + "/caller.xls");
    caller.table = &tab;
    ASSERT_EQ(excel(caller), 0);
    EXPECT_EQ(read_bytes(caller.out), read_bytes(from_file.out));
    EXPECT_EQ(tab.note, notes_before) << "the caller's table is not re-flowed";
    // With notes the file's are re-flowed to 70 columns, the caller's not.
    from_file.completeinfo = caller.completeinfo = 1;
    ASSERT_EQ(excel(from_file), 0);
    ASSERT_EQ(excel(caller), 0);
    EXPECT_EQ(find_text(xls_readers::xlrd_cells(caller.out), note).first, 8);
    EXPECT_EQ(find_text(xls_readers::xlrd_cells(from_file.out), note).first, -1);
    EXPECT_EQ(tab.note, notes_before);

    // No input and no table.
    args none("", dir() + "/none.xls");
    EXPECT_EQ(excel(none), 400);
    EXPECT_FALSE(fs::exists(none.out));
}

TEST(ExcelSheet, FailuresLeaveNoFileAndKeepTheOldOne) {
    const std::string out = dir() + "/fail.xls";
    struct failure_case {
        std::string name;
        std::string in;
        int code;
    };
    const std::vector<failure_case> cases = {
        {"missing input", dir() + "/missing.zt", 400},
        {"a second DESCRIPTION", table_file("warn.zt", "DESCRIPTION=\"a\";DESCRIPTION=\"b\";" + small_statements, small_data),
         105},
        {"short block", table_file("short.zt", small_statements, "1 2 3 "), 100},
        {"a KEYS row naming no value", table_file("badkey.zt", small_statements + "KEYS(\"REGION\")=VALUES;",
                                                  "\"nosuch\",1 2 "), 121},
        {"output over the input", out, 400},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(out, "old");
        args a(c.in, out);
        EXPECT_EQ(excel(a), c.code);
        EXPECT_EQ(read_bytes(out), "old");
    }
    args a(small(), dir() + "/no/such/folder/x.xls");
    EXPECT_EQ(excel(a), 400);
    a.out = "/dev/full";
    EXPECT_EQ(excel(a), 400);
    EXPECT_EQ(ExcelConv2005(small().c_str(), nullptr, nullptr, dots.c_str(), 0, 0, "*", 0, 0, 0), 400);

    // A write that fails anywhere leaves the file that was there.
    args whole(small(), dir() + "/whole.xls");
    const std::string written = testing_support::expect_whole_or_nothing(whole.out, [&] { return excel(whole); });
    EXPECT_EQ(written.substr(0, 8), std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8));
}

TEST(ExcelSheet, ZenrunRunsTheExcelFunction) {
    const std::string d = scratch_dir("excel_zenrun");
    const std::string status = d + "/status.txt";
    write_bytes(d + "/small.zt", table_text(small_statements, small_data));
    write_bytes(d + "/warn.zt", table_text("DESCRIPTION=\"a\";DESCRIPTION=\"b\";" + small_statements, small_data));
    write_bytes(d + "/short.zt", table_text(small_statements, "1 2 3 "));
    std::string values, data;
    for (int i = 0; i < 16381; ++i) {
        values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        data += "1 ";
    }
    write_bytes(d + "/tall.zt", table_text("DECIMALS=0;STUB=\"r\";VALUES(\"r\")=" + values + ";", data));
    const fs::path here = fs::current_path();
    struct run_case {
        std::string infile;
        int code;
        std::string line;
    };
    const std::vector<run_case> cases = {
        {"small.zt", 0, "excel ended OK "},
        {"missing.zt", 400, "Error from excel: 400"},
        {"warn.zt", 105, "Error from excel: 105"},
        {"short.zt", 100, "Error from excel: 100"},
        {"tall.zt", 401, "Error from excel: 401"},
    };
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string out = d + "/out.xls";
    // Runs the query; a failure keeps the old output, a success is checked.
    auto run = [&](const run_case& c, const std::string& query, auto check) {
        std::string output;
        // The exit status holds the code's low byte.
        EXPECT_EQ(testing_support::run_command(std::string("'") + program + "' '" + query + "' 2>/dev/null", output),
                  c.code & 0xFF);
        EXPECT_EQ(read_bytes(status), c.line);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "old");
        } else {
            check(xls_readers::xlrd_cells(out));
        }
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.infile);
        // INI: decimals 1 (as read), a symbol of its own.
        write_bytes(out, "old");
        const std::string ini = d + "/q.ini";
        write_bytes(ini, "[Files]\r\nInfile=" + d + "/" + c.infile + "\r\nOutfile=" + out + "\r\nErrorfile=" + status +
                             "\r\n[Query]\r\nFunction=excel\r\n[Data]\r\ndecimals=1\r\nSymbol1=(dot)\r\n");
        run(c, ini, [](const xls_cells& cells) {
            EXPECT_EQ(at(cells, 4, 1), n("2.45"));
            EXPECT_EQ(at(cells, 4, 2), t("(dot)"));
        });
        // XML: the options of the step and the header's rounding; the label
        // file is "*".
        write_bytes(out, "old");
        const std::string xml = d + "/q.xml";
        write_bytes(xml, "<ztqueries>\n<rounding>1</rounding>\n<ztquery step=\"1\">\n<function>excel</function>\n"
                         "<infile>" + d + "/" + c.infile + "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" +
                             status + "</errorfile>\n<completeinfo>3</completeinfo>\n<decimals>0</decimals>\n"
                             "</ztquery>\n</ztqueries>\n");
        run(c, xml, [](const xls_cells& cells) {
            EXPECT_EQ(at(cells, 4, 1), n("2.5"));
            EXPECT_EQ(at(cells, 4, 2), t("."));
            EXPECT_NE(find_text(cells, "MATRIX:").first, -1);
        });
    }
    EXPECT_EQ(fs::current_path(), here);
}

}  // namespace
