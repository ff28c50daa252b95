/*
 * Carries out operations between two tables. calc_two_tables does arithmetic on two tables, or on
 * a table and a constant: it stacks them as the values of a new first variable, runs the one-table
 * calc_arith on the stacked table, and drops that variable again unless it is kept.
 * combine_two_tables links or overlays tables in the way that the relation from compare_tables
 * selects: stacking, appending values, or forming a union of one variable's values. Both use
 * in_layout_of to bring b's cells into a's variable and value order first, and both run inside
 * guarded.
 */
#include "operations/twotable.h"

#include <unordered_map>
#include <unordered_set>

#include "core/cellnotes.h"
#include "core/contents.h"
#include "core/derive.h"
#include "core/tablecopy.h"
#include "core/tablepair.h"
#include "operations/kernels.h"
#include "operations/reorder.h"
#include "operations/structures.h"

namespace {

// The names of the temporary variable and values of a calculation whose
// result keeps neither. They never reach a result: the variable is the
// stacked table's first and is dropped by its position.
constexpr const char* temp_variable = "xyzzyx";
constexpr const char* temp_first = "klv1";
constexpr const char* temp_second = "klv2";
constexpr const char* temp_result = "nyklv";

// The three note kinds of one source table, in the same order as the pair and both variants below.
void carry_one_table(const zt_table& source, zt_table& result) {
    carry_cellnote(source, result);
    carry_cellnotex(source, result);
    carry_datanotecell(source, result);
}

// The pair variant of each note kind. calc_two_tables passes nullptr for b when only a was
// stacked.
void carry_pair(const zt_table& a, const zt_table* b, zt_table& result) {
    carry_cellnote_pair(a, b, result);
    carry_cellnotex_pair(a, b, result);
    carry_datanotecell_pair(a, b, result);
}

// The both variant of each note kind, which every combination except plain stacking runs at its
// end.
void carry_both(const zt_table& a, const zt_table& b, zt_table& result) {
    carry_cellnote_both(a, b, result);
    carry_cellnotex_both(a, b, result);
    carry_datanotecell_both(a, b, result);
}

// The record that calc_arith carries out on a stacked table.
op_record stacked_op(const op_record& op, const std::optional<std::string>& name, text_list operands,
                     std::string new_text) {
    // Only the code, mode, constant, its decimals and the new text carry over from `op`. Its specs
    // are replaced by one spec that names the stacking variable and the operand values. calc_arith
    // receives the code taken 30 lower.
    op_record r;
    r.code = op.code - 30;
    r.mode = op.mode;
    r.constant = op.constant;
    r.constant_decimals = op.constant_decimals;
    var_spec spec;
    spec.name = name;
    spec.values = std::move(operands);
    r.specs.push_back(std::move(spec));
    r.new_text = std::move(new_text);
    return r;
}

bool is_two_table_arith(int code) { return code >= op_table_add && code <= op_table_divide; }

// The position of each of b's values of the variable in the union with a's.
std::vector<int> union_positions(const zt_variable& va, const zt_variable& vb) {
    // emplace keeps the first position of a text that a holds twice. Example: a X,Y and b Y,Z,W
    // give 1,2,3. Y is a's position 1, and Z and W follow a's two values.
    std::unordered_map<std::string_view, int> in_a;
    in_a.reserve(va.values.size());
    for (std::size_t i = 0; i < va.values.size(); ++i) in_a.emplace(va.values[i].text, static_cast<int>(i));
    std::vector<int> at;
    at.reserve(vb.values.size());
    int next = static_cast<int>(va.values.size());
    for (const auto& value : vb.values) {
        auto found = in_a.find(value.text);
        at.push_back(found != in_a.end() ? found->second : next++);
    }
    return at;
}

// Links 31 and 32: the union of both value lists of the differing
// variable; b's cells on all of b's values, a's on a's values that b lacks
// (31 only).
table_ptr union_of(const zt_table& a, const zt_table& b, const std::optional<std::string>& name, bool cells_of_a) {
    // bx is b in a's variable order, and in a's value order on every variable except `name`, whose
    // values differ between the tables.
    zt_table bx;
    if (!in_layout_of(a, b, true, true, std::optional<std::optional<std::string>>(name), bx)) return nullptr;
    zt_table result = union_struct(a, bx, name);
    const int va = find_variable(a, name);
    const int vb = find_variable(bx, name);
    // The result clones a's chain, so va indexes the same variable there. a's values also keep
    // their positions ahead of b's added ones.
    if (va == no_index || vb == no_index || !give_cells(result)) return nullptr;
    // Only a's values that b lacks get a's cells. On values both tables hold, only b's cells go
    // in. With cells_of_a false, a's values that b lacks stay at the zeroes that give_cells left.
    if (cells_of_a) {
        const zt_variable& av = a.variables[static_cast<std::size_t>(va)];
        std::unordered_set<std::string_view> in_b;
        for (const auto& value : bx.variables[static_cast<std::size_t>(vb)].values) in_b.insert(value.text);
        std::vector<int> only_a;
        for (std::size_t i = 0; i < av.values.size(); ++i) {
            if (!in_b.count(av.values[i].text)) only_a.push_back(static_cast<int>(i));
        }
        zt_table from = only_values(addressed(a), va, only_a);
        zt_table to = only_values(result, va, only_a);
        if (copy_cells(from, to) != kernel_ok) return nullptr;
    }
    const std::vector<int> at = union_positions(a.variables[static_cast<std::size_t>(va)],
                                                bx.variables[static_cast<std::size_t>(vb)]);
    zt_table to = only_values(result, va, at);
    if (copy_cells(addressed(bx), to) != kernel_ok) return nullptr;
    copy_table_header(cells_of_a ? a : bx, result);
    result.first_heading = a.first_heading;
    return std::make_unique<zt_table>(std::move(result));
}

}  // namespace

