// The one write of a Zt table file: the keyword part and the DATA statement
// through the whole-or-nothing output. Every writer of table files (the
// re-saves, the batch edits, the value selection and aggregation, the
// operation exports and the host's output of zenops) writes through it, so
// that a refused table, a short DATA section, a full disk or a failed
// rename leaves no partial file under the output's name and an existing
// output byte for byte as it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/table.h"
#include "core/writer/data_writer.h"
#include "core/writer/header_writer.h"
#include "core/writer/write_options.h"
#include "platform/atomic_output.h"
#include "platform/stream.h"

// How the cells of one table file are written.
struct table_file_layout {
    // The input standing right after "DATA=" when the cells are copied from
    // it; null writes them from the table's data block.
    platform::stream* cells_from = nullptr;
    std::int64_t row_length = 1;  // cells per DATA line
    int secrecy = 0;              // the data writer's small-count rule
    int suppress = 0;             // which KEYS rows are left out
    write_options options;        // the writers' switches of this write
};

// Results of write_table_file. The data writer's own codes pass through
// (data_short_input, data_bad_keys, data_nul_byte, data_non_finite, also
// for a cell in memory that is no finite number, data_no_memory, and the
// loader's codes of a keyed input); each caller maps them to its own.
enum table_file_code : int {
    table_file_written = 0,
    table_file_quote_in_text = header_quote_in_text,  // a text holds a double quote: no valid file exists
    table_file_text_too_long = header_text_too_long,  // a text is longer than the reader keeps of it
    table_file_not_created = 260,                     // the output (its temporary file) cannot be created
    table_file_not_written = 261,                     // a write, the close or the rename failed
};

// Writes the table as the file `out`: the header, then "DATA=" and every
// cell (count_cells(table) of them) with the table's largest precision. The
// file takes its name only when all of it is written.
int write_table_file(zt_table& table, const std::string& out, const table_file_layout& layout);
// The same into an output the caller created before (so that it knew the
// output could be made before the work began); commits it.
int write_table_file(zt_table& table, platform::atomic_output& file, const table_file_layout& layout);
