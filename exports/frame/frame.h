// The road that every export follows, once for all of them. run_export
// takes it in this order:
//
//   the run                 made new for the request (export_run), with
//                           an export state of its own (export_state_for:
//                           the notes path of its output, nothing else);
//                           it identifies its output once (run.target):
//                           every check below is held to it
//   open_export_input       opens the input, refuses an output over it and
//                           reads the header (no output exists yet)
//   notes re-flow           to the road's width, when it has one
//   export_rounding         the table's ROUNDING over the caller's rule
//   the cells               into memory (read_data_block: keyed rows or
//                           plain), or left in the input for a streaming
//                           export; a keyed input is always loaded. The
//                           body takes them from either by next_cell, or
//                           in runs by next_cells.
//   export symbols          fill_export_symbols (one slot per marker, the
//                           table's own texts first), replace_export_symbols
//                           (the table's list over the caller's string), or
//                           the caller's string as it stands
//   prepare_precision       the precision strings and the default decimals
//   write_export_datanotes  the notes index file and the marker count
//   the export's preparation, then the files it reads besides its table
//                           (run.reads: neither the output nor the notes
//                           index may name one), then create_export_output
//                           (the output is created only after every check
//                           has passed)
//   the export's writing    every cell by the cell rule (write_cell; under
//                           it cell_text, place, write_memory_cell,
//                           write_token_cell), the rows and headings by
//                           the table walkers (walkers.h)
//   the files put in place  the output, the notes index and the files the
//                           body made beside them (create_set_output), all
//                           of them or none (export_file_set)
//   the run's end           the run goes, and its state with it (a notes
//                           index not put in place is dropped), on every
//                           return
//
// What differs between the exports is data: a row of export_road. An export
// supplies its road, its request (export_request: its options' shared part,
// export_options, taken whole) and its body; the road makes the run
// (export_run) afresh each time and hands it to the body.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/reader/datablock.h"
#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/export_state.h"
#include "platform/atomic_output.h"
#include "platform/paths.h"
#include "platform/stream.h"

// --- The road as data -----------------------------------------------------

// What an export reads.
enum class export_input_kind {
    path,           // the input path
    path_or_table,  // the input path, or the caller's table when the path is empty
    path_or_none,   // the input path; one starting with '*' is no input at all: the
                    // export ends at once with 0 and writes nothing
};

// How the notes are re-flowed before the cells are taken.
enum class notes_reflow {
    none,           // as they stand (or by the export itself, at its own width)
    markup_70,      // to 70 columns, markup converted
    plain_1000,     // to 1000 columns, plain
};

// How the cells are taken.
enum class cell_data {
    none,           // the export writes no cells; a block read from a file is still
                    // read through once, so that one cut short or holding a NUL
                    // byte or a number that is not finite refuses the table as
                    // in every export
    in_memory,      // loaded before writing
    loaded_closed,  // loaded, the input closed at once; no data block: nothing written, success
    streamed,       // left in the input after "DATA=", read token by token
    // Read twice from a regular input file: once as the road takes them
    // (the body's measure sees them), then again as the body writes
    // (cells_again); held in memory only for an input that cannot go back
    // (a FIFO), a keyed one, or a caller's table, as for loaded_closed.
    measured_twice,
};

// Where the texts of the marker cells come from.
enum class symbols_source {
    none,      // the export has its own, or none
    slots,     // fill_export_symbols: the table's DATASYMBOLs over the caller's fields
    replaced,  // replace_export_symbols: the table's list over the caller's string
    as_given,  // the caller's string, for quoted tokens
};

// Whether the export writes data-note markers (and the notes index file).
enum class datanote_use {
    none,
    always,       // when the table has DATANOTECELL entries
    by_argument,  // when it has them and the caller's datanote is 1
};

struct export_road {
    std::string_view name;
    export_input_kind input = export_input_kind::path;
    notes_reflow reflow = notes_reflow::none;
    cell_data data = cell_data::in_memory;
    symbols_source symbols = symbols_source::none;
    datanote_use markers = datanote_use::none;
    bool table_rounding = false;      // the table's ROUNDING overrides the caller's rounding
    const char* output_mode = "w+b";  // C mode of the output; null: the body creates its own
    int file_error = export_code::file_error;  // answered when a file cannot be opened or created
    int input_error = 0;                       // answered when the input cannot be opened; 0: file_error
    // The reader's codes that the export lives with map to 0 here: the
    // header is read on past them and the export goes on (the code is the
    // run's reader_code). Null: the export lives with none.
    int (*reader_filter)(int code) = nullptr;
};

