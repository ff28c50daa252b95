// Contents metadata: the per-contents records of a table and the
// operations that keep them in step with the contents variable.
//
// A table without CONTVARIABLE has one record with the table-wide values; a
// table with one has a record per value of the contents variable, named by
// the value's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/op_types.h"
#include "core/table.h"

namespace platform {
class stream;
}

// Result codes of set_contvariable_pair and set_contvariable_triple.
enum contents_codes : int {
    contents_has_variable = 100,  // the table already has a contents variable (or the operation names none)
    contents_no_record = 101,     // the table has no contents record
    contents_many_records = 102,  // the first record already has a successor
};

// A new record with the defaults (no name, blank letters, -1 flags).
contents_info new_contents_info();

// The chain position of the contents variable: the variable whose label
// (its name, "$$SORT" for the nameless variable) CONTVARIABLE gives; no_index
// when the table has none.
int contents_variable_at(const zt_table& table);
// True when the variable of that name (absent: the nameless variable) is
// the table's contents variable.
bool is_contents_variable(const zt_table& table, const std::optional<std::string>& name);

// The per-contents statements are read by read_contents_keyword
// (core/note_readers.h), with the other statement readers.

// Copies the contents variable and the contents list of `source` into
// `target`. Returns 0.
int copy_contents(const zt_table& source, zt_table& target);
// The contents of a two-table result: a's records, then b's. Returns 0.
int merge_contents(const zt_table& a, const zt_table& b, zt_table& result);
// Makes the contents list follow the values of the contents variable after
// an operation. Returns 0.
int rebuild_contents(zt_table& table);
// After the contents variable of `source` left the result with one value
// `value` kept (its cells are the result's), the record of that value
// becomes the result's table-wide record, as it does when one value of a
// contents variable stays in a result. Nothing when `value` has no record.
void keep_contents_of_value(const zt_table& source, std::string_view value, zt_table& result);
// When `variable_name` (absent: the nameless variable) is the table's
// contents variable, the record of
// `old_text` is renamed `new_text`: 0, or 1 when no record has `old_text`.
// 0 also when the variable is not the contents variable.
int rename_contents_value(zt_table& table, const std::optional<std::string>& variable_name,
                          std::string_view old_text, std::string_view new_text);
// Sets up a contents variable with two values for a two-table result: the
// operation's first spec names the variable and its two values. 0, 100, 101
// or 102 (what was set before a failure stays).
int set_contvariable_pair(zt_table& table, const op_record& operation, std::string_view units_a,
                          std::string_view units_b);
// The same with three values: a, b and the computed value.
int set_contvariable_triple(const zt_table& a, const zt_table& b, zt_table& result, const op_record& operation);
