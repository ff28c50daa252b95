/*
 * Exercises the INI-style profile reader and writer through each of its entry points:
 * get_private_profile_string and get_private_profile_int, profile_string, the one-time readings
 * profile_snapshot and side_ini, the section and key listings, write_private_profile_string and
 * profile_builder. The tests pin down the reading rules: names are matched without ANSI case and
 * are trimmed, the first occurrence wins, and values are cut to the buffer size less one. They
 * also check that a write changes only its target and keeps every other byte, and that a cached
 * reading is dropped when the file changes behind it. Most tests write their own files into
 * scratch folders, and a few read the shared query.ini fixture.
 */
#include "platform/profile.h"

#include "platform/codepage.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

// Path of the shared fixture, resolved by testing_support on each call.
std::string query_fixture() { return fixture("platform/query.ini"); }

// Every visible (section, key) -> value of a file, through the public API.
std::map<std::pair<std::string, std::string>, std::string> visible(const std::string& path) {
    // Reads each listed key with a 1 MiB limit so values are compared uncut. The sentinel default
    // marks a listed key that no lookup finds.
    std::map<std::pair<std::string, std::string>, std::string> all;
    for (const std::string& s : profile_section_names(path)) {
        for (const std::string& k : profile_section_keys(path, s)) {
            all[{s, k}] = profile_string(s, k, "<absent>", 1 << 20, path);
        }
    }
    return all;
}

}  // namespace

TEST(Profile, ReadsValuesAsTheCallersExpect) {
    struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Files", "Infile", "/data/in.zt"},
        {"FILES", "infile", "/data/in.zt"},         // names without case
        {" Files\t", " Infile ", "/data/in.zt"},    // the caller's names are trimmed too
        {"Files", "Outfile", "out.txt"},            // blanks and TABs around name and value
        {"Files", "Errorfile", ""},                 // empty value, not the default
        {"Files", "Missing", "*"},                  // absent key: the default
        {"Files", "Extra", "*"},                    // only in a later occurrence of the section
        {"Query", "Function", "text"},              // a line ended by LF alone
        {"query", "WIDTH", "72"},                   // first of two keys
        {"Query", "Quoted", " padded "},            // quotes removed, inner blanks kept
        {"Query", "Single", "x"},
        {"Query", "Lone", "\""},                    // one quote is no pair
        {"Query", "Mismatch", "\"abc'"},
        {"Query", "Equals", "a=b"},                 // the first "=" splits
        {"Query", ";Commented", "*"},
        {"Query", "just a line without equals", "*"},
        {"", "stray", "*"},                         // before the first section
        {"Data", "UMLAUT\xc4", "\xc4rger"},         // ANSI letters without case
        {"Data", "Last", "no line end"},
        {"Nowhere", "Infile", "*"},
    };
    // Every case is read through three entry points, which must all agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Filled with 'Z' so that a missing terminator would carry stray bytes into
        // std::string(buf) and fail the comparison.
        char buf[64];
        std::memset(buf, 'Z', sizeof buf);
        // The return value is the number of characters copied, not counting the terminator, which
        // is why it is compared with strlen.
        int n = get_private_profile_string(c.section, c.key, "*", buf, sizeof buf, query_fixture().c_str());
        EXPECT_EQ(std::string(buf), c.expected);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
        // profile_string and a fresh snapshot, both given 64 as the size, must answer exactly as
        // the buffer call does.
        EXPECT_EQ(profile_string(c.section, c.key, "*", 64, query_fixture()), c.expected);
        EXPECT_EQ(profile_snapshot(query_fixture()).get(c.section, c.key, "*", 64), c.expected);
    }
}