// --- The cell rule --------------------------------------------------------

// Which cells are written as their symbol slot.
enum class symbol_cells {
    markers,       // at or below marker_floor, and the nil marker
    below_numbers, // every cell that is no number cell (is_number_cell), NaN too
};

inline const precision_strings no_precision{};
inline const symbol_slots no_symbols{};

// How an export's cells look whatever its caller asks: the export's own
// part of its cell rule.
struct cell_form {
    // Group every number by its text: also one below 1000 that its rounding
    // gives four integer digits (999.96 shown as 1,000.0).
    bool groups_every_number = false;
    bool marks_symbols = false;       // symbol cells get their marker like numbers
    symbol_cells symbols_from = symbol_cells::markers;
    // When set, the texts of symbol cells and data-note markers pass
    // through it (a page escapes them); numbers need nothing.
    void (*escape)(std::string_view text, std::string& destination) = nullptr;
};

// How an export writes its cells: its form, the caller's settings (a run
// takes them from its request) and what the road finds in the table.
struct cell_rule : cell_form {
    int decimals = 0;                 // the decimals the cells carry (prepare_precision)
    std::string decimal_point = ".";  // "," gives a decimal comma
    int rounding = 0;                 // the caller's, or the table's ROUNDING
    int thousand = 0;                 // separator option; 0 none
    int noteplace = 0;                // 0 value then marker, 1 marker then value, else marker alone
    int markers = 0;                  // marker count of the notes index; markers are written when above 0
    std::int64_t cells_per_row = 1;   // the heading cells: a cell number gives its row and column
    const precision_strings* precision = &no_precision;
    const symbol_slots* symbols = &no_symbols;
    std::string number, grouped, token;  // scratch texts, kept between cells
    std::string escaped_text, escaped_marker;
};

// A rule that reads the precision strings and symbol slots of ex.
cell_rule cell_rule_of(const export_state& ex);

// True when the rule writes the cell as its symbol slot.
inline bool is_symbol_cell(const cell_rule& rule, double v) {
    return rule.symbols_from == symbol_cells::markers ? is_marker_or_nil(v) : !is_number_cell(v);
}

// The text of cell number cell (row cell / heading, column cell % heading)
// with value v: its symbol slot, or the number with the decimals of its row
// and column, grouped when thousand is above 0 and the value is at least
// 1000 in size (any value with groups_every_number). The text stays valid until the next call with the rule.
std::string_view cell_text(cell_rule& rule, std::int64_t cell, double v);

// The text of a number cell at row and column by the rule (its decimals,
// grouped as cell_text groups it) into out, cell_grouped_room characters;
// returns its length.
std::size_t number_chars(const cell_rule& rule, std::int64_t row, std::int64_t column, double v, char* out);

// Writes body and marker in the order noteplace asks for: 0 body then
// marker, 1 marker then body, any other the marker alone.
void place(platform::stream& out, std::string_view body, std::string_view marker, int noteplace);

// --- The steps ------------------------------------------------------------

// The input of an export that reads its own table. Destroying it closes
// the input and frees the table.
struct export_input {
    platform::stream_ptr file;  // open from the header until the cells are taken
    zt_table table;
};

// Opens in as text and reads its header. Returns 0; file_error when in
// cannot be opened or the output writes over it (platform::writes_over:
// nothing is read then; an empty output names nothing); or the reader's
// code when it is not 0 (a warning too), in which case the input is closed
// again. No output is touched.
int open_export_input(const std::string& in, const platform::write_target& out, int file_error,
                      export_input& input);

// The table's ROUNDING when the file has one, else rounding.
int export_rounding(const zt_table& table, int rounding);

// True when the table's rows are stored as KEYS rows in its file.
bool keyed_input(const zt_table& table);

