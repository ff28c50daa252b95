// The text page export: one table as fixed-width printable pages, each with
// its page number, the title lines, a heading block over the data columns
// and one line per stub row with its labels and right-aligned cells.
// Columns that do not fit the line width go to further column pages, rows
// that do not fit the page length to further pages; a notes part with the
// table's notes, the cell-note listings and the footnote block may follow.
#pragma once

// Result codes of TextConv, besides the reader's own codes (returned
// unchanged) and the loader's (201, 801, 121).
namespace text_code {
inline constexpr int ok = 0;
// The input cannot be opened, the output cannot be created or written,
// the output would be written over the input, or the notes file would name
// one of them.
inline constexpr int file_error = 2;
// The page head (page number lines, title lines and heading block) leaves
// no line of the page for the rows.
inline constexpr int page_head_too_tall = 7;
// Memory ran out.
inline constexpr int no_memory = 200;
}  // namespace text_code

// Writes the table file `in` as text pages to `out` (created in binary
// mode; every line ends in CR LF, every page in a form feed).
//   rowlength, marglength  the line width and the left margin (at most 30
//                          blanks are written); equal values give one
//                          continuous listing without page breaks
//   pagelength             lines per page
//   oem                    1: texts in the OEM code page
//   decimalpoint           "," gives a decimal comma
//   symbols                the eight data symbols joined with ";"
//   doublecolumn           1: every STUB variable shows its codes beside
//                          its texts; 2: those with DOUBLECOLUMN=YES
//   completeinfo           0: no notes; 1: mandatory notes and CELLNOTEX;
//                          2: also the other notes and CELLNOTE; 3: also
//                          the footnote block
//   textfile               INI file of the footnote labels
//   rounding               0: a half goes to the even digit, else away
//                          from zero; the table's ROUNDING overrides it
//   noteplace              data-note marker after (0) or before (1) the
//                          number, or in its place (other)
//   thousand               thousands separator: 0 none, 1 blank, 2 ".", 3 ","
extern "C" int TextConv(const char* in, const char* out, int rowlength, int pagelength, int marglength,
                        int oem, const char* decimalpoint, const char* symbols, int doublecolumn,
                        int completeinfo, const char* textfile, int rounding, int noteplace, int thousand);
