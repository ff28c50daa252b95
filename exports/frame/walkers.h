// The table walkers that every export with rows, headings or notes shares:
// the stub rows with the value of each STUB level at the row (and the rows
// one value spans), the heading levels with their strides and the labels of
// a range of columns, and the note blocks in their fixed order. The walkers
// call the export back; what it writes for each step is its own.
//
// A recursive walk over the STUB variables visits the same labels in the
// same order as the rows below, one row after the other, so an export can
// write its cells as they stream in while it walks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/table.h"

// --- Stub rows ---------------------------------------------------------------

// One STUB level at one stub row.
struct stub_level {
    int variable = 0;       // chain index; the level (0 for the first STUB variable)
    int value = 0;          // index of the level's value at the row
    std::int64_t span = 1;  // stub rows under one value of the level
    bool starts = false;    // the row is the value's first
    bool ends = false;      // the row is the value's last
};

// The STUB levels of one stub row, outermost first.
struct stub_row {
    std::int64_t row = 0;
    std::vector<stub_level> levels;  // one per STUB variable; empty for a table without them
    // The outermost level whose value starts at this row (the innermost
    // always does): the level at which a recursive walk opens the row.
    int first_start = 0;
};

// Fills r with the levels of stub row `row` (from 0).
void stub_row_at(const zt_table& table, std::int64_t row, stub_row& r);

// Calls visit(const stub_row&) for every stub row of the table in order; a
// table without STUB variables has one row without levels. A visit that
// returns a bool ends the walk by returning false (its cells ran out).
template <class Visit>
void walk_stub_rows(const zt_table& table, Visit&& visit) {
    const std::int64_t rows = stub_cells(table);
    stub_row r;
    for (std::int64_t row = 0; row < rows; ++row) {
        stub_row_at(table, row, r);
        if constexpr (std::is_same_v<decltype(visit(static_cast<const stub_row&>(r))), bool>) {
            if (!visit(static_cast<const stub_row&>(r))) return;
        } else {
            visit(static_cast<const stub_row&>(r));
        }
    }
}

// --- Heading levels ------------------------------------------------------------

// One HEADING variable across the heading columns.
struct heading_level {
    int variable = 0;         // chain index
    int values = 1;           // its value count (at least 1)
    std::int64_t stride = 1;  // heading columns one of its values spans
    std::int64_t repeat = 1;  // times its values stand across the columns
};

// The HEADING variables, outermost first.
std::vector<heading_level> heading_levels(const zt_table& table);

// The index of the level's value over heading column `column`.
inline int heading_value(const heading_level& level, std::int64_t column) {
    return static_cast<int>((column / level.stride) % level.values);
}

// Calls visit(value, first_column, span) for each label of the level over
// the columns first to end - 1: a label starts where a value's columns
// start, and at `first` (a value cut by the range's start is labelled
// again there); span counts its columns within the range.
template <class Visit>
void walk_heading_labels(const heading_level& level, std::int64_t first, std::int64_t end, Visit&& visit) {
    std::int64_t k = first;
    while (k < end) {
        const std::int64_t next = std::min(end, (k / level.stride + 1) * level.stride);
        visit(heading_value(level, k), k, next - k);
        k = next;
    }
}

// --- Note blocks -----------------------------------------------------------------

enum class note_block_kind {
    table_notex,     // the table's NOTEX
    table_note,      // the table's NOTE
    variable_notex,  // a variable's NOTEX(
    variable_note,   // a variable's NOTE(
    value_notex,     // a value's VALUENOTEX
    value_note,      // a value's VALUENOTE
    cellnotex,       // the text of one CELLNOTEX statement
    cellnote,        // the text of one CELLNOTE statement
};

struct note_block {
    note_block_kind kind = note_block_kind::table_notex;
    int variable = no_index;  // the variable of a variable or value block
    int value = no_index;     // the value of a value block
    int cellnote = no_index;  // the statement of a cell-note block (in file order)
    const text_list* lines = nullptr;   // the lines of a table, variable or value block
    const std::string* text = nullptr;  // the text of a cell-note block
};

// True for the blocks of the mandatory notes (the X forms).
inline bool is_mandatory(note_block_kind kind) {
    return kind == note_block_kind::table_notex || kind == note_block_kind::variable_notex ||
           kind == note_block_kind::value_notex || kind == note_block_kind::cellnotex;
}

// Calls visit(const note_block&) for every note block the table has, in the
// fixed order: the table's NOTEX and NOTE; for each variable in chain order
// its NOTEX and NOTE, then for each of its values the VALUENOTEX and
// VALUENOTE; then every CELLNOTEX text and every CELLNOTE text. Absent
// (empty) lists are passed over.
template <class Visit>
void walk_note_blocks(const zt_table& table, Visit&& visit) {
    auto list = [&](note_block_kind kind, const text_list& lines, int variable, int value) {
        if (lines.empty()) return;
        note_block b;
        b.kind = kind;
        b.variable = variable;
        b.value = value;
        b.lines = &lines;
        visit(static_cast<const note_block&>(b));
    };
    list(note_block_kind::table_notex, table.notex, no_index, no_index);
    list(note_block_kind::table_note, table.note, no_index, no_index);
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        const int vi = static_cast<int>(v);
        list(note_block_kind::variable_notex, var.notex, vi, no_index);
        list(note_block_kind::variable_note, var.note, vi, no_index);
        for (std::size_t i = 0; i < var.values.size(); ++i) {
            list(note_block_kind::value_notex, var.values[i].valuenotex, vi, static_cast<int>(i));
            list(note_block_kind::value_note, var.values[i].valuenote, vi, static_cast<int>(i));
        }
    }
    auto texts = [&](note_block_kind kind, const text_list& all) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            note_block b;
            b.kind = kind;
            b.cellnote = static_cast<int>(i);
            b.text = &all[i];
            visit(static_cast<const note_block&>(b));
        }
    };
    texts(note_block_kind::cellnotex, table.cellnotex_texts);
    texts(note_block_kind::cellnote, table.cellnote_texts);
}