namespace {
// The views point into `v`'s texts, so the set is only good while `v` lives.
std::unordered_set<std::string_view> texts_of(const zt_variable& v) {
    std::unordered_set<std::string_view> texts;
    texts.reserve(v.values.size());
    for (const auto& value : v.values) texts.insert(value.text);
    return texts;
}
}  // namespace

// Example: a's variable X,Y and b's Y,Z give X,Y,Z, with b's extra values appended in b's order.
// When either table lacks the variable, the result is a plain structure copy of a.
zt_table union_struct(const zt_table& a, const zt_table& b, const std::optional<std::string>& name) {
    zt_table result = clone_table_struct(a);
    const int va = find_variable(result, name);
    const int vb = find_variable(b, name);
    if (va == no_index || vb == no_index) return result;
    zt_variable& target = result.variables[static_cast<std::size_t>(va)];
    // va also indexes a, because result is a's clone.
    const auto in_a = texts_of(a.variables[static_cast<std::size_t>(va)]);
    for (const auto& value : b.variables[static_cast<std::size_t>(vb)].values) {
        if (!in_a.count(value.text)) target.values.push_back(clone_value(value));
    }
    target.value_count = static_cast<int>(target.values.size());
    return result;
}

// Example: a X,Y,Z against b Y leaves X,Z. The ELIMINATION value is then re-pointed from a's
// variable to the shortened one.
zt_table union_source_struct(const zt_table& a, const zt_table& b, const std::optional<std::string>& name) {
    zt_table result = clone_table_struct(a);
    const int va = find_variable(result, name);
    const int vb = find_variable(b, name);
    if (va == no_index || vb == no_index) return result;
    zt_variable& target = result.variables[static_cast<std::size_t>(va)];
    const auto in_b = texts_of(b.variables[static_cast<std::size_t>(vb)]);
    std::vector<zt_value> kept;
    for (auto& value : target.values) {
        if (!in_b.count(value.text)) kept.push_back(std::move(value));
    }
    target.values = std::move(kept);
    target.value_count = static_cast<int>(target.values.size());
    relink_var_elimination(a.variables[static_cast<std::size_t>(va)], target);
    return result;
}

