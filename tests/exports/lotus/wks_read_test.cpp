// Reading, updating and copying worksheets. sample.wk1 was written byte by
// byte from the record layout (not by this library); LibreOffice reads its
// cells as A1 = 7, B1 = 2.5, A2 = "hello", B2 = A1+B1*2, A3 =
// @DATE(124,1,31), B3 = @SUM($A$1..$B$1), C3 = "mid" (centred), with the
// range name TOTALS for A1..B1.
#include <gtest/gtest.h>

#include "exports/lotus/wks.h"
#include "support/failure_support.h"
#include "support/test_support.h"
#include "wks_readers.h"

namespace {

using testing_support::fixture;
using testing_support::reported;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using wks_readers::records_of;

// An empty output name opens the file for reading, and the version comes from the file's BOF
// record. WKSNEXTC returns 0 while cells remain and -1 after the last, and wks_cellvalue returns a
// type letter and fills the cell. Integer cells carry their value in integer, others in number. A
// formula cell carries its computed value, for B2 7 + 2.5×2 = 12. The 't' cell carries both the
// number 45322 and the text "20240131".
TEST(WksRead, CellsOfAForeignWorksheet) {
    wks_file h;
    ASSERT_EQ(WKSOPEN(h, fixture("lotus/sample.wk1"), ""), &h);
    EXPECT_EQ(h.mode, 'r');
    EXPECT_EQ(h.version, wks_version_wk1);
    struct want {
        char type;
        int col, row;
        double number;
        const char* text;
        const char* formula;
    } cells[] = {
        {'i', 0, 0, 7, "", ""},
        {'d', 1, 0, 2.5, "", ""},
        {'s', 0, 1, 0, "hello", ""},
        {'f', 1, 1, 12, "", "A1+B1*2"},
        {'t', 0, 2, 45322, "20240131", "@DATE(124,1,31)"},
        {'f', 1, 2, 9.5, "", "@SUM($A$1..$B$1)"},
        {'s', 2, 2, 0, "mid", ""},
    };
    // The cells arrive in row order: A1, B1, A2, B2, A3, B3, C3.
    for (const auto& w : cells) {
        ASSERT_EQ(WKSNEXTC(h), 0);
        wks_cell cell;
        ASSERT_EQ(wks_cellvalue(h, cell), w.type) << w.col << "," << w.row;
        EXPECT_EQ(cell.col, w.col);
        EXPECT_EQ(cell.row, w.row);
        EXPECT_EQ(w.type == 'i' ? double(cell.integer) : cell.number, w.number);
        EXPECT_EQ(cell.text, w.text);
        if (*w.formula) {
            std::string text;
            EXPECT_EQ(wks_formula_text(cell.formula, cell.col, cell.row, text), 0);
            EXPECT_EQ(text, w.formula);
        }
    }
    EXPECT_EQ(WKSNEXTC(h), -1);
    EXPECT_EQ(WKSCLOSE(h), 0);
}

// WSCANF starts at the given column and row and takes one cell per conversion, and "\n" moves to
// the start column of the next row. The empty C2 still uses up a conversion and clears e, and %s
// on the date cell gives its number 45322 as text. All 8 conversions are counted.
TEST(WksRead, ScanfReadsRowsAndGoesBackWhenNeeded) {
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, fixture("lotus/sample.wk1"), ""));
    int a = 0;
    double b = 0, d = 0;
    std::string c, e = "not empty", f, last;
    float g = 0;
    EXPECT_EQ(WSCANF(h, 0, 0, "%d%lf\n%s%lf%s\n%s%f%s", {&a, &b, &c, &d, &e, &f, &g, &last}), 8);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 2.5);
    EXPECT_EQ(c, "hello");
    EXPECT_EQ(d, 12);
    EXPECT_EQ(e, "");  // C2 is empty
    EXPECT_EQ(f, "45322");
    EXPECT_EQ(g, 9.5f);
    EXPECT_EQ(last, "mid");
    // B1 lies behind the cells read: the file is read again from its start.
    double again = 0;
    EXPECT_EQ(WSCANF(h, 1, 0, "%lf", {&again}), 1);
    EXPECT_EQ(again, 2.5);
    // A cell beyond every stored one still counts as converted and sets its target to 0.
    long absent = 5;
    EXPECT_EQ(WSCANF(h, 5, 5, "%ld", {&absent}), 1);
    EXPECT_EQ(absent, 0);
    WKSCLOSE(h);
}

// WKSRANG searches the range table loaded at open, so the reader keeps its place after A1. An
// unknown name gives -1.
TEST(WksRead, RangeNamesAreFoundWithoutMovingTheReader) {
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, fixture("lotus/sample.wk1"), ""));
    ASSERT_EQ(WKSNEXTC(h), 0);
    int c1 = -1, r1 = -1, c2 = -1, r2 = -1;
    EXPECT_EQ(WKSRANG(h, "TOTALS", c1, r1, c2, r2), 0);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(c2, 1);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(WKSRANG(h, "NOPE", c1, r1, c2, r2), -1);
    ASSERT_EQ(WKSNEXTC(h), 0);
    EXPECT_EQ(h.col, 1);  // B1 follows A1
    WKSCLOSE(h);
}

