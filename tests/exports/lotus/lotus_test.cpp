// The Lotus worksheet export: the whole sheet read back by gnumeric and
// LibreOffice against the layout the test computes, its records and bytes,
// the rounding of the cells, the symbols, the caller's table, the format's
// limits, the failures, the function "lotus" of zenrun and the text
// utilities of the export.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convlib/zenconv.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "exports/lotus/lotus.h"
#include "platform/stream.h"
#include "support/export_queries.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/table_text.h"
#include "support/test_support.h"
#include "wks_readers.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using wks_readers::records_of;
using wks_readers::u16;

std::string dir() {
    static const std::string d = scratch_dir("lotus");
    return d;
}

const std::string symbols = "a;b;c;d;e;f;g;n";

// STUB region (3 values) and sex (2), HEADING year (2) and kind (2): six
// rows of four cells, shown with one decimal. Region texts in the ANSI
// code page, one with O with diaeresis, one holding 0x94 (a closing quote
// in ANSI, the OEM code of o with diaeresis).
std::string sheet_table(const std::string& extra = {}, const std::string& data = {}) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"LT01\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\n"
           "TITLE=\"Persons by region\"\n\"and year#\";\nCONTENTS=\"Persons\";\nUNITS=\"persons\";\nDECIMALS=2;\n"
           "SHOWDECIMALS=1;\n" +
           extra +
           "STUB=\"region\",\"sex\";\nHEADING=\"year\",\"kind\";\n"
           "VALUES(\"region\")=\"North\",\"\xD6st\",\"S\x94" "d\";\nVALUES(\"sex\")=\"men\",\"women\";\n"
           "VALUES(\"year\")=\"2022\",\"2023\";\nVALUES(\"kind\")=\"a\",\"b\";\n"
           "NOTEX=\"Table note X.\";\nNOTE=\"Table note.\";\nNOTEX(\"region\")=\"Region note.\";\n"
           "VALUENOTE(\"sex\",\"women\")=\"Women note.\";\n"
           "CELLNOTEX(\"North\",\"*\",\"2023\",\"*\")=\"Cell note X.\";\n"
           "CELLNOTE(\"*\",\"men\",\"*\",\"b\")=\"Cell note.\";\n"
           "DATA=\n" +
           (data.empty() ? "1.25 \"..\" 2.35 \"-\" \n40.50 \"x\" 60.50 70.50 \n80.50 90.50 100.50 110.50 \n"
                           "120.50 130.50 140.50 150.50 \n160.50 170.50 180.50 190.50 \n"
                           "200.50 210.50 220.50 -230.50;\n"
                         : data);
}

std::string write_table(const std::string& name, const std::string& text) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, text);
    return path;
}

// The sheet as a reader shows it, by row and column.
using grid = std::map<std::pair<int, int>, std::string>;

// Where the test table's sheet puts everything: titles, an empty row, two
// heading rows, six data rows, then the notes.
grid expected_sheet() {
    grid g;
    g[{0, 0}] = "Persons by region";
    g[{1, 0}] = "and year ";
    g[{3, 2}] = "2022";
    g[{3, 4}] = "2023";
    for (int c = 0; c < 4; ++c) g[{4, 2 + c}] = c % 2 == 0 ? "a" : "b";
    // As the readers show them: the closing quote, which code page 850
    // lacks, as a plain one.
    const char* regions[] = {"North", "Öst", "S\"d"};
    const char* sexes[] = {"men", "women"};
    const char* cells[] = {"1.2",   "b",     "2.4",   "n",     "40.5",  "0",     "60.5",  "70.5",
                           "80.5",  "90.5",  "100.5", "110.5", "120.5", "130.5", "140.5", "150.5",
                           "160.5", "170.5", "180.5", "190.5", "200.5", "210.5", "220.5", "-230.5"};
    for (int r = 0; r < 6; ++r) {
        if (r % 2 == 0) g[{5 + r, 0}] = regions[r / 2];
        g[{5 + r, 1}] = sexes[r % 2];
        for (int c = 0; c < 4; ++c) g[{5 + r, 2 + c}] = cells[r * 4 + c];
    }
    // The notes from the row after the data on.
    const std::vector<std::pair<int, std::string>> notes = {
        {12, "Table note X."}, {15, "Table note."}, {18, "region"}, {19, "Region note."}, {22, "women"},
        {23, "Women note."},   {26, "region"},      {27, "North"},  {29, "year"},         {30, "2023"},
        {32, "Cell note X."},  {35, "sex"},         {36, "men"},    {38, "kind"},         {39, "b"},
        {41, "Cell note."},
    };
    for (const auto& [row, text] : notes) g[{row, 0}] = text;
    return g;
}

