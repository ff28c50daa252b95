// Data-note cells: the notes index file that an export writes before its
// data, and the note number of a cell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "platform/atomic_output.h"
#include "platform/paths.h"

// The data notes of the export in progress.
struct datanote_index {
    std::string datanote_notes_path;            // at most 259 characters
    std::vector<std::string> datanote_markers;  // entry n (from 1) at [n - 1]
    // The note number of every cell as the notes index file holds it (0:
    // none), kept so that the writers need not read the file back per cell.
    std::vector<int> datanote_cell_notes;
    // The notes index file and its companion as written, until the export
    // puts them in place with its output (commit_datanote_index); dropped
    // with it otherwise. A file the table does not need (no markers, no
    // cells) is null, and its old copy goes at the commit.
    bool pending = false;
    platform::atomic_output_ptr index_file;
    platform::atomic_output_ptr text_file;
};

// The notes path of an output: the output path up to the last "." of its
// file name (the whole path when the name has none), followed by
// "notes.txt". A "." in a folder name never counts.
std::string notes_path_for(std::string_view output_path);
// The path of the companion text file of a notes path.
std::string notes_text_path(std::string_view notes_path);
// True when the notes path or its companion would name the input or the
// output (identified once by its export): an export must not write over
// them. An empty input or output names nothing.
bool notes_path_conflicts(const std::string& notes_path, const std::string& input_path,
                          const platform::write_target& output);

// Writes the notes index file (for notes.datanote_notes_path) and its
// companion for the table through the whole-or-nothing output, fills the
// data-note markers and the per-cell note numbers, and returns the number
// of statements whose symbol is not empty; -1 when a file cannot be
// created or written (nothing is changed then). The files take their names
// at commit_datanote_index.
int write_datanote_index(const zt_table& table, datanote_index& notes);
// Puts the written files in place together (removing an old companion
// that the table no longer has); true when there were none or both are in
// place, false when the files that were there stay as they were.
bool commit_datanote_index(datanote_index& notes);
// Hands what write_datanote_index wrote to a set of outputs, to be put in
// place with the rest of it (an old companion the table no longer has
// removed with them); true when there was an index to hand over. The INI
// layer's cache of the files is to be cleared once the set is committed.
bool stage_datanote_index(datanote_index& notes, platform::atomic_output_set& set);
// Drops what write_datanote_index wrote; the files that were there stay.
void drop_datanote_index(datanote_index& notes);

// The note number of a cell (0: none).
int datanote_of_cell(const datanote_index& notes, long long cell_index);

// Symbols become INI keys of the companion file; the characters that would
// change what a line of that file means are written as %XX.
std::string encode_ini_key(std::string_view symbol);
std::string decode_ini_key(std::string_view key);
