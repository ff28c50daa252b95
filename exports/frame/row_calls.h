// An export's argument rows bound to both ways it is called. The rows
// stand in the order of the exported C function's parameters, and each
// names the field of the export's options that it fills (a field that the
// options of every export share is export_options's). From that one list
// row_args makes the registration's arguments, row_call its call (the
// options filled from the arguments and handed to the export), c_row_call
// its C entry (the C function called with the arguments in its order), and
// c_entry the C function's own body (the options filled from its
// parameters and handed to the export); row_registration sets the first
// three in a row (c_row_registration the arguments and C entry of an export
// called through its C function alone), with the C function that the C
// entry calls. An argument is spelled in its row, in the options field
// it fills and in the C function's signature (declared in the export's
// header and in the library's public header; the definition hands its
// parameters on to c_entry in their order), and nowhere else: no run_
// function copies it into the request, which takes the options' shared
// part whole (export_request), and no C function copies it into the
// options.
//
// A C parameter that no query gives (a caller's table, an argument the
// function ignores or one zenrun always passes as 0) has a c_only row:
// c_row_call passes 0 or null for it and the registration has no argument
// for it. A c_only row may name the field that the C parameter fills (the
// caller's table, an OEM option that zenrun leaves 0), which no query
// fills. A row that fills no field is read and handed to the C function
// alone (an argument the export takes and does not use).
//
// What stays by hand in a C function's body: handing its parameters on in
// their order (a C function is no template), and a parameter whose meaning
// the rows cannot say, for which the body hands c_entry its meaning (a
// caller's table that counts only without an input path) or fills the
// options itself (a number given as the two halves of its bits).
//
// Rows that do not fit (a text field filled by a number argument, fewer
// rows than the C function has parameters, a text where it takes an int)
// do not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"
#include "platform/c_text.h"

struct zt_table;

// The options of rows whose export is called through its C function alone.
struct no_options {};

template <class Options>
struct option_row {
    constexpr option_row(const export_arg& arg) : arg(arg) {}
    constexpr option_row(const export_arg& arg, std::string Options::*field) : arg(arg), text(field) {}
    constexpr option_row(const export_arg& arg, int Options::*field) : arg(arg), number(field) {}
    constexpr option_row(const export_arg& arg, zt_table* Options::*field) : arg(arg), table(field) {}

    export_arg arg;
    std::string Options::*text = nullptr;  // the field a text argument fills
    int Options::*number = nullptr;        // the field a number argument fills
    zt_table* Options::*table = nullptr;   // the field the caller's table fills (a c_only row)
};

// The row of a C parameter that no query gives.
inline constexpr export_arg c_only{};

// The registration's arguments: every row but the c_only ones.
template <class Options, std::size_t N>
std::vector<export_arg> row_args(const option_row<Options> (&rows)[N]) {
    std::vector<export_arg> args;
    for (const option_row<Options>& row : rows) {
        if (!row.arg.name.empty()) args.push_back(row.arg);
    }
    return args;
}

// The options the arguments fill; a field without a row, or with a c_only
// one, keeps its default.
template <class Options, std::size_t N>
Options row_options(const option_row<Options> (&rows)[N], const named_args& a) {
    Options o{};
    for (const option_row<Options>& row : rows) {
        if (row.arg.name.empty()) continue;
        if (row.text != nullptr) o.*row.text = a.text(row.arg.name);
        if (row.number != nullptr) o.*row.number = a.number(row.arg.name);
    }
    return o;
}

namespace row_detail {

template <class Options, std::size_t N>
consteval bool fields_fit(const option_row<Options> (&rows)[N]) {
    for (const option_row<Options>& row : rows) {
        if (row.arg.name.empty()) continue;
        if (row.text != nullptr && row.arg.type != arg_type::text) return false;
        if (row.number != nullptr && row.arg.type != arg_type::number) return false;
        if (row.table != nullptr) return false;
    }
    return true;
}

// True when the field of the row takes a C parameter of type P.
template <class P, class Options>
consteval bool field_takes(const option_row<Options>& row) {
    if (row.text != nullptr) return std::is_same_v<P, const char*>;
    if (row.number != nullptr) return std::is_integral_v<P>;
    if (row.table != nullptr) return std::is_same_v<P, zt_table*>;
    return true;
}

template <class... P, class Options, std::size_t N>
consteval bool c_fields_fit(const option_row<Options> (&rows)[N]) {
    if (!fields_fit(rows) || sizeof...(P) != N) return false;
    std::size_t i = 0;
    return (field_takes<P>(rows[i++]) && ...);
}

// What a C parameter of type P takes: a text, a number, or (c_only) 0 or
// null; a pointer to anything else (a table) is never a query's.
template <class P>
consteval bool takes(const export_arg& arg) {
    if (arg.name.empty()) return true;
    if constexpr (std::is_same_v<P, const char*>) {
        return arg.type == arg_type::text;
    } else if constexpr (std::is_integral_v<P>) {
        return arg.type == arg_type::number;
    } else {
        return false;
    }
}

template <class... P, class Options, std::size_t N>
consteval bool parameters_fit(const option_row<Options> (&rows)[N]) {
    if (sizeof...(P) != N) return false;
    std::size_t i = 0;
    return (takes<P>(rows[i++].arg) && ...);
}

template <class P>
P c_argument(const export_arg& arg, const named_args& a) {
    if constexpr (std::is_same_v<P, const char*>) {
        return arg.name.empty() ? nullptr : a.text(arg.name).c_str();
    } else if constexpr (std::is_integral_v<P>) {
        return arg.name.empty() ? P{} : static_cast<P>(a.number(arg.name));
    } else {
        return P{};
    }
}

// A C parameter's type as the libraries' public headers spell it; a type
// they do not spell does not compile.
template <class P>
consteval std::string_view c_spelling() {
    if constexpr (std::is_same_v<P, const char*>) {
        return "const char*";
    } else if constexpr (std::is_same_v<P, int>) {
        return "int";
    } else if constexpr (std::is_same_v<P, std::uint32_t>) {
        return "uint32_t";
    } else {
        static_assert(std::is_same_v<P, zt_table*>, "a parameter type that the public headers spell");
        return "struct zt_table*";
    }
}

template <class... P>
inline constexpr std::array<std::string_view, sizeof...(P)> c_spellings{c_spelling<P>()...};

template <class... P>
c_function_info c_info(int (*c_function)(P...)) {
    return {reinterpret_cast<void (*)()>(c_function), c_spellings<P...>};
}

template <const auto& rows, class... P>
int call_c(int (*c_function)(P...), const named_args& a) {
    static_assert(parameters_fit<P...>(rows), "one row a parameter of the C function, each of its type");
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return c_function(c_argument<P>(rows[I].arg, a)...);
    }(std::index_sequence_for<P...>{});
}

