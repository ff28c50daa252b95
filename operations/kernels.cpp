/*
 * Implements the cell kernels over paired structures. A cellwalk walker built on the structures
 * gives, for each addressed cell, its position in each data block, and a step lambda reads the
 * source cell and writes the target cell. Each kernel first checks that the walker fits and that
 * the data blocks are there, and returns kernel_unfit before touching any cell. Marker cells skip
 * the arithmetic and go through combine_markers, which gives the listed marker of their level. The
 * precision helpers look up an operation's first spec in a table and read or set the PRECISION of
 * the values it names.
 */
#include "operations/kernels.h"

#include <algorithm>
#include <cmath>

#include "core/tablecopy.h"
#include "core/cellwalk.h"
#include "platform/messages.h"

namespace {

// "." as the arithmetic gives it for a division by zero.
constexpr double dot_marker = marker_values[0];

// False when a structure has variables but no data block; a structure without variables passes
// even with a null data pointer.
template <std::size_t N>
bool has_cells(const std::array<const zt_table*, N>& tables) {
    for (const zt_table* t : tables) {
        if (t->data == nullptr && !t->variables.empty()) return false;
    }
    return true;
}

// Runs step(source cell, target cell&) over the pairs of two structures;
// enter(level, i) as for the walker.
template <class Step, class Enter>
int walk_pairs(const zt_table& source, zt_table& target, Step step, Enter enter) {
    // One walker serves both structures: p[0] is the cell's position in the source data, p[1] in
    // the target data. The step gets the source cell by value and the target cell by reference, so
    // only the target changes.
    const std::array<const zt_table*, 2> tables{&source, &target};
    cellwalk::walker<2> walk(tables);
    if (!walk.fits() || !has_cells(tables)) return kernel_unfit;
    const double* s = source.data;
    double* t = target.data;
    auto cell = [&](const std::array<std::int64_t, 2>& p, std::size_t) { step(s[p[0]], t[p[1]]); };
    walk.run(cell, enter);
    return kernel_ok;
}

// The form for kernels that need no notice on entering a level: enter does nothing.
template <class Step>
int walk_pairs(const zt_table& source, zt_table& target, Step step) {
    return walk_pairs(source, target, step, [](std::size_t, std::size_t) {});
}

// A divisor of exactly 0 gives the "." marker instead of an infinity; any code other than the four
// arithmetic ones leaves a unchanged.
double apply_code(int code, double a, double b) {
    switch (code) {
        case op_add: return a + b;
        case op_subtract: return a - b;
        case op_multiply: return a * b;
        case op_divide: return b == 0 ? dot_marker : a / b;
        default: return a;
    }
}

const zt_variable* variable_of(const zt_table& table, const std::optional<std::string>& name) {
    int v = find_variable(table, name);
    return v == no_index ? nullptr : &table.variables[static_cast<std::size_t>(v)];
}

const zt_value* value_with_text(const zt_variable& v, std::string_view text) {
    for (const auto& value : v.values) {
        if (value.text == text) return &value;
    }
    return nullptr;
}

}  // namespace

// Level k tests the k-th entry of marker_values. The markers are negative, so 1.1 * m is the lower
// bound and 0.9 * m the upper: at level 1, m = -1e19, and v counts when -1.1e19 < v < -0.9e19.
int arith_marker_level(double v) {
    for (int k = 1; k <= 7; ++k) {
        const double m = marker_values[k - 1];
        if (1.1 * m < v && v < 0.9 * m) return k;
    }
    return 0;
}

double combine_markers(double x, double y) {
    const int lx = arith_marker_level(x);
    const int ly = arith_marker_level(y);
    // Two level-2 cells give the level-2 marker; a level-2 and a level-3 cell give
    // marker_values[6], the level-7 marker. The listed value of the level is returned, not the
    // input cell.
    if (lx != 0 && ly != 0) return lx == ly ? marker_values[lx - 1] : marker_values[6];
    if (lx != 0) return marker_values[lx - 1];
    if (ly != 0) return marker_values[ly - 1];
    return 0;
}

