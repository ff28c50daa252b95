/*
 * Resolves the registration rows by name. operation_values keeps arguments in the order they are
 * first set. It throws std::logic_error for a name that is not set or for an alternative that the
 * value does not hold. row_keys maps a name to its ini_source by searching the row's args, then
 * its keys, and reads it through read_text on the shared query. numbered_name and numbered_default
 * derive the nth member of a numbered family. operation_registrations copies every family's rows
 * into one static list on first use, and find_operation searches that list in family order.
 */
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

// The digits that end a name.
std::string_view number_of(std::string_view name) {
    // Example: "Var12" gives "12", "Var" gives "", and "2024" gives the whole text.
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return name.substr(end);
}

}  // namespace

std::string numbered_name(std::string_view first, int n) {
    // Example: numbered_name("<month1>", 12) gives closing ">", stem "<month1" and number "1", and
    // so "<month12>". For "Var", which has no digits, n is ignored.
    const std::string_view closing = first.ends_with('>') ? ">" : "";
    const std::string_view stem = first.substr(0, first.size() - closing.size());
    const std::string_view number = number_of(stem);
    if (number.empty()) return std::string(first);
    return std::string(stem.substr(0, stem.size() - number.size())) + std::to_string(n) + std::string(closing);
}

std::string numbered_default(const ini_source& from, int n) {
    const std::string_view number = number_of(from.default_value);
    // The numbers are compared as text. For key Quarter1 with default "Quarter 1" and n = 4, the
    // result is "Quarter 4". For key Var1 with default "0", the numbers differ, so "0" stands.
    // "01" against "1" also counts as different.
    if (number.empty() || number != number_of(from.key)) return std::string(from.default_value);
    return numbered_name(from.default_value, n);
}

const arg_value* operation_values::find(std::string_view name) const {
    for (const entry& e : values) {
        if (e.name == name) return &e.value;
    }
    return nullptr;
}

namespace {

// The value of the argument called name, as a T.
template <class T>
const T& held(const operation_values& values, std::string_view name, std::string_view kind) {
    const arg_value* v = values.find(name);
    if (v == nullptr) no_such_name("the values of a batch function", name);
    // get_if yields null when the variant holds another alternative, so a number stored as text is
    // never converted; asking for it throws.
    if (const T* value = std::get_if<T>(v)) return *value;
    throw std::logic_error("the argument " + std::string(name) + " of a batch function holds no " + std::string(kind));
}

}  // namespace

const std::string& operation_values::text(std::string_view name) const { return held<std::string>(*this, name, "text"); }

int operation_values::number(std::string_view name) const { return held<int>(*this, name, "number"); }

const value_selections& operation_values::selections(std::string_view name) const {
    return held<value_selections>(*this, name, "value selections");
}

void operation_values::set(std::string_view name, arg_value value) {
    // An existing name is replaced in place, which keeps both the order and the names unique; a
    // new name is appended.
    for (entry& e : values) {
        if (e.name == name) {
            e.value = std::move(value);
            return;
        }
    }
    values.push_back({name, std::move(value)});
}

const ini_source& row_keys::source(std::string_view name) const {
    // Args are searched before keys, so a name present in both resolves to the argument's source.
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
    // Example: section 3 of "Var1" gives "Var3", and n = 2 of key "Value1" gives "Value2". A
    // section of 0 keeps the section as written.
    const std::string in = section == 0 ? std::string(from.section) : numbered_name(from.section, section);
    return read_text(query_, in, numbered_name(from.key, n), from.limit, numbered_default(from, n));
}

void row_keys::set(std::string_view name, arg_value value) {
    // Only arguments can be set. A name that stands only among the row's keys throws.
    for (const operation_arg& arg : row_.args) {
        // The row's name, which outlives the values.
        if (arg.name == name) return values_.set(arg.name, std::move(value));
    }
    no_such_name(row_.export_name, name);
}

// Qualified with ::, since the member fail would otherwise hide the free function.
int row_keys::fail(int code) { return ::fail(query_, code); }

// The query names no value-set folder, and an empty folder would be the
// root.
std::string query_folder(std::string_view query_path) {
    const std::string folder(platform::folder_part(query_path));
    return folder.empty() ? std::string(".") : folder;
}

std::span<const operation_registration> operation_registrations() {
    // Built once, on the first call, as a function-local static. The order of the families decides
    // which row find_operation meets first when two rows share a name.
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

const operation_registration* find_operation(std::string_view name) {
    for (const operation_registration& row : operation_registrations()) {
        // Within a row, the INI function names are tried before the step names.
        for (const auto* names : {&row.functions, &row.steps}) {
            for (std::string_view n : *names) {
                if (equal_ignoring_case(n, name)) return &row;
            }
        }
    }
    return nullptr;
}