template <class Options, std::size_t N>
Options options_of_rows(const option_row<Options> (&)[N]);
// The options the rows fill.
template <const auto& rows>
using row_options_type = decltype(options_of_rows(rows));

template <class Options, std::size_t N>
constexpr bool takes_table(const option_row<Options> (&rows)[N]) {
    for (const option_row<Options>& row : rows) {
        if (row.table != nullptr) return true;
    }
    return false;
}

// A C parameter into the field of its row: a text by c_text (null is the
// empty text), a number as it stands, the caller's table as given. A
// parameter of a row without a field is passed over.
template <class Options, class P>
void fill_field(const option_row<Options>& row, P p, Options& o) {
    if constexpr (std::is_same_v<P, const char*>) {
        if (row.text != nullptr) o.*row.text = c_text(p);
    } else if constexpr (std::is_integral_v<P>) {
        if (row.number != nullptr) o.*row.number = static_cast<int>(p);
    } else if constexpr (std::is_same_v<P, zt_table*>) {
        if (row.table != nullptr) o.*row.table = p;
    }
}

// True when a C parameter is a path the export cannot go without and the
// caller gave none: the output, and the input of a function that takes no
// table.
template <class Options, std::size_t N, class P>
bool path_missing(const option_row<Options> (&rows)[N], const option_row<Options>& row, P p) {
    if constexpr (std::is_same_v<P, const char*>) {
        if (p != nullptr || row.text == nullptr) return false;
        const std::string Options::*out = &export_options::out;
        const std::string Options::*in = &export_options::in;
        return row.text == out || (row.text == in && !takes_table(rows));
    } else {
        return false;
    }
}

}  // namespace row_detail

// The registration's call: export_function with the options the arguments
// fill.
template <const auto& rows, auto export_function>
int row_call(const named_args& a) {
    static_assert(row_detail::fields_fit(rows), "a field filled by an argument of its type");
    return export_function(row_options(rows, a));
}

// The registration's C entry: c_function with the arguments in the order
// of the rows.
template <const auto& rows, auto c_function>
int c_row_call(const named_args& a) {
    return row_detail::call_c<rows>(c_function, a);
}

// The body of an export's C function, which hands it its parameters in
// their order: a null output, or a null input where the function takes no
// table, is file_error, nothing read; else export_function with the options
// the parameters fill by the rows, nothing thrown crossing back into C.
template <const auto& rows, auto export_function, int file_error = export_code::file_error, class... P>
int c_entry(P... parameters) {
    static_assert(row_detail::parameters_fit<P...>(rows), "one row a parameter of the C function, each of its type");
    static_assert(row_detail::c_fields_fit<P...>(rows), "a field filled by a parameter of its type");
    using Options = row_detail::row_options_type<rows>;
    static_assert(std::is_base_of_v<export_options, Options>, "an export's options hold export_options");
    const bool missing = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (row_detail::path_missing(rows, rows[I], parameters) || ...);
    }(std::index_sequence_for<P...>{});
    if (missing) return file_error;
    return export_guarded([&] {
        Options o{};
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (row_detail::fill_field(rows[I], parameters, o), ...);
        }(std::index_sequence_for<P...>{});
        return export_function(o);
    });
}

namespace row_detail {

// The row's arguments and its C entry, with the C function it calls.
template <const auto& rows, auto c_function>
export_registration with_c_entry(export_registration row) {
    row.args = row_args(rows);
    row.c_entry = c_row_call<rows, c_function>;
    row.c_function = c_info(c_function);
    return row;
}

}  // namespace row_detail

// The registration of an export whose rows make its arguments, its call
// (export_function with the options they fill) and its C entry
// (c_function with them in its order); the rest of the row as given.
template <const auto& rows, auto export_function, auto c_function>
export_registration row_registration(export_registration row) {
    row.call = row_call<rows, export_function>;
    return row_detail::with_c_entry<rows, c_function>(std::move(row));
}

// The registration of an export called through its C function alone
// (no_options): its call is its C entry.
template <const auto& rows, auto c_function>
export_registration c_row_registration(export_registration row) {
    row.call = c_row_call<rows, c_function>;
    return row_detail::with_c_entry<rows, c_function>(std::move(row));
}
