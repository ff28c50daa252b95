// The text page export: one table as fixed-width printable pages, each with
// its page number, the title lines, a heading block over the data columns
// and one line per stub row with its labels and right-aligned cells.
// Columns that do not fit the line width go to further column pages, rows
// that do not fit the page length to further pages; a notes part with the
// table's notes, the cell-note listings and the footnote block may follow.
#pragma once

#include "exports/frame/export_codes.h"
#include "exports/frame/registration.h"
#include "exports/text/text_options.h"

// Result codes of TextConv, besides the reader's own codes (returned
// unchanged) and the loader's (core/codes.h).
namespace text_code {
inline constexpr int ok = export_code::ok;
// The input cannot be opened, the output cannot be created or written,
// the output would be written over the input, or the notes file would name
// one of them.
inline constexpr int file_error = 2;
// The page head (page number lines, title lines and heading block) leaves
// no line of the page for the rows.
inline constexpr int page_head_too_tall = 7;
inline constexpr int no_memory = export_code::no_memory;
}  // namespace text_code

// The text page export's own sentences (besides the exports' shared ones).
code_table text_code_table();
// The message of a text page code; null for a code of no text page.
const char* text_code_message(int code);

// Writes the table file o.in as text pages to o.out (every line ends in
// CR LF, every page in a form feed); the options are those of
// text_options.h. Returns 0, a code of text_code, the reader's code
// (returned unchanged) or the loader's.
int text_conv(text_options o);

// zenrun's row of the text pages: the function "text" of INI queries and
// XML steps.
extern const export_registration text_registration;

// text_conv for a C caller, its options as arguments in their order.
extern "C" int TextConv(const char* in, const char* out, int rowlength, int pagelength, int marglength,
                        int oem, const char* decimalpoint, const char* symbols, int doublecolumn,
                        int completeinfo, const char* textfile, int rounding, int noteplace, int thousand);
