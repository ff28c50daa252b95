// Column letters, cell texts for formulas, the @-function table, the
// range-name table, the formula decoder and the formula code output.
#include <gtest/gtest.h>

#include <cstring>

#include "exports/lotus/wks.h"
#include "exports/lotus/wks_names.h"
#include "support/failure_support.h"

namespace {

using testing_support::reported;

// Column names run A to Z and then take two letters, the first counting whole blocks of 26. So 26
// gives "AA", 51 gives "AZ" and 52 gives "BA". 255 = 9×26 + 21 gives "IV", and 256, one past that,
// gives an empty name.
TEST(WksColumns, LettersAndCellTexts) {
    EXPECT_EQ(wks_column_name(0), "A");
    EXPECT_EQ(wks_column_name(25), "Z");
    EXPECT_EQ(wks_column_name(26), "AA");
    EXPECT_EQ(wks_column_name(51), "AZ");
    EXPECT_EQ(wks_column_name(52), "BA");
    EXPECT_EQ(wks_column_name(255), "IV");
    EXPECT_EQ(wks_column_name(256), "");

    // WKSACOL and WKSAROW append to the same string, and the row is written one-based. Column 27
    // ("AB") followed by row 4096 therefore gives "AB4097".
    std::string t;
    EXPECT_EQ(WKSACOL(t, 27), 0);
    EXPECT_EQ(WKSAROW(t, 4096), 0);
    EXPECT_EQ(t, "AB4097");
    // Column 256 and row 4097 are refused with their own codes. Each prints one report, and the
    // text keeps what it held before.
    std::string out = reported([&] {
        EXPECT_EQ(WKSACOL(t, 256), wks_err_acol);
        EXPECT_EQ(WKSAROW(t, 4097), wks_err_arow);
    });
    EXPECT_EQ(out, "\n*** WKS error 23 - WKSACOL: Column out of range\n\n*** WKS error 24 - WKSAROW: Row out of range\n");
    EXPECT_EQ(t, "AB4097");

    // WKSSUMT takes col1, row1, col2, row2 and appends a comma and then one cell when both corners
    // match, or a "first..last" range otherwise. (2,0,2,0) adds ",C1" and (0,4,3,9) adds
    // ",A5..D10".
    std::string f = "@SUM(A1";
    EXPECT_EQ(WKSSUMT(f, 2, 0, 2, 0), 0);
    EXPECT_EQ(WKSSUMT(f, 0, 4, 3, 9), 0);
    EXPECT_EQ(f, "@SUM(A1,C1,A5..D10");
    reported([&] {
        EXPECT_EQ(WKSSUMT(f, 256, 0, 0, 0), wks_err_sumt_col);
        EXPECT_EQ(WKSSUMT(f, 0, 0, 0, 5000), wks_err_sumt_row);
        // A text three characters short of wks_max_formula_text takes ",A1" exactly up to the
        // limit. The next append would pass the limit, so it is refused and the size stays at the
        // limit.
        std::string full(wks_max_formula_text - 3, 'x');
        EXPECT_EQ(WKSSUMT(full, 0, 0, 0, 0), 0);  // ",A1" just fits
        EXPECT_EQ(WKSSUMT(full, 0, 0, 0, 0), wks_err_sumt_size);
        EXPECT_EQ(full.size(), wks_max_formula_text);
    });
}

// The table holds 91 entries with consecutive opcodes from 0x1F, so entry i has opcode 0x1F + i
// and the last is 0x79. Each text ends inside its fixed array, starts with '@' and ends with the
// opening parenthesis.
TEST(WksFunctions, TableRunsFromNaToDdb) {
    ASSERT_EQ(wks_functions.size(), 91u);
    EXPECT_STREQ(wks_functions.front().text, "@NA(");
    EXPECT_STREQ(wks_functions.back().text, "@DDB(");
    for (std::size_t i = 0; i < wks_functions.size(); ++i) {
        const wks_function& f = wks_functions[i];
        EXPECT_EQ(f.opcode, 0x1F + i);
        std::size_t len = strnlen(f.text, sizeof f.text);
        EXPECT_LT(len, sizeof f.text);
        EXPECT_EQ(f.text[0], '@');
        EXPECT_EQ(f.text[len - 1], '(');
    }
    EXPECT_EQ(sizeof(wks_function), 22u);
    // Lookup is by opcode: 0x50 finds a variable-argument entry, while 0x1E, one below the first
    // opcode, has no entry and gives null.
    EXPECT_EQ(wks_function_of(0x50)->args, wks_variable_args);
    EXPECT_EQ(wks_function_of(0x1E), nullptr);
}

// A name is unique only within its context, so "SALES" can be stored in both context 0 and context
// 1. A second "SALES" in context 0 is refused. Empty names, names holding 0x01 or 0x7F, and names
// of 16 characters are refused as invalid, which leaves three entries.
TEST(WksRanges, InsertFindAndFree) {
    wks_range_table t;
    auto range = [](int context, std::string name, int c1, int r1, int c2, int r2) {
        wks_range r;
        r.context = context;
        r.name = std::move(name);
        r.col1 = static_cast<std::uint16_t>(c1);
        r.row1 = static_cast<std::uint16_t>(r1);
        r.col2 = static_cast<std::uint16_t>(c2);
        r.row2 = static_cast<std::uint16_t>(r2);
        return r;
    };
    EXPECT_EQ(range_insert(t, range(0, "SALES", 0, 0, 3, 9)), 0);
    EXPECT_EQ(range_insert(t, range(0, "SALARY", 4, 0, 4, 9)), 0);
    EXPECT_EQ(range_insert(t, range(1, "SALES", 5, 5, 5, 5)), 0);  // another context
    EXPECT_EQ(range_insert(t, range(0, "SALES", 1, 1, 1, 1)), wks_err_duplicate_name);
    EXPECT_EQ(range_insert(t, range(0, "", 0, 0, 0, 0)), wks_err_bad_name);
    EXPECT_EQ(range_insert(t, range(0, "\x01X", 0, 0, 0, 0)), wks_err_bad_name);
    EXPECT_EQ(range_insert(t, range(0, "A\x7F", 0, 0, 0, 0)), wks_err_bad_name);
    EXPECT_EQ(range_insert(t, range(0, std::string(16, 'N'), 0, 0, 0, 0)), wks_err_bad_name);

    // range_find needs the whole name and the matching context, so the prefix "SALE" finds
    // nothing. range_find_corners needs all four corners to match, so a last row of 8 instead of 9
    // misses.
    ASSERT_NE(range_find(t, 0, "SALES"), nullptr);
    EXPECT_EQ(range_find(t, 0, "SALES")->col2, 3);
    EXPECT_EQ(range_find(t, 1, "SALES")->col1, 5);
    EXPECT_EQ(range_find(t, 0, "SALE"), nullptr);
    ASSERT_NE(range_find_corners(t, 0, 4, 0, 4, 9), nullptr);
    EXPECT_EQ(range_find_corners(t, 0, 4, 0, 4, 9)->name, "SALARY");
    EXPECT_EQ(range_find_corners(t, 0, 4, 0, 4, 8), nullptr);
    // "SAX" is accepted as a possible beginning even though no stored name starts with it, while
    // "SB" and "T" are not.
    EXPECT_TRUE(range_may_begin(t, "S"));
    EXPECT_TRUE(range_may_begin(t, "SAX"));
    EXPECT_FALSE(range_may_begin(t, "SB"));
    EXPECT_FALSE(range_may_begin(t, "T"));
    int n = 0;
    range_each(t, [&](const wks_range&) { ++n; });
    EXPECT_EQ(n, 3);
    // range_free empties the table. Afterwards neither lookups nor prefix checks find anything.
    range_free(t);
    EXPECT_EQ(range_find(t, 0, "SALES"), nullptr);
    EXPECT_FALSE(range_may_begin(t, "S"));
}

// Each value is cut to its low 8 bits, so the cases below can mix numbers and characters in one
// list.
std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

TEST(WksFormulaText, DecodesOperatorsFunctionsAndReferences) {
    struct decode_case {
        const char* what;
        std::vector<std::uint8_t> code;
        int rc;
        const char* text;
    } cases[] = {
        {"absolute and relative references", bytes({0x01, 0, 0, 0, 0, 0x01, 0x01, 0x80, 0xFF, 0xBF, 0x09, 0x03}), 0,
         "$A$1+E2"},
        {"precedence by parentheses", bytes({0x05, 2, 0, 0x05, 3, 0, 0x09, 0x04, 0x05, 4, 0, 0x0B, 0x03}), 0,
         "(2+3)*4"},
        {"number and unary minus", bytes({0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x08, 0x03}), 0, "-1.5"},
        {"comparison and logic", bytes({0x05, 1, 0, 0x05, 2, 0, 0x12, 0x05, 0, 0, 0x16, 0x15, 0x03}), 0,
         "1<2#OR##NOT#0"},
        {"string", bytes({0x06, 'a', 'b', 0, 0x03}), 0, "\"ab\""},
        {"variable arguments", bytes({0x02, 0, 0, 0, 0, 0, 0, 9, 0, 0x05, 1, 0, 0x50, 2, 0x03}), 0,
         "@SUM($A$1..$A$10,1)"},
        {"fixed arguments", bytes({0x05, 1, 0, 0x05, 2, 0, 0x05, 3, 0, 0x3B, 0x03}), 0, "@IF(1,2,3)"},
        {"no arguments", bytes({0x26, 0x05, 2, 0, 0x0B, 0x03}), 0, "@PI*2"},
        {"operator without operands", bytes({0x09, 0x03}), wks_err_eval_entry, ""},
        {"unknown opcode", bytes({0x05, 1, 0, 0x07, 0x03}), wks_err_unimplemented, ""},
        {"column beyond IV", bytes({0x01, 0x00, 0x01, 0, 0, 0x03}), wks_err_formula_col, ""},
        {"row before the first", bytes({0x01, 0, 0, 0xF0, 0xBF, 0x03}), wks_err_formula_row, ""},
    };
    // Every case is decoded for the cell at column 3, row 2, and relative references resolve
    // against that position. A failing case must leave the text empty and print a report, and a
    // passing case must print nothing.
    for (const auto& c : cases) {
        std::string text;
        std::string out = reported([&] { EXPECT_EQ(wks_formula_text(c.code, 3, 2, text), c.rc) << c.what; });
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(out.empty(), c.rc == 0) << c.what;
    }
    // 65 numbers in a row with no end code hold more than the decoder can keep, giving
    // wks_err_eval_overflow.
    std::vector<std::uint8_t> deep;
    for (int i = 0; i < 65; ++i) deep.insert(deep.end(), {0x05, 1, 0});
    std::string text;
    reported([&] { EXPECT_EQ(wks_formula_text(deep, 0, 0, text), wks_err_eval_overflow); });
    // The last argument caps the text at 4 characters, too few for the six of "\"long\"", so
    // decoding fails with wks_err_decode_space.
    reported([&] {
        EXPECT_EQ(wks_formula_text(bytes({0x06, 'l', 'o', 'n', 'g', 0, 0x03}), 0, 0, text, 4), wks_err_decode_space);
    });
}

// A word is written low byte first, so 0x1234 becomes 0x34, 0x12. Once the buffer is at
// wks_max_formula_code, both byte and word writes are refused without growing it and print error
// 16. formula_syntax_error only reports error 14 and returns that code.
TEST(WksFormulaCode, BytesAndWordsUpToTheLimit) {
    wks_formula_code code;
    EXPECT_EQ(formula_put_word(code, 0x1234), 0);
    EXPECT_EQ(code.bytes, bytes({0x34, 0x12}));
    while (code.bytes.size() < wks_max_formula_code) ASSERT_EQ(formula_put_byte(code, 0x03), 0);
    std::string out = reported([&] {
        EXPECT_EQ(formula_put_byte(code, 0x03), wks_err_code_space);
        EXPECT_EQ(formula_put_word(code, 1), wks_err_code_space);
    });
    EXPECT_EQ(code.bytes.size(), wks_max_formula_code);
    EXPECT_EQ(out, "\n*** WKS error 16 - Out of space in output buffer\n\n*** WKS error 16 - Out of space in output buffer\n");
    out = reported([] { EXPECT_EQ(formula_syntax_error(), wks_err_syntax); });
    EXPECT_EQ(out, "\n*** WKS error 14 - Syntax error\n");
}

}  // namespace