// The rows of a reader's CSV (UTF-8) compared with the grid.
void expect_grid(const wks_readers::rows& rows, const grid& g) {
    std::size_t last = 0;
    for (const auto& [at, text] : g) last = std::max(last, static_cast<std::size_t>(at.first));
    ASSERT_EQ(rows.size(), last + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < std::max<std::size_t>(rows[r].size(), 6); ++c) {
            auto it = g.find({static_cast<int>(r), static_cast<int>(c)});
            const std::string want = it == g.end() ? "" : it->second;
            const std::string got = c < rows[r].size() ? rows[r][c] : "";
            EXPECT_EQ(got, want) << "row " << r << " column " << c;
        }
    }
}

// The LABEL records of a worksheet as python reads them: row, column and
// the bytes of the text with its prefix, in hex.
std::map<std::pair<int, int>, std::string> python_labels(const std::string& path) {
    static const char* script = R"(import sys, struct
b = open(sys.argv[1], 'rb').read()
at = 0
while at + 4 <= len(b):
    op, n = struct.unpack('<HH', b[at:at + 4])
    body = b[at + 4:at + 4 + n]
    if op == 0x0F:
        col, row = struct.unpack('<HH', body[1:5])
        print(row, col, body[5:-1].hex())
    at += 4 + n
)";
    std::string out;
    EXPECT_EQ(testing_support::run_python("wks_labels", script, testing_support::quoted(path), out), 0) << out;
    std::map<std::pair<int, int>, std::string> labels;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        int row = 0, col = 0;
        char hex[600] = {};
        if (std::sscanf(out.substr(at, end - at).c_str(), "%d %d %599s", &row, &col, hex) == 3) {
            std::string bytes;
            for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
                bytes += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
            }
            labels[{row, col}] = bytes;
        }
        at = end + 1;
    }
    return labels;
}

TEST(LotusSheet, TheWholeSheetReadsBackAsLaidOut) {
    const std::string in = write_table("sheet.zt", sheet_table());
    const std::string wks = dir() + "/sheet.wks", wk1 = dir() + "/sheet1.WK1";
    ASSERT_EQ(lotkonv(in.c_str(), wks.c_str(), nullptr, symbols.c_str()), 0);
    ASSERT_EQ(lotkonv(in.c_str(), wk1.c_str(), nullptr, symbols.c_str()), 0);
    EXPECT_NE(wks_readers::file_kind(wks).find("WorKSheet, version 1"), std::string::npos);
    EXPECT_NE(wks_readers::file_kind(wk1).find("worksheet, version 2"), std::string::npos);

    const grid g = expected_sheet();
    const auto lo = wks_readers::soffice_convert({wks, wk1}, false);
    for (const std::string& path : {wks, wk1}) {
        SCOPED_TRACE(path);
        expect_grid(wks_readers::ssconvert_csv(path, true), g);
        expect_grid(wks_readers::parse_csv(lo.at(path)), g);
        // The stored numbers are the rounded ones, not only as shown.
        const wks_readers::rows raw = wks_readers::ssconvert_csv(path, false);
        ASSERT_GT(raw.size(), 10u);
        EXPECT_EQ(std::stod(raw[5][2]), 1.2);
        EXPECT_EQ(std::stod(raw[5][4]), 2.4);
        EXPECT_EQ(std::stod(raw[10][5]), -230.5);
    }

    // The records: the version by the name, the cursor on the first data
    // cell, the widths of the STUB columns, numbers in the default format.
    const std::vector<wks_readers::record> recs = records_of(read_bytes(wks));
    ASSERT_GT(recs.size(), 4u);
    EXPECT_EQ(u16(recs[0].body, 0), 0x0404u);
    EXPECT_EQ(u16(records_of(read_bytes(wk1))[0].body, 0), 0x0406u);
    ASSERT_EQ(recs[1].opcode, 0x0007u);
    EXPECT_EQ(u16(recs[1].body, 0), 2u);  // the STUB variables
    EXPECT_EQ(u16(recs[1].body, 2), 5u);  // heading variables + 1 + title lines
    EXPECT_EQ(recs[1].body[4], 0xF1);
    EXPECT_EQ(u16(recs[1].body, 6), 10u);
    EXPECT_EQ(recs[2].body, (std::vector<std::uint8_t>{0, 0, 6}));
    EXPECT_EQ(recs[3].body, (std::vector<std::uint8_t>{1, 0, 6}));
    int numbers = 0;
    for (const wks_readers::record& r : recs) {
        if (r.opcode != 0x000E) continue;
        ++numbers;
        EXPECT_EQ(r.body[0], 0xFF);
    }
    EXPECT_EQ(numbers, 22);
    EXPECT_EQ(recs.back().opcode, 0x0001u);

    // The bytes of the labels: a left label's apostrophe, a symbol's right
    // alignment, the texts in code page 850.
    const auto labels = python_labels(wks);
    EXPECT_EQ(labels.at({7, 0}), "'\x99st");
    EXPECT_EQ(labels.at({9, 0}), "'S\"d");
    EXPECT_EQ(labels.at({5, 3}), "\"b");
    EXPECT_EQ(labels.at({5, 5}), "\"n");
    EXPECT_EQ(labels.at({1, 0}), "'and year ");
    // Titles, heading, STUB labels, symbols, notes.
    EXPECT_EQ(labels.size(), 2u + 6 + 9 + 2 + 16);
}

