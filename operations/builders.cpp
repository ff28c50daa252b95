#include "operations/builders.h"

#include <algorithm>

#include "core/cellnotes.h"
#include "core/contents.h"
#include "core/derive.h"
#include "core/tablecopy.h"
#include "core/tablepair.h"
#include "operations/kernels.h"
#include "operations/oprecord.h"
#include "operations/reorder.h"
#include "operations/structures.h"

namespace {

table_ptr owned(zt_table&& t) { return std::make_unique<zt_table>(std::move(t)); }

// The operated variable of an operation: its first spec's variable.
struct operated {
    const var_spec* spec = nullptr;
    int var = no_index;
};

operated operated_variable(const zt_table& table, const op_record& op) {
    operated o;
    if (op.specs.empty()) return o;
    o.spec = &op.specs.front();
    o.var = find_variable(table, o.spec->name);
    return o;
}

const zt_variable& var_at(const zt_table& t, int v) { return t.variables[static_cast<std::size_t>(v)]; }

// The positions of the first spec's operands in table order (names the
// variable lacks dropped).
std::vector<int> operand_positions(const zt_table& table, const op_record& op, int var) {
    const op_record present = copy_op_present(op, table);
    if (present.specs.empty()) return {};
    return positions_in_order(var_at(table, var), present.specs.front().values);
}

// The values of a variable after the operands were replaced by one new
// value (no_index in the layout), standing after the remaining values that
// came before the last operand.
std::vector<int> replacing_layout(const zt_variable& v, const std::vector<int>& operands) {
    std::vector<int> rest = positions_except(v, operands);
    const int last = operands.back();
    auto at = std::lower_bound(rest.begin(), rest.end(), last);
    rest.insert(at, no_index);
    return rest;
}

// The layout for mode 'm': every value, the new one right after `after`
// (at the end for no_index).
std::vector<int> inserting_layout(const zt_variable& v, int after) {
    std::vector<int> layout;
    layout.reserve(v.values.size() + 1);
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        layout.push_back(static_cast<int>(i));
        if (static_cast<int>(i) == after) layout.push_back(no_index);
    }
    if (after == no_index || after >= static_cast<int>(v.values.size())) layout.push_back(no_index);
    return layout;
}

int new_position(const std::vector<int>& layout) {
    return static_cast<int>(std::find(layout.begin(), layout.end(), no_index) - layout.begin());
}

// Copies the source cells that keep their values into the result: the
// result's values at the layout's source positions, in source order.
int copy_kept_cells(const zt_table& src, zt_table& result, int var, const std::vector<int>& layout) {
    std::vector<int> source_positions;
    std::vector<int> result_positions;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == no_index) continue;
        source_positions.push_back(layout[i]);
        result_positions.push_back(static_cast<int>(i));
    }
    // Kept values stay in source order in every layout, so both maps line up.
    zt_table from = only_values(src, var, source_positions);
    zt_table to = only_values(result, var, result_positions);
    return copy_cells(from, to);
}

// A new result from the source with the operated variable laid out anew:
// its cells allocated and the kept source cells copied. False when the
// block cannot be had.
bool build_with_layout(const zt_table& table, const zt_table& src, int var, const std::vector<int>& layout,
                       std::string_view text, zt_table& result) {
    result = with_layout(table, var, layout, text);
    if (!give_cells(result)) return false;
    return copy_kept_cells(src, result, var, layout) == kernel_ok;
}

// The operands of the arithmetic combined into the result's new value.
int compute_arith(const zt_table& src, const op_record& op, int var, zt_table& result, int made) {
    const var_spec& spec = op.specs.front();
    // The operands in spec order: x1 - x2 is not x2 - x1.
    zt_table operands = table_order_values(src, std::vector<var_spec>{spec});
    operands.data = src.data;
    zt_table target = only_values(result, var, {made});
    const std::size_t count = var_at(operands, var).values.size();
    if (count == 0) return kernel_unfit;
    if (count == 1) return calc_const_cells(operands, op.constant, target, op.code, op.constant_decimals);
    return calc_values_cells(operands, target, op.code, spec.name);
}

// The sum of the chosen values (all values for an empty list) into the new
// value.
int compute_sum(const zt_table& src, int var, const std::vector<int>& chosen, zt_table& result, int made) {
    zt_table from = only_values(src, var, chosen);
    zt_table target = only_values(result, var, {made});
    return sum_cells(from, target);
}

