// ZtReSave: a table file read and written again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "core/writer/data_writer.h"
#include "core/writer/header_writer.h"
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

// The folder is made once, on the first call, through a function-local static; every later call
// returns the same path, so all tests here share one folder and reuse names such as in.zt and
// out.zt in it.
std::string dir() {
    static std::string d = scratch_dir("resave");
    return d;
}

// The file read back; the cells load without a failure.
testing_support::table_reading load(const std::string& path) {
    // A header that fails is left to the caller through r.code; the cells are checked only for a
    // table whose header read with code 0.
    testing_support::table_reading r = testing_support::read_table_file(path);
    if (r.code == 0) {
        EXPECT_EQ(r.data_code, 0) << path;
    }
    return r;
}

// Collects every regular file ending in .zt under both roots, searched recursively. A root that
// does not exist is skipped, so the round trip still runs over whichever of the two is present.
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
        // A file that reads with a warning or an error is left out, since ZtReSave refuses such
        // input and writes nothing (see ResultCodes).
        if (original.code != 0) continue;
        // Keeps the last two path parts. For "/x/fixtures/header/roundtrip.zt" the inner rfind
        // finds the slash before roundtrip.zt, and the outer search, started one character before
        // it, finds the slash before header, giving "header/roundtrip.zt", the form the list below
        // is matched against.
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
        // The first output is already in the writer's own form, so writing it again must give the
        // same bytes, not only the same fields.
        EXPECT_EQ(read_bytes(twice), read_bytes(once));
    }
    // Among them tables with contents records, data notes and cell notes.
    for (const char* needed : {"header/roundtrip.zt", "text/contents.zt", "cellnotes/notes.zt", "examples/population.zt"}) {
        // Keeps the loop from passing with nothing tried: if one of these files went missing or
        // began to read with a warning, the round trip would no longer cover contents records,
        // data notes and cell notes.
        EXPECT_NE(std::find(tried.begin(), tried.end(), needed), tried.end()) << needed;
    }
}

// A stub r of two values and a heading c of four, so DATA must hold exactly eight cells; the
// statements are separated by newlines.
const std::string head =
    "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\nUNITS=\"u\";\n"
    "DECIMALS=1;\nSTUB=\"r\";\nHEADING=\"c\";\nVALUES(\"r\")=\"a\",\"b\";\nVALUES(\"c\")=\"x\",\"y\",\"z\",\"w\";\n";

// The old out.zt is removed first, so a re-save that fails cannot leave an earlier test's output
// to be read back. The result code goes to code, and "(none)" stands for no output file at all.
std::string resave_text(const std::string& text, int& code) {
    std::string in = dir() + "/in.zt", out = dir() + "/out.zt";
    write_bytes(in, text);
    fs::remove(out);
    code = ZtReSave(in.c_str(), out.c_str(), 1);
    return fs::exists(out) ? read_bytes(out) : std::string("(none)");
}

// Everything from the first DATA= onward. With no DATA= in the file, find gives npos and substr
// throws std::out_of_range.
std::string data_part(const std::string& file) { return file.substr(file.find("DATA=")); }

TEST(ZtReSave, MarkersAreWrittenBackAsTheirSymbols) {
    int code = 0;
    // Quoted symbols of one to seven dots and a dash fill the eight cells, four to a line.
    std::string out = resave_text(head + "DATA=\n\".\" \"..\" \"...\" \"....\" \n\".....\" \"......\" \".......\" \"-\";\n",
                                  code);
    ASSERT_EQ(code, 0);
    // The symbols come back as symbols, not as numbers. Each row of four cells ends in CRLF, and
    // so does the closing semicolon.
    EXPECT_EQ(data_part(out), "DATA=\r\n\".\" \"..\" \"...\" \"....\" \r\n\".....\" \"......\" \".......\" \"-\";\r\n");
    auto back = load(dir() + "/out.zt");
    // marker_values[0] to [6] belong to one to seven dots in order, and the dash reads as
    // nil_marker.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(back.cells[k], marker_values[k]);
    EXPECT_EQ(back.cells[7], nil_marker);

}

