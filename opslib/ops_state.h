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
#include "operations/oprecord.h"
#include "operations/valuesets.h"
#include "platform/atomic_output.h"
#include "platform/listbox.h"
#include "platform/stream.h"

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
    std::string ini_path;
    std::string message_path;
    std::string valueset_folder;
    std::vector<varreg_entry> value_sets;  // the register of value sets
    int status = 0;
    int level = 0;
    std::array<aggregation_level, agg_registry_capacity> levels{};
    std::string current_domain;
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

// 0 for the reader's warnings that a selection can live with; every other
// code unchanged.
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
// the reader's code, passed through filter_read_warnings when `filtered`.
// On a non-zero result nothing is held.
int load_table(const char* path, bool filtered, loaded_table& out);

// Ends the dialogue: input closed, tables, record, marks, registers and
// levels dropped. Nothing is freed twice: what is held is dropped once.
void end_dialogue(ops_context ctx);

// The host's output table file: it appears whole when committed, and a
// failed write leaves whatever was there.
class host_output {
public:
    // False when the file cannot be created (the folder is missing or not
    // writable).
    bool create(const std::string& path);
    platform::stream& out() { return file_->out(); }
    // False when a write, the close or the rename failed.
    bool commit() { return file_ && file_->commit(); }
    // The created file (null before create), for the table-file write.
    platform::atomic_output* file() { return file_.get(); }

private:
    platform::atomic_output_ptr file_;
};

// Writes the table (cells from memory) as the exports write their result:
// the header, then every cell with the table's largest precision, one stub
// row of cells per DATA line, the secrecy mode passed on. 0, or 400 when
// the table cannot be written.
int write_result(zt_table& table, host_output& output, int secrecy);

// --- The host's lists ----------------------------------------------------

void add_item(platform::window_handle list, const std::string& text);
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