TEST(WksRead, ForeignAndBrokenFilesAreRefused) {
    std::string dir = scratch_dir("wks_broken");
    std::string good = read_bytes(fixture("lotus/sample.wk1"));
    // A record is written as its opcode and body length, each a little-endian 16-bit word,
    // followed by the body. number() builds a 0x0E record with format byte 0xFF, the column and
    // row as words, and an 8-byte zero value.
    auto rec = [](unsigned op, std::string body) {
        std::string r;
        r += static_cast<char>(op & 0xFF);
        r += static_cast<char>(op >> 8);
        r += static_cast<char>(body.size() & 0xFF);
        r += static_cast<char>(body.size() >> 8);
        return r + body;
    };
    std::string bof = rec(0, std::string("\x06\x04", 2));
    auto number = [&](int col, int row) {
        std::string b(1, '\xFF');
        b += static_cast<char>(col);
        b += '\0';
        b += static_cast<char>(row);
        b += '\0';
        return rec(0x0E, b + std::string(8, '\0'));
    };
    struct open_case {
        const char* what;
        std::string bytes;
        int rc;
    } cases[] = {
        {"a dBase file", read_bytes(fixture("dbase/people.dbf")), wks_err_not_wks},
        {"another version", rec(0, std::string("\x05\x04", 2)) + good.substr(6), wks_err_not_wks},
        {"empty", "", wks_err_not_wks},
    };
    // Each refused file makes WKSOPEN return null, leaves the code in h.error, prints its message
    // and leaves no file open.
    for (const auto& c : cases) {
        write_bytes(dir + "/x.wk1", c.bytes);
        wks_file h;
        std::string out = reported([&] { EXPECT_EQ(WKSOPEN(h, dir + "/x.wk1", ""), nullptr) << c.what; });
        EXPECT_EQ(h.error, c.rc) << c.what;
        EXPECT_NE(out.find("*** WKS error " + std::to_string(c.rc) + " - "), std::string::npos) << c.what;
        EXPECT_FALSE(h.fd.is_open());
    }
    wks_file h;
    std::string out = reported([&] { EXPECT_EQ(WKSOPEN(h, dir + "/none.wk1", ""), nullptr); });
    EXPECT_EQ(out, "\n*** WKS error 38 - WKSOPEN: Error opening file\n");

    // A2 is stored before A1. The first WKSNEXTC returns A2, and the second meets a cell behind it
    // and reports error 36.
    write_bytes(dir + "/unsorted.wk1", bof + number(0, 1) + number(0, 0) + rec(1, ""));
    ASSERT_TRUE(WKSOPEN(h, dir + "/unsorted.wk1", ""));
    EXPECT_EQ(WKSNEXTC(h), 0);
    out = reported([&] { EXPECT_EQ(WKSNEXTC(h), wks_err_unsorted); });
    EXPECT_EQ(out, "\n*** WKS error 36 - WKSNEXTC: Lotus Worksheet Unsorted\n");
    WKSCLOSE(h);

    // Only the first 9 of the record's 17 bytes remain (the 4-byte header and 5 body bytes), so
    // reading the next record fails with error 27.
    write_bytes(dir + "/cut.wk1", bof + number(0, 0).substr(0, 9));
    ASSERT_TRUE(WKSOPEN(h, dir + "/cut.wk1", ""));
    out = reported([&] { EXPECT_EQ(WKSNEXTR(h), wks_err_next_read); });
    EXPECT_EQ(out, "\n*** WKS error 27 - WKSNEXTR: Read Error\n");
    WKSCLOSE(h);
}

// Starting at D4 with start column 3, this writes the label "added" in D4 and 4.25 in E4.
void add_cell(wks_file& h) {
    int c = 3, r = 3;
    ASSERT_EQ(wks_printf(h, c, r, 3, "%-s%.1f", {"added", 4.25}), 0);
}

// Counts the end records, whose opcode is 1.
std::size_t count_eof(const std::string& bytes) {
    std::size_t n = 0;
    for (const auto& r : records_of(bytes)) n += r.opcode == 0x0001;
    return n;
}