std::vector<int> all_positions(const zt_variable& v) { return positions_except(v, {}); }

table_ptr finish(const zt_table& table, zt_table&& result) {
    copy_table_header(table, result);
    return owned(std::move(result));
}

// The denominators of a percent for the numerators `a`: a structure that
// ratio_cells pairs with a's cells. `totals` receives the block of the sums
// over the operated variable when they are needed.
bool denominators(const zt_table& a, const op_record& op, int var, zt_table& b, zt_table& totals) {
    if (op.specs.size() > 1) {
        // One cell: each variable at the value its spec names first (its
        // first value when no spec names one of its values).
        std::vector<var_spec> point(a.variables.size());
        std::size_t s = 0;
        for (std::size_t i = 0; i < a.variables.size(); ++i) {
            const zt_variable& v = a.variables[i];
            point[i].name = v.name;
            std::string text = v.values.empty() ? std::string() : v.values.front().text;
            if (s < op.specs.size() && op.specs[s].name == v.name) {
                const var_spec& spec = op.specs[s++];
                if (!spec.values.empty() && position_of(v, spec.values.front()) != no_index) text = spec.values.front();
            }
            point[i].values.push_back(text);
        }
        b = table_collapse_vars2(a, point);
        b.data = a.data;
        return true;
    }
    const var_spec& spec = op.specs.front();
    if (!spec.values.empty()) {
        b = table_order_values(a, std::vector<var_spec>{spec});
        b.data = a.data;
        return !var_at(b, var).values.empty();
    }
    var_spec whole;
    whole.name = spec.name;
    totals = table_collapse_vars(a, whole);
    if (!give_cells(totals)) return false;
    if (sum_cells(a, totals) != kernel_ok) return false;
    b = addressed(totals);
    b.data = totals.data;
    return true;
}

bool ratios(const zt_table& a, const op_record& op, int var, int factor, zt_table& ratio) {
    zt_table b;
    zt_table totals;
    if (!denominators(a, op, var, b, totals)) return false;
    return ratio_cells(a, b, factor, ratio) == kernel_ok && ratio.data != nullptr;
}

bool is_mode(char mode) { return mode == 'm' || mode == 'u'; }

}  // namespace

namespace {

// Where the new value of an arithmetic or a sum stands: in mode 'm' among
// all values, right after `after`; in mode 'u' in place of the operands.
std::vector<int> new_value_layout(const zt_variable& v, char mode, const std::vector<int>& operands, int after) {
    if (mode == 'm') return inserting_layout(v, after);
    if (operands.size() == v.values.size()) return {no_index};
    return replacing_layout(v, operands);
}

// The result with the new value laid out, the kept cells copied, the new
// value's cells computed by `compute` (source map, result, the new value's
// position) and its PRECISION set.
template <class Compute>
table_ptr with_new_value(const zt_table& table, const op_record& op, int var, const std::vector<int>& layout,
                         Compute compute) {
    const zt_table src = addressed(table);
    zt_table result;
    if (!build_with_layout(table, src, var, layout, op.new_text, result)) return nullptr;
    const int made = new_position(layout);
    if (compute(src, result, made) != kernel_ok) return nullptr;
    table_ptr out = finish(table, std::move(result));
    out->variables[static_cast<std::size_t>(var)].values[static_cast<std::size_t>(made)].precision =
        result_precision(table, op);
    return out;
}

}  // namespace

table_ptr calc_arith(const zt_table& table, const op_record& op) {
    return guarded([&]() -> table_ptr {
        const operated o = operated_variable(table, op);
        if (o.var == no_index || !is_mode(op.mode) || table.data == nullptr) return nullptr;
        const std::vector<int> operands = operand_positions(table, op, o.var);
        if (operands.empty()) return nullptr;
        const std::vector<int> layout = new_value_layout(var_at(table, o.var), op.mode, operands, operands.back());
        return with_new_value(table, op, o.var, layout, [&](const zt_table& src, zt_table& result, int made) {
            return compute_arith(src, op, o.var, result, made);
        });
    });
}

