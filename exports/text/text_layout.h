// Fixed-width layout of a table for people to read: word splitting of
// labels, label, stub and column widths, column pages, the heading block,
// the stub labels, and the notes that follow a table (note headings, the
// cell-note listings and the footnote block of metadata).
//
// The text page export writes whole pages with these functions; the grid
// output of the interactive library measures its labels and writes its
// footnotes with the same ones. Every function works on a text_layout that
// its caller owns, so nothing of one page set carries over into the next.
//
// Widths are those of the page: stub labels are measured at 40 - 2 × level
// characters and written at 38 - 2 × level (level 0 is the first STUB
// variable; never below 1), heading labels are measured and written at 30,
// PARTITIONED heading labels measured at 27 and written in lines of at most
// 28 characters with their leading blank.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "exports/frame/walkers.h"
#include "platform/profile.h"
#include "platform/stream.h"

inline constexpr int heading_label_width = 30;
inline constexpr int heading_part_limit = 27;
inline constexpr int heading_part_line = 28;
// A margin holds at most this many blanks, whatever the margin length.
inline constexpr int max_margin = 30;

// Stub labels of level l are measured at this width ...
inline int stub_measure_width(int level) { return std::max(40 - 2 * level, 1); }
// ... and written at this one.
inline int stub_write_width(int level) { return std::max(38 - 2 * level, 1); }

// Label measures of one variable.
struct text_variable_layout {
    int lines = 1;         // label line count
    int width = 0;         // label width: the longest label line
    bool partitioned = false;
};

// The layout of one set of pages.
struct text_layout {
    platform::stream* out = nullptr;  // where the writing functions write
    std::string margin;               // started every output line with
    std::int64_t stub_chars = 1;      // width of the stub labels before the first cell
    std::int64_t column_chars = 1;    // width of one data column
    std::int64_t columns = 1;         // heading cells of the table
    std::vector<std::int64_t> page_ends;  // first column after each column page
    std::vector<text_variable_layout> variables;  // chain order
    // PARTITIONED stub labels: per stub level the value text written last
    // and the part flag (0, 1, or 2: write every part).
    std::vector<std::string> stub_texts;
    std::vector<int> stub_flags;
    // PARTITIONED heading labels: the value text written last in the line.
    std::string heading_text;
    // The stub levels of the row being labelled (scratch, kept between rows).
    stub_row row_levels;
    // The label lines of every value as they are written (OEM form when
    // asked, first letter capitalised, continuation blank dropped), per
    // variable in chain order, made on first use.
    std::vector<std::vector<std::vector<std::string>>> label_lines;
    int label_lines_oem = -1;
};

// The characters of a part of a PARTITIONED label: from start (counted from
// 1) for length characters, or the rest for length 0; empty when the text
// ends before start.
std::string_view part_text(const partition_item& part, std::string_view text);
// True when the text ends before the part's start.
bool text_shorter_than_start(const partition_item& part, std::string_view text);

// The text as it is written: its OEM form (code page 850) when oem is 1.
std::string shown_text(std::string_view text, int oem);

// The label of a kind of STOCKFA ('A', 'F', 'S') or of CFPRICES ('C', 'F'):
// its key in the label INI file's section "Notes" and the text it stands
// for when the file has none.
struct kind_label {
    std::string_view key;
    std::string_view fallback;
};
// Null for a character that is no kind.
const kind_label* stockfa_label(char k);
const kind_label* cfprices_label(char k);

// A margin of marglength blanks, at most max_margin.
std::string text_margin(int marglength);
// Writes n blanks (none when n is not positive).
void write_many_blanks(platform::stream& out, std::int64_t n);
inline void write_blanks(platform::stream& out, std::int64_t n) {
    // Most runs of blanks are short: the gap before a cell.
    static constexpr std::string_view blanks = "                                ";
    if (n <= 0) return;
    if (n <= static_cast<std::int64_t>(blanks.size())) {
        out.write(blanks.substr(0, static_cast<std::size_t>(n)));
    } else {
        write_many_blanks(out, n);
    }
}

// Capital of a byte of code page 850 (the OEM code page): a-z and the
// accented small letters of the page; other bytes unchanged.
unsigned char oem_capital(unsigned char c);

