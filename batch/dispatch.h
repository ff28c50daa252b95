// The dispatch of an INI query: one row per function that a query can name.
//
// An export comes with its registration row (exports/frame/registration.h):
// its arguments by name, each with the key it comes from, and its call;
// the dispatch reads them and calls it. The batch functions (selections,
// calculations, edits, the time split) have rows of their own here, whose
// descriptor rows read the keys in the order of their calls, one row per
// argument: the key it comes from (section, key, the limit of its value)
// and the field it fills.
//
// A row without a call is not offered, so a query that names it is refused
// like an unknown function.
//
// Constant arguments (the zeros, the absent table, the empty texts) are
// rows too, holding their fixed values, so that a list spells out the
// whole call.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "batch/ini_query.h"
#include "batch/selvalues.h"
#include "batch/valuesel.h"
#include "exports/frame/registration.h"

struct zt_table;

// One argument of an export that has no options struct yet.
using arg_value = std::variant<int, std::string, const zt_table*, value_selections>;
// Its arguments in the order of its call.
using arg_list = std::vector<arg_value>;

// What a row hands its export: an export's arguments by name (its
// registration row), or the pack of a batch function.
using export_args = std::variant<arg_list, named_args, selvalues_args, aggvalues_args>;

// The field of an options struct that a row fills; none for an argument
// list, which takes its values in row order.
template <class Options>
using option_field = std::variant<std::monostate, int Options::*, std::string Options::*>;

template <class Options>
struct option_row {
    key_read how = key_read::text;
    std::string_view section = {};
    std::string_view key = {};
    std::size_t limit = 0;
    std::string_view default_value = {};
    option_field<Options> field = {};
    // For key_read::custom: reads what the row stands for into the target;
    // returns 0 or the check code that ends the run.
    int (*custom)(ini_query& query, Options& target) = nullptr;
};

using arg_row = option_row<arg_list>;

// Calls the export with a filled pack; returns the export's result.
using export_call = std::function<int(const export_args&)>;

// Reads the row's arguments from the query. Returns 0, or the check code
// that ends the run (nothing is called then).
using args_reader = std::function<int(ini_query& query, export_args& args)>;

// The files an export reads besides its input, from its filled pack: the
// run refuses an output (or a status file) that names one of them.
using input_lister = std::function<std::vector<std::string>(const export_args&)>;

struct dispatch_row {
    std::vector<std::string> functions;  // the Function values of the row
    std::string export_name;
    args_reader read;
    export_call call;  // empty: the export is not part of this build
    input_lister inputs = {};  // empty: the export reads its input only
};

using dispatch_rows = std::vector<dispatch_row>;

// The rows of every function, in the order in which they are matched: the
// batch functions' own, then one for each export's registration row.
dispatch_rows dispatch_table(std::span<const export_registration* const> exports = export_registrations());

// The row that reads an export's arguments by its registration and calls it.
dispatch_row registered_row(const export_registration& registration);

// Reads the arguments of a registration row from the query. Returns 0, or
// the check code that ends the run.
int read_named_args(ini_query& q, const export_registration& registration, named_args& args);

// The row whose function equals name without regard to case and that has an
// export; null when there is none.
const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name);

// The row of an export by its name (for plugging in a callable); null when
// there is none.
dispatch_row* find_export_row(dispatch_rows& rows, std::string_view export_name);

// Wraps a callable that takes one pack type as a row's export call.
template <class Args, class F>
export_call call_with(F f) {
    return [f](const export_args& args) { return f(std::get<Args>(args)); };
}

// The value of a row that reads a key or stands for a constant (every way
// but key_read::custom).
arg_value read_key(ini_query& q, key_read how, std::string_view section, std::string_view key,
                   std::size_t limit, std::string_view default_value);

// Fills target by its rows in order. Returns 0, or the first check code met
// (nothing more is read after a custom row's code).
template <class Options>
int read_options(ini_query& q, std::span<const option_row<Options>> rows, Options& target) {
    for (const option_row<Options>& row : rows) {
        if (row.how == key_read::custom) {
            if (int code = row.custom(q, target); code != 0) return code;
            continue;
        }
        arg_value value = read_key(q, row.how, row.section, row.key, row.limit, row.default_value);
        if constexpr (std::is_same_v<Options, arg_list>) {
            target.push_back(std::move(value));
        } else if (auto* number = std::get_if<int Options::*>(&row.field)) {
            target.*(*number) = std::get<int>(value);
        } else if (auto* text = std::get_if<std::string Options::*>(&row.field)) {
            target.*(*text) = std::get<std::string>(std::move(value));
        }
    }
    return q.failure;
}
