// Small variables for the tests of the table core, and their value texts
// read back.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/table.h"

namespace testing_support {

// A variable with one value per text (nothing but the text set) and its
// value count.
inline zt_variable make_var(std::optional<std::string> name, const std::vector<std::string>& texts) {
    zt_variable v;
    v.name = std::move(name);
    for (const auto& t : texts) {
        zt_value value;
        value.text = t;
        v.values.push_back(std::move(value));
    }
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

inline std::vector<std::string> texts_of(const zt_variable& v) {
    std::vector<std::string> out;
    for (const auto& value : v.values) out.push_back(value.text);
    return out;
}

}  // namespace testing_support