// A snapshot answers from the file as it was read, cut as profile_string
// cuts; a missing file, or none, reads as empty.
TEST(Profile, SnapshotAnswersFromTheFileAsRead) {
    const std::string path = scratch_dir("profile_snapshot") + "/map.txt";
    write_bytes(path, "[r1]\r\nLon1=12.5\r\nName=abcdef\r\n");
    // The snapshot reads the file here, so the rewrite on the next line must not reach it.
    const profile_snapshot snapshot(path);
    write_bytes(path, "[r1]\r\nLon1=99\r\n");
    EXPECT_EQ(snapshot.get("R1", "lon1", "*", 100), "12.5");
    // A size of 4 keeps three characters, "abc", just as the buffer call would with room for its
    // terminator.
    EXPECT_EQ(snapshot.get("r1", "Name", "*", 4), "abc");
    EXPECT_EQ(snapshot.get("r1", "Lat1", "*", 100), "*");
    // The default is cut the same way: size 3 turns "default" into "de".
    EXPECT_EQ(snapshot.get("r2", "Lon1", "default", 3), "de");
    // A new snapshot reads the rewritten file and sees 99.
    EXPECT_EQ(profile_snapshot(path).get("r1", "Lon1", "*", 100), "99");
    EXPECT_EQ(profile_snapshot(path + ".missing").get("r1", "Lon1", "*", 100), "*");
    // A default-constructed snapshot has no file and answers every lookup with the default.
    EXPECT_EQ(profile_snapshot().get("r1", "Lon1", "", 100), "");
}

// A run's side file is read at its first lookup and answers every later
// one from that reading, as profile_string answers: a file the run changes
// or removes after that is not looked at again, and a missing one answers
// defaults. One made for a call is read once for that call; a path does not
// convert to one, so no reader is handed a reading of its own unseen.
static_assert(!std::is_convertible_v<std::string, side_ini>);
TEST(Profile, SideFileIsReadOnceAtItsFirstLookup) {
    const std::string path = scratch_dir("profile_side") + "/labels.ini";
    write_bytes(path, "[Notes]\r\nSource=old\r\n");
    // Constructed before the rewrite, yet the file is only read at the first get below, so it
    // answers from the second content, not "old".
    const side_ini labels(path);
    write_bytes(path, "[Notes]\r\nSource=Source of the data\r\nEmpty=\r\n");
    // Size 7 keeps six characters, so "Source of the data" becomes "Source".
    EXPECT_EQ(labels.get("notes", "SOURCE", "*", 7), "Source");
    // Removed after the first lookup; the later lookups still answer from the reading taken then.
    std::remove(path.c_str());
    EXPECT_EQ(labels.get("Notes", "Source", "*", 100), "Source of the data");
    // find tells an empty value (an empty string) apart from an absent key (nullopt), which get
    // cannot do.
    EXPECT_EQ(labels.find("Notes", "Empty", 100), std::optional<std::string>(""));
    EXPECT_EQ(labels.find("Notes", "Unit", 100), std::nullopt);
    EXPECT_EQ(labels.get("Notes", "Unit", "Unit", 100), "Unit");

    // The path no longer exists at its first lookup, so every find is nullopt and get answers the
    // default cut to size: "dflt" with size 3 gives "df".
    const side_ini missing(path);
    EXPECT_EQ(missing.find("Notes", "Source", 100), std::nullopt);
    EXPECT_EQ(missing.get("Notes", "Source", "dflt", 3), "df");
    EXPECT_EQ(side_ini().get("Notes", "Source", "*", 100), "*");
    const auto read = [](const side_ini& file) { return file.get("Notes", "Source", "*", 100); };
    write_bytes(path, "[Notes]\r\nSource=given\r\n");
    // The side_ini has to be made explicitly for the call, and it reads the file written just
    // above at its first lookup.
    EXPECT_EQ(read(side_ini(path)), "given");
}