// With the same path as input and output, the file is updated in place. Every byte except the last
// 4 (the empty end record) stays the same, the new cells follow them, and one end record closes
// the file. Range names are already loaded at open.
TEST(WksUpdate, WritesBeforeTheEndRecord) {
    std::string path = scratch_dir("wks_update") + "/sample.wk1";
    std::string original = read_bytes(fixture("lotus/sample.wk1"));
    write_bytes(path, original);
    wks_file h;
    ASSERT_EQ(WKSOPEN(h, path, path), &h);
    EXPECT_NE(range_find(h.ranges, 0, "TOTALS"), nullptr);
    add_cell(h);
    ASSERT_EQ(WKSCLOSE(h), 0);
    std::string b = read_bytes(path);
    EXPECT_EQ(b.substr(0, original.size() - 4), original.substr(0, original.size() - 4));
    auto recs = records_of(b);
    EXPECT_EQ(recs.back().opcode, 0x0001u);
    EXPECT_EQ(count_eof(b), 1u);
    wks_readers::rows raw = wks_readers::ssconvert_csv(path, false);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0], (std::vector<std::string>{"7", "2.5"}));
    EXPECT_EQ(raw[3], (std::vector<std::string>{"", "", "", "added", "4.25"}));
}

// With a different output, the input is left unchanged and everything except its end record is
// copied into the output before the new cells. The version follows the input's BOF, although a
// ".wks" name would otherwise give 0x0404.
TEST(WksCopy, CopiesAllButTheEndAndGoesOnWritingTheCopy) {
    std::string dir = scratch_dir("wks_copy");
    std::string in = dir + "/sample.wk1", out = dir + "/copy.wks";
    std::string original = read_bytes(fixture("lotus/sample.wk1"));
    write_bytes(in, original);
    wks_file h;
    ASSERT_EQ(WKSOPEN(h, in, out), &h);
    EXPECT_EQ(h.version, wks_version_wk1);  // the input's BOF, whatever the name
    EXPECT_NE(range_find(h.ranges, 0, "TOTALS"), nullptr);
    add_cell(h);
    ASSERT_EQ(WKSCLOSE(h), 0);
    EXPECT_EQ(read_bytes(in), original);
    std::string b = read_bytes(out);
    EXPECT_EQ(b.substr(0, original.size() - 4), original.substr(0, original.size() - 4));
    EXPECT_EQ(count_eof(b), 1u);
    wks_readers::rows raw = wks_readers::ssconvert_csv(out, false);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[1][0], "hello");
    EXPECT_EQ(raw[3][3], "added");
}

// The output reaches the input through "./". The file is still updated as one, so A1 = 7 survives
// next to the added cell.
TEST(WksCopy, SameFileUnderAnotherNameIsUpdatedNotDestroyed) {
    std::string dir = scratch_dir("wks_copyself");
    std::string in = dir + "/sample.wk1";
    write_bytes(in, read_bytes(fixture("lotus/sample.wk1")));
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, in, dir + "/./sample.wk1"));
    add_cell(h);
    ASSERT_EQ(WKSCLOSE(h), 0);
    wks_readers::rows raw = wks_readers::ssconvert_csv(in, false);
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0][0], "7");
    EXPECT_EQ(raw[3][3], "added");
}

// With no input, wks_name writes a name record and enters the name in the range table, so WKSRANG
// finds it while writing. The file then holds the BOF record, the name, the cell and the end
// record. The 24-byte name body holds the name padded with zeros to 16 bytes and the last row of
// the range at offset 22.
TEST(WksNames, NameRecordsAreWrittenAndLookedUp) {
    std::string path = scratch_dir("wks_names") + "/n.wk1";
    wks_file h;
    ASSERT_TRUE(WKSOPEN(h, "", path));
    EXPECT_EQ(wks_name(h, "DATA", 1, 2, 3, 40), 0);
    std::string out = reported([&] {
        EXPECT_EQ(wks_name(h, "DATA", 0, 0, 0, 0), wks_err_duplicate_name);
        EXPECT_EQ(wks_name(h, "", 0, 0, 0, 0), wks_err_bad_name);
        EXPECT_EQ(wks_name(h, "SIXTEEN_LETTERSX", 0, 0, 0, 0), wks_err_bad_name);
        EXPECT_EQ(wks_name(h, "FAR", 0, 0, 256, 0), wks_err_cell_col);
    });
    EXPECT_EQ(out, "\n*** WKS error 1 - Duplicate range name\n\n*** WKS error 7 - Invalid range name\n"
                   "\n*** WKS error 7 - Invalid range name\n\n*** WKS error 42 - Cell column out of range\n");
    int c1, r1, c2, r2;
    EXPECT_EQ(WKSRANG(h, "DATA", c1, r1, c2, r2), 0);  // also while writing
    EXPECT_EQ(r2, 40);
    int c = 0, r = 0;
    wks_printf(h, c, r, 0, "%d", {1});
    ASSERT_EQ(WKSCLOSE(h), 0);
    auto recs = records_of(read_bytes(path));
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[1].opcode, 0x000Bu);
    EXPECT_EQ(recs[1].body.size(), 24u);
    EXPECT_EQ(std::string(recs[1].body.begin(), recs[1].body.begin() + 16), std::string("DATA") + std::string(12, '\0'));
    EXPECT_EQ(wks_readers::u16(recs[1].body, 22), 40u);
}

}  // namespace
