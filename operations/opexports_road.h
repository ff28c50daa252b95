// The common road of the operation exports and the file calculation: the
// input opened and its header read into the operations' current table, its
// cells loaded, and every return leaving the operations' state empty with
// the input closed; and what their results share, the new value with its
// code. It stands below the exports: the calculation uses it too.
#pragma once

#include <optional>
#include <string>

#include "operations/opexport_codes.h"
#include "operations/oprecord.h"
#include "platform/file_failure.h"
#include "platform/stream.h"

struct op_road {
    operations_state& ops;
    platform::stream_ptr input;

    explicit op_road(operations_state& o);
    ~op_road();
    op_road(const op_road&) = delete;
    op_road& operator=(const op_road&) = delete;

    // Opens the input and reads its header into ops.current_table; the input
    // stays open for the cells. 0, 400 (also when in and out name one file),
    // or the reader's code.
    int open(const std::string& in, const std::string& out);
    // The same without an output to tell apart; role names the file when
    // it cannot be opened (a match table is no input).
    int open_input(const std::string& in, std::string_view role = platform::file_role::input);
    // Loads the current table's cells from the input by
    // load_operation_cells and closes the input: the same codes.
    int load_input_cells();
    // Drops the table, record, source, marks and order lists.
    void reset();
};

// Numbers the values, sets the strides and loads the table's cells from the
// input, which stands after "DATA=", answering in the operation exports'
// codes: 0, the loader's 121 for a bad KEYS row, 180 for a NUL byte in a
// cell, 190 for a cell that is no finite number and 100 for a block short
// of its last cell, or 200 when the cells cannot be held.
int load_operation_cells(zt_table& table, platform::stream& input);

// Clears the HIERARCHIES flag of every variable of that name: a changed
// variable no longer fits the hierarchy it had.
void clear_hierarchies(zt_table& table, const std::optional<std::string>& name);

// Gives the value `text` of the variable named `name` (every variable when
// absent) the code `code`; nothing for an empty code. A variable with
// codes (has_codes) gets only that value's code set, whichever value stands
// first; in one without codes every value first gets its own text as code.
void set_value_code(zt_table& table, const std::optional<std::string>& name, const std::string& text,
                    const std::string& code);
// The same on one variable.
void set_variable_value_code(zt_variable& variable, const std::string& text, const std::string& code);

// A new value with its code: the text before the first "#", the code
// behind it (empty without "#").
struct new_value_parts {
    std::string text;
    std::string code;
    bool has_code = false;
};
new_value_parts split_new_value(const std::string& value);