// A byte order mark before the first line hides no section from any
// reader; one that is not at the start of the file is text like any other.
TEST(Profile, ByteOrderMarkBeforeTheFirstSection) {
    const std::string path = scratch_dir("profile_bom") + "/bom.ini";
    // One mark sits at the very start of the file; a second sits before NoOfVar, in the middle of
    // the file.
    write_bytes(path, "\xEF\xBB\xBF[Files]\r\nInfile=in.zt\r\n[Data]\r\n\xEF\xBB\xBFNoOfVar=2\r\n");
    EXPECT_EQ(profile_string("Files", "Infile", "*", 100, path), "in.zt");
    EXPECT_EQ(profile_snapshot(path).get("files", "infile", "*", 100), "in.zt");
    char buf[16];
    // Returns 5, the length of "in.zt".
    EXPECT_EQ(get_private_profile_string("Files", "Infile", "*", buf, sizeof buf, path.c_str()), 5);
    EXPECT_STREQ(buf, "in.zt");
    EXPECT_EQ(profile_section_names(path), (std::vector<std::string>{"Files", "Data"}));
    EXPECT_EQ(profile_section_keys(path, "Files"), (std::vector<std::string>{"Infile"}));
    // The mid-file mark stays part of the key's name, so NoOfVar is not found and the default -1
    // comes back. The listing on the next line shows the mark inside the name.
    EXPECT_EQ(get_private_profile_int("Data", "NoOfVar", -1, path.c_str()), -1);
    EXPECT_EQ(profile_section_keys(path, "Data"), (std::vector<std::string>{"\xEF\xBB\xBFNoOfVar"}));
}

TEST(Profile, ListsSectionsAndKeysInFileOrder) {
    // Each section is listed once, in the order it first appears; Files occurs twice in the
    // fixture yet is listed once.
    EXPECT_EQ(profile_section_names(query_fixture()), (std::vector<std::string>{"Files", "Query", "Data"}));
    // Only the first occurrence's keys are listed. Extra, from the later Files section, is missing
    // here just as it is from lookups.
    EXPECT_EQ(profile_section_keys(query_fixture(), "files"),
              (std::vector<std::string>{"Infile", "Outfile", "Errorfile"}));
    // Width is listed once, although the fixture holds two Width keys. The commented line and the
    // line without an equals sign are not keys.
    EXPECT_EQ(profile_section_keys(query_fixture(), "Query"),
              (std::vector<std::string>{"Function", "Width", "Quoted", "Single", "Lone", "Mismatch", "Equals"}));
    EXPECT_TRUE(profile_section_keys(query_fixture(), "Nowhere").empty());
}