bool in_layout_of(const zt_table& a, const zt_table& b, bool variables, bool values,
                  const std::optional<std::optional<std::string>>& except, zt_table& result) {
    if (b.data == nullptr) return false;
    zt_table reference;
    const zt_table* order = &a;
    // An outer optional holding an empty name means the nameless variable. That variable's values
    // are matched against a without that variable, so they keep b's order and need not equal a's.
    if (values && except) {
        var_spec skip;
        skip.name = *except;
        reference = table_drop_var(a, skip);
        order = &reference;
    }
    result = clone_table_struct(b);
    // These reorders refuse when b's variables or values do not match a's one for one, and they do
    // so before any cells are allocated.
    if (variables && reorder_vars_like(result, a) != reorder_ok) return false;
    if (values && reorder_values_like(result, *order) != reorder_ok) return false;
    // Cells are allocated while result is in a's order, so numbering and strides describe a's
    // layout.
    if (!give_cells(result)) return false;
    // Back in b's order the cells are copied one for one; the strides of
    // a's order put each into its place there.
    reorder_vars_like(result, b);
    // The reorders back to b's order, and then to a's, only undo permutations just accepted, so
    // they cannot refuse.
    reorder_values_like(result, b);
    if (copy_cells(addressed(b), result) != kernel_ok) return false;
    if (variables) reorder_vars_like(result, a);
    if (values) reorder_values_like(result, *order);
    copy_table_header(b, result);
    // The STUB/HEADING split of b need not be one run in a's order.
    if (variables) result.first_heading = a.first_heading;
    // combine_two_tables frees these notes in the case where it carries both tables' notes itself.
    carry_one_table(b, result);
    return true;
}

table_ptr calc_two_tables(const zt_table& a, const zt_table* b, const op_record& op) {
    return guarded([&]() -> table_ptr {
        // Mode 'm' keeps the stacking variable under the spec's name. With 'u' it is kept only for
        // two nameless tables.
        if (!is_two_table_arith(op.code) || (op.mode != 'm' && op.mode != 'u')) return nullptr;
        zt_table b_layout;
        const zt_table* bb = b;
        if (b != nullptr) {
            // b is compared as for an overlay and must have a's structure, though its variable or
            // value order may differ; in_layout_of then removes that difference.
            const int relation = compare_tables(a, *b, op_overlay);
            if (relation < relation_equal || relation > relation_both_orders) return nullptr;
            if (relation != relation_equal) {
                if (!in_layout_of(a, *b, true, true, std::nullopt, b_layout)) return nullptr;
                bb = &b_layout;
            }
        }
        const int cls = classify_table_pair(&a, bb);
        const bool two = cls == pair_same_units || cls == pair_other_units || cls == pair_both_nameless;
        const bool constant = cls == pair_constant || cls == pair_constant_nameless;
        // Any class other than two tables, or a table with a constant, refuses.
        if (!two && !constant) return nullptr;
        const bool keep = op.mode == 'm';
        // The names the new variable and its values need.
        const std::size_t names = !keep ? 0 : two ? 3 : 2;
        const bool named_variable = keep || cls == pair_both_nameless;
        if (named_variable && op.specs.empty()) return nullptr;
        if (names > 0 && op.specs.front().values.size() < names) return nullptr;
        // Otherwise the variable, and then its values, get the temporary names, and the variable
        // is dropped by position after the calculation.
        const std::optional<std::string> name =
            named_variable ? op.specs.front().name : std::optional<std::string>(temp_variable);
        const text_list* given = op.specs.empty() ? nullptr : &op.specs.front().values;

        text_list stacked_values;
        op_record arith;
        if (two) {
            stacked_values = keep ? text_list{(*given)[0], (*given)[1]} : text_list{temp_first, temp_second};
            // Without 'm', two nameless tables name the computed value with op.new_text, and other
            // table pairs use the temporary name. A constant passes op.new_text in either mode.
            arith = stacked_op(op, name, stacked_values, keep ? (*given)[2] : cls == pair_both_nameless ? op.new_text
                                                                                                      : temp_result);
        } else {
            stacked_values = keep ? text_list{(*given)[0]} : text_list{temp_first};
            arith = stacked_op(op, name, stacked_values, keep ? (*given)[1] : op.new_text);
        }
        // Each stacked value carries the digits of its table, so that the
        // computed value's precision counts them and none is rounded away.
        zt_variable stack = stacking_variable(name, stacked_values);
        stack.values[0].precision = a.decimals;
        if (two) stack.values[1].precision = bb->decimals;
        zt_table stacked;
        // With a constant only a is stacked, on the stacking variable's single value.
        if (!stack_tables(a, two ? bb : nullptr, std::move(stack), stacked)) return nullptr;
        copy_table_header(a, stacked);
        relink_elimination(a, two ? bb : nullptr, stacked);

        table_ptr result = calc_arith(stacked, arith);
        if (!result) return nullptr;
        const bool temporary = !named_variable;
        // drop_first_variable needs the stacking variable to be left with one value. Its
        // precision, read first, becomes the table's decimals. The units take op.new_text for two
        // tables and for pair_constant_nameless, but not for pair_constant.
        if (temporary) {
            const int precision = result->variables.front().values.front().precision;
            drop_first_variable(*result);
            result->decimals = precision;
            if (two || cls == pair_constant_nameless) result->units = op.new_text;
        }
        if (keep && two) set_contvariable_triple(a, *bb, *result, op);

        // A kept two-table variable gets the pair variant over a and b. Two tables that are not
        // both nameless and whose variable is dropped get each table's notes in turn. Two nameless
        // tables, and a kept constant case, take the pair variant on a alone. A dropped constant
        // case takes a's notes.
        if (two && keep) {
            carry_pair(a, bb, *result);
        } else if (two && cls != pair_both_nameless) {
            carry_one_table(a, *result);
            carry_one_table(*bb, *result);
        } else if (two || keep) {
            carry_pair(a, nullptr, *result);
        } else {
            carry_one_table(a, *result);
        }
        return result;
    });
}

