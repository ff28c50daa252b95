/*
 * Answers questions about a zt_table and adjusts it. Variables before first_heading form the stub
 * and the rest the heading. Cell counts are products of each variable's value_count, so
 * count_values must run after values change. apply_prestext merges value codes into value texts.
 */
#include "core/table.h"

#include <algorithm>

// Starts contents_list with one default entry; the reader requires a table made here.
zt_table new_table() {
    zt_table t;
    t.contents_list.emplace_back();
    return t;
}

// With no first_heading, every variable counts as stub.
int stub_count(const zt_table& table) {
    return table.first_heading == no_index ? static_cast<int>(table.variables.size())
                                           : table.first_heading;
}

bool is_heading(const zt_table& table, int variable) {
    return table.first_heading != no_index && variable >= table.first_heading;
}

// Compares optionals, so std::nullopt finds the first nameless variable; the first match wins.
int find_variable(const zt_table& table, const std::optional<std::string>& name) {
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        if (table.variables[i].name == name) return static_cast<int>(i);
    }
    return no_index;
}

std::string_view variable_label(const zt_variable& variable) {
    return variable.name ? std::string_view(*variable.name) : std::string_view("$$SORT");
}

// An empty name, the unit text or "$$SORT" means a nameless variable, as variable_label shows it;
// if none exists, the name is looked up as given.
int find_meant_variable(const zt_table& table, std::string_view name, std::string_view unit_text) {
    if (name.empty() || name == unit_text || name == "$$SORT") {
        if (const int nameless = find_variable(table, std::nullopt); nameless != no_index) return nameless;
    }
    return find_variable(table, std::string(name));
}

const std::string& code_of(const zt_value& value) {
    static const std::string no_code;
    return value.code ? *value.code : no_code;
}

bool has_units(const zt_table& table) { return !table.units.empty() && table.units != "?"; }

namespace {
// Clipped to the variable count; an empty range gives 1. For example, counts 3, 4, 2 from 1 to 3
// give 4*2=8.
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

namespace {
// Never below start, even with no values.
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

// The cell products read value_count, not values.size().
void count_values(zt_table& table) {
    for (auto& v : table.variables) v.value_count = static_cast<int>(v.values.size());
}

extern "C" int ZenInit() { return 1; }
extern "C" int ZenGFree() { return 1; }

// Prestext 2 puts the code first and 3 puts it last, joined by a space, then cuts to 255
// characters. For example, code "01" and text "North" give "01 North" under 2.
void apply_prestext(zt_table& table) {
    constexpr std::size_t text_limit = 255;
    for (zt_variable& v : table.variables) {
        if (v.prestext != 2 && v.prestext != 3) continue;
        for (zt_value& value : v.values) {
            if (!value.code) continue;
            value.text = v.prestext == 2 ? *value.code + " " + value.text : value.text + " " + *value.code;
            if (value.text.size() > text_limit) value.text.resize(text_limit);
        }
    }
}
