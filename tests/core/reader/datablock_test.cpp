// Loading DATA blocks, plain and keyed, and the missing-value markers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "core/codes.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/memstream.h"
#include "support/test_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string file_for(const std::string& text) {
    static int n = 0;
    static std::string dir = scratch_dir("datablock");
    std::string path = dir + "/d" + std::to_string(n++) + ".zt";
    write_bytes(path, text);
    return path;
}

std::string header(int rows, int cols, const std::string& extra = "") {
    std::string s =
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
        "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=";
    for (int i = 0; i < rows; ++i) s += (i ? ",\"r" : "\"r") + std::to_string(i) + "\"";
    s += ";VALUES(\"c\")=";
    for (int i = 0; i < cols; ++i) s += (i ? ",\"c" : "\"c") + std::to_string(i) + "\"";
    s += ";CODES(\"r\")=";
    for (int i = 0; i < rows; ++i) s += (i ? ",\"R" : "\"R") + std::to_string(i) + "\"";
    return s + ";" + extra;
}

// Reads a table and loads its cells; returns the loader's code.
int load(const std::string& text, zt_table& t, bool keyed = false) {
    t = new_table();
    auto in = platform::stream::open(file_for(text), "r");
    int r = metain(*in, t);
    EXPECT_EQ(r, 0);
    return keyed ? read_keys_data(t, *in) : read_data(t, *in);
}

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(Markers, ExactDoubles) {
    const std::uint64_t expected[] = {0xC3E158E460913D00, 0xC415AF1D78B58C40, 0xC44B1AE4D6E2EF50, 0xC480F0CF064DD592,
                                      0xC4B52D02C7E14AF6, 0xC4EA784379D99DB4, 0xC5208B2A2C280291};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(bits(marker_values[k]), expected[k]) << k;
        EXPECT_EQ(marker_level(marker_values[k]), k + 1);
        EXPECT_EQ(cell_value("\"" + std::string(marker_symbols[k]) + "\""), marker_values[k]);
    }
    EXPECT_EQ(bits(nil_marker), 0x3A88C240C4AECB13u);
    EXPECT_EQ(cell_value("\"-\""), nil_marker);
    EXPECT_EQ(cell_value("\"-\"", false), 0.0);
    EXPECT_EQ(cell_value("\"x\""), 0.0);
    EXPECT_EQ(marker_level(-9.99e18), 1);  // the file writer's window
    EXPECT_EQ(marker_level(-8e18), 0);
    EXPECT_FALSE(is_marker_or_nil(-9.99e18));  // the exports' rule
    EXPECT_TRUE(is_nil_window(nil_marker));
}

TEST(Markers, NumberTokens) {
    EXPECT_EQ(cell_value("12.5"), 12.5);
    EXPECT_EQ(cell_value("-3"), -3.0);
    EXPECT_EQ(cell_value("+4"), 4.0);
    EXPECT_EQ(cell_value("7abc"), 7.0);
    EXPECT_EQ(cell_value("abc"), 0.0);
    EXPECT_EQ(cell_value("0.1"), 0.1);
}

TEST(ReadData, SeparatorsMarkersAndShortBlocks) {
    zt_table t;
    ASSERT_EQ(load(header(2, 2) + "DATA=\n1 2,3;4;", t), 0);
    EXPECT_EQ(t.data[0], 1);
    EXPECT_EQ(t.data[3], 4);

    ASSERT_EQ(load(header(2, 2) + "DATA=\n12\n5 \"...\" \"-\" \"x\";", t), 0);
    EXPECT_EQ(t.data[0], 125);  // a line end does not separate cells
    EXPECT_EQ(t.data[1], -1e21);
    EXPECT_EQ(t.data[2], nil_marker);
    EXPECT_EQ(t.data[3], 0);

    // A block that ends before its last cell is refused, whether it ends
    // with its ";" or the file ends.
    for (const char* cut : {"DATA=\n1 2 3 4 5;", "DATA=\n1 2 3 4 5", "DATA=\n1 2 3 4 5 ", "DATA="}) {
        zt_table s;
        EXPECT_EQ(load(header(2, 3) + cut, s), 100) << cut;
    }
}

