// The cell kernels of the table operations: copying, summing and combining
// cells between table structures, the arithmetic of missing-value markers,
// and the PRECISION of an operation's new value.
//
// A structure is a table (usually a derivation) whose values carry the
// position index of their cells and whose variables carry the strides of
// the table they address; its `data` points at that table's cells. The
// kernels own nothing: the caller builds the structures, points them at
// the data blocks and frees them. They touch each addressed cell once.
// The first structure named drives the walk; the other pairs its i-th value
// with the driver's i-th, or keeps its last value once it has no more (one
// value serves all of the driver's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/op_types.h"
#include "core/reader/datablock.h"
#include "core/table.h"

// Results of the kernels.
enum kernel_code : int {
    kernel_ok = 0,
    kernel_unfit = -1,      // the structures differ in their variables or a data block is missing
    kernel_no_block = 201,  // ratio_cells: the result's data block cannot be had
};

// A cell is a marker for the arithmetic when it is at most marker_floor ("." and
// beyond); "-" (the tiny nil value) is a number here.
inline bool is_arithmetic_value(double v) { return v > marker_floor; }

// The level 1 to 7 of a marker: strictly within 10 % of -10^(18+k), the
// first level that fits; 0 for a value that fits none (-5e19, numbers).
int arith_marker_level(double v);

// The cell that results when at least one of two cells is a marker: two
// markers of one level keep it, of different levels give "......."; one
// marker with a level gives that marker; neither having a level gives 0.
double combine_markers(double x, double y);

// The sum rule of every summing kernel.
inline double sum_rule(double a, double s) {
    return is_arithmetic_value(a) && is_arithmetic_value(s) ? a + s : combine_markers(a, s);
}

// target := source at each pair of positions.
int copy_cells(const zt_table& source, zt_table& target);
// target := target + source by the sum rule.
int sum_cells(const zt_table& source, zt_table& target);
// The new value's cells from the operand values of the operated variable
// (`name`, absent: the nameless variable), which the source holds in
// operand order and the target as its one new value: the first operand is
// copied, each further one combined in turn (11 add, 12 subtract, 13
// multiply, 14 divide; division by exactly 0 gives "."). kernel_unfit
// also when the source lacks the operated variable.
int calc_values_cells(const zt_table& source, zt_table& target, int code, const std::optional<std::string>& name);
// target := source op constant, the constant single precision as written
// with `decimals` digits after its point (a product or quotient is worked
// with the constant scaled to a whole number, so that 0.1 is exact).
int calc_const_cells(const zt_table& source, float constant, zt_table& target, int code, int decimals);
// A new structure with a's variables (renumbered, its own zeroed data
// block) holding factor x a / b; b's last value serves every further value
// of a. A base of exactly 0 or "-" gives ".". kernel_ok, kernel_unfit or
// kernel_no_block (then `result` holds no block).
int ratio_cells(const zt_table& a, const zt_table& b, double factor, zt_table& result);

// --- PRECISION of the new value ---------------------------------------------

// The PRECISION of an operation's new value, from the values its first spec
// names in the source table and the constant's decimals.
int result_precision(const zt_table& table, const op_record& op);
// Sets the PRECISION of the value `text` of the spec's variable (null: the
// first nameless variable). A table without that variable is a fault of the
// operation's builder: a message to the thread's message sink (nothing
// waits for a key) and no change.
void set_value_precision(zt_table& table, const var_spec* spec, std::string_view text, int precision);
// The target's DECIMALS := the PRECISION of the first value of source's
// variable `name` (no change when there is none).
void copy_decimals_from_var(const zt_table& source, zt_table& target, const std::optional<std::string>& name);
// The spec's variable's value count minus the number of values it names.
int unselected_count(const zt_table& table, const var_spec& spec);
