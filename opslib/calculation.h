// The interactive calculation: bvalue loads a table into one value list
// per variable, and its apply phase calculates a new value from the values
// the user marked there (add, subtract, multiply, divide, sum, percent,
// per mille, remove), as calcvalues does from lists of value numbers. A
// refused new value can be given again without the lists being read anew.
#pragma once

#include "opslib/ops_state.h"

struct bvalue_args {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* ini = nullptr;
    int phase = 0;
    int opcode = 0;
    const char* inclexcl = nullptr;
    value_lists lists{};
    int numbering = 0;
    char* newvalue = nullptr;  // its "#" becomes a NUL
    const char* basevalue = nullptr;
    const char* constant = nullptr;
};

int run_bvalue(ops_context ctx, const bvalue_args& a);
