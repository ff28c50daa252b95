// The pieces of the table edits that the batch program and the
// interactive library share: the shown decimals a table file can hold, a
// variable's new name, and a variable taken out of the table over some of
// its values.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

// A quoted text of a table file cannot hold a double quote.
bool holds_quote(std::string_view s);
// Empty or nothing but blanks and tabs.
bool all_blank(std::string_view s);

// The decimals of a SHOWDECIMALS text, read by the C library's rule as
// every number of a query is (white space, a sign, the leading digits:
// "+4" is 4, "2.7" 2, "3abc" 3), 0 to 15; -1 for a text without digits
// there or a number outside 0 to 15.
int show_decimals_value(std::string_view text);

// SHOWDECIMALS := decimals, and DECIMALS := decimals when it was lower.
// False, nothing changed, when a table file could not hold it: above 6 a
// table file shows its DECIMALS, so fewer shown decimals than DECIMALS
// from 7 on cannot be stored.
bool set_show_decimals(zt_table& table, int decimals);

// The variable at chain position v takes the name `name`: 0; 93 empty or
// all blanks, 94 a double quote, 96 another variable has it (nothing
// changed then). A CONTVARIABLE naming the old name follows; the name of
// the variable itself stays when it equals the new one.
int rename_variable(zt_table& table, std::size_t v, const std::string& name);

// The values a variable deleted over the chosen ones (positions,
// ascending) keeps until it is summed away: the chosen ones (every value
// when none is chosen), or with remove_chosen the first value that is not
// chosen. Either way the variable leaves the table and no value without a
// text is made. Empty when every value is removed.
std::vector<int> kept_values(int count, const std::vector<int>& chosen, bool remove_chosen);

// Takes the variable at chain position var out of the table, its cells
// loaded: the values whose positions (ascending) `kept` does not list are
// removed, and the table is summed over the rest. When one value of the
// nameless variable stays, its text becomes UNITS and its contents record
// stays. The result, or null with `code` set (the source as it was).
std::unique_ptr<zt_table> delete_variable(std::unique_ptr<zt_table>& table, int var, const std::vector<int>& kept,
                                          int& code);
