// Structure derivations: the variables and values of an operation's result,
// built from its source table(s) without changing them.
//
// A derived table is a new table with one fresh contents record and the
// derived variables in chain order; it has no header field, no cells and no
// first HEADING variable (copy_table_header sets them). Every copied value
// keeps its index, its position in the source variable (number_values), so
// that a cell walk over the derived table finds the source cell of each
// value. Variables match a name when both are nameless or both names are
// equal; values match by exact text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/op_types.h"
#include "core/table.h"

// --- Variable derivations -------------------------------------------------
// The value-filtering forms copy name, aggregation name, stride, longest
// value, prestext, double column, DOMAIN, MAP, VARIABLE-TYPE, partitions and
// NOTE(/NOTEX(; set the value count to the values kept and re-point the
// ELIMINATION value. They carry no hierarchy, ELIMINATION=YES flag, keys
// mode, time flag or note links. The two-variable forms take these fields
// from their second variable.

// For each text of the spec, in spec order, the first value with that text.
zt_variable clone_var_spec_order(const zt_variable& variable, const var_spec& spec);
// The values, in their own order, that match the spec's texts met in turn.
zt_variable clone_var_selected(const zt_variable& variable, const var_spec& spec);
// The values except those matched as in clone_var_selected.
zt_variable clone_var_unselected(const zt_variable& variable, const var_spec& spec);
// b's values found, in order, for a's values in turn.
zt_variable clone_var_common(const zt_variable& a, const zt_variable& b);
// b's values whose text occurs anywhere among a's values.
zt_variable clone_var_common_any(const zt_variable& a, const zt_variable& b);
// b's values except those matched in order against a's values.
zt_variable clone_var_missing(const zt_variable& a, const zt_variable& b);

// --- Table derivations ----------------------------------------------------

// Every variable cloned; the spec's variable gets a new value `text` at its end.
zt_table table_add_value(const zt_table& table, const var_spec& spec, std::string_view text);
// As table_add_value, the new value right after the one whose text is the
// spec's last value text (at the end when the variable has no such value).
zt_table table_insert_value(const zt_table& table, const var_spec& spec, std::string_view text);
// The spec's variable becomes one value: the spec's first value text, or
// "dummy", addressing the variable's first position.
zt_table table_collapse_vars(const zt_table& table, const var_spec& spec);
// Every variable becomes one value "dummy" addressing the value its spec (one
// per variable, in chain order) names first.
zt_table table_collapse_vars2(const zt_table& table, const std::vector<var_spec>& specs);
// Every variable except the spec's.
zt_table table_drop_var(const zt_table& table, const var_spec& spec);
// Walking the specs along the chain: a variable matching the current spec is
// derived by the spec (when it names values), the others are cloned.
zt_table table_order_values(const zt_table& table, const std::vector<var_spec>& specs);
zt_table table_select_values(const zt_table& table, const std::vector<var_spec>& specs);
zt_table table_remove_values(const zt_table& table, const std::vector<var_spec>& specs);
// Variable by variable over two chains: common, common_any, and pair (common
// when the value counts agree, else missing). Chains of different lengths
// are walked as far as the shorter one goes.
zt_table table_common_values(const zt_table& a, const zt_table& b);
zt_table table_common_values_any(const zt_table& a, const zt_table& b);
zt_table table_pair_values(const zt_table& a, const zt_table& b);

// --- Derivations in place -------------------------------------------------

// Appends a value `text` (no code, PRECISION 0) to the variable `name`;
// nothing when there is none. Returns 0.
int add_value(zt_table& table, const std::optional<std::string>& name, std::string_view text);
// Appends copies of all of the source's values to the target. Returns 0.
int append_values(zt_variable& target, const zt_variable& source);
// Inserts a new variable `name` (no values, PRESTEXT 1) right before the
// variable that `before` names; nothing when there is none. The first
// HEADING variable stays the same variable, so a variable inserted before it
// belongs to the STUB. Returns 0.
int insert_variable(zt_table& table, const std::optional<std::string>& name, const var_spec& before);
