// How two tables relate: the class of a pair by their nameless variables and
// UNITS, and the one variable along which two tables differ.
#pragma once

#include <optional>
#include <string>

#include "core/table.h"

// Pair classes of classify_table_pair.
enum table_pair_class : int {
    pair_same_units = 1,       // neither has a nameless variable; same UNITS
    pair_other_units = 2,      // neither has a nameless variable; different UNITS
    pair_both_nameless = 3,    // both have a nameless variable
    pair_constant = 4,         // no second table; the first has no nameless variable
    pair_constant_nameless = 5,  // no second table; the first has a nameless variable
    pair_unfit = 6,            // no first table, or only one has a nameless variable
};

// Class 1 to 6 of two tables; either may be null.
int classify_table_pair(const zt_table* a, const zt_table* b);

// The first variable of `a`, in a's order, whose namesake in `b` lacks one of
// a's values or has another number of values. Returns 1 and sets `name` to
// the name as b holds it (absent for the nameless variable), or 0 when no
// variable differs (`name` untouched). Variables of `a` without namesake in
// `b` are passed over.
int differing_var_name(const zt_table& a, const zt_table& b, std::optional<std::string>& name);
