/*
 * Builds the variable chains of operation results from source tables without touching the sources,
 * along with a few edits made in place. Value filters start from variable_shell, push clone_value
 * copies and end in finish_filtered, which fixes the count and re-points the ELIMINATION value.
 * The table forms reach them through by_spec_walk (specs consumed in chain order), pairwise (two
 * chains matched by position) or with_values_added. The add, collapse, drop and remove forms clone
 * unmatched variables with their elimination field. add_value, append_values and insert_variable
 * change a table or variable directly and return 0 on every path.
 */
#include "core/derive.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/tablecopy.h"

namespace {

// Optional equality, so two nameless variables match each other, but a nameless one never matches
// a named one.
bool matches(const zt_variable& variable, const std::optional<std::string>& name) { return variable.name == name; }

zt_value new_value(std::string_view text) {
    zt_value value;
    value.text = std::string(text);
    return value;
}

// A value-filtering derivation starts from variable_shell of its source,
// adds the values it keeps and ends here.
zt_variable finish_filtered(const zt_variable& source, zt_variable copy) {
    // The count is taken from the values actually pushed, so this must run after the last of them.
    copy.value_count = static_cast<int>(copy.values.size());
    relink_var_elimination(source, copy);
    return copy;
}

zt_variable clone_keeping_elimination(const zt_variable& v) {
    zt_variable copy = clone_variable(v);
    // clone_variable is followed by an explicit copy of elimination, so the forms that call
    // clone_variable alone leave that field out.
    copy.elimination = v.elimination;
    return copy;
}

// One value standing for a whole variable: the fields a collapse carries.
zt_variable collapsed_shell(const zt_variable& v, std::string_view text, int index) {
    // The copy starts empty: only the listed fields are carried, and the single value's index
    // addresses the source position that the collapse keeps.
    zt_variable copy;
    copy.name = v.name;
    copy.value_count = 1;
    copy.stride = v.stride;
    copy.prestext = v.prestext;
    copy.double_column = v.double_column;
    zt_value value = new_value(text);
    value.index = index;
    copy.values.push_back(std::move(value));
    return copy;
}

int first_with_text(const zt_variable& v, std::string_view text) {
    // With repeated texts the earliest position wins; no_index means no value has the text.
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        if (v.values[i].text == text) return static_cast<int>(i);
    }
    return no_index;
}

zt_table with_values_added(const zt_table& table, const var_spec& spec, std::string_view text, bool after_last) {
    zt_table result = new_table();
    result.variables.reserve(table.variables.size());
    for (const auto& v : table.variables) {
        if (!matches(v, spec.name)) {
            result.variables.push_back(clone_keeping_elimination(v));
            continue;
        }
        zt_variable copy = clone_variable(v);
        // The new value goes at the end unless after_last finds the spec's last text. With values
        // A, B, C and a last text of "B", at is 2, giving A, B, new, C, and an ELIMINATION value
        // at 2 (C) moves to 3.
        std::size_t at = copy.values.size();
        if (after_last && !spec.values.empty()) {
            int i = first_with_text(copy, spec.values.back());
            if (i != no_index) at = static_cast<std::size_t>(i) + 1;
        }
        copy.values.insert(copy.values.begin() + static_cast<std::ptrdiff_t>(at), new_value(text));
        // An ELIMINATION value after the insertion point moved one place on.
        if (copy.elimination_value != no_index && copy.elimination_value >= static_cast<int>(at)) {
            ++copy.elimination_value;
        }
        ++copy.value_count;
        result.variables.push_back(std::move(copy));
    }
    return result;
}

using variable_derivation = zt_variable (*)(const zt_variable&, const var_spec&);

zt_table by_spec_walk(const zt_table& table, const std::vector<var_spec>& specs, variable_derivation derive,
                      bool unmatched_keep_elimination) {
    zt_table result = new_table();
    result.variables.reserve(table.variables.size());
    std::size_t s = 0;
    for (const auto& v : table.variables) {
        // Specs are consumed only in chain order. With specs X, Y over a chain Y, X, the variable
        // X uses spec 0, and Y is cloned as it stands because its spec is never reached.
        if (s < specs.size() && matches(v, specs[s].name)) {
            const var_spec& spec = specs[s++];
            // A spec that names no values leaves its variable cloned as it is, though the spec is
            // still used up.
            result.variables.push_back(spec.values.empty() ? clone_variable(v) : derive(v, spec));
        } else {
            result.variables.push_back(unmatched_keep_elimination ? clone_keeping_elimination(v) : clone_variable(v));
        }
    }
    return result;
}