TEST(Profile, CutsToTheBufferLessOneAndNeverWritesPastIt) {
    // "/data/in.zt" has 11 characters.
    struct {
        std::size_t size;
        const char* expected;
    } cases[] = {{1, ""}, {2, "/"}, {5, "/dat"}, {11, "/data/in.z"}, {12, "/data/in.zt"}, {40, "/data/in.zt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char buf[48];
        std::memset(buf, 'Z', sizeof buf);
        int n = get_private_profile_string("Files", "Infile", "", buf, c.size, query_fixture().c_str());
        EXPECT_EQ(std::string(buf), c.expected);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
        // Every byte from index size onward must still be 'Z', because the terminator is written
        // inside the buffer, never at or past size.
        for (std::size_t i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'Z') << i;
        EXPECT_EQ(profile_string("Files", "Infile", "", c.size, query_fixture()), c.expected);
    }
    // The default is cut the same way; size 0 touches nothing.
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    // The default "abcdef" with size 4 is cut to "abc", and 3 is returned.
    EXPECT_EQ(get_private_profile_string("Files", "Missing", "abcdef", buf, 4, query_fixture().c_str()), 3);
    EXPECT_STREQ(buf, "abc");
    std::memset(buf, 'Z', sizeof buf);
    // Size 0 returns 0 and does not even write a terminator.
    EXPECT_EQ(get_private_profile_string("Files", "Infile", "", buf, 0, query_fixture().c_str()), 0);
    EXPECT_EQ(buf[0], 'Z');
    // profile_string with size 0 gives an empty string, not the default.
    EXPECT_EQ(profile_string("Files", "Infile", "x", 0, query_fixture()), "");
}

TEST(Profile, MissingFileOrNullArgumentsReadAsEmpty) {
    std::string dir = scratch_dir("profile_missing");
    std::string path = dir + "/none.ini";
    char buf[16];
    // A missing file answers the default, which here is 4 characters long.
    EXPECT_EQ(get_private_profile_string("A", "b", "dflt", buf, sizeof buf, path.c_str()), 4);
    EXPECT_STREQ(buf, "dflt");
    // A null default reads as the empty string.
    EXPECT_EQ(get_private_profile_string("A", "b", nullptr, buf, sizeof buf, path.c_str()), 0);
    EXPECT_STREQ(buf, "");
    // A null path reads like a missing file, so the default "d" comes back with length 1.
    EXPECT_EQ(get_private_profile_string("Files", "Infile", "d", buf, sizeof buf, nullptr), 1);
    EXPECT_EQ(get_private_profile_int("A", "b", 7, path.c_str()), 7);
    EXPECT_EQ(get_private_profile_int("A", "b", 7, dir.c_str()), 7);  // a folder is no file
    EXPECT_TRUE(profile_section_names(path).empty());
    EXPECT_TRUE(profile_section_keys(path, "A").empty());
    // Reading never creates the file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Profile, ReadsIntegersWithLeadingDigitsAndSaturates) {
    std::string path = scratch_dir("profile_int") + "/int.ini";
    // An optional sign and the leading decimal digits count, and the rest is ignored, so "12.7" is
    // 12 and "0x1F" is 0. A value with no digits reads as 0, but an empty value (quoted or not) or
    // an absent key gives the default 555. Past the int range the result saturates at INT_MAX or
    // INT_MIN, and long runs of leading zeros do not overflow.
    struct {
        const char* value;  // null: no such key
        int expected;
    } cases[] = {
        {"42", 42},          {"+5", 5},           {"-17xyz", -17},    {"\" 12\"", 12},
        {"12.7", 12},        {"1 2", 1},          {"0x1F", 0},        {"abc", 0},
        {"-", 0},            {"", 555},           {"\"\"", 555},      {nullptr, 555},
        {"2147483647", INT_MAX},                  {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},     {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},                 {"-000000000000000000000007", -7},
    };
    std::string text = "[N]\r\n";
    // Keys are named k0, k1 and so on after their case index; an absent case writes no line at
    // all.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].value) text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    }
    write_bytes(path, text);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value ? cases[i].value : "(absent)");
        // Section and key are looked up in other case ("n" and "K"), so every read also checks
        // case-insensitive names.
        EXPECT_EQ(get_private_profile_int("n", ("K" + std::to_string(i)).c_str(), 555, path.c_str()),
                  cases[i].expected);
    }
}

