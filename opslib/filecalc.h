// The interactive file calculation: tabsel combines the dialogue's table
// with a table of a folder (the match table) or with a constant. Its load
// lists the tables of the folder that fit in a host list; a second phase
// reads the chosen one and tells the host which names to ask the user for;
// a third applies them. Calculations (41-44) go to tabsel_calc, the link
// (61) and the overlay (71) to tabsel_link.
#pragma once

#include <string>
#include <vector>

#include "opslib/ops_state.h"

struct tabsel_args {
    const char* dbdir = nullptr;
    const char* in = nullptr;
    const char* out = nullptr;
    int phase = 0;
    platform::window_handle hlist = nullptr;
    int option = 0;
    const char* ini = nullptr;
    const char* newvar = nullptr;
    char* value1 = nullptr;  // each optionally "#" and a code; the "#" becomes a NUL
    char* value2 = nullptr;
    char* value3 = nullptr;
    const char* constant = nullptr;
    const char* inclexcl = nullptr;
};

int run_tabsel(ops_context ctx, const tabsel_args& a);

// The tables of a folder with a TITLE or DESCRIPTION: 1; 400 the folder
// holds no table file; 163 or a reader code of a CHARSET statement (the
// entries found before it stay). A file that cannot be opened is told in
// a message box and passed over.
int scan_table_folder(file_calc_dialogue& dialogue, const std::string& folder);
void catalogue_append(file_calc_dialogue& dialogue, catalogue_entry entry);
void free_catalogue(file_calc_dialogue& dialogue);
