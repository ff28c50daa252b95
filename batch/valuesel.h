// The value selections of an INI query (value_selections.h), built from
// the sections Var1, Var2, .. and the time option, for selvalues,
// aggvalues and calcvalues.
#pragma once

#include <string>

#include "batch/value_selections.h"
#include "exports/frame/registration.h"

class row_keys;

struct value_selection_keys {
    value_selections selections;  // positions above NoOfVar stay absent
    int secrecy = 0;              // [Data] Secrecy
    int keepdescr = 0;            // [Query] Descr: non-zero keeps DESCRIPTION
};

// Time options of [Query] TimeOpt for the time variable's selection.
enum time_option : int {
    time_all_given = 0,  // the Var section's values as for any variable
    time_last = 1,       // the last period
    time_last_m = 2,     // as many last periods as the section has values
    time_from = 3,       // the period Value1 and every later one
};

// The keys of the value selections. The row of a function that reads them
// names each: the argument of the selections by count, and secrecy,
// keepdescr, timeopt and values as its arguments or keys.
namespace selection_sources {
inline constexpr ini_source count{key_read::custom, "Data", "NoOfVar", 10};
inline constexpr ini_source secrecy{key_read::custom, "Data", "Secrecy", 10};
inline constexpr ini_source keepdescr{key_read::custom, "Query", "Descr", 10, "0"};
inline constexpr ini_source timeopt{key_read::custom, "Query", "TimeOpt", 10};
// [Var1] .. [Varn] Value1, Value2, ..
inline constexpr ini_source values{key_read::custom, "Var1", "Value1", 1000};
}  // namespace selection_sources

// Reads [Data] NoOfVar, Secrecy, [Query] Descr and TimeOpt and builds the
// strings of the positions 1 to NoOfVar, the keys by the names of the
// reading row: "selections" (NoOfVar), "secrecy", "keepdescr", "timeopt"
// and "values". With a time option the input's header is read to find the
// time variable. Returns 0, or the code that ends the run: 705 when
// needs_variables and NoOfVar is below 1, 400 when the input cannot be
// opened, the reader's code (the query's failed_function is then
// "metain"), 741, 743, 744, or a key's check code.
int read_value_selections(row_keys& keys, bool needs_variables, value_selection_keys& out);
