// The transform engine: a source table and an operation record make a new
// table. Selection, elimination and aggregation by value-set groups
// (operation 5) are the engine's own; the other operations run through the
// result builders, and every result then receives the source's cell notes,
// data-note cells and contents records.
//
// The engine works on value positions, never on texts, and reads each
// source cell once. It takes the tables and the open input as arguments
// and keeps no state of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/op_types.h"
#include "core/table.h"
#include "platform/stream.h"

// Why the engine gave no table. Callers map any code other than 0 to their
// own result, but for the loader's codes of a damaged DATA block (a block
// short of its last cell, a NUL byte in a cell), which they pass on as
// the loader gives them.
enum engine_code : int {
    engine_ok = 0,
    engine_bad_keys = 121,          // a KEYS row of the input names no value or lacks its keys
    engine_no_memory = code::no_memory,        // lack of memory
    engine_no_block = 201,          // a data block cannot be allocated or locked
    engine_keys_no_block = 801,     // the block of a keyed input cannot be had
    engine_no_member = 230,         // no member of an aggregation matched a value
    engine_long_token = 231,        // a cell token of more than 29 characters
    engine_unknown_operation = 232, // an operation code the engine does not carry out
    engine_nameless_values = 233,   // the nameless variable's spec names more than one value
    engine_too_many_cells = 234,    // the result would have more cells than a table can hold
    engine_no_cells = 235,          // an operation other than 5 on a source without loaded cells
    engine_short_data = load_code::short_block,  // the DATA block ends before its last cell
    engine_nul_data = load_code::nul_byte,  // a cell of the DATA block holds a NUL byte
    engine_non_finite_data = load_code::non_finite,  // a cell of the DATA block is no finite number
    engine_unnamed_aggregation = 237,       // an aggregation's definition gives the result variable no name
};

// True for the engine's codes of a damaged DATA block, which are the
// loader's codes for it and reach the caller's caller as they are.
inline bool damaged_block(int code) {
    return code == engine_short_data || code == engine_nul_data || code == engine_non_finite_data;
}

// The sentence a status line or a log shows for an engine code.
const char* engine_message(int code);

// A result builder of an operation other than 5: the new table from the
// source (cells loaded), or null with `code` set. The carries follow in
// transform_table.
using result_builder = std::unique_ptr<zt_table> (*)(zt_table& source, const op_record& op, int& code);

// The new table for `op` from `table`, or null with `code` set.
//
// Operation 5 (and 0, a copy through aggregate_table) reads the cells
// itself from `input`, which stands right after "DATA=": the source must
// come straight from the header reader, without cells. Every other
// operation expects the cells loaded and does not read `input`.
//
// The source changes in two ways the caller sees: aggregated variables take
// their aggregation names, and the nameless variable's one chosen value
// becomes UNITS.
std::unique_ptr<zt_table> transform_table(zt_table& table, const op_record& op, platform::stream* input,
                                          int& code);

// Operation 5: keeps the chosen values, sums over (or takes the ELIMINATION
// value of) every variable that no spec names, and aggregates the
// variables whose spec carries an aggregation.
std::unique_ptr<zt_table> aggregate_table(zt_table& table, const op_record& op, platform::stream* input,
                                          int& code);

// --- Pieces of operation 5 ---------------------------------------------------

// The work variable of an aggregated variable: one value per matched
// member (index = its group's number), in the source's value order, the
// value count the number of groups; null when no member matched. With
// `unmatched` the number of members that matched no value.
std::optional<zt_variable> build_agg_variable(const zt_variable& variable, const var_spec& spec,
                                              int* unmatched = nullptr);

// A variable named by the aggregation with one value per group, in group
// order: text the group's text, code the group's code (none when empty),
// numbered 0.. .
zt_variable group_variable(const aggreg_def& def);

// The distinct lengths 1 to 19 of the variable's value texts, ascending;
// empty when any text is empty or holds 21 or more characters (then no
// member matches by prefix).
std::vector<int> code_length_profile(const zt_variable& variable);

// The sums of operation 5: the source map's cells (source positions) into
// the work table's accumulators, by the sum rule. From the open input, from
// the source's loaded cells, or from the cells of a keyed input once
// loaded. engine_ok or the code that ended the sum.
//
// From the input the block of block_cells cells is read once, in file
// order, to its end, each cell added into the accumulators it feeds: a
// block that ends before its last cell is no table (engine_short_data),
// whether or not a missing cell feeds one. With `selecting` a token of more
// than 29 characters among the cells up to the last that feeds one ends
// the sum (an aggregation takes tokens of any length, as a load does). A
// map in which a value other than of the last variable feeds one
// accumulator twice gives engine_no_cells: its cells are summed from
// memory.
int sum_file_cells(const zt_table& source_map, zt_table& work, platform::stream& input, std::int64_t block_cells,
                   bool selecting);
int sum_mem_cells(const zt_table& source_map, zt_table& work, const zt_table& table);
int sum_keyed_cells(const zt_table& source_map, zt_table& work, const zt_table& table);
