// Copies of a table's structure and header, strides and cell counts, value
// numbering, the re-pointing of ELIMINATION values and the TIMEVAL lists.
//
// Every copy is independent of its source. Lists, texts and the cell block
// are released by their owners, so freeing is a reset of the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

// A new table (one fresh contents record) holding deep copies of all
// variables and values. No header field, no cells, no cell notes and no
// first HEADING variable: copy_table_header sets them.
zt_table clone_table_struct(const zt_table& table);
// A deep copy of one variable with its values and lists; the ELIMINATION
// flag, the keys mode, the time flag and the note links are not copied.
zt_variable clone_variable(const zt_variable& variable);
// A deep copy of one value; its data-note mark is not copied.
zt_value clone_value(const zt_value& value);
// The fields that every copy of a variable carries, whatever it does with
// the values: name, aggregation name, DOMAIN, MAP, VARIABLE-TYPE, stride,
// longest value, prestext, double column, partitions, NOTE( and NOTEX(.
// No values, value count or hierarchy fields, no ELIMINATION value or flag,
// keys modes, time flag or note links; a field not named here is copied.
zt_variable variable_shell(const zt_variable& variable);

// Copies every header field of `source` into `destination`, whose variables
// are already built; sets its first HEADING variable and, where the values
// allow, its TIMEVAL list. Returns 0.
int copy_table_header(const zt_table& source, zt_table& destination);

// Re-points the ELIMINATION value of every variable of `result` after it was
// rebuilt from `first` (and `second`, which may be null). Returns 0.
int relink_elimination(const zt_table& first, const zt_table* second, zt_table& result);
// The copy's ELIMINATION value := its value with the source's ELIMINATION
// text, or none.
void relink_var_elimination(const zt_variable& source, zt_variable& copy);

// A copy of the whole list, or (with a mask) of the entries whose mask
// element, by position, is 1.
std::vector<time_value> copy_timeval(const std::vector<time_value>& list,
                                     const std::vector<int>* mask = nullptr);
// Gives `result` the joined TIMEVAL list of an append when the second
// table's time series continues the first's. Returns 0.
int konTVALUES(const zt_table& first, const zt_table& second, zt_table& result);
// The result's TIMEVAL := the first's list followed by the second's; the
// result's namesake of the first's time variable gets the time flag.
void join_timeval(const zt_table& first, const zt_table& second, zt_table& result);

// Release everything a variable or a table owns (the cell block included).
void free_variable(zt_variable& variable);
void free_table(zt_table& table);

// Sets each variable's stride from `from` to the end of the chain and
// returns the number of cells of that stretch (1 for an empty stretch).
// The product is computed in 64 bits.
std::int64_t set_strides(zt_table& table, int from = 0);
// The same product without setting strides.
std::int64_t count_cells(const zt_table& table, int from = 0);
// Sets every value's index to its position in its list. Returns 0.
int number_values(zt_table& table);

// The text of the named variable's value whose text is `old_text` becomes
// `new_text` (nothing when there is no such variable or value). Returns 0.
int rename_value(zt_table& table, const std::optional<std::string>& variable_name,
                 std::string_view old_text, std::string_view new_text);
