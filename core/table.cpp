#include "core/table.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/paths.h"
#include "platform/stream.h"

zt_table new_table() {
    zt_table t;
    t.contents_list.emplace_back();
    return t;
}

int stub_count(const zt_table& table) {
    return table.first_heading == no_index ? static_cast<int>(table.variables.size())
                                           : table.first_heading;
}

bool is_heading(const zt_table& table, int variable) {
    return table.first_heading != no_index && variable >= table.first_heading;
}

int find_variable(const zt_table& table, const std::optional<std::string>& name) {
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        if (table.variables[i].name == name) return static_cast<int>(i);
    }
    return no_index;
}

std::string_view variable_label(const zt_variable& variable) {
    return variable.name ? std::string_view(*variable.name) : std::string_view("$$SORT");
}

namespace {
std::int64_t product(const zt_table& table, std::size_t from, std::size_t to) {
    std::int64_t p = 1;
    for (std::size_t i = from; i < to && i < table.variables.size(); ++i) {
        p *= table.variables[i].value_count;
    }
    return p;
}
}  // namespace

std::int64_t heading_cells(const zt_table& table) {
    if (table.first_heading == no_index) return 1;
    return product(table, static_cast<std::size_t>(table.first_heading), table.variables.size());
}

std::int64_t stub_cells(const zt_table& table) {
    return product(table, 0, static_cast<std::size_t>(stub_count(table)));
}

std::int64_t cells_below(const zt_table& table, int variable) {
    if (variable < 0) return 1;
    return product(table, static_cast<std::size_t>(variable), table.variables.size());
}

std::int64_t cells_to_heading(const zt_table& table, int variable) {
    if (variable < 0) return 1;
    return product(table, static_cast<std::size_t>(variable), static_cast<std::size_t>(stub_count(table)));
}

namespace {
int raise_to_precisions(const zt_table& table, int start) {
    int p = start;
    for (const auto& v : table.variables) {
        for (const auto& val : v.values) p = std::max(p, val.precision);
    }
    return p;
}
}  // namespace

int max_precision(const zt_table& table) { return raise_to_precisions(table, table.decimals); }
int max_showdecimals(const zt_table& table) { return raise_to_precisions(table, table.show_decimals); }

int has_codes(const zt_variable& variable) {
    for (const auto& v : variable.values) {
        if (v.code && !v.code->empty()) return 1;
    }
    return 0;
}

column_layout partition_col_width(const zt_variable& variable) {
    int longest = 0;
    for (const auto& v : variable.values) longest = std::max(longest, static_cast<int>(v.text.size()));
    column_layout layout;
    for (const auto& item : variable.partitions) {
        int m = static_cast<int>(item.label.size());
        int w;
        if (item.length != 0) {
            w = m + item.length + 1;
        } else if (longest - item.start < 3) {
            w = m + 4;
        } else {
            w = longest + m + 2 - item.start;
        }
        layout.width = std::max(layout.width, w);
    }
    layout.width = std::min(layout.width, 27);
    layout.lines = static_cast<int>(variable.partitions.size());
    return layout;
}

void apply_prestext(zt_table& table) {
    for (auto& v : table.variables) {
        if (v.prestext != 2 && v.prestext != 3) continue;
        for (auto& val : v.values) {
            std::string code = val.code.value_or("");
            std::string text = v.prestext == 2 ? code + " " + val.text : val.text + " " + code;
            if (text.size() > 255) text.resize(255);
            val.text = std::move(text);
        }
    }
}

void count_values(zt_table& table) {
    for (auto& v : table.variables) v.value_count = static_cast<int>(v.values.size());
}

extern "C" int ZenInit() { return 1; }
extern "C" int ZenGFree() { return 1; }

int trace_hook(const char*, const char*) { return -1; }

void trace_to_file(const char* a, const char* b) {
    auto out = platform::stream::open(platform::native_path("c:\\zentab\\zenwin\\zentid.txt"), "a");
    if (!out) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char line[64];
    std::snprintf(line, sizeof line, "%d %d %d      %02d:%02d:%02d    ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    out->write(line);
    out->write(a ? a : "");
    out->write("  ");
    out->write(b ? b : "");
    out->put('\n');
}
