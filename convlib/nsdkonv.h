// The data file with its description files: a table whose one STUB
// variable has whole numbers as value texts (the keys) as three text files
// (every line ended by CR LF):
//
//   the data file     one line a key: the key as a number, then every
//                     heading cell after a blank (a missing-value cell
//                     as 999999999, "-" as 0)
//   its .VAR file     the key variable with its values, then every heading
//                     cell with its codes, texts, the bounds of the values
//                     written and DECIMALS
//   its .DOK file     the key variable's name, then every heading cell with
//                     its texts, the title and the notes of the table
//
// The .VAR and .DOK files take the data file's name with what follows its
// last '.' replaced. The free space of the data file's folder is checked
// before and while the files are written; the three appear together or not
// at all.
#pragma once

#include <string>

#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"

// The checks of the data file and its budget of free space.
namespace datafile_code {
inline constexpr int caller_stubs = 191;      // the caller's table has not exactly one STUB variable
inline constexpr int input_stubs = 192;       // the input table has not exactly one STUB variable
inline constexpr int caller_key_text = 193;   // a value text of the caller's STUB variable is no key
inline constexpr int input_key_text = 194;    // the same for the input table
inline constexpr int no_space = 300;          // the output's folder has not enough free space
}  // namespace datafile_code

// The arguments of nsdkonv; of the shared part the table file (or the
// caller's table, for an empty in) and the data file, whose file name holds
// a '.'.
struct datafile_options : export_options {
    std::string noname;      // the name written for a nameless variable
};

// The paths of the three files, and the folder whose free space counts.
struct datafile_paths {
    std::string data, var, dok;
    std::string folder;  // where the files are made ("." for the current folder)
};

// The paths of out: false when its file name (after the last '/' or '\')
// has no '.'.
bool datafile_paths_of(const std::string& out, datafile_paths& paths);

// Writes the three files. 0; 400 a file that cannot be opened, created or
// written, an output over the input or over another of the three, a file
// name without '.'; 191 to 194 and 300 (datafile_code: also a write that
// found no room, whatever the count of free bytes); 100 a DATA block that
// ends before its last cell; 200 no memory; the reader's or the loader's
// code (a reader warning too). Only 0 leaves the files, and on any other
// result the files that were there stay as they were.
int datafile_export(const datafile_options& o);

// The data file's own codes with their sentences.
code_table datafile_code_table();
// The sentence of a code of the data file; null for none.
const char* datafile_code_message(int code);

extern "C" int nsdkonv(const char* in, const char* out, const char* noname, zt_table* table);