using pair_derivation = zt_variable (*)(const zt_variable&, const zt_variable&);

zt_table pairwise(const zt_table& a, const zt_table& b, pair_derivation derive) {
    zt_table result = new_table();
    // Variables are paired by position, not by name, and the extra variables of the longer chain
    // are dropped.
    const std::size_t n = std::min(a.variables.size(), b.variables.size());
    result.variables.reserve(n);
    for (std::size_t i = 0; i < n; ++i) result.variables.push_back(derive(a.variables[i], b.variables[i]));
    return result;
}

zt_variable pair_values(const zt_variable& a, const zt_variable& b) {
    return a.values.size() == b.values.size() ? clone_var_common(a, b) : clone_var_missing(a, b);
}

}  // namespace

zt_variable clone_var_spec_order(const zt_variable& variable, const var_spec& spec) {
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(variable.values.size());
    // emplace keeps the first position of a repeated text. The keys point into the variable's own
    // strings, which outlive the map.
    for (std::size_t i = 0; i < variable.values.size(); ++i) first.emplace(variable.values[i].text, i);
    zt_variable copy = variable_shell(variable);
    // Texts with no value are skipped, and a repeated spec text copies the same value again.
    // Values A, B, A with spec B, A, C give B and then the first A.
    for (const auto& text : spec.values) {
        auto found = first.find(text);
        if (found != first.end()) copy.values.push_back(clone_value(variable.values[found->second]));
    }
    return finish_filtered(variable, std::move(copy));
}

zt_variable clone_var_selected(const zt_variable& variable, const var_spec& spec) {
    zt_variable copy = variable_shell(variable);
    std::size_t next = 0;
    for (const auto& value : variable.values) {
        // Matching is greedy and in order, so a spec text that comes later in the variable than
        // the next one blocks the rest. Values A, B, C with spec C, A keep only C.
        if (next < spec.values.size() && value.text == spec.values[next]) {
            copy.values.push_back(clone_value(value));
            ++next;
        }
    }
    return finish_filtered(variable, std::move(copy));
}

zt_variable clone_var_unselected(const zt_variable& variable, const var_spec& spec) {
    zt_variable copy = variable_shell(variable);
    std::size_t next = 0;
    for (const auto& value : variable.values) {
        // The same walk as clone_var_selected, keeping the complement: values A, B, C with spec C,
        // A keep A and B.
        if (next < spec.values.size() && value.text == spec.values[next]) {
            ++next;
        } else {
            copy.values.push_back(clone_value(value));
        }
    }
    return finish_filtered(variable, std::move(copy));
}

zt_variable clone_var_common(const zt_variable& a, const zt_variable& b) {
    // Each of a's values is searched in b from just after the last match, so
    // positions of every b text (ascending) make each search one lookup.
    std::unordered_map<std::string_view, std::vector<std::size_t>> positions;
    positions.reserve(b.values.size());
    for (std::size_t i = 0; i < b.values.size(); ++i) positions[b.values[i].text].push_back(i);
    zt_variable copy = variable_shell(b);
    std::size_t from = 0;
    for (const auto& value : a.values) {
        if (from >= b.values.size()) break;
        auto found = positions.find(value.text);
        if (found == positions.end()) continue;
        // lower_bound finds b's first occurrence of the text at or after `from`. With a = X, Y, X
        // and b = Y, X, X, the result is b's positions 1 and 2, and Y is skipped because its only
        // position, 0, comes before `from`.
        auto p = std::lower_bound(found->second.begin(), found->second.end(), from);
        if (p == found->second.end()) continue;
        copy.values.push_back(clone_value(b.values[*p]));
        from = *p + 1;
    }
    return finish_filtered(b, std::move(copy));
}

zt_variable clone_var_common_any(const zt_variable& a, const zt_variable& b) {
    std::unordered_set<std::string_view> texts;
    texts.reserve(a.values.size());
    for (const auto& value : a.values) texts.insert(value.text);
    zt_variable copy = variable_shell(b);
    for (const auto& value : b.values) {
        // The result follows b's order and keeps every one of b's duplicates of a shared text.
        if (texts.count(value.text)) copy.values.push_back(clone_value(value));
    }
    return finish_filtered(b, std::move(copy));
}

