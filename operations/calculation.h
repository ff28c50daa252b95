// The calculation on chosen values of one table: add, subtract, multiply
// or divide the chosen values (one chosen value with a constant), their
// sum, percent or per mille, or their removal. calcvalues takes the
// choices as value lists; an interactive host takes them from its lists
// and may ask again for a new value that was refused.
//
// So the calculation runs in steps over the operations' state, each of
// which a caller can stop after:
//   marks  the chosen values put in operand order (order_calculation_marks);
//   build  the operation record from the marks (calc_build);
//   check  the new value against the table (calc_check), which changes
//          nothing: a refused value can be given again and checked without
//          building anew;
//   run    the cells loaded, the engine run and its result made the
//          current table (calc_run).
// The title and the written table are the caller's.
#pragma once

#include <string>
#include <string_view>

#include "operations/opexports_road.h"
#include "operations/oprecord.h"
#include "platform/stream.h"

// What a calculation takes besides the marks and the new value.
struct calc_choice {
    int operation = 0;      // 11-14, 18, 21, 23 or 33
    char mode = '\0';       // 'm' the operands stay beside the new value, 'u' it replaces them
    std::string betavalue;  // a value text of the nameless variable; empty for none
    std::string constant;   // the constant as text, for one chosen value of 11-14
};

// The operations a calculation offers.
bool offered_calculation(int operation);

// Turns the marks of the chosen values (any mark but 0) into the marks of
// their operand order. Every chosen value of the calculated variable is an
// operand, and the arithmetic combines them in turn (x1 - x2 - x3 ..,
// x1 / x2 / x3 ..): with order 1 in the order of choice (the first choice
// marked 1, every later one 2), otherwise with the first choice last (it
// marked 2, every later one 1). Outside the arithmetic every choice is
// marked 1. 0, or marking_nothing_chosen (742) when nothing is chosen.
int order_calculation_marks(selection_state& selection, int operation, int order);

// The constant of a calculation: the whole text (blanks around it aside)
// a decimal number that single precision holds as a finite value. False
// for anything else ("abc", "1,5", "2.5x", "inf", "nan", "1e39").
bool read_constant(std::string_view text, float& value);
// The number of characters after the constant's '.' (0 without one),
// blanks around it aside: the decimals its scaling and precision use.
int constant_decimals(std::string_view text);

// Builds ops.current_op from the marks of ops.selection on ops.current_table:
// code, mode, base value and, for one operand of 11-14, the constant with
// its decimals; sets ops.op_code. 0; 93 (opexport_blank) a constant that is
// needed and is empty, no number or not finite; 742 nothing chosen; 200 no
// memory. On a non-zero result no record is left.
int calc_build(operations_state& ops, const calc_choice& choice);

// The new value (its text, and its code when it has one) against the
// record and the table: 0, 93, 94 or 95. Removal, and a sum that sums its
// variable away, make no new value and are not checked. Changes nothing.
int calc_check(const operations_state& ops, const new_value_parts& new_value);

// Gives the record the new text, loads the source's cells from input
// (unless they are loaded), runs the engine and makes its result the
// current table: the new value gets its code, the operated variable loses
// its HIERARCHIES flag, the source waits in previous_table until the
// caller has written the result (or puts it back). 0; 121 a bad KEYS row;
// 200 no result (the source then stays the current table, its cells
// loaded).
int calc_run(operations_state& ops, platform::stream* input, const new_value_parts& new_value);
