// nsdkonv read back by python3: the keys, cells and bounds of the data
// file, the .VAR entries, the .DOK notes; both roads (a table file and a
// caller's table); the free space by the seam; the codes that leave no
// file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "convlib/nsdkonv.h"
#include "convlib/zenconv.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/disk_space.h"
#include "platform/memstream.h"
#include "support/datafile_readers.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string dir() {
    static const std::string d = scratch_dir("nsdkonv");
    return d;
}

// A table file of one key variable "nr" by the HEADING statement and
// values of `heading`, with the cells `data`.
std::string table_text(const std::string& keys, const std::string& heading, const std::string& data,
                       const std::string& extra = "", const std::string& units = "kg", int decimals = 1) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"NS\";\nSUBJECT-AREA=\"S\";\nSUBJECT-CODE=\"S\";\nTITLE=\"Weights by nr\";\n"
           "CONTENTS=\"Weight\";\nUNITS=\"" + units + "\";\nDECIMALS=" + std::to_string(decimals) +
           ";\nSTUB=\"nr\";\n" + heading + "VALUES(\"nr\")=" + keys + ";\n" + extra + "DATA=\n" + data + ";\n";
}

const std::string one_heading = "HEADING=\"v\";\nVALUES(\"v\")=\"weight\";\nCODES(\"v\")=\"W\";\n";

// The table of text with its cells, as a caller holds it.
zt_table caller_table(const std::string& text) {
    zt_table t = new_table();
    std::string bytes = text;
    auto in = platform::open_memory(bytes, "r");
    EXPECT_EQ(metain(*in, t), 0);
    EXPECT_EQ(read_data(t, *in), 0);
    return t;
}

struct files {
    std::string data, var, dok;
    explicit files(const std::string& stem) : data(stem + ".dat"), var(stem + ".VAR"), dok(stem + ".DOK") {}
    datafile_readers::reading read() const { return datafile_readers::read(data, var, dok); }
    std::string bytes() const { return read_bytes(data) + "#" + read_bytes(var) + "#" + read_bytes(dok); }
    bool none() const { return !fs::exists(data) && !fs::exists(var) && !fs::exists(dok); }
};

// Runs nsdkonv on the table file of text and on the same table held by the
// caller; both must write the same files, which are read back.
datafile_readers::reading both_roads(const std::string& name, const std::string& text) {
    const std::string in = dir() + "/" + name + ".zt";
    write_bytes(in, text);
    const files by_path(dir() + "/" + name), by_table(dir() + "/" + name + "-table");
    EXPECT_EQ(nsdkonv(in.c_str(), by_path.data.c_str(), "unit", nullptr), 0);
    zt_table t = caller_table(text);
    EXPECT_EQ(nsdkonv(nullptr, by_table.data.c_str(), "unit", &t), 0);
    EXPECT_EQ(by_path.bytes(), by_table.bytes()) << name;
    return by_path.read();
}

TEST(Nsdkonv, KeysCellsAndBoundsReadBack) {
    const auto r = both_roads("keys", table_text("\"0042\",\"0007\",\"3\"", one_heading, "3 \n12.5 \n7"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.keys, (std::vector<std::int64_t>{42, 7, 3}));
    EXPECT_EQ(r.rows, (std::vector<std::vector<double>>{{3}, {12.5}, {7}}));
    EXPECT_EQ(r.var_code_part, "nr");
    EXPECT_EQ(r.var_text_part, "nr");
    // The keys as they stand, the text standing for a missing code.
    using value = std::pair<std::string, std::string>;
    EXPECT_EQ(r.values, (std::vector<value>{{"0042", "0042"}, {"0007", "0007"}, {"3", "3"}}));
    ASSERT_EQ(r.cells.size(), 1u);
    EXPECT_EQ(r.cells[0].codes, "W");
    EXPECT_EQ(r.cells[0].texts, "weight");
    // 12.5 + 1 cut toward zero; nothing below 0.
    EXPECT_EQ(r.cells[0].lower, 0);
    EXPECT_EQ(r.cells[0].upper, 13);
    EXPECT_EQ(r.cells[0].decimals, 1);
    EXPECT_EQ(r.dok_code_part, "nr");
    ASSERT_EQ(r.dok.size(), 1u);
    EXPECT_EQ(r.dok[0].texts, "weight");
    EXPECT_EQ(r.dok[0].lines, (std::vector<std::string>{"Weights by nr", "kg"}));
    // The cells as the table shows them.
    EXPECT_EQ(read_bytes(dir() + "/keys.dat"), "42 3.0\r\n7 12.5\r\n3 7.0\r\n");

    // A negative cell: -2.5 - 1 cut toward zero.
    const auto n = both_roads("negative", table_text("\"1\",\"2\"", one_heading, "-2.5 \n1"));
    ASSERT_EQ(n.cells.size(), 1u);
    EXPECT_EQ(n.cells[0].lower, -3);
    EXPECT_EQ(n.cells[0].upper, 2);
    EXPECT_EQ(n.rows, (std::vector<std::vector<double>>{{-2.5}, {1}}));
}

// The bounds hold every number written, exactly, however large: a cell of
// 1e19 is written with its twenty digits and the upper bound is one unit
// past the highest, the lower bound one unit below the lowest.
TEST(Nsdkonv, BoundsOfAnySizeHoldTheNumbersExactly) {
    const std::string heading = "HEADING=\"v\";\nVALUES(\"v\")=\"a\",\"b\";\n";
    const auto r = both_roads("large", table_text("\"1\",\"2\"", heading, "1e19 1e22 \n-8.5e18 0.5", "", "kg", 0));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, (std::vector<std::vector<double>>{{1e19, 1e22}, {-8.5e18, 0}}));
    ASSERT_EQ(r.cells.size(), 2u);
    for (const auto& c : r.cells) {
        EXPECT_EQ(c.lower_text, "-8500000000000000001");
        EXPECT_EQ(c.upper_text, "10000000000000000000001");
    }
    EXPECT_EQ(read_bytes(dir() + "/large.dat"), "1 10000000000000000000 10000000000000000000000\r\n2 -8500000000000000000 0\r\n");
}