// Labels are in code page 850, which gnumeric and LibreOffice read them
// in: the letters of an ANSI table converted, those of an OEM table as
// its file has them, a character 850 lacks as its nearest one or '?'. A
// label begins with a Lotus prefix when the table's text does, not when a
// character becomes one in 850 (typographic quotes, the modifier caret).
TEST(LotusSheet, LabelsAreInTheCodePageTheReadersReadThemIn) {
    const std::string head = "MATRIX=\"LT05\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\nTITLE=\"";
    const std::string ansi = write_table(
        "letters.zt", "CHARSET=\"ANSI\";\n" + head +
                          "Bev\xF6lkerung\";\nCONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=0;\nSTUB=\"r\";\n"
                          "HEADING=\"h\";\nVALUES(\"r\")=\"H\xE9rault\",\"caf\xE9 d\xE9j\xE0 vu\","
                          "\"\xC5\xC4\xD6 \xE5\xE4\xF6 \xDF\",\"\x93q\x94\","
                          "\"\x88up\",\"\x91x\x92\",\"^mid\",\"\x99 \x80 \x86\";\nVALUES(\"h\")=\"\xC9t\xE9\";\n"
                          "NOTE=\"\xC6r\xF8 \xD8\";\nDATA=\n1 2 3 4 5 6 7 8;\n");
    // The same letters as an OEM table's file holds them.
    const std::string oem = write_table(
        "letters-oem.zt", head + "Bev\x94lkerung\";\nCONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=0;\nSTUB=\"r\";\n"
                                 "HEADING=\"h\";\nVALUES(\"r\")=\"H\x82rault\",\"caf\x82 d\x82j\x85 vu\";\n"
                                 "VALUES(\"h\")=\"\x90t\x82\";\nDATA=\n1 2;\n");
    const std::string a = dir() + "/letters.wks", b = dir() + "/letters-oem.wk1";
    ASSERT_EQ(lotkonv(ansi.c_str(), a.c_str(), nullptr, symbols.c_str()), 0);
    ASSERT_EQ(lotkonv(oem.c_str(), b.c_str(), nullptr, symbols.c_str()), 0);

    // The labels as gnumeric and LibreOffice show them.
    const grid letters = {{{0, 0}, "Bevölkerung"},   {{2, 1}, "Été"},        {{3, 0}, "Hérault"},
                          {{3, 1}, "1"},             {{4, 0}, "café déjà vu"}, {{4, 1}, "2"},
                          {{5, 0}, "ÅÄÖ åäö ß"},     {{5, 1}, "3"},          {{6, 0}, "\"q\""},
                          {{6, 1}, "4"},             {{7, 0}, "^up"},        {{7, 1}, "5"},
                          {{8, 0}, "'x'"},           {{8, 1}, "6"},          {{9, 0}, "mid"},
                          {{9, 1}, "7"},             {{10, 0}, "? ? +"},     {{10, 1}, "8"},
                          {{12, 0}, "Ærø Ø"}};
    grid from_oem;
    for (const auto& [at, text] : letters) {
        if (at.first <= 4) from_oem[at] = text;
    }
    const auto lo = wks_readers::soffice_convert({a, b}, false);
    for (const auto& [path, shown] : {std::pair{a, letters}, std::pair{b, from_oem}}) {
        SCOPED_TRACE(path);
        expect_grid(wks_readers::ssconvert_csv(path, true), shown);
        expect_grid(wks_readers::parse_csv(lo.at(path)), shown);
    }

    // The bytes: 850's letters; the apostrophe before a quote or caret
    // that only 850 made; a caret of the table's own stays the prefix.
    const auto labels = python_labels(a);
    EXPECT_EQ(labels.at({3, 0}), "'H\x82rault");
    EXPECT_EQ(labels.at({5, 0}), "'\x8F\x8E\x99 \x86\x84\x94 \xE1");
    EXPECT_EQ(labels.at({6, 0}), "'\"q\"");
    EXPECT_EQ(labels.at({7, 0}), "'^up");
    EXPECT_EQ(labels.at({9, 0}), "^mid");
    EXPECT_EQ(python_labels(b).at({0, 0}), "'Bev\x94lkerung");
}

