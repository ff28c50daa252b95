// Result codes of the grid files, besides the reader's and the loader's
// (core/codes.h); the sentences a host's log shows stand with the library
// that exports the grid.
#pragma once

#include "core/codes.h"

namespace grid_code {
inline constexpr int ok = 0;
// A file of the call cannot be created or written (a full disk among the
// causes), or would be written over another file of the call or over a
// file the call reads: no file of the call is written.
inline constexpr int not_written = 2;
inline constexpr int columns_cut = 8;         // the grid holds only the first columns (maxcols)
inline constexpr int lines_cut = 9;           // the grid holds only the first lines (maxlines)
inline constexpr int no_memory = 310;         // the row labels cannot be held; nothing is written
inline constexpr int too_many_rows = 900;     // more than 100,000,000 stub rows
inline constexpr int too_many_cells = 900;    // more cells than the reader takes, each side fitting
inline constexpr int too_many_columns = 901;  // more than 100,000,000 columns
inline constexpr int no_input = code::file_error;  // the input cannot be opened
}  // namespace grid_code