int copy_cells(const zt_table& source, zt_table& target) {
    return walk_pairs(source, target, [](double s, double& t) { t = s; });
}

int sum_cells(const zt_table& source, zt_table& target) {
    return walk_pairs(source, target, [](double s, double& t) { t = sum_rule(t, s); });
}

int calc_values_cells(const zt_table& source, zt_table& target, int code, const std::optional<std::string>& name) {
    const int operated = find_variable(source, name);
    if (operated == no_index) return kernel_unfit;
    // The first operand's cells are copied, every later one combined with
    // what the earlier ones gave.
    bool first = true;
    // The walker calls enter with each level's value index. At the operated variable's level this
    // records whether the operand now walked is the first, and the flag holds for every cell below
    // it.
    auto enter = [&](std::size_t level, std::size_t i) {
        if (static_cast<int>(level) == operated) first = i == 0;
    };
    // When the operated variable is the innermost one, the cell callback's own index i is its
    // value index, so the copy decision is taken from i instead.
    const bool operated_is_last = static_cast<std::size_t>(operated) + 1 == source.variables.size();
    const std::array<const zt_table*, 2> tables{&source, &target};
    cellwalk::walker<2> walk(tables);
    if (!walk.fits() || !has_cells(tables)) return kernel_unfit;
    const double* s = source.data;
    double* t = target.data;
    // Every operand pairs with the target's single new value, so one target cell is reached once
    // per operand. For subtract with operands 10, 3, 2 it becomes 10, then 7, then 5. A marker in
    // either cell replaces the arithmetic with combine_markers.
    auto cell = [&](const std::array<std::int64_t, 2>& p, std::size_t i) {
        const bool copy = operated_is_last ? i == 0 : first;
        double& a = t[p[1]];
        const double b = s[p[0]];
        if (copy) {
            a = b;
        } else if (is_arithmetic_value(a) && is_arithmetic_value(b)) {
            a = apply_code(code, a, b);
        } else {
            a = combine_markers(a, b);
        }
    };
    walk.run(cell, enter);
    return kernel_ok;
}

int calc_const_cells(const zt_table& source, float constant, zt_table& target, int code, int decimals) {
    double factor = 0;
    // Decimals outside 1-15 leave factor at 0, which turns the scaling off.
    if (decimals >= 1 && decimals <= 15) factor = std::pow(10.0, decimals);
    // Only a product or quotient is scaled. With constant 0.1 and decimals 1, factor is 10 and the
    // constant becomes 1.0; a cell of 3 multiplied gives 3 * 1 / 10, and divided gives 3 / 1 * 10
    // = 30.
    const bool scaled = factor != 0 && (code == op_multiply || code == op_divide);
    if (scaled) constant = static_cast<float>(factor * constant);
    const double c = constant;
    return walk_pairs(source, target, [&](double s, double& t) {
        t = s;
        // A marker in the cell or in the constant skips the arithmetic; the target gets the
        // combined marker.
        if (!is_arithmetic_value(t) || !is_arithmetic_value(c)) {
            t = combine_markers(t, c);
            return;
        }
        switch (code) {
            case op_add: t += c; break;
            case op_subtract: t -= c; break;
            case op_multiply:
                t *= c;
                if (scaled) t /= factor;
                break;
            case op_divide:
                // The zero test is made on the scaled constant.
                if (c == 0) {
                    t = dot_marker;
                } else {
                    t /= c;
                    if (scaled) t *= factor;
                }
                break;
            // Any other code leaves the copied source cell as it is.
            default: break;
        }
    });
}