// The version by the text of the file name from its first '.', in any
// case; the path is used as given, a backslash in it too.
TEST(LotusSheet, TheVersionByTheFileName) {
    const std::string in = write_table("names.zt", sheet_table());
    fs::create_directories(dir() + "/a.b");
    const std::vector<std::pair<std::string, unsigned>> names = {
        {dir() + "/a.b/t.wks", 0x0404},      {dir() + "/a.b/t", 0x0404},          {dir() + "/T.Wk1", 0x0406},
        {dir() + "/t.wk1.old", 0x0404},      {dir() + "/back\\slash.wk1", 0x0406}, {dir() + "/a.b/t.wk1", 0x0406},
        {dir() + "/a.v2.wk1", 0x0404},       {dir() + "/t.WK1", 0x0406},         {dir() + "/t.wk10", 0x0404}};
    for (const auto& [name, version] : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(lotkonv(in.c_str(), name.c_str(), nullptr, symbols.c_str()), 0);
        EXPECT_EQ(u16(records_of(read_bytes(name))[0].body, 0), version);
    }
}

TEST(LotusSheet, HalvesGoToTheEvenDigitWhateverTheTablesRounding) {
    const std::string in = write_table("rounding.zt", sheet_table("ROUNDING=1;\n"));
    const std::string plain = write_table("plain.zt", sheet_table());
    const std::string a = dir() + "/rounding.wks", b = dir() + "/plain.wks";
    ASSERT_EQ(lotkonv(in.c_str(), a.c_str(), nullptr, symbols.c_str()), 0);
    ASSERT_EQ(lotkonv(plain.c_str(), b.c_str(), nullptr, symbols.c_str()), 0);
    EXPECT_TRUE(read_bytes(a) == read_bytes(b));
    EXPECT_EQ(std::stod(wks_readers::ssconvert_csv(a, false)[5][2]), 1.2);
}

TEST(LotusSheet, TablesWithoutStubOrHeading) {
    struct shape_case {
        std::string name, variables, data;
        grid cells;
    };
    const std::string head = "MATRIX=\"LT02\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\nTITLE=\"T\";\n"
                             "CONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=0;\n";
    const std::vector<shape_case> cases = {
        {"no heading", "STUB=\"r\";\nVALUES(\"r\")=\"x\",\"y\";\n", "1 2;\n",
         {{{0, 0}, "T"}, {{2, 0}, "x"}, {{2, 1}, "1"}, {{3, 0}, "y"}, {{3, 1}, "2"}}},
        {"no stub", "HEADING=\"h\";\nVALUES(\"h\")=\"p\",\"q\";\n", "3 4;\n",
         {{{0, 0}, "T"}, {{2, 0}, "p"}, {{2, 1}, "q"}, {{3, 0}, "3"}, {{3, 1}, "4"}}},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = write_table("shape.zt", head + c.variables + "DATA=\n" + c.data);
        const std::string out = dir() + "/shape.wks";
        ASSERT_EQ(lotkonv(in.c_str(), out.c_str(), nullptr, symbols.c_str()), 0);
        expect_grid(wks_readers::ssconvert_csv(out, true), c.cells);
    }
}


