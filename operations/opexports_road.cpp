/*
 * Implements the shared road of the exports. op_road opens the input and reads its header into the
 * operations' current table, and load_input_cells then loads the cells and closes the input. The
 * constructor and destructor both call reset, so the shared state starts and ends empty. The
 * remaining functions split a new value at its "#" and set that value's code in one or every
 * variable.
 */
#include "operations/opexports_road.h"

#include <memory>

#include "core/codes.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/tablecopy.h"
#include "platform/paths.h"

void clear_hierarchies(zt_table& table, const std::optional<std::string>& name) {
    for (zt_variable& v : table.variables) {
        if (v.name == name) v.has_hierarchies = 0;
    }
}

int load_operation_cells(zt_table& table, platform::stream& input) {
    number_values(table);
    set_strides(table);
    const int code = read_data_block(table, input);
    // A damaged block keeps the loader's code; one that cannot be held in
    // memory gives no result table.
    if (code == load_code::bad_key_row || code == load_code::nul_byte || code == load_code::non_finite ||
        code == load_code::short_block) {
        return code;
    }
    // Any other failure of the loader, such as a block too large for memory, becomes
    // opexport_no_result.
    return code == 0 ? 0 : opexport_no_result;
}

op_road::op_road(operations_state& o) : ops(o) { reset(); }

op_road::~op_road() {
    reset();
    input.reset();
}

void op_road::reset() {
    ops.current_op.reset();
    ops.current_table.reset();
    ops.previous_table.reset();
    ops.selection = {};
    ops.order = {};
}

int op_road::open(const std::string& in, const std::string& out) {
    // One file for in and out is refused before anything is read.
    if (in.empty() || out.empty() || platform::same_file(in, out)) return opexport_file_error;
    return open_input(in);
}

int op_road::open_input(const std::string& in, std::string_view role) {
    if (in.empty()) return opexport_file_error;
    // The header goes into a fresh table, which replaces the current one only when the header
    // reads without error.
    auto table = std::make_unique<zt_table>(new_table());
    if (int code = open_and_read_header(in, input, *table, role); code != 0) return code;
    ops.current_table = std::move(table);
    return 0;
}

int op_road::load_input_cells() {
    const int code = load_operation_cells(*ops.current_table, *input);
    // The input is closed whatever the loader answered, so the cells can be loaded once per open.
    input.reset();
    return code;
}

// --- The new value and its code ------------------------------------------------------

new_value_parts split_new_value(const std::string& value) {
    new_value_parts parts;
    const std::size_t hash = value.find('#');
    // Only the first "#" splits: "a#b#c" gives text "a" and code "b#c", while "Total#" gives an
    // empty code with has_code set.
    parts.text = value.substr(0, hash);
    if (hash != std::string::npos) {
        parts.code = value.substr(hash + 1);
        parts.has_code = true;
    }
    return parts;
}

void set_variable_value_code(zt_variable& v, const std::string& text, const std::string& code) {
    if (code.empty() || v.values.empty()) return;
    // Whether the variable has codes is told by all its values: a new value
    // standing first has none yet, and the codes of the others stay.
    if (!has_codes(v)) {
        for (zt_value& value : v.values) value.code = value.text;
    }
    for (zt_value& value : v.values) {
        if (value.text == text) {
            value.code = code;
            return;
        }
    }
}

void set_value_code(zt_table& table, const std::optional<std::string>& name, const std::string& text,
                    const std::string& code) {
    for (zt_variable& v : table.variables) {
        if (!name || v.name == name) set_variable_value_code(v, text, code);
    }
}
