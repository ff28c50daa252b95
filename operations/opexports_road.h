// The common road of the operation exports and the file calculation: the
// input opened and its header read into the operations' current table, its
// cells loaded, and every return leaving the operations' state empty with
// the input closed.
#pragma once

#include <optional>
#include <string>

#include "operations/oprecord.h"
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
    // The same without an output to tell apart.
    int open_input(const std::string& in);
    // Numbers the values, sets the strides and loads the cells; closes the
    // input. 0, 121 for a bad KEYS row, 180 for a NUL byte in a cell, or
    // 200.
    int load_cells();
    // Drops the table, record, source, marks and order lists.
    void reset();
};

// Numbers the values, sets the strides and loads the table's cells from the
// input, which stands after "DATA=". 0, 121 for a bad KEYS row, or 200.
int load_cells(zt_table& table, platform::stream& input);

// Clears the HIERARCHIES flag of every variable of that name: a changed
// variable no longer fits the hierarchy it had.
void clear_hierarchies(zt_table& table, const std::optional<std::string>& name);
