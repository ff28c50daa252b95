// The value selections of an INI query: one value_selection string per
// variable position (1 is the first variable of the table's chain), built
// from the sections Var1, Var2, .. and the time option, for selvalues,
// aggvalues and calcvalues.
//
// A string is a list of 1-based value numbers in ascending order joined
// with "," ("1,3,7"), or for aggvalues "A;", the path of an aggregation
// file, ";" and the numbers of the chosen groups. An absent or empty string
// chooses no value: the variable is summed away.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "batch/ini_query.h"

inline constexpr int selection_positions = 16;

using value_selections = std::array<std::optional<std::string>, selection_positions>;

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

// Reads [Data] NoOfVar, Secrecy, [Query] Descr and TimeOpt and builds the
// strings of the positions 1 to NoOfVar. With a time option the input's
// header is read to find the time variable. Returns 0, or the code that
// ends the run: 705 when needs_variables and NoOfVar is below 1, 400 when
// the input cannot be opened, the reader's code (the query's
// failed_function is then "metain"), 741, 743, 744, or a key's check code.
int read_value_selections(ini_query& q, bool needs_variables, value_selection_keys& keys);
