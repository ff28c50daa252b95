// Reading, updating and copying dBase files, and the formatted record
// functions. people.dbf was written byte by byte from the format's layout
// (not by this library): fields NAME C10, BORN D8, MEMBER L1, SCORE N6.1,
// NOTE M10; records Anna, Bert (deleted), "Cl\x94e" (unknown logical, empty
// SCORE); version byte 0x83.
#include <gtest/gtest.h>

#include "support/dbf_readers.h"
#include "exports/dbase/dbf.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::reported;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

struct person {
    std::string name, born;
    int member = -1;
    double score = -1;
    unsigned long note = 99;
};

TEST(DbfRead, FieldsAndRecordsOfAForeignFile) {
    dbf_file h;
    // An empty second path opens the file for reading only, and success returns the handle's own
    // address.
    ASSERT_EQ(DBFOPEN(h, fixture("dbase/people.dbf"), ""), &h);
    EXPECT_EQ(h.mode, 'r');
    EXPECT_EQ(h.version, 0x83);
    EXPECT_EQ(h.record_count, 3u);
    // The 193 bytes are a 32-byte file header, five 32-byte field descriptors (160 bytes) and one
    // terminator byte.
    EXPECT_EQ(h.header_length, 193u);
    // The 36 bytes are one leading deletion-flag byte plus the field widths 10+8+1+6+10.
    EXPECT_EQ(h.record_length, 36u);
    ASSERT_EQ(h.field_count, 5u);
    const char* names[] = {"NAME", "BORN", "MEMBER", "SCORE", "NOTE"};
    const char types[] = {'C', 'D', 'L', 'N', 'M'};
    const unsigned widths[] = {10, 8, 1, 6, 10};
    // Each offset is the previous offset plus that field's width, starting at 1 because byte 0 of
    // each record holds the deletion flag.
    const unsigned offsets[] = {1, 11, 19, 20, 26};
    // Fields are indexed in h.fields from 1, so names[i - 1] pairs with h.fields[i].
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(h.fields[i].name, names[i - 1]);
        EXPECT_EQ(h.fields[i].type, types[i - 1]);
        EXPECT_EQ(h.fields[i].width, widths[i - 1]);
        EXPECT_EQ(h.fields[i].offset, offsets[i - 1]);
    }
    EXPECT_EQ(h.fields[4].decimals, 1);
    // The read format comes from width 6 and decimals 1 of SCORE.
    EXPECT_EQ(h.fields[4].format, "%6.1lf");

    std::vector<person> got;
    std::string out = reported([&] {
        for (;;) {
            person p;
            // dbscanf fills the targets in field order and returns how many it filled; a negative
            // result means no record was left.
            int n = dbscanf(h, {&p.name, &p.born, &p.member, &p.score, &p.note});
            if (n < 0) break;
            EXPECT_EQ(n, 5);
            got.push_back(p);
        }
    });
    // reported captures the error text written during the loop, so an empty string means reaching
    // the end printed nothing.
    EXPECT_EQ(out, "");  // the end of the records is no error
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "Anna");
    EXPECT_EQ(got[0].born, "19800214");
    EXPECT_EQ(got[0].member, 1);
    EXPECT_DOUBLE_EQ(got[0].score, 12.5);
    EXPECT_EQ(got[0].note, 3u);
    // Without the deletion switch, the deleted record Bert is returned like any other.
    EXPECT_EQ(got[1].name, "Bert");
    EXPECT_EQ(got[1].member, 0);
    EXPECT_DOUBLE_EQ(got[1].score, -3.0);
    EXPECT_EQ(got[1].note, 0u);
    // The literal is split because "\x94e" would be read as a single hex escape; the 0x94 byte
    // comes back unchanged.
    EXPECT_EQ(got[2].name, "Cl\x94" "e");
    // The unknown logical gives default_logical, which is 0 unless set, as the next test does.
    EXPECT_EQ(got[2].member, 0);  // default logical value
    // An empty number field reads as 0.0 rather than leaving the sentinel -1 in place.
    EXPECT_DOUBLE_EQ(got[2].score, 0.0);
    EXPECT_EQ(got[2].note, 17u);
    EXPECT_EQ(DBFCLOSE(h), 0);
}

