// The address maps that the builders hand to the cell kernels: structure
// copies of a table whose values carry the positions of the cells they
// address in some data block, and whose variables carry that block's
// strides. A map borrows its block (`data` set, no handle of its own).
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

// Every builder runs inside this: running out of memory anywhere gives no
// result rather than a half-built table.
template <class Build>
std::unique_ptr<zt_table> guarded(Build build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A structure copy of the table, its values numbered and its strides set
// for its own layout, addressing the table's cells.
zt_table addressed(const zt_table& table);
// Numbers the values, sets the strides and allocates the zeroed data block
// of a new result. False when the block cannot be had.
bool give_cells(zt_table& result);
// A map over `table` (numbered and strided) whose variable `var` keeps only
// the values at the given positions, in that order; it addresses the
// table's cells.
zt_table only_values(const zt_table& table, int var, const std::vector<int>& positions);
// A map over `table` with a one-value variable inserted at chain position
// `at`: it lines the table up with a result that has one more variable,
// whose value the kernels then pair with every cell.
zt_table with_placeholder(const zt_table& table, int at);
// The table with variable `var` holding, in this order, copies of the
// values at the listed positions and, for each no_index, a new value
// `text`; every other variable cloned. The ELIMINATION value is re-pointed.
zt_table with_layout(const zt_table& table, int var, const std::vector<int>& layout, std::string_view text);
// Every position of the variable except those listed.
std::vector<int> positions_except(const zt_variable& variable, const std::vector<int>& excluded);
// The positions of the values the texts name, matched in value order (a
// text out of that order is not matched), as the selections match them.
std::vector<int> positions_in_order(const zt_variable& variable, const std::vector<std::string>& texts);
// The position of the first value with the text, or no_index.
int position_of(const zt_variable& variable, std::string_view text);

// A new variable (PRESTEXT 1) with one value per text.
zt_variable stacking_variable(const std::optional<std::string>& name, const std::vector<std::string>& texts);
// A new table of a's variables after `stack` as first variable: a's cells
// on stack's first value and, with b (of a's structure and order), b's on
// its second. No header is copied. False when the cells cannot be had or
// do not fit.
bool stack_tables(const zt_table& a, const zt_table* b, zt_variable stack, zt_table& result);
// A table whose first variable has one value, without that variable: the
// cells stay where they are.
void drop_first_variable(zt_table& table);