TEST(Profile, WritesIntoExistingFilesKeepingEverythingElse) {
    // The base holds a comment before the first section, a comment and a blank line inside [A], an
    // LF-only section with padded names, and [a], a later occurrence of A.
    const std::string base = "; head\r\n[A]\r\nx=1\r\n; note\r\n\r\n[B]\n y = 2\n[a]\r\nx=dup\r\n";
    struct {
        const char* name;
        std::string before;
        const char* section;
        const char* key;    // null: delete the section
        const char* value;  // null: delete the key
        std::string after;
        const char* reads;  // the key read back afterwards ("*" for absent)
    } cases[] = {
        {"replace keeps the file's spelling", base, "a", "X", "9",
         "; head\r\n[A]\r\nx=9\r\n; note\r\n\r\n[B]\n y = 2\n[a]\r\nx=dup\r\n", "9"},
        {"new key after the last key line", base, "A", "z", "3",
         "; head\r\n[A]\r\nx=1\r\nz=3\r\n; note\r\n\r\n[B]\n y = 2\n[a]\r\nx=dup\r\n", "3"},
        {"new key in an LF section", base, "B", "w", "4",
         "; head\r\n[A]\r\nx=1\r\n; note\r\n\r\n[B]\n y = 2\nw=4\r\n[a]\r\nx=dup\r\n", "4"},
        {"new section at the end", base, "C", "k", "v", base + "[C]\r\nk=v\r\n", "v"},
        {"delete a key", base, "A", "x", nullptr,
         "; head\r\n[A]\r\n; note\r\n\r\n[B]\n y = 2\n[a]\r\nx=dup\r\n", "*"},
        {"delete a section with its later occurrences", base, "a", nullptr, nullptr, "; head\r\n[B]\n y = 2\n",
         nullptr},
        {"delete an absent key", base, "B", "nope", nullptr, base, "*"},
        {"delete an absent section", base, "Z", nullptr, nullptr, base, nullptr},
        {"section without keys", "[E]\r\n; c\r\n[F]\r\n", "E", "k", "v", "[E]\r\nk=v\r\n; c\r\n[F]\r\n", "v"},
        {"last line without line end, new key", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n", "2"},
        {"last line without line end, new section", "[A]\r\nx=1", "N", "k", "v",
         "[A]\r\nx=1\r\n[N]\r\nk=v\r\n", "v"},
        {"last line without line end, replaced", "[A]\r\nx=1", "A", "x", "5", "[A]\r\nx=5\r\n", "5"},
        {"duplicate keys: the first is replaced", "[A]\r\nx=1\r\nx=2\r\n", "A", "x", "3",
         "[A]\r\nx=3\r\nx=2\r\n", "3"},
        {"duplicate keys: delete removes all", "[A]\r\nx=1\r\ny=0\r\nX=2\r\n", "A", "x", nullptr,
         "[A]\r\ny=0\r\n", "*"},
        {"keys before any section are not the section's", "x=0\r\n[A]\r\n", "A", "x", "1",
         "x=0\r\n[A]\r\nx=1\r\n", "1"},
        {"names are trimmed", "", " S ", "\tk ", " v", "[S]\r\nk= v\r\n", "v"},
        {"line breaks in a value cannot add lines", "", "S", "k", "a\r\nb=c", "[S]\r\nk=a\r\n", "a"},
        // A byte order mark stays where it is, and the section behind it is
        // found, not written a second time.
        {"byte order mark: the first section's key replaced", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2",
         "\xEF\xBB\xBF[A]\r\nx=2\r\n", "2"},
        {"byte order mark: a key added to the first section", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "a", "y", "3",
         "\xEF\xBB\xBF[A]\r\nx=1\r\ny=3\r\n", "3"},
        {"byte order mark: the first section deleted", "\xEF\xBB\xBF[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", nullptr,
         nullptr, "\xEF\xBB\xBF[B]\r\ny=2\r\n", nullptr},
        {"byte order mark alone: a new section behind it", "\xEF\xBB\xBF", "N", "k", "v",
         "\xEF\xBB\xBF[N]\r\nk=v\r\n", "v"},
    };
    std::string path = scratch_dir("profile_write") + "/w.ini";
    // The table pins down these rules. A replaced key keeps the file's spelling, and only the
    // first match changes. A new key goes after the section's last key line, ending in CRLF even
    // in an LF section. Deleting a section removes all its occurrences along with the comments and
    // blank lines inside them. A missing final line end is added before anything is appended. A
    // value is cut at its first line break, so "a\r\nb=c" stores "a".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own text, so no case depends on the one before.
        write_bytes(path, c.before);
        EXPECT_TRUE(write_private_profile_string(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(read_bytes(path), c.after);
        // With a null key the section was deleted, so it must list no keys.
        if (c.key) {
            EXPECT_EQ(profile_string(c.section, c.key, "*", 256, path), c.reads);
        } else {
            EXPECT_TRUE(profile_section_keys(path, c.section).empty());
        }
    }
    EXPECT_EQ(profile_string("S", "b", "*", 8, path), "*");
}

TEST(Profile, CreatesTheFileOnFirstWriteOnly) {
    std::string dir = scratch_dir("profile_create");
    std::string path = dir + "/new.ini";
    // Deleting a key or a section from a missing file succeeds without creating the file.
    EXPECT_TRUE(write_private_profile_string("S", "k", nullptr, path.c_str()));
    EXPECT_TRUE(write_private_profile_string("S", nullptr, nullptr, path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(write_private_profile_string("Query", "Function", "text", path.c_str()));
    EXPECT_TRUE(write_private_profile_string("Query", "Width", "72", path.c_str()));
    EXPECT_TRUE(write_private_profile_string("Files", "Infile", "in.zt", path.c_str()));
    // The first real write creates the file; sections follow in the order first written, and every
    // line ends in CRLF.
    EXPECT_EQ(read_bytes(path), "[Query]\r\nFunction=text\r\nWidth=72\r\n[Files]\r\nInfile=in.zt\r\n");

    // Writes fail into a missing folder, onto a folder, with an empty key, and with a null path.
    EXPECT_FALSE(write_private_profile_string("S", "k", "v", (dir + "/no/such/dir.ini").c_str()));
    EXPECT_FALSE(write_private_profile_string("S", "k", "v", dir.c_str()));
    EXPECT_FALSE(write_private_profile_string("S", "", "v", path.c_str()));
    EXPECT_FALSE(write_private_profile_string("S", "k", "v", nullptr));
}

TEST(Profile, EveryWriteIsSeenByTheNextRead) {
    std::string path = scratch_dir("profile_cache_write") + "/c.ini";
    // Values cycle through 0 to 9, so the file keeps the same size from write to write; a cache
    // that checked size alone would return a stale value.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(write_private_profile_string("S", "k", std::to_string(i % 10).c_str(), path.c_str()));
        ASSERT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), i % 10);
    }
    // A file replaced by profile_builder must also be seen by the next read.
    profile_builder b;
    b.set("S", "k", "built");
    ASSERT_TRUE(b.write(path));
    EXPECT_EQ(profile_string("S", "k", "", 64, path), "built");
}

TEST(Profile, NoticesFilesChangedBehindIt) {
    std::string dir = scratch_dir("profile_cache_stat");
    std::string path = dir + "/c.ini";

    // Rewritten in place at once: same inode, same size, likely the same
    // time stamp.
    write_bytes(path, "[S]\r\nk=1\r\n");
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), 1);
    write_bytes(path, "[S]\r\nk=2\r\n");
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), 2);

    // An old file rewritten with the same size and modification time again:
    // only its change time tells.
    auto age = [&] {
        // Sets both the access and modification times to one fixed old time, so successive
        // rewrites look identical by those times.
        timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    };
    write_bytes(path, "[S]\r\nk=3\r\n");
    age();
    ::usleep(300'000);  // past the tick in which it changed: the cache trusts it
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), 3);
    write_bytes(path, "[S]\r\nk=4\r\n");
    age();
    // Same size and same modification time as the previous content, and read right after it; only
    // the change time differs.
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), 4);

    // Replaced by another file (another inode).
    write_bytes(dir + "/other.ini", "[S]\r\nk=5\r\n");
    // The rename puts another file's inode at path.
    std::filesystem::rename(dir + "/other.ini", path);
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), 5);

    std::filesystem::remove(path);
    // Once the file is removed, the cached reading must not answer, and the default comes back.
    EXPECT_EQ(get_private_profile_int("S", "k", -1, path.c_str()), -1);
}