TEST(LotusTable, TheCallersTableGivesTheSheetOfItsPathAndStaysAsItIs) {
    // The table's own symbols take the place of the caller's for the call.
    const std::string in = write_table("caller.zt", sheet_table("DATASYMBOL2=\"two\";\n"));
    zt_table table = std::move(testing_support::read_table_file(in).table);
    const text_list note = table.note, notex = table.variables[0].notex, cellnotes = table.cellnotex_texts;
    const std::string oem_text = table.variables[0].values[2].text;
    const std::vector<double> data(table.data, table.data + count_cells(table));
    char caller_symbols[64];
    std::strcpy(caller_symbols, symbols.c_str());

    const std::string a = dir() + "/by-path.wk1", b = dir() + "/by-table.wk1";
    ASSERT_EQ(lotkonv(in.c_str(), a.c_str(), nullptr, caller_symbols), 0);
    ASSERT_EQ(lotkonv(nullptr, b.c_str(), &table, caller_symbols), 0);
    EXPECT_TRUE(read_bytes(a) == read_bytes(b));
    EXPECT_EQ(python_labels(b).at({5, 3}), "\"two");

    EXPECT_EQ(std::string(caller_symbols), symbols);
    EXPECT_EQ(table.variables[0].values[2].text, oem_text);
    EXPECT_EQ(table.note, note);
    EXPECT_EQ(table.variables[0].notex, notex);
    EXPECT_EQ(table.cellnotex_texts, cellnotes);
    EXPECT_EQ(std::vector<double>(table.data, table.data + count_cells(table)), data);
}

// A marker whose symbol the caller's string lacks (no string, an empty or
// a short one) is the label of its default symbol, from a file and from a
// caller's table, never the number 0; a quoted token that is no symbol
// stays the 0 the table holds.
TEST(LotusSheet, ASymbolTheStringLacksIsItsDefault) {
    const std::string in = write_table("defaults.zt", sheet_table());
    zt_table table = std::move(testing_support::read_table_file(in).table);
    struct symbols_case {
        const char* symbols;  // null: none
        std::string dots, nil;
    };
    const symbols_case cases[] = {{nullptr, "..", "-"}, {"", "..", "-"}, {"a", "..", "-"}, {"a;B", "B", "-"}};
    for (const symbols_case& c : cases) {
        SCOPED_TRACE(c.symbols == nullptr ? "no string" : c.symbols);
        const std::string a = dir() + "/defaults-path.wk1", b = dir() + "/defaults-table.wk1";
        ASSERT_EQ(lotkonv(in.c_str(), a.c_str(), nullptr, c.symbols), 0);
        ASSERT_EQ(lotkonv(nullptr, b.c_str(), &table, c.symbols), 0);
        for (const std::string& path : {a, b}) {
            SCOPED_TRACE(path);
            const wks_readers::rows shown = wks_readers::ssconvert_csv(path, true);
            ASSERT_GT(shown.size(), 6u);
            ASSERT_GE(shown[5].size(), 6u);
            ASSERT_GE(shown[6].size(), 4u);
            EXPECT_EQ(shown[5][3], c.dots);
            EXPECT_EQ(shown[5][5], c.nil);
            EXPECT_EQ(shown[6][3], "0");  // "x"
        }
    }
}

// Streamed tokens and the same numbers in memory give one sheet, whatever
// the form of the token.
TEST(LotusTable, TokensOfEveryFormAndTheirNumbersInMemoryGiveOneSheet) {
    const std::vector<std::string> tokens = {"-0",   "007",   ".5",  "5.",  "+3",         "-.25",    "0.1",
                                             "0.15", "0.25",  "1e3", "1234567890.1", "\"..\"", "2.675", "-7.45"};
    std::string names, data;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        names += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        data += tokens[i] + " ";
    }
    const std::string in = write_table(
        "tokens.zt", "MATRIX=\"LT04\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\nTITLE=\"T\";\n"
                     "CONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=3;\nSHOWDECIMALS=1;\nSTUB=\"r\";\nHEADING=\"y\";\n"
                     "VALUES(\"r\")=\"a\";\nVALUES(\"y\")=" +
                         names + ";\nDATA=\n" + data + ";\n");
    zt_table table = std::move(testing_support::read_table_file(in).table);
    const std::string a = dir() + "/tokens-path.wks", b = dir() + "/tokens-table.wks";
    ASSERT_EQ(lotkonv(in.c_str(), a.c_str(), nullptr, symbols.c_str()), 0);
    ASSERT_EQ(lotkonv(nullptr, b.c_str(), &table, symbols.c_str()), 0);
    EXPECT_TRUE(read_bytes(a) == read_bytes(b));
    const wks_readers::rows raw = wks_readers::ssconvert_csv(a, false);
    ASSERT_EQ(raw.size(), 4u);
    const std::vector<std::string> want = {"a", "0", "7", "0.5", "5", "3", "-0.2", "0.1", "0.2", "0.2", "1000",
                                           "1234567890.1", "b", "2.7", "-7.4"};
    ASSERT_EQ(raw[3].size(), want.size());
    for (std::size_t i = 1; i < want.size(); ++i) {
        if (want[i] == "b") {
            EXPECT_EQ(raw[3][i], "b");
        } else {
            EXPECT_EQ(std::stod(raw[3][i]), std::stod(want[i])) << tokens[i - 1];
        }
    }
}

