/*
 * Each reorder first works out a permutation as a list of old positions in their new order, then
 * moves the members with it. value_permutation and var_permutation do the matching and return an
 * empty list to refuse; the public functions check every list before applying any, so a refused
 * call leaves the table as it was. apply_value_order re-points the ELIMINATION value and the three
 * note-link lists, and apply_var_order keeps the first heading variable.
 */
#include "operations/reorder.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tablepair.h"
#include "operations/oprecord.h"

namespace {

// The positions, in `texts` order, of the variable's values: each text takes
// the first value of that text not taken yet. Empty when the texts do not
// name every value exactly once.
template <class Texts, class TextOf>
std::vector<int> value_permutation(const zt_variable& v, const Texts& texts, TextOf text_of) {
    // Equal counts, and each text taking a distinct untaken value, make the result a permutation.
    // Two empty lists also give an empty result, so callers weigh emptiness against the value
    // count.
    if (texts.size() != v.values.size()) return {};
    std::unordered_map<std::string_view, std::vector<int>> free;
    free.reserve(v.values.size());
    // Indices are pushed last to first, so back() is a text's lowest untaken position. Example:
    // values A,B,A and texts A,A,B give A:[2,0] and B:[1], and the texts take 0, 2, 1.
    for (std::size_t i = v.values.size(); i-- > 0;) free[v.values[i].text].push_back(static_cast<int>(i));
    std::vector<int> order;
    order.reserve(texts.size());
    for (const auto& t : texts) {
        auto found = free.find(text_of(t));
        // A text that names no value, or that names a value more often than the variable holds it,
        // refuses the whole order.
        if (found == free.end() || found->second.empty()) return {};
        order.push_back(found->second.back());
        found->second.pop_back();
    }
    return order;
}

// Maps each link's old value position through new_place. A negative or out-of-range position is
// left as it is.
void remap_links(std::vector<cellnote_link>& links, const std::vector<int>& new_place) {
    for (auto& link : links) {
        if (link.value >= 0 && static_cast<std::size_t>(link.value) < new_place.size()) {
            link.value = new_place[static_cast<std::size_t>(link.value)];
        }
    }
}

// Moves the values into `order` (old positions in their new order).
void apply_value_order(zt_variable& v, const std::vector<int>& order) {
    // new_place is the inverse of order. Example: order 2,0,1 gives new_place 1,2,0, so old value
    // 2 now sits first. order must be a permutation of every value position, as value_permutation
    // gives.
    std::vector<int> new_place(order.size());
    std::vector<zt_value> values;
    values.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        new_place[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        values.push_back(std::move(v.values[static_cast<std::size_t>(order[i])]));
    }
    v.values = std::move(values);
    if (v.elimination_value >= 0 && static_cast<std::size_t>(v.elimination_value) < new_place.size()) {
        v.elimination_value = new_place[static_cast<std::size_t>(v.elimination_value)];
    }
    remap_links(v.cellnotex_links, new_place);
    remap_links(v.cellnote_links, new_place);
    remap_links(v.datanote_links, new_place);
}

// The chain positions in `names` order, each name taking the first variable
// of that name not taken yet; empty when not every variable is named once.
template <class Names, class NameOf>
std::vector<int> var_permutation(const zt_table& table, const Names& names, NameOf name_of) {
    // Names are compared as optionals, so an absent name matches only a nameless variable.
    // Duplicate names are taken in chain order.
    if (names.size() != table.variables.size()) return {};
    std::vector<char> taken(table.variables.size(), 0);
    std::vector<int> order;
    order.reserve(names.size());
    for (const auto& n : names) {
        const std::optional<std::string>& name = name_of(n);
        int found = no_index;
        for (std::size_t i = 0; i < table.variables.size(); ++i) {
            if (!taken[i] && table.variables[i].name == name) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found == no_index) return {};
        taken[static_cast<std::size_t>(found)] = 1;
        order.push_back(found);
    }
    return order;
}

void apply_var_order(zt_table& table, const std::vector<int>& order) {
    std::vector<zt_variable> chain;
    chain.reserve(order.size());
    int heading = no_index;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // first_heading follows its variable. A table without one keeps no_index, since no order
        // entry equals it.
        if (order[i] == table.first_heading) heading = static_cast<int>(i);
        chain.push_back(std::move(table.variables[static_cast<std::size_t>(order[i])]));
    }
    table.variables = std::move(chain);
    table.first_heading = heading;
}

}  // namespace

int reorder_values_by_spec(zt_table& table, const op_record& op) {
    std::vector<std::pair<int, std::vector<int>>> moves;
    for (const auto& spec : op.specs) {
        // Skipping specs that have no value names means an empty permutation below can only be a
        // refusal.
        if (spec.values.empty()) continue;
        const int v = find_variable(table, spec.name);
        if (v == no_index) return reorder_no_variable;
        std::vector<int> order = value_permutation(table.variables[static_cast<std::size_t>(v)], spec.values,
                                                   [](const std::string& t) -> std::string_view { return t; });
        if (order.empty()) return reorder_not_permutation;
        moves.emplace_back(v, std::move(order));
    }
    // Moves happen only after every spec has passed, so a refusal partway through changes nothing.
    for (const auto& [v, order] : moves) apply_value_order(table.variables[static_cast<std::size_t>(v)], order);
    return reorder_ok;
}

int reorder_values_like(zt_table& table, const zt_table& reference) {
    std::vector<std::pair<int, std::vector<int>>> moves;
    for (const auto& rv : reference.variables) {
        const int v = find_variable(table, rv.name);
        if (v == no_index) return reorder_no_variable;
        const zt_variable& tv = table.variables[static_cast<std::size_t>(v)];
        std::vector<int> order =
            value_permutation(tv, rv.values, [](const zt_value& value) -> std::string_view { return value.text; });
        // An empty list is accepted only for a variable with no values, where applying it moves
        // nothing.
        if (order.empty() && !tv.values.empty()) return reorder_not_permutation;
        moves.emplace_back(v, std::move(order));
    }
    for (const auto& [v, order] : moves) apply_value_order(table.variables[static_cast<std::size_t>(v)], order);
    return reorder_ok;
}

int reorder_vars_by_spec(zt_table& table, const op_record& op) {
    std::vector<int> order =
        var_permutation(table, op.specs, [](const var_spec& s) -> const std::optional<std::string>& { return s.name; });
    // A name that is missing from the chain also gives reorder_not_permutation here, never
    // reorder_no_variable.
    if (order.empty() && !table.variables.empty()) return reorder_not_permutation;
    apply_var_order(table, order);
    return reorder_ok;
}

int reorder_vars_like(zt_table& table, const zt_table& reference) {
    std::vector<int> order = var_permutation(
        table, reference.variables, [](const zt_variable& v) -> const std::optional<std::string>& { return v.name; });
    if (order.empty() && !table.variables.empty()) return reorder_not_permutation;
    apply_var_order(table, order);
    return reorder_ok;
}
