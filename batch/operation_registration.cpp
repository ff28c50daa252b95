#include "batch/operation_registration.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "batch/families.h"
#include "batch/ini_query.h"
#include "platform/paths.h"

namespace {

[[noreturn]] void no_such_name(std::string_view what, std::string_view name) {
    throw std::logic_error(std::string(what) + " has no argument or key \"" + std::string(name) + "\"");
}

// The name of a numbered key or section: its first's without the number
// that ends it, followed by n.
std::string numbered(std::string_view first, int n) {
    std::size_t end = first.size();
    while (end > 0 && first[end - 1] >= '0' && first[end - 1] <= '9') --end;
    return std::string(first.substr(0, end)) + std::to_string(n);
}

}  // namespace

const arg_value* operation_values::find(std::string_view name) const {
    for (const entry& e : values) {
        if (e.name == name) return &e.value;
    }
    return nullptr;
}

namespace {

const arg_value& value_of(const operation_values& values, std::string_view name) {
    const arg_value* v = values.find(name);
    if (v == nullptr) no_such_name("the values of a batch function", name);
    return *v;
}

}  // namespace

const std::string& operation_values::text(std::string_view name) const {
    static const std::string none;
    const std::string* t = std::get_if<std::string>(&value_of(*this, name));
    return t != nullptr ? *t : none;
}

int operation_values::number(std::string_view name) const {
    const int* n = std::get_if<int>(&value_of(*this, name));
    return n != nullptr ? *n : 0;
}

const value_selections& operation_values::selections(std::string_view name) const {
    static const value_selections none{};
    const value_selections* s = std::get_if<value_selections>(&value_of(*this, name));
    return s != nullptr ? *s : none;
}

void operation_values::set(std::string_view name, arg_value value) {
    for (entry& e : values) {
        if (e.name == name) {
            e.value = std::move(value);
            return;
        }
    }
    values.push_back({name, std::move(value)});
}

const ini_source& row_keys::source(std::string_view name) const {
    for (const operation_arg& arg : row_.args) {
        if (arg.name == name) return arg.ini;
    }
    for (const operation_key& key : row_.keys) {
        if (key.name == name) return key.ini;
    }
    no_such_name(row_.export_name, name);
}

std::string row_keys::text(std::string_view name) {
    const ini_source& from = source(name);
    return read_text(query_, from.section, from.key, from.limit, from.default_value);
}

int row_keys::number(std::string_view name) { return c_number(text(name)); }

std::string row_keys::numbered_text(std::string_view name, int n, int section) {
    const ini_source& from = source(name);
    const std::string in = section == 0 ? std::string(from.section) : numbered(from.section, section);
    return read_text(query_, in, numbered(from.key, n), from.limit, from.default_value);
}

void row_keys::set(std::string_view name, arg_value value) {
    for (const operation_arg& arg : row_.args) {
        // The row's name, which outlives the values.
        if (arg.name == name) return values_.set(arg.name, std::move(value));
    }
    no_such_name(row_.export_name, name);
}

int row_keys::fail(int code) { return ::fail(query_, code); }

// The query names no value-set folder, and an empty folder would be the
// root.
std::string query_folder(std::string_view query_path) {
    const std::string folder(platform::folder_part(query_path));
    return folder.empty() ? std::string(".") : folder;
}

std::span<const operation_registration> operation_registrations() {
    static const std::vector<operation_registration> rows = [] {
        // One line per family: its rows, kept beside its functions.
        const std::initializer_list<std::span<const operation_registration> (*)()> families = {
            time_split_family,
            edit_family,
            calculation_family,
            filecalc_family,
            selection_family,
        };
        std::vector<operation_registration> all;
        for (auto family : families) {
            for (const operation_registration& row : family()) all.push_back(row);
        }
        return all;
    }();
    return rows;
}

export_args pack_of(const operation_registration& row, const operation_values& values) {
    if (row.pack != nullptr) return row.pack(values);
    arg_list list;
    for (const operation_arg& arg : row.args) {
        const arg_value* v = values.find(arg.name);
        list.push_back(v != nullptr ? *v : arg_value());
    }
    return list;
}

operation_values values_of(const operation_registration& row, const export_args& pack) {
    if (row.unpack != nullptr) return row.unpack(pack);
    operation_values values;
    const arg_list& list = std::get<arg_list>(pack);
    for (std::size_t i = 0; i < row.args.size() && i < list.size(); ++i) values.set(row.args[i].name, list[i]);
    return values;
}

const operation_registration* find_operation(std::string_view name) {
    for (const operation_registration& row : operation_registrations()) {
        for (const auto* names : {&row.functions, &row.steps}) {
            for (std::string_view n : *names) {
                if (equal_ignoring_case(n, name)) return &row;
            }
        }
    }
    return nullptr;
}
