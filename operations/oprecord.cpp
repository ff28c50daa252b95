/*
 * Keeps the per-thread operations state and builds operation records in it. op_add_spec and
 * op_add_value grow a record spec by spec, op_from_selection derives one from the marks of a
 * selection, and op_from_order_list builds one from the HEADING order list. The other functions
 * copy records, look up variables and values of the current table, and check new texts and codes
 * for blanks, quotes and clashes with existing values. Most entry points work on the thread's
 * state from operations_globals; several also have overloads that take the state explicitly.
 */
#include "operations/oprecord.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

operations_state& operations_globals() {
    // thread_local gives each thread its own state, so calls on one thread never see another
    // thread's record or tables.
    thread_local operations_state state;
    return state;
}

namespace {

// The operations in which a one-value variable keeps its value as an
// operand: the arithmetic, percent and per mille.
bool takes_lone_values(int code) { return is_arithmetic(code) || code == op_percent || code == op_per_mille; }

// An empty text counts as blank, since it has no non-space character.
bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }
bool has_quote(std::string_view text) { return text.find('"') != std::string_view::npos; }

// 0 when the new variable's name (with flag above 0) or one of the first n
// texts is bad, else 1.
int check_texts(int n, int flag, std::span<const std::string> texts, std::string_view new_variable_name,
                bool (*bad)(std::string_view)) {
    if (flag > 0 && bad(new_variable_name)) return 0;
    // A negative n checks no texts, and an n beyond the list checks only the texts there are.
    const std::size_t count = std::min(texts.size(), static_cast<std::size_t>(std::max(n, 0)));
    for (std::size_t i = 0; i < count; ++i) {
        if (bad(texts[i])) return 0;
    }
    return 1;
}

// The marks may be indexed only when the table fits the selection's capacity, n lies within the
// table's variables, and each of the first n variables has one mark per value.
bool marks_fit(const selection_state& selection, int n, const zt_table& table) {
    const std::size_t count = table.variables.size();
    if (count > static_cast<std::size_t>(selection_capacity)) return false;
    if (n < 0 || static_cast<std::size_t>(n) > count) return false;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        if (selection.marks[k].size() != table.variables[k].values.size()) return false;
    }
    return true;
}

// The operated variable's values (or, for percent and per mille, UNITS and
// the nameless variable) that a new text or code would clash with.
bool already_used(const operations_state& g, std::string_view candidate, bool as_code) {
    if (!g.current_table) return false;
    const zt_table& table = *g.current_table;
    auto in_values = [&](int variable) {
        if (variable == no_index) return false;
        for (const auto& value : table.variables[static_cast<std::size_t>(variable)].values) {
            // As a code, a value without a code never clashes.
            if (as_code ? (value.code && *value.code == candidate) : value.text == candidate) return true;
        }
        return false;
    };
    if (g.op_code == op_percent || g.op_code == op_per_mille) {
        // With UNITS set, only UNITS is compared; the nameless variable is looked at only when
        // UNITS is empty.
        if (!table.units.empty()) return table.units == candidate;
        return in_values(find_nameless_var(table));
    }
    if (!g.current_op || g.current_op->specs.empty()) return false;
    // For the other operations the clash is with the values of the first spec's variable; no
    // record means no clash.
    return in_values(find_variable(table, g.current_op->specs.front().name));
}

// A record with op's code, mode, constant and new text (no base, constant
// decimals 0) and, for each var_spec of op, one with its name and the value
// names that values_of gives it (no aggregation).
template <class Values>
op_record copy_op_with(const op_record& op, Values values_of) {
    op_record record;
    record.code = op.code;
    record.mode = op.mode;
    record.constant = op.constant;
    record.new_text = op.new_text;
    record.specs.reserve(op.specs.size());
    for (const auto& from : op.specs) {
        var_spec spec;
        spec.name = from.name;
        spec.values = values_of(from);
        record.specs.push_back(std::move(spec));
    }
    return record;
}

}  // namespace