// A line end alone separates no cells: a block written one row a line
// without a blank before each line end runs short, and the note of the
// block tells so, whichever loader reads it (the small loader, the reader
// in slices on helper threads, the keyed rows). A line end before a token
// or at the end of the last one joins nothing.
TEST(ReadData, ALineEndInsideATokenIsNoted) {
    struct glue_case {
        const char* name;
        std::string text;
        int code;
        bool glued;
    };
    // 50 000 rows of two cells, one of them glued to the next far into the
    // block (where a helper thread parses it), or the last one left out.
    std::string glued_rows, short_rows;
    for (int r = 0; r < 50000; ++r) {
        glued_rows += r == 40000 ? "1 2\n" : "1 2 \n";
        if (r > 0) short_rows += "1 2 \n";
    }
    const glue_case cases[] = {
        {"rows glued by their line ends", header(2, 2) + "DATA=\n1 2\n3 4;", 100, true},
        {"the same with CR LF", header(2, 2) + "DATA=\r\n1 2\r\n3 4;", 100, true},
        {"a blank before each line end", header(2, 2) + "DATA=\n1 2 \n3 4;", 0, false},
        {"short without a glued token", header(2, 2) + "DATA=\n1 2 \n3;", 100, false},
        {"a line end at the end of the last token", header(2, 2) + "DATA=\n1 2 3\n", 100, false},
        {"a number broken over a line end", header(2, 2) + "DATA=\n1 2 3\n4 5;", 0, true},
        {"many rows, one glued", header(50000, 2) + "DATA=\n" + glued_rows + ";", 100, true},
        {"many rows, none glued", header(50000, 2) + "DATA=\n" + short_rows + ";", 100, false},
        {"keyed rows, which a line end ends", header(2, 2, "KEYS(\"r\")=VALUES;") + "DATA=\n\"r0\",1\n2\n\"r1\",3",
         100, false},
    };
    for (const glue_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file_for(c.text);
        for (const bool through : {false, true}) {
            SCOPED_TRACE(through ? "read through in slices" : "loaded");
            const block_note note;
            zt_table t = new_table();
            auto in = platform::stream::open(path, "r");
            ASSERT_EQ(metain(*in, t), 0);
            EXPECT_EQ(through ? read_block_through(t, *in) : read_data_block(t, *in), c.code);
            EXPECT_EQ(note.glued_token(), c.glued);
            EXPECT_STREQ(note.said(load_code::short_block_sentence),
                         c.glued ? load_code::short_glued_block_sentence : load_code::short_block_sentence);
            EXPECT_STREQ(note.said("another sentence"), "another sentence");
        }
    }
    // A note listens while it lives; the one before it listens again after.
    const block_note outer;
    {
        const block_note inner;
        zt_table t;
        EXPECT_EQ(load(header(2, 2) + "DATA=\n1 2\n3 4;", t), 100);
        EXPECT_TRUE(inner.glued_token());
    }
    EXPECT_FALSE(outer.glued_token());
    zt_table t;
    EXPECT_EQ(load(header(2, 2) + "DATA=\n1 2\n3 4;", t), 100);
    EXPECT_TRUE(outer.glued_token());
}