// Every named table: its cells where the sheet puts them, numbers equal,
// markers as the labels of their symbols.
class LotusNamedTables : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(LotusNamedTables, TheCellsReadBack) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, dir());
    zt_table t;
    ASSERT_EQ(named_tables::read(nt, t), 0);
    const std::string out = dir() + "/" + nt.name + ".wk1";
    const std::string dots = ".;..;...;....;.....;......;.......;-";
    ASSERT_EQ(lotkonv(in.c_str(), out.c_str(), nullptr, dots.c_str()), 0);
    const wks_readers::rows raw = wks_readers::ssconvert_csv(out, false);
    const int title = static_cast<int>(
        (!t.description.empty() && t.description_default == 1 ? t.description : t.title).size());
    const int stubs = stub_count(t);
    const std::size_t first = static_cast<std::size_t>(title + 1) + t.variables.size() - static_cast<std::size_t>(stubs);
    const std::size_t h = static_cast<std::size_t>(heading_cells(t));
    for (std::size_t k = 0; k < nt.cells.size(); ++k) {
        SCOPED_TRACE(k);
        const std::size_t row = first + k / h, col = static_cast<std::size_t>(stubs) + k % h;
        ASSERT_LT(row, raw.size());
        ASSERT_LT(col, raw[row].size());
        const double v = nt.cells[k];
        if (is_marker_or_nil(v)) {
            EXPECT_EQ(raw[row][col], v == nil_marker ? "-" : std::string(marker_symbols[marker_level(v) - 1]));
        } else {
            EXPECT_EQ(std::stod(raw[row][col]), v);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, LotusNamedTables, testing::ValuesIn(named_tables::all()), named_tables::test_name);

TEST(LotusLimits, CellsPastTheSheetAreRefusedBeforeTheOutputExists) {
    auto values = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        return s;
    };
    auto ones = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "1 ";
        return s + ";\n";
    };
    const std::string head = "MATRIX=\"LT03\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\nTITLE=\"T\";\n"
                             "CONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=0;\n";
    // One title line, an empty row, one heading row: the data from row 3.
    const std::string rows_2045 = write_table(
        "rows.zt", head + "STUB=\"r\";\nHEADING=\"h\";\nVALUES(\"r\")=" + values(2045) + ";\nVALUES(\"h\")=\"x\";\n" +
                       "DATA=\n" + ones(2045));
    const std::string rows_2046 = write_table(
        "rows2046.zt", head + "STUB=\"r\";\nHEADING=\"h\";\nVALUES(\"r\")=" + values(2046) +
                           ";\nVALUES(\"h\")=\"x\";\n" + "DATA=\n" + ones(2046));
    const std::string with_notes = write_table(
        "notes.zt", head + "STUB=\"r\";\nHEADING=\"h\";\nVALUES(\"r\")=" + values(2040) + ";\nVALUES(\"h\")=\"x\";\n" +
                        "NOTE=\"one\"\n\"#two\"\n\"#three\"\n\"#four\"\n\"#five\"\n\"#six\";\nDATA=\n" + ones(2040));
    const std::string columns_254 = write_table(
        "columns.zt", head + "STUB=\"r\",\"s\";\nHEADING=\"h\";\nVALUES(\"r\")=\"x\";\nVALUES(\"s\")=\"y\";\n"
                             "VALUES(\"h\")=" + values(254) + ";\nDATA=\n" + ones(254));
    const std::string columns_255 = write_table(
        "columns255.zt", head + "STUB=\"r\",\"s\";\nHEADING=\"h\";\nVALUES(\"r\")=\"x\";\nVALUES(\"s\")=\"y\";\n"
                               "VALUES(\"h\")=" + values(255) + ";\nDATA=\n" + ones(255));
    struct limit_case {
        std::string name, in, out;
        int code;
    };
    const std::vector<limit_case> cases = {
        {"rows up to 2047 in WKS", rows_2045, "rows.wks", 0},
        {"rows past 2047 in WKS", rows_2046, "rows2046.wks", 401},
        {"the same in WK1", rows_2046, "rows2046.wk1", 0},
        {"notes past row 2047 in WKS", with_notes, "notes.wks", 401},
        {"the same in WK1", with_notes, "notes.wk1", 0},
        {"columns up to 255", columns_254, "columns.wks", 0},
        {"a column past 255", columns_255, "columns.wks", 401},
    };
    std::string printed;
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir() + "/" + c.out;
        write_bytes(out, "earlier");
        int code = -1;
        printed += testing_support::reported(
            [&] { code = lotkonv(c.in.c_str(), out.c_str(), nullptr, symbols.c_str()); });
        EXPECT_EQ(code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "earlier");
        }
    }
    EXPECT_EQ(printed, "");
    // The last data row of rows.wks stands at 2047.
    const wks_readers::rows raw = wks_readers::ssconvert_csv(dir() + "/rows.wks", false);
    ASSERT_EQ(raw.size(), 2048u);
    EXPECT_EQ(raw[2047], (std::vector<std::string>{"2044", "1"}));
}

