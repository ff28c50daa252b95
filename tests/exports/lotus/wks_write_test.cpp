// Writing worksheets: both versions read back by gnumeric and LibreOffice,
// the header records, labels, formats, limits and write failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "exports/lotus/wks.h"
#include "support/failure_support.h"
#include "support/test_support.h"
#include "wks_readers.h"

namespace {

using testing_support::file_size_limit;
using testing_support::reported;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using wks_readers::records_of;
using wks_readers::u16;

// Builds the exact lines the reporter prints for code n: a blank line, the numbered prefix and
// wkser's text.
std::string error_line(int n) { return std::string("\n*** WKS error ") + std::to_string(n) + " - " + wkser(n) + "\n"; }

constexpr int data_rows = 40;

// Writes the sample sheet: a title, a heading row and data rows of labels,
// integers (one too large for an INTEGER record), numbers in the default
// format and in fixed formats, and character labels. Returns the cells as
// a reader shows them and the exact numbers of the data rows.
struct sample {
    wks_readers::rows shown;
    std::vector<std::vector<double>> numbers;  // per data row: columns 1..6
};

// The sheet gets window width 10 and column widths 14 for column 0 and 6 for column 5. In the row
// writer, %-s writes the text as given, with a ' prefix unless it already has one. "^Mean" keeps
// its ^ and shows as "Mean". %s adds a '"' prefix, so "'Code" shows with its apostrophe.
sample write_sample(const std::string& path) {
    sample s;
    wks_file h;
    EXPECT_EQ(WKSOPEN(h, "", path), &h);
    EXPECT_EQ(wks_window1(h, 10, wks_default_format, 0, 0, 1, 2), 0);
    EXPECT_EQ(WPARM11(h, 0, 14), 0);
    EXPECT_EQ(WPARM11(h, 5, 6), 0);
    int c = 0, r = 0;
    EXPECT_EQ(wks_printf(h, c, r, 0, "%-s\n", {"Population by region"}), 0);
    s.shown.push_back({"Population by region"});
    EXPECT_EQ(wks_printf(h, c, r, 0, "%-s%s%s%-s%-s%-s%s\n",
                         {"Region", "Persons", "Total", "^Mean", "Rounded", "Share", "'Code"}),
              0);
    s.shown.push_back({"Region", "Persons", "Total", "Mean", "Rounded", "Share", "'Code"});
    // persons runs from -500 to 3400. total reaches 100039, beyond 16 bits, so it is written as a
    // number. %f uses the default format, shown as by %g. %.0f and %.2f fix the decimals, and %c
    // writes a one-character label.
    for (int k = 0; k < data_rows; ++k) {
        std::string region = "Region " + std::to_string(k);
        int persons = k * 100 - 500;
        long total = 100000L + k;
        double mean = k / 8.0;
        double rounded = k + 0.25;
        double share = k * 0.25 - 7.5;
        char code = static_cast<char>('a' + k % 26);
        EXPECT_EQ(wks_printf(h, c, r, 0, "%-s%d%ld%f%.0f%.2f%c\n", {region, persons, total, mean, rounded, share, code}),
                  0);
        char buf[4][32];
        std::snprintf(buf[0], sizeof buf[0], "%g", mean);
        std::snprintf(buf[1], sizeof buf[1], "%.0f", rounded);
        std::snprintf(buf[2], sizeof buf[2], "%.2f", share);
        s.shown.push_back({region, std::to_string(persons), std::to_string(total), buf[0], buf[1], buf[2],
                           std::string(1, code)});
        s.numbers.push_back({double(persons), double(total), mean, rounded, share});
    }
    // After the last "\n" the column is back at 0 and the row is 2 + 40 = 42.
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, data_rows + 2);
    EXPECT_EQ(WKSCLOSE(h), 0);
    return s;
}

