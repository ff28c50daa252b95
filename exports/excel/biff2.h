// The records of a BIFF2 worksheet (the one-sheet format of the first
// spreadsheet versions), each a u16 record id, a u16 body length and the
// body, little-endian, written field by field through the byte writer.
// Rows and columns are u16 numbers from 0; a cell beyond the last row or
// column the format can address is not written but remembered, so that the
// export can refuse the sheet instead of wrapping its cells around.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "exports/binary/byte_writer.h"

// The last row and column a BIFF2 sheet addresses, and the longest text of
// a label (its length is one byte).
inline constexpr std::int64_t biff2_last_row = 16383;
inline constexpr std::int64_t biff2_last_column = 255;
inline constexpr std::size_t biff2_label_bytes = 255;
// A column is at most this many characters wide.
inline constexpr int biff2_widest_column = 255;

namespace biff2_record {
inline constexpr std::uint16_t number = 0x0003;
inline constexpr std::uint16_t label = 0x0004;
inline constexpr std::uint16_t bof = 0x0009;
inline constexpr std::uint16_t eof = 0x000A;
inline constexpr std::uint16_t colwidth = 0x0024;
inline constexpr std::uint16_t codepage = 0x0042;
}  // namespace biff2_record

// The code page of the labels: a table is held in the ANSI page, however
// its file was written.
inline constexpr std::uint16_t biff2_ansi_codepage = 1252;

// The three cell-attribute bytes of a cell.
enum class biff2_cell {
    text,    // a text label
    symbol,  // a missing-value symbol in the data area
    number,  // a number
};

// A sheet being written: the records are put together field by field in a
// block that goes to the file whenever it has grown large, and at EOF.
struct biff2_sheet {
    biff2_sheet(platform::stream& out, int write_code) : file(out, write_code), w(record) {}
    byte_writer file;                  // remembers a failed write of the file
    std::vector<std::uint8_t> record;  // the records not yet in the file
    byte_writer w;                     // its fields
    // Set by the first record that would stand beyond the last row or
    // column; that record and every later one out there are not written.
    bool beyond = false;
};

// BOF of a worksheet (version 2, document type 0x0010).
void biff2_bof(biff2_sheet& sheet);
// CODEPAGE: the code page the label bytes are in, so that a reader decodes
// the letters beyond ASCII without being told. It stands right after BOF.
void biff2_codepage(biff2_sheet& sheet, std::uint16_t page);
// EOF, and every record still held goes to the file.
void biff2_eof(biff2_sheet& sheet);
// The width of one column in characters (cut to biff2_widest_column).
void biff2_colwidth(biff2_sheet& sheet, std::int64_t column, int characters);
// A LABEL: the text cut to biff2_label_bytes bytes.
void biff2_label(biff2_sheet& sheet, std::int64_t row, std::int64_t column, std::string_view text,
                 biff2_cell kind = biff2_cell::text);
// A NUMBER: the IEEE double.
void biff2_number(biff2_sheet& sheet, std::int64_t row, std::int64_t column, double value);
