/*
 * Builds the address maps and result structures that the operation builders pass to the cell
 * kernels. A map starts from addressed (numbered, strided, borrowing the cells) or from a result
 * prepared by give_cells. It is then narrowed by only_values, or widened by with_placeholder, so
 * that its chain lines up with the other side of a copy_cells call. stack_tables combines these
 * steps: it allocates the result and copies each source onto one value of the new first variable.
 */
#include "operations/structures.h"

#include <algorithm>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "operations/kernels.h"

zt_table addressed(const zt_table& table) {
    zt_table s = clone_table_struct(table);
    number_values(s);
    set_strides(s);
    s.data = table.data;
    return s;
}

bool give_cells(zt_table& result) {
    // Counting comes first so that numbering and strides see the final value counts. Success needs
    // both a zero from allocate_cells and a block.
    count_values(result);
    number_values(result);
    set_strides(result);
    return allocate_cells(result) == 0 && result.data != nullptr;
}

// Nothing is numbered or strided here, so `table` must already be a map (from addressed, or a
// result after give_cells). Every position must lie within the variable's values.
zt_table only_values(const zt_table& table, int var, const std::vector<int>& positions) {
    zt_table s = new_table();
    s.variables.reserve(table.variables.size());
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        const zt_variable& v = table.variables[i];
        if (static_cast<int>(i) != var) {
            s.variables.push_back(clone_variable(v));
            continue;
        }
        zt_variable kept = variable_shell(v);
        kept.values.reserve(positions.size());
        for (int p : positions) kept.values.push_back(clone_value(v.values[static_cast<std::size_t>(p)]));
        kept.value_count = static_cast<int>(kept.values.size());
        s.variables.push_back(std::move(kept));
    }
    s.data = table.data;
    return s;
}

zt_table with_placeholder(const zt_table& table, int at) {
    zt_table s = clone_table_struct(table);
    // The inserted variable has one default value. The other variables keep the numbering of
    // `table`, which callers first pass through addressed.
    zt_variable one;
    one.value_count = 1;
    one.values.emplace_back();
    s.variables.insert(s.variables.begin() + at, std::move(one));
    s.data = table.data;
    return s;
}

zt_table with_layout(const zt_table& table, int var, const std::vector<int>& layout, std::string_view text) {
    // Unlike the maps, the result takes no data pointer from `table`: it is the structure of a new
    // table.
    zt_table s = new_table();
    s.variables.reserve(table.variables.size());
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        const zt_variable& v = table.variables[i];
        if (static_cast<int>(i) != var) {
            zt_variable copy = clone_variable(v);
            copy.elimination = v.elimination;
            s.variables.push_back(std::move(copy));
            continue;
        }
        zt_variable built = variable_shell(v);
        built.values.reserve(layout.size());
        for (int p : layout) {
            // Example: layout 2,no_index,0 gives the value at 2, a new value `text`, then the
            // value at 0.
            if (p == no_index) {
                zt_value value;
                value.text = std::string(text);
                built.values.push_back(std::move(value));
            } else {
                built.values.push_back(clone_value(v.values[static_cast<std::size_t>(p)]));
            }
        }
        built.value_count = static_cast<int>(built.values.size());
        relink_var_elimination(v, built);
        s.variables.push_back(std::move(built));
    }
    return s;
}

// Duplicates in `excluded` do no harm, and the kept positions come out ascending. Example: five
// values less 3 and 1 give 0, 2, 4.
std::vector<int> positions_except(const zt_variable& variable, const std::vector<int>& excluded) {
    std::vector<char> out(variable.values.size(), 0);
    for (int p : excluded) out[static_cast<std::size_t>(p)] = 1;
    std::vector<int> kept;
    kept.reserve(variable.values.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!out[i]) kept.push_back(static_cast<int>(i));
    }
    return kept;
}

std::vector<int> positions_in_order(const zt_variable& variable, const std::vector<std::string>& texts) {
    std::vector<int> found;
    std::size_t next = 0;
    // The match is greedy: each value is compared only with the next unmatched text. Values A,B,C
    // with texts C,A give just 2.
    for (std::size_t i = 0; i < variable.values.size() && next < texts.size(); ++i) {
        if (variable.values[i].text == texts[next]) {
            found.push_back(static_cast<int>(i));
            ++next;
        }
    }
    return found;
}

int position_of(const zt_variable& variable, std::string_view text) {
    for (std::size_t i = 0; i < variable.values.size(); ++i) {
        if (variable.values[i].text == text) return static_cast<int>(i);
    }
    return no_index;
}

zt_variable stacking_variable(const std::optional<std::string>& name, const std::vector<std::string>& texts) {
    zt_variable v;
    v.name = name;
    v.prestext = 1;
    for (const auto& text : texts) {
        zt_value value;
        value.text = text;
        v.values.push_back(std::move(value));
    }
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

bool stack_tables(const zt_table& a, const zt_table* b, zt_variable stack, zt_table& result) {
    // When `b` is given, `stack` must hold at least two values, because b goes onto value 1.
    if (a.data == nullptr || (b != nullptr && b->data == nullptr)) return false;
    // A false return can leave `result` holding a partly filled table.
    result = clone_table_struct(a);
    result.variables.insert(result.variables.begin(), std::move(stack));
    if (!give_cells(result)) return false;
    // The result's stack variable is narrowed to value 0, and a's map gets a one-value placeholder
    // in front. The two chains then match in length, and a's cells land on the first stacked
    // value.
    zt_table to_a = only_values(result, 0, {0});
    if (copy_cells(with_placeholder(addressed(a), 0), to_a) != kernel_ok) return false;
    if (b == nullptr) return true;
    zt_table to_b = only_values(result, 0, {1});
    return copy_cells(with_placeholder(addressed(*b), 0), to_b) == kernel_ok;
}

void drop_first_variable(zt_table& table) {
    if (table.variables.empty()) return;
    table.variables.erase(table.variables.begin());
    // A heading at 0 stays at 0, which is now the former second variable; a later heading moves
    // down one. Example: three variables with heading 2 leave two with heading 1. A lone variable
    // with heading 0 leaves no_index.
    if (table.first_heading != no_index) table.first_heading = table.first_heading > 0 ? table.first_heading - 1 : 0;
    if (table.first_heading >= static_cast<int>(table.variables.size())) table.first_heading = no_index;
}
