// savezt read back through the table reader: the new DESCRIPTION and
// SUBJECT-AREA and nothing else changed, the KEYS form and the code page
// asked for, the DATA section copied; the codes that leave no file; and
// SpaceSpec's halves by the free-space seam.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convlib/zenconv.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/codepage.h"
#include "platform/disk_space.h"
#include "platform/globalmem.h"
#include "support/failure_support.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::read_table_file;
using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string dir() {
    static const std::string d = scratch_dir("savezt");
    return d;
}

const std::string head =
    "CHARSET=\"ANSI\";\nMATRIX=\"M\";\nSUBJECT-AREA=\"Area\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\n"
    "DESCRIPTION=\"Old text\";\nCONTENTS=\"c\";\nUNITS=\"u\";\nDECIMALS=1;\nSTUB=\"r\";\nHEADING=\"c\";\n"
    "VALUES(\"r\")=\"a\",\"b\";\nVALUES(\"c\")=\"x\",\"y\";\n";

std::string data_part(const std::string& file) { return file.substr(file.find("DATA=") + 5); }

// text with every line end as a text-mode stream writes it.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What the reader takes from the header of a table file (KEYS modes as
// read, before any cell is loaded).
testing_support::table_reading header_of(const std::string& path) {
    testing_support::table_reading r;
    r.table = new_table();
    auto in = platform::stream::open(path, "r");
    r.code = in ? metain(*in, r.table) : 400;
    return r;
}

struct resave {
    std::string in = dir() + "/in.zt", out = dir() + "/out.zt";
    int code = -1;
    testing_support::table_reading back;
    // Writes text as the input and runs savezt on it.
    resave(const std::string& text, const char* description, const char* subject, int setsubject, int ansi, int keys,
           int verbatim) {
        write_bytes(in, text);
        fs::remove(out);
        code = savezt(in.c_str(), out.c_str(), nullptr, "name", description, subject, setsubject, ansi, keys, verbatim);
        if (code == 0) back = read_table_file(out);
    }
    std::string written() const { return read_bytes(out); }
};

TEST(Savezt, DescriptionAndSubjectArea) {
    const std::string text = head + "DATA=\n1 2 \n3 \".\";\n";
    struct text_case {
        const char* description;
        const char* subject;
        int setsubject;
        text_list expected_description;
        std::string expected_subject;
    };
    const text_case cases[] = {
        {"ab", "New area", 0, {}, "Area"},
        {nullptr, nullptr, 1, {}, "Area"},
        {"New text", "New area", 1, {"New text"}, "New area"},
        {"New text", "", 1, {"New text"}, ""},
        {"abc", "ignored", 2, {"abc"}, "Area"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.description != nullptr ? c.description : "(null)");
        resave r(text, c.description, c.subject, c.setsubject, 1, 0, 0);
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.back.code, 0);
        EXPECT_EQ(r.back.table.description, c.expected_description);
        EXPECT_EQ(r.back.table.subject_area, c.expected_subject);
        EXPECT_EQ(r.back.cells, (std::vector<double>{1, 2, 3, marker_values[0]}));
    }
}

// Every statement of the table reads back as it was read, but DESCRIPTION;
// the keyed DATA section, already in the output's code page, byte for byte.
TEST(Savezt, TheHeaderReadsBackAsTheInputsButDescription) {
    const std::string in = fixture("header/roundtrip.zt");
    for (const char* description : {"ab", "A new description"}) {
        SCOPED_TRACE(description);
        testing_support::table_reading original = header_of(in);
        ASSERT_EQ(original.code, 0);
        const std::string out = dir() + "/roundtrip.zt";
        // The input is in the OEM code page, written so again.
        ASSERT_EQ(savezt(in.c_str(), out.c_str(), nullptr, nullptr, description, "x", 0, 0, 2, 1), 0);
        testing_support::table_reading back = read_table_file(out);
        ASSERT_EQ(back.code, 0);
        ASSERT_EQ(back.data_code, 0);
        zt_table& expected = original.table;
        if (std::string(description).size() > 2) {
            expected.description = {description};
        } else {
            // DESCRIPTIONDEFAULT goes with its DESCRIPTION.
            expected.description.clear();
            expected.description_default = 0;
        }
        EXPECT_EQ(back.text, testing_support::describe(expected));
        EXPECT_EQ(back.cells, read_table_file(in).cells);
        EXPECT_EQ(data_part(read_bytes(out)), data_part(read_bytes(in)));
    }
}

