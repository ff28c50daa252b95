/*
 * Compares two tables' variables and values to decide how the tables can be combined.
 * compare_tables matches the variables by name and relates each pair's value lists through
 * relate_values. It then folds those results into one relation code that depends on the operation
 * mode. classify_table_pair looks only at whether each table has a nameless variable and at their
 * UNITS. differing_var_name finds the first variable whose value sets differ.
 */
#include "core/tablepair.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace {
bool has_nameless(const zt_table& table) { return find_variable(table, std::nullopt) != no_index; }

struct value_relation {
    bool differs = false;
    bool overlaps = false;
    bool contained = false;    // a's values a proper subset of b's
    bool order_differs = false;
};

// b's texts go into a set, and missing counts a's values absent from it. Examples: a {x, y} with b
// {x, y, z} is contained; a {x, w} with b {x, y} overlaps; a {w} with b {x} differs without
// overlap.
value_relation relate_values(const zt_variable& va, const zt_variable& vb) {
    std::unordered_set<std::string_view> texts;
    texts.reserve(vb.values.size());
    for (const auto& v : vb.values) texts.insert(v.text);
    std::size_t missing = 0;
    for (const auto& v : va.values) missing += texts.count(v.text) == 0 ? 1 : 0;
    value_relation r;
    // Position order is compared only when the two lists match in size and texts.
    if (missing == 0 && va.values.size() == vb.values.size()) {
        for (std::size_t i = 0; i < va.values.size(); ++i) {
            if (va.values[i].text != vb.values[i].text) {
                r.order_differs = true;
                break;
            }
        }
    } else if (missing > 0 || va.values.size() >= vb.values.size()) {
        r.differs = true;
        r.overlaps = missing < va.values.size();
    } else {
        r.differs = true;
        r.contained = true;
    }
    return r;
}
}  // namespace

int compare_tables(const zt_table& a, const zt_table& b, int mode) {
    // Every variable of a needs a namesake in b; names compare as optionals, so nameless variables
    // match each other.
    if (a.variables.size() != b.variables.size()) return relation_var_count;
    std::vector<int> namesake(a.variables.size());
    for (std::size_t i = 0; i < a.variables.size(); ++i) {
        namesake[i] = find_variable(b, a.variables[i].name);
        if (namesake[i] == no_index) return relation_no_namesake;
    }
    bool var_order = false;
    for (std::size_t i = 0; i < a.variables.size(); ++i) var_order = var_order || a.variables[i].name != b.variables[i].name;
    bool value_order = false;
    int differing = 0;
    value_relation diff;
    for (std::size_t i = 0; i < a.variables.size(); ++i) {
        const value_relation r = relate_values(a.variables[i], b.variables[static_cast<std::size_t>(namesake[i])]);
        value_order = value_order || r.order_differs;
        if (r.differs) {
            ++differing;
            // Only the last differing variable's relation is kept; with more than one, the result
            // is relation_many_differ anyway.
            diff = r;
        }
    }
    if (differing > 1) return relation_many_differ;
    // One for variable order plus two for value order, giving 0 to 3.
    const int orders = (var_order ? 1 : 0) + (value_order ? 2 : 0);
    // Overlay needs identical value sets and returns only the order code. Link needs exactly one
    // differing variable and returns relation_same_values when none differ. An overlay with a
    // differing variable is unfit.
    if (mode == op_overlay && differing == 0) return orders;
    if (mode == op_link && differing == 1) {
        if (diff.contained) return relation_contained;
        if (diff.overlaps) return relation_overlap;
        return relation_disjoint + orders;
    }
    if (mode == op_link) return relation_same_values;
    return relation_unfit;
}

int var_order_differs(const zt_table& table, const std::vector<var_spec>& specs) {
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        // Specs shorter than the chain count as a different order; specs beyond its end are
        // ignored.
        if (i >= specs.size() || table.variables[i].name != specs[i].name) return 1;
    }
    return 0;
}

int classify_table_pair(const zt_table* a, const zt_table* b) {
    if (a == nullptr) return pair_unfit;
    const bool a_nameless = has_nameless(*a);
    if (b == nullptr) return a_nameless ? pair_constant_nameless : pair_constant;
    const bool b_nameless = has_nameless(*b);
    // Two tables without a nameless variable are classed by their UNITS text; one with a nameless
    // variable and one without cannot be paired.
    if (!a_nameless && !b_nameless) return a->units == b->units ? pair_same_units : pair_other_units;
    if (a_nameless && b_nameless) return pair_both_nameless;
    return pair_unfit;
}

int differing_var_name(const zt_table& a, const zt_table& b, std::optional<std::string>& name) {
    for (const auto& va : a.variables) {
        int ib = find_variable(b, va.name);
        if (ib == no_index) continue;
        const zt_variable& vb = b.variables[static_cast<std::size_t>(ib)];
        // A size difference, or any text of a absent from b, counts; order alone does not. name is
        // left untouched when 0 is returned.
        bool differs = va.values.size() != vb.values.size();
        if (!differs) {
            std::unordered_set<std::string_view> texts;
            texts.reserve(vb.values.size());
            for (const auto& v : vb.values) texts.insert(v.text);
            for (const auto& v : va.values) {
                if (!texts.count(v.text)) {
                    differs = true;
                    break;
                }
            }
        }
        if (differs) {
            name = vb.name;
            return 1;
        }
    }
    return 0;
}
