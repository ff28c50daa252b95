// Result codes of the operation exports besides the reader's and the data
// writer's. They stand apart from the exports: the road, the calculation
// and the file calculation below them answer in them too.
#pragma once

#include "core/codes.h"

enum opexport_code : int {
    opexport_ok = code::ok,
    opexport_blank = 93,           // a needed operand or name is empty or all blanks
    opexport_quote = 94,           // a text of the result (a value-set text, say) holds a double quote
    opexport_refused = 97,         // an operation, option or mode outside those offered
    opexport_bad_order = 98,       // an order that does not name each member once, or a variable not found
    opexport_too_long = 98,        // a text of the result is longer than a table file holds
    opexport_choose_set = 99,      // a domain has more than one value set: choose one and call again
    opexport_no_result = code::no_memory,  // the engine gave no result table (memory, or a refusal)
    opexport_file_error = code::file_error,  // the input or the output cannot be opened
};
