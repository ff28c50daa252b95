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

// The arguments of the phased edits, each export filling what it takes.
struct edit_args {
    const char* in = nullptr;
    const char* out = nullptr;
    int phase = 0;
    const char* var = nullptr;       // a variable, the nameless one when equal to `nameless`
    const char* nameless = nullptr;  // the host's text for the nameless variable
    const char* ini = nullptr;       // the title words
    platform::window_handle list = nullptr;    // vardelete, chgtxt, valorder: hlist; chgdec: hnames; varorder: hstub
    platform::window_handle second = nullptr;  // chgdec: hdecs; varorder: hhead; valorder: hnew
    platform::window_handle codes = nullptr;   // valorder: hcodes
    int doit = 0;                    // vardelete: 1 removes the chosen values first
    char* decbuf = nullptr;          // chgdec
    char* contentsbuf = nullptr;     // chgtxt
    char* unitsbuf = nullptr;        // chgtxt
};

int run_chgtxtcontents(const ops_state& state, const char* in, const char* out, const char* text, const char* ini);
int run_vardelete(ops_context ctx, const edit_args& a);
int run_chgdec(ops_context ctx, const edit_args& a);
int run_chgtxt(ops_context ctx, const edit_args& a);
int run_varorder(ops_context ctx, const edit_args& a);
int run_valorder(ops_context ctx, const edit_args& a);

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
