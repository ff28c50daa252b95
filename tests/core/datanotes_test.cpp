// DATANOTECELL statements and the notes index file of an export.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/datanotes.h"
#include "core/reader/reader.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The path is computed once per process, so every test writes into the same scratch folder.
std::string dir() {
    static std::string d = scratch_dir("datanotes");
    return d;
}

// Stub r has values a and b, and heading c has x, y and z with codes X, Y and Z. That gives six
// cells, which the six DATA numbers fill. A DATANOTECELL statement names a value of each variable
// in that order, or "*" for all of them.
const std::string head =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
    "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\",\"z\";"
    "CODES(\"c\")=\"X\",\"Y\",\"Z\";";

// One index across the tests, as one export follows another in a process.
datanote_index& notes() {
    static datanote_index index;
    return index;
}

// A counter gives each call its own file, t0.zt, t1.zt and so on, and the statements go between
// the header and the DATA line. Returns metain's result, 0 on success.
int read_table(const std::string& statements, zt_table& t) {
    static int n = 0;
    std::string path = dir() + "/t" + std::to_string(n++) + ".zt";
    write_bytes(path, head + statements + "DATA=1 2 3 4 5 6;");
    t = new_table();
    auto in = platform::stream::open(path, "r");
    return metain(*in, t);
}

// Points the shared index at the notes file for the given output name, writes and commits it, and
// returns the per-cell note numbers in data order. counted receives write_datanote_index's return.
std::vector<int> index_for(const zt_table& t, const std::string& name, int& counted) {
    notes().datanote_notes_path = notes_path_for(dir() + "/" + name);
    counted = write_datanote_index(t, notes());
    EXPECT_TRUE(commit_datanote_index(notes()));
    return notes().datanote_cell_notes;
}

TEST(DatanoteCell, ReadsLinksRecordsAndMarks) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"b\",\"*\")=\"e\";", t), 0);
    ASSERT_EQ(t.datanote_symbols, (text_list{"e"}));
    // Value b is index 1 of the stub, while "*" on the heading is stored as no_index. The cell
    // records hold one flag per value of each variable: b is marked among a and b, and all three
    // heading values are marked.
    EXPECT_EQ(t.variables[0].datanote_links[0].value, 1);
    EXPECT_EQ(t.variables[1].datanote_links[0].value, no_index);
    ASSERT_EQ(t.datanote_cells.size(), 2u);
    EXPECT_EQ(t.datanote_cells[0].flags, (std::vector<int>{0, 1}));
    EXPECT_EQ(t.datanote_cells[1].flags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(t.datanote_cells[1].symbol, "e");
    EXPECT_EQ(t.variables[0].values[1].datanote_mark, 1);
    EXPECT_EQ(t.variables[0].values[0].datanote_mark, 0);
}

TEST(DatanoteCell, ValuesWithCodesAreNamedByTheirCodes) {
    zt_table t;
    // A value that has a code must be named by that code. The text y fails with 176 and records no
    // symbol, while its code Y is accepted as heading index 1.
    EXPECT_EQ(read_table("DATANOTECELL(\"a\",\"y\")=\"e\";", t), 176);
    EXPECT_TRUE(t.datanote_symbols.empty());
    EXPECT_EQ(read_table("DATANOTECELL(\"a\",\"Y\")=\"e\";", t), 0);
    EXPECT_EQ(t.variables[1].datanote_links[0].value, 1);
}

TEST(DatanoteCell, IncompleteStatementAddsNothing) {
    zt_table t;
    // The unfinished first statement is skipped without an error, so each variable gets one link,
    // from the second statement.
    EXPECT_EQ(read_table("DATANOTECELL(\"a\";DATANOTECELL(\"*\",\"*\")=\"e\";", t), 0);
    EXPECT_EQ(t.datanote_symbols, (text_list{"e"}));
    EXPECT_EQ(t.variables[0].datanote_links.size(), 1u);
    EXPECT_EQ(t.variables[1].datanote_links.size(), 1u);
}

TEST(NotesIndex, EveryCellOfAStarStatement) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"*\",\"*\")=\"e\";", t), 0);
    int counted = 0;
    // Each symbol is numbered in order of first use, so "e" is note 1 in all six cells; the text
    // file beside the index maps e back to 1.
    EXPECT_EQ(index_for(t, "star.htm", counted), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(platform::get_private_profile_int("cell5", "note", 0, (dir() + "/starnotes.txt").c_str()), 1);
    EXPECT_EQ(platform::profile_string("text", "e", "", 10, dir() + "/starnotes.txttext.txt"), "1");
}