TEST(LotusFailures, NothingIsWrittenAndAnEarlierFileStays) {
    const std::string good = write_table("good.zt", sheet_table());
    const std::string out = dir() + "/failures.wks";
    const std::string here = fs::current_path().string();
    const std::string missing = dir() + "/missing.zt";
    const std::string short_block = write_table(
        "short.zt", sheet_table({}, "1 2 3 4 \n5 6 7 8 \n9 10 11 12 \n13 14 15 16 \n17 18 19 20 \n21 22 23;\n"));
    const std::string twice = write_table("twice.zt", sheet_table("DESCRIPTION=\"one\";\nDESCRIPTION=\"two\";\n"));
    struct failure_case {
        std::string name;
        std::function<int()> call;
        int code;
    };
    const std::vector<failure_case> cases = {
        {"no input", [&] { return lotkonv(missing.c_str(), out.c_str(), nullptr, ""); }, 400},
        {"neither input nor table", [&] { return lotkonv(nullptr, out.c_str(), nullptr, ""); }, 400},
        {"a reader warning", [&] { return lotkonv(twice.c_str(), out.c_str(), nullptr, ""); }, 105},
        {"a DATA block one cell short", [&] { return lotkonv(short_block.c_str(), out.c_str(), nullptr, ""); }, 100},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(out, "earlier");
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(read_bytes(out), "earlier");
    }
    EXPECT_EQ(lotkonv(good.c_str(), (dir() + "/no/such/folder/x.wks").c_str(), nullptr, ""), 400);
    EXPECT_EQ(lotkonv(good.c_str(), nullptr, nullptr, ""), 400);
    EXPECT_EQ(fs::current_path().string(), here);

    const std::string faults = scratch_dir("lotus_faults") + "/faults.wk1";
    testing_support::reported([&] {
        testing_support::expect_whole_or_nothing(
            faults, [&] { return lotkonv(good.c_str(), faults.c_str(), nullptr, symbols.c_str()); });
    });
}

// An output that is a symbolic link to a device or a FIFO is written
// through the link: the link stays, and so does what it names.
TEST(LotusFailures, AnOutputLinkedToADeviceOrAFifoStaysALink) {
    const std::string d = scratch_dir("lotus_links");
    const std::string in = write_table("links.zt", sheet_table());
    const std::string out = d + "/o.wk1";
    const std::string fifo = d + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::function<int()>>> calls = {
        {"lotkonv", [&] { return lotkonv(in.c_str(), out.c_str(), nullptr, ""); }},
        {"zenrun lotus", [&] { return export_queries::run_ini(d, "lotus", in, out).code; }},
    };
    for (const auto& entry : calls) {
        const auto& call = entry.second;
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(testing_support::with_output_linked_to(out, "/dev/null", call), 0);
        testing_support::silenced([&] { testing_support::with_output_linked_to(out, fifo, call); });
    }
}

