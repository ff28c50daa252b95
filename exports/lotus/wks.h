// Lotus worksheet files in the WKS and WK1 record formats: creating a
// worksheet and writing its records (window settings, column widths,
// labels, integers, numbers, a printf-like row writer), reading one,
// updating one in place or copying one, and numbered error lines sent to
// the message sink.
//
// Writing a worksheet:
//
//     wks_file h;
//     if (!WKSOPEN(h, "", path)) ...;       // not created; "t.wk1" gives WK1
//     wks_window1(h, 10, 0xF1, 0, 0, cursor_col, cursor_row);
//     WPARM11(h, 0, 12);                    // width of column A
//     int col = 0, row = 0;
//     wks_printf(h, col, row, 0, "%-s%f\n", {"label", 2.5});
//     int rc = WKSCLOSE(h);                 // 0, or the first error
//
// Every failing operation keeps its number in the handle's error field,
// sends "\n*** WKS error N - TEXT\n" to the thread's message sink
// (platform/messages.h; never standard output) and returns N
// (WKSOPEN returns null instead).
//
// The format's limits are enforced: cells lie in columns 0..255 and rows
// 0..2047 (WKS) or 0..8191 (WK1); labels hold at most 240 characters with
// their prefix; column widths are 1..240. An integer that does not fit the
// 16-bit INTEGER record is written as a NUMBER, never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exports/lotus/wks_errors.h"
#include "exports/lotus/wks_names.h"
#include "exports/binary/byte_writer.h"
#include "exports/binary/scan_target.h"
#include "platform/file_descriptor.h"

// Record opcodes.
inline constexpr std::uint16_t wks_bof = 0x0000;
inline constexpr std::uint16_t wks_eof = 0x0001;
inline constexpr std::uint16_t wks_window1_op = 0x0007;
inline constexpr std::uint16_t wks_colw1 = 0x0008;
inline constexpr std::uint16_t wks_name_op = 0x000B;
inline constexpr std::uint16_t wks_blank_op = 0x000C;
inline constexpr std::uint16_t wks_integer_op = 0x000D;
inline constexpr std::uint16_t wks_number_op = 0x000E;
inline constexpr std::uint16_t wks_label_op = 0x000F;
inline constexpr std::uint16_t wks_formula_op = 0x0010;
inline constexpr std::uint16_t wks_protect_op = 0x0024;
inline constexpr std::uint16_t wks_string_op = 0x0033;
inline constexpr std::uint16_t wks_nname_op = 0x0047;

inline constexpr std::uint16_t wks_version_wks = 0x0404;
inline constexpr std::uint16_t wks_version_wk1 = 0x0406;

// The format code that stands for the default format (written 0xFF in a
// cell, 0xF1 in WINDOW1), and the one the row writer gives labels and
// integers.
inline constexpr int wks_default_format = 0x20;
inline constexpr int wks_label_format = 0x7F;

inline constexpr int wks_last_row_wks = 2047;
inline constexpr int wks_last_row_wk1 = 8191;
inline constexpr std::size_t wks_max_label = 240;
inline constexpr int wks_max_column_width = 240;

// The current record: every writer fills it and writes it with WKSWREC;
// the readers leave the record last read in it.
struct wks_record {
    std::uint16_t opcode = 0;
    std::uint16_t length = 0;
    std::vector<std::uint8_t> body;
};

// One open worksheet. A default-constructed handle is ready for WKSOPEN.
struct wks_file {
    platform::file_descriptor fd;
    char mode = 0;  // 'r' read, 'w' write (also update and copy); 0 not open
    int error = 0;  // last error number
    // Reading: the read-ahead buffer and how far it has been used.
    std::vector<std::uint8_t> ahead;
    std::size_t ahead_pos = 0;
    std::size_t ahead_count = 0;
    // Position of the last cell record read, for the row-order check.
    std::uint16_t col = 0, row = 0;
    wks_record rec;

    std::uint16_t version = 0;  // of the BOF record read or written
    bool cell_seen = false;     // col and row hold a cell
    // The cell read before the last one, so that a reader knows whether a
    // wanted cell lies behind it.
    bool prev_seen = false;
    std::uint16_t prev_col = 0, prev_row = 0;
    std::uint64_t file_pos = 0;    // offset of the next byte to be read
    std::uint64_t record_pos = 0;  // offset of the record last read
    // Writing: records collected and written in large blocks; the first
    // write error is kept by the writer and returned again by WKSCLOSE.
    std::vector<std::uint8_t> pending;
    byte_writer out{pending};
    wks_range_table ranges;  // names of the worksheet, context 0
};

// A value for wks_printf: s takes a text, c a char (or int), d and i an
// integer (short, int, long or char), f a double (or an integer).
using wks_arg = std::variant<std::string_view, char, short, int, long, double>;

// input and output both empty: error 37. Output empty: read (the first
// record must be BOF 0x0404 or 0x0406, else 39). Input empty: create, with
// BOF 0x0406 when the file name's text from its first '.' is ".WK1" in any
// case, else 0x0404; the name is not changed. Both equal, or naming the
// same file: update in place (writing goes on before the EOF record).
// Otherwise copy input to output (all but its EOF) and go on writing the
// output. NAME and NNAME records read enter the range-name table. The
// handle, or null (38 when the file cannot be opened or created).
wks_file* WKSOPEN(wks_file& h, const std::string& input, const std::string& output);

