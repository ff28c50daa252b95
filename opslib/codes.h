// Result codes of the zenops exports beyond the reader's and the shared
// ones (0, 200, 400), each with the sentence a host log shows.
#pragma once

#include "core/codes.h"
#include "exports/grid/grid_codes.h"

enum ops_code : int {
    ops_ok = 0,
    ops_engine_failed = 1,       // getvalue: the engine gave no table (also the position 1)
    ops_grid_not_created = grid_code::not_written,  // utbild, utbild2: a file of the call cannot be written; none is
    ops_grid_columns_cut = grid_code::columns_cut,  // the grid holds only the first columns (maxcols)
    ops_grid_lines_cut = grid_code::lines_cut,      // the grid holds only the first lines (maxlines)
    ops_ask_three_values = 81,   // tabsel 2: ask for a new variable and its three values
    ops_ask_one_value = 82,      // tabsel 2: ask for one new value (the new UNITS)
    ops_ask_variable_value = 84, // tabsel 2: ask for a new variable and its value
    ops_shows_codes = 90,        // srvalues 2: the chosen variable shows codes
    ops_agg_name_used = 91,      // srvalues 4: the aggregation's name is already a variable
    ops_no_fit = 91,             // tabsel: the table has no UNITS, or no table of the folder fits
    ops_no_result = 92,          // srvalues 7: the engine gave no table
    ops_overlay_needs_names = 92,  // tabsel 2: the overlay needs a new variable's names (phase 1)
    ops_name_blank = 93,         // a new name or text is empty or all blanks
    ops_name_quote = 94,         // a new name or text holds a double quote
    ops_value_used = 95,         // a new value text is another value's (or two new texts are equal)
    ops_name_used = 96,          // a variable already has the new name
    ops_no_state = 97,           // the phase lacks the state it works on; nothing changes
    ops_names_nothing = 98,      // an answer or argument names nothing; nothing changes
    ops_choose_set = 99,         // ctvalues2003: a domain has several value sets: choose one (step 5)
    ops_bad_keys = 121,          // getvalue: a KEYS row of the table names no value
    ops_no_memory = code::no_memory,
    ops_grid_no_memory = grid_code::no_memory,  // the grid's row labels cannot be held; nothing is written
    ops_file = code::file_error,             // the input cannot be opened, or the output cannot be written or is read
    ops_keys_memory = 801,       // getvalue: memory ran out while KEYS data was read
    ops_grid_too_many_rows = grid_code::too_many_rows,  // the table has more than 100,000,000 stub rows
    // ... or more cells than the reader takes (2,147,483,647), each side fitting
    ops_grid_too_many_cells = grid_code::too_many_cells,
    ops_grid_too_many_columns = grid_code::too_many_columns,  // the table has more than 100,000,000 columns
    ops_no_value_set = 1000,     // getvalue load: added when no value set fits a variable
};

const char* ops_message(int code);
