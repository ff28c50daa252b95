// The sentence of each code a zenrun run can end with, from the code table
// of what gave it: zenrun's checks, or the function the query ran, whose
// own codes come first and then those of the parts it passes on (the
// loader, the header reader, the shared codes). One number can mean one
// thing to a function and another to the reader (1, 200): the function's
// own sentence is the one shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/codes.h"

struct function_codes {
    std::vector<std::string_view> functions;  // INI and XML function names, any letter case
    std::vector<code_table> tables;           // the first that has a code gives its sentence
};

// Every batch function zenrun runs, by its registration row, and "check"
// (its checks) and "metain" (a header read for the time option of a
// selection). The exports' codes
// come with their registration rows (exports/frame/registration.h).
const std::vector<function_codes>& run_code_tables();

// The sentence of the code that the function gave ("check" for zenrun's
// own checks). A code above 700 is zenrun's check first, then the
// function's; without a function only the checks and the shared codes
// have one meaning. Null for a code no table has.
const char* run_code_message(const std::string& function, int code);