TEST(DbfRead, DeletionSwitchSkipsDeletedRecordsAndGivesTheFlag) {
    dbf_file h;
    ASSERT_TRUE(DBFOPEN(h, fixture("dbase/people.dbf"), ""));
    // With deletion_field set, the first target receives the deletion flag and deleted records are
    // skipped, so deleted stays 0 and Bert never appears.
    h.deletion_field = 1;
    // A value other than 0 or 1 makes the unknown logical of the last record, which is read last,
    // show up in member.
    h.default_logical = 7;
    std::vector<std::string> names;
    int deleted = -1, member = -1;
    std::string name, born;
    while (dbscanf(h, {&deleted, &name, &born, &member}) >= 0) {
        names.push_back(name);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Cl\x94" "e"}));
    EXPECT_EQ(member, 7);

    // Random access to the deleted record.
    ASSERT_EQ(DBFSEEK(h, 1), 0);
    // After seeking to record 1 (counted from 0, so Bert), dbf_read_record loads it even though it
    // is deleted.
    ASSERT_EQ(dbf_read_record(h), 0);
    char flag = 0;
    // With the arguments 1, 0 the deletion flag comes back (1 for Bert); with 0, 1 the text of
    // field 1, NAME, comes back.
    EXPECT_EQ(dbf_getfield(h, 1, 0, &flag), 0);
    EXPECT_EQ(flag, 1);
    std::string n;
    EXPECT_EQ(dbf_getfield(h, 0, 1, &n), 0);
    EXPECT_EQ(n, "Bert");
    // Records are 0 to 2, so 3 is past the end and the seek returns -1.
    EXPECT_EQ(DBFSEEK(h, 3), -1);
    DBFCLOSE(h);
}

TEST(DbfRead, BrokenHeadersAreRefused) {
    std::string good = read_bytes(fixture("dbase/people.dbf"));
    std::string dir = scratch_dir("dbf_broken");
    // Each case damages one part of the good file: byte 0 gets another version, the file ends
    // inside the 32-byte header, byte 192 (the terminator) is overwritten, or byte 10, the low
    // byte of the record length, becomes 0x25 = 37 where the fields add up to 36.
    struct broken_case {
        const char* what;
        std::string bytes;
        int rc;
    } cases[] = {
        {"other version", std::string(1, '\x30') + good.substr(1), dbf_err_not_dbase},
        {"short header", good.substr(0, 20), dbf_err_header_read},
        {"no CR after the descriptors", good.substr(0, 192) + "X" + good.substr(193), dbf_err_no_cr},
        {"record length differs", good.substr(0, 10) + "\x25" + good.substr(11), dbf_err_record_size},
    };
    for (const auto& c : cases) {
        std::string path = dir + "/broken.dbf";
        write_bytes(path, c.bytes);
        dbf_file h;
        // A refused header returns nullptr, stores the code in h.error, prints a "*** DBF error N
        // - " line and leaves the stream closed.
        std::string out = reported([&] { EXPECT_EQ(DBFOPEN(h, path, ""), nullptr) << c.what; });
        EXPECT_EQ(h.error, c.rc) << c.what;
        EXPECT_NE(out.find("*** DBF error " + std::to_string(c.rc) + " - "), std::string::npos) << c.what << out;
        EXPECT_FALSE(h.fd.is_open()) << c.what;
    }
}

// The values follow the field order; 'T' fills the logical and 0ul the memo. ASSERT_EQ in a void
// helper returns only from the helper, so callers go on after a failure.
void add_dora(dbf_file& h) { ASSERT_EQ(DBPRINTF(h, {"Dora", "19990909", 'T', 7.5, 0ul}), 0); }

TEST(DbfUpdate, AppendsAfterTheLastRecord) {
    std::string path = scratch_dir("dbf_update") + "/people.dbf";
    write_bytes(path, read_bytes(fixture("dbase/people.dbf")));
    dbf_file h;
    // Giving the same path for input and output opens for update, with the write offset after the
    // last record: 193 + 3*36 = 301.
    ASSERT_EQ(DBFOPEN(h, path, path), &h);
    EXPECT_EQ(h.offset, 193u + 3 * 36);
    add_dora(h);
    ASSERT_EQ(DBFCLOSE(h), 0);

    std::string b = read_bytes(path);
    // 193 + 4*36 + 1 = 338 bytes: the new record follows the old ones and the 0x1A end mark is
    // written again after it.
    EXPECT_EQ(b.size(), 193u + 4 * 36 + 1);
    EXPECT_EQ(b.back(), '\x1A');
    // The record is a space for "not deleted", "Dora" padded to 10, the date, 'T', 7.5
    // right-aligned in 6, and a memo value of 0 written as ten blanks.
    EXPECT_EQ(b.substr(193 + 3 * 36, 36), " Dora      19990909T   7.5          ");
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x83);  // the version stays
    dbf_readers::table t = dbf_readers::read_dbf(path);
    // read_dbf leaves out the deleted Bert, so four stored records give three rows and a deleted
    // count of 1.
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.deleted, 1);
    EXPECT_EQ(t.records[2][0], "Dora");
    EXPECT_EQ(t.records[2][3], "7.5");
    // The header's record count is rewritten on close to include the appended record.
    EXPECT_NE(dbf_readers::file_kind(path).find("4 records * 36"), std::string::npos);
}

TEST(DbfUpdate, FileWithoutEndMarkLosesNoByte) {
    std::string path = scratch_dir("dbf_nomark") + "/people.dbf";
    std::string bytes = read_bytes(fixture("dbase/people.dbf"));
    // The trailing 0x1A end mark is dropped, so the file ends right after the last record.
    bytes.pop_back();
    write_bytes(path, bytes);
    dbf_file h;
    ASSERT_TRUE(DBFOPEN(h, path, path));
    add_dora(h);
    ASSERT_EQ(DBFCLOSE(h), 0);
    dbf_readers::table t = dbf_readers::read_dbf(path);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[1][0], "Cl\x94" "e");
    EXPECT_EQ(t.records[2][0], "Dora");
    // The third record at 193 + 2*36 must be unchanged, so the append starts after the last record
    // and does not overwrite its final byte as if it were an end mark.
    EXPECT_EQ(read_bytes(path).substr(193 + 2 * 36, 36), bytes.substr(193 + 2 * 36, 36));
}