TEST(ZtReSave, ResultCodes) {
    int code = 0;
    // Fewer cells than the header announces: no table is claimed.
    std::string out = resave_text(head + "DATA=\n1 2 3 4 5;\n", code);
    // Five cells where the header announces eight.
    EXPECT_EQ(code, 7);
    EXPECT_EQ(out, "(none)");
    // A reader warning: its code, and no output.
    out = resave_text(head + "DESCRIPTION=\"a\";DESCRIPTION=\"b\";DATA=\n1 2 3 4 5 6 7 8;\n", code);
    // The duplicate DESCRIPTION draws warning 105, and a warning alone is enough to refuse the
    // re-save.
    EXPECT_EQ(code, 105);
    EXPECT_EQ(out, "(none)");
    // A reader error.
    out = resave_text("SUBJECT-AREA=\"A\";", code);
    // A header that stops after SUBJECT-AREA, with no DATA at all.
    EXPECT_EQ(code, 131);
    EXPECT_EQ(out, "(none)");
    // An input that cannot be opened, or no path.
    EXPECT_EQ(ZtReSave((dir() + "/no_such.zt").c_str(), (dir() + "/x.zt").c_str(), 1), 1);
    EXPECT_EQ(ZtReSave("", (dir() + "/x.zt").c_str(), 1), 1);
    // A null input and a null output give the same code 1 as an input that cannot be opened.
    EXPECT_EQ(ZtReSave(nullptr, nullptr, 1), 1);
    // An output that cannot be created.
    write_bytes(dir() + "/ok.zt", head + "DATA=1 2 3 4 5 6 7 8;");
    // The input is valid, so the 1 here comes from the output's missing folder alone.
    EXPECT_EQ(ZtReSave((dir() + "/ok.zt").c_str(), (dir() + "/no/such/dir/x.zt").c_str(), 1), 1);
}

// Found by fuzzing: a table with DECIMALS of 7 or more and no SHOWDECIMALS
// re-saved to a file that read back with warning 138.
TEST(ZtReSave, ManyDecimalsReadBackWithoutWarning) {
    std::string text = head;
    // Overwrites exactly the 11 characters of "DECIMALS=1;" in place.
    text.replace(text.find("DECIMALS=1;"), 11, "DECIMALS=8;");
    int code = 0;
    std::string out = resave_text(text + "DATA=1.5 2 3 4 5 6 7 8;", code);
    ASSERT_EQ(code, 0);
    // The output needs no SHOWDECIMALS, and reading it back still gives show_decimals 8, taken
    // over from DECIMALS.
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
    // create_symlink throws when the link already exists, so a link left by an earlier run is
    // removed first.
    fs::remove(dir() + "/self_link.zt");
    fs::create_symlink(in, dir() + "/self_link.zt");
    // Three spellings of one file: the path itself, a path through "./", and a symbolic link to
    // it. Each must give code 1 and leave the input's bytes as they were.
    for (const std::string& out : {in, dir() + "/./self.zt", dir() + "/self_link.zt"}) {
        EXPECT_EQ(ZtReSave(in.c_str(), out.c_str(), 1), 1) << out;
        EXPECT_EQ(read_bytes(in), text);
    }
}