// Every marker is 999999999 on both roads and leaves the bounds alone; "-"
// is 0.
TEST(Nsdkonv, MarkersOnBothRoads) {
    const std::string heading = "HEADING=\"v\";\nVALUES(\"v\")=\"a\",\"b\",\"c\",\"d\",\"e\";\n";
    const auto r = both_roads("markers", table_text("\"1\",\"2\"", heading,
                                                    "\".\" \"..\" \"...\" \"-\" 1.5 \n\"....\" \".....\" \"......\" "
                                                    "\".......\" 2.2"));
    ASSERT_TRUE(r.ok);
    const double m = 999999999;
    EXPECT_EQ(r.rows, (std::vector<std::vector<double>>{{m, m, m, 0, 1.5}, {m, m, m, m, 2.2}}));
    ASSERT_EQ(r.cells.size(), 5u);
    for (const auto& c : r.cells) {
        EXPECT_EQ(c.lower, 0);
        EXPECT_EQ(c.upper, 3);
    }
    EXPECT_EQ(read_bytes(dir() + "/markers.dat"),
              "1 999999999 999999999 999999999 0 1.5\r\n2 999999999 999999999 999999999 999999999 2.2\r\n");
}

// Per heading cell (the last heading variable fastest): its codes after
// "K" cut to 20 characters, its texts to 55; in the .DOK file its texts,
// the title, every note and the units, again for every cell.
TEST(Nsdkonv, HeadingCellsWithTheirTextsAndNotes) {
    const std::string heading =
        "HEADING=\"$$SORT\",\"year\";\nVALUES(\"$$SORT\")=\"first kind of goods with a long text\",\"second\";\n"
        "CODES(\"$$SORT\")=\"ABCDEFGHIJ\",\"B\";\nVALUES(\"year\")=\"2023\",\"2024 and the text of a year that "
        "is long\";\nCODES(\"year\")=\"KLMNOPQRST\",\"Y2\";\n";
    const std::string notes =
        "NOTEX=\"Counted in May.\";\nNOTE=\"First line<BR>second line\";\nNOTEX(\"nr\")=\"Numbers of the "
        "register.\";\nNOTE(\"year\")=\"Calendar years.\";\nVALUENOTE(\"year\",\"2023\")=\"Preliminary.\";\n"
        "VALUENOTEX(\"year\",\"2023\")=\"Not in the file.\";\n";
    const std::string in = dir() + "/heading.zt";
    write_bytes(in, table_text("\"5\"", heading, "1 2 3 4", notes, "?", 0));
    const files out(dir() + "/heading");
    ASSERT_EQ(nsdkonv(in.c_str(), out.data.c_str(), "kind", nullptr), 0);
    const auto r = out.read();
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.cells.size(), 4u);
    EXPECT_EQ(r.cells[0].codes, "ABCDEFGHIJ KLMNOPQR");
    EXPECT_EQ(r.cells[1].codes, "ABCDEFGHIJ Y2");
    EXPECT_EQ(r.cells[2].codes, "B KLMNOPQRST");
    EXPECT_EQ(r.cells[0].texts, "first kind of goods with a long text 2023");
    // The blank after the colon counts within the 55.
    EXPECT_EQ(r.cells[1].texts, std::string("first kind of goods with a long text 2024 and the text of a year").substr(0, 54));
    EXPECT_EQ(r.cells[3].texts, "second 2024 and the text of a year that is long");
    EXPECT_EQ(r.cells[3].decimals, 0);
    ASSERT_EQ(r.dok.size(), 4u);
    EXPECT_EQ(r.dok[1].texts, std::string("first kind of goods with a long text 2024 and the text of a year").substr(0, 55));
    // The notes re-wrapped, a forced line break ("#") shown as a blank; the
    // nameless variable takes noname; no units line for UNITS "?".
    const std::vector<std::string> lines{"Weights by nr",
                                         "Counted in May.",
                                         "First line ",
                                         "second line",
                                         "nr: Numbers of the register.",
                                         "year: Calendar years.",
                                         "year=2023: Preliminary."};
    for (const auto& cell : r.dok) EXPECT_EQ(cell.lines, lines);
    EXPECT_EQ(r.rows, (std::vector<std::vector<double>>{{1, 2, 3, 4}}));
}

