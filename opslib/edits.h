// The interactive edits: each changes one thing of a table file and
// writes the result as a new table file, the host's lists showing names,
// texts and decimals and taking back the user's changes. chgtxtcontents
// (CONTENTS extended) is one call; vardelete (a variable taken out over
// some of its values), chgdec (shown decimals and value precisions),
// chgtxt (texts and names), ctvalues2003 (texts and codes switched),
// varorder (the order of the variables) and valorder (the order of a
// variable's values) are dialogues in phases.
#pragma once

#include "opslib/ops_state.h"

// What every phased edit is called with.
struct edit_dialogue {
    const char* in = nullptr;        // the table file
    const char* out = nullptr;       // the table file the edit writes
    int phase = 0;
    const char* nameless = nullptr;  // the host's text for the nameless variable: a var equal to it names it
    const char* ini = nullptr;       // the host INI of the title words; chgdec takes none
};

struct vardelete_args {
    edit_dialogue dialogue;
    platform::window_handle hlist = nullptr;  // the names, then the values of var, marked by the user
    const char* var = nullptr;                // the variable taken out
    int doit = 0;                             // 1 removes the marked values, else they are summed
};

struct chgdec_args {
    edit_dialogue dialogue;
    char* decbuf = nullptr;                    // SHOWDECIMALS, shown and taken back
    platform::window_handle hnames = nullptr;  // the names, then the value texts of var
    platform::window_handle hdecs = nullptr;   // the PRECISION of each value of var
    const char* var = nullptr;
};

struct chgtxt_args {
    edit_dialogue dialogue;
    char* contentsbuf = nullptr;              // CONTENTS, shown and taken back
    char* unitsbuf = nullptr;                 // UNITS, likewise, when the table has them
    platform::window_handle hlist = nullptr;  // the names, then the value texts of var
    const char* var = nullptr;
};

struct varorder_args {
    edit_dialogue dialogue;
    platform::window_handle hstub = nullptr;  // the STUB names
    platform::window_handle hhead = nullptr;  // the HEADING names
};

struct valorder_args {
    edit_dialogue dialogue;
    platform::window_handle hlist = nullptr;   // the names, then the value texts of var
    platform::window_handle hnew = nullptr;    // the texts of the values put first
    const char* var = nullptr;
    platform::window_handle hcodes = nullptr;  // the codes of the values of var that have one
};

int run_chgtxtcontents(const ops_state& state, const char* in, const char* out, const char* text, const char* ini);
int run_vardelete(ops_context ctx, const vardelete_args& a);
int run_chgdec(ops_context ctx, const chgdec_args& a);
int run_chgtxt(ops_context ctx, const chgtxt_args& a);
int run_varorder(ops_context ctx, const varorder_args& a);
int run_valorder(ops_context ctx, const valorder_args& a);

struct ctvalues_args {
    const char* in = nullptr;
    const char* valuesetdir = nullptr;
    const char* out = nullptr;
    int step = 0;
    char* vsfile = nullptr;
    const char* digits = nullptr;
    char* domain = nullptr;
};

int run_ctvalues2003(ops_context ctx, const ctvalues_args& a);