// Both files come from the same calls, but the ".wks" name gives a version 1 BOF and ".wk1" a
// version 2 one. Both readers must show the expected text. The unformatted CSV must also give the
// exact doubles: CSV columns 1 to 5 match numbers[0..4], so for k = 3 the mean must read back
// exactly as 0.375.
TEST(WksWrite, BothVersionsReadBackEqualByGnumericAndLibreOffice) {
    std::string dir = scratch_dir("wks_both");
    std::string wks = dir + "/sample.wks", wk1 = dir + "/sample1.wk1";
    sample a = write_sample(wks);
    sample b = write_sample(wk1);
    // file(1) tells the versions apart by the BOF record.
    EXPECT_NE(wks_readers::file_kind(wks).find("WorKSheet, version 1"), std::string::npos);
    EXPECT_NE(wks_readers::file_kind(wk1).find("worksheet, version 2"), std::string::npos);

    auto lo = wks_readers::soffice_convert({wks, wk1}, false);
    for (const auto& [path, s] : {std::pair{wks, a}, std::pair{wk1, b}}) {
        EXPECT_EQ(wks_readers::ssconvert_csv(path, true), s.shown) << path;
        EXPECT_EQ(wks_readers::parse_csv(lo[path]), s.shown) << path;
        // The stored numbers are exact, not only as shown.
        wks_readers::rows raw = wks_readers::ssconvert_csv(path, false);
        ASSERT_EQ(raw.size(), s.shown.size()) << path;
        for (int k = 0; k < data_rows; ++k)
            for (std::size_t col = 1; col <= 5; ++col)
                EXPECT_EQ(std::stod(raw[static_cast<std::size_t>(k) + 2][col]),
                          s.numbers[static_cast<std::size_t>(k)][col - 1])
                    << path << " row " << k << " column " << col;
    }
}

// The styles col1 and col3 are checked against the widths set for columns 0 and 2. Those are 18/9
// = 2 inches and 3/9 ≈ 0.333 inches, within 0.002.
TEST(WksWrite, ColumnWidthsReachLibreOffice) {
    std::string path = scratch_dir("wks_widths") + "/widths.wk1";
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, "", path));
    wks_window1(h, 0, wks_default_format, 0, 0, 0, 0);
    WPARM11(h, 0, 18);
    WPARM11(h, 2, 3);
    int c = 0, r = 0;
    wks_printf(h, c, r, 0, "%-s%-s%-s", {"wide", "default", "narrow"});
    ASSERT_EQ(WKSCLOSE(h), 0);
    std::string fods = wks_readers::soffice_convert({path}, true)[path];
    // LibreOffice gives each character of a width a ninth of an inch.
    auto inches_of = [&](const std::string& style) {
        std::size_t at = fods.find("style:name=\"" + style + "\"");
        if (at == std::string::npos) return -1.0;
        std::size_t w = fods.find("style:column-width=\"", at);
        return w == std::string::npos ? -1.0 : std::stod(fods.substr(w + 20));
    };
    EXPECT_NEAR(inches_of("Sheet0_col1"), 18 / 9.0, 0.002);
    EXPECT_NEAR(inches_of("Sheet0_col3"), 3 / 9.0, 0.002);
}

