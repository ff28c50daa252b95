// The DATA writer: cells from memory, copied from the input, and KEYS rows.
#include <gtest/gtest.h>

#include "core/writer/data_writer.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/tablecopy.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Tests write_data and row_is_empty. Each test reads a small table header with metain, which
// leaves the stream just after DATA=. It then either fills the cells in memory with fill or hands
// the still-open input stream to run. run writes the DATA block to a binary scratch file and
// returns its bytes. Inputs get numbered files from file_for, all in the one directory that dir
// creates on its first call, while every run overwrites the same out.zt. The keyed cases also read
// their output back through read_keys_data or read_data, to show that the block returns the same
// cells.
std::string dir() {
    static std::string d = scratch_dir("data_writer");
    return d;
}

std::string file_for(const std::string& text) {
    // The static counter gives each input its own file, so a stream still open on an earlier input
    // is never overwritten by a later test's text.
    static int n = 0;
    std::string path = dir() + "/in" + std::to_string(n++) + ".zt";
    write_bytes(path, text);
    return path;
}

// A STUB "r" of two values (codes A and B) and a HEADING "c" of three values make six cells in two
// rows of three; every test announces 6 cells and 3 per row to match.
const std::string head =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
    "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\",\"z\";"
    "CODES(\"r\")=\"A\",\"B\";";

// Reads the header of `text`; the stream stays after DATA=.
platform::stream_ptr open_table(const std::string& text, zt_table& t) {
    // new_table resets t first, so a table reused across open_table calls carries nothing over
    // from its previous header.
    t = new_table();
    auto in = platform::stream::open(file_for(text), "r");
    EXPECT_EQ(metain(*in, t), 0);
    return in;
}

// Runs write_data into a binary file and returns what it wrote.
std::string run(platform::stream* in, zt_table& t, std::int64_t cells, int precision, std::int64_t row,
                int secrecy = 0, int suppress = 0, int* code = nullptr, int verbatim = 0) {
    std::string path = dir() + "/out.zt";
    auto out = platform::stream::open(path, "wb");
    write_options options = plain_write_options(t);
    options.copy_data_verbatim = verbatim;
    int r = write_data(in, *out, t, cells, 1, precision, row, secrecy, suppress, options);
    if (code != nullptr) *code = r;
    // Closing before read_bytes makes sure the written bytes have reached the file that is read
    // back.
    out->close();
    return read_bytes(path);
}

void fill(zt_table& t, std::initializer_list<double> cells) {
    // The cells must be allocated before they are written. A list shorter than the table leaves
    // the later cells as allocate_cells set them.
    ASSERT_EQ(allocate_cells(t), 0);
    int i = 0;
    for (double c : cells) t.data[i++] = c;
}

TEST(WriteData, FromMemory) {
    zt_table t;
    open_table(head + "DATA=;", t);
    fill(t, {1, 2, 3, 4, 5, 6});
    // A row length of 3 breaks the line after every third cell, and each cell is followed by a
    // blank. With precision 1, the cell 1 is written as 1.0.
    EXPECT_EQ(run(nullptr, t, 6, 1, 3), "DATA=\n1.0 2.0 3.0 \n4.0 5.0 6.0;\n");
    // Precision 16 still gives six decimals, and so does precision -1 on the next line, as the
    // expected 1.000000 shows.
    EXPECT_EQ(run(nullptr, t, 6, 16, 6), "DATA=\n1.000000 2.000000 3.000000 4.000000 5.000000 6.000000;\n");
    EXPECT_EQ(run(nullptr, t, 6, -1, 6).substr(0, 14), "DATA=\n1.000000");
}

TEST(WriteData, MarkersAndSecrecy) {
    zt_table t;
    open_table(head + "DATA=;", t);
    fill(t, {1, 2, 3, -1e19, -1e25, nil_marker});
    // With secrecy 1 and precision 0, the cells 1, 2, 3 come out as 0, 3, 3. With precision 1 on
    // the next line they stay as they are, while the three marker cells are written as the same
    // quoted strings either way.
    EXPECT_EQ(run(nullptr, t, 6, 0, 6, 1), "DATA=\n0 3 3 \".\" \".......\" \"-\";\n");
    EXPECT_EQ(run(nullptr, t, 6, 1, 6, 1), "DATA=\n1.0 2.0 3.0 \".\" \".......\" \"-\";\n");
}