table_ptr combine_two_tables(const zt_table& a, const zt_table& b, const op_record& op) {
    return guarded([&]() -> table_ptr {
        // Only link and overlay are combined here, and the relation that compare_tables gives for
        // that code selects the way.
        if (op.code != op_link && op.code != op_overlay) return nullptr;
        const int relation = compare_tables(a, b, op.code);
        table_ptr result;
        switch (relation) {
            case relation_equal:
            case relation_var_order:
            case relation_value_order:
            case relation_both_orders: {
                zt_table bx;
                const zt_table* stacked_b = &b;
                // var_order removes only the variable order difference, value_order only the value
                // order difference, and both_orders both.
                if (relation != relation_equal) {
                    const bool vars = relation != relation_value_order;
                    const bool values = relation != relation_var_order;
                    if (!in_layout_of(a, b, vars, values, std::nullopt, bx)) return nullptr;
                    stacked_b = &bx;
                }
                // The stacking carries the cell notes of both.
                result = calc_stack_tables(a, *stacked_b, op);
                // This branch returns here and skips carry_both, merge_contents and
                // relink_elimination below.
                if (result) carry_datanotecell_pair(a, stacked_b, *result);
                return result;
            }
            case relation_disjoint:
            case relation_disjoint_var_order:
            case relation_disjoint_value_order:
            case relation_disjoint_both_orders: {
                std::optional<std::string> name;
                // The tables differ in one variable's values. Its name is found first and left out
                // of the value matching, since those values are what b adds.
                if (!differing_var_name(a, b, name)) return nullptr;
                zt_table bx;
                const zt_table* appended = &b;
                if (relation != relation_disjoint) {
                    const bool vars = relation == relation_disjoint_var_order || relation == relation_disjoint_both_orders;
                    const bool values =
                        relation == relation_disjoint_value_order || relation == relation_disjoint_both_orders;
                    if (!in_layout_of(a, b, vars, values, std::optional<std::optional<std::string>>(name), bx)) {
                        return nullptr;
                    }
                    appended = &bx;
                }
                result = calc_append_values(a, *appended, name);
                // A time series that runs on in b continues in the result.
                if (result && (relation == relation_disjoint || relation == relation_disjoint_var_order)) {
                    // konTVALUES receives the original b, and only in the cases where b's values
                    // were not reordered.
                    konTVALUES(a, b, *result);
                }
                break;
            }
            case relation_same_values: {
                zt_table bx;
                if (!in_layout_of(a, b, true, true, std::nullopt, bx)) return nullptr;
                // in_layout_of carried b's notes; the link carries both tables'.
                free_cellnote(bx);
                free_cellnotex(bx);
                free_datanotecell(bx);
                result = std::make_unique<zt_table>(std::move(bx));
                break;
            }
            case relation_overlap:
            case relation_contained: {
                std::optional<std::string> name;
                if (!differing_var_name(a, b, name)) return nullptr;
                // Only on overlap are a's cells copied onto a's values that b lacks.
                // relation_contained fills the union with b's cells alone.
                result = union_of(a, b, name, relation == relation_overlap);
                break;
            }
            default:
                return nullptr;
        }
        if (!result) return nullptr;
        // Each branch that reaches here gets both tables' notes and merged contents.
        // relink_elimination runs for the same_values and union branches, but not after
        // calc_append_values.
        carry_both(a, b, *result);
        merge_contents(a, b, *result);
        if (relation == relation_same_values || relation == relation_overlap || relation == relation_contained) {
            relink_elimination(a, &b, *result);
        }
        return result;
    });
}
