// Value selection and aggregation for a host: getvalue loads a table,
// fills one value list per variable and writes the user's selection;
// srvalues aggregates variables by the groupings of value sets on the
// table getvalue loaded; zoomvar and getcodes answer single questions.
#pragma once

#include <string>

#include "opslib/ops_state.h"

struct getvalue_args {
    const char* in = nullptr;
    const char* out = nullptr;
    const char* valueset_folder = nullptr;
    const char* ini = nullptr;
    int phase = 0;
    value_lists lists{};
    char* elimout = nullptr;  // at least ZENOPS_ELIMOUT_SIZE bytes
    int secrecy = 0;
    const char* lang = nullptr;
};

struct srvalues_args {
    const char* out = nullptr;
    int phase = 0;
    platform::window_handle hvars = nullptr;
    value_lists lists{};
    const char* newname = nullptr;
    int secrecy = 0;
};

int run_getvalue(ops_context ctx, const getvalue_args& a);
int run_srvalues(ops_context ctx, const srvalues_args& a);
// `out` holds at least ZENOPS_ZOOMVAR_SIZE bytes.
int run_zoomvar(ops_context ctx, const char* varname, char* out);
int run_getcodes(const char* in, const value_lists& lists);

// 1 when a variable of more than one value has the DOMAIN of a value set
// that offers groupings, else 0.
int var_regmatch(const zt_table& table, const std::vector<varreg_entry>& value_sets);
// 93 empty or blank, 94 a double quote, 96 a variable has the name, else 0.
int check_new_varname(const zt_table& table, const std::string& name);
// Texts and codes of the variable's values change places.
void swap_var_codes(zt_table& table, const zt_variable& variable, const std::string& folder);
// The elimination line of a table for the host: per variable "1 " (an
// ELIMINATION value), "2 " (ELIMINATION=YES) or "3 ", then ";name;levels"
// for every variable with a hierarchy.
std::string elimination_line(const zt_table& table);
