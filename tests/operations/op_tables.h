// Small loaded tables for the tests of the operations, their cells looked
// up by value texts, the notes of a table in a readable form, and a result
// written as a table file and read back by the header reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/op_types.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/tablecopy.h"
#include "core/writer/data_writer.h"
#include "core/writer/header_writer.h"
#include "support/table_builders.h"
#include "support/test_support.h"

namespace op_tables {

using testing_support::make_var;

inline constexpr double m1 = -1e19;  // "."
inline constexpr double m2 = -1e20;  // ".."
inline constexpr double m3 = -1e21;  // "..."
inline constexpr double m7 = -1e25;  // "......."
inline constexpr double nil = nil_marker;

// A table with its cells loaded: the variables in chain order, the first
// `stubs` of them STUB, the cells in cell-position order.
inline zt_table loaded(std::vector<zt_variable> vars, int stubs, const std::vector<double>& cells,
                       const std::string& units = "persons", int decimals = 0) {
    zt_table t = new_table();
    t.matrix = "M1";
    t.subject_area = "Area";
    t.subject_code = "AR";
    t.title = {"A table"};
    t.contents = "Contents";
    t.units = units;
    t.decimals = decimals;
    t.variables = std::move(vars);
    t.first_heading = stubs < static_cast<int>(t.variables.size()) ? stubs : no_index;
    count_values(t);
    number_values(t);
    set_strides(t);
    EXPECT_EQ(allocate_cells(t), 0);
    EXPECT_EQ(static_cast<std::size_t>(count_cells(t)), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) t.data[i] = cells[i];
    return t;
}

inline int value_at(const zt_variable& v, const std::string& text) {
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        if (v.values[i].text == text) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no value " << text << " in " << variable_label(v);
    return 0;
}

// The cell at the values with these texts, one per variable in chain order;
// positions follow the chain, the last variable fastest.
inline double cell(const zt_table& t, const std::vector<std::string>& texts) {
    std::int64_t position = 0;
    for (std::size_t i = 0; i < t.variables.size(); ++i) {
        position = position * static_cast<std::int64_t>(t.variables[i].values.size()) +
                   value_at(t.variables[i], texts.at(i));
    }
    return t.data[position];
}

// The cell at the values named per variable (the nameless variable under "").
inline double cell_by_name(const zt_table& t, const std::map<std::string, std::string>& at) {
    std::vector<std::string> texts;
    for (const auto& v : t.variables) texts.push_back(at.at(v.name.value_or("")));
    return cell(t, texts);
}

// Calls f with the value texts and the cell, for every cell of the table.
inline void each_cell(const zt_table& t, const std::function<void(const std::vector<std::string>&, double)>& f) {
    std::vector<std::size_t> at(t.variables.size(), 0);
    const std::int64_t count = count_cells(t);
    for (std::int64_t k = 0; k < count; ++k) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < at.size(); ++i) texts.push_back(t.variables[i].values[at[i]].text);
        f(texts, t.data[k]);
        for (std::size_t i = at.size(); i-- > 0;) {
            if (++at[i] < t.variables[i].values.size()) break;
            at[i] = 0;
        }
    }
}

inline std::string joined(const std::vector<std::string>& texts) {
    std::string s;
    for (const auto& t : texts) s += (s.empty() ? "" : "|") + t;
    return s;
}

inline std::vector<std::string> texts(const zt_table& t, const std::optional<std::string>& name) {
    const int v = find_variable(t, name);
    if (v == no_index) return {};
    return testing_support::texts_of(t.variables[static_cast<std::size_t>(v)]);
}

inline std::vector<std::string> names(const zt_table& t) {
    std::vector<std::string> out;
    for (const auto& v : t.variables) out.push_back(v.name.value_or("(nameless)"));
    return out;
}

enum class note_list { cellnote, cellnotex, datanote };

// The notes of one list as "value|value|...=text", "*" for every value,
// after checking that every variable holds one link per text.
inline std::vector<std::string> notes(const zt_table& t, note_list which) {
    const text_list& texts = which == note_list::cellnote    ? t.cellnote_texts
                             : which == note_list::cellnotex ? t.cellnotex_texts
                                                             : t.datanote_symbols;
    auto links_of = [&](const zt_variable& v) -> const std::vector<cellnote_link>& {
        return which == note_list::cellnote    ? v.cellnote_links
               : which == note_list::cellnotex ? v.cellnotex_links
                                               : v.datanote_links;
    };
    std::vector<std::string> out;
    for (const auto& v : t.variables) {
        EXPECT_EQ(links_of(v).size(), texts.size()) << variable_label(v);
        if (links_of(v).size() != texts.size()) return out;
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::vector<std::string> items;
        for (const auto& v : t.variables) {
            const int value = links_of(v)[k].value;
            items.push_back(value == no_index ? std::string("*") : v.values.at(static_cast<std::size_t>(value)).text);
        }
        out.push_back(joined(items) + "=" + texts[k]);
    }
    return out;
}

// Appends a note to one list: one item per variable in chain order, "*"
// for every value.
inline void add_note(zt_table& t, note_list which, const std::vector<std::string>& items, const std::string& text) {
    for (std::size_t i = 0; i < t.variables.size(); ++i) {
        zt_variable& v = t.variables[i];
        const int value = items.at(i) == "*" ? no_index : value_at(v, items[i]);
        auto& links = which == note_list::cellnote    ? v.cellnote_links
                      : which == note_list::cellnotex ? v.cellnotex_links
                                                      : v.datanote_links;
        links.push_back(cellnote_link{value});
    }
    (which == note_list::cellnote    ? t.cellnote_texts
     : which == note_list::cellnotex ? t.cellnotex_texts
                                     : t.datanote_symbols)
        .push_back(text);
}

// An operation on one variable (by default "region") with these value names.
inline op_record op_of(int code, char mode, std::vector<std::string> values, std::string new_text = "new",
                       float constant = 0, int decimals = 0, std::optional<std::string> name = "region") {
    op_record op;
    op.code = code;
    op.mode = mode;
    op.constant = constant;
    op.constant_decimals = decimals;
    var_spec spec;
    spec.name = std::move(name);
    spec.values = std::move(values);
    op.specs.push_back(std::move(spec));
    op.new_text = std::move(new_text);
    return op;
}

// The table written as a table file (header and cells) and read back, its
// cells loaded.
inline zt_table reread(zt_table& t, const std::string& path) {
    {
        auto out = platform::stream::open(path, "w");
        EXPECT_TRUE(out);
        EXPECT_EQ(write_header(t, *out, plain_write_options(t)), 0);
        std::int64_t cells = stub_cells(t) * heading_cells(t);
        EXPECT_EQ(write_data(nullptr, *out, t, cells, 1, max_precision(t), heading_cells(t), 0, 0, plain_write_options(t)), 0);
        EXPECT_TRUE(out->close());
    }
    zt_table back = new_table();
    auto in = platform::stream::open(path, "r");
    EXPECT_TRUE(in);
    if (!in) return back;
    EXPECT_EQ(metain(*in, back), 0) << testing_support::read_bytes(path);
    number_values(back);
    EXPECT_EQ(read_data(back, *in), 0);
    return back;
}

// Exact for numbers, markers and the tiny nil value alike.
inline void expect_cell(double expected, double actual, const std::string& where) {
    if (expected <= -1e19 || actual <= -1e19 || expected == nil || actual == nil) {
        EXPECT_EQ(expected, actual) << where;
    } else {
        EXPECT_NEAR(expected, actual, 1e-9 * (1 + std::abs(expected))) << where;
    }
}

}  // namespace op_tables