TEST(Profile, RelativePathsFollowTheCurrentDirectory) {
    std::string one = scratch_dir("profile_rel1");
    std::string two = scratch_dir("profile_rel2");
    auto here = std::filesystem::current_path();
    // The relative name is resolved against the current directory at each call, so after the
    // change below the same "rel.ini" names another file.
    std::filesystem::current_path(one);
    EXPECT_TRUE(write_private_profile_string("S", "k", "one", "rel.ini"));
    EXPECT_EQ(profile_string("S", "k", "", 64, "rel.ini"), "one");
    std::filesystem::current_path(two);
    // No rel.ini exists in two yet, so the reading taken in one must not be reused.
    EXPECT_EQ(profile_string("S", "k", "absent", 64, "rel.ini"), "absent");
    write_bytes("rel.ini", "[S]\r\nk=two\r\n");
    EXPECT_EQ(profile_string("S", "k", "", 64, "rel.ini"), "two");
    std::filesystem::current_path(here);
    // The file written in one is left untouched.
    EXPECT_EQ(read_bytes(one + "/rel.ini"), "[S]\r\nk=one\r\n");
}

TEST(ProfileBuilder, WritesSectionsAndKeysInInsertionOrder) {
    // A set in other case replaces the value but keeps the first spelling and position. An empty
    // key is ignored, and get on an absent key gives the empty string.
    profile_builder b;
    b.set("cell5", "note", "1");
    b.set("cell0", "note", "2");
    b.set("CELL5", "NOTE", "3");  // a later set replaces, the first spelling stays
    b.set("cell0", "other", "x");
    b.set("text", "", "ignored");
    EXPECT_TRUE(b.has("Cell5", "Note"));
    EXPECT_FALSE(b.has("cell5", "other"));
    EXPECT_FALSE(b.has("text", ""));
    EXPECT_EQ(b.get("cell5", "note"), "3");
    EXPECT_EQ(b.get("cell9", "note"), "");

    std::string path = scratch_dir("profile_builder") + "/notes.txt";
    write_bytes(path, "[old]\r\nk=v\r\n");
    EXPECT_EQ(profile_string("old", "k", "", 8, path), "v");
    // write replaces the whole file, so the old section is gone afterwards.
    ASSERT_TRUE(b.write(path));
    EXPECT_EQ(read_bytes(path), "[cell5]\r\nnote=3\r\n[cell0]\r\nnote=2\r\nother=x\r\n");
    EXPECT_EQ(profile_string("old", "k", "gone", 8, path), "gone");
    EXPECT_EQ(get_private_profile_int("cell5", "note", 0, path.c_str()), 3);

    // A section with many keys, past the point where its keys get indexed.
    profile_builder many;
    std::string expected = "[Many]\r\n";
    for (int i = 0; i < 20; ++i) {
        many.set("Many", "k" + std::to_string(i), "v");
        expected += "k" + std::to_string(i) + "=" + (i == 3 || i == 15 ? "new" : "v") + "\r\n";
    }
    // Both replacements use other case and keep the keys' original places, k3 and k15, in the
    // written order.
    many.set("MANY", "K3", "new");
    many.set("many", "k15", "new");
    EXPECT_EQ(many.get("many", "K15"), "new");
    EXPECT_TRUE(many.has("Many", "k19"));
    EXPECT_FALSE(many.has("Many", "k20"));
    ASSERT_TRUE(many.write(path));
    EXPECT_EQ(read_bytes(path), expected);

    // The target's parent is a regular file, so write fails.
    EXPECT_FALSE(b.write(path + "/not/a/dir"));
    // An empty builder writes an empty file over the previous one.
    EXPECT_TRUE(profile_builder().write(path));
    EXPECT_EQ(read_bytes(path), "");
}

