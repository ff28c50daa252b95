// Putting the values of variables, or the variables of a chain, into a given
// order: the spec order of an operation or the order of another table.
//
// Each function moves the existing values or variables; it neither copies
// nor renumbers them, and the value counts stay. An order must name every
// member exactly once (values by exact text, variables by name, two nameless
// variables matching): any other order is refused before anything moves, so
// a list never loses a member. Links into a variable's values (its
// ELIMINATION value and its note links) follow their values.
#pragma once

#include <string>
#include <string_view>

#include "core/op_types.h"
#include "core/table.h"

enum reorder_codes : int {
    reorder_ok = 0,
    reorder_not_permutation = 1,  // the order does not name every member exactly once
    reorder_no_variable = 2,      // a variable the order names is not in the table
};

// Each spec that names values: its variable's values in the order of the
// spec's value names. Specs without value names leave their variable alone.
int reorder_values_by_spec(zt_table& table, const op_record& op);
// Each variable of `reference`: the namesake in `table` gets its values in
// the reference's value order.
int reorder_values_like(zt_table& table, const zt_table& reference);
// The chain in the order of the spec list.
int reorder_vars_by_spec(zt_table& table, const op_record& op);
// The chain in the reference's variable order.
int reorder_vars_like(zt_table& table, const zt_table& reference);