TEST(Savezt, KeysAndVerbatimAsAsked) {
    const std::string keyed = head + "KEYS(\"r\")=VALUES;\nDATA=\n\"b\",3 4\n\"a\",1 \"-\";\n";
    const std::vector<double> cells{1, nil_marker, 3, 4};
    // Verbatim keeps a table keyed by VALUES and its rows as they stand,
    // whatever keys says.
    for (int keys : {0, 2}) {
        resave r(keyed, "abc", nullptr, 0, 1, keys, 1);
        ASSERT_EQ(r.code, 0) << keys;
        EXPECT_NE(r.written().find("KEYS(\"r\")=VALUES;"), std::string::npos) << keys;
        EXPECT_EQ(data_part(r.written()), crlf(data_part(keyed))) << keys;
        EXPECT_EQ(r.back.cells, cells);
    }
    // Without it the cells are read and written in the form asked.
    resave plain(keyed, "abc", nullptr, 0, 1, 0, 0);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.written().find("KEYS"), std::string::npos);
    EXPECT_EQ(plain.back.cells, cells);
    resave codes(keyed, "abc", nullptr, 0, 1, 2, 0);
    ASSERT_EQ(codes.code, 0);
    EXPECT_NE(codes.written().find("KEYS(\"r\")=VALUES;"), std::string::npos);
    EXPECT_EQ(codes.back.cells, cells);
    resave plain_keyed(head + "DATA=\n1 0 \n0 0;\n", "abc", nullptr, 0, 1, 1, 0);
    ASSERT_EQ(plain_keyed.code, 0);
    EXPECT_NE(plain_keyed.written().find("KEYS(\"r\")=VALUES;"), std::string::npos);
    EXPECT_EQ(plain_keyed.back.cells, (std::vector<double>{1, 0, 0, 0}));

    // Nothing of a keyed savezt stays for the next write.
    resave after(head + "DATA=\n1 2 \n3 4;\n", "abc", nullptr, 0, 1, 0, 0);
    ASSERT_EQ(after.code, 0);
    EXPECT_EQ(after.written().find("KEYS"), std::string::npos);
    ASSERT_EQ(ZtReSave(after.in.c_str(), after.out.c_str(), 1), 0);
    EXPECT_EQ(after.written().find("KEYS"), std::string::npos);
}

// Rows keyed by codes name each value by its code, and a row's key is
// read back to 255 characters: a later code of 256, which the CODES
// statement itself holds, is refused (6) rather than written into rows
// that would not read back; one of 255 is written and reads back.
TEST(Savezt, CodesThatKeyTheRowsReadBackAsKeys) {
    for (const std::size_t length : {std::size_t(read_limit::key), std::size_t(read_limit::key) + 1}) {
        SCOPED_TRACE(length);
        const std::string code(length, 'k');
        const std::string text = head + "CODES(\"r\")=\"01\",\"" + code + "\";\nDATA=\n1 2 \n3 4;\n";
        resave r(text, "abc", nullptr, 0, 1, 2, 0);
        if (length > std::size_t(read_limit::key)) {
            EXPECT_EQ(r.code, 6);
            EXPECT_FALSE(fs::exists(r.out));
            continue;
        }
        ASSERT_EQ(r.code, 0);
        EXPECT_NE(r.written().find("\"" + code + "\","), std::string::npos) << "the rows are keyed by the code";
        ASSERT_EQ(r.back.code, 0);
        EXPECT_EQ(r.back.cells, (std::vector<double>{1, 2, 3, 4}));
    }
}