TEST(ProfileBuilder, ManyCellsStayLinear) {
    // A notes index of one section per cell, then one lookup per cell.
    constexpr int cells = 200000;
    profile_builder b;
    // Every third cell is then set again to 9, so cell 3 expects 9 while cell 4 expects 4 % 7 + 1
    // = 5.
    for (int k = 0; k < cells; ++k) b.set("cell" + std::to_string(k), "note", std::to_string(k % 7 + 1));
    for (int k = 0; k < cells; k += 3) b.set("cell" + std::to_string(k), "note", "9");
    std::string path = scratch_dir("profile_many") + "/notes.txt";
    ASSERT_TRUE(b.write(path));
    // Each of the 200000 sections is listed.
    EXPECT_EQ(profile_section_names(path).size(), static_cast<std::size_t>(cells));
    for (int k = 0; k < cells; ++k) {
        int want = k % 3 == 0 ? 9 : k % 7 + 1;
        ASSERT_EQ(get_private_profile_int(("cell" + std::to_string(k)).c_str(), "note", 0, path.c_str()), want)
            << k;
    }
}

TEST(Profile, SurvivesHostileFiles) {
    std::string dir = scratch_dir("profile_hostile");
    std::string path = dir + "/h.ini";
    // A 1 MiB run of 'x', used as a value and compared whole.
    const std::string mib(1 << 20, 'x');
    struct {
        const char* name;
        std::string text;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"NUL ends a line's content", std::string("[S]\r\nk=ab\0cd\r\nk2\0=x\r\n", 22), "S", "k", "ab"},
        {"NUL before the equals sign", std::string("[S]\r\nk2\0=x\r\n", 12), "S", "k2", "*"},
        {"NUL in a section name", std::string("[S\0T]\r\nk=1\r\n", 12), "S", "k", "1"},
        {"unclosed section name", "[Open\r\nk=1\r\n", "Open", "k", "1"},
        {"last bracket closes", "[a]b]\r\nk=1\r\n", "a]b", "k", "1"},
        {"megabyte value", "[S]\nk=" + mib + "\n", "S", "k", nullptr},
        {"megabyte line of brackets", std::string(1 << 20, '[') + "\n[S]\nk=1\n", "S", "k", "1"},
        {"megabyte line of equals", "[S]\n" + std::string(1 << 20, '=') + "\nk=1\n", "S", "k", "1"},
        {"megabyte of line ends", "[S]\n" + std::string(1 << 20, '\n') + "k=1", "S", "k", "1"},
        {"lone CRs are no line ends", "[S]\rk=1\r\n", "S", "k", "*"},
    };
    // The texts carry embedded NULs, so their lengths are passed explicitly. A NUL ends a line's
    // content ("ab\0cd" reads "ab"), and an unclosed "[Open" still names Open. The last "]" closes
    // a name, so "[a]b]" names "a]b". A lone CR does not end a line, so k=1 after "[S]\r" is not a
    // key of S.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path, c.text);
        // A limit of 2 MiB, so the megabyte value comes back uncut.
        std::string got = profile_string(c.section, c.key, "*", 2 << 20, path);
        if (c.expected) {
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_EQ(got, mib);
        }
        // After each text, a new key must still be writable and must read back.
        ASSERT_TRUE(write_private_profile_string(c.section, "new", "v", path.c_str()));
        EXPECT_EQ(profile_string(c.section, "new", "*", 8, path), "v");
    }

    // Many repeated sections and keys: the first counts, nothing is quadratic.
    std::string repeated;
    for (int i = 0; i < 100000; ++i) repeated += "[Dup]\r\nk=" + std::to_string(i) + "\r\n";
    write_bytes(path, repeated);
    // Only the first of the 100000 repeated sections counts, so k reads 0.
    EXPECT_EQ(get_private_profile_int("dup", "k", -1, path.c_str()), 0);
    EXPECT_EQ(profile_section_names(path), std::vector<std::string>{"Dup"});
    // Deleting the section removes every occurrence, which leaves an empty file.
    ASSERT_TRUE(write_private_profile_string("Dup", nullptr, nullptr, path.c_str()));
    EXPECT_EQ(read_bytes(path), "");
}

