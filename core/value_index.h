// Finding a variable's values by text or code without a walk per lookup.
//
// A header may name values in as many statements as it has values (a
// VALUENOTE per value, KEYS rows, cell notes), so every lookup of the
// readers goes through an index built once per variable.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/table.h"

// The first value of each key, by a key function of the value (text, code,
// the key of a KEYS row).
class value_index {
public:
    template <class Key>
    void build(const std::vector<zt_value>& values, Key key) {
        first_.clear();
        first_.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (const std::string* k = key(values[i])) first_.emplace(*k, static_cast<int>(i));
        }
    }
    int find(std::string_view key) const {
        auto it = first_.find(key);
        return it == first_.end() ? no_index : it->second;
    }

private:
    std::unordered_map<std::string_view, int> first_;
};

// The indexes of the readers, per variable of a table, built lazily. The
// owner drops a variable's index when its values or codes change, and all of
// them when variables are added.
class value_lookup {
public:
    // First value with this text.
    int by_text(const zt_table& t, int variable, std::string_view text);
    // First value named by a data-note item: its code when it has one, else
    // its text.
    int by_code_or_text(const zt_table& t, int variable, std::string_view item);
    void forget(int variable);
    void clear();

private:
    struct entry {
        bool texts_built = false, items_built = false;
        value_index texts, items;
    };
    std::vector<entry> entries_;
    entry& at(const zt_table& t, int variable);
};
