// Copies of a table's structure and header, strides and cell counts, value
// numbering, the re-pointing of ELIMINATION values and the TIMEVAL lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/table.h"

// Sets each variable's stride from `from` to the end of the chain and
// returns the number of cells of that stretch (1 for an empty stretch).
// The product is computed in 64 bits.
std::int64_t set_strides(zt_table& table, int from = 0);
// The same product without setting strides.
std::int64_t count_cells(const zt_table& table, int from = 0);
// Sets every value's index to its position in its list.
int number_values(zt_table& table);