// An input that cannot be read twice (a FIFO) has its keyed rows loaded
// and written again in place of the copy: they are refused all the same.
TEST(Savezt, VerbatimFromAnInputReadOnce) {
    const std::string fifo = dir() + "/keyed.fifo", out = dir() + "/from_fifo.zt";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct fifo_case {
        std::string rows;
        int code;
    };
    const fifo_case cases[] = {{"\"b\",3 4\n\"a\",1 \"-\";\n", 0}, {"\"a\",1 2\n\"q\",3 4;\n", 121}};
    for (const fifo_case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string text = head + "KEYS(\"r\")=VALUES;\nDATA=\n" + c.rows;
        // The FIFO holds the whole table, its writer gone, before savezt
        // opens it; the test's own reading end keeps it.
        const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(holder, 0);
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(writer);
        fs::remove(out);
        EXPECT_EQ(savezt(fifo.c_str(), out.c_str(), nullptr, nullptr, "abc", nullptr, 0, 1, 0, 1), c.code);
        ::close(holder);
        if (c.code != 0) {
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        const testing_support::table_reading back = read_table_file(out);
        ASSERT_EQ(back.code, 0);
        EXPECT_EQ(back.data_code, 0);
        EXPECT_EQ(back.cells, (std::vector<double>{1, nil_marker, 3, 4}));
        const std::string written = read_bytes(out);
        EXPECT_NE(written.find("KEYS(\"r\")=VALUES;"), std::string::npos);
        // Written again in the writer's layout (the rows in value order),
        // not copied as the input had them.
        const std::string data = written.substr(written.find("DATA="));
        EXPECT_EQ(data.find(c.rows), std::string::npos) << data;
        EXPECT_LT(data.find("\"a\","), data.find("\"b\",")) << data;
    }
}

// A cell note "å": as it is under CHARSET="ANSI" with ansi 1; in the OEM
// code page, without CHARSET, with ansi 0. Both read back as "å".
TEST(Savezt, AnsiOrOemAsAsked) {
    const std::string note = "CELLNOTE(\"a\",\"x\")=\"\xe5r\";\n";
    for (int ansi : {1, 0}) {
        resave r(head + note + "DATA=\n1 2 \n3 4;\n", "abc", nullptr, 0, ansi, 0, 0);
        ASSERT_EQ(r.code, 0) << ansi;
        const std::string written = r.written();
        EXPECT_EQ(written.find("CHARSET") != std::string::npos, ansi == 1);
        EXPECT_NE(written.find(ansi == 1 ? "\"\xe5r\"" : "\"\x86r\""), std::string::npos) << written;
        ASSERT_EQ(r.back.code, 0);
        EXPECT_EQ(r.back.table.cellnote_texts, text_list{"\xe5r"}) << ansi;
    }
}

TEST(Savezt, FailuresLeaveNoFile) {
    const std::string good = dir() + "/good.zt";
    write_bytes(good, head + "DATA=\n1 2 \n3 4;\n");
    const std::string out = dir() + "/failed.zt";
    fs::remove(dir() + "/link.zt");
    fs::create_hard_link(good, dir() + "/link.zt");
    struct failure {
        const char* name;
        std::string text;  // the input's text; empty: good
        const char* in;
        const char* out;
        const char* description;
        int keys, verbatim;
        int code;
    };
    const std::string missing = dir() + "/missing.zt", no_dir = dir() + "/no/such/out.zt", link = dir() + "/link.zt";
    const std::string folder_out = out + "/";
    const failure cases[] = {
        {"a missing input", "", missing.c_str(), out.c_str(), "abc", 0, 0, 1},
        {"a null input", "", nullptr, out.c_str(), "abc", 0, 0, 1},
        {"an empty input path", "", "", out.c_str(), "abc", 0, 0, 1},
        {"an output that cannot be created", "", good.c_str(), no_dir.c_str(), "abc", 0, 0, 1},
        {"the output a hard link of the input", "", good.c_str(), link.c_str(), "abc", 0, 0, 1},
        {"a double quote in the description", "", good.c_str(), out.c_str(), "a \"b\"", 0, 0, 6},
        {"a short DATA section", head + "DATA=\n1 2 3;\n", good.c_str(), out.c_str(), "abc", 0, 0, 7},
        {"a keyed row naming no value", head + "KEYS(\"r\")=VALUES;\nDATA=\n\"q\",1 2;\n", good.c_str(), out.c_str(),
         "abc", 0, 0, 121},
        // A section copied unchanged is refused as a loaded one is.
        {"a copied keyed row naming no value", head + "KEYS(\"r\")=VALUES;\nDATA=\n\"a\",1 2\n\"q\",3 4;\n",
         good.c_str(), out.c_str(), "abc", 0, 1, 121},
        {"a copied keyed row naming no value, asked for CODES",
         head + "KEYS(\"r\")=VALUES;\nDATA=\n\"a\",1 2\n\"q\",3 4;\n", good.c_str(), out.c_str(), "abc", 2, 1, 121},
        {"a copied row without its keys", head + "KEYS(\"r\")=VALUES;\nDATA=\n1 2;\n", good.c_str(), out.c_str(), "abc",
         0, 1, 121},
        {"a copied row cut short", head + "KEYS(\"r\")=VALUES;\nDATA=\n\"a\",1", good.c_str(), out.c_str(), "abc", 0, 1,
         7},
        {"a reader warning", head + "DESCRIPTION=\"again\";\nDATA=1 2 3 4;\n", good.c_str(), out.c_str(), "abc", 0, 0,
         105},
        {"an output path that names a folder", "", good.c_str(), folder_out.c_str(), "abc", 0, 0, 1},
        // A cell that is no finite number, copied, rewritten or copied in
        // keyed rows as they stand.
        {"a cell 1e999 copied", head + "DATA=\n1 2 \n3 1e999;\n", good.c_str(), out.c_str(), "abc", 0, 0, 190},
        {"a cell -inf written as keyed rows", head + "DATA=\n1 -inf \n3 4;\n", good.c_str(), out.c_str(), "abc", 1, 0,
         190},
        {"a cell nan in a copied keyed row", head + "KEYS(\"r\")=VALUES;\nDATA=\n\"a\",1 2\n\"b\",nan 4;\n",
         good.c_str(), out.c_str(), "abc", 0, 1, 190},
    };
    const std::string kept = "kept\r\n";
    for (const failure& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(good, c.text.empty() ? head + "DATA=\n1 2 \n3 4;\n" : c.text);
        const std::string input = read_bytes(good);
        write_bytes(out, kept);
        const std::vector<std::string> before = testing_support::names_in(dir());
        EXPECT_EQ(savezt(c.in, c.out, nullptr, nullptr, c.description, nullptr, 0, 1, c.keys, c.verbatim), c.code);
        EXPECT_EQ(read_bytes(out), kept);
        EXPECT_EQ(read_bytes(good), input);
        EXPECT_EQ(testing_support::names_in(dir()), before);
    }
    write_bytes(good, head + "DATA=\n1 2 \n3 4;\n");
    EXPECT_EQ(savezt(good.c_str(), nullptr, nullptr, nullptr, "abc", nullptr, 0, 1, 0, 0), 1);
    EXPECT_EQ(savezt(good.c_str(), "/dev/full", nullptr, nullptr, "abc", nullptr, 0, 1, 0, 0), 6);

    // No memory for the cells of a keyed input that is read again.
    write_bytes(good, head + "KEYS(\"r\")=VALUES;\nDATA=\n\"a\",1 2;\n");
    platform::fail_next_global_alloc();
    EXPECT_EQ(savezt(good.c_str(), out.c_str(), nullptr, nullptr, "abc", nullptr, 0, 1, 0, 0), 200);
    EXPECT_EQ(read_bytes(out), kept);
    EXPECT_EQ(savezt(good.c_str(), out.c_str(), nullptr, nullptr, "abc", nullptr, 0, 1, 0, 0), 0);
}

// The space of a drive of 100 clusters, 40 of them free, of 8 sectors of
// 512 bytes.
TEST(SpaceSpec, TotalAndFreeBytesInTheirHalves) {
    std::vector<std::string> asked;
    platform::disk_space drive{40, 100, 8 * 512};
    platform::replaced_space seam([&](const std::string& folder, platform::disk_space& s) {
        asked.push_back(folder);
        s = drive;
        return true;
    });
    const std::uint64_t total = 100 * 8 * 512, free = 40 * 8 * 512;
    EXPECT_EQ(SpaceSpec(1), total << 32 | total);
    EXPECT_EQ(SpaceSpec(2), total << 32 | free);
    EXPECT_EQ(SpaceSpec(0), total << 32 | free);
    EXPECT_EQ(asked, (std::vector<std::string>{".", ".", "."}));
    // Exactly 4 GiB free: its low 32 bits are 0; the total too is taken
    // modulo 2^32.
    drive = {std::uint64_t{1} << 20, (std::uint64_t{1} << 20) + 25, 4096};
    EXPECT_EQ(SpaceSpec(2), std::uint64_t{25 * 4096} << 32);
    EXPECT_EQ(SpaceSpec(1), std::uint64_t{25 * 4096} << 32 | 25 * 4096);
}

TEST(SpaceSpec, TheCurrentFolderWithoutTheSeam) {
    platform::disk_space real;
    ASSERT_TRUE(platform::folder_space(".", real));
    ASSERT_GT(real.block_size, 0u);
    const std::uint64_t r = SpaceSpec(1);
    EXPECT_EQ(r >> 32, r & 0xffffffffu);
    EXPECT_EQ(r >> 32, static_cast<std::uint32_t>(real.total_blocks * real.block_size));
}

}  // namespace