table_ptr calc_sum(const zt_table& table, const op_record& op) {
    return guarded([&]() -> table_ptr {
        const operated o = operated_variable(table, op);
        if (o.var == no_index || !is_mode(op.mode) || table.data == nullptr) return nullptr;
        const zt_variable& v = var_at(table, o.var);
        const bool named = !o.spec->values.empty();
        const std::vector<int> chosen = named ? operand_positions(table, op, o.var) : all_positions(v);
        if (chosen.empty()) return nullptr;
        if (op.mode == 'u' && !named) {
            // The variable is summed away.
            zt_table result = table_drop_var(table, *o.spec);
            if (!give_cells(result)) return nullptr;
            zt_table target = with_placeholder(result, o.var);
            target.data = result.data;
            if (sum_cells(addressed(table), target) != kernel_ok) return nullptr;
            table_ptr out = finish(table, std::move(result));
            int precision = 0;
            for (const auto& value : v.values) precision = std::max(precision, value.precision);
            out->decimals = std::max(out->decimals, precision);
            return out;
        }
        const std::vector<int> layout = new_value_layout(v, op.mode, chosen, named ? chosen.back() : no_index);
        return with_new_value(table, op, o.var, layout, [&](const zt_table& src, zt_table& result, int made) {
            return compute_sum(src, o.var, chosen, result, made);
        });
    });
}

table_ptr calc_percent(const zt_table& table, const op_record& op) {
    const int factor = op.code == op_per_mille ? 1000 : 100;
    if (op.base && !op.base->values.empty()) return calc_percent_base(table, op, factor);
    return calc_percent_total(table, op, factor);
}

table_ptr calc_percent_base(const zt_table& table, const op_record& op, int factor) {
    return guarded([&]() -> table_ptr {
        const operated o = operated_variable(table, op);
        if (o.var == no_index || !is_mode(op.mode) || table.data == nullptr) return nullptr;
        if (!op.base || op.base->values.empty()) return nullptr;
        const int nameless = find_variable(table, std::nullopt);
        if (nameless == no_index) return nullptr;
        const zt_variable& units = var_at(table, nameless);
        const int base = position_of(units, op.base->values.front());
        if (base == no_index) return nullptr;

        const zt_table src = addressed(table);
        // Numerators and, where they come from the table, denominators:
        // the base value's cells.
        const zt_table a = only_values(src, nameless, {base});
        zt_table ratio;
        if (!ratios(a, op, o.var, factor, ratio)) return nullptr;

        const std::vector<int> layout =
            op.mode == 'm' ? inserting_layout(units, no_index) : all_positions(units);
        zt_table result;
        if (!build_with_layout(table, src, nameless, layout, op.new_text, result)) return nullptr;
        const int target_value = op.mode == 'm' ? new_position(layout) : base;
        zt_table target = only_values(result, nameless, {target_value});
        if (copy_cells(ratio, target) != kernel_ok) return nullptr;
        table_ptr out = finish(table, std::move(result));
        zt_value& made = out->variables[static_cast<std::size_t>(nameless)].values[static_cast<std::size_t>(target_value)];
        made.text = op.new_text;
        made.precision = 2;
        return out;
    });
}

table_ptr calc_percent_total(const zt_table& table, const op_record& op, int factor) {
    return guarded([&]() -> table_ptr {
        const operated o = operated_variable(table, op);
        if (o.var == no_index || !is_mode(op.mode) || table.data == nullptr) return nullptr;
        // The new nameless variable takes UNITS as a value text: a table that
        // has one already, or no UNITS to give, cannot take it.
        if (find_variable(table, std::nullopt) != no_index) return nullptr;
        if (!has_units(table)) return nullptr;

        const zt_table src = addressed(table);
        zt_table ratio;
        if (!ratios(src, op, o.var, factor, ratio)) return nullptr;

        if (op.mode == 'u') {
            zt_table result = clone_table_struct(table);
            if (!give_cells(result) || copy_cells(ratio, result) != kernel_ok) return nullptr;
            table_ptr out = finish(table, std::move(result));
            out->units = op.new_text;
            for (auto& value : out->variables[static_cast<std::size_t>(o.var)].values) value.precision = 2;
            return out;
        }
        zt_table result = clone_table_struct(table);
        zt_variable units;
        units.prestext = 1;
        for (const std::string* text : {&table.units, &op.new_text}) {
            zt_value value;
            value.text = *text;
            units.values.push_back(std::move(value));
        }
        result.variables.insert(result.variables.begin() + o.var, std::move(units));
        if (!give_cells(result)) return nullptr;
        zt_table from = with_placeholder(src, o.var);
        zt_table to = only_values(result, o.var, {0});
        zt_table from_ratio = with_placeholder(ratio, o.var);
        zt_table to_ratio = only_values(result, o.var, {1});
        if (copy_cells(from, to) != kernel_ok || copy_cells(from_ratio, to_ratio) != kernel_ok) return nullptr;
        table_ptr out = finish(table, std::move(result));
        out->units.clear();
        out->variables[static_cast<std::size_t>(o.var)].values[1].precision = 2;
        return out;
    });
}