// A NUL byte in a cell refuses the block with the header reader's code for
// a NUL (180), plain or keyed, small or loaded in slices; one after the
// last cell is no part of the block.
TEST(ReadData, ANulByteInACellIsRefused) {
    const std::string nul(1, '\0');
    struct nul_case {
        const char* name;
        std::string text;
        bool keyed;
        int code;
    };
    const nul_case cases[] = {
        {"inside a cell", header(1, 2) + "DATA=\n13" + nul + " 42;", false, load_code::nul_byte},
        {"a cell of its own", header(1, 2) + "DATA=\n13 " + nul + " 42;", false, load_code::nul_byte},
        {"in the last cell", header(1, 2) + "DATA=\n13 42" + nul + ";", false, load_code::nul_byte},
        {"after the last cell", header(1, 2) + "DATA=\n13 42;" + nul, false, 0},
        {"in a keyed row", header(2, 2, "KEYS(\"r\")=VALUES;") + "DATA= \n\"r0\",1 2" + nul + "3 \n\"r1\",4 5;",
         true, load_code::nul_byte},
    };
    for (const nul_case& c : cases) {
        SCOPED_TRACE(c.name);
        zt_table t;
        EXPECT_EQ(load(c.text, t, c.keyed), c.code);
    }
    // A block loaded in slices on several threads.
    const int rows = 1100, cols = 1000;
    std::string data;
    for (int i = 0; i < rows * cols; ++i) data += std::to_string(i % 1000) + " ";
    for (const std::size_t at : {std::size_t{5}, data.size() / 2 + 1, data.size() - 2}) {
        SCOPED_TRACE(at);
        std::string cut = data;
        cut[at] = '\0';
        zt_table t;
        EXPECT_EQ(load(header(rows, cols) + "DATA=" + cut + ";", t), load_code::nul_byte);
    }
    zt_table t;
    EXPECT_EQ(load(header(rows, cols) + "DATA=" + data + "; " + nul + " 1 2", t), 0);
}

// A number cell that is no finite number (inf, nan, or beyond the largest
// double, in any case and sign), or one that a writer would take for a
// missing-value marker (at or below -9e18, above 0 and below 1e-24),
// refuses the block with 190, plain or keyed, small or loaded in slices;
// the largest and smallest finite numbers load, the numbers just beside
// the markers and the quoted markers too, and so does such a token after
// the last cell.
TEST(ReadData, ACellThatIsNoFiniteNumberIsRefused) {
    const std::string nines(309, '9');
    for (const std::string& bad :
         {std::string("1e999"), std::string("-1e999"), std::string("inf"), std::string("-INF"),
          std::string("+Infinity"), std::string("nan"), std::string("-NaN"), std::string("nan(7)"),
          std::string("1E400"), std::string("information"), nines,
          // The marker of ".", and numbers the marker windows take.
          std::string("-1e19"), std::string("-5e19"), std::string("-1E25"), std::string("-9e18"),
          std::string("-1e300"), std::string("-10000000000000000000"), std::string("-9000000000000000000.0"),
          // Numbers the table file writer would write as "-".
          std::string("9.999999999999999e-27"), std::string("1e-30"), std::string("4e-320"),
          "0." + std::string(25, '0') + "1"}) {
        SCOPED_TRACE(bad.substr(0, 12));
        EXPECT_TRUE(refused_number_token(bad));
        zt_table t;
        EXPECT_EQ(load(header(1, 2) + "DATA=\n13 " + bad + ";", t), load_code::non_finite);
        EXPECT_EQ(load(header(1, 2) + "DATA=\n" + bad + "\n 42;", t), load_code::non_finite) << "the first cell";
        EXPECT_EQ(load(header(2, 2, "KEYS(\"r\")=VALUES;") + "DATA= \n\"r0\",1 " + bad + " \n\"r1\",4 5;", t, true),
                  load_code::non_finite)
            << "a keyed row";
        EXPECT_EQ(load(header(1, 2) + "DATA=\n13 42; " + bad, t), 0) << "after the last cell";
    }
    // A number broken over two lines is one number, as the loader reads it.
    zt_table t;
    EXPECT_EQ(load(header(1, 2) + "DATA=\n13 1e30\n9;", t), load_code::non_finite);
    const std::string largest = "1" + std::string(308, '0');
    for (const std::string& good :
         {std::string("1.7976931348623157e308"), std::string("-8.99e18"), std::string("1e-999"),
          std::string("0x1p9999"), std::string("\"inf\""), largest, std::string("-8999999999999999000"),
          std::string("1e-24"), std::string("-1e-30"), std::string("-0"), std::string("\".\""),
          std::string("\".......\""), std::string("\"-\"")}) {
        SCOPED_TRACE(good.substr(0, 24));
        EXPECT_FALSE(refused_number_token(good));
        EXPECT_EQ(load(header(1, 2) + "DATA=\n13 " + good + ";", t), 0);
        EXPECT_TRUE(std::isfinite(t.data[1]));
    }
    // A block loaded in slices on several threads, the cell anywhere in it.
    const int rows = 1100, cols = 1000;
    std::string data;
    for (int i = 0; i < rows * cols; ++i) data += std::to_string(i % 1000) + " ";
    for (const std::size_t at : {std::size_t{0}, data.size() / 2, data.size() - 4}) {
        SCOPED_TRACE(at);
        const std::size_t start = data.rfind(' ', at) == std::string::npos ? 0 : data.rfind(' ', at) + 1;
        std::string cut = data;
        cut.replace(start, cut.find(' ', start) - start, at == 0 ? "-inf" : "-1e19");
        EXPECT_EQ(load(header(rows, cols) + "DATA=" + cut + ";", t), load_code::non_finite);
    }
}