// Splits text greedily into lines of width characters: a word longer than
// the width that begins a line is cut at the width; a blank is taken into
// its line, after which the next word joins the line only when it ends
// within the width. Returns the number of lines (1 for an empty text);
// longest is the longest line, its trailing blank counted, and line_ends
// receives the end offset of every line.
int split_words(std::string_view text, int width, int& longest, std::vector<std::size_t>& line_ends);

// Measures every variable's labels into layout.variables.
void label_widths(text_layout& layout, const zt_table& table);
// Width and line count of a PARTITIONED variable's label: one line per part;
// a part with a length is label + 1 + length wide, the last part (length 0)
// label + longest value text + 2 - start but at least its label; at most
// limit.
text_variable_layout part_label_widths(const zt_variable& variable, int limit);

// The stub width: one more than the widest STUB label with its indentation of 2 × level.
std::int64_t stub_width(const text_layout& layout, const zt_table& table);
// The column width: the number width n, raised to one more than any HEADING label that is
// at least as wide as the column so far.
std::int64_t column_width(const text_layout& layout, const zt_table& table, std::int64_t n);
// 1 + the digits of the largest cell in size (cells at or below number_floor, and
// NaN, which is written as a symbol, left out); an infinite cell counts
// the three letters it prints.
int max_digits(const zt_table& table, std::int64_t cells);
// The same over cells that come a part at a time.
struct digit_measure {
    double largest = 0;
    bool letters = false;
    void add(std::span<const double> cells);
    int digits() const;
};

// Splits the heading columns into column pages of width W; fills
// layout.page_ends and returns the number of column pages (at least 1).
int text_page_split(text_layout& layout, std::int64_t width);

// Writes the heading block of columns first to end - 1; returns its lines.
int text_heading_lines(text_layout& layout, const zt_table& table, std::int64_t first,
                       std::int64_t end, int oem);
// Writes label line `line` (from 1) of a heading value, c characters;
// returns the characters written.
int text_heading_label(text_layout& layout, const zt_table& table, int variable, int value, int line,
                       int oem);
// The same for a PARTITIONED heading variable; offset is the column's place
// on its column page.
int text_heading_parts(text_layout& layout, const zt_table& table, int variable, int value, int line,
                       std::int64_t offset, int oem);

// Writes the stub labels of stub row `row` (from 0) on a page that starts
// at first_row; every label line starts with CR LF and the margin, and the
// last one is padded to the stub width so that the cells follow. Returns
// the lines written beyond the row's own line.
int text_stub_labels(text_layout& layout, const zt_table& table, std::int64_t row,
                     std::int64_t first_row, int oem);
// The stub label of a PARTITIONED variable at level; leading parts equal to
// those of the text written last at the level are left out. Returns the
// parts written.
int text_stub_parts(text_layout& layout, const zt_table& table, int variable, std::string_view text,
                    int level, bool last, int width);

// Clears the remembered texts and part flags of the PARTITIONED labels.
void clear_part_memory(text_layout& layout, const zt_table& table);

// A note group heading: an empty line (or a form feed when two more lines
// do not fit the page), the margin, the name and ":". count is the line
// count of the notes.
void text_note_heading(text_layout& layout, std::string_view name, int pagelength, int& count, int oem);

// The CELLNOTEX notes (text_cellnotex_listing) and the CELLNOTE notes
// (text_cellnote_listing) of the table as listings: for each note the
// variables whose value it names, with that value, then the note text
// wrapped at width. The nameless variable is labelled from the label INI
// file. oem 1 writes the texts in the OEM code page.
void text_cellnotex_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                            const platform::side_ini& labels, int oem = 0);
void text_cellnote_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                           const platform::side_ini& labels, int oem = 0);

// The footnote block of the table's metadata (last update, source,
// contact, copyright, unit, data type, reference and base period, prices,
// day and seasonal adjustment, database, matrix), labelled from the label
// INI file's section "Notes" (the unit from section "labels").
void write_footnote_block(platform::stream& out, const zt_table& table, int marglength,
                          const platform::side_ini& labels, int oem = 0);
