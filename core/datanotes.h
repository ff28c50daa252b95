// Data-note cells: the notes index file that an export writes before its
// data, and the note number of a cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"

// The data notes of the export in progress.
struct datanote_index {
    std::string datanote_notes_path;            // at most 259 characters
    std::vector<std::string> datanote_markers;  // entry n (from 1) at [n - 1]
    // The note number of every cell as the notes index file holds it (0:
    // none), kept so that the writers need not read the file back per cell.
    std::vector<int> datanote_cell_notes;
};

// The notes path of an output: the output path up to the last "." of its
// file name (the whole path when the name has none), followed by
// "notes.txt". A "." in a folder name never counts.
std::string notes_path_for(std::string_view output_path);
// The path of the companion text file of a notes path.
std::string notes_text_path(std::string_view notes_path);
// True when the notes path or its companion would name the input or the
// output file: an export must not write over them.
bool notes_path_conflicts(const std::string& notes_path, const std::string& input_path,
                          const std::string& output_path);

// Rewrites the notes index file (at notes.datanote_notes_path) and its
// companion for the table, fills the data-note markers and the per-cell
// note numbers, and returns the number of statements whose symbol is not
// empty.
int write_datanote_index(const zt_table& table, datanote_index& notes);

// The note number of a cell (0: none).
int datanote_of_cell(const datanote_index& notes, long long cell_index);

// Symbols become INI keys of the companion file; the characters that would
// change what a line of that file means are written as %XX.
std::string encode_ini_key(std::string_view symbol);
std::string decode_ini_key(std::string_view key);