// Slot k of the export symbols is the table's DATASYMBOL for k
// (DATASYMBOL1..6, DATASYMBOLSUM, DATASYMBOLNIL) when it has one, else
// field k of the symbols string (the default symbol when the string has no
// field k: symbol_field); each slot holds at most 20 characters.
void fill_export_symbols(export_state& ex, const zt_table& table, std::string_view symbols);

// The table's own list of eight over the caller's string when the table
// declares any DATASYMBOL.
void replace_export_symbols(std::string& symbols, const zt_table& table);

// Fills the precision strings for the table's heading columns and stub
// rows; returns the decimals the cells carry (max_precision), the default
// decimals of the cell rule.
int prepare_precision(export_state& ex, const zt_table& table);

// When the table has DATANOTECELL entries, writes the notes index file and
// its companion and sets markers to the marker count; otherwise markers is
// 0 and no file is touched. The files take their place when run_export
// commits its output (commit_datanote_index), never without it. Returns 0,
// or file_error (nothing written) when the notes files would name the
// input or the output, or cannot be created or written.
int write_export_datanotes(export_state& ex, const zt_table& table, const std::string& in,
                           const platform::write_target& out, int file_error, int& markers);

// The data-note marker text of a cell of this export ("" for none).
std::string_view datanote_marker(const export_state& ex, std::int64_t cell);

// Creates the output with a C mode ("wb", "w+b", "w"); null when it cannot
// be created. The export writes to its out() and commits once the whole
// file is written; an export that fails, or returns without the commit,
// leaves no file under the output's name and any file that was there
// unchanged.
platform::atomic_output_ptr create_export_output(const std::string& out, const char* mode);
// The same where the output has been identified and checked already.
platform::atomic_output_ptr create_export_output(const platform::write_target& out, const char* mode);

// Writes the cell at the export's running cell number (cell_index) by the
// rule, then counts it: its text by cell_text, its data-note marker placed
// by noteplace (a symbol cell gets a marker only when marks_symbols).
void write_memory_cell(export_state& ex, platform::stream& out, cell_rule& rule, double v);

// Writes a streamed token by the cell rule and counts it: a quoted marker
// as its text from the symbols string, any other token as a number.
void write_token_cell(export_state& ex, platform::stream& out, cell_rule& rule, std::string& token,
                      std::string_view symbols);

// The cell tokens of a streamed DATA block: separators (blank, TAB, CR,
// LF, ",", ";") are skipped, a token runs to the next ",", ";", TAB or
// blank, and line ends inside it are dropped. It reads the input in
// blocks and ahead: once it has given a token, the input belongs to it
// until the next reset.
class cell_token_reader {
public:
    // Reads from in (none: no tokens).
    void reset(platform::stream* in);
    // The next token into token; false when the input ends before one.
    bool next(std::string& token);
    // True once a token held a NUL byte: such a block is no table.
    bool held_nul() const { return nul_; }
    // The character that ended the last token (",", ";", TAB or blank), or
    // platform::end_of_file when the input ended it.
    int delimiter() const { return delimiter_; }

private:
    bool fill();

    static constexpr std::size_t block_size = 1 << 16;
    platform::stream* in_ = nullptr;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0, end_ = 0;
    bool nul_ = false;
    int delimiter_ = platform::end_of_file;
};

// --- The whole road -------------------------------------------------------

// The files of one run, or of several runs that write one call's files,
// taking their places together: every file appears, or none does and
// every file that was there stays as it was (atomic_output_set). No file
// of the set writes over another of it, or over a file that one of its
// runs reads.
struct export_file_set {
    platform::atomic_output_set files;
    std::vector<platform::write_target> written;  // every file the set puts in place (or removes)
    std::vector<std::string> kept;                // the inputs and reads of its runs
    bool notes = false;                           // a notes index is among the files
};

// True when a file at target would write over a file of the set or one
// that its runs read.
bool set_refuses(const export_file_set& set, const platform::write_target& target);

// One cell as the road hands it to a body, whichever source it came from.
struct export_cell {
    double value = 0;   // the number, or the marker value of a symbol
    std::string token;  // a streamed cell as read (a quoted marker keeps its quotes); empty in memory
    bool streamed = false;
    // True for a streamed missing-value token.
    bool quoted() const { return streamed && !token.empty() && token.front() == '"'; }
    // True for a missing value or nil, from either source.
    bool missing() const { return streamed ? quoted() : is_marker_or_nil(value); }
};