zt_variable clone_var_missing(const zt_variable& a, const zt_variable& b) {
    zt_variable copy = variable_shell(b);
    std::size_t next = 0;
    for (const auto& value : b.values) {
        // a's values are consumed in order as b matches them. With a = A, C and b = A, B, C, only
        // B remains.
        if (next < a.values.size() && value.text == a.values[next].text) {
            ++next;
        } else {
            copy.values.push_back(clone_value(value));
        }
    }
    return finish_filtered(b, std::move(copy));
}

zt_table table_add_value(const zt_table& table, const var_spec& spec, std::string_view text) {
    return with_values_added(table, spec, text, false);
}

zt_table table_insert_value(const zt_table& table, const var_spec& spec, std::string_view text) {
    return with_values_added(table, spec, text, true);
}

zt_table table_collapse_vars(const zt_table& table, const var_spec& spec) {
    zt_table result = new_table();
    result.variables.reserve(table.variables.size());
    for (const auto& v : table.variables) {
        // Every variable carrying the spec's name collapses, each to index 0.
        if (matches(v, spec.name)) {
            const std::string_view text = spec.values.empty() ? std::string_view("dummy") : spec.values.front();
            result.variables.push_back(collapsed_shell(v, text, 0));
        } else {
            result.variables.push_back(clone_keeping_elimination(v));
        }
    }
    return result;
}

zt_table table_collapse_vars2(const zt_table& table, const std::vector<var_spec>& specs) {
    zt_table result = new_table();
    result.variables.reserve(table.variables.size());
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        const zt_variable& v = table.variables[i];
        // A spec that names no value of the variable addresses its first position.
        int index = 0;
        // Specs are taken by chain position, not by name. The value's stored index is used rather
        // than its position, and variables beyond the specs address index 0.
        if (i < specs.size() && !specs[i].values.empty()) {
            int k = first_with_text(v, specs[i].values.front());
            if (k != no_index) index = v.values[static_cast<std::size_t>(k)].index;
        }
        result.variables.push_back(collapsed_shell(v, "dummy", index));
    }
    return result;
}

zt_table table_drop_var(const zt_table& table, const var_spec& spec) {
    zt_table result = new_table();
    result.variables.reserve(table.variables.size());
    for (const auto& v : table.variables) {
        // Every variable with the spec's name is left out, not just the first one.
        if (!matches(v, spec.name)) result.variables.push_back(clone_keeping_elimination(v));
    }
    return result;
}

zt_table table_order_values(const zt_table& table, const std::vector<var_spec>& specs) {
    return by_spec_walk(table, specs, clone_var_spec_order, false);
}

zt_table table_select_values(const zt_table& table, const std::vector<var_spec>& specs) {
    return by_spec_walk(table, specs, clone_var_selected, false);
}

zt_table table_remove_values(const zt_table& table, const std::vector<var_spec>& specs) {
    return by_spec_walk(table, specs, clone_var_unselected, true);
}

zt_table table_common_values(const zt_table& a, const zt_table& b) { return pairwise(a, b, clone_var_common); }

zt_table table_common_values_any(const zt_table& a, const zt_table& b) {
    return pairwise(a, b, clone_var_common_any);
}

zt_table table_pair_values(const zt_table& a, const zt_table& b) { return pairwise(a, b, pair_values); }

int add_value(zt_table& table, const std::optional<std::string>& name, std::string_view text) {
    // find_variable picks the variable, and the count is raised together with the value list so
    // the two stay equal.
    int i = find_variable(table, name);
    if (i == no_index) return 0;
    zt_variable& v = table.variables[static_cast<std::size_t>(i)];
    v.values.push_back(new_value(text));
    ++v.value_count;
    return 0;
}

int append_values(zt_variable& target, const zt_variable& source) {
    std::vector<zt_value> copies;
    copies.reserve(source.values.size());
    // All copies are made before the insert, so passing a variable as both target and source
    // doubles its values.
    for (const auto& value : source.values) copies.push_back(clone_value(value));
    target.value_count += static_cast<int>(copies.size());
    target.values.insert(target.values.end(), std::make_move_iterator(copies.begin()),
                         std::make_move_iterator(copies.end()));
    return 0;
}

int insert_variable(zt_table& table, const std::optional<std::string>& name, const var_spec& before) {
    int at = find_variable(table, before.name);
    if (at == no_index) return 0;
    zt_variable v;
    v.name = name;
    v.prestext = 1;
    table.variables.insert(table.variables.begin() + at, std::move(v));
    // The first HEADING variable is an index: keep it on the same variable.
    if (table.first_heading != no_index && at <= table.first_heading) ++table.first_heading;
    return 0;
}
