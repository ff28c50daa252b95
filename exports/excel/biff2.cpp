/*
 * Builds BIFF2 records into the sheet's in-memory block and hands the block to the file once it
 * reaches 64 KiB, and always at EOF. Every cell and column record is first checked against the
 * format's row and column limits.
 */
#include "exports/excel/biff2.h"

#include <algorithm>

namespace {

// The records go to the file in blocks of about this many bytes.
constexpr std::size_t block_bytes = 1 << 16;

void head(biff2_sheet& sheet, std::uint16_t id, std::size_t length) {
    sheet.w.u16(id);
    sheet.w.u16(static_cast<std::uint16_t>(length));
}

void flush(biff2_sheet& sheet) {
    sheet.file.bytes(sheet.record.data(), sheet.record.size());
    sheet.record.clear();
}

// Records gather until the block holds at least block_bytes, so a block can run one record past
// that size.
void end(biff2_sheet& sheet) {
    if (sheet.record.size() >= block_bytes) flush(sheet);
}

// True when the cell can be written; else the sheet is marked.
bool addressable(biff2_sheet& sheet, std::int64_t row, std::int64_t column) {
    // For example, row 16384 or column 256 sets beyond, and the cell is dropped.
    if (row < 0 || row > biff2_last_row || column < 0 || column > biff2_last_column) {
        sheet.beyond = true;
        return false;
    }
    return true;
}

void cell_head(biff2_sheet& sheet, std::uint16_t id, std::size_t body, std::int64_t row, std::int64_t column,
               biff2_cell kind) {
    head(sheet, id, body);
    sheet.w.u16(static_cast<std::uint16_t>(row));
    sheet.w.u16(static_cast<std::uint16_t>(column));
    sheet.w.u8(0x00);
    // Text and symbol cells share 0x40 here; the third byte then parts text (0x01) from symbol and
    // number (0x03).
    sheet.w.u8(kind == biff2_cell::number ? 0x00 : 0x40);
    sheet.w.u8(kind == biff2_cell::text ? 0x01 : 0x03);
}

}  // namespace

void biff2_bof(biff2_sheet& sheet) {
    head(sheet, biff2_record::bof, 4);
    sheet.w.u16(2);
    sheet.w.u16(0x0010);
    end(sheet);
}

void biff2_codepage(biff2_sheet& sheet, std::uint16_t page) {
    head(sheet, biff2_record::codepage, 2);
    sheet.w.u16(page);
    end(sheet);
}

void biff2_eof(biff2_sheet& sheet) {
    head(sheet, biff2_record::eof, 0);
    // Flushed whatever the block's size, so no record stays behind in memory.
    flush(sheet);
}

void biff2_colwidth(biff2_sheet& sheet, std::int64_t column, int characters) {
    // Only the column is checked here; row 0 always passes.
    if (!addressable(sheet, 0, column)) return;
    const int width = std::clamp(characters, 0, biff2_widest_column);
    head(sheet, biff2_record::colwidth, 4);
    sheet.w.u8(static_cast<std::uint8_t>(column));
    sheet.w.u8(static_cast<std::uint8_t>(column));
    // Width is in 1/256ths of a character: 10 characters give 2560.
    sheet.w.u16(static_cast<std::uint16_t>(width * 256));
    end(sheet);
}

void biff2_label(biff2_sheet& sheet, std::int64_t row, std::int64_t column, std::string_view text,
                 biff2_cell kind) {
    if (!addressable(sheet, row, column)) return;
    text = text.substr(0, biff2_label_bytes);
    // Body is the 7 cell-head bytes plus the one length byte plus the text.
    cell_head(sheet, biff2_record::label, 8 + text.size(), row, column, kind);
    sheet.w.u8(static_cast<std::uint8_t>(text.size()));
    sheet.w.bytes(text);
    end(sheet);
}

void biff2_number(biff2_sheet& sheet, std::int64_t row, std::int64_t column, double value) {
    if (!addressable(sheet, row, column)) return;
    // 15 is the 7 cell-head bytes plus the 8-byte double.
    cell_head(sheet, biff2_record::number, 15, row, column, biff2_cell::number);
    sheet.w.f64(value);
    end(sheet);
}