// Creates a worksheet at path with the BOF version given (wks_version_wks
// or wks_version_wk1) whatever the path's name, for a writer that puts the
// file under a temporary name before it takes the name that decides its
// version. The handle, or null (38, or 32 when BOF cannot be written).
wks_file* wks_create(wks_file& h, const std::string& path, std::uint16_t version);
// True when the file name's text from its first '.' is ".WK1" in any case:
// the name of a WK1 worksheet.
bool wks_names_wk1(std::string_view path);

// WINDOW1: column width (0: 9), default format (0x20: 0xF1), left column,
// top row, cursor column (0: the left column), cursor row (0: the top row).
// 0, 45 (a width outside 1..240, a column or row outside the sheet), or
// the write result.
int wks_window1(wks_file& h, int column_width, int default_format, int left_col, int top_row, int cursor_col,
                int cursor_row);
// COLW1 for column 0..255 (33) with width 1..240 (34).
int WPARM11(wks_file& h, int col, int width);

// One cell per conversion from (col, row), moving col on; "\n" starts the
// next row at start_col. s: a label with a '"' prefix (right-aligned), or
// with '-' one that gets an apostrophe unless it starts with a Lotus
// prefix; c: a label of '"' and the character; d, i: an integer; f: a
// number in fixed format with the precision 0..15 after '.', else the
// default format. Another letter writes the label "x: UNRECOGNIZED TYPE"
// and ends the call. Other characters of the format are skipped. A cell
// writer's error is kept in the handle and the row goes on. 0, or 44 when
// an argument is missing or of the wrong kind (the call ends there).
int wks_printf(wks_file& h, int& col, int& row, int start_col, std::string_view format,
               std::span<const wks_arg> args);
int wks_printf(wks_file& h, int& col, int& row, int start_col, std::string_view format,
               std::initializer_list<wks_arg> args);
// As wks_printf with protected formats: labels and integers the default,
// numbers 0x80 + precision.
int wks_printf_prot(wks_file& h, int& col, int& row, int start_col, std::string_view format,
                    std::span<const wks_arg> args);
int wks_printf_prot(wks_file& h, int& col, int& row, int start_col, std::string_view format,
                    std::initializer_list<wks_arg> args);

// True for the characters that, first in a label's text, are its prefix
// (' " | \ ^); any other first character gets an apostrophe.
bool wks_label_prefix(char c);

// The cell writers: the WKSWREC result, or 42/43 for a cell outside the
// sheet (nothing written). A label gets an apostrophe unless it starts with
// ' " | \ ^ and is cut to 240 characters with its prefix (and at a NUL).
int wks_label(wks_file& h, int format, int col, int row, std::string_view text);
int wks_integer(wks_file& h, int format, int col, int row, long value);
int wks_number(wks_file& h, int format, int col, int row, double value);
int wks_blank(wks_file& h, int format, int col, int row);
int wks_charlabel(wks_file& h, int format, int col, int row, char c);
// NAME record for a range, entered in the range-name table first: 0, 1, 7,
// 2, 42, 43 or the write result.
int wks_name(wks_file& h, std::string_view name, int col1, int row1, int col2, int row2);
int wks_protect(wks_file& h);

// Writes the current record: 0, or 32.
int WKSWREC(wks_file& h);
// Writes EOF in write mode, closes the file and releases the buffers and
// the range-name table. 0, or the first error of the handle's writes (32)
// or of closing (25); for a handle that was never opened, its error.
int WKSCLOSE(wks_file& h);

// Reads the next record into the current record: 0, -1 when it is EOF,
// 27 on a short read before the EOF record.
int WKSNEXTR(wks_file& h);
// Reads records up to the next cell (INTEGER, NUMBER, LABEL, FORMULA,
// STRING): 0, -1 at EOF, 27, or 36 when a cell stands before the one read
// before it (rows first, then columns).
int WKSNEXTC(wks_file& h);

// The value of the current cell record.
struct wks_cell {
    char type = 0;  // 'i', 'd', 's', 'g', 'f', 't'; 0 when not a cell
    int col = 0, row = 0;
    long integer = 0;
    double number = 0;         // 'd', 'f', 't': the value
    std::string text;          // 's', 'g': without the label prefix; 't': "YYYYMMDD"
    std::vector<std::uint8_t> formula;  // 'f', 't': the formula code
};
// 'i' integer, 'd' number, 's' label, 'g' formula string, 'f' formula,
// 't' a formula that is @DATE of three constants; 0 for another record.
char wks_cellvalue(const wks_file& h, wks_cell& cell);

// Where WSCANF stores a cell: d i u o x take an integer target, e f a
// float or double, c a char, s a text.
using wks_target = scan_target;
// Reads cells row by row from (start_col, start_row), one per conversion,
// "\n" going to the next row; the file is read again from its start when a
// wanted cell lies before the cells already read (35 when that seek
// fails). An absent cell gives 0 or an empty text. The number of targets
// stored, or -1 on an error.
int WSCANF(wks_file& h, int start_col, int start_row, std::string_view format,
           std::span<const wks_target> targets);
int WSCANF(wks_file& h, int start_col, int start_row, std::string_view format,
           std::initializer_list<wks_target> targets);

// Looks a range name up in the NAME and NNAME records of the file (read
// from its start; the reading position is kept): 0 with the corners, -1
// when absent, 28 when the file cannot be searched.
int WKSRANG(wks_file& h, std::string_view name, int& col1, int& row1, int& col2, int& row2);