// The check of a block copied byte for byte finds the cells the loader
// would refuse, and passes over the quoted keys and the rest of the file.
TEST(CopiedCells, RefusedAsTheLoaderWould) {
    struct copy_case {
        const char* name;
        std::string bytes;
        bool keyed;
        std::int64_t cells;
        int code;
    };
    const copy_case cases[] = {
        {"plain", "1 2 inf 4;", false, 4, load_code::non_finite},
        {"plain, broken over lines", "1 2\n3 1e30\r\n9;", false, 4, load_code::non_finite},
        {"plain, the last cell at the end of the file", "1 2 3 nan", false, 4, load_code::non_finite},
        {"plain, after the last cell", "1 2 3 4; inf", false, 4, 0},
        {"plain, finite", "1 \"..\" 1e300 -0.5;", false, 4, 0},
        {"plain, a number a marker would be", "1 2 -1e19 4;", false, 4, load_code::non_finite},
        {"keyed, a number nil would be", "\n\"a\",1 2 \n\"b\",1e-30 4;", true, 0, load_code::non_finite},
        {"keyed", "\n\"a\",1 2 \n\"b\",1e999 4;", true, 0, load_code::non_finite},
        {"keyed, a line feed ends a cell", "\n\"a\",1 1e30\n9;", true, 0, 0},
        {"keyed, a key that reads inf", "\n\"inf nan\",1 2 \n\"b\",3 4;", true, 0, 0},
        {"keyed, after the closing ;", "\n\"a\",1 2;\ninf", true, 0, 0},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        copied_cells_check whole(c.keyed, c.cells);
        whole.see(c.bytes);
        EXPECT_EQ(whole.code(), c.code);
        // Seen a byte at a time, as a copy across buffers sees them.
        copied_cells_check bytewise(c.keyed, c.cells);
        for (char b : c.bytes) bytewise.see({&b, 1});
        EXPECT_EQ(bytewise.code(), c.code);
    }
}

TEST(ReadData, LockFailureGives201) {
    zt_table t = new_table();
    auto in = platform::stream::open(file_for(header(1, 1) + "DATA=1;"), "r");
    ASSERT_EQ(metain(*in, t), 0);
    platform::fail_next_global_lock();
    EXPECT_EQ(read_data(t, *in), 201);
    EXPECT_EQ(t.data, nullptr);
}