TEST(WriteData, NoCellsWritesOnlyTheKeyword) {
    zt_table t;
    open_table(head + "DATA=;", t);
    // fill is not called, so no cells are allocated; even with six cells announced, only the
    // keyword line is written.
    EXPECT_EQ(run(nullptr, t, 6, 1, 3), "DATA=\n");
}

TEST(WriteData, CopiesTokensFromTheInput) {
    zt_table t;
    // A comma separates tokens just as a blank does, so 1,2,3 is three cells.
    auto in = open_table(head + "DATA=\n1,2,3\n4 5 6;", t);
    int code = 0;
    // The line end does not separate 3 and 4: five cells, six announced.
    EXPECT_EQ(run(in.get(), t, 6, 1, 3, 0, 0, &code), "DATA=\n1 2 34 \n5 6;\n");
    EXPECT_EQ(code, data_short_input);

    // The loader reads a doubled-quote token as 0, so it is written as 0.
    in = open_table(head + "DATA=\n1 \"\"..\"\" 3 \n4 5 6 ;", t);
    EXPECT_EQ(run(in.get(), t, 6, 1, 3, 0, 0, &code), "DATA=\n1 0 3 \n4 5 6;\n");
    EXPECT_EQ(code, 0);
}

struct keys_case {
    const char* name;
    bool keyed_input;
    int keys_option;   // the KEYS mode the output gets
    int verbatim;      // copy_data_verbatim
    const char* expected;
};

// Test listings show the case name, not the parameter's bytes.
void PrintTo(const keys_case& c, std::ostream* os) { *os << c.name; }

class KeysCases : public ::testing::TestWithParam<keys_case> {};

// Every combination of the output's KEYS mode, verbatim copying and a plain
// or keyed input writes a block that reads back to the same cells.
TEST_P(KeysCases, WritesRowsThatReadBack) {
    const keys_case& c = GetParam();
    // The keyed input is in the output's code page: only then are its rows
    // copied unchanged.
    std::string text = c.keyed_input ? "CHARSET=\"ANSI\";" + head + "KEYS(\"r\")=VALUES;DATA= \n\"b\",4 5 \"-\" \n\"a\",1 2 3;"
                                     : head + "DATA=\n1 2 3 \n4 5 \"-\";";
    zt_table t;
    auto in = open_table(text, t);
    // Option 0 clears the mode of every STUB variable. Any other option fills in only a mode the
    // input left at 0, so the keyed input's VALUES mode (1) survives option 2, as
    // keyed_keeps_values expects.
    for (int i = 0; i < stub_count(t); ++i) {
        if (c.keys_option == 0) {
            t.variables[static_cast<std::size_t>(i)].keys_mode = 0;
        } else if (t.variables[static_cast<std::size_t>(i)].keys_mode == 0) {
            t.variables[static_cast<std::size_t>(i)].keys_mode = c.keys_option;
        }
    }
    int code = -1;
    // Precision 0 and three cells per row. The code starts at -1, so a write_data that returns
    // nothing useful cannot pass the 0 check by chance.
    std::string body = run(in.get(), t, 6, 0, 3, 0, 0, &code, c.verbatim);
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(body, c.expected) << c.name;

    // The block reads back to the input's cells.
    int mode = t.variables[0].keys_mode;
    // The KEYS statement is rebuilt from the mode the writer actually used, so the read-back
    // header announces keyed rows exactly when the body has them.
    std::string keys_statement = mode == 1 ? "KEYS(\"r\")=VALUES;" : mode == 2 ? "KEYS(\"r\")=CODES;" : "";
    zt_table back;
    auto in2 = open_table(head + keys_statement + body, back);
    int r = back.variables[0].keys_mode > 0 ? read_keys_data(back, *in2) : read_data(back, *in2);
    ASSERT_EQ(r, 0) << c.name;
    // The "-" token in every input reads back as nil_marker in the last cell.
    const double expected[] = {1, 2, 3, 4, 5, nil_marker};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.data[i], expected[i]) << c.name << " cell " << i;
}