TEST(LotusZenrun, TheFunctionLotus) {
    using export_queries::outcome;
    const std::string d = scratch_dir("lotus_zenrun");
    const std::string in = write_table("zenrun.zt", sheet_table());
    std::string heading_300;
    for (int i = 0; i < 300; ++i) heading_300 += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    std::string cells_300;
    for (int i = 0; i < 300; ++i) cells_300 += "1 ";
    const std::string wide = write_table(
        "zenrun-401.zt", "MATRIX=\"W\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"T\";\nCONTENTS=\"c\";\n"
                         "UNITS=\"u\";\nDECIMALS=0;\nSTUB=\"r\";\nHEADING=\"h\";\nVALUES(\"r\")=\"x\";\nVALUES(\"h\")=" +
                             heading_300 + ";\nDATA=\n" + cells_300 + ";\n");
    const std::string twice = write_table("zenrun-105.zt", sheet_table("DESCRIPTION=\"a\";\nDESCRIPTION=\"b\";\n"));
    const std::string short_block = write_table("zenrun-100.zt", sheet_table({}, "1 2 3;\n"));
    const std::string out = d + "/out.wk1";
    const std::string here = fs::current_path().string();
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "INI");
        auto run = [&](const std::string& input, const std::string& output) {
            // The header's symbols in XML, [Data] in INI.
            return xml ? export_queries::run_xml(d, "lotus", input, output, {},
                                                 "<symbol1>a</symbol1>\n<symbol2>b</symbol2>\n")
                       : export_queries::run_ini(d, "lotus", input, output, {}, "Symbol2=b\r\n");
        };
        platform::remove_file(out);
        EXPECT_EQ(run(in, out), (outcome{0, "lotus ended OK "}));
        const wks_readers::rows shown = wks_readers::ssconvert_csv(out, true);
        ASSERT_GT(shown.size(), 5u);
        ASSERT_GE(shown[5].size(), 5u);
        EXPECT_EQ(std::vector<std::string>(shown[5].begin(), shown[5].begin() + 5),
                  (std::vector<std::string>{"North", "men", "1.2", "b", "2.4"}));
        const std::string written = read_bytes(out);
        EXPECT_EQ(run(dir() + "/missing.zt", out), (outcome{400, "Error from lotus: 400"}));
        EXPECT_EQ(run(in, d + "/no/such/folder/out.wk1"), (outcome{400, "Error from lotus: 400"}));
        EXPECT_EQ(run(twice, out), (outcome{105, "Error from lotus: 105"}));
        EXPECT_EQ(run(wide, out), (outcome{401, "Error from lotus: 401"}));
        EXPECT_EQ(run(short_block, out), (outcome{100, "Error from lotus: 100"}));
        EXPECT_EQ(read_bytes(out), written);
    }
    EXPECT_EQ(fs::current_path().string(), here);
}

TEST(LotusText, TranslateCharsPositionAndEntities) {
    std::string s = "\x86\x84\x94\x8F\x8E\x99 ok";
    translate_chars(s, "\x86\x84\x94\x8F\x8E\x99", "\xE5\xE4\xF6\xC5\xC4\xD6");
    EXPECT_EQ(s, "\xE5\xE4\xF6\xC5\xC4\xD6 ok");
    // Position by position in order: a later pair sees what an earlier one
    // wrote; pairs past the shorter list are not used.
    s = "abc";
    translate_chars(s, "abx", "bcy");
    EXPECT_EQ(s, "ccc");
    s = "abc";
    translate_chars(s, "abc", "x");
    EXPECT_EQ(s, "xbc");

    EXPECT_EQ(char_pos("hello", 'l'), 3);
    EXPECT_EQ(char_pos("hello", 'z'), 0);
    EXPECT_EQ(char_pos("", 'a'), 0);

    std::string html;
    html_national_letters("\xC5sa \xE6r\xF8 \xD6\xC4\xE5\xE4\xF6\xC6\xD8 <x>", html);
    EXPECT_EQ(html, "&Aring;sa &aelig;r&oslash; &Ouml;&Auml;&aring;&auml;&ouml;&AElig;&Oslash; <x>");
}

}  // namespace
