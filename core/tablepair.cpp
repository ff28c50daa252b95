#include "core/tablepair.h"

#include <string_view>
#include <unordered_set>

namespace {
bool has_nameless(const zt_table& table) { return find_variable(table, std::nullopt) != no_index; }
}  // namespace

int classify_table_pair(const zt_table* a, const zt_table* b) {
    if (a == nullptr) return pair_unfit;
    const bool a_nameless = has_nameless(*a);
    if (b == nullptr) return a_nameless ? pair_constant_nameless : pair_constant;
    const bool b_nameless = has_nameless(*b);
    if (!a_nameless && !b_nameless) return a->units == b->units ? pair_same_units : pair_other_units;
    if (a_nameless && b_nameless) return pair_both_nameless;
    return pair_unfit;
}

int differing_var_name(const zt_table& a, const zt_table& b, std::optional<std::string>& name) {
    for (const auto& va : a.variables) {
        int ib = find_variable(b, va.name);
        if (ib == no_index) continue;
        const zt_variable& vb = b.variables[static_cast<std::size_t>(ib)];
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
