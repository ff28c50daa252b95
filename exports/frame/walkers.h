// The table walkers that every export with rows, headings or notes shares:
// the stub rows with the value of each STUB level at the row (and the rows
// one value spans), the heading levels with their strides and the labels of
// a range of columns, and the note blocks in their fixed order. The walkers
// call the export back; what it writes for each step is its own. The
// metadata block is walked the same way: the walker gives the items in
// their order, each with the contents records it speaks of.
//
// A recursive walk over the STUB variables visits the same labels in the
// same order as the rows below, one row after the other, so an export can
// write its cells as they stream in while it walks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

// The same over any run of the chain, the variables first .. end - 1: a
// row is one combination of their values (the cells of the variables
// after them lie under it), levels[i] the variable first + i. The rows of
// the STUB variables are those of variables 0 .. stub_count.
void value_row_at(const zt_table& table, int first, int end, std::int64_t row, stub_row& r);
// The number of rows of that run: the product of its value counts (1 for
// an empty run).
std::int64_t value_rows(const zt_table& table, int first, int end);

// Calls visit(const stub_row&) for every row of the run in order.
template <class Visit>
void walk_value_rows(const zt_table& table, int first, int end, Visit&& visit) {
    const std::int64_t rows = value_rows(table, first, end);
    stub_row r;
    for (std::int64_t row = 0; row < rows; ++row) {
        value_row_at(table, first, end, row, r);
        visit(static_cast<const stub_row&>(r));
    }
}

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

// --- Metadata items ----------------------------------------------------------------

// The items of the metadata block, declared in the order the block is
// written unless an export moves one.
enum class metadata_item {
    last_updated,         // LAST-UPDATED
    source,               // the table's SOURCE
    contact,              // CONTACT
    copyright,            // the table's COPYRIGHT
    units,                // UNITS
    data_type,            // STOCKFA: average, flow or stock
    reference_period,     // REFPERIOD
    base_period,          // BASEPERIOD
    prices,               // CFPRICES: current or fixed prices
    day_adjustment,       // DAYADJ
    seasonal_adjustment,  // SEASADJ
    database,             // the table's DATABASE
    matrix,               // the table's MATRIX
};
inline constexpr std::size_t metadata_item_count = 13;
static_assert(static_cast<std::size_t>(metadata_item::matrix) + 1 == metadata_item_count, "matrix is the last item");

// True for the items a contents record holds (the others are the table's
// own, one value whatever the contents).
bool held_per_contents(metadata_item item);

// One item as the walker hands it to the export.
struct metadata_block {
    metadata_item item = metadata_item::last_updated;
    // The table has a CONTVARIABLE and the item is held per contents: it
    // speaks of every contents record, each named by its contents value.
    // Otherwise of the first record alone (the table-wide values).
    bool per_contents = false;
    std::span<const contents_info> records;  // empty for a table without records
    const contents_info* first() const { return records.empty() ? nullptr : records.data(); }
};

// The contents value that names a record per contents; empty for the
// table-wide record, which has none.
inline std::string_view contents_name(const contents_info& r) {
    return r.name ? std::string_view(*r.name) : std::string_view();
}

// Where an export's order leaves the common one: item is written just
// before `before`.
struct metadata_move {
    metadata_item item;
    metadata_item before;
};

// The items in the common order with the moves made, one after the other.
std::array<metadata_item, metadata_item_count> metadata_order(std::span<const metadata_move> moves);

// Calls visit(const metadata_block&) for every item of the metadata block,
// in the common order with the export's moves made. Every item is visited,
// present in the table or not: what an export writes for an absent one
// (often nothing, sometimes a line end that keeps its spacing) is its own.
template <class Visit>
void walk_metadata(const zt_table& table, Visit&& visit, std::span<const metadata_move> moves = {}) {
    const bool contents = !table.contents_variable.empty();
    const std::span<const contents_info> all(table.contents_list);
    metadata_block b;
    for (metadata_item item : metadata_order(moves)) {
        b.item = item;
        b.per_contents = contents && held_per_contents(item);
        b.records = b.per_contents ? all : all.first(std::min<std::size_t>(all.size(), 1));
        visit(static_cast<const metadata_block&>(b));
    }
}