TEST(DbfCopy, CopiesTheRecordsAndGoesOnWritingTheCopy) {
    std::string dir = scratch_dir("dbf_copy");
    std::string in = dir + "/people.dbf";
    std::string out = dir + "/copy.dbf";
    std::string original = read_bytes(fixture("dbase/people.dbf"));
    write_bytes(in, original);
    dbf_file h;
    // A different output path copies the header and records there and appends to the copy; the
    // input file stays byte for byte as it was.
    ASSERT_EQ(DBFOPEN(h, in, out), &h);
    add_dora(h);
    ASSERT_EQ(DBFCLOSE(h), 0);
    EXPECT_EQ(read_bytes(in), original);
    std::string copy = read_bytes(out);
    // Bytes 0 to 31 are left out of the comparison because the record count there changes; the
    // descriptors and terminator from 32 to 193 must match.
    EXPECT_EQ(copy.substr(32, 193 - 32), original.substr(32, 193 - 32));
    EXPECT_EQ(copy.substr(193, 3 * 36), original.substr(193, 3 * 36));
    dbf_readers::table t = dbf_readers::read_dbf(out);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[2][0], "Dora");
    EXPECT_EQ(t.deleted, 1);
}

TEST(DbfCopy, SameFileUnderAnotherNameIsUpdatedNotDestroyed) {
    std::string dir = scratch_dir("dbf_copyself");
    std::string in = dir + "/people.dbf";
    write_bytes(in, read_bytes(fixture("dbase/people.dbf")));
    dbf_file h;
    // "dir/./people.dbf" names the input file under another spelling, and it is updated in place
    // rather than emptied as a fresh copy target.
    ASSERT_TRUE(DBFOPEN(h, in, dir + "/./people.dbf"));
    add_dora(h);
    ASSERT_EQ(DBFCLOSE(h), 0);
    dbf_readers::table t = dbf_readers::read_dbf(in);
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0][0], "Anna");
    EXPECT_EQ(t.records[2][0], "Dora");
}

TEST(DbfPrintf, FormsRecordsAndRefusesShortValueLists) {
    std::string path = scratch_dir("dbf_printf") + "/p.dbf";
    auto h = DBFALLOC(3, 32);
    ASSERT_TRUE(h);
    // The arguments are field number, name, type, width and decimals.
    DBFLDSET(*h, 1, "NAME", 'C', 6, 0);
    DBFLDSET(*h, 2, "OK", 'L', 1, 0);
    DBFLDSET(*h, 3, "N", 'N', 5, 1);
    // An empty input path with an output path creates a new file from the fields set above.
    ASSERT_TRUE(DBFOPEN(*h, "", path));
    // '\1' is written as T, and 1.25 is printed with width 5 and one decimal as "  1.2".
    EXPECT_EQ(DBPRINTF(*h, {"first", '\1', 1.25}), 0);
    std::uint64_t offset = h->offset;
    // Two values for three fields fail with code 26 and write nothing, so the offset stays where
    // it was.
    std::string out = reported([&] { EXPECT_EQ(DBPRINTF(*h, {"short", '\0'}), dbf_err_printf_form); });
    EXPECT_EQ(out, "\n*** DBF error 26 - DBPRINTF: error forming record\n");
    EXPECT_EQ(h->offset, offset);
    // With the deletion-field switch the flag comes first and survives field 1.
    h->deletion_field = 1;
    // With the switch, the first value is the deletion flag; '\1' writes '*' in byte 0, and the
    // remaining values still fill fields 1 to 3.
    EXPECT_EQ(DBPRINTF(*h, {'\1', "gone", '\0', -2.0}), 0);
    EXPECT_EQ(DBPRINTF(*h, {'\0', "last", '\0', 3.0}), 0);
    ASSERT_EQ(DBFCLOSE(*h), 0);
    std::string b = read_bytes(path);
    // Records start at 32 + 3*32 + 1 = 129 and are 1+6+1+5 = 13 bytes long, so the second record
    // starts at 142.
    EXPECT_EQ(b.substr(129, 13), " first T  1.2");
    EXPECT_EQ(b.substr(142, 13), "*gone  F -2.0");
    dbf_readers::table t = dbf_readers::read_dbf(path);
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.deleted, 1);
    // read_dbf skips the deleted "gone" record and shows logicals as True or False.
    EXPECT_EQ(t.records[0], (std::vector<std::string>{"first", "True", "1.2"}));
    EXPECT_EQ(t.records[1], (std::vector<std::string>{"last", "False", "3.0"}));
}

}  // namespace
