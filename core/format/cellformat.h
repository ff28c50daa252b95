// Cells as people read them: the decimals each row and column shows, the
// rounding of one number, thousands separators, the texts written for the
// missing-value markers, and the symbols string that carries those texts.
//
// The symbols string holds eight fields joined by ";": the texts for the
// markers "." to "......" (fields 1 to 6), the sum marker "......." (7) and
// the nil marker "-" (8). A ";" after the last field is allowed.
//
// The precision strings and the symbol slots belong to the export in
// progress; every function here takes them as an argument.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/reader/datablock.h"
#include "core/table.h"
#include "platform/profile.h"

namespace platform {
class stream;
}

// The decimals every row and column of a table shows.
struct precision_strings {
    std::string column_decimals;  // one digit character per heading column
    std::string row_decimals;     // one per stub row; empty: rows add nothing
};

// The texts written for marker cells: slots 1 to 8 at [0] to [7].
using symbol_slots = std::array<std::string, 8>;

// True for a cell that a writer of fixed columns formats as a number:
// above number_floor and not the nil marker. No table read from a file
// holds a number at or below number_floor (the reader refuses it); a
// calculated cell there (and NaN) is shown as a symbol, so that a value
// just above a marker never prints as twenty digits.
inline bool is_number_cell(double cell) { return cell > number_floor && cell != nil_marker; }

// Fills column_decimals (one digit character per heading column:
// SHOWDECIMALS raised to the PRECISION of every heading value over the
// column) and row_decimals (one per stub row: the largest PRECISION of the
// stub values beside it; empty without STUB variables). Returns 0.
int precision_map(const zt_table& table, precision_strings& precision);

// The decimals a cell shows: its column's digit, raised to its row's digit
// when rows carry any (0 to 15; 0 where a string has no digit).
int shown_decimals(const precision_strings& precision, std::int64_t row, std::int64_t column);

// Formats one number cell into destination. The decimals shown are those
// of shown_decimals. decimals
// is the number of decimals the cells carry (normally max_precision); a
// number whose text at those decimals is an exact half at the shown
// decimals goes to the even digit with rounding 0 and away from zero with
// any other rounding; every other number rounds to nearest. A decimal_point
// beginning with "," gives a decimal comma. Decimal counts are taken as
// 0 to 15. Returns 0.
int format_cell(const precision_strings& precision, std::int64_t row, std::int64_t column, double value,
                std::string& destination, int decimals, std::string_view decimal_point, int rounding);

// Room for any double in fixed notation with 15 decimals (309 integer
// digits, sign, point, decimals), and for its thousands separators.
inline constexpr std::size_t cell_number_room = 352;
inline constexpr std::size_t cell_grouped_room = cell_number_room + cell_number_room / 3 + 8;

// value in fixed notation with decimals (0 to 15) decimals into out
// (cell_number_room characters), exactly as the library's to_chars writes
// it; returns the length. The numbers of a table are written without the
// library's exact conversion, which is slow.
std::size_t print_fixed(char* out, double value, int decimals);

// format_cell into out (cell_grouped_room characters), then, with option
// above 0, with the separators of group_thousands; returns the length.
std::size_t format_number_chars(char* out, const precision_strings& precision, std::int64_t row,
                                std::int64_t column, double value, int decimals, std::string_view decimal_point,
                                int rounding, int option);

// Copies number into destination with thousands separators in its integer
// part (the part before the first decimal_point character): option 0 none,
// 1 a blank, 2 ".", 3 ","; any other option none.
void group_thousands(std::string_view number, std::string_view decimal_point, int option,
                     std::string& destination);

// The symbol slot (1 to 8) that a marker cell is written with: levels 1 to
// 6 by their windows around marker_floor .. marker_floor * 1e5, 8 for the
// nil marker, 7 for anything else.
int symbol_slot(double cell);

// The slot text of a marker cell.
const std::string& symbol_text(const symbol_slots& symbols, double cell);

// Writes the slot of a marker cell to out.
void write_symbol(platform::stream& out, const symbol_slots& symbols, double cell);

// Field n (from 1) of a ";"-separated list into destination; returns 1.
// For n below 1 or past the last field: destination "0", result 0.
int list_field(std::string_view list, int n, std::string& destination);

// The text of marker k (1 to 6 the levels "." to "......", 7 the sum
// marker, 8 nil) from a symbols string: its field k, or the marker's
// default symbol (".", "..", ... ".......", "-") when the string has no
// field k (it is empty or short), so that a missing value is never
// written as a number. Returns 1; for k outside 1 to 8, "0" and 0.
int symbol_field(std::string_view symbols, int k, std::string& destination);

// Replaces a quoted marker token ("\".\"" to "\".......\"", "\"-\"") by its
// symbol_field of the symbols string; returns 1. A token that is no marker
// (which the table holds as 0) leaves "0" and returns 0.
int replace_symbol(std::string& text, std::string_view symbols);

// When the table declares any DATASYMBOL text, destination becomes the
// table's list of eight (defaults for the ones it lacks), each followed by
// ";"; otherwise destination is left as it is.
void symbol_list(std::string& destination, const zt_table& table);

// destination := the list of eight, each the table's DATASYMBOL text or
// else the label INI file's Global key (Datasymbol1..6, Datasymbolsum,
// Datasymbolnil; at most 19 characters; the default symbol when absent),
// each followed by ";".
void symbol_list_ini(const platform::side_ini& labels, std::string& destination, const zt_table& table);
