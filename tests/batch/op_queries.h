// Operation queries run through zenrun for the tests: small table files
// written from a description, the program run on an INI or XML query, the
// result read back with the table reader, and every result cell compared
// with a value the test computes from the source cells by value texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/table.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace op_queries {

struct var_desc {
    std::string name;
    std::vector<std::string> values;
    bool heading = false;
};

// A table file: its variables, its cells in row order, and statements put
// before DATA.
struct table_desc {
    std::vector<var_desc> vars;
    std::vector<double> cells;
    std::string extra;
    std::string units = "persons";
    int decimals = 0;
};

inline std::string quoted(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ",\"" : "\"") + texts[i] + "\"";
    return out;
}

inline std::string cell_token(double v) {
    if (v == nil_marker) return "\"-\"";
    std::string t = std::to_string(v);
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

inline std::string table_text(const table_desc& d) {
    std::vector<std::string> stub, heading;
    for (const auto& v : d.vars) (v.heading ? heading : stub).push_back(v.name);
    std::string t = "MATRIX=\"OPX\";\nSUBJECT-AREA=\"Area\";\nSUBJECT-CODE=\"AC\";\nTITLE=\"Source\";\n"
                    "CONTENTS=\"Population\";\n";
    if (!d.units.empty()) t += "UNITS=\"" + d.units + "\";\n";
    t += "DECIMALS=" + std::to_string(d.decimals) + ";\n";
    if (!stub.empty()) t += "STUB=" + quoted(stub) + ";\n";
    if (!heading.empty()) t += "HEADING=" + quoted(heading) + ";\n";
    for (const auto& v : d.vars) t += "VALUES(\"" + v.name + "\")=" + quoted(v.values) + ";\n";
    t += d.extra + "DATA=\n";
    for (std::size_t i = 0; i < d.cells.size(); ++i) t += cell_token(d.cells[i]) + (i + 1 == d.cells.size() ? ";\n" : " ");
    return t;
}

// The cells 1, 2, 3, .. of a table of these variables.
inline std::vector<double> counting_cells(const std::vector<var_desc>& vars, double step = 1, double first = 1) {
    std::size_t n = 1;
    for (const auto& v : vars) n *= v.values.size();
    std::vector<double> cells(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = first + step * static_cast<double>(i);
    return cells;
}

// Value texts by variable name.
using cell_at = std::map<std::string, std::string>;

// The source cell at these value texts.
inline double source_cell(const table_desc& d, const cell_at& at) {
    std::size_t pos = 0;
    for (const auto& v : d.vars) {
        const auto it = at.find(v.name);
        if (it == at.end()) {
            ADD_FAILURE() << "no value for " << v.name;
            return 0;
        }
        std::size_t k = 0;
        while (k < v.values.size() && v.values[k] != it->second) ++k;
        if (k == v.values.size()) ADD_FAILURE() << v.name << " has no value " << it->second;
        pos = pos * v.values.size() + k;
    }
    return d.cells[pos];
}

struct read_back {
    int code = -1;
    zt_table table;
};

inline read_back read_table(const std::string& path) {
    read_back r;
    r.table = new_table();
    platform::stream_ptr in;
    r.code = open_and_read_header(path, in, r.table);
    if (r.code == 0) r.code = read_data(r.table, *in);
    return r;
}

inline std::vector<std::string> names_of(const zt_table& t) {
    std::vector<std::string> out;
    for (const auto& v : t.variables) out.push_back(v.name.value_or("$$SORT"));
    return out;
}

inline std::vector<std::string> texts_of(const zt_variable& v) {
    std::vector<std::string> out;
    for (const auto& value : v.values) out.push_back(value.text);
    return out;
}

inline std::vector<std::string> codes_of(const zt_variable& v) {
    std::vector<std::string> out;
    for (const auto& value : v.values) out.push_back(value.code.value_or("(none)"));
    return out;
}

// Every cell of the result (chain order, the last variable fastest) equals
// what `expected` gives for its value texts.
inline void expect_cells(const zt_table& t, const std::function<double(const cell_at&)>& expected) {
    ASSERT_NE(t.data, nullptr);
    const std::int64_t n = count_cells(t);
    std::vector<std::size_t> at(t.variables.size(), 0);
    for (std::int64_t i = 0; i < n; ++i) {
        cell_at texts;
        std::string where;
        for (std::size_t v = 0; v < t.variables.size(); ++v) {
            const std::string& text = t.variables[v].values[at[v]].text;
            texts[t.variables[v].name.value_or("$$SORT")] = text;
            where += text + " ";
        }
        const double want = expected(texts);
        if (want == nil_marker || want <= -1e19) {
            EXPECT_EQ(t.data[i], want) << where;
        } else {
            EXPECT_NEAR(t.data[i], want, 1e-9) << where;
        }
        for (std::size_t v = t.variables.size(); v-- > 0;) {
            if (++at[v] < t.variables[v].values.size()) break;
            at[v] = 0;
        }
    }
}

// A calculation on chosen values of one variable: the arithmetic code,
// the Order and the 1-based numbers of the chosen values, as calcvalues
// takes them.
struct operand_case {
    int operation = 0;
    int order = 0;
    std::vector<int> chosen;
    std::string name() const {
        static const char* const names[] = {"Add", "Subtract", "Multiply", "Divide"};
        return std::string(names[operation - 11]) + std::to_string(chosen.size()) + "Order" + std::to_string(order);
    }
    // The selection string of the chosen values ("1,3,4").
    std::string selection() const {
        std::string list;
        for (int n : chosen) list += (list.empty() ? "" : ",") + std::to_string(n);
        return list;
    }
};

// Add, subtract, multiply and divide over two, three and four of five
// values, with Order 1 and 2.
inline std::vector<operand_case> operand_cases() {
    std::vector<operand_case> cases;
    for (int operation = 11; operation <= 14; ++operation) {
        for (int order : {1, 2}) {
            for (const std::vector<int>& chosen : {std::vector<int>{1, 4}, {1, 3, 4}, {1, 2, 4, 5}}) {
                cases.push_back({operation, order, chosen});
            }
        }
    }
    return cases;
}

// What the calculation makes of the chosen values' cells (in choice
// order): every one an operand, combined in turn from the first; with an
// Order other than 1 the first choice comes last.
inline double combined(const operand_case& c, std::vector<double> cells) {
    if (c.order != 1) std::rotate(cells.begin(), cells.begin() + 1, cells.end());
    double result = cells.front();
    for (std::size_t i = 1; i < cells.size(); ++i) {
        switch (c.operation) {
            case 11: result += cells[i]; break;
            case 12: result -= cells[i]; break;
            case 13: result *= cells[i]; break;
            default: result /= cells[i]; break;
        }
    }
    return result;
}

// Compares with the precision the result was written with.
inline void expect_rounded_cells(const zt_table& t, const std::function<double(const cell_at&)>& expected) {
    const double step = std::pow(10.0, -max_precision(t));
    expect_cells(t, [&](const cell_at& at) { return std::round(expected(at) / step) * step; });
}

// region r1 .. r5 by year, with cells that no two operand orders combine
// alike; six decimals, so that the quotients keep their digits.
inline table_desc operand_table() {
    table_desc d;
    d.vars = {{"region", {"r1", "r2", "r3", "r4", "r5"}, false}, {"year", {"2001", "2002"}, true}};
    d.cells = {96, 80, 3, 5, 2, 4, 8, 0.5, 1.5, 10};
    d.decimals = 6;
    return d;
}

// The result of the calculation c on operand_table in mode 'm' with the
// new value "new": the new value right after the last chosen one, its
// cells the chosen ones' combined, every other cell the source's.
inline void expect_combined(const zt_table& t, const table_desc& d, const operand_case& c) {
    std::vector<std::string> regions = d.vars[0].values;
    regions.insert(regions.begin() + c.chosen.back(), "new");
    ASSERT_FALSE(t.variables.empty());
    EXPECT_EQ(texts_of(t.variables[0]), regions);
    expect_rounded_cells(t, [&](const cell_at& at) {
        if (at.at("region") != "new") return source_cell(d, at);
        std::vector<double> operands;
        for (int n : c.chosen) {
            cell_at operand = at;
            operand["region"] = d.vars[0].values[static_cast<std::size_t>(n - 1)];
            operands.push_back(source_cell(d, operand));
        }
        return combined(c, operands);
    });
}

struct run_outcome {
    int exit_code = -1;  // as the shell sees it
    std::string status;
};

// Runs the built zenrun on the query; the status file is removed first.
inline run_outcome run_zenrun(const std::string& query, const std::string& status) {
    platform::remove_file(status);
    run_outcome r;
    const char* program = std::getenv("ZEN_ZENRUN");
    if (program == nullptr) {
        ADD_FAILURE() << "ZEN_ZENRUN names the built program";
        return r;
    }
    std::string output;
    r.exit_code = testing_support::run_command(std::string("'") + program + "' '" + query + "'", output);
    if (platform::file_exists(status)) r.status = testing_support::read_bytes(status);
    return r;
}

// An INI query of one function: the files, then the [Query] keys and any
// further sections.
inline std::string ini_query(const std::string& in, const std::string& out, const std::string& status,
                             const std::string& function, const std::string& keys,
                             const std::string& sections = {}) {
    return "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + status + "\n[Texts]\nText1=and\nText2=by\n"
           "[Query]\nFunction=" + function + "\n" + keys + sections;
}

// An XML query: a header with the title words and the unit text, then the
// steps (each its function, files and option lines).
struct xml_step {
    std::string function, in, out, status;
    std::string options;  // lines of option elements
};

inline std::string xml_query(const std::vector<xml_step>& steps, const std::string& unit = "unit") {
    std::string q = "<?xml version=\"1.0\"?>\n<ztquery>\n<text id=\"and\">and</text>\n<text id=\"by\">by</text>\n"
                    "<text id=\"unit\">" + unit + "</text>\n";
    int n = 0;
    for (const xml_step& s : steps) {
        q += "<ztquery step=\"" + std::to_string(++n) + "\">\n<function>" + s.function + "</function>\n<infile>" + s.in +
             "</infile>\n<outfile>" + s.out + "</outfile>\n<errorfile>" + s.status + "</errorfile>\n" + s.options +
             "</ztquery>\n";
    }
    return q;
}

}  // namespace op_queries