int op_add_spec(var_spec spec) {
    auto& g = operations_globals();
    try {
        // The first spec starts a record with code op_select; later specs are appended to it.
        if (!g.current_op) {
            op_record record;
            record.code = op_select;
            record.specs.push_back(std::move(spec));
            g.current_op = std::move(record);
        } else {
            g.current_op->specs.push_back(std::move(spec));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int op_add_value(std::string text) {
    auto& g = operations_globals();
    // A value always goes to the last spec, so op_add_spec must come first.
    if (!g.current_op || g.current_op->specs.empty()) return 0;
    try {
        g.current_op->specs.back().values.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int op_from_selection(const selection_state& selection, int n) {
    return op_from_selection(operations_globals(), selection, n, nullptr);
}

int op_from_selection(operations_state& g, const selection_state& selection, int n, std::vector<int>* positions) {
    // Both the record and the positions are cleared first, so a failed call leaves no record
    // behind.
    g.current_op.reset();
    if (positions != nullptr) positions->clear();
    if (!g.current_table || !marks_fit(selection, n, *g.current_table)) return 0;
    const bool arithmetic = takes_lone_values(g.op_code);
    try {
        op_record record;
        record.code = op_select;
        for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
            const zt_variable& variable = g.current_table->variables[k];
            const std::vector<int>& marks = selection.marks[k];
            const std::size_t all = marks.size();
            // Only marks of 1 count as chosen; marks of 2 are carried along as values but choose
            // nothing by themselves.
            const std::size_t chosen = static_cast<std::size_t>(std::count(marks.begin(), marks.end(), 1));
            var_spec spec;
            spec.name = variable.name;
            // All values chosen names the whole variable, except a one-value variable in
            // arithmetic, percent or per mille, which is listed by its value instead.
            if (chosen == all && !(all == 1 && arithmetic)) {
                // Whole variable: the name only.
            } else if ((chosen > 0 && chosen < all) || (chosen == all && all == 1 && arithmetic)) {
                // Values marked 1 come first, then those marked 2, each in table order: marks
                // {2,1,0,1} on A,B,C,D give B, D, A.
                for (int wanted : {1, 2}) {
                    for (std::size_t i = 0; i < all; ++i) {
                        if (marks[i] == wanted) spec.values.push_back(variable.values[i].text);
                    }
                }
            } else {
                // Nothing chosen (marks 2 alone do not count): no spec, and
                // operation 5 eliminates the variable.
                continue;
            }
            record.specs.push_back(std::move(spec));
            // positions gets the index of each variable that produced a spec, in the same order as
            // the specs.
            if (positions != nullptr) positions->push_back(static_cast<int>(k));
        }
        // Nothing chosen anywhere starts no record.
        if (!record.specs.empty()) g.current_op = std::move(record);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int set_base_value(std::string_view text) { return set_base_value(operations_globals(), text); }

int set_base_value(operations_state& g, std::string_view text) {
    if (!g.current_op) return 0;
    // The base is a nameless spec holding the single text; any earlier base is replaced.
    g.current_op->base = new_spec_value(text);
    return 1;
}

int op_from_order_list(const std::optional<std::string>& variable_name) {
    auto& g = operations_globals();
    try {
        op_record record;
        var_spec spec;
        spec.name = variable_name;
        // The HEADING names are moved into the one spec's values; the STUB names go unused, and
        // both lists are emptied only after the record is set.
        spec.values = std::move(g.order.head_names);
        record.specs.push_back(std::move(spec));
        g.current_op = std::move(record);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    g.order.head_names.clear();
    g.order.stub_names.clear();
    return 1;
}

void free_op_record() { operations_globals().current_op.reset(); }

void add_stub_name(std::string name) { operations_globals().order.stub_names.push_back(std::move(name)); }
void add_head_name(std::string name) { operations_globals().order.head_names.push_back(std::move(name)); }

void free_order_lists() {
    auto& order = operations_globals().order;
    order.stub_names.clear();
    order.head_names.clear();
}

var_spec new_spec_value(std::string_view text) {
    var_spec spec;
    spec.values.emplace_back(text);
    return spec;
}

op_record op_all_values(const zt_table& table, const std::optional<std::string>& name) {
    op_record record;
    record.mode = 'm';
    var_spec spec;
    spec.name = name;
    // Without a name the first variable is taken, not the nameless one; a name that is not found
    // leaves the spec with its name and no values.
    int v = name ? find_variable(table, name) : (table.variables.empty() ? no_index : 0);
    if (v != no_index) {
        for (const auto& value : table.variables[static_cast<std::size_t>(v)].values) spec.values.push_back(value.text);
    }
    record.specs.push_back(std::move(spec));
    return record;
}

op_record op_all_vars(const zt_table& table) {
    op_record record;
    record.mode = 'm';
    record.specs.reserve(table.variables.size());
    for (const auto& variable : table.variables) {
        var_spec spec;
        spec.name = variable.name;
        record.specs.push_back(std::move(spec));
    }
    return record;
}

op_record copy_op_present(const op_record& op, const zt_table& table) {
    return copy_op_with(op, [&table](const var_spec& from) {
        text_list values;
        int v = find_variable(table, from.name);
        // Only values both named in the spec and present in the variable are kept, in the table's
        // order and once each: named {C,A,X} on values A,B,C gives A,C. A missing variable or an
        // empty list gives no values.
        if (v != no_index && !from.values.empty()) {
            std::unordered_set<std::string_view> named(from.values.begin(), from.values.end());
            for (const auto& value : table.variables[static_cast<std::size_t>(v)].values) {
                if (named.count(value.text)) values.push_back(value.text);
            }
        }
        return values;
    });
}

op_record copy_op(const op_record& op) {
    // copy_op keeps the values exactly as they stand, including any that are not in a table.
    return copy_op_with(op, [](const var_spec& from) { return from.values; });
}

int find_var(const std::optional<std::string>& name) {
    const auto& g = operations_globals();
    return g.current_table ? find_variable(*g.current_table, name) : no_index;
}

int find_nameless_var(const zt_table& table) { return find_variable(table, std::nullopt); }

std::optional<std::string> var_name_at(int n) {
    const auto& g = operations_globals();
    if (!g.current_table || n < 0 || static_cast<std::size_t>(n) >= g.current_table->variables.size()) {
        return std::nullopt;
    }
    // Out of range gives nullopt, the same as the nameless variable's name.
    return g.current_table->variables[static_cast<std::size_t>(n)].name;
}

int var_has_elimination(int n) {
    const auto& g = operations_globals();
    if (!g.current_table || n < 0 || static_cast<std::size_t>(n) >= g.current_table->variables.size()) return 0;
    const zt_variable& v = g.current_table->variables[static_cast<std::size_t>(n)];
    // A variable counts as having elimination when its flag is set or when its elimination value
    // indexes one of its values.
    const bool has_value = v.elimination_value >= 0 && v.elimination_value < static_cast<int>(v.values.size());
    return v.elimination || has_value ? 1 : 0;
}

char value_text_missing(const zt_variable& variable, std::string_view text) {
    for (const auto& value : variable.values) {
        // These answer with characters: '0' when found and '1' when missing.
        if (value.text == text) return '0';
    }
    return '1';
}

char value_code_missing(const zt_variable& variable, std::string_view code) {
    for (const auto& value : variable.values) {
        if (value.code && *value.code == code) return '0';
    }
    return '1';
}

char var_name_missing(const zt_table& table, std::string_view name) {
    for (const auto& variable : table.variables) {
        // Nameless variables never match a name.
        if (variable.name && *variable.name == name) return '0';
    }
    return '1';
}

int check_not_blank(int n, int flag, std::span<const std::string> texts, std::string_view new_variable_name) {
    return check_texts(n, flag, texts, new_variable_name, is_blank);
}

int check_no_quote(int n, int flag, std::span<const std::string> texts, std::string_view new_variable_name) {
    return check_texts(n, flag, texts, new_variable_name, has_quote);
}

int check_new_value(std::string_view text, std::string_view code) {
    return check_new_value(operations_globals(), text, code);
}

int check_new_value(const operations_state& state, std::string_view text, std::string_view code) {
    // The text is checked fully before the code, blank then quote then clash, so the first failure
    // is reported; an empty code gives new_value_blank.
    if (is_blank(text)) return new_value_blank;
    if (has_quote(text)) return new_value_quote;
    if (already_used(state, text, false)) return new_value_used;
    if (is_blank(code)) return new_value_blank;
    if (has_quote(code)) return new_value_quote;
    if (already_used(state, code, true)) return new_value_used;
    return 0;
}