// What the caller of an export asks of one run: its options' shared part,
// taken whole from them (export_options: the files, the caller's table,
// the symbols string and the caller's settings of the cell rule), and what
// the export adds for the road. Set by the export's run_ function, read by
// the road and never changed by it, so one request may be run again.
struct export_request : export_options {
    export_request() = default;
    explicit export_request(const export_options& given) : export_options(given) {}

    // The files the export reads besides its table (a label, series or
    // code INI, a coordinates file): an output or notes index that names
    // one is refused like one over the input, before the output exists. A
    // body that learns one from the table adds it to its run's reads in
    // its prepare.
    std::vector<std::string> reads;
    cell_form form;  // how the export's own cells look
    // False for a body that writes streamed tokens as read: next_cell then
    // leaves their value 0 rather than convert every one.
    bool token_values = true;
    // The notes index of the data notes; empty: derived from out
    // (notes_path_for).
    std::string notes_path;
    // When set, the run's files join this set, to be put in place with it
    // by the run that owns it, rather than at the run's end; none of them
    // may write over a file of the set or one its runs read. A run that
    // fails may leave files of its own there: its owner fails with it.
    export_file_set* joins = nullptr;
};

// One run of the road: made new by run_export for every run, from the
// request, and what the road hands the body. Nothing of it outlives the
// run.
struct export_run {
    export_run(const export_road& road, const export_request& request);
    export_run(const export_run&) = delete;
    export_run& operator=(const export_run&) = delete;

    const export_road& road;
    const export_request& request;
    // The run's own, fresh for it: the cell rule points into it, and it goes
    // with the run.
    export_state state;
    // The output as the road checks it, identified once (or as the caller
    // that checked the run's files identified it, output_target_of): the
    // input, the reads and the notes index are held to it, and the output
    // is created where it names.
    platform::write_target target;
    // The files of the run: its own set, or the one it joins.
    export_file_set own_files;
    export_file_set& files;
    int reader_code = 0;                 // the reader's code, one the road's reader_filter lived with
    // The run's own copies of what the road and the body change as they go.
    std::vector<std::string> reads;      // the request's, and those the body learns
    std::string symbols;                 // the request's, or the table's list over them (replaced)
    cell_rule rule;                      // the request's form and settings, with the table's decimals,
                                         // rounding and markers
    bool token_values = true;

    zt_table* table = nullptr;           // the input's table, or the caller's
    platform::stream* input = nullptr;   // streamed cells: the input after "DATA="
    cell_token_reader tokens;            // the tokens of input
    // True once a streamed cell given to next_cell was no finite number:
    // the road refuses the block (load_code::non_finite).
    bool non_finite_cell = false;
    // The cells of input parsed a slice at a time (next_cells), and those
    // of the slice not taken yet.
    std::unique_ptr<cell_reader> slices;
    std::span<const double> sliced;
    const double* cells = nullptr;       // cells in memory: the loaded table's, or the caller's
    std::int64_t cell_total = 0;         // the table's cells
    std::int64_t cells_taken = 0;        // every cell taken, from either source
    // A road that reads its cells twice: the input and where its cells
    // start, for the body's second pass (none when they are in memory).
    platform::stream* again = nullptr;
    platform::stream::read_mark again_at;
    platform::stream* output = nullptr;  // created with the road's output mode
    // Where the output is written before it takes its name: a file library
    // that creates and writes its file itself (by path) writes it there,
    // and the road commits it like the stream's.
    std::string output_path;
};

// Creates a further file of the run from its body's write, put in place
// with its output and notes index (all of them, or none); the body writes
// it to out(). Null,
// nothing written, when it would write over the input, a file the run
// reads, the output, the notes index or another file of the run's set, or
// cannot be created.
platform::atomic_output* create_set_output(export_run& run, const std::string& path, const char* mode);

// The next cell of the run: the next token of its input when the road
// streams, else the next cell in memory (loaded by the road, or the
// caller's table). Every cell taken is counted in cells_taken; a streamed
// input that ends before the table's last cell fails the export with
// short_input, and a streamed cell that holds a NUL byte or is no finite
// number ends the cells (the road fails the export with nul_byte or
// non_finite). False after the last cell.
bool next_cell(export_run& run, export_cell& cell);

