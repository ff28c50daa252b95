// The value selections of a batch function: one value_selection string per
// variable position (1 is the first variable of the table's chain). The
// batch rows' argument values hold them; their INI reader is valuesel.h.
//
// A string is a list of 1-based value numbers in ascending order joined
// with "," ("1,3,7"), or for aggvalues "A;", the path of an aggregation
// file, ";" and the numbers of the chosen groups. An absent or empty string
// chooses no value: the variable is summed away.
#pragma once

#include <array>
#include <optional>
#include <string>

inline constexpr int selection_positions = 16;

using value_selections = std::array<std::optional<std::string>, selection_positions>;