TEST(ReadKeysData, RowsInAnyOrder) {
    zt_table t;
    std::string keyed = header(3, 2, "KEYS(\"r\")=VALUES;") + "DATA= \n\"r2\",5 6 \n\"r0\",1 \"-\" \n\"r2\",7 8;";
    ASSERT_EQ(load(keyed, t, true), 0);
    const double expected[] = {1, nil_marker, 0, 0, 7, 8};  // a later row wins; an absent row stays 0
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.data[i], expected[i]) << i;
    EXPECT_EQ(t.variables[0].keys_mode, 0);
}

TEST(ReadKeysData, CodesAndFailures) {
    zt_table t;
    ASSERT_EQ(load(header(2, 1, "KEYS(\"r\")=CODES;") + "DATA= \n\"R1\",9;", t, true), 0);
    EXPECT_EQ(t.data[1], 9);
    EXPECT_EQ(load(header(2, 1, "KEYS(\"r\")=CODES;") + "DATA= \n\"r1\",9;", t, true), 121);
    EXPECT_EQ(load(header(2, 1, "KEYS(\"r\")=VALUES;") + "DATA= \n9 9;", t, true), 121);
    // The closing ";" where the next row's keys would stand.
    ASSERT_EQ(load(header(2, 1, "KEYS(\"r\")=VALUES;") + "DATA= \n\"r0\",3 \n;", t, true), 0);
    EXPECT_EQ(t.data[0], 3);
    EXPECT_EQ(t.variables[0].keys_mode, 0);
}

}  // namespace

namespace {

// The cells of a large block, loaded in slices on several threads, are the
// cells the one-token-at-a-time reader reads from the same bytes, whatever
// a slice boundary cuts: numbers broken over line ends, CR LF and runs of
// separators, markers, a block that ends early, a token longer than a
// slice.
TEST(DataBlock, LargeBlocksReadAsTokenByToken) {
    const int rows = 1200, cols = 1000;
    std::string data;
    data.reserve(12 << 20);
    for (int i = 0; i < rows * cols; ++i) {
        switch (i % 997) {
            case 0: data += "12\r\n5 "; break;         // one number over a line end
            case 1: data += "\"..\",;\t"; break;        // a marker, a run of separators
            case 2: data += "-0.25 \r\n"; break;
            case 3: data += "\"-\" "; break;
            default: data += std::to_string(i % 100000) + ".125" + (i % cols == cols - 1 ? " \r\n" : " ");
        }
    }
    struct load_case {
        const char* name;
        std::string data;
        int code;
    };
    const load_case cases[] = {
        {"whole block", ",;" + data + ";\r\n", 0},
        {"block cut short", data.substr(0, data.size() / 2), load_code::short_block},
        {"a token longer than a slice", "1." + std::string(17 << 20, '7') + " " + data + ";", 0},
    };
    for (const load_case& c : cases) {
        SCOPED_TRACE(c.name);
        zt_table t;
        const std::string text = header(rows, cols) + "DATA=" + c.data;
        EXPECT_EQ(load(text, t), c.code);
        std::string bytes = c.data;
        auto memory = platform::open_memory(bytes, "r");
        cell_tokens tokens(*memory);
        std::string_view token;
        int delimiter = 0;
        std::int64_t i = 0;
        const std::int64_t n = std::int64_t{rows} * cols;
        std::int64_t mismatches = 0;
        while (i < n && tokens.next(token, delimiter)) {
            const double want = cell_value(token);
            if (std::bit_cast<std::uint64_t>(t.data[i]) != std::bit_cast<std::uint64_t>(want)) ++mismatches;
            ++i;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(i == n, c.code == 0);
        if (c.code == 0) {
            EXPECT_EQ(t.data[0], c.name[0] == 'a' ? cell_value("1." + std::string(cell_tokens::token_limit - 2, '7')) : 125);
        }
    }
    // Such a token too large for a double is no finite number.
    zt_table t;
    EXPECT_EQ(load(header(rows, cols) + "DATA=" + std::string(17 << 20, '7') + " " + data + ";", t),
              load_code::non_finite);
}

}  // namespace