// Fills out with the run's next cells, in file order, and returns how many
// it took: fewer than out holds only after the last cell, or where a
// streamed block ends before it, holds a NUL byte or a cell that is no
// finite number (the road then fails the export with short_input, nul_byte
// or non_finite). A streamed block is parsed a
// slice at a time on the cores, by the loader's rule, and the input is the
// parser's from the first call; cells in memory are copied. Every cell
// taken is counted in cells_taken. A body takes its cells by next_cell or
// by next_cells, never by both.
std::size_t next_cells(export_run& run, std::span<double> out);

// A body that copies the streamed block itself (through the data writer)
// says how many cells it copied, so that the road can tell a whole block
// from a short one.
void note_cells_copied(export_run& run, std::int64_t cells);

// Where the run's cells start, for a body that takes them twice: a first
// pass measures them before the output exists, the second writes them.
struct cell_mark {
    platform::stream::read_mark at;
};

// Marks the start of the cells. A streamed input that cannot go back there
// (a pipe) is loaded into memory first (load_streamed_cells). 0, or the loader's
// code.
int mark_cells(export_run& run, cell_mark& mark);

// Takes the cells again from the mark, counted afresh from 0; false when
// the input cannot go back there.
bool rewind_cells(export_run& run, const cell_mark& mark);

// Loads the rest of a streamed input into the table (keyed rows or plain)
// for a body that needs every cell before it writes; the cells then come
// from memory. 0, or the loader's code.
int load_streamed_cells(export_run& run);

// The second pass of a road that reads its cells twice: run.again goes back
// to the start of the cells. 0, or the road's file_error when it cannot.
int cells_again(export_run& run);

// Writes a cell taken by next_cell by the run's cell rule and counts it:
// a streamed token by write_token_cell, a cell in memory by
// write_memory_cell. Where the road's symbols are a string (replaced, as
// given) a marker in memory is written as its field of that string, with
// its data-note marker, just as its token would be. Where they are slots
// a streamed cell is written by its value, as it would be from memory.
void write_cell(export_run& run, platform::stream& out, const export_cell& cell);

// The text of a missing-value cell taken by next_cell from the run's
// symbols string: a quoted token's field, or that of a marker held in
// memory, by symbol_field (a field the string lacks is the marker's
// default symbol). False, and "0", for a quoted token that is no marker
// symbol: the table holds it as the number 0.
bool symbol_cell_text(const export_run& run, const export_cell& cell, std::string& text);

// What an export adds to the road.
struct export_body {
    // For a road that reads its cells twice: sees every cell, in file
    // order, as the road takes them (from memory too), before prepare.
    std::function<void(std::span<const double>)> measure;
    // Sees the table whose cells measure is about to see, once, before the
    // first of them (may be empty): what a cell's place gives it, its
    // decimals among them, comes from the table.
    std::function<void(const zt_table&)> measure_start;
    // Runs before the output exists (may be empty): the export's own checks
    // and whatever it measures, and the files it reads that only the table
    // names (run.reads). A result other than 0 ends the export with no
    // output created.
    std::function<int(export_run&)> prepare;
    // Writes the output. Its result is the export's, unless it is 0 and
    // the output cannot be written whole (the road's file_error then), or
    // the export streams its cells and the input ran out before the
    // table's last cell (short_input). The output takes its name only when
    // the result is 0.
    std::function<int(export_run&)> write;
    // Sees the reader's code, after the road's reader_filter, with the
    // header as far as it was read, before any cell is taken (may be
    // empty). Its result is the code the road goes on with: 0 on, any
    // other ends the export with it, nothing written.
    std::function<int(export_run&, int code)> header;
    // Runs once every file of the run is in place (for a run that joins
    // another's set: once they have joined it), after a write that gave 0
    // (may be empty). Its result is the export's: a code that tells what
    // the files lack, or a warning the export lived with.
    std::function<int(export_run&)> placed;
};

// Runs the road of an export for the request with its body, on a run made
// for it; returns the export's result code.
int run_export(const export_road& road, const export_request& request, const export_body& body);
