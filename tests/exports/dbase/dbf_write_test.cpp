// Writing dBase files: layout, read-back by independent readers, the
// format's limits and write failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/dbf_readers.h"
#include "exports/dbase/dbf.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

using testing_support::file_size_limit;
using testing_support::reported;
using testing_support::read_bytes;
using testing_support::scratch_dir;

// Reads a little-endian 16-bit value starting at byte at; bytes 0x61 and 0x00 give 97.
unsigned u16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
// Joins two little-endian halves, the low half first, so bytes 01 00 00 00 give 1, as the record
// count at offset 4 reads.
unsigned long u32(const std::string& b, std::size_t at) {
    return u16(b, at) | (static_cast<unsigned long>(u16(b, at + 2)) << 16);
}

// The exact text that dbf_error prints for error n, with one newline before and one after, so a
// test can compare all captured output with it.
std::string error_line(int n) { return std::string("\n*** DBF error ") + std::to_string(n) + " - " + dbfer(n) + "\n"; }

TEST(DbfWrite, HundredsOfRecordsReadBackEqual) {
    std::string path = scratch_dir("dbf_many") + "/regions.dbf";
    // The record is 1 flag byte plus 20+6+10+8+5+10 = 59 field bytes, which makes 60 bytes;
    // file_kind reports that as "* 60".
    auto h = DBFALLOC(6, 64);
    ASSERT_TRUE(h);
    ASSERT_EQ(DBFLDSET(*h, 1, "REGION", 'C', 20, 0), 0);
    ASSERT_EQ(DBFLDSET(*h, 2, "CODE", 'C', 6, 0), 0);
    ASSERT_EQ(DBFLDSET(*h, 3, "VALUE", 'N', 10, 2), 0);
    ASSERT_EQ(DBFLDSET(*h, 4, "PERSONS", 'N', 8, 0), 0);
    ASSERT_EQ(DBFLDSET(*h, 5, "EMPTYTEXT", 'C', 5, 0), 0);
    ASSERT_EQ(DBFLDSET(*h, 6, "EMPTYNUM", 'N', 10, 3), 0);
    ASSERT_EQ(DBFOPEN(*h, "", path), h.get());
    // 700 records make the file span many buffer loads, not just one.
    constexpr int records = 700;
    std::vector<std::vector<std::string>> expected;
    for (int k = 0; k < records; ++k) {
        // Byte 0xF6 is written as it is; the library does no code-page work.
        std::string region = "Region \xF6 " + std::to_string(k);
        std::string code = std::to_string(1000 + k);
        double value = k * 37.25 - 5000;
        double persons = k * 1001.0;
        // Only fields 1 to 4 get values, so EMPTYTEXT and EMPTYNUM must read blank in every
        // record, not just the first.
        ASSERT_EQ(dbf_putfield(*h, 0, 1, region), 0);
        ASSERT_EQ(dbf_putfield(*h, 0, 2, code), 0);
        ASSERT_EQ(dbf_putfield(*h, 1, 3, value), 0);
        ASSERT_EQ(dbf_putfield(*h, 1, 4, persons), 0);
        ASSERT_EQ(DBFWREC(*h), 0);
        // The VALUE entry stays empty because that column is checked as a number further down, not
        // as text.
        expected.push_back({region, code, "", std::to_string(k * 1001), "", "~"});
    }
    ASSERT_EQ(DBFCLOSE(*h), 0);

    dbf_readers::table t = dbf_readers::read_dbf(path);
    ASSERT_EQ(t.fields.size(), 6u);
    struct want {
        const char* name;
        const char* type;
        int length, decimals;
    } fields[] = {{"REGION", "C", 20, 0}, {"CODE", "C", 6, 0},      {"VALUE", "N", 10, 2},
                  {"PERSONS", "N", 8, 0}, {"EMPTYTEXT", "C", 5, 0}, {"EMPTYNUM", "N", 10, 3}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t.fields[i].name, fields[i].name);
        EXPECT_EQ(t.fields[i].type, fields[i].type);
        EXPECT_EQ(t.fields[i].length, fields[i].length);
        EXPECT_EQ(t.fields[i].decimals, fields[i].decimals);
    }
    ASSERT_EQ(t.records.size(), static_cast<std::size_t>(records));
    for (int k = 0; k < records; ++k) {
        const auto& r = t.records[static_cast<std::size_t>(k)];
        ASSERT_EQ(r.size(), 6u);
        EXPECT_EQ(r[0], expected[static_cast<std::size_t>(k)][0]);
        EXPECT_EQ(r[1], expected[static_cast<std::size_t>(k)][1]);
        // VALUE is compared as a double, so the reader's text form does not have to match the
        // written text.
        EXPECT_DOUBLE_EQ(std::stod(r[2]), k * 37.25 - 5000) << "record " << k;
        EXPECT_EQ(r[3], expected[static_cast<std::size_t>(k)][3]);
        EXPECT_EQ(r[4], "");   // a blank text field
        EXPECT_EQ(r[5], "~");  // a blank number field reads as empty
    }
    EXPECT_NE(dbf_readers::file_kind(path).find("dBase III DBF, 700 records * 60"), std::string::npos)
        << dbf_readers::file_kind(path);

    // The numbers stand right-aligned with their decimals.
    std::string bytes = read_bytes(path);
    // Header length at offset 8 is where the first record begins; +1 skips the flag byte and +26
    // passes REGION and CODE. Record 0 holds 0*37.25-5000 = -5000.00 and record 1 holds -4962.75,
    // right-aligned in 10 bytes.
    std::size_t first = u16(bytes, 8);
    EXPECT_EQ(bytes.substr(first + 1 + 26, 10), "  -5000.00");
    // +60 is one whole record, so this reads VALUE in the second record.
    EXPECT_EQ(bytes.substr(first + 60 + 1 + 26, 10), "  -4962.75");
}

