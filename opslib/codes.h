// Result codes of the zenops exports beyond the reader's and the shared
// ones (0, 200, 400), each with the sentence a host log shows.
#pragma once

#include "core/codes.h"

enum ops_code : int {
    ops_ok = 0,
    ops_engine_failed = 1,       // getvalue: the engine gave no table (also the position 1)
    ops_shows_codes = 90,        // srvalues 2: the chosen variable shows codes
    ops_agg_name_used = 91,      // srvalues 4: the aggregation's name is already a variable
    ops_no_result = 92,          // srvalues 7: the engine gave no table
    ops_name_blank = 93,         // srvalues 6: the new name is empty or all blanks
    ops_name_quote = 94,         // srvalues 6: the new name holds a double quote
    ops_name_used = 96,          // srvalues 6: a variable already has the new name
    ops_no_state = 97,           // the phase lacks the state it works on; nothing changes
    ops_names_nothing = 98,      // an answer or argument names nothing; nothing changes
    ops_bad_keys = 121,          // getvalue: a KEYS row of the table names no value
    ops_no_memory = code::no_memory,
    ops_file = code::file_error,             // the input cannot be opened, or the output cannot be written
    ops_keys_memory = 801,       // getvalue: memory ran out while KEYS data was read
    ops_no_value_set = 1000,     // getvalue load: added when no value set fits a variable
};

const char* ops_message(int code);
