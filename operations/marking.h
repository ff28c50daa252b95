// The users' choice of values as a list of value numbers ("1,3,7"), marked
// into the mark array of one variable. Shared by every export that takes
// such lists, so that one list means the same everywhere.
#pragma once

#include <string_view>
#include <vector>

// The codes of a selection that cannot describe the table. They have the
// numbers the batch program reports for the same faults.
enum marking_code : int {
    marking_ok = 0,
    marking_outside_values = 740,     // a number that is no value's, or an item that is no number
    marking_too_many_variables = 741, // a table of more variables than a selection holds
    marking_nothing_chosen = 742,     // the selections choose no value of any variable
};

// Marks the values that a selection string chooses, one mark per value:
// each number n marks value n (1-based); empty items are skipped; a number
// not above the one before ends the marking. Returns 0, or
// marking_outside_values when an item is not a number of a value (below
// 1, above the count, no number at all): nothing is marked then.
int mark_selection(std::string_view selection, std::vector<int>& marks);

// The 1-based numbers of a list of positions ("3,1,2"), blanks around an
// item ignored. False when an item is empty or no number; out is then
// unspecified.
bool parse_positions(std::string_view list, std::vector<long long>& out);