// A stand-in for the folder's free space: each question takes the next
// answer (the last one stays), and the folders asked are kept.
struct space_answers {
    std::vector<std::int64_t> bytes;
    std::vector<std::string> asked;
    platform::replaced_space seam{[this](const std::string& folder, platform::disk_space& s) {
        asked.push_back(folder);
        const std::size_t k = std::min(asked.size(), bytes.size()) - 1;
        s.block_size = 1;
        s.free_blocks = static_cast<std::uint64_t>(bytes[k]);
        s.total_blocks = s.free_blocks * 2;
        return true;
    }};
    explicit space_answers(std::vector<std::int64_t> b) : bytes(std::move(b)) {}
};

// n keys (1 to n, or of 18 digits each), h heading cells "1" each.
std::string sized_table(int n, int h, bool long_keys = false) {
    std::string keys, heading = "HEADING=\"v\";\nVALUES(\"v\")=", data;
    for (int k = 1; k <= n; ++k) {
        keys += (k > 1 ? ",\"" : "\"") + std::to_string(long_keys ? 100000000000000000LL + k : k) + "\"";
    }
    for (int c = 1; c <= h; ++c) heading += (c > 1 ? ",\"c" : "\"c") + std::to_string(c) + "\"";
    for (int k = 0; k < n * h; ++k) data += "1 ";
    return table_text(keys, heading + ";\n", data, "", "kg", 0);
}

TEST(Nsdkonv, FreeSpaceByTheSeam) {
    const std::string small = dir() + "/small.zt", wide = dir() + "/wide.zt", large = dir() + "/large.zt",
                      long_keys = dir() + "/long_keys.zt";
    write_bytes(small, sized_table(2, 2));
    write_bytes(long_keys, sized_table(150, 1, true));
    write_bytes(wide, sized_table(1, 50));
    write_bytes(large, sized_table(100, 20));
    const files out(dir() + "/space");
    const std::string old = "there before\r\n";
    struct space_case {
        const char* name;
        const std::string* in;
        std::vector<std::int64_t> bytes;
        int code;
    };
    const std::int64_t four_gib = std::int64_t{1} << 32;
    const space_case cases[] = {
        {"3999 free", &small, {3999}, 300},
        {"4000 free", &small, {4000}, 0},
        // Its low 32 bits alone would be 3000.
        {"4 GiB and 3000 free", &small, {four_gib + 3000}, 0},
        {"more than 2^63 bytes free", &small, {std::numeric_limits<std::int64_t>::max()}, 0},
        {"the cells take the space", &large, {4000}, 300},
        // 20 a key and 95 a heading cell for the heading entries.
        {"no room for the heading entries", &wide, {4000}, 300},
        // The key lines of the .VAR file take the budget below 0.
        {"the budget below 0", &long_keys, {4000}, 300},
        {"too little free once the data file is written", &small, {4000, 200 * 4 - 1}, 300},
        {"no room for the notes", &small, {4000, 200 * 4}, 300},
        {"room for the notes", &small, {4000, 2000 + 8}, 0},
    };
    for (const space_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string* f : {&out.data, &out.var, &out.dok}) write_bytes(*f, old);
        const std::string here = fs::current_path();
        // The caller's string is never cut.
        char path[256];
        std::snprintf(path, sizeof path, "%s", out.data.c_str());
        space_answers answers(c.bytes);
        EXPECT_EQ(nsdkonv(c.in->c_str(), path, "", nullptr), c.code);
        EXPECT_EQ(std::string(path), out.data);
        EXPECT_EQ(fs::current_path(), here);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.front(), dir() + "/");
        if (c.code == 0) {
            EXPECT_TRUE(out.read().ok);
        } else {
            for (const std::string* f : {&out.data, &out.var, &out.dok}) EXPECT_EQ(read_bytes(*f), old) << *f;
        }
    }
    // Without a folder in the path: the current one.
    const std::string here = fs::current_path();
    fs::current_path(dir());
    {
        space_answers answers({3999});
        EXPECT_EQ(nsdkonv(small.c_str(), "here.dat", "", nullptr), 300);
        EXPECT_EQ(answers.asked, (std::vector<std::string>{"."}));
    }
    fs::current_path(here);
}

