// An export's argument rows bound to both ways it is called. The rows
// stand in the order of the exported C function's parameters, and each
// names the field of the export's options that it fills. From that one
// list row_args makes the registration's arguments, row_call its call (the
// options filled from the arguments and handed to the export) and
// c_row_call its C entry (the C function called with the arguments in its
// order), and row_registration sets all three in a row (c_row_registration
// for an export called through its C function alone), with the C function
// that the C entry calls: an argument is spelled in its row, in the options
// it fills and in the C function's parameters, and nowhere else.
//
// A C parameter that no query gives (a caller's table, an argument the
// function ignores or one zenrun always passes as 0) has a c_only row: the
// C entry passes 0 or null for it and the registration has no argument for
// it. A row that fills no field is read and handed to the C function
// alone (an argument the export takes and does not use).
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

#include "exports/frame/registration.h"

struct zt_table;

// The options of rows whose export is called through its C function alone.
struct no_options {};

template <class Options>
struct option_row {
    constexpr option_row(const export_arg& arg) : arg(arg) {}
    constexpr option_row(const export_arg& arg, std::string Options::*field) : arg(arg), text(field) {}
    constexpr option_row(const export_arg& arg, int Options::*field) : arg(arg), number(field) {}

    export_arg arg;
    std::string Options::*text = nullptr;  // the field a text argument fills
    int Options::*number = nullptr;        // the field a number argument fills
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

// The options the arguments fill; a field without a row keeps its default.
template <class Options, std::size_t N>
Options row_options(const option_row<Options> (&rows)[N], const named_args& a) {
    Options o{};
    for (const option_row<Options>& row : rows) {
        if (row.text != nullptr) o.*row.text = a.text(row.arg.name);
        if (row.number != nullptr) o.*row.number = a.number(row.arg.name);
    }
    return o;
}

namespace row_detail {

template <class Options, std::size_t N>
consteval bool fields_fit(const option_row<Options> (&rows)[N]) {
    for (const option_row<Options>& row : rows) {
        if (row.text != nullptr && (row.arg.name.empty() || row.arg.type != arg_type::text)) return false;
        if (row.number != nullptr && (row.arg.name.empty() || row.arg.type != arg_type::number)) return false;
    }
    return true;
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