TEST(NotesIndex, LaterStatementOverwritesAndSymbolsAreDistinct) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"a\",\"*\")=\"e\";DATANOTECELL(\"*\",\"Y\")=\"p\";"
                         "DATANOTECELL(\"b\",\"Z\")=\"e\";",
                         t),
              0);
    int counted = 0;
    // a: x y z -> e p e ; b: x y z -> 0 p e
    EXPECT_EQ(index_for(t, "two.htm", counted), (std::vector<int>{1, 2, 1, 0, 2, 1}));
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(notes().datanote_markers, (std::vector<std::string>{"e", "p"}));
    std::string index = read_bytes(dir() + "/twonotes.txt");
    EXPECT_EQ(index.substr(0, 17), "[cell0]\r\nnote=1\r\n");
    // A cell without a note, such as b with x, gets no section in the index.
    EXPECT_EQ(index.find("[cell3]"), std::string::npos);
    EXPECT_EQ(platform::get_private_profile_int("cell4", "note", 0, (dir() + "/twonotes.txt").c_str()), 2);
}

TEST(NotesIndex, EmptySymbolTakesNoPartAndNothingLeaks) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"a\",\"*\")=\"\";DATANOTECELL(\"b\",\"X\")=\"q\";", t), 0);
    int counted = 0;
    // The empty symbol on row a is given no number, so only cell 3, b with X, has a note, and q
    // becomes note 1.
    EXPECT_EQ(index_for(t, "empty.htm", counted), (std::vector<int>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(counted, 1);
    // A table without data notes clears what the last export left.
    zt_table plain;
    // Reading a table without notes into the same shared index must empty its cell list and
    // markers, so no cell lookup returns a note left from an earlier export.
    ASSERT_EQ(read_table("", plain), 0);
    EXPECT_TRUE(index_for(plain, "plain.htm", counted).empty());
    EXPECT_TRUE(notes().datanote_markers.empty());
    EXPECT_EQ(datanote_of_cell(notes(), 3), 0);
}

TEST(NotesIndex, SymbolsCannotForgeKeysOrSections) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"a\",\"*\")=\"x=y\";DATANOTECELL(\"b\",\"*\")=\"[cell0]\";", t), 0);
    int counted = 0;
    // Symbols holding = and brackets are written as encoded keys, so the text file keeps its one
    // text section, whose two keys decode back to the symbols.
    index_for(t, "forge.htm", counted);
    std::string text_path = dir() + "/forgenotes.txttext.txt";
    std::vector<std::string> keys = platform::profile_section_keys(text_path, "text");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(decode_ini_key(keys[0]), "x=y");
    EXPECT_EQ(decode_ini_key(keys[1]), "[cell0]");
    EXPECT_EQ(platform::profile_section_names(text_path), (std::vector<std::string>{"text"}));
    // Spaces at both ends, %, ; and line breaks survive the encode and decode round trip.
    EXPECT_EQ(decode_ini_key(encode_ini_key(" %;\r\n ")), " %;\r\n ");
}

// The index of an export whose folder name holds a dot lands beside its
// output.
TEST(NotesIndex, LandsBesideAnOutputInADottedFolder) {
    zt_table t;
    ASSERT_EQ(read_table("DATANOTECELL(\"*\",\"*\")=\"e\";", t), 0);
    std::string folder = dir() + "/tables.v2";
    std::filesystem::create_directories(folder);
    // Only the file name's extension is cut, so the dot in tables.v2 does not move the index away
    // from out.htm.
    notes().datanote_notes_path = notes_path_for(folder + "/out.htm");
    write_datanote_index(t, notes());
    EXPECT_TRUE(commit_datanote_index(notes()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/outnotes.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/outnotes.txttext.txt"));
}

TEST(NotesPath, CutAtTheFileNameOnly) {
    // Only the last extension in the file name part is replaced, e.g. out.tar.gz gives
    // out.tarnotes.txt; dots in a folder name are left alone with either separator.
    EXPECT_EQ(notes_path_for("/tab/t1.htm"), "/tab/t1notes.txt");
    EXPECT_EQ(notes_path_for("/tab.d/out"), "/tab.d/outnotes.txt");
    EXPECT_EQ(notes_path_for("a.b\\out"), "a.b\\outnotes.txt");
    EXPECT_EQ(notes_path_for("out.tar.gz"), "out.tarnotes.txt");
    EXPECT_EQ(notes_path_for("noext"), "noextnotes.txt");
    std::string in = dir() + "/table.zt";
    write_bytes(in, "x");
    // A notes path equal to the second path counts as a conflict; onotes.txt, checked against the
    // input table.zt, does not.
    EXPECT_TRUE(notes_path_conflicts(dir() + "/tablenotes.txt", dir() + "/tablenotes.txt", platform::write_target_of(dir() + "/o.htm")));
    EXPECT_FALSE(notes_path_conflicts(dir() + "/onotes.txt", in, platform::write_target_of(dir() + "/o.htm")));
}

}  // namespace
