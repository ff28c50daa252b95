// ZtReSave: a table file read and written again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/writer/data_writer.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/tablecopy.h"
#include "platform/stream.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::describe;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string dir() {
    static std::string d = scratch_dir("resave");
    return d;
}

// The file read back; the cells load without a failure.
testing_support::table_reading load(const std::string& path) {
    testing_support::table_reading r = testing_support::read_table_file(path);
    if (r.code == 0) {
        EXPECT_EQ(r.data_code, 0) << path;
    }
    return r;
}

std::vector<std::string> table_files() {
    std::vector<std::string> files;
    for (const char* root : {ZEN_FIXTURES, ZEN_EXAMPLES}) {
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file() && e.path().extension() == ".zt") files.push_back(e.path().string());
        }
    }
    return files;
}

// Every table of the examples and the fixtures that reads without a
// warning re-saves to a file with the same header fields and cells, and the
// re-saved file re-saves to the same bytes.
TEST(ZtReSave, RoundTripOfEveryTableFile) {
    std::vector<std::string> tried;
    for (const std::string& path : table_files()) {
        auto original = load(path);
        if (original.code != 0) continue;
        tried.push_back(path.substr(path.rfind('/', path.rfind('/') - 1) + 1));
        SCOPED_TRACE(path);
        std::string once = dir() + "/once.zt", twice = dir() + "/twice.zt";
        ASSERT_EQ(ZtReSave(path.c_str(), once.c_str(), 1), 0);
        auto back = load(once);
        ASSERT_EQ(back.code, 0);
        // KEYS rows are copied as they stand; the modes are read again.
        EXPECT_EQ(back.text, original.text);
        EXPECT_EQ(back.cells, original.cells);
        ASSERT_EQ(ZtReSave(once.c_str(), twice.c_str(), 1), 0);
        EXPECT_EQ(read_bytes(twice), read_bytes(once));
    }
    // Among them tables with contents records, data notes and cell notes.
    for (const char* needed : {"header/roundtrip.zt", "text/contents.zt", "cellnotes/notes.zt", "examples/population.zt"}) {
        EXPECT_NE(std::find(tried.begin(), tried.end(), needed), tried.end()) << needed;
    }
}

const std::string head =
    "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\nUNITS=\"u\";\n"
    "DECIMALS=1;\nSTUB=\"r\";\nHEADING=\"c\";\nVALUES(\"r\")=\"a\",\"b\";\nVALUES(\"c\")=\"x\",\"y\",\"z\",\"w\";\n";

std::string resave_text(const std::string& text, int& code) {
    std::string in = dir() + "/in.zt", out = dir() + "/out.zt";
    write_bytes(in, text);
    fs::remove(out);
    code = ZtReSave(in.c_str(), out.c_str(), 1);
    return fs::exists(out) ? read_bytes(out) : std::string("(none)");
}

std::string data_part(const std::string& file) { return file.substr(file.find("DATA=")); }

