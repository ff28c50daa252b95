// What the options of every export share with the road that runs it: the
// files, the caller's table, the symbols string and how the caller wants
// the cells written. Each export's options hold it as their base; the
// argument rows fill its fields as they fill the export's own
// (row_calls.h), and the export's request (export_request, frame.h) takes
// it whole. A field that an export does not take keeps its default, which
// is what the road does without it.
#pragma once

#include <string>

struct zt_table;

struct export_options {
    std::string in = {};   // the input table file; empty: the caller's table, where the export takes one
    std::string out = {};  // the output; it also names the notes index
    // The caller's table with its cells loaded, used for an empty in; it
    // stays the caller's and is left as it is.
    zt_table* table = nullptr;
    std::string symbols = {};        // the eight data symbols joined with ";"
    int datanote = 0;                // where the caller chooses the data-note markers: 1 writes them
    std::string decimalpoint = ".";  // "," gives a decimal comma
    int rounding = 0;                // 0: a half goes to the even digit, else away from zero (where the
                                     // export says so, the table's ROUNDING overrides it)
    int thousand = 0;                // thousands separator: 0 none, 1 blank, 2 ".", 3 ","
    int noteplace = 0;               // data-note marker after (0) or before (1) the number, or in
                                     // its place (other)

    bool operator==(const export_options&) const = default;
};
