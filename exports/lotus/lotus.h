// The Lotus worksheet export: one table as a WKS worksheet (WK1 when the
// text of the output's file name from its first '.' on is ".wk1" in any
// case, so "a.v2.wk1" is WKS): the title lines, the heading rows, one row
// per stub combination with its labels and cells, then every note and
// cell note, each label in the OEM code page 850 that worksheet readers
// show labels in. The cells are streamed from the input; numbers are
// rounded to the decimals they show (halves to the even digit),
// missing-value cells are right-aligned labels of their symbols.
// Also the small text utilities of the export.
#pragma once

#include <string>
#include <string_view>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

struct zt_table;

// All of the shared part: the table file (or the caller's table, for an
// empty in), the worksheet and the symbols string; the table's own symbols
// replace the string for the call when it declares any (the caller's text
// is not changed).
struct lotus_options : export_options {};

// Writes the table as a worksheet by the options. Returns 0; the export
// codes (exports/frame/export_codes.h): file_error when the input or the
// output cannot be opened, created or written, the output would be written
// over the input, or there is neither an input nor a table; short_input
// when the DATA block ends before its last cell; beyond_format_limits when
// a cell (a note's too) would stand past column 255 or past row 2047 (WKS)
// or 8191 (WK1); no_memory; the reader's code (returned unchanged) or the
// loader's. Only 0 leaves a file at o.out, and a failed export leaves a
// file that was there as it was.
int lotus_export(const lotus_options& o);

// zenrun's row: the function "lotus" of INI queries and XML steps.
extern const export_registration lotus_registration;

// lotus_export for a C caller (convlib/zenconv.h tells the arguments).
extern "C" int lotkonv(const char* in, const char* out, zt_table* table, const char* symbols);

// Replaces in text, for each position i that both from and to have, in
// that order, every from[i] by to[i].
void translate_chars(std::string& text, std::string_view from, std::string_view to);

// The 1-based position of the first c in text; 0 when there is none.
int char_pos(std::string_view text, char c);

// A copy of the Latin-1 text in out with the letters a and o with ring or
// diaeresis, A and O with ring or diaeresis, ae, AE, o and O with stroke
// written as HTML character entities.
void html_national_letters(std::string_view in, std::string& out);