int ratio_cells(const zt_table& a, const zt_table& b, double factor, zt_table& result) {
    // The result takes a's structure with its values renumbered; set_strides gives the number of
    // cells the new block must hold.
    result = clone_table_struct(a);
    number_values(result);
    const std::int64_t cells = set_strides(result);
    const std::array<const zt_table*, 3> tables{&a, &b, &result};
    cellwalk::walker<3> walk(tables);
    // On this return the result already holds the cloned structure, but no data block.
    if (!walk.fits() || a.data == nullptr || b.data == nullptr) return kernel_unfit;
    // The block belongs to result.data_handle, and result.data is its locked address. When locking
    // fails, the handle is released, so the result holds no block.
    result.data_handle = platform::global_alloc(static_cast<std::size_t>(cells) * sizeof(double));
    void* block = platform::global_lock(result.data_handle.get());
    if (block == nullptr) {
        result.data_handle.reset();
        return kernel_no_block;
    }
    result.data = static_cast<double*>(block);
    const double* av = a.data;
    const double* bv = b.data;
    double* r = result.data;
    auto cell = [&](const std::array<std::int64_t, 3>& p, std::size_t) {
        const double x = av[p[0]];
        const double base = bv[p[1]];
        // A base of 0 or the nil marker is tested before the marker check, because "-" counts as a
        // number. For example, factor 100, x 25 and base 200 give 12.5.
        if (base == 0 || base == nil_marker) {
            r[p[2]] = dot_marker;
        } else if (is_arithmetic_value(x) && is_arithmetic_value(base)) {
            r[p[2]] = factor * x / base;
        } else {
            r[p[2]] = combine_markers(x, base);
        }
    };
    walk.run(cell);
    return kernel_ok;
}

int result_precision(const zt_table& table, const op_record& op) {
    // No spec, or a spec whose variable the table lacks, gives precision 0.
    if (op.specs.empty()) return 0;
    const var_spec& spec = op.specs.front();
    const zt_variable* v = variable_of(table, spec.name);
    if (v == nullptr) return 0;
    // A sum keeps the largest precision among the values it adds: the named ones, or every value
    // of the variable when the spec names none.
    if (op.code == op_sum) {
        int most = 0;
        if (spec.values.empty()) {
            for (const auto& value : v->values) most = std::max(most, value.precision);
        } else {
            for (const auto& text : spec.values) {
                if (const zt_value* value = value_with_text(*v, text)) most = std::max(most, value->precision);
            }
        }
        return most;
    }
    if (spec.values.empty()) return 0;
    // Exactly one named value means the other operand is the constant, so its decimals count; with
    // more values the constant counts as 0. Named texts that the variable lacks are skipped.
    const bool with_constant = spec.values.size() == 1;
    const int constant = with_constant ? op.constant_decimals : 0;
    switch (op.code) {
        case op_add:
        case op_subtract: {
            int most = constant;
            for (const auto& text : spec.values) {
                if (const zt_value* value = value_with_text(*v, text)) most = std::max(most, value->precision);
            }
            return most;
        }
        case op_multiply: {
            // A product adds the precisions: a value of precision 2 times a constant with 1
            // decimal gives 3.
            int total = constant;
            for (const auto& text : spec.values) {
                if (const zt_value* value = value_with_text(*v, text)) total += value->precision;
            }
            return total;
        }
        case op_divide: return 2;
        default: return 0;
    }
}

void set_value_precision(zt_table& table, const var_spec* spec, std::string_view text, int precision) {
    // A null spec looks up the nameless variable.
    const int at = find_variable(table, spec != nullptr ? spec->name : std::nullopt);
    if (at == no_index) {
        platform::send_message("\n\n ERROR in system. Update of precision ");
        return;
    }
    // Only the first value whose text matches gets the precision; a text that matches none changes
    // nothing.
    for (auto& value : table.variables[static_cast<std::size_t>(at)].values) {
        if (value.text == text) {
            value.precision = precision;
            return;
        }
    }
}

void copy_decimals_from_var(const zt_table& source, zt_table& target, const std::optional<std::string>& name) {
    const zt_variable* v = variable_of(source, name);
    if (v != nullptr && !v->values.empty()) target.decimals = v->values.front().precision;
}

int unselected_count(const zt_table& table, const var_spec& spec) {
    const zt_variable* v = variable_of(table, spec.name);
    // A variable the table lacks counts as 0 values, so the result is then minus the number of
    // values named.
    const int count = v == nullptr ? 0 : static_cast<int>(v->values.size());
    return count - static_cast<int>(spec.values.size());
}
