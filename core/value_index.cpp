/*
 * Lookups of a table's values by text or by code, one entry per variable. Each entry holds two
 * separate indexes, each built on its first lookup and kept until forget or clear drops it.
 */
#include "core/value_index.h"

value_lookup::entry& value_lookup::at(const zt_table& t, int variable) {
    // Grows the entries to the table's variable count and never shrinks them; the callers check
    // the variable's range before this.
    if (entries_.size() < t.variables.size()) entries_.resize(t.variables.size());
    return entries_[static_cast<std::size_t>(variable)];
}

int value_lookup::by_text(const zt_table& t, int variable, std::string_view text) {
    if (variable < 0 || static_cast<std::size_t>(variable) >= t.variables.size()) return no_index;
    entry& e = at(t, variable);
    if (!e.texts_built) {
        // The index holds views into the values' own strings, so it goes stale once those strings
        // change or move.
        e.texts.build(t.variables[static_cast<std::size_t>(variable)].values, [](const zt_value& v) { return &v.text; });
        e.texts_built = true;
    }
    return e.texts.find(text);
}

int value_lookup::by_code_or_text(const zt_table& t, int variable, std::string_view item) {
    if (variable < 0 || static_cast<std::size_t>(variable) >= t.variables.size()) return no_index;
    entry& e = at(t, variable);
    if (!e.items_built) {
        e.items.build(t.variables[static_cast<std::size_t>(variable)].values,
                      [](const zt_value& v) { return v.code ? &*v.code : &v.text; });
        e.items_built = true;
    }
    return e.items.find(item);
}

void value_lookup::forget(int variable) {
    if (variable >= 0 && static_cast<std::size_t>(variable) < entries_.size()) {
        // A fresh entry clears both built flags, so the next lookup rebuilds that index.
        entries_[static_cast<std::size_t>(variable)] = entry{};
    }
}

void value_lookup::clear() { entries_.clear(); }