// The version follows the final extension in any case: ".wk1", ".WK1" and ".Wk1" give 0x0406.
// ".wks", ".wk1.bak" and a name without an extension give 0x0404, and dots in a folder name do not
// count. Each file holds 5 records: BOF, window, two widths and end. A width body is the column
// word followed by the width byte.
TEST(WksWrite, HeaderRecordsAndVersionByName) {
    std::string dir = scratch_dir("wks_header");
    std::string folder = dir + "/with.dots";
    std::filesystem::create_directories(folder);
    struct name_case {
        std::string name;
        unsigned version;
    } cases[] = {{dir + "/a.wks", 0x0404},       {dir + "/b.wk1", 0x0406}, {dir + "/c.WK1", 0x0406},
                 {folder + "/d.Wk1", 0x0406},    {dir + "/e.wk1.bak", 0x0404}, {dir + "/f", 0x0404}};
    for (const auto& nc : cases) {
        wks_file h;
        ASSERT_TRUE(WKSOPEN(h, "", nc.name)) << nc.name;
        EXPECT_EQ(h.version, nc.version) << nc.name;
        ASSERT_EQ(wks_window1(h, 10, 0xF1, 2, 3, 0, 5), 0);
        ASSERT_EQ(WPARM11(h, 0, 12), 0);
        ASSERT_EQ(WPARM11(h, 255, 240), 0);
        ASSERT_EQ(WKSCLOSE(h), 0);
        // The name is used as given, not upper-cased.
        std::vector<wks_readers::record> recs = records_of(read_bytes(nc.name));
        ASSERT_EQ(recs.size(), 5u) << nc.name;
        EXPECT_EQ(recs[0].opcode, 0x0000u);
        ASSERT_EQ(recs[0].body.size(), 2u);
        EXPECT_EQ(u16(recs[0].body, 0), nc.version) << nc.name;
        EXPECT_EQ(recs[1].opcode, 0x0007u);
        const std::vector<std::uint8_t> window = {2, 0, 5, 0, 0xF1, 0, 10, 0, 7, 0, 20, 0, 2, 0, 3, 0,
                                                  2, 0, 3, 0, 0,    0, 0,  0, 4, 0, 4,  0, 72, 0};
        EXPECT_EQ(recs[1].body, window);
        EXPECT_EQ(recs[2].opcode, 0x0008u);
        EXPECT_EQ(recs[2].body, (std::vector<std::uint8_t>{0, 0, 12}));
        EXPECT_EQ(recs[3].body, (std::vector<std::uint8_t>{255, 0, 240}));
        EXPECT_EQ(recs[4].opcode, 0x0001u);
        EXPECT_TRUE(recs[4].body.empty());
    }
    // Defaults: width 0 gives 9, format 0x20 gives 0xF1, cursor 0 the corner.
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, "", dir + "/g.wks"));
    wks_window1(h, 0, wks_default_format, 4, 6, 0, 0);
    WKSCLOSE(h);
    std::vector<std::uint8_t> w = records_of(read_bytes(dir + "/g.wks"))[1].body;
    EXPECT_EQ(u16(w, 0), 4u);
    EXPECT_EQ(u16(w, 2), 6u);
    EXPECT_EQ(w[4], 0xF1);
    EXPECT_EQ(u16(w, 6), 9u);
    EXPECT_EQ(u16(w, 8), 8u);
}

// The cells one wks_printf call writes, read from the file.
std::vector<wks_readers::record> cells_of(const std::string& path, const std::string& format,
                                          std::initializer_list<wks_arg> args, bool prot = false,
                                          int* rc = nullptr) {
    // Each call creates the file anew and writes one wks_printf row from A1, or one
    // wks_printf_prot row when prot is set. It returns every record except the leading BOF and the
    // trailing end record, and rc receives the writer's result.
    wks_file h;
    EXPECT_TRUE(WKSOPEN(h, "", path));
    int c = 0, r = 0;
    int result = prot ? wks_printf_prot(h, c, r, 0, format, args) : wks_printf(h, c, r, 0, format, args);
    if (rc) *rc = result;
    EXPECT_EQ(WKSCLOSE(h), 0);
    std::vector<wks_readers::record> recs = records_of(read_bytes(path));
    return std::vector<wks_readers::record>(recs.begin() + 1, recs.end() - 1);
}

// A label body is the format byte, the column and row words (5 bytes), the prefixed text and a
// final zero. This returns the text with its prefix.
std::string label_of(const wks_readers::record& r) {
    return std::string(r.body.begin() + 5, r.body.end() - 1);
}

// A 300-character text is cut to 239 characters plus its prefix, 240 text bytes, so the body is
// 240 + 6 bytes. %c gives a '"' label, and an empty %-s string leaves only the ' prefix.
TEST(WksLabels, PrefixRuleAndLengths) {
    std::string path = scratch_dir("wks_labels") + "/l.wks";
    std::string long_text(300, 'x');
    auto cells = cells_of(path, "%-s%-s%-s%s%-s%s%c%-s",
                          {"plain", "^centre", "\"right", "quoted", long_text, long_text, 'z', ""});
    ASSERT_EQ(cells.size(), 8u);
    const char* want[] = {"'plain", "^centre", "\"right", "\"quoted"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cells[i].opcode, 0x000Fu);
        EXPECT_EQ(label_of(cells[i]), want[i]);
        EXPECT_EQ(cells[i].body[0], 0x7F);  // labels of the row writer
        EXPECT_EQ(u16(cells[i].body, 1), i);
        EXPECT_EQ(cells[i].body.back(), 0);
    }
    EXPECT_EQ(label_of(cells[4]), "'" + std::string(239, 'x'));
    EXPECT_EQ(label_of(cells[5]), "\"" + std::string(239, 'x'));
    EXPECT_EQ(cells[4].body.size(), 240u + 6);
    EXPECT_EQ(label_of(cells[6]), "\"z");
    EXPECT_EQ(label_of(cells[7]), "'");

    // The cell writers themselves, with their format codes.
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, "", path));
    // The text stops at the embedded zero, so only "a" is written. The default format is stored as
    // 0xFF. wks_charlabel puts a ' prefix even before '^'. The blank record carries only the
    // format and position, and the protect record has the body 0xFF.
    EXPECT_EQ(wks_label(h, wks_default_format, 0, 0, std::string_view("a\0b", 3)), 0);
    EXPECT_EQ(wks_charlabel(h, 0x71, 1, 0, '^'), 0);
    EXPECT_EQ(wks_blank(h, 0x05, 2, 0), 0);
    EXPECT_EQ(wks_protect(h), 0);
    ASSERT_EQ(WKSCLOSE(h), 0);
    auto recs = records_of(read_bytes(path));
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[1].body, (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, '\'', 'a', 0}));
    EXPECT_EQ(recs[2].body, (std::vector<std::uint8_t>{0x71, 1, 0, 0, 0, '\'', '^', 0}));
    EXPECT_EQ(recs[3].opcode, 0x000Cu);
    EXPECT_EQ(recs[3].body, (std::vector<std::uint8_t>{0x05, 2, 0, 0, 0}));
    EXPECT_EQ(recs[4].opcode, 0x0024u);
    EXPECT_EQ(recs[4].body, (std::vector<std::uint8_t>{0xFF}));
}

