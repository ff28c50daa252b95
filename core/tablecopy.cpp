#include "core/tablecopy.h"

std::int64_t set_strides(zt_table& table, int from) {
    std::int64_t product = 1;
    for (int i = static_cast<int>(table.variables.size()) - 1; i >= from && i >= 0; --i) {
        auto& v = table.variables[static_cast<std::size_t>(i)];
        v.stride = static_cast<int>(product);
        product *= v.value_count;
        // Beyond this the product no longer fits a cell position; callers
        // refuse such tables, and saturating keeps the product meaningful.
        if (product > INT64_C(1) << 40) product = INT64_C(1) << 40;
    }
    return product;
}

std::int64_t count_cells(const zt_table& table, int from) {
    std::int64_t product = 1;
    for (std::size_t i = from < 0 ? 0 : static_cast<std::size_t>(from); i < table.variables.size(); ++i) {
        product *= table.variables[i].value_count;
        if (product > INT64_C(1) << 40) product = INT64_C(1) << 40;
    }
    return product;
}

int number_values(zt_table& table) {
    for (auto& v : table.variables) {
        for (std::size_t i = 0; i < v.values.size(); ++i) v.values[i].index = static_cast<int>(i);
    }
    return 0;
}
