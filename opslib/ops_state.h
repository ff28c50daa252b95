// What the zenops exports keep between the phases of one table dialogue,
// and the steps they share: the load of a table from the host's input, the
// host's output file, the end and cancel of a dialogue, and the filter of
// reader warnings.
//
// One dialogue at a time per host thread: the state is the thread's own.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/table.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "operations/oprecord.h"
#include "operations/valuesets.h"
#include "platform/atomic_output.h"
#include "platform/listbox.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/c_text.h"

// Longest item text read back from a host's list.
inline constexpr std::size_t list_item_limit = 259;
// Longest host path kept (ini path, message file, value-set folder).
inline constexpr std::size_t host_path_limit = 259;
// The value lists a host passes.
inline constexpr int value_list_count = 16;
using value_lists = std::array<platform::window_handle, value_list_count>;

enum class dialogue_phase {
    idle,     // no table
    open,     // a table loaded, its input open at the DATA block
    applied,  // srvalues applied (or its engine failed): the table kept, no input
    held,     // a table held by the dialogue of another export (its owner)
};

// The export whose dialogue holds the table (dialogue_phase::held).
enum class dialogue_owner {
    none,
    bvalue,
    tabsel,
    vardelete,
    chgdec,
    chgtxt,
    ctvalues2003,
    varorder,
    valorder,
};

// One table file of the folder tabsel lists: its TITLE (or DESCRIPTION)
// and its file name without the folder.
struct catalogue_entry {
    std::string title;
    std::string file_name;
};

// What tabsel keeps between its phases besides the table.
struct file_calc_dialogue {
    std::string table_folder;               // the folder of the last load
    std::vector<catalogue_entry> catalogue;  // its fitting tables
    atber_state calc;                       // the match table, the case, the constant, the new name
    bool matched = false;                   // a phase 2 read the match table since the load or last write
};

// One aggregation level of srvalues.
struct aggregation_level {
    int source = no_index;  // chain position of the variable chosen for aggregation
    bool built = false;     // its aggregated variable stands in the chain
};

struct ops_state {
    dialogue_phase phase = dialogue_phase::idle;
    platform::stream_ptr input;
    platform::stream::read_mark data_mark;  // the input's DATA block
    // The files the dialogue has read or listed, each as it is opened: the
    // files of its load call (the input, the host's INI and message file,
    // the value-set and aggregation files, every table of tabsel's folder)
    // and those a later phase reads (the match table, a chosen value set).
    // No output of the dialogue may be one of them.
    std::vector<std::string> read_files;
    // The files the call in progress reads or lists by its arguments (its
    // row's reads), and whether it is a phase of a dialogue, whose files
    // then are its own too: what its outputs refuse (call_scope).
    std::vector<std::string> call_files;
    bool call_of_dialogue = false;
    std::string ini_path;
    std::string message_path;
    std::string valueset_folder;
    std::vector<varreg_entry> value_sets;  // the register of value sets
    int status = 0;
    int level = 0;
    std::array<aggregation_level, agg_registry_capacity> levels{};
    std::string current_domain;
    // The other exports' dialogues.
    dialogue_owner owner = dialogue_owner::none;
    int calc_state = 0;  // bvalue: 1 the lists are read next, 2 only the new value is checked again
    file_calc_dialogue filecalc;
    // ctvalues2003 after 99: the walk of the value sets and its digit.
    valueset_state text_code;
    int text_code_digit = 0;
};

// Everything a dialogue works on: the library's own state, the operation
// state (tables, record, marks) and the registry of aggregated variables.
struct ops_context {
    ops_state& ops;
    operations_state& op;
    agg_registry& aggs;
};

// The calling thread's dialogue.
ops_context ops_globals();

// 0 for the reader's codes that a selection and a grid live with (among
// them the errors 164 and 187 of a MAP( or DEFAULT-GRAPH statement, which
// a filtered load passes over); every other code unchanged.
int filter_read_warnings(int code);

// The message file of an ini path: its last three characters replaced by
// "MSG" ("MSG" for a path under three characters).
std::string message_file_path(const std::string& ini_path);

// A table read from the host's input, not yet the dialogue's.
struct loaded_table {
    platform::stream_ptr input;
    std::unique_ptr<zt_table> table;
    platform::stream::read_mark data_mark;
    int code = 0;  // the reader's code (after the filter where asked)
};

// Opens the input and reads its header. 400 when it cannot be opened; else
// the reader's code, passed through filter_read_warnings when `filtered`
// (the reading then goes on past a statement whose error the filter lives
// with). On a non-zero result the input is closed and the table holds the
// header as far as it was read (a table of more cells than the reader
// takes, refused as memory, has every value).
int load_table(const char* path, bool filtered, loaded_table& out);

// Ends the dialogue: input closed, tables, record, marks, registers and
// levels dropped. Nothing is freed twice: what is held is dropped once.
void end_dialogue(ops_context ctx);

// True while the dialogue of `owner` holds its table.
bool holds_dialogue(const ops_context& ctx, dialogue_owner owner);
// The cancel or end phase of owner's dialogue: 0. Without that dialogue
// there is nothing to end and nothing changes (another export's dialogue
// stays).
int end_held_dialogue(ops_context ctx, dialogue_owner owner);

// What every load phase does first: the table read from `path` (reader
// warnings filtered when `filtered`, the one lived with in `warning`)
// replaces the dialogue in progress, its input kept open at the DATA block
// and the load call's files the dialogue's read files, the phase idle until
// the caller sets it. A table of more than `max_variables` variables is
// refused with 98 (nothing changes). 400 leaves a dialogue in progress as it
// is; a reader code ends it. Returns 0 or that code.
int open_dialogue_table(ops_context ctx, const char* path, bool filtered, std::size_t max_variables, int& warning);

