// The DATA block of a table file: loading the cells into the table's data
// block, plain or as KEYS rows, and the missing-value markers every writer
// and operation recognises.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/table.h"
// count_cells, the size of the block a load fills, comes with the loaders.
#include "core/tablecopy.h"
#include "platform/stream.h"

// The symbols "." to "......." are held as the values below (levels 1 to 7)
// and "-" as the largest double below 1e-26.
inline constexpr double marker_values[7] = {-1e19, -1e20, -1e21, -1e22, -1e23, -1e24, -1e25};
// The missing-value markers are stored from the first level down: a cell at
// or below marker_floor is a marker.
inline constexpr double marker_floor = marker_values[0];
inline constexpr double nil_marker = 9.999999999999999e-27;
inline constexpr std::string_view marker_symbols[7] = {".", "..", "...", "....", ".....", "......", "......."};

// The level (1 to 7) of a marker cell by the writers' windows (above 1.1
// and at most 0.9 times -10^(18+k)), or 0 for any other value.
int marker_level(double v);
// True for a value above 0 and below 1e-24: the "-" marker as the table
// file writers recognise it.
inline bool is_nil_window(double v) { return v > 0 && v < 1e-24; }
inline bool is_marker_or_nil(double v) { return v <= marker_floor || v == nil_marker; }

// Every writer takes a cell at or below number_floor for a marker: the
// writers of fixed columns show it as a symbol, the table file writer as
// the marker of its window.
inline constexpr double number_floor = -9e18;

// True for a number that a table holds apart from its markers: finite,
// above number_floor, and outside the nil window. Any other number would
// be written as a marker (or as a text that no reader takes as a number).
inline bool held_number(double v) { return std::isfinite(v) && v > number_floor && !is_nil_window(v); }

// The double a data token stands for: a number, or for a quoted symbol its
// marker (`nil_dash` false: a quoted "-" is 0), or 0. A number token that
// is no held_number ("inf", "nan", "1e999", "-1e19", "-5e19", "1e-30")
// gives NaN, which every reader of cells refuses (finite_cell).
double cell_value(std::string_view token, bool nil_dash = true);

// True for a cell value that a table holds: any finite number, the markers
// among them. NaN from cell_value is none: the token was "inf", "nan", a
// number beyond the largest double, or one that a writer would take for a
// missing-value marker, so every reader of cells refuses it
// (load_code::non_finite): a user's number never becomes a missing value.
inline bool finite_cell(double v) { return std::isfinite(v); }
// True when every one of the count cells is finite: the check of cells
// that are already in memory (a calculated result, a caller's table) before
// they are written, so that no file holds what no reader takes back.
bool all_cells_finite(const double* cells, std::int64_t count);
// True for a number token (not a quoted one) that cell_value refuses, for
// a copy that passes tokens on as they stand without converting them. A
// token without a letter, too short to reach number_floor or the nil
// window, is not converted.
bool refused_number_token(std::string_view token);

// Whether the DATA block read last on this thread held a token with a line
// end inside it: a line end alone separates no cells ("2\n3" is the one cell
// 23), so a block written one row a line without a blank before each line
// end runs short of its last cells, and the sentence of a short block says
// why. A note listens for its lifetime on its thread (the one before it is
// listened to again afterwards); without one nothing is noted.
class block_note {
public:
    block_note();
    ~block_note();
    block_note(const block_note&) = delete;
    block_note& operator=(const block_note&) = delete;
    bool glued_token() const { return glued_; }
    // The sentence to say for a code whose sentence is `sentence`: the short
    // block's, when the block held such a token, names the line end.
    const char* said(const char* sentence) const;

private:
    bool glued_ = false;
    bool* outer_;
};
// What every reader of the tokens of a DATA block tells the note: a block
// begins, and a token of it goes on after a line end inside it.
void note_block_start();
void note_glued_token();
// Watches the characters of one token as they come (line ends inside it
// included, the separator that ends it not): glued() once a line end is
// followed by more of the token. A line end at its end joins nothing.
class line_end_watch {
public:
    void see(char c) {
        if (c == '\r' || c == '\n') {
            line_ = part_;
            return;
        }
        glued_ = glued_ || line_;
        part_ = true;
    }
    bool glued() const { return glued_; }

private:
    bool part_ = false, line_ = false, glued_ = false;
};

// The cell tokens of a plain DATA block, one after the other: the one rule
// of where a cell begins and ends, for the loader and for the copy of the
// re-save alike. Separators are ",", ";", blanks, TABs and line ends; a
// token ends at ",", ";", a blank or a TAB, and a line end inside it is
// dropped (a number broken over two lines is one number). A token keeps at
// most token_limit characters.
class cell_tokens {
public:
    static constexpr std::size_t token_limit = 4096;
    // Passes over the separators in front of the first token.
    explicit cell_tokens(platform::stream& file);
    // The next token (valid until the next call) and the character that
    // ended it (0 at end of file); false when the data has no more tokens.
    bool next(std::string_view& token, int& delimiter);
    // True once a token given held a NUL byte (which no table file holds:
    // the reader of the cells refuses the block).
    bool held_nul() const { return nul_; }

private:
    platform::stream& file_;
    int c_;
    bool nul_ = false;
    char buf_[token_limit];
};

// How a cell_reader ended, or that it reads on.
enum class cells_status {
    reading,
    complete,     // every cell wanted was given
    short_block,  // the block ended before the last cell wanted
    nul_byte,     // a cell wanted holds a NUL byte
    long_token,   // a cell wanted is longer than the reader's limit
    non_finite,   // a cell wanted is no number a table holds (cell_value gave NaN)
};

