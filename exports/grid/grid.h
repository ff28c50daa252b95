// Grid files for the host's grid control: a table written TAB-separated as
// its title, its heading labels and one line per stub row with the stub
// labels and the formatted cells (with their data-note markers); beside it
// a footnote file, the plain file of the mandatory notes, one or two graph
// or matrix files, and a line of nine numbers that tells the host how
// large the grid is.
//
// The grid writer limits the columns and lines it writes, can leave out
// empty rows, indents stub labels by level and by hierarchy level, and
// word-splits long labels over several lines.
//
// The grid is an export on the road (exports/frame): the road reads the
// table, refuses a file over one the call reads, writes the notes index of
// the data notes (notes.txt beside the grid) and creates the grid; the
// footnote, notes and graph files are further files of the run. Every file
// of one call is one set: all of them appear, or none does and the files
// that were there stay byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/table.h"
#include "exports/frame/frame.h"
#include "exports/frame/walkers.h"
#include "exports/grid/grid_codes.h"
#include "exports/text/text_layout.h"
#include "platform/profile.h"
#include "platform/stream.h"

// What the last grid of the calling thread measured (reset per call).
struct grid_state {
    std::int64_t columns = 0;           // the table's heading cells
    std::int64_t rows = 0;              // its stub rows; after a write, the lines written
    int title_lines = 0;
    int heading_lines = 0;
    std::int64_t extra_stub_lines = 0;  // label lines beyond one per row
    std::int64_t column_limit = 0;
    std::int64_t cell_count = 0;        // rows times columns
    std::int64_t column_width = 0;
    std::int64_t stub_width = 0;
};

grid_state& grid_globals();

// The grid writer's arguments besides the table; the decimal point, the
// thousands option, the rounding and the note placement are the run's
// cell rule.
struct grid_request {
    std::string footfile;    // the footnote file; empty: none
    platform::side_ini ini;  // the host INI: symbols, title words, note labels; read once for the call
    int suppress = 0;        // 0 every row; 1-4 empty rows left out (the modes of row_is_empty)
    int maxcols = 0;         // column limit, 0 none
    int maxlines = 0;        // line limit, 0 none
};

// Writes the grid of the run's table (its cells loaded) to the run's
// output and its footnote file as a file of the run's set: 0; 2 the
// footnote file cannot be created or would write over a file of the call;
// 8 only the first columns were written; 9 only the first lines; 310 the
// row labels cannot be held.
int utskriv(export_run& run, const grid_request& request, grid_state& state);

// --- The pieces of the grid -------------------------------------------------

// What the writers of one grid share.
struct grid_page {
    platform::stream* out = nullptr;
    const zt_table* table = nullptr;
    text_layout layout;        // label measures and the caches of the PARTITIONED labels
    std::int64_t written_columns = 1;  // the columns written (n)
    int hierarchy = 0;         // 1-based chain position of the hierarchy variable; 0 none
    std::vector<int> levels;   // the hierarchy level of each of its values
    // The label lines of every HEADING value (split at 30), per chain index.
    std::vector<std::vector<std::vector<std::string>>> heading_labels;
    stub_row row;                   // scratch
    std::vector<std::size_t> ends;  // scratch
};

// Writes the body of the footnote file: the notes, the cell-note listings
// and the footnote block, at width.
void grid_footnotes(zt_table& table, platform::stream& out, int width, const platform::side_ini& ini);

// Row suppression: one string per STUB level, a character per group of
// that level ('0' every row of the group left out, '1' not).
using row_maps = std::vector<std::string>;
void build_row_maps(const zt_table& table, row_maps& maps, int mode);
void mark_empty_rows(const zt_table& table, std::string& rows, int mode);
void mark_empty_groups(const zt_table& table, row_maps& maps);
void free_row_maps(row_maps& maps);

// The label of each STUB level while rows are left out: the value shown
// at the row being written (no_index: none).
struct stub_label {
    int variable = 0;
    int shown = no_index;
};
// 1 when memory runs out, else 0.
int alloc_stub_labels(const zt_table& table, std::vector<stub_label>& list);
void free_stub_labels(std::vector<stub_label>& list);
// The stub labels of row r (from 0) when rows are left out: a level's label
// at the first written row of its group. Returns the extra lines written.
int write_stub_suppressed(grid_page& page, std::int64_t r, row_maps& maps, std::vector<stub_label>& list);

// The heading block of the columns first to end - 1; returns its lines.
int grid_heading_lines(grid_page& page, std::int64_t first, std::int64_t end);
// Line j (from 1) of a heading value's label.
void grid_label_line(grid_page& page, int variable, int value, int line);
// Line j of a PARTITIONED heading value's label; offset is the column's
// place from the first column.
void grid_part_label(grid_page& page, int variable, int value, int line, std::int64_t offset);
// The stub labels of row r (from 0): a level's label at the first row of
// its value's group or at row `first`. Returns the extra lines written.
int grid_stub_labels(grid_page& page, std::int64_t r, std::int64_t first);
// The label of a PARTITIONED STUB variable at level: the parts from the
// first one that differs from the text written last at the level. Returns
// the parts written.
int grid_stub_parts(grid_page& page, int variable, const std::string& text, int level, bool last);

// --- utbild and utbild2 -----------------------------------------------------

// The arguments of utbild and utbild2, in the order the calls take them.
struct utbild_request {
    bool second_form = false;  // utbild2: no notes file, no INFOFILE
    const char* in = nullptr;  // utbild: "*..." no input; utbild2: null no input
    std::string grid;          // the grid file
    std::string footfile;      // the footnote file; empty: none
    std::string ini;           // the host INI: symbols, title words, note labels
    std::string notesfile{};   // utbild: the plain file of the mandatory notes; empty: none
    std::string decsep;        // the decimal point ("," a decimal comma)
    std::string graph;         // the first graph or matrix file; utbild: one with '*' none
    std::string textdelim;     // around each heading text of a matrix
    int iteration = 0;         // the graph files' row labels in full
    int suppress = 0;          // 0 every row; 1-4 empty rows left out
    int maxcols = 0;           // column limit, 0 none
    int maxlines = 0;          // line limit, 0 none
    int doublecol = 0;         // 1: DOUBLECOLUMN counted, and graph2 written with code columns
    std::string graph2;        // the second graph or matrix file
    int thousands = 0;         // thousands separator option
    int rounding = 0;          // the table's ROUNDING overrides it
    int noteplace = 0;         // 0 value then marker, 1 marker then value, else the marker alone
    // The reader's codes the call lives with (utbild's filter; utbild2:
    // none) map to 0 here.
    int (*lives_with)(int code) = nullptr;
    // The files the call reads or lists besides its input (the host's INI
    // and its message file): no file of the call may be written over one.
    std::vector<std::string> reads{};
};

// What the call tells its host once its files are written.
struct utbild_answer {
    bool info_set = false;
    std::string info;       // the nine numbers of the grid
    bool infofile_set = false;
    std::string infofile;   // the first line of INFOFILE, or "*"
};

// Reads the table file and writes its grid files, one set: all of them
// or none. utbild: 400; a reader code its filter keeps; the loader's code
// (100, 180, 190, 201, 801, 121) when the cells cannot be loaded; 2 a
// file of the call cannot be written; 310, 900, 901; else the reader's
// unfiltered code. utbild2: 400, any reader or loader code, 2, 310, 900,
// 901, else utskriv's result (0, 8, 9). 0 without input or cells, nothing
// written. The answer is filled only once the files are in place.
int run_utbild(const utbild_request& request, utbild_answer& answer);
