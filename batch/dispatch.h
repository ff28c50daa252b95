// The dispatch of an INI query: one row per function that a query can name.
//
// A function comes with its registration row: an export's
// (exports/frame/registration.h) or a batch function's
// (batch/operation_registration.h), each with its arguments by name and
// the key each comes from, and its call; the dispatch reads the keys and
// calls it.
//
// A row without a call is not offered, so a query that names it is refused
// like an unknown function.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "exports/frame/registration.h"

// What the INI dispatch hands a row's call: an export's arguments by name
// (its registration row), or a batch function's (its operation_values).
using export_args = std::variant<named_args, operation_values>;

// Calls the export with its arguments; returns the export's result.
using export_call = std::function<int(const export_args&)>;

// Reads the row's arguments from the query. Returns 0, or the check code
// that ends the run (nothing is called then).
using args_reader = std::function<int(ini_query& query, export_args& args)>;

// The files an export reads besides its input, by its arguments: the run
// refuses an output (or a status file) that names one of them.
using input_lister = std::function<std::vector<std::string>(const export_args&)>;

struct dispatch_row {
    std::vector<std::string> functions;  // the Function values of the row
    std::string export_name;
    args_reader read;
    export_call call;  // empty: the export is not part of this build
    input_lister inputs = {};  // empty: the export reads its input only
    // The files the export writes beside its output, by the output's path
    // (empty: none but the notes index).
    std::function<std::vector<std::string>(const std::string& out)> companions = {};
};

using dispatch_rows = std::vector<dispatch_row>;

// The rows of every function, in the order in which they are matched: one
// for each batch function's registration row, then one for each export's.
dispatch_rows dispatch_table(std::span<const export_registration* const> exports = export_registrations());

// The row that reads an export's arguments by its registration and calls it.
dispatch_row registered_row(const export_registration& registration);
// The same for a batch function.
dispatch_row registered_row(const operation_registration& registration);

// Reads the arguments of a registration row from the query. Returns 0, or
// the check code that ends the run.
int read_named_args(ini_query& q, const export_registration& registration, named_args& args);
int read_operation_args(ini_query& q, const operation_registration& registration, operation_values& values);

// The row whose function equals name without regard to case and that has an
// export; null when there is none.
const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name);

// The row of an export by its name (for plugging in a callable); null when
// there is none.
dispatch_row* find_export_row(dispatch_rows& rows, std::string_view export_name);

// Wraps a callable that takes the arguments of one kind of row (named_args
// or operation_values) as a row's export call.
template <class Args, class F>
export_call call_with(F f) {
    return [f](const export_args& args) { return f(std::get<Args>(args)); };
}

// The value of a row that reads a key or stands for a constant (every way
// but key_read::custom).
arg_value read_key(ini_query& q, key_read how, std::string_view section, std::string_view key,
                   std::size_t limit, std::string_view default_value);