TEST(WksPrintf, ConversionsAndFormatBytes) {
    std::string path = scratch_dir("wks_printf") + "/p.wks";
    // %.2f gives format 0x02 and %5.1lf gives 0x01. %.15f gives 0x0F, but %.16f, like a bare %f,
    // gives 0xFF. Integers go to 0x0D records with 0x7F. The value sits at body offset 5: a double
    // for numbers and a signed 16-bit word for integers.
    auto cells = cells_of(path, "%.2f%f%f10.0%.15f%.16f%d%hd%5.1lf", {1.5, 2.0, 3.0, 4.0, 5.0, -7, short(9), 2.25});
    ASSERT_EQ(cells.size(), 8u);
    const std::uint8_t formats[] = {0x02, 0xFF, 0xFF, 0x0F, 0xFF, 0x7F, 0x7F, 0x01};
    const unsigned opcodes[] = {0x0E, 0x0E, 0x0E, 0x0E, 0x0E, 0x0D, 0x0D, 0x0E};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(cells[i].opcode, opcodes[i]) << i;
        EXPECT_EQ(cells[i].body[0], formats[i]) << i;
        EXPECT_EQ(u16(cells[i].body, 1), i) << i;  // "10.0" after %f writes nothing
    }
    double v;
    std::memcpy(&v, cells[0].body.data() + 5, 8);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(static_cast<std::int16_t>(u16(cells[5].body, 5)), -7);

    // Protected formats: labels and integers the default, numbers 0x80 + precision.
    cells = cells_of(path, "%-s%d%.3f%f", {"x", 1, 1.0, 2.0}, true);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].body[0], 0xFF);
    EXPECT_EQ(cells[1].body[0], 0xFF);
    EXPECT_EQ(cells[2].body[0], 0x83);
    EXPECT_EQ(cells[3].body[0], 0xFF);

    // Rows: "\n" goes back to the start column one row down.
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, "", path));
    // From D8 with start column 2, 1 and 2 go to D8 and E8. "\n" then moves to column 2 of row 9,
    // where 3 is written, leaving c = 3 and r = 8.
    int c = 3, r = 7;
    EXPECT_EQ(wks_printf(h, c, r, 2, "%d%d\n%d", {1, 2, 3}), 0);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(r, 8);
    WKSCLOSE(h);
    auto recs = records_of(read_bytes(path));
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(u16(recs[1].body, 1), 3u);
    EXPECT_EQ(u16(recs[1].body, 3), 7u);
    EXPECT_EQ(u16(recs[2].body, 1), 4u);
    EXPECT_EQ(u16(recs[3].body, 1), 2u);
    EXPECT_EQ(u16(recs[3].body, 3), 8u);
}