TEST(ZtReSave, KeyedTableCopiesItsDataUnchanged) {
    int code = 0;
    // Rows given in reverse key order, with a trailing blank on the DATA= line and on the first
    // row, and a dash cell.
    std::string body = "DATA= \n\"b\",5 6 7 8 \n\"a\",1 2 \"-\" 4;\n";
    std::string out = resave_text("CHARSET=\"ANSI\";\n" + head + "KEYS(\"r\")=VALUES;\n" + body, code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(out.find("KEYS(\"r\")=VALUES;"), std::string::npos);
    // The rows keep their order and spacing byte for byte; only the line ends become CRLF.
    EXPECT_EQ(data_part(out), "DATA= \r\n\"b\",5 6 7 8 \r\n\"a\",1 2 \"-\" 4;\r\n");
    auto back = load(dir() + "/out.zt");
    // Read back, the cells follow the order of the values: a's row (1 2 dash 4) comes before b's,
    // whatever order the rows were written in.
    EXPECT_EQ(back.cells, (std::vector<double>{1, 2, nil_marker, 4, 5, 6, 7, 8}));
}

TEST(ZtReSave, ThreeTimesKeepsEveryNote) {
    // Two notes are longer than one line, one of them with no blank at all, and one holds # and
    // markup, so they test that long and unusual text comes back whole through every re-save.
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
    // Each re-save reads the previous output, so after three passes path names notes3.zt, which is
    // then compared with the first reading.
    for (int i = 1; i <= 3; ++i) {
        std::string next = dir() + "/notes" + std::to_string(i) + ".zt";
        ASSERT_EQ(ZtReSave(path.c_str(), next.c_str(), 1), 0);
        path = next;
    }
    auto back = load(path);
    ASSERT_EQ(back.code, 0);
    // describe covers the table's fields; the note texts are compared on their own as well.
    EXPECT_EQ(describe(back.table), describe(original.table));
    EXPECT_EQ(back.table.cellnotex_texts, original.table.cellnotex_texts);
    EXPECT_EQ(back.table.cellnote_texts, original.table.cellnote_texts);
}

// Tables that the re-save once wrote back as a different table: each is
// re-saved, must read back with the same fields and cells, re-save again to
// the same bytes, and read back as stated.
struct reread_case {
    const char* name;
    std::string input;
    // Code page passed to both re-saves of the case: 1 for ANSI, 0 for OEM.
    int ansi;
    // Gets the reading of the first output and its raw bytes, for checks the generic comparison
    // does not make.
    std::function<void(const testing_support::table_reading& back, const std::string& output)> expect;
};

// Has no STUB or HEADING; each case adds its own variables. H4 adds a heading of four values, so a
// table of four cells.
const std::string H =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"T\";CONTENTS=\"C\";UNITS=\"u\";DECIMALS=0;";
const std::string H4 = H + "HEADING=\"h\";VALUES(\"h\")=\"a\",\"b\",\"c\",\"d\";";

void cells_are(const testing_support::table_reading& back, std::vector<double> cells) { EXPECT_EQ(back.cells, cells); }

void check_reread(const reread_case& c) {
    const std::string in = dir() + "/case.zt", once = dir() + "/case1.zt", twice = dir() + "/case2.zt";
    write_bytes(in, c.input);
    auto original = load(in);
    // A case whose input already fails stops here, before any re-save.
    ASSERT_EQ(original.code, 0);
    ASSERT_EQ(ZtReSave(in.c_str(), once.c_str(), c.ansi), 0);
    auto back = load(once);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(back.text, original.text);
    EXPECT_EQ(back.cells, original.cells);
    // The case's own checks come after the field and cell comparison.
    c.expect(back, read_bytes(once));
    ASSERT_EQ(ZtReSave(once.c_str(), twice.c_str(), c.ansi), 0);
    EXPECT_EQ(read_bytes(twice), read_bytes(once));
}

TEST(ZtReSave, TablesReadBackAsTheyWereRead) {
    const reread_case cases[] = {
        {"separators right after DATA=", H4 + "DATA=,1,2,3,4;", 1,
         [](const auto& back, const auto&) { cells_are(back, {1, 2, 3, 4}); }},
        {"a semicolon right after DATA=", H4 + "DATA=;1 2 3 4;", 1,
         [](const auto& back, const auto&) { cells_are(back, {1, 2, 3, 4}); }},
        {"an empty quoted cell", H4 + "DATA=1 \"\" 3 4;", 1,
         [](const auto& back, const auto&) { cells_are(back, {1, 0, 3, 4}); }},
        {"a doubled-quote symbol is no symbol", H4 + "DATA=1 \"\"..\"\" 3 4;", 1,
         [](const auto& back, const auto&) { cells_are(back, {1, 0, 3, 4}); }},
        {"a doubled-quote token keeps its value", H4 + "DATA=\"\"*x \"\".\"\" \"..\" \"-\";", 1,
         [](const auto& back, const auto& out) {
             // Both doubled-quote tokens read as 0 and are written as a plain 0, while ".." stays
             // a marker and "-" stays nil.
             cells_are(back, {0, 0, marker_values[1], nil_marker});
             EXPECT_NE(out.find("DATA=\r\n0 0 \"..\" \"-\";"), std::string::npos) << out;
         }},
        {"table-wide metadata beside a contents variable",
         H4 + "CONTVARIABLE=\"h\";LAST-UPDATED=\"2024\";CONTACT=\"k1\",\"k2\";REFPERIOD=\"r\";BASEPERIOD=\"b\";"
              "STOCKFA=\"F\";CFPRICES=\"C\";DAYADJ=YES;SEASADJ=YES;DATA=1 2 3 4;",
         1,
         [](const auto& back, const auto& out) {
             // With CONTVARIABLE set, the table-wide statements gather into a single record with
             // no name.
             ASSERT_EQ(back.table.contents_list.size(), 1u);
             const contents_info& c = back.table.contents_list.front();
             EXPECT_EQ(c.name, std::nullopt);
             EXPECT_EQ(c.last_updated, "2024");
             EXPECT_EQ(c.contact, (text_list{"k1", "k2"}));
             EXPECT_EQ(c.reference_period, text_list{"r"});
             EXPECT_EQ(c.base_period, text_list{"b"});
             EXPECT_EQ(c.stockfa, 'F');
             EXPECT_EQ(c.cfprices, 'C');
             EXPECT_EQ(c.dayadj, 1);
             EXPECT_EQ(c.seasadj, 1);
             // LAST-UPDATED is written back in its table-wide form, without a name in parentheses.
             EXPECT_NE(out.find("\r\nLAST-UPDATED=\"2024\";"), std::string::npos) << out;
         }},
        {"per-contents statements in any order keep their records",
         H4 + "CONTVARIABLE=\"h\";UNITS(\"c\")=\"P\";UNITS(\"a\")=\"I\";LAST-UPDATED(\"a\")=\"2024\";"
              "SEASADJ(\"d\")=NO;DATA=1 2 3 4;",
         1,
         [](const auto& back, const auto&) {
             // Records keep the order in which their names first appeared: c, a, then d.
             ASSERT_EQ(back.table.contents_list.size(), 3u);
             EXPECT_EQ(back.table.contents_list[0].name, "c");
             EXPECT_EQ(back.table.contents_list[0].units, "P");
             EXPECT_EQ(back.table.contents_list[1].name, "a");
             EXPECT_EQ(back.table.contents_list[1].last_updated, "2024");
             // A record with nothing set is kept too.
             EXPECT_EQ(back.table.contents_list[2].name, "d");
         }},
        {"an OEM table keyed in OEM re-saved in ANSI",
         H + "STUB=\"city\";HEADING=\"h\";VALUES(\"city\")=\"K\x94ln\",\"Bonn\";VALUES(\"h\")=\"x\",\"y\";"
             "KEYS(\"city\")=VALUES;DATA= \n\"Bonn\",3 4\n\"K\x94ln\",1 2.5;",
         1,
         [](const auto& back, const auto& out) {
             // The keyed rows were given Bonn first, but the cells read back in the order of the
             // values, so 1 2.5 comes first.
             cells_are(back, {1, 2.5, 3, 4});
             EXPECT_EQ(back.table.variables[0].values[0].text, "K\xF6ln");
             // The value text and the key in the copied row come out in the same converted bytes,
             // so the row still matches its value.
             EXPECT_NE(out.find("\"K\xF6ln\",1 2.5"), std::string::npos) << out;
         }},
        {"an ANSI table keyed in ANSI re-saved in OEM",
         "CHARSET=\"ANSI\";" + H +
             "STUB=\"city\";HEADING=\"h\";VALUES(\"city\")=\"K\xF6ln\",\"Bonn\";VALUES(\"h\")=\"x\",\"y\";"
             "KEYS(\"city\")=VALUES;DATA= \n\"K\xF6ln\",1 2\n\"Bonn\",3 4;",
         0,
         [](const auto& back, const auto& out) {
             cells_are(back, {1, 2, 3, 4});
             // An OEM output carries no CHARSET statement, and the values and keys are written in
             // OEM bytes.
             EXPECT_EQ(out.find("CHARSET"), std::string::npos) << out;
             EXPECT_NE(out.find("VALUES(\"city\")=\"K\x94ln\""), std::string::npos) << out;
             EXPECT_NE(out.find("\"K\x94ln\",1 2"), std::string::npos) << out;
         }},
        {"a cell note naming a non-ASCII value, re-saved in OEM",
         "CHARSET=\"ANSI\";" + H +
             "HEADING=\"h\";VALUES(\"h\")=\"\xE4x\",\"y\";CELLNOTE(\"\xE4x\")=\"N\xF6te\";"
             "DATANOTECELL(\"\xE4x\")=\"\xE4\";DATA=1 2;",
         0,
         [](const auto& back, const auto& out) {
             EXPECT_EQ(back.table.cellnote_texts, text_list{"N\xF6te"});
             EXPECT_EQ(back.table.datanote_symbols, text_list{"\xE4"});
             // Both the name of the value in the note's key and the note's text are converted.
             EXPECT_NE(out.find("CELLNOTE(\"\x84x\")=\"N\x94te\";"), std::string::npos) << out;
         }},
        {"a time list that a later VALUES made stale",
         H + "HEADING=\"q\";VALUES(\"q\")=\"2023Q3\",\"2023Q4\";TIMEVAL(\"q\")=TLIST(Q1),\"20233\",\"20234\";"
             "VALUES(\"q\")=\"x\",\"y\";DATA=1 2;",
         1,
         [](const auto& back, const auto& out) {
             // The second VALUES replaced the time values, so the time list is dropped, the
             // variable loses its time flag, and no TIMEVAL is written.
             EXPECT_TRUE(back.table.time_list.empty());
             EXPECT_EQ(back.table.variables[0].time_flag, 0);
             EXPECT_EQ(out.find("TIMEVAL"), std::string::npos) << out;
         }},
        {"a contents record that a later VALUES made stale",
         H4 + "CONTVARIABLE=\"h\";UNITS(\"a\")=\"I\";UNITS(\"c\")=\"P\";VALUES(\"h\")=\"x\",\"b\",\"c\",\"d\";"
              "DATA=1 2 3 4;",
         1,
         [](const auto& back, const auto& out) {
             // The later VALUES removed "a", so only the record for "c" is left.
             ASSERT_EQ(back.table.contents_list.size(), 1u);
             EXPECT_EQ(back.table.contents_list[0].name, "c");
             EXPECT_EQ(back.table.contents_list[0].units, "P");
             EXPECT_EQ(out.find("UNITS(\"a\")"), std::string::npos) << out;
         }},
        {"a time list that fits its values stays",
         H + "HEADING=\"q\";VALUES(\"q\")=\"2023Q3\",\"2023Q4\";TIMEVAL(\"q\")=TLIST(Q1),\"20233\",\"20234\";"
             "DATA=1 2;",
         1,
         [](const auto& back, const auto&) {
             // Here the values are unchanged, so both time entries and the flag stay.
             EXPECT_EQ(back.table.time_list.size(), 2u);
             EXPECT_EQ(back.table.variables[0].time_flag, 1);
         }},
        {"hierarchy levels and names without HIERARCHIES",
         H4 + "HIERARCHYLEVELSOPEN(\"h\")=2;HIERARCHYLEVELS(\"h\")=3;HIERARCHYNAMES(\"h\")=\"top\",\"low\";DATA=1 2 3 4;", 1,
         [](const auto& back, const auto&) {
             const zt_variable& v = back.table.variables[0];
             // Levels and names are kept even though has_hierarchies stays 0.
             EXPECT_EQ(v.has_hierarchies, 0);
             EXPECT_EQ(v.levels_open, 2);
             EXPECT_EQ(v.levels, 3);
             EXPECT_EQ(v.level_names, (text_list{"top", "low"}));
         }},
        {"a precision that SHOWDECIMALS covers",
         "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"T\";CONTENTS=\"C\";UNITS=\"u\";DECIMALS=2;"
         "HEADING=\"h\";VALUES(\"h\")=\"a\",\"b\";PRECISION(\"h\",\"b\")=1;DATA=1 2;",
         1, [](const auto& back, const auto&) { EXPECT_EQ(back.table.variables[0].values[1].precision, 1); }},
        {"values without a code gain none",
         H4 + "CODES(\"h\")=\"A\",,\"C\";DATA=1 2 3 4;", 1,
         [](const auto& back, const auto& out) {
             // CODES leaves the second slot empty and gives three entries for four values, so the
             // second and fourth values have no code, and the statement is written back as it was
             // given.
             const zt_variable& v = back.table.variables[0];
             EXPECT_EQ(v.values[0].code, "A");
             EXPECT_EQ(v.values[1].code, std::nullopt);
             EXPECT_EQ(v.values[2].code, "C");
             EXPECT_EQ(v.values[3].code, std::nullopt);
             EXPECT_NE(out.find("CODES(\"h\")=\"A\",,\"C\";"), std::string::npos) << out;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check_reread(c);
    }
}

// The switches of a re-save stay with it: a plain table written after a
// keyed re-save gets no KEYS statement, and the process-wide switches are
// as before.
TEST(ZtReSave, LeavesNoSwitchesBehind) {
    int code = 0;
    // A keyed ANSI re-save first, so that any switch it set could still be in effect afterward.
    resave_text("CHARSET=\"ANSI\";" + head + "KEYS(\"r\")=VALUES;\nDATA= \n\"a\",1 2 3 4\n\"b\",5 6 7 8;", code);
    ASSERT_EQ(code, 0);

    write_bytes(dir() + "/plain.zt", head + "DATA=1 2 3 4 5 6 7 8;");
    auto in = platform::stream::open(dir() + "/plain.zt", "r");
    zt_table table = new_table();
    // The plain table is written straight through metain and write_header, not through ZtReSave,
    // so only leftover switches could add a KEYS statement.
    ASSERT_EQ(metain(*in, table), 0);
    auto out = platform::stream::open(dir() + "/plain_out.zt", "w");
    ASSERT_EQ(write_header(table, *out, plain_write_options(table)), header_written);
    // The stream is closed before its bytes are read back from the file.
    ASSERT_TRUE(out->close());
    const std::string header = read_bytes(dir() + "/plain_out.zt");
    EXPECT_EQ(header.find("KEYS("), std::string::npos) << header;
    // The header written afterward has no KEYS statement and still declares CHARSET ANSI.
    EXPECT_NE(header.find("CHARSET=\"ANSI\";"), std::string::npos) << header;
}

}  // namespace
