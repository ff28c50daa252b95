// Graph files, TAB matrices and relational tables: plain TAB-separated
// texts for charting and data-loading programs.
//
//   graph file (output name ending in "gra"): an empty corner cell and one
//     label per data column ("a, x"), then one line per stub row with its
//     label (the stub texts joined by "#") and its cells; every symbol is
//     written as "0" and no data-note marker is written;
//   TAB matrix ("txt" or "mtx"): one heading line per HEADING variable, then
//     one line per stub row with a column per STUB variable (and per code
//     column) and the cells with their data-note markers;
//   relational table: one header line (the STUB variables' names and the
//     first HEADING variable's value texts), then one line per stub row.
//
// Every line ends in CR LF; the texts are written as they stand (ANSI).
#pragma once

#include <string>
#include <string_view>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

struct zt_table;
struct export_file_set;

// The options of the three files: of the shared part the input (one
// starting with '*' is no input), the file to write (its name also chooses
// graph or matrix), the decimal point, the symbols, the rounding (the
// table's ROUNDING overrides it) and the place of the data-note markers.
struct graph_options : export_options {
    std::string textdelim;     // written around each heading text of the matrix
    // Non-zero: every row label in full. 0: the text of an outer STUB level
    // only on the first row of its group; later rows keep its separator.
    int iteration = 0;
    // 1: a STUB variable with DOUBLECOLUMN gets its codes in a column of its
    // own (matrix and relational table).
    int codecolumn = 1;

    bool operator==(const graph_options&) const = default;
};

// Result codes of the graph, matrix and relational files, besides the
// reader's (returned unchanged) and the loader's (core/codes.h).
namespace graph_code {
inline constexpr int ok = export_code::ok;
// The input cannot be opened, the output cannot be created or written (or
// would be written over the input), or the output's name ends in neither
// "gra", "txt" nor "mtx" (utgraph).
inline constexpr int file_error = export_code::file_error;
inline constexpr int no_memory = export_code::no_memory;
}  // namespace graph_code

// Reads the table file o.in and writes it as a graph file or a matrix, by
// the last three characters of o.out (case-sensitive). An input starting
// with '*' writes nothing and gives 0.
int utgraph_conv(const graph_options& o);

// Reads the table file o.in and writes it as a relational table (every row
// label in full, codes in their own columns; o.iteration and o.codecolumn
// are not read).
int rel_table_conv(const graph_options& o);

// Writes a table the caller has read, with its cells loaded, as a graph file
// or a matrix (o.in and o.table are not read); the table stays as it is.
// The write is a run of its own, with its own export state, also inside
// the caller's run. With joins, the file and its notes index join that set
// of the caller's run, to be put in place with the rest of it.
int write_graph_matrix(zt_table& table, const graph_options& o, export_file_set* joins = nullptr);

// True when the name of out chooses a graph file or a matrix.
bool names_graph_file(std::string_view out);

// The graph files' own codes with their sentences.
code_table graph_code_table();

// zenrun's rows: the functions "graph" and "matrix" (utgraph) and
// "reltable" (RelTable) of INI queries and XML steps.
extern const export_registration graph_registration;
extern const export_registration reltable_registration;

extern "C" int utgraph(const char* in, const char* out, const char* decimalpoint, const char* textdelim,
                       int iteration, const char* symbols, int rounding, int noteplace);
// The fifth argument is not read: every row label is written in full.
extern "C" int RelTable(const char* in, const char* out, const char* decimalpoint, const char* textdelim,
                        int iteration, const char* symbols, int rounding, int noteplace);