TEST(Profile, WritesToArbitraryFilesChangeOnlyTheirTarget) {
    // Random files built from the pieces that matter to the parser: after a
    // write the target reads as written and every other visible value is
    // unchanged.
    const std::string pieces[] = {"[Sec]", "[sec", "[Other]", "[", "]", "key=1", " KEY = 2 ", "k", "=",
                                  ";",     "\r\n", "\n",      "\r", std::string(1, '\0'), "\t", "x", "'\"'"};
    // A fixed seed makes every round's text reproducible, and the trace prints it.
    std::mt19937 rng(20240601);
    std::string path = scratch_dir("profile_random") + "/r.ini";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Each text has up to 39 pieces.
        int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
        SCOPED_TRACE(::testing::PrintToString(text));
        write_bytes(path, text);
        auto before = visible(path);

        // About one round in three deletes the key instead of writing it.
        bool remove = rng() % 3 == 0;
        ASSERT_TRUE(write_private_profile_string("sec", "key", remove ? nullptr : "new", path.c_str()));
        auto after = visible(path);
        // Read back in other case than it was written.
        EXPECT_EQ(profile_string("SEC", "Key", "*", 16, path), remove ? "*" : "new");
        // The target key is dropped from both maps using ANSI upper-casing, the way names are
        // matched, so only the other values are compared.
        for (auto* m : {&before, &after}) {
            std::erase_if(*m, [](const auto& e) {
                return platform::to_upper_ansi(e.first.first) == "SEC" &&
                       platform::to_upper_ansi(e.first.second) == "KEY";
            });
        }
        EXPECT_EQ(before, after);
    }
}
