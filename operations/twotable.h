// Operations on two tables: arithmetic between them (or a table and a
// constant), linking them along the one variable in which they differ, and
// overlaying them along a new variable.
//
// The first spec of the record names the new variable and, as value names,
// the texts of its values. The inputs have their cells loaded and are not
// changed; every intermediate copy is freed; the result belongs to the
// caller. Null means no result (incompatible tables, missing names, lack of
// memory).
#pragma once

#include <optional>
#include <string>

#include "core/op_types.h"
#include "core/table.h"
#include "operations/builders.h"

// 41-44 (add, subtract, multiply, divide); b null: a with the record's
// constant. Two tables must relate as an overlay (relation 0 to 3).
table_ptr calc_two_tables(const zt_table& a, const zt_table* b, const op_record& op);
// 61 (link) and 71 (overlay).
table_ptr combine_two_tables(const zt_table& a, const zt_table& b, const op_record& op);

// a's variables; variable `name` gets after a's values the values of b's
// namesake that a lacks, in b's order.
zt_table union_struct(const zt_table& a, const zt_table& b, const std::optional<std::string>& name);
// a's variables; variable `name` keeps only a's values that b's namesake lacks.
zt_table union_source_struct(const zt_table& a, const zt_table& b, const std::optional<std::string>& name);

// b with its cells in a's variable order (`variables`) and value order
// (`values`; every variable but `except` when it is given). It takes b's
// header, a's STUB/HEADING split and b's notes. False when b's members do
// not match a's or memory runs out.
bool in_layout_of(const zt_table& a, const zt_table& b, bool variables, bool values,
                  const std::optional<std::optional<std::string>>& except, zt_table& result);