// The cells of a plain DATA block, in file order, by the rule of
// cell_tokens: the stream is read a slice at a time and the tokens of each
// slice are parsed on as many threads as the process has cores (at most
// 8), so that a block of any size is read with the memory of one slice and
// its cells. The reader reads ahead of the cells it gives: the stream is
// its own until it ends.
class cell_reader {
public:
    // The bytes read at a time: a slice ends anywhere, inside a token too.
    static constexpr std::size_t slice_bytes = 1 << 20;

    // `wanted` cells from the stream, which stands after "DATA=" (or
    // anywhere between two tokens). With long_limit above 0 a cell token
    // of more than long_limit characters among the first long_cells cells
    // (every cell when long_cells is negative) ends the reading
    // (long_token).
    cell_reader(platform::stream& file, std::int64_t wanted, std::size_t long_limit = 0,
                std::int64_t long_cells = -1);
    ~cell_reader();
    cell_reader(const cell_reader&) = delete;
    cell_reader& operator=(const cell_reader&) = delete;

    // The next cells, valid until the next call; empty once every wanted
    // cell was given or the reading ended (status tells which).
    std::span<const double> next();
    cells_status status() const { return status_; }
    std::int64_t taken() const { return taken_; }

private:
    struct pool;
    bool parse_slice();
    void start_helpers();

    platform::stream& file_;
    std::int64_t wanted_;
    std::int64_t long_cells_;
    std::int64_t taken_ = 0;
    cells_status status_ = cells_status::reading;
    bool at_end_ = false;
    bool helpers_started_ = false;
    // The bytes read and not yet parsed: a slice and the start of a token.
    std::unique_ptr<char[]> buf_;
    std::size_t room_ = 0, filled_ = 0;
    std::unique_ptr<pool> pool_;
    std::size_t pieces_ = 0, piece_ = 0;
};

// The loader's code for how a cell_reader ended: 0 (complete),
// load_code::nul_byte, load_code::non_finite, or load_code::short_block.
int load_status_code(cells_status status);

// Watches the cells of a DATA block that is copied byte for byte (keyed
// rows copied unchanged, the block of a split table) for a number cell that
// is no finite number, which the loader would refuse: every byte copied
// passes through see(). A cell ends where the loader ends it: in a plain
// block at ",", ";", a blank or a TAB (a line end inside it is dropped),
// and only the block's first `cells` are cells; in KEYS rows also at a line
// feed, the quoted texts (keys, symbols) are passed over, and the first
// ";" outside quotes closes the rows. A NUL byte is the copier's to refuse.
class copied_cells_check {
public:
    copied_cells_check(bool keyed, std::int64_t cells) : keyed_(keyed), cells_left_(cells), done_(!keyed && cells <= 0) {}
    void see(std::string_view bytes);
    // After the last byte: 0, or load_code::non_finite.
    int code();

private:
    void end_cell();

    bool keyed_;
    std::int64_t cells_left_;
    bool done_;
    bool quoted_ = false, in_cell_ = false, refused_ = false;
    std::string cell_;
};

// Allocates the table's data block (zeroed) and locks it: 0, or
// load_code::no_cell_memory (core/codes.h) when it cannot be had. The table must not hold one.
int allocate_cells(zt_table& table);

// Loads an ordinary DATA block (the stream stands after "DATA="): 0,
// load_code::short_block when the block ends before its last cell,
// load_code::nul_byte when a cell holds a NUL byte, load_code::non_finite
// when a cell is no finite number, or
// load_code::no_cell_memory when the block cannot be allocated or locked.
int read_data(zt_table& table, platform::stream& file);
// Loads a DATA block of KEYS rows: 0, load_code::short_block (the file
// ends inside a row), load_code::nul_byte (a cell holds a NUL byte),
// load_code::non_finite (a cell is no finite number), load_code::bad_key_row (a key that
// names no value, or a row that does not start with its keys), or
// load_code::no_keyed_cell_memory (the block cannot be had).
// Afterwards the table is an ordinary table (every keys mode 0).
int read_keys_data(zt_table& table, platform::stream& file);
// Loads the DATA block in the form its file gave it: KEYS rows by
// read_keys_data when the header was read with KEYS( statements (the input's
// KEYS mode, not the one an output is to be written with), else a plain
// block by read_data. The codes of the one that reads it.
int read_data_block(zt_table& table, platform::stream& file);
// Reads a DATA block of KEYS rows as read_keys_data does and keeps none of
// its cells: the same codes but for memory; the table keeps its modes
// (only its strides are set).
int check_keys_data(zt_table& table, platform::stream& file);
// Reads the DATA block to its end and keeps none of its cells: a plain
// block a slice at a time, KEYS rows (the input's KEYS mode) as
// check_keys_data reads them. 0, or the loader's code (a block short of
// its last cell, a NUL byte in a cell, a bad KEYS row).
int read_block_through(zt_table& table, platform::stream& file);
// Reads count cells from `first` on; `lookahead` holds the first character
// of the first cell on entry and the character that ended the last cell on
// return (first null: the cells are read and not kept). 0,
// load_code::short_block when the file ends first, load_code::nul_byte
// when a cell holds a NUL byte, or load_code::non_finite when a cell is no
// finite number.
int read_cells(int& lookahead, platform::stream& file, std::int64_t count, double* first);