// The load phase of the exports other than getvalue: the table read from
// `path` (reader warnings not filtered) becomes the dialogue of `owner`,
// as open_dialogue_table takes it. Returns 0 or its code.
int start_dialogue(ops_context ctx, const char* path, dialogue_owner owner,
                   std::size_t max_variables = static_cast<std::size_t>(-1));

// Numbers the values, sets the strides and loads the cells (KEYS rows or
// plain) from the input standing after "DATA=": 0 or the loader's code
// (nothing loaded then).
int load_table_cells(zt_table& table, platform::stream& input);

// Loads the cells of the dialogue's table from its input (again from the
// DATA block, whatever an earlier try read): 0, or the loader's code (100
// a short block, 121, 180, 201, 801). Nothing when they are loaded.
int load_dialogue_cells(ops_context ctx);

// The answer of a call whose cells could not be loaded: a cell that holds a
// NUL byte or is no finite number keeps the loader's code (180, 190), as in
// every function that reads cells; any other failure is the call's "no
// result table" (200), as the calls document it.
int load_failure(int load);

// One zeroed mark array per variable of the table (at most 16).
void zero_marks(const zt_table& table, selection_state& selection);

// True when writing `out` would change a file of `reads` (each path as it
// is opened): the same file however it is spelled, or the place where one
// is to be made. Empty paths name nothing.
bool writes_over(const std::string& out, const std::vector<std::string>& reads);

// The files one export call reads or lists by its arguments stand as the
// call's own while it runs (the thread's call_files, each as it is
// opened), marked as a phase of a dialogue or not; at its end the state is
// as it was.
class call_scope {
public:
    call_scope(ops_state& state, const std::vector<std::string>& files, bool of_dialogue);
    ~call_scope();
    call_scope(const call_scope&) = delete;
    call_scope& operator=(const call_scope&) = delete;

private:
    ops_state& state_;
    std::vector<std::string> files_;
    bool of_dialogue_;
};

// True when `out` is a file the call in progress reads or lists: one of
// its call_files, or of the dialogue's read_files for a phase of a
// dialogue. What every output of a zenops call refuses.
bool refused_output(const ops_state& state, const std::string& out);
// Those files, for an export that holds its outputs to them itself.
std::vector<std::string> refused_files(const ops_state& state);

// The host's output table file: it appears whole when write_result
// commits it, and a failed write leaves whatever was there.
class host_output {
public:
    // False when the file cannot be created (the folder is missing or not
    // writable), or when it is a file the call reads or lists
    // (refused_output): nothing is written then.
    bool create(const ops_state& state, const std::string& path);
    // The created file (null before create), for the table-file write.
    platform::atomic_output* file() { return file_.get(); }

private:
    platform::atomic_output_ptr file_;
};

// Writes the table (cells from memory) as the exports write their result:
// the header, then every cell with the table's largest precision, one stub
// row of cells per DATA line, the secrecy mode passed on. 0; 94 a text
// holds a double quote (a table file cannot hold it); 98 a text is longer
// than a table file holds (its reader would cut it); 400 the table cannot
// be written.
int write_result(zt_table& table, host_output& output, int secrecy);

// The title and the table written as the dialogues write their result:
// the automatic title from the words of the host's INI file as the call
// reads it (unless `title` is false), then the table through the
// whole-or-nothing output. 0; 94 a text holds a double quote; 400 the
// output cannot be created or written, or it is a file the call reads or
// lists.
int write_dialogue_table(const ops_state& state, zt_table& table, const std::string& out,
                         const platform::side_ini& ini, bool title = true);

// A new value in a host's buffer: its text and, after a "#", its code;
// the "#" becomes a NUL in the buffer (a null buffer is an empty value).
new_value_parts take_new_value(char* buffer);

// Copies text into a caller's buffer of `capacity` bytes (the NUL
// included), cut to fit; nothing for a null buffer.
void copy_to_buffer(char* buffer, std::size_t capacity, const std::string& text);


// The edge of an export: no exception leaves it; a lack of memory (and
// anything else thrown) is 200.
template <class F>
int ops_guarded(F f) {
    return c_guarded(code::no_memory, code::no_memory, f);
}

// --- The host's lists ----------------------------------------------------

// True when every handle names a live list box of the library.
bool live_lists(const value_lists& lists);
bool live_list(platform::window_handle list);
// The number of items of a list (0 when it cannot tell).
std::size_t item_count(platform::window_handle list);
// The text of item i: 0, or 98 when there is no such item or it is longer
// than list_item_limit.
int item_text(platform::window_handle list, std::size_t i, std::string& text);
// The mark of item i (LB_GETSEL, low 16 bits; 0 when the list cannot tell).
int item_mark(platform::window_handle list, std::size_t i);

void add_item(platform::window_handle list, const std::string& text);
// Fills the list of each variable (value_list) with its value texts.
void fill_value_lists(const zt_table& table, const value_lists& lists);
void reset_list(platform::window_handle list);
// The list of the k-th variable (0-based): the sixteenth for any later one.
platform::window_handle value_list(const value_lists& lists, std::size_t k);
// The text of the current item: 0, or 98 when the list has no current item
// or the item is longer than list_item_limit.
int current_item(platform::window_handle list, std::string& text);
// The marks of every variable of the table from its value list (LB_GETSEL,
// low 16 bits; a list that cannot tell gives 0).
void read_marks(const zt_table& table, const value_lists& lists, selection_state& selection);
// The 1-based position of the last variable with no value marked 1 that
// cannot be eliminated, or 0.
int uneliminable_unchosen(const zt_table& table, const selection_state& selection);