TEST(Nsdkonv, RefusalsLeaveNoFile) {
    const std::string good_text = table_text("\"1\",\"2\"", one_heading, "1 \n2");
    const std::string good = dir() + "/good.zt";
    write_bytes(good, good_text);
    const std::string two_stubs = dir() + "/two_stubs.zt";
    write_bytes(two_stubs, named_tables::notes.text);
    const std::string no_key = dir() + "/no_key.zt";
    write_bytes(no_key, table_text("\"1\",\"12a\"", one_heading, "1 \n2"));
    const std::string long_key = dir() + "/long_key.zt";
    write_bytes(long_key, table_text("\"1\",\"1234567890123456789\"", one_heading, "1 \n2"));
    const std::string short_data = dir() + "/short.zt";
    write_bytes(short_data, table_text("\"1\",\"2\"", one_heading, "1"));
    const std::string warning = dir() + "/warning.zt";
    write_bytes(warning, table_text("\"1\",\"2\"", one_heading, "1 \n2", "DESCRIPTION=\"a\";\nDESCRIPTION=\"b\";\n"));
    fs::create_directories(dir() + "/dokdir/t.DOK");
    const files out(dir() + "/refused");
    struct refusal {
        const char* name;
        std::string in, out;
        int code;
    };
    const refusal cases[] = {
        {"two STUB variables", two_stubs, out.data, 192},
        {"a key with a letter", no_key, out.data, 194},
        {"a key of 19 digits", long_key, out.data, 194},
        {"one cell short", short_data, out.data, 100},
        {"a reader warning", warning, out.data, 105},
        {"no input", dir() + "/missing.zt", out.data, 400},
        {"a .DOK that cannot be made", good, dir() + "/dokdir/t.dat", 400},
        {"a file name without '.'", good, dir() + "/refused", 400},
        {"a '.' only in a folder's name", good, dir() + "/a.b/refused", 400},
        {"the data file over the input", good, good, 400},
        {"the .VAR file over the input", dir() + "/good.VAR", dir() + "/good.dat", 400},
        {"the .DOK file a hard link of the input", good, dir() + "/good.dat", 400},
        {"the data file is its .VAR file", good, dir() + "/x.VAR", 400},
    };
    write_bytes(dir() + "/good.VAR", good_text);
    fs::remove(dir() + "/good.DOK");
    fs::create_hard_link(good, dir() + "/good.DOK");
    fs::create_directories(dir() + "/a.b");
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = testing_support::names_in(dir());
        EXPECT_EQ(nsdkonv(c.in.c_str(), c.out.c_str(), "", nullptr), c.code);
        EXPECT_EQ(testing_support::names_in(dir()), before);
        EXPECT_TRUE(testing_support::names_in(dir() + "/a.b").empty());
        EXPECT_EQ(testing_support::names_in(dir() + "/dokdir"), (std::vector<std::string>{"t.DOK"}));
        EXPECT_EQ(read_bytes(good), good_text);
        EXPECT_EQ(read_bytes(dir() + "/good.VAR"), good_text);
    }
    EXPECT_EQ(nsdkonv(good.c_str(), nullptr, "", nullptr), 400);
    EXPECT_EQ(nsdkonv(nullptr, out.data.c_str(), "", nullptr), 400);
    EXPECT_TRUE(out.none());

    // The caller's table: 191 and 193 for an empty key and one with a letter.
    zt_table two = caller_table(named_tables::notes.text);
    EXPECT_EQ(nsdkonv(nullptr, out.data.c_str(), "", &two), 191);
    for (const char* key : {"", "12a"}) {
        zt_table t = caller_table(good_text);
        t.variables.front().values.back().text = key;
        EXPECT_EQ(nsdkonv(nullptr, out.data.c_str(), "", &t), 193) << key;
        EXPECT_EQ(nsdkonv(nullptr, out.data.c_str(), "", &t), 193) << "the caller's table is left as it was";
    }
    EXPECT_TRUE(out.none());

    // No named table has whole numbers for its one STUB variable.
    for (const named_tables::named_table* nt : named_tables::all()) {
        const std::string in = named_tables::write(*nt, dir());
        const int code = nsdkonv(in.c_str(), out.data.c_str(), "", nullptr);
        EXPECT_TRUE(code == 192 || code == 194) << nt->name << " " << code;
        EXPECT_TRUE(out.none()) << nt->name;
    }
    EXPECT_STREQ(datafile_code_message(300), "the output's folder has not enough free space (data file)");
    for (int code : {191, 192, 193, 194}) EXPECT_NE(datafile_code_message(code), nullptr) << code;
}

