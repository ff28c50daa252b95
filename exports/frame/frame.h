// The road that every export follows, once for all of them:
//
//   1. begin_export           clears what the previous export left in the
//                             export state and sets the notes path
//   2-3. open_export_input    opens the input, refuses an output over it and
//                             reads the header (no output exists yet)
//   6. export_rounding        the table's ROUNDING over the caller's rule
//   7. load_export_cells      the cells into memory (keyed rows or plain)
//                             (streaming exports take them by read_cell_token)
//   8. fill_export_symbols    symbols variant A (slots); replace_export_symbols
//                             variant B (the table's list over the caller's);
//                             variant C is the caller's string as it is
//   9. prepare_precision      the precision strings and the default decimals
//  10. write_export_datanotes the notes index file and the marker count
//  11. create_export_output   the output, created only after the checks
//  12. write_memory_cell, write_token_cell: the cell rule of every export
//  13. end_export             (export_scope calls it on every return)
//
// The state the steps share is export_globals() (core/state.h): one export
// runs at a time in a process, and each export starts from a clean state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table.h"
#include "platform/stream.h"

// Result codes that the exports share. An export whose file code differs
// (the text page export answers 2) passes its own code to the steps that
// can fail on a file.
namespace export_code {
inline constexpr int ok = 0;
// Lack of memory, as the table reader reports it.
inline constexpr int no_memory = 200;
// The input or the output cannot be opened or created, the output would be
// written over the input, or the notes file would name one of them.
inline constexpr int file_error = 400;
}  // namespace export_code

// Step 1: the export state of the previous export is cleared (cell number,
// symbols, markers, note numbers, precision strings, output stream) and the
// notes path of this export is derived from its output path.
void begin_export(std::string_view out_path);

// Step 13: frees the precision strings and forgets the output stream. The
// rest of the state stays for the caller to read until the next export.
void end_export();

// Calls begin_export on construction and end_export on destruction, so that
// an export that returns early still ends cleanly.
struct export_scope {
    explicit export_scope(std::string_view out_path) { begin_export(out_path); }
    ~export_scope() { end_export(); }
    export_scope(const export_scope&) = delete;
    export_scope& operator=(const export_scope&) = delete;
};

// The input of an export that reads its own table. Destroying it closes
// the input and frees the table.
struct export_input {
    platform::stream_ptr file;  // open from the header until the cells are taken
    zt_table table;
};

// True when writing out would replace the input: the same path, or the same
// file under another name.
bool output_names_input(const std::string& in, const std::string& out);

// Steps 2 and 3: opens in as text and reads its header. Returns 0;
// file_error when in cannot be opened or out names the same file (nothing
// is read then); or the reader's code when it is not 0 (a warning too), in
// which case the input is closed again. No output is touched.
int open_export_input(const std::string& in, const std::string& out, int file_error,
                      export_input& input);

// Step 6: the table's ROUNDING when the file has one, else rounding.
int export_rounding(const zt_table& table, int rounding);

// True when the table's rows are stored as KEYS rows in its file.
bool keyed_input(const zt_table& table);

// Step 7: loads every cell from the stream that stands after "DATA=":
// keyed rows by their keys, a plain block in cell order. Returns 0 or the
// loader's code (201 or 801 when the cell memory cannot be had, 121 for a
// keyed row that names no value).
int load_export_cells(zt_table& table, platform::stream& file);

// Step 8, variant A: slot k of the export symbols is the table's
// DATASYMBOL for k (DATASYMBOL1..6, DATASYMBOLSUM, DATASYMBOLNIL) when it
// has one, else field k of the symbols string ("0" when the string has no
// field k); each slot holds at most 20 characters.
void fill_export_symbols(const zt_table& table, std::string_view symbols);

// Step 8, variant B: the table's own list of eight over the caller's
// string when the table declares any DATASYMBOL.
void replace_export_symbols(std::string& symbols, const zt_table& table);

// Step 9: fills the precision strings for the table's heading columns and
// stub rows; returns the decimals the cells carry (max_precision), the
// default decimals of the cell rule.
int prepare_precision(const zt_table& table);

// Step 10: when the table has DATANOTECELL entries, writes the notes index
// file and its companion and sets markers to the marker count; otherwise
// markers is 0 and no file is touched. Returns 0, or file_error (nothing
// written) when the notes files would name the input or the output.
int write_export_datanotes(const zt_table& table, const std::string& in, const std::string& out,
                           int file_error, int& markers);

// The data-note marker text of a cell of this export ("" for none).
std::string_view datanote_marker(std::int64_t cell);

// Step 11: creates the output with a C mode ("wb", "w+b", "w"); null when it
// cannot be created.
platform::stream_ptr create_export_output(const std::string& out, const char* mode);

// Step 12: how an export writes its cells.
struct cell_rule {
    int decimals = 0;                 // the default decimals of step 9
    std::string decimal_point = ".";  // "," gives a decimal comma
    int rounding = 0;                 // after step 6
    int thousand = 0;                 // separator option; 0 none
    int noteplace = 0;                // 0 value then marker, 1 marker then value, else marker alone
    int markers = 0;                  // marker count of step 10; markers are written when above 0
    bool marks_symbols = false;       // symbol cells get their marker like numbers
    std::int64_t heading = 1;         // heading cells: a cell's row and column
    std::string number, grouped;      // scratch texts, kept between cells
};

// Writes the cell at the export's running cell number (export state
// cell_index) by the rule, then counts it: a marker cell (at or below -1e19,
// or the nil marker) as its symbol slot, any other as a number with the
// decimals of its row and column, grouped when thousand is above 0 and the
// value is at least 1000 in size; its data-note marker placed by noteplace.
void write_memory_cell(platform::stream& out, cell_rule& rule, double v);

// Reads the next cell token of a streamed DATA block into token: separators
// (blank, TAB, CR, LF, ",", ";") are skipped, the token runs to the next
// ",", ";", TAB or blank, and line ends inside it are dropped. False when
// the input ends before a token.
bool read_cell_token(platform::stream& in, std::string& token);

// Writes a streamed token by the cell rule and counts it: a quoted marker
// as its text from the symbols string, any other token as a number.
void write_token_cell(platform::stream& out, cell_rule& rule, std::string& token,
                      std::string_view symbols);
