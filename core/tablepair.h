// How two tables relate: the class of a pair by their nameless variables and
// UNITS, and the one variable along which two tables differ.
#pragma once

#include <optional>
#include <string>

#include <vector>

#include "core/op_types.h"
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

// Structure relations of compare_tables.
enum table_relation : int {
    relation_equal = 0,          // overlay: same variables and values in the same order
    relation_var_order = 1,      // overlay: the variable order differs
    relation_value_order = 2,    // overlay: the value order of some variable differs
    relation_both_orders = 3,    // overlay: both orders differ
    relation_disjoint = 10,      // link: one variable's values are disjoint; 11-13 as 1-3 besides
    relation_disjoint_var_order = 11,
    relation_disjoint_value_order = 12,
    relation_disjoint_both_orders = 13,
    relation_same_values = 21,   // link: no variable differs in its values
    relation_overlap = 31,       // link: one variable differs, its values overlap (or b's are within a's)
    relation_contained = 32,     // link: one variable differs, a's values are a proper subset of b's
    relation_var_count = 90,     // different numbers of variables
    relation_no_namesake = 91,   // a variable of a has no namesake in b
    relation_many_differ = 93,   // more than one variable differs in its values
    relation_unfit = 99,         // a differing variable for an overlay, or another mode
};

// How b's structure relates to a's for a link (mode op_link) or an overlay
// (mode op_overlay; the arithmetic between two tables compares as an
// overlay).
int compare_tables(const zt_table& a, const zt_table& b, int mode);

// 1 when the chain and the spec list differ at some position (another name,
// a named against a nameless entry, or a list that ends before the chain),
// 0 when they agree to the end of the chain.
int var_order_differs(const zt_table& table, const std::vector<var_spec>& specs);

// Class 1 to 6 of two tables; either may be null.
int classify_table_pair(const zt_table* a, const zt_table* b);

// The first variable of `a`, in a's order, whose namesake in `b` lacks one of
// a's values or has another number of values. Returns 1 and sets `name` to
// the name as b holds it (absent for the nameless variable), or 0 when no
// variable differs (`name` untouched). Variables of `a` without namesake in
// `b` are passed over.
int differing_var_name(const zt_table& a, const zt_table& b, std::optional<std::string>& name);