// Keyed outputs begin with "DATA= " and end at ";" with no newline, while plain ones end with
// ";\n". Only verbatim copying of a keyed input keeps its "b" row before its "a" row; every other
// case writes the rows in value order.
INSTANTIATE_TEST_SUITE_P(
    Combinations, KeysCases,
    ::testing::Values(
        keys_case{"plain_to_plain", false, 0, 0, "DATA=\n1 2 3 \n4 5 \"-\";\n"},
        keys_case{"plain_to_plain_verbatim", false, 0, 1, "DATA=\n1 2 3 \n4 5 \"-\";\n"},
        keys_case{"plain_to_values", false, 1, 0, "DATA= \n\"a\",1 2 3 \n\"b\",4 5 \"-\";"},
        keys_case{"plain_to_codes", false, 2, 0, "DATA= \n\"A\",1 2 3 \n\"B\",4 5 \"-\";"},
        keys_case{"plain_to_values_verbatim", false, 1, 1, "DATA= \n\"a\",1 2 3 \n\"b\",4 5 \"-\";"},
        keys_case{"keyed_to_plain", true, 0, 0, "DATA=\n1 2 3 \n4 5 \"-\";\n"},
        keys_case{"keyed_to_plain_verbatim", true, 0, 1, "DATA=\n1 2 3 \n4 5 \"-\";\n"},
        keys_case{"keyed_to_values", true, 1, 0, "DATA= \n\"a\",1 2 3 \n\"b\",4 5 \"-\";"},
        // A KEYS mode the input already has stays.
        keys_case{"keyed_keeps_values", true, 2, 0, "DATA= \n\"a\",1 2 3 \n\"b\",4 5 \"-\";"},
        keys_case{"keyed_verbatim", true, 1, 1, "DATA= \n\"b\",4 5 \"-\" \n\"a\",1 2 3;"},
        keys_case{"keyed_keeps_values_verbatim", true, 2, 1, "DATA= \n\"b\",4 5 \"-\" \n\"a\",1 2 3;"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteKeysData, SuppressionModes) {
    zt_table t;
    open_table(head + "DATA=;", t);
    fill(t, {0, 0, 0, 4, 5, 6});
    t.variables[0].keys_mode = 1;
    // With suppress 1 the all-zero row "a" is left out, and only row "b" is written; suppress 0 on
    // the next line keeps it.
    EXPECT_EQ(run(nullptr, t, 6, 0, 3, 0, 1), "DATA= \n\"b\",4 5 6;");
    EXPECT_EQ(run(nullptr, t, 6, 0, 3, 0, 0), "DATA= \n\"a\",0 0 0 \n\"b\",4 5 6;");
    const double zero = 0, nil = nil_marker, dot = -1e19, one = 1;
    // The double values stand for zero, the nil marker, the -1e19 cell that the writer shows as
    // ".", and one.
    const double rows[][2] = {{zero, zero}, {zero, nil}, {dot, dot}, {nil, dot}, {one, zero}};
    // empty[r][m] is what row_is_empty must say for rows[r] under mode m. For example, {zero, nil}
    // is empty under modes 2 and 4 only, and a row holding a one is empty under no mode.
    const int empty[][5] = {
        // mode 0 1 2 3 4
        {0, 1, 1, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}};
    for (int r = 0; r < 5; ++r) {
        for (int m = 0; m < 5; ++m) EXPECT_EQ(row_is_empty(rows[r], 2, m), empty[r][m]) << r << " mode " << m;
    }
    // A row of zero cells is not empty under mode 0 but is empty under mode 1.
    EXPECT_EQ(row_is_empty(rows[0], 0, 0), 0);
    EXPECT_EQ(row_is_empty(rows[4], 0, 1), 1);
}

TEST(WriteKeysData, ValueWithoutCodeIsKeyedByItsText) {
    zt_table t;
    open_table(head + "DATA=;", t);
    // Only value "b" loses its code while "a" keeps "A". With keys mode 2, the first row is keyed
    // by the code "A" and the second falls back to the text "b".
    t.variables[0].values[1].code.reset();
    fill(t, {1, 2, 3, 4, 5, 6});
    t.variables[0].keys_mode = 2;
    EXPECT_EQ(run(nullptr, t, 6, 0, 3), "DATA= \n\"A\",1 2 3 \n\"b\",4 5 6;");
}

}  // namespace
