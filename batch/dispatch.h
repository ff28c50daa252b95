// The dispatch of an INI query: one row per function that a query can name.
//
// A row reads the function's arguments from the query file by its
// descriptor rows, one row per argument in the order of the export's
// arguments: the key it comes from (section, key, the limit of its value)
// and the field it fills. An export with an options struct (text_options)
// has its rows fill the struct's fields; an export not built yet fills an
// argument list in the order of its call. Adding an option is one row.
//
// The export is plugged into its row as a callable (see dispatch_table() in
// dispatch.cpp); a row without one is not offered, so a query that names it
// is refused like an unknown function.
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
#include "exports/text/text_options.h"

struct zt_table;

// One argument of an export that has no options struct yet.
using arg_value = std::variant<int, std::string, const zt_table*, value_selections>;
// Its arguments in the order of its call.
using arg_list = std::vector<arg_value>;

// What a row hands its export.
using export_args = std::variant<arg_list, text_options, selvalues_args, aggvalues_args>;

// How a descriptor row takes its value.
enum class key_read {
    text,           // read_text of section and key within limit (default_value when absent)
    number,         // the same taken as a number
    setting,        // a shared numeric [Data] setting with its own default (data_number)
    infile,         // [Files] Infile
    outfile,        // [Files] Outfile
    query_path,     // the query file itself
    symbols,        // [Data] Symbol1 .. Symbol7, Symbolnil (symbol_string)
    label_ini,      // [Files] textfile (label_ini_name)
    rounding,       // [Data] rounding as a flag (rounding_flag)
    decimal_point,  // [Data] decimalpoint (decimal_point)
    delimiter,      // [Data] delim (delimiter)
    title_words,    // [Texts] Text1 .. Text4 (title_words)
    value_list,     // Value1, Value2, .. of section (value_list)
    zero,           // the constant 0
    empty_text,     // the constant empty text
    no_table,       // the absent table: the export reads its input itself
    no_selections,  // value selections that choose nothing
    custom,         // the row's own reader
};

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

// The rows of every function, in the order in which they are matched, with
// the exports of this build plugged in.
dispatch_rows dispatch_table();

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