namespace {

// A reordering of variables or values: the result is laid out in the new
// order, put back into the source's order for the cell copy (the strides of
// the new order put every cell in its new place) and into the new order
// again.
using reordering = int (*)(zt_table&, const op_record&);
using reordering_like = int (*)(zt_table&, const zt_table&);

table_ptr reordered(const zt_table& table, const op_record& op, reordering into, reordering_like back) {
    return guarded([&]() -> table_ptr {
        if (table.data == nullptr) return nullptr;
        zt_table result = clone_table_struct(table);
        if (into(result, op) != reorder_ok) return nullptr;
        if (!give_cells(result)) return nullptr;
        back(result, table);
        if (copy_cells(addressed(table), result) != kernel_ok) return nullptr;
        into(result, op);
        return finish(table, std::move(result));
    });
}

}  // namespace

table_ptr calc_var_order(const zt_table& table, const op_record& op) {
    return reordered(table, op, reorder_vars_by_spec, reorder_vars_like);
}

table_ptr calc_value_order(const zt_table& table, const op_record& op) {
    return reordered(table, op, reorder_values_by_spec, reorder_values_like);
}

table_ptr calc_remove(const zt_table& table, const op_record& op) {
    return guarded([&]() -> table_ptr {
        if (table.data == nullptr) return nullptr;
        zt_table from = table_remove_values(addressed(table), op.specs);
        from.data = table.data;
        zt_table result = table_remove_values(table, op.specs);
        if (!give_cells(result) || copy_cells(from, result) != kernel_ok) return nullptr;
        return finish(table, std::move(result));
    });
}

table_ptr calc_stack_tables(const zt_table& a, const zt_table& b, const op_record& op) {
    return guarded([&]() -> table_ptr {
        const int cls = classify_table_pair(&a, &b);
        if (cls != pair_same_units && cls != pair_other_units && cls != pair_both_nameless) return nullptr;
        zt_variable stack;
        if (cls == pair_other_units) {
            // The UNITS name the two parts: the record needs no spec.
            stack = stacking_variable(std::nullopt, {a.units, b.units});
        } else {
            if (op.specs.empty() || op.specs.front().values.size() < 2) return nullptr;
            const var_spec& spec = op.specs.front();
            stack = stacking_variable(spec.name, {spec.values[0], spec.values[1]});
        }
        stack.values[0].precision = a.decimals;
        stack.values[1].precision = b.decimals;
        zt_table result;
        if (!stack_tables(a, &b, std::move(stack), result)) return nullptr;
        copy_table_header(a, result);
        if (cls == pair_other_units) result.units.clear();
        // A first table that has a contents variable already keeps it.
        if (cls == pair_both_nameless) set_contvariable_pair(result, op, a.units, b.units);
        carry_cellnote_pair(a, &b, result);
        carry_cellnotex_pair(a, &b, result);
        return owned(std::move(result));
    });
}

table_ptr calc_append_values(const zt_table& a, const zt_table& b, const std::optional<std::string>& name) {
    return guarded([&]() -> table_ptr {
        if (a.data == nullptr || b.data == nullptr) return nullptr;
        const int va = find_variable(a, name);
        const int vb = find_variable(b, name);
        if (va == no_index || vb == no_index || a.variables.size() != b.variables.size()) return nullptr;
        zt_table result = clone_table_struct(a);
        append_values(result.variables[static_cast<std::size_t>(va)], var_at(b, vb));
        if (!give_cells(result)) return nullptr;
        const std::size_t na = var_at(a, va).values.size();
        const std::size_t total = var_at(result, va).values.size();
        std::vector<int> first(na);
        std::vector<int> second(total - na);
        for (std::size_t i = 0; i < na; ++i) first[i] = static_cast<int>(i);
        for (std::size_t i = na; i < total; ++i) second[i - na] = static_cast<int>(i);
        zt_table to_a = only_values(result, va, first);
        zt_table to_b = only_values(result, va, second);
        if (copy_cells(addressed(a), to_a) != kernel_ok || copy_cells(addressed(b), to_b) != kernel_ok) return nullptr;
        copy_table_header(a, result);
        return owned(std::move(result));
    });
}