TEST(WksPrintf, UnknownConversionEndsTheRowAndBadArgumentsAreRefused) {
    std::string path = scratch_dir("wks_unknown") + "/u.wks";
    int rc = -1;
    // %x writes the label "x: UNRECOGNIZED TYPE" in its column and ends the row, so the last %d
    // writes nothing, yet the call returns 0.
    auto cells = cells_of(path, "%d%x%d", {1, 2, 3}, false, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(label_of(cells[1]), "'x: UNRECOGNIZED TYPE");

    // An int given to %s, or too few arguments, stops the row after its first cell with
    // wks_err_printf_arg and one report.
    std::string out = reported([&] { cells = cells_of(path, "%d%s%d", {1, 2, 3}, false, &rc); });
    EXPECT_EQ(rc, wks_err_printf_arg);
    EXPECT_EQ(out, error_line(wks_err_printf_arg));
    EXPECT_EQ(cells.size(), 1u);
    out = reported([&] { cells = cells_of(path, "%d%d", {1}, false, &rc); });
    EXPECT_EQ(rc, wks_err_printf_arg);
    EXPECT_EQ(cells.size(), 1u);
}

// Every limit of the format, with the result each case gives.
TEST(WksLimits, CellsOutsideTheSheetAndValuesThatDoNotFit) {
    // Columns run 0 to 255 in both versions. Rows run to 2047 in ".wks" and to 8191 in ".wk1".
    // Each case is tried with a number and with a label.
    std::string dir = scratch_dir("wks_limits");
    for (const char* name : {"/lim.wks", "/lim.wk1"}) {
        std::string path = dir + name;
        bool wk1 = std::string(name).ends_with("wk1");
        wks_file h;
        ASSERT_TRUE(WKSOPEN(h, "", path));
        struct cell_case {
            const char* what;
            int col, row, rc;
        } cases[] = {
            {"last column", 255, 0, 0},
            {"column 256", 256, 0, wks_err_cell_col},
            {"negative column", -1, 0, wks_err_cell_col},
            {"row 2047", 0, 2047, 0},
            {"row 2048", 0, 2048, wk1 ? 0 : wks_err_cell_row},
            {"row 8191", 1, 8191, wk1 ? 0 : wks_err_cell_row},
            {"row 8192", 0, 8192, wks_err_cell_row},
        };
        for (const auto& c : cases) {
            std::string out = reported([&] { EXPECT_EQ(wks_number(h, 0x20, c.col, c.row, 1.0), c.rc) << c.what; });
            EXPECT_EQ(out, c.rc ? error_line(c.rc) : "") << c.what;
            out = reported([&] { EXPECT_EQ(wks_label(h, 0x20, c.col, c.row, "x"), c.rc) << c.what; });
        }
        // A row writer going past the last column keeps the error and goes on.
        int c = 254, r = 3;
        std::string out = reported([&] { EXPECT_EQ(wks_printf(h, c, r, 0, "%d%d%d", {1, 2, 3}), 0); });
        EXPECT_EQ(h.error, wks_err_cell_col);
        EXPECT_EQ(c, 257);
        // Integers beyond 16 bits keep their magnitude as numbers.
        EXPECT_EQ(wks_integer(h, 0x7F, 0, 4, 32767), 0);
        EXPECT_EQ(wks_integer(h, 0x7F, 1, 4, 32768), 0);
        EXPECT_EQ(wks_integer(h, 0x7F, 2, 4, -40000), 0);
        EXPECT_EQ(wks_integer(h, 0x7F, 3, 4, -32768), 0);
        // Column widths and window values.
        out = reported([&] {
            EXPECT_EQ(WPARM11(h, 256, 10), wks_err_parm_col);
            EXPECT_EQ(WPARM11(h, -1, 10), wks_err_parm_col);
            EXPECT_EQ(WPARM11(h, 1, 241), wks_err_parm_width);
            EXPECT_EQ(WPARM11(h, 1, -3), wks_err_parm_width);
            EXPECT_EQ(wks_window1(h, 241, 0x20, 0, 0, 0, 0), wks_err_window);
            EXPECT_EQ(wks_window1(h, 10, 0x20, 256, 0, 0, 0), wks_err_window);
            EXPECT_EQ(wks_window1(h, 10, 0x20, 0, 9000, 0, 0), wks_err_window);
        });
        EXPECT_EQ(out, error_line(33) + error_line(33) + error_line(34) + error_line(34) + error_line(45) +
                           error_line(45) + error_line(45));
        ASSERT_EQ(WKSCLOSE(h), 0);

        // No refused width or window record reaches the file, and every cell record lies inside
        // the version's limits.
        auto recs = records_of(read_bytes(path));
        for (const auto& rec : recs) {
            EXPECT_NE(rec.opcode, 0x0008u) << "a refused width was written";
            EXPECT_NE(rec.opcode, 0x0007u) << "a refused window was written";
            if (rec.opcode >= 0x0C && rec.opcode <= 0x0F) {
                EXPECT_LE(u16(rec.body, 1), 255u);
                EXPECT_LE(u16(rec.body, 3), wk1 ? 8191u : 2047u);
            }
        }
        wks_readers::rows raw = wks_readers::ssconvert_csv(path, false);
        ASSERT_GE(raw.size(), 5u) << name;
        EXPECT_EQ(raw[4], (std::vector<std::string>{"32767", "32768", "-40000", "-32768"})) << name;
        ASSERT_EQ(raw[3].size(), 256u) << name;  // the row writer's third cell was refused
        EXPECT_EQ(raw[3][254], "1") << name;
        EXPECT_EQ(raw[3][255], "2") << name;
        // The reader counts rows up to the last cell written, row 8191 or row 2047, so 8192 or
        // 2048 rows.
        EXPECT_EQ(raw.size(), wk1 ? 8192u : 2048u) << name;
    }
}

TEST(WksFailures, WorksheetThatCannotBeCreatedIsReported) {
    wks_file h;
    // Creating a file in a missing folder fails with wks_err_open and leaves it in h.error. Later
    // writes then report wks_err_write, and WKSCLOSE returns that code. Empty input and output
    // names give wks_err_open_names.
    std::string path = scratch_dir("wks_nodir") + "/missing/x.wk1";
    std::string out = reported([&] { EXPECT_EQ(WKSOPEN(h, "", path), nullptr); });
    EXPECT_EQ(out, error_line(wks_err_open));
    EXPECT_EQ(h.error, wks_err_open);
    int c = 0, r = 0;
    out = reported([&] { wks_printf(h, c, r, 0, "%d", {1}); });
    EXPECT_EQ(out, error_line(wks_err_write));
    EXPECT_EQ(WKSCLOSE(h), wks_err_write);
    out = reported([&] { EXPECT_EQ(WKSOPEN(h, "", ""), nullptr); });
    EXPECT_EQ(out, error_line(wks_err_open_names));
}

TEST(WksFailures, FullDiskIsReportedByClose) {
    std::string dir = scratch_dir("wks_full");
    // The file is capped at 2048 bytes, less than even 200 number records of 17 bytes each (3400
    // bytes). With either count, WKSCLOSE returns wks_err_write and the pending buffer's memory is
    // released.
    for (int cells : {200, 20000}) {
        wks_file h;
        std::string path = dir + "/full" + std::to_string(cells) + ".wk1";
        int close_rc = 0;
        std::string out = reported([&] {
            file_size_limit limit(2048);
            ASSERT_TRUE(WKSOPEN(h, "", path));
            int c = 0, r = 0;
            for (int k = 0; k < cells; ++k) {
                c = k % 100;
                r = k / 100;
                wks_printf(h, c, r, 0, "%f", {1.0 * k});
            }
            close_rc = WKSCLOSE(h);
        });
        EXPECT_EQ(close_rc, wks_err_write) << cells;
        EXPECT_NE(out.find(error_line(wks_err_write)), std::string::npos) << cells;
        EXPECT_EQ(h.pending.capacity(), 0u);
    }
}

// wkser gives a text for codes 1 to wks_err_last, and 0 or anything above gives the invalid-value
// text. wks_error prints the line and returns the code it was given.
TEST(WksErrors, TextsAndLine) {
    EXPECT_STREQ(wkser(0), "wkser: invalid error value");
    EXPECT_STREQ(wkser(1), "Duplicate range name");
    EXPECT_STREQ(wkser(40), "WKSOPEN: Error closing file");
    EXPECT_STREQ(wkser(41), "WKSOPEN: lseek Error");
    EXPECT_STREQ(wkser(wks_err_last + 1), "wkser: invalid error value");
    int rc = 0;
    std::string out = reported([&] { rc = wks_error(33); });
    EXPECT_EQ(rc, 33);
    EXPECT_EQ(out, "\n*** WKS error 33 - WPARM11: column out of range\n");
}

}  // namespace
