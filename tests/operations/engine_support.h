// Table files for the engine tests: read from text, results written as
// table files and read back with the reader, and the cells a result must
// hold computed from the source's cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/op_types.h"
#include "core/table.h"
#include "core/writer/data_writer.h"
#include "core/writer/header_writer.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace engine_support {

// A header read from a file, the stream standing after "DATA=".
struct opened {
    zt_table table = new_table();
    platform::stream_ptr in;
};

inline opened open_table(const std::string& path) {
    opened o;
    EXPECT_EQ(open_and_read_header(path, o.in, o.table), 0) << path;
    return o;
}

// The table with its cells loaded.
inline zt_table load_table(const std::string& path) {
    opened o = open_table(path);
    if (o.in) {
        EXPECT_EQ(read_data(o.table, *o.in), 0);
    }
    return std::move(o.table);
}

// Writes a table with its cells as a table file.
inline void save_table(zt_table& table, const std::string& path) {
    auto out = platform::stream::open(path, "w");
    ASSERT_TRUE(out);
    ASSERT_EQ(write_header(table, *out, plain_write_options(table)), 0);
    std::int64_t cells = count_cells(table);
    ASSERT_EQ(write_data(nullptr, *out, table, cells, 1, max_precision(table), heading_cells(table), 0, 0,
                         plain_write_options(table)), 0);
    ASSERT_TRUE(out->close());
}

// The spec of a named variable, with its chosen values (none: all of them).
inline var_spec spec(const char* name, std::vector<std::string> values = {}) {
    var_spec s;
    s.name = name;
    s.values = std::move(values);
    return s;
}

inline std::vector<std::string> texts(const zt_variable& v) {
    std::vector<std::string> out;
    for (const auto& value : v.values) out.push_back(value.text);
    return out;
}

// The source value positions that feed each position of a result
// variable (an eliminated variable has one position fed by all values, or
// by its ELIMINATION value alone).
using feeds = std::vector<std::vector<int>>;

inline feeds each_of(std::vector<int> positions) {
    feeds f;
    for (int p : positions) f.push_back({p});
    return f;
}
inline feeds all_in_one(int count) {
    std::vector<int> all;
    for (int i = 0; i < count; ++i) all.push_back(i);
    return {all};
}

// The sum of cells as a table's arithmetic gives it: numbers add; markers
// of one level keep it, of several levels give ".......".
inline double expected_sum(const std::vector<double>& cells) {
    double sum = 0;
    int level = 0;
    bool mixed = false;
    for (double c : cells) {
        if (c > -1e19) {
            sum += c;
            continue;
        }
        int k = 0;
        for (int j = 0; j < 7; ++j) {
            if (c == marker_values[j]) k = j + 1;
        }
        if (level != 0 && k != level) mixed = true;
        level = k;
    }
    if (level == 0) return sum;
    return mixed ? marker_values[6] : marker_values[level - 1];
}

// Every cell of the result, in its layout order, from the source cells:
// one feeds list per source variable in chain order; a variable the
// result lacks has one position.
inline std::vector<double> expected_cells(const zt_table& source, const std::vector<feeds>& by_variable) {
    const std::size_t n = source.variables.size();
    std::vector<std::int64_t> stride(n, 1);
    for (std::size_t k = n; k-- > 1;) stride[k - 1] = stride[k] * static_cast<std::int64_t>(source.variables[k].values.size());
    std::vector<double> out;
    std::vector<std::size_t> at(n, 0);
    while (true) {
        // All source positions of this result cell.
        std::vector<std::int64_t> positions{0};
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<std::int64_t> next;
            for (std::int64_t base : positions) {
                for (int p : by_variable[k][at[k]]) next.push_back(base + stride[k] * p);
            }
            positions = std::move(next);
        }
        std::vector<double> cells;
        for (std::int64_t p : positions) cells.push_back(source.data[p]);
        out.push_back(expected_sum(cells));
        bool wrapped = true;
        for (std::size_t k = n; k-- > 0;) {
            if (++at[k] < by_variable[k].size()) {
                wrapped = false;
                break;
            }
            at[k] = 0;
        }
        if (wrapped) return out;
    }
}

inline std::vector<double> cells_of(const zt_table& t) {
    return std::vector<double>(t.data, t.data + count_cells(t));
}

}  // namespace engine_support