TEST(DbfWrite, FileWithoutRecordsIsHeaderCrAndEndMark) {
    std::string path = scratch_dir("dbf_empty") + "/empty.dbf";
    auto h = DBFALLOC(2, 16);
    ASSERT_TRUE(h);
    DBFLDSET(*h, 1, "TEXT", 'C', 7, 0);
    DBFLDSET(*h, 2, "NUM", 'N', 5, 1);
    ASSERT_TRUE(DBFOPEN(*h, "", path));
    ASSERT_EQ(DBFCLOSE(*h), 0);

    std::string b = read_bytes(path);
    // 32-byte file header, two 32-byte field descriptors, the 0x0D header end and the 0x1A file
    // end: 98 bytes.
    ASSERT_EQ(b.size(), 32u * 3 + 1 + 1);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Version byte 3, then the year as years since 1900 (tm_year), the month counted from 1 and
    // the day.
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), local.tm_year);
    EXPECT_EQ(b[2], local.tm_mon + 1);
    EXPECT_EQ(b[3], local.tm_mday);
    EXPECT_EQ(u32(b, 4), 0u);
    // Header length 97 is the 96 descriptor bytes plus the 0x0D; record length 13 is 1 flag byte +
    // 7 + 5.
    EXPECT_EQ(u16(b, 8), 97u);
    EXPECT_EQ(u16(b, 10), 13u);
    EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
    std::string d1 = b.substr(32, 32);
    // The name is zero-padded to 11 bytes, followed by the type at byte 11, the width at byte 16
    // and the decimals at byte 17.
    EXPECT_EQ(d1.substr(0, 11), std::string("TEXT\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(d1[11], 'C');
    EXPECT_EQ(d1[16], 7);
    EXPECT_EQ(d1[17], 0);
    std::string d2 = b.substr(64, 32);
    EXPECT_EQ(d2[11], 'N');
    EXPECT_EQ(d2[16], 5);
    EXPECT_EQ(d2[17], 1);
    // All other checked descriptor bytes must be zero, except byte 20, which must be 1.
    for (const std::string& d : {d1, d2})
        for (int k : {12, 13, 14, 15, 18, 19, 20, 21, 31}) EXPECT_EQ(d[static_cast<std::size_t>(k)], k == 20 ? 1 : 0) << k;
    EXPECT_EQ(b[96], 0x0D);
    EXPECT_EQ(b[97], 0x1A);

    dbf_readers::table t = dbf_readers::read_dbf(path);
    EXPECT_EQ(t.fields.size(), 2u);
    EXPECT_TRUE(t.records.empty());
    EXPECT_NE(dbf_readers::file_kind(path).find("no records"), std::string::npos) << dbf_readers::file_kind(path);
}

TEST(DbfWrite, WidthChangeOfMiddleFieldMovesLaterFields) {
    auto h = DBFALLOC(3, 8);
    ASSERT_TRUE(h);
    // Fields are numbered from 1. Field 3 starts at 1 + 5 + 5 = 11, after the flag byte and two
    // 5-byte fields.
    for (int i = 1; i <= 3; ++i) DBFLDSET(*h, i, "F" + std::to_string(i), 'C', 5, 0);
    EXPECT_EQ(h->fields[3].offset, 11u);
    // An empty name, type 0 and decimals -1 keep their old values and only the width changes.
    // Field 3 then moves to 1+5+8 = 14, and the record length becomes 19.
    DBFLDSET(*h, 2, "", 0, 8, -1);
    EXPECT_EQ(h->fields[1].offset, 1u);
    EXPECT_EQ(h->fields[2].offset, 6u);
    EXPECT_EQ(h->fields[3].offset, 14u);
    EXPECT_EQ(h->record_length, 19u);
    EXPECT_EQ(h->fields[2].name, "F2");  // an empty name keeps the old one
    EXPECT_EQ(h->fields[2].format, "%8c");
    // The buffer grew with the record although 8 bytes were asked for.
    dbf_putfield(*h, 0, 1, "aaaaa");
    dbf_putfield(*h, 0, 2, "bbbbbbbb");
    dbf_putfield(*h, 0, 3, "ccccc");
    EXPECT_EQ(std::string(h->record.data(), h->record_length), " aaaaabbbbbbbbccccc");
    // Switching the same field to a number type rebuilds its format from the width and decimals.
    EXPECT_EQ(DBFLDSET(*h, 2, "", 'N', 9, 2), 0);
    EXPECT_EQ(h->fields[2].format, "%9.2lf");
}

TEST(DbfWrite, DecimalsForTextFieldArePrintedAndIgnored) {
    auto h = DBFALLOC(1, 8);
    ASSERT_TRUE(h);
    DBFLDSET(*h, 1, "T", 'C', 4, 0);
    int rc = -1;
    // Width -1 keeps the width of 4. Decimals on a 'C' field print error 9 but still return 0, and
    // the decimals stay 0.
    std::string out = reported([&] { rc = DBFLDSET(*h, 1, "", 0, -1, 2); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "\n*** DBF error 9 - DBFLDSET: dec_pos not valid for field, ignored\n");
    EXPECT_EQ(h->fields[1].decimals, 0);
}

// Every limit of the format, with the result each case gives.
TEST(DbfLimits, DefinitionsBeyondTheFormatAreRefused) {
    // One field too many gives a null handle plus one printed error line.
    std::string out = reported([] { EXPECT_EQ(DBFALLOC(dbf_max_fields + 1, 10), nullptr); });
    EXPECT_EQ(out, error_line(dbf_err_too_many_fields));
    auto wide = DBFALLOC(dbf_max_fields, 10);
    ASSERT_TRUE(wide);
    // 32 header bytes + 32 per field + 1 terminator = 65505, so the largest field count gives a
    // header that still fits in 16 bits.
    EXPECT_EQ(wide->header_length, 65505u);

    auto h = DBFALLOC(300, 10);
    ASSERT_TRUE(h);
    EXPECT_EQ(DBFLDSET(*h, 1, "ABCDEFGHIJKLMNOP", 'C', 10, 0), 0);
    // Names are cut to 11 characters, the size of the name area in a descriptor.
    EXPECT_EQ(h->fields[1].name, "ABCDEFGHIJK");

    struct limit_case {
        const char* what;
        int field, width, decimals;
        int rc;
    } cases[] = {
        {"field 0", 0, 5, 0, dbf_err_field_range},
        {"past the last field", 301, 5, 0, dbf_err_field_range},
        {"width of 256", 2, 256, 0, dbf_err_width},
        {"decimals of 256", 2, -1, 256, dbf_err_width},
    };
    // Every refused call must return its code, print that code, store it in h->error and leave the
    // record length as it was.
    for (const auto& c : cases) {
        std::uint32_t length = h->record_length;
        out = reported([&] { EXPECT_EQ(DBFLDSET(*h, c.field, "", 'N', c.width, c.decimals), c.rc) << c.what; });
        EXPECT_EQ(out, error_line(c.rc)) << c.what;
        EXPECT_EQ(h->error, c.rc);
        EXPECT_EQ(h->record_length, length) << c.what;
    }
    // Fields of 255 fill the record up to 65535 bytes; one more byte is refused.
    int i = 2;
    // Starting from 11 bytes (flag and field 1), 256 fields of 255 bytes bring the record to
    // 65291. The loop stops at field 258, which leaves 244 bytes of room.
    for (; h->record_length + 255 <= dbf_max_record_length; ++i) ASSERT_EQ(DBFLDSET(*h, i, "", 'C', 255, 0), 0);
    std::uint32_t room = dbf_max_record_length - h->record_length;
    // A width one byte past the room is refused and the field keeps width 0; exactly the room is
    // then accepted.
    out = reported([&] { EXPECT_EQ(DBFLDSET(*h, i, "", 'C', static_cast<int>(room) + 1, 0), dbf_err_record_too_long); });
    EXPECT_EQ(out, error_line(dbf_err_record_too_long));
    EXPECT_EQ(h->fields[static_cast<std::size_t>(i)].width, 0u);
    EXPECT_EQ(DBFLDSET(*h, i, "", 'C', static_cast<int>(room), 0), 0);
    EXPECT_EQ(h->record_length, dbf_max_record_length);
}

TEST(DbfLimits, ValuesThatDoNotFitKeepTheFieldValid) {
    struct value_case {
        const char* what;
        char type;
        int width, decimals;
        dbf_value value;
        // The field bytes are compared as text; a blanked field is all spaces.
        const char* field;  // the field's bytes after the call
        int rc;
    } cases[] = {
        {"fits", 'N', 10, 2, 3.25, "      3.25", 0},
        {"negative", 'N', 10, 2, -4962.75, "  -4962.75", 0},
        {"rounded half to even", 'N', 6, 1, 0.25, "   0.2", 0},
        {"one decimal less fits", 'N', 10, 2, 12345678.999, "12345679.0", 0},
        {"no decimals fit", 'N', 10, 2, 1234567890.4, "1234567890", 0},
        {"integer part too wide", 'N', 10, 2, 12345678901.0, "          ", dbf_err_no_fit},
        {"rounding makes it too wide", 'N', 5, 0, 99999.5, "     ", dbf_err_no_fit},
        {"not a number", 'N', 10, 2, std::nan(""), "          ", dbf_err_no_fit},
        {"memo number too wide", 'M', 4, 0, 123456ul, "    ", dbf_err_no_fit},
        {"memo number", 'M', 10, 0, 42ul, "        42", 0},
        {"text cut to the width", 'C', 3, 0, std::string_view("abcdef"), "abc", 0},
        {"text for a number field", 'N', 4, 0, std::string_view("12"), "    ", dbf_err_value_type},
    };
    for (const auto& c : cases) {
        auto h = DBFALLOC(1, 16);
        ASSERT_TRUE(h);
        // Decimals are passed only for 'N' fields, so no other type reports the decimals error.
        DBFLDSET(*h, 1, "F", c.type, c.width, c.type == 'N' ? c.decimals : 0);
        // Filling with 'x' shows that the call rewrites every byte of the field and also sets the
        // flag byte at 0 back to a blank.
        std::memset(h->record.data(), 'x', h->record_length);
        std::string out = reported([&] { EXPECT_EQ(dbf_putfield(*h, 1, 1, c.value), c.rc) << c.what; });
        EXPECT_EQ(std::string(h->record.data() + 1, static_cast<std::size_t>(c.width)), c.field) << c.what;
        EXPECT_EQ(h->record[0], ' ') << c.what;
        // A call that succeeds prints nothing; a failing call prints exactly its one error line.
        EXPECT_EQ(out, c.rc ? error_line(c.rc) : "") << c.what;
    }
    auto h = DBFALLOC(1, 16);
    ASSERT_TRUE(h);
    // Field 2 of a table that has one field is out of range.
    std::string out = reported([&] { EXPECT_EQ(dbf_putfield(*h, 0, 2, "x"), dbf_err_put_range); });
    EXPECT_EQ(out, error_line(dbf_err_put_range));
}

// The refused and shortened numbers still read back as numbers of the right
// magnitude (or as empty) with an independent reader.
TEST(DbfLimits, TooWideNumbersReadBackWithTheirMagnitude) {
    std::string path = scratch_dir("dbf_wide") + "/wide.dbf";
    auto h = DBFALLOC(1, 16);
    ASSERT_TRUE(h);
    DBFLDSET(*h, 1, "TABCELL", 'N', 10, 2);
    ASSERT_TRUE(DBFOPEN(*h, "", path));
    // -123456789.5 does not fit with 2 or 1 decimals. With 0 it rounds to -123456790, which is 10
    // characters. The third value has 11 integer digits and is blanked, so the reader shows "~".
    const double values[] = {12345678.999, 1234567890.4, 12345678901.0, -123456789.5};
    // The no-fit line for the third value is captured so it does not clutter the test output.
    reported([&] {
        for (double v : values) {
            dbf_putfield(*h, 1, 1, v);
            DBFWREC(*h);
        }
    });
    ASSERT_EQ(DBFCLOSE(*h), 0);
    dbf_readers::table t = dbf_readers::read_dbf(path);
    ASSERT_EQ(t.records.size(), 4u);
    EXPECT_EQ(t.records[0][0], "12345679.0");
    EXPECT_EQ(t.records[1][0], "1234567890");
    EXPECT_EQ(t.records[2][0], "~");
    EXPECT_EQ(t.records[3][0], "-123456790");
}

TEST(DbfFailures, FileThatCannotBeCreatedIsReportedAndNeverWritten) {
    auto h = DBFALLOC(1, 8);
    ASSERT_TRUE(h);
    DBFLDSET(*h, 1, "F", 'C', 4, 0);
    std::string path = scratch_dir("dbf_nodir") + "/missing/x.dbf";
    // The missing directory makes the create fail. The handle stays usable, and each later write
    // and the close report dbf_err_write.
    std::string out = reported([&] { EXPECT_EQ(DBFOPEN(*h, "", path), nullptr); });
    EXPECT_EQ(out, error_line(dbf_err_open));
    EXPECT_EQ(h->error, dbf_err_open);
    out = reported([&] { EXPECT_EQ(DBFWREC(*h), dbf_err_write); });
    EXPECT_EQ(out, error_line(dbf_err_write));
    EXPECT_EQ(DBFCLOSE(*h), dbf_err_write);

    out = reported([&] {
        // A handle with no names at all fails with its own code, not with dbf_err_open.
        dbf_file none;
        EXPECT_EQ(DBFOPEN(none, "", ""), nullptr);
        EXPECT_EQ(none.error, dbf_err_open_names);
    });
    EXPECT_EQ(out, error_line(dbf_err_open_names));
}

TEST(DbfFailures, FullDiskIsReportedByCloseAndRecordWrites) {
    std::string dir = scratch_dir("dbf_full");
    for (int records : {100, 20000}) {
        auto h = DBFALLOC(1, 64);
        ASSERT_TRUE(h);
        // Each record is 51 bytes and the header is 65. So 100 records pass the 4096-byte limit
        // only once everything is flushed, while 20000 records pass it during the record writes.
        DBFLDSET(*h, 1, "TEXT", 'C', 50, 0);
        std::string path = dir + "/full" + std::to_string(records) + ".dbf";
        int failed_writes = 0;
        int close_rc = 0;
        std::string out = reported([&] {
            // The limit lives only for the lambda's scope, so it covers the open, the writes and
            // the close.
            file_size_limit limit(4096);
            ASSERT_TRUE(DBFOPEN(*h, "", path));
            for (int k = 0; k < records; ++k) {
                dbf_putfield(*h, 0, 1, "some text");
                if (DBFWREC(*h) != 0) ++failed_writes;
            }
            close_rc = DBFCLOSE(*h);
        });
        EXPECT_EQ(close_rc, dbf_err_write) << records;
        EXPECT_NE(out.find(error_line(dbf_err_write)), std::string::npos) << records;
        // Small files fail only when the records go out at closing.
        if (records > 5000) {
            EXPECT_GT(failed_writes, 0);
        }
        // Close releases the fields and the record buffer even after a failed write.
        EXPECT_TRUE(h->fields.empty());
        EXPECT_TRUE(h->record.empty());
    }
}

TEST(DbfWrite, CloseReleasesFieldsAndBuffers) {
    std::string path = scratch_dir("dbf_release") + "/r.dbf";
    auto h = DBFALLOC(2, 32);
    ASSERT_TRUE(h);
    DBFLDSET(*h, 1, "A", 'C', 3, 0);
    DBFLDSET(*h, 2, "B", 'N', 4, 0);
    ASSERT_TRUE(DBFOPEN(*h, "", path));
    // DBPRINTF writes one record from a list of values, one per field and in field order; the
    // count at offset 4 then reads 1.
    DBPRINTF(*h, {"x", 2.0});
    ASSERT_EQ(DBFCLOSE(*h), 0);
    EXPECT_TRUE(h->fields.empty());
    EXPECT_TRUE(h->record.empty());
    // The buffer's capacity is released too, not only its contents.
    EXPECT_EQ(h->record.capacity(), 0u);
    EXPECT_FALSE(h->fd.is_open());
    EXPECT_EQ(u32(read_bytes(path), 4), 1u);
}

TEST(DbfErrors, TextsAndLine) {
    // 0, negatives and codes past dbf_err_last all give the same "invalid" text.
    EXPECT_STREQ(dbfer(0), "dbfer: invalid error value");
    EXPECT_STREQ(dbfer(1), "DBFALLOC: allocation error dbf_file");
    EXPECT_STREQ(dbfer(27), "DBPRINTF: error writing record");
    EXPECT_STREQ(dbfer(dbf_err_last + 1), "dbfer: invalid error value");
    EXPECT_STREQ(dbfer(-3), "dbfer: invalid error value");
    int rc = 0;
    // dbf_error prints the line for its code and returns that same code, so callers can write
    // return dbf_error(n).
    std::string out = reported([&] { rc = dbf_error(13); });
    EXPECT_EQ(rc, 13);
    EXPECT_EQ(out, "\n*** DBF error 13 - DBFOPEN: Error opening file\n");
}

}  // namespace