// A failed write at any byte of any of the three files leaves none of them.
TEST(Nsdkonv, EveryFailedWriteLeavesTheOldFiles) {
    const std::string in = dir() + "/faults.zt";
    write_bytes(in, table_text("\"1\",\"2\"", one_heading, "1 \n2", "NOTE=\"A note.\";\n"));
    const files out(dir() + "/faults/t");
    fs::create_directories(dir() + "/faults");
    const std::string old = "old\r\n";
    write_bytes(out.var, old);
    write_bytes(out.dok, old);
    const std::string clean = testing_support::expect_whole_or_nothing(
        out.data, [&] { return nsdkonv(in.c_str(), out.data.c_str(), "", nullptr); });
    const std::size_t total = clean.size() + read_bytes(out.var).size() + read_bytes(out.dok).size();
    for (std::size_t n = clean.size(); n < total; ++n) {
        for (const std::string* f : {&out.data, &out.var, &out.dok}) write_bytes(*f, old);
        platform::fail_writes_after(static_cast<std::int64_t>(n));
        const int code = nsdkonv(in.c_str(), out.data.c_str(), "", nullptr);
        platform::fail_writes_after(-1);
        // The fault hook fails the writes as a full disk does.
        EXPECT_EQ(code, 300) << n;
        for (const std::string* f : {&out.data, &out.var, &out.dok}) EXPECT_EQ(read_bytes(*f), old) << n;
        EXPECT_EQ(testing_support::names_in(dir() + "/faults").size(), 3u) << n;
    }
}

// A write that finds no room is 300, however much room the count of free
// bytes still saw: a data file that is the full device (ENOSPC), a .DOK
// file past the file-size limit (EFBIG). None of the files is left, and
// the files that were there stay.
TEST(Nsdkonv, AWriteThatFindsNoRoomIs300) {
    ASSERT_TRUE(fs::is_character_file("/dev/full"));
    const std::string in = dir() + "/no_room.zt";
    write_bytes(in, table_text("\"1\",\"2\"", one_heading, "1 \n2", "NOTE=\"" + std::string(200, 'n') + "\";\n"));
    fs::create_directories(dir() + "/no_room");
    const files out(dir() + "/no_room/t");
    ASSERT_EQ(nsdkonv(in.c_str(), out.data.c_str(), "", nullptr), 0);
    const std::size_t data = read_bytes(out.data).size(), var = read_bytes(out.var).size();
    const std::size_t dok = read_bytes(out.dok).size();
    ASSERT_GT(dok, std::max(data, var));

    const std::string old = "old\r\n";
    for (const std::string* f : {&out.var, &out.dok}) write_bytes(*f, old);
    fs::remove(out.data);
    fs::create_symlink("/dev/full", out.data);
    EXPECT_EQ(nsdkonv(in.c_str(), out.data.c_str(), "", nullptr), 300);
    EXPECT_TRUE(fs::is_symlink(out.data));
    for (const std::string* f : {&out.var, &out.dok}) EXPECT_EQ(read_bytes(*f), old) << *f;
    fs::remove(out.data);

    write_bytes(out.data, old);
    int code = -1;
    {
        testing_support::file_size_limit limit(std::max(data, var));
        code = nsdkonv(in.c_str(), out.data.c_str(), "", nullptr);
    }
    EXPECT_EQ(code, 300);
    EXPECT_EQ(read_bytes(out.data), old);
    for (const std::string* f : {&out.var, &out.dok}) EXPECT_EQ(read_bytes(*f), old) << *f;
    EXPECT_EQ(testing_support::names_in(dir() + "/no_room").size(), 3u);
}

}  // namespace
