// Names in worksheets: column letters, cell and range texts for formulas,
// the range-name table, the @-function table, the formula decoder and the
// output side of a formula encoder.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int wks_last_column = 255;  // "IV"
inline constexpr int wks_last_name_row = 4096;
inline constexpr std::size_t wks_max_formula_text = 2052;
inline constexpr std::size_t wks_max_range_name = 15;  // 16 bytes in a NAME record
inline constexpr std::size_t wks_max_formula_code = 2048;

// "A" to "IV" for columns 0 to 255; empty for another column.
std::string_view wks_column_name(int col);

// Appends the letters of column 0..255 to text: 0, or error 23.
int WKSACOL(std::string& text, int col);
// Appends the 1-based number of row 0..4096 to text: 0, or error 24.
int WKSAROW(std::string& text, int row);
// Appends ",A1" for a single cell or ",A1..C5" for a range to a formula text
// of at most 2052 characters: 0, or 29 (too long, text unchanged), 30, 31.
int WKSSUMT(std::string& formula, int col1, int row1, int col2, int row2);

// One entry of the @-function table: the text with '@' and '(' (at most 20
// bytes), the formula opcode and the argument count (0xFF: variable, the
// count follows the opcode in the formula).
struct wks_function {
    char text[20];
    std::uint8_t opcode;
    std::uint8_t args;
};
inline constexpr std::uint8_t wks_variable_args = 0xFF;
extern const std::array<wks_function, 91> wks_functions;  // opcodes 0x1F to 0x79
// The entry of a function opcode, or null.
const wks_function* wks_function_of(std::uint8_t opcode);

// A named range of a worksheet.
struct wks_range {
    int context = 0;
    std::string name;
    std::uint16_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
};

// Named ranges in 128 buckets by (context + the sum of the name's bytes)
// modulo 128, with bitmaps of the one- and two-character beginnings of the
// names held, for a quick "no such name" while reading formula text.
struct wks_range_table {
    std::array<std::vector<wks_range>, 128> buckets;
    std::bitset<256> first;
    std::bitset<65536> first_two;
};

// Enters a range: 0, 1 (the name is already there in that context), 7 (an
// empty name, more than 15 characters, or a first or second character
// outside 32..126), 2 (no memory).
int range_insert(wks_range_table& table, const wks_range& range);
const wks_range* range_find(const wks_range_table& table, int context, std::string_view name);
const wks_range* range_find_corners(const wks_range_table& table, int context, int col1, int row1, int col2,
                                    int row2);
// True when some name held begins with the first one or two characters of
// prefix.
bool range_may_begin(const wks_range_table& table, std::string_view prefix);
// Calls f for every range, bucket by bucket.
void range_each(const wks_range_table& table, const std::function<void(const wks_range&)>& f);
void range_free(wks_range_table& table);

// The formula text of the encoded formula code of the cell at (col, row):
// operators, @-functions, constants, cell references (relative ones as
// offsets from the cell) and ranges. 0, or 5 (bad column), 6 (bad row),
// 18 (text longer than max), 19 (the texts being built exceed 2048
// characters), 20 (more than 64 operands), 21 (an operator without its
// operands), 22 (unknown opcode).
int wks_formula_text(std::span<const std::uint8_t> code, int col, int row, std::string& text,
                     std::size_t max = 512);

// The output side of a formula encoder: bytes and words appended to a code
// of at most 2048 bytes.
struct wks_formula_code {
    std::vector<std::uint8_t> bytes;
};
// 0, or 16 when the code is full.
int formula_put_byte(wks_formula_code& code, std::uint8_t b);
int formula_put_word(wks_formula_code& code, std::uint16_t w);
// Reports a syntax error (14) and returns it.
int formula_syntax_error();
