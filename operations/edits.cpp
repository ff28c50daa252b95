/*
 * Renames variables, sets the shown decimals and takes a variable out of a table by running the
 * engine's remove and sum operations on it. delete_variable first removes the values that
 * kept_values leaves out, then sums the variable away over the rest. Both steps go through
 * run_marked, which builds a throwaway operations state with the chosen values marked, lends it
 * the table and hands the table back on every path. The engine gets no input stream, so the
 * table's cells must already be loaded.
 */
#include "operations/edits.h"

#include "core/codes.h"
#include "core/contents.h"
#include "core/tablecopy.h"
#include "operations/engine.h"
#include "operations/oprecord.h"
#include "platform/decimal.h"

bool holds_quote(std::string_view s) { return s.find('"') != std::string_view::npos; }

bool all_blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

namespace {

// Runs one operation in mode 'u' on the table, the values `marked` of
// variable var chosen. The result, or null with code set; the table stays
// the caller's.
std::unique_ptr<zt_table> run_marked(std::unique_ptr<zt_table>& table, int var, const std::vector<int>& marked,
                                     int operation, int& code) {
    operations_state state;
    state.op_code = operation;
    const int n = static_cast<int>(table->variables.size());
    state.selection.variable_count = n;
    // Every variable gets one zeroed mark per value, up to selection_capacity variables; only
    // variable var then gets the marks of `marked`, by value position.
    for (int k = 0; k < n && k < selection_capacity; ++k)
        state.selection.marks[static_cast<std::size_t>(k)].assign(
            table->variables[static_cast<std::size_t>(k)].values.size(), 0);
    for (int p : marked) state.selection.marks[static_cast<std::size_t>(var)][static_cast<std::size_t>(p)] = 1;
    state.current_table = std::move(table);
    std::unique_ptr<zt_table> result;
    // op_from_selection turns the marks into state.current_op, and any outcome but 1, or no
    // record, is reported as no memory. The record is then forced to the asked operation in mode
    // 'u' with no new text, so the operated values are replaced and nothing new is named. Values
    // are numbered and strides set first, since the engine reads them.
    if (op_from_selection(state, state.selection, n, nullptr) == 1 && state.current_op) {
        op_record& op = *state.current_op;
        op.code = operation;
        op.mode = 'u';
        op.new_text.clear();
        number_values(*state.current_table);
        set_strides(*state.current_table);
        result = transform_table(*state.current_table, op, nullptr, code);
    } else {
        code = code::no_memory;
    }
    // The table goes back to the caller whether or not a result was made.
    table = std::move(state.current_table);
    // A null result with no code set still counts as a failure.
    if (!result && code == 0) code = code::no_memory;
    return result;
}

}  // namespace

int show_decimals_value(std::string_view text) {
    const std::optional<int> n = platform::c_number_of_digits(text);
    // For example, "4" gives 4, while "16" gives -1 and a text without digits gives -1.
    return n && *n >= 0 && *n <= 15 ? *n : -1;
}

bool set_show_decimals(zt_table& table, int decimals) {
    if (decimals < 0 || decimals > 15) return false;
    // Example: 8 shown decimals on a table with DECIMALS 10 is refused; 8 with DECIMALS 5 sets
    // both to 8; 4 with DECIMALS 5 lowers only SHOWDECIMALS.
    if (decimals > max_written_showdecimals && decimals < table.decimals) return false;
    table.show_decimals = decimals;
    if (table.decimals < decimals) table.decimals = decimals;
    return true;
}

int rename_variable(zt_table& table, std::size_t v, const std::string& name) {
    if (all_blank(name)) return 93;
    if (holds_quote(name)) return 94;
    zt_variable& variable = table.variables[v];
    // Giving the current name again returns 0 before the duplicate search, so it never reports 96.
    if (variable.name == name) return 0;
    for (std::size_t other = 0; other < table.variables.size(); ++other)
        if (other != v && table.variables[other].name == name) return 96;
    // CONTVARIABLE is rewritten before the name changes, so the comparison still sees the old
    // name; a nameless variable never moves it.
    if (variable.name && table.contents_variable == *variable.name) table.contents_variable = name;
    variable.name = name;
    return 0;
}

std::vector<int> kept_values(int count, const std::vector<int>& chosen, bool remove_chosen) {
    std::vector<int> kept;
    if (!remove_chosen) {
        if (!chosen.empty()) return chosen;
        for (int p = 0; p < count; ++p) kept.push_back(p);
        return kept;
    }
    // Example: count 5, chosen {0,2}: position 0 is chosen and skipped, position 1 is not and is
    // the one value kept, giving {1}; without remove_chosen the result is {0,2}. The single
    // forward cursor `next` needs chosen ascending.
    std::size_t next = 0;
    for (int p = 0; p < count; ++p) {
        if (next < chosen.size() && chosen[next] == p) {
            ++next;
        } else {
            kept.push_back(p);
            break;
        }
    }
    return kept;
}

std::unique_ptr<zt_table> delete_variable(std::unique_ptr<zt_table>& table, int var, const std::vector<int>& kept,
                                          int& code) {
    code = 0;
    const int count = static_cast<int>(table->variables[static_cast<std::size_t>(var)].values.size());
    std::unique_ptr<zt_table> fewer;
    // The remove runs only when some value is dropped; with every value kept the table goes
    // straight to the sum.
    if (static_cast<int>(kept.size()) < count) {
        std::vector<int> removed;
        // The complement of kept: count 4 with kept {1,3} gives removed {0,2}, and the remove
        // leaves the variable two values, now at positions 0 and 1.
        std::size_t next = 0;
        for (int p = 0; p < count; ++p) {
            if (next < kept.size() && kept[next] == p) {
                ++next;
            } else {
                removed.push_back(p);
            }
        }
        fewer = run_marked(table, var, removed, op_remove, code);
        if (!fewer) return nullptr;
    }
    // from names whichever table now holds the variable: the remove's result, or the caller's
    // table unchanged.
    std::unique_ptr<zt_table>& from = fewer ? fewer : table;
    std::vector<int> all;
    const int left = static_cast<int>(from->variables[static_cast<std::size_t>(var)].values.size());
    for (int p = 0; p < left; ++p) all.push_back(p);
    // Summing over every remaining value takes the variable out; on failure the caller's table is
    // still the original, since the remove's result was only a copy.
    std::unique_ptr<zt_table> result = run_marked(from, var, all, op_sum, code);
    if (!result) return nullptr;
    const zt_variable& deleted = from->variables[static_cast<std::size_t>(var)];
    if (!deleted.name && deleted.values.size() == 1) {
        // The one value kept of the nameless variable is what the cells
        // are: its text becomes UNITS, and the contents it has stay.
        result->units = deleted.values.front().text;
        keep_contents_of_value(*from, deleted.values.front().text, *result);
    }
    return result;
}