TEST(ZtReSave, MarkersAreWrittenBackAsTheirSymbols) {
    int code = 0;
    std::string out = resave_text(head + "DATA=\n\".\" \"..\" \"...\" \"....\" \n\".....\" \"......\" \".......\" \"-\";\n",
                                  code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(data_part(out), "DATA=\r\n\".\" \"..\" \"...\" \"....\" \r\n\".....\" \"......\" \".......\" \"-\";\r\n");
    auto back = load(dir() + "/out.zt");
    for (int k = 0; k < 7; ++k) EXPECT_EQ(back.cells[k], marker_values[k]);
    EXPECT_EQ(back.cells[7], nil_marker);

}

TEST(ZtReSave, ResultCodes) {
    int code = 0;
    // Fewer cells than the header announces.
    std::string out = resave_text(head + "DATA=\n1 2 3 4 5;\n", code);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(data_part(out), "DATA=\r\n1 2 3 4 \r\n5;\r\n");
    // A reader warning: its code, and no output.
    out = resave_text(head + "DESCRIPTION=\"a\";DESCRIPTION=\"b\";DATA=\n1 2 3 4 5 6 7 8;\n", code);
    EXPECT_EQ(code, 105);
    EXPECT_EQ(out, "(none)");
    // A reader error.
    out = resave_text("SUBJECT-AREA=\"A\";", code);
    EXPECT_EQ(code, 131);
    EXPECT_EQ(out, "(none)");
    // An input that cannot be opened, or no path.
    EXPECT_EQ(ZtReSave((dir() + "/no_such.zt").c_str(), (dir() + "/x.zt").c_str(), 1), 1);
    EXPECT_EQ(ZtReSave("", (dir() + "/x.zt").c_str(), 1), 1);
    EXPECT_EQ(ZtReSave(nullptr, nullptr, 1), 1);
    // An output that cannot be created.
    write_bytes(dir() + "/ok.zt", head + "DATA=1 2 3 4 5 6 7 8;");
    EXPECT_EQ(ZtReSave((dir() + "/ok.zt").c_str(), (dir() + "/no/such/dir/x.zt").c_str(), 1), 1);
}

// Found by fuzzing: a table with DECIMALS of 7 or more and no SHOWDECIMALS
// re-saved to a file that read back with warning 138.
TEST(ZtReSave, ManyDecimalsReadBackWithoutWarning) {
    std::string text = head;
    text.replace(text.find("DECIMALS=1;"), 11, "DECIMALS=8;");
    int code = 0;
    std::string out = resave_text(text + "DATA=1.5 2 3 4 5 6 7 8;", code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(out.find("SHOWDECIMALS"), std::string::npos);
    auto back = load(dir() + "/out.zt");
    EXPECT_EQ(back.code, 0);
    EXPECT_EQ(back.table.show_decimals, 8);
}

// The output never replaces its own input, however its path is spelled.
TEST(ZtReSave, OutputOverItsInputIsRefused) {
    std::string in = dir() + "/self.zt";
    std::string text = head + "DATA=1 2 3 4 5 6 7 8;";
    write_bytes(in, text);
    fs::remove(dir() + "/self_link.zt");
    fs::create_symlink(in, dir() + "/self_link.zt");
    for (const std::string& out : {in, dir() + "/./self.zt", dir() + "/self_link.zt"}) {
        EXPECT_EQ(ZtReSave(in.c_str(), out.c_str(), 1), 1) << out;
        EXPECT_EQ(read_bytes(in), text);
    }
}

TEST(ZtReSave, KeyedTableCopiesItsDataUnchanged) {
    int code = 0;
    std::string body = "DATA= \n\"b\",5 6 7 8 \n\"a\",1 2 \"-\" 4;\n";
    std::string out = resave_text("CHARSET=\"ANSI\";\n" + head + "KEYS(\"r\")=VALUES;\n" + body, code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(out.find("KEYS(\"r\")=VALUES;"), std::string::npos);
    EXPECT_EQ(data_part(out), "DATA= \r\n\"b\",5 6 7 8 \r\n\"a\",1 2 \"-\" 4;\r\n");
    auto back = load(dir() + "/out.zt");
    EXPECT_EQ(back.cells, (std::vector<double>{1, 2, nil_marker, 4, 5, 6, 7, 8}));
    EXPECT_EQ(core_globals().no_oem_output, 1);
}

TEST(ZtReSave, ThreeTimesKeepsEveryNote) {
    std::string text = head +
                       "CELLNOTEX(\"a\",\"*\")=\"A mandatory note that is long enough to be cut into several "
                       "pieces of at most sixty characters when it is written.\";\n"
                       "CELLNOTE(\"*\",\"y\")=\"Anoteofmorethansixtycharacterswithoutanyblankatallinitwhatsoever...\";\n"
                       "CELLNOTE(\"b\",\"w\")=\"#Hash# and <B>markup</B> stay\";\n"
                       "DATANOTECELL(\"a\",\"z\")=\"e\";\n"
                       "DATA=1 2 3 4 5 6 7 8;";
    std::string path = dir() + "/notes0.zt";
    write_bytes(path, text);
    auto original = load(path);
    ASSERT_EQ(original.code, 0);
    for (int i = 1; i <= 3; ++i) {
        std::string next = dir() + "/notes" + std::to_string(i) + ".zt";
        ASSERT_EQ(ZtReSave(path.c_str(), next.c_str(), 1), 0);
        path = next;
    }
    auto back = load(path);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(describe(back.table), describe(original.table));
    EXPECT_EQ(back.table.cellnotex_texts, original.table.cellnotex_texts);
    EXPECT_EQ(back.table.cellnote_texts, original.table.cellnote_texts);
}

}  // namespace
