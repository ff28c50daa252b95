#include "operations/calculation.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "operations/engine.h"
#include "operations/marking.h"
#include "operations/opexports_road.h"
#include "operations/valuesets.h"
#include "platform/decimal.h"

namespace {

// The variable of the record's first spec in the table, or no_index.
int operated_variable(const operations_state& ops) {
    if (!ops.current_op || ops.current_op->specs.empty() || !ops.current_table) return no_index;
    return find_variable(*ops.current_table, ops.current_op->specs.front().name);
}

}  // namespace

bool offered_calculation(int operation) {
    return is_arithmetic(operation) || operation == op_sum || operation == op_percent ||
           operation == op_per_mille || operation == op_remove;
}

int order_calculation_marks(selection_state& selection, int operation, int order) {
    // The record lists the values marked 1, then those marked 2, each in
    // value order, and the choices of one variable come in value order: so
    // the first choice alone marked 1 keeps every choice in its place, and
    // alone marked 2 goes after the others. A running number as the mark
    // would leave out every choice after the second.
    int first_mark = 1;
    int later_mark = 1;
    if (is_arithmetic(operation)) {
        first_mark = order == 1 ? 1 : 2;
        later_mark = order == 1 ? 2 : 1;
    }
    int chosen = 0;
    int* first = nullptr;
    for (int k = 0; k < selection.variable_count; ++k) {
        for (int& mark : selection.marks[static_cast<std::size_t>(k)]) {
            if (mark == 0) continue;
            ++chosen;
            mark = chosen == 1 ? first_mark : later_mark;
            if (chosen == 1) first = &mark;
        }
    }
    if (chosen == 0) return marking_nothing_chosen;
    // A lone choice placed "last" would be no choice at all.
    if (chosen == 1) *first = 1;
    return 0;
}

bool read_constant(std::string_view text, float& value) {
    const std::string number(platform::without_blanks(text));
    if (!platform::is_decimal_number(number)) return false;
    value = std::strtof(number.c_str(), nullptr);
    return std::isfinite(value);
}

int constant_decimals(std::string_view text) { return count_decimals(platform::without_blanks(text)); }

int calc_build(operations_state& ops, const calc_choice& choice) {
    ops.op_code = choice.operation;
    if (!op_from_selection(ops, ops.selection, ops.selection.variable_count, nullptr)) {
        ops.current_op.reset();
        return opexport_no_result;
    }
    if (!ops.current_op || ops.current_op->specs.empty()) return marking_nothing_chosen;
    op_record& op = *ops.current_op;
    op.code = choice.operation;
    op.mode = choice.mode;
    if (!choice.betavalue.empty()) set_base_value(ops, choice.betavalue);
    if (is_arithmetic(choice.operation) && op.specs.front().values.size() == 1) {
        // A constant that is not a number would calculate with 0 (or write
        // "inf" in every new cell, which no table file holds).
        if (!read_constant(choice.constant, op.constant)) {
            ops.current_op.reset();
            return opexport_blank;
        }
        op.constant_decimals = constant_decimals(choice.constant);
    }
    return 0;
}

int calc_check(const operations_state& ops, const new_value_parts& nv) {
    if (!ops.current_op || ops.current_op->specs.empty()) return marking_nothing_chosen;
    const op_record& op = *ops.current_op;
    const bool sums_away = op.code == op_sum && op.mode == 'u' && op.specs.front().values.empty();
    if (op.code == op_remove || sums_away) return 0;
    if (int code = check_new_value(ops, nv.text, nv.has_code ? nv.code : nv.text); code != 0) return code;
    // In a variable without codes every value takes its text as its code:
    // a new code equal to one of those texts would be a second value of
    // that code.
    const int at = operated_variable(ops);
    if (nv.has_code && at != no_index) {
        const zt_variable& v = ops.current_table->variables[static_cast<std::size_t>(at)];
        if (!v.values.empty() && !v.values.front().code && has_value_text(v, nv.code)) {
            return new_value_used;
        }
    }
    return 0;
}

int calc_run(operations_state& ops, platform::stream* input, const new_value_parts& nv) {
    if (!ops.current_op || !ops.current_table) return opexport_no_result;
    op_record& op = *ops.current_op;
    op.new_text = nv.text;
    const std::optional<std::string> operated = op.specs.empty() ? std::nullopt : op.specs.front().name;
    if (ops.current_table->data == nullptr) {
        if (input == nullptr) return opexport_no_result;
        if (int code = load_operation_cells(*ops.current_table, *input); code != 0) return code;
    }
    ops.previous_table = std::move(ops.current_table);
    int engine = engine_ok;
    std::unique_ptr<zt_table> result = transform_table(*ops.previous_table, op, nullptr, engine);
    if (!result) {
        ops.current_table = std::move(ops.previous_table);
        return opexport_no_result;
    }
    // The code goes to the variable that holds the new value. Given none,
    // a new value of a variable with codes takes its text as its code, as
    // the other values of a list of codes have one each.
    if (const int at = find_variable(*result, operated); at != no_index) {
        zt_variable& v = result->variables[static_cast<std::size_t>(at)];
        if (nv.has_code) {
            set_variable_value_code(v, nv.text, nv.code);
        } else if (has_codes(v)) {
            set_variable_value_code(v, nv.text, nv.text);
        }
    }
    clear_hierarchies(*result, operated);
    ops.current_table = std::move(result);
    return 0;
}
