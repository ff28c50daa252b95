// The DATA statement of a table file: cells written from memory, copied
// token by token from the input, or written as KEYS rows.
#pragma once

#include <cstdint>

#include "core/codes.h"
#include "core/table.h"
#include "core/writer/write_options.h"
#include "platform/stream.h"

// Codes of write_data, each with one meaning.
enum data_writer_code : int {
    data_ok = 0,
    data_short_input = 100,  // the input's DATA section held fewer cells than announced
    data_bad_keys = 121,     // a KEYS row of the input names no value or lacks its keys
    data_nul_byte = load_code::nul_byte,  // a cell of the input's DATA section holds a NUL byte
    data_non_finite = load_code::non_finite,  // a cell of the input's DATA section is no finite number
    data_no_memory = code::no_memory,    // the cells could not be held in memory
};

// Writes "DATA=" (when write_keyword is 1) and the cells. With `in` the
// cells are copied from the input, which stands right after "DATA=";
// without it they come from the table's data block. `cell_count` is the
// number of cells to write and is counted down.
//
// The copy reads the input's tokens as the loader does and writes each so
// that it reads back as the value the loader gives it: a number token as it
// stands, a quoted token as its marker symbol, or 0 when it is none.
int write_data(platform::stream* in, platform::stream& out, zt_table& table, std::int64_t& cell_count,
               int write_keyword, int precision, std::int64_t row_length, int secrecy, int suppress,
               const write_options& options);

// The KEYS form of the DATA statement (write_data hands over to it when the
// table's first variable has a KEYS mode). The input's rows are copied
// unchanged only with copy_data_verbatim, keys of the same modes and the
// input in the output's code page; otherwise they are loaded and written
// again, their keys in the output's code page. code::file_error when the
// input cannot go back to the rows it read through for the copy
// (check_copied_keys).
int write_keys_data(platform::stream* in, platform::stream& out, zt_table& table, std::int64_t& cell_count,
                    int write_keyword, int precision, std::int64_t row_length, int suppress,
                    const write_options& options);

// 1 when the count cells are empty under the suppression mode (0 never;
// 1 all 0; 2 all 0 or "-"; 3 all markers; 4 all 0, "-" or markers).
int row_is_empty(const double* cells, std::int64_t count, int mode);

// Appends one cell as a table file holds it: a marker as its fixed symbol
// in double quotes, any other value in fixed notation with `precision`
// decimals (six for a precision outside 0 to 15).
void append_cell(std::string& out, double v, int precision);

// Re-saves a table file: reads its header, writes it again and copies the
// cells. 0; 1 the input or the output cannot be opened, or both name one
// file; the reader's code (180 also for a NUL byte in a cell, 190 for a
// cell that is no finite number); 5 no memory;
// 7 the DATA section is short; 6 any other failure, a failed write
// included.
extern "C" int ZtReSave(const char* input_path, const char* output_path, int ansi);
