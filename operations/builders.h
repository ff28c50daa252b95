// The result builders of the table operations: each reads its source
// table(s), builds the new table's variables and values, fills its cells
// through the cell kernels and copies the source's header.
//
// A builder never changes its inputs. It returns the new table, or null
// when the operation cannot be carried out on these inputs or memory runs
// out (its callers report 200 then). The sources must have their cells
// loaded. Operands are found by their value texts; the values a builder
// makes itself are found by their positions, whatever their texts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/op_types.h"
#include "core/table.h"

using table_ptr = std::unique_ptr<zt_table>;

// 11-14: the first spec's values combined in spec order (two or more), or
// its one value with the constant. Mode 'm' inserts the new value after the
// operand that stands last in table order; 'u' puts it there in place of
// the operands.
table_ptr calc_arith(const zt_table& table, const op_record& op);
// 18: the sum of the named values (all values without names); mode 'u'
// without names sums the variable away.
table_ptr calc_sum(const zt_table& table, const op_record& op);
// 21 and 23: percent (factor 100) or per mille (1000), of the base value
// when the record has one, else of the whole table.
table_ptr calc_percent(const zt_table& table, const op_record& op);
table_ptr calc_percent_base(const zt_table& table, const op_record& op, int factor);
table_ptr calc_percent_total(const zt_table& table, const op_record& op, int factor);
// 31: the variables in the order of the spec list, which must name each
// variable once. The caller sets the first HEADING variable.
table_ptr calc_var_order(const zt_table& table, const op_record& op);
// 32: the values of each spec's variable in the order of its value names,
// which must name each value once.
table_ptr calc_value_order(const zt_table& table, const op_record& op);
// 33: the table without the values that any spec names.
table_ptr calc_remove(const zt_table& table, const op_record& op);

// Two tables of one structure on a new first variable (classes 1 to 3 of
// classify_table_pair): a's cells on its first value, b's on its second.
// The variable is the op's first spec with its first two value names, or
// for tables of different UNITS a nameless one of the two UNITS.
table_ptr calc_stack_tables(const zt_table& a, const zt_table& b, const op_record& op);
// a's structure with b's values of variable `name` after a's; a's cells on
// a's values, b's on the appended ones.
table_ptr calc_append_values(const zt_table& a, const zt_table& b, const std::optional<std::string>& name);
