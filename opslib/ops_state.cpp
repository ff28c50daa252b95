/*
 * Keeps the per-thread state of a table dialogue that spans several export calls, and holds the
 * steps those calls share. load_table reads a table's header from the host's input and keeps the
 * stream positioned at its DATA block. open_dialogue_table ends the previous dialogue before
 * taking the new table, and start_dialogue then marks the table held by an owner. Cells are loaded
 * later by seeking back to the saved mark, and results go through an all-or-nothing output that
 * refuses any file in call_files, plus the dialogue's read_files for a dialogue phase; call_scope
 * installs those files for the length of one call. The list-box helpers move value texts and
 * selection marks between the table and the host's list windows.
 */
#include "opslib/ops_state.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/format/titles.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/writer/table_file.h"
#include "opslib/codes.h"
#include "platform/paths.h"

// Maps a result code to the text shown to the host. Codes 91 and 92 have no named constant here
// and are matched by number; any code not listed gives "unknown code".
const char* ops_message(int code) {
    switch (code) {
        case ops_ok: return "done";
        case ops_engine_failed: return "the selection gave no table, or the first variable has nothing chosen";
        case ops_grid_not_created:
            return "a file of the call (the grid, its footnote, notes or graph files, the notes index beside the "
                   "grid) cannot be created or written, or would be written over another of them or over a file the "
                   "call reads (the input, the host's INI or its message file): none of them is written";
        case ops_grid_columns_cut: return "the table has more columns than the grid may hold: the first ones are written";
        case ops_grid_lines_cut: return "the table has more lines than the grid may hold: the first ones are written";
        case ops_ask_three_values: return "the calculation needs a new variable and its three values";
        case ops_ask_one_value: return "the calculation needs one new value";
        case ops_ask_variable_value: return "the calculation needs a new variable and its value";
        case ops_shows_codes: return "the chosen variable shows codes";
        case 91:
            return "the aggregation's name is already a variable of the table, the table has no UNITS, or no table "
                   "of the folder fits it";
        case 92: return "the aggregation gave no table, or the overlay needs the new variable's names";
        case ops_name_blank: return "the new name or text is empty";
        case ops_name_quote: return "the new name or text holds a double quote";
        case ops_value_used: return "the new value is already a value of the variable, or two new values are equal";
        case ops_name_used: return "a variable already has the new name";
        case ops_no_state: return "the phase lacks the table or the choice it works on";
        case ops_names_nothing: return "an answer or argument names nothing the table has, or one the table cannot hold";
        case ops_choose_set: return "a domain has more than one value set: one must be chosen";
        case ops_bad_keys: return "a KEYS row of the table names no value";
        case ops_no_memory: return "not enough memory, or the operation gave no table";
        case ops_grid_no_memory: return "the row labels of the grid cannot be held in memory";
        case ops_file:
            return "the input cannot be opened, or the output cannot be written or is a file the call reads or lists";
        case ops_keys_memory: return "memory ran out while the KEYS data was read";
        case ops_grid_too_many_rows:
            return "the table has more than 100,000,000 stub rows, or more cells than a table can hold (2,147,483,647)";
        case ops_grid_too_many_columns: return "the table has more than 100,000,000 columns";
        case ops_no_value_set: return "no value set of the folder fits a variable of the table";
        default: return "unknown code";
    }
}

// The state is thread_local, so each host thread has its own dialogue, built the first time that
// thread asks for it. The returned context holds references to it, to the operation state and to
// the value-set registry.
ops_context ops_globals() {
    thread_local ops_state state;
    return {state, operations_globals(), valueset_globals().registry};
}

// Only the listed codes and ranges become 0. For example, 150 lies in 142..156 and gives 0, while
// 141 lies between two ranges and comes back as 141. load_table passes this function to the reader
// as a callback when filtered.
int filter_read_warnings(int code) {
    if (code == 105 || (code >= 110 && code <= 115) || code == 117 || code == 123 || code == 124 || code == 138 ||
        code == 140 || (code >= 142 && code <= 156) || (code >= 162 && code <= 179) || (code >= 181 && code <= 188)) {
        return 0;
    }
    return code;
}

// Drops the last three characters and appends MSG, so "dir/host.INI" gives "dir/host.MSG". The
// size check keeps substr from underflowing on a path shorter than three characters.
std::string message_file_path(const std::string& ini_path) {
    if (ini_path.size() < 3) return "MSG";
    return ini_path.substr(0, ini_path.size() - 3) + "MSG";
}

int load_table(const char* path, bool filtered, loaded_table& out) {
    // out is reset first, so a failure never leaves an earlier table or stream in it.
    out = loaded_table{};
    if (path == nullptr || *path == '\0') return ops_file;
    auto table = std::make_unique<zt_table>(new_table());
    platform::stream_ptr input = platform::stream::open(platform::native_path(path), "r");
    if (!input) return ops_file;
    // A filtered read hands the filter to the reader as its callback, and an unfiltered read hands
    // it none.
    const int code = metain_living_with(*input, *table, filtered ? filter_read_warnings : nullptr);
    // A filtered load whose non-zero code the filter turns into 0 counts as success: the code is
    // kept in out.code and the input stays open. Any other non-zero code returns the partly read
    // table without the stream, which closes when input goes out of scope.
    if (filtered && code != 0 && filter_read_warnings(code) == 0) {
        out.code = code;
    } else if (code != 0) {
        out.table = std::move(table);
        return code;
    }
    // The mark is taken where the header read stopped, so later cell loads can seek back to the
    // DATA block.
    out.data_mark = input->mark();
    out.input = std::move(input);
    out.table = std::move(table);
    return 0;
}

// Clears every field of the dialogue except ini_path, message_path, valueset_folder, status,
// call_files and call_of_dialogue; those stay as they are, and the last two belong to the
// call_scope of the call in progress.
void end_dialogue(ops_context ctx) {
    ops_state& s = ctx.ops;
    s.input.reset();
    s.data_mark = {};
    s.read_files.clear();
    s.value_sets.clear();
    s.level = 0;
    s.levels = {};
    s.current_domain.clear();
    s.phase = dialogue_phase::idle;
    // The aggregation registry, the tables, the record, the marks and the order lists are replaced
    // with empty values, so each is freed once, through its owner.
    ctx.aggs = agg_registry{};
    ctx.op.current_table.reset();
    ctx.op.previous_table.reset();
    ctx.op.current_op.reset();
    ctx.op.selection = selection_state{};
    ctx.op.order = order_lists{};
    s.owner = dialogue_owner::none;
    s.calc_state = 0;
    s.filecalc = file_calc_dialogue{};
    s.text_code = valueset_state{};
    s.text_code_digit = 0;
}

// Only a held dialogue of that owner that still has a table counts; the open and applied phases
// never do.
bool holds_dialogue(const ops_context& ctx, dialogue_owner owner) {
    return ctx.ops.phase == dialogue_phase::held && ctx.ops.owner == owner && ctx.op.current_table != nullptr;
}

// Returns ops_ok whether or not anything ended.
int end_held_dialogue(ops_context ctx, dialogue_owner owner) {
    if (holds_dialogue(ctx, owner)) end_dialogue(ctx);
    return ops_ok;
}

int open_dialogue_table(ops_context ctx, const char* path, bool filtered, std::size_t max_variables, int& warning) {
    loaded_table loaded;
    const int r = load_table(path, filtered, loaded);
    if (r == ops_file) return r;  // the dialogue in progress stays
    // Any other reader code ends the old dialogue too, even though the new table is thrown away.
    if (r != 0) {
        end_dialogue(ctx);
        return r;
    }
    // Too many variables returns before end_dialogue, so the dialogue in progress survives, and
    // the loaded table and input are freed along with loaded.
    if (loaded.table->variables.size() > max_variables) return ops_names_nothing;
    end_dialogue(ctx);
    ops_state& s = ctx.ops;
    s.input = std::move(loaded.input);
    s.data_mark = loaded.data_mark;
    // The read files start as the load call's own files, so the dialogue's later outputs still
    // refuse them after this call's scope has ended.
    s.read_files = s.call_files;
    ctx.op.current_table = std::move(loaded.table);
    // warning is written only on success. It holds the reader code the filter accepted, and it is
    // always 0 for an unfiltered load.
    warning = loaded.code;
    return ops_ok;
}

int start_dialogue(ops_context ctx, const char* path, dialogue_owner owner, std::size_t max_variables) {
    int warning = 0;
    // On any failure the phase and owner are not set here, so a refused file leaves an earlier
    // dialogue exactly as it was.
    if (int r = open_dialogue_table(ctx, path, false, max_variables, warning); r != ops_ok) return r;
    ctx.ops.phase = dialogue_phase::held;
    ctx.ops.owner = owner;
    return ops_ok;
}

int load_table_cells(zt_table& table, platform::stream& input) {
    number_values(table);
    set_strides(table);
    const int code = read_data_block(table, input);
    // On failure the data pointer and its handle are cleared, so the table never points at a
    // partly filled block.
    if (code != 0) {
        table.data = nullptr;
        table.data_handle.reset();
    }
    return code;
}

int load_dialogue_cells(ops_context ctx) {
    zt_table& table = *ctx.op.current_table;
    // When the cells are already in memory, only the numbering and strides are redone, so a second
    // call does not read the input again.
    if (table.data != nullptr) {
        number_values(table);
        set_strides(table);
        return ops_ok;
    }
    // When there is no input, as after srvalues' apply has closed it, or the seek back to the DATA
    // mark fails, the result is short_block.
    ops_state& s = ctx.ops;
    // A try that failed half-way has read part of the block.
    if (!s.input || !s.input->seek(s.data_mark)) return load_code::short_block;
    return load_table_cells(table, *s.input);
}

int load_failure(int load) {
    // Only nul_byte and non_finite pass through; every other loader code, short_block included,
    // becomes ops_no_memory.
    return load == load_code::nul_byte || load == load_code::non_finite ? load : ops_no_memory;
}

// Each mark array is sized to its variable's value count. Variables past selection_capacity get no
// marks, and variable_count stops at that capacity.
void zero_marks(const zt_table& table, selection_state& selection) {
    selection = selection_state{};
    const std::size_t n = std::min<std::size_t>(table.variables.size(), selection_capacity);
    for (std::size_t k = 0; k < n; ++k) selection.marks[k].assign(table.variables[k].values.size(), 0);
    selection.variable_count = static_cast<int>(n);
}

int write_dialogue_table(const ops_state& state, zt_table& table, const std::string& out,
                         const platform::side_ini& ini, bool title) {
    host_output output;
    // The output is created before the title is built, so a refused or uncreatable file returns
    // ops_file with the table untouched. The title width is 72 and the secrecy passed on is always
    // 0.
    if (!output.create(state, out)) return ops_file;
    if (title) make_title_ini(table, 72, ini);
    return write_result(table, output, 0);
}

new_value_parts take_new_value(char* buffer) {
    // The split is taken before the first # in the buffer is overwritten with a NUL, after which
    // the host's buffer shows only the text.
    new_value_parts parts = split_new_value(c_text(buffer));
    if (buffer != nullptr) {
        if (char* hash = std::strchr(buffer, '#')) *hash = '\0';
    }
    return parts;
}

void copy_to_buffer(char* buffer, std::size_t capacity, const std::string& text) {
    if (buffer == nullptr || capacity == 0) return;
    // Copies at most capacity minus 1 bytes and always writes the NUL; for example, capacity 4 and
    // "abcdef" leave "abc".
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Compares file identities rather than strings, so two spellings of one file match. The output is
// identified once, then each non-empty read path is identified in turn.
bool writes_over(const std::string& out, const std::vector<std::string>& reads) {
    if (out.empty()) return false;
    const platform::path_identity target = platform::identify_path(out);
    return std::any_of(reads.begin(), reads.end(), [&](const std::string& read) {
        return !read.empty() && platform::same_identity(target, platform::identify_path(read));
    });
}

// Saves the previous call_files and call_of_dialogue, so a nested scope gives the outer call its
// values back. Empty names are dropped and the rest are converted to native paths before they are
// installed.
call_scope::call_scope(ops_state& state, const std::vector<std::string>& files, bool of_dialogue)
    : state_(state), of_dialogue_(state.call_of_dialogue) {
    std::vector<std::string> native;
    for (const std::string& file : files) {
        if (!file.empty()) native.push_back(platform::native_path(file));
    }
    files_ = std::exchange(state_.call_files, std::move(native));
    state_.call_of_dialogue = of_dialogue;
}

// Puts back what the constructor replaced, so a scope left through an exception also leaves the
// state as it was.
call_scope::~call_scope() {
    state_.call_files = std::move(files_);
    state_.call_of_dialogue = of_dialogue_;
}

std::vector<std::string> refused_files(const ops_state& state) {
    std::vector<std::string> files = state.call_files;
    // The dialogue's read files are added only for a dialogue phase; duplicates are kept.
    if (state.call_of_dialogue) files.insert(files.end(), state.read_files.begin(), state.read_files.end());
    return files;
}

bool refused_output(const ops_state& state, const std::string& out) {
    return writes_over(platform::native_path(out), refused_files(state));
}

bool host_output::create(const ops_state& state, const std::string& path) {
    // Empty and refused paths fail before anything is created. refused_output converts the path to
    // native form itself, as the create call here does.
    if (path.empty()) return false;
    if (refused_output(state, path)) return false;
    file_ = platform::atomic_output::create(platform::native_path(path), "w");
    return file_ != nullptr;
}

int write_result(zt_table& table, host_output& output, int secrecy) {
    if (output.file() == nullptr) return ops_file;
    table_file_layout layout;
    // The row length is the table's stub cell count, which gives one stub row per DATA line; every
    // writer result not listed maps to ops_file.
    layout.row_length = stub_cells(table);
    layout.secrecy = secrecy;
    layout.options = plain_write_options(table);
    switch (write_table_file(table, *output.file(), layout)) {
        case table_file_written: return ops_ok;
        case table_file_quote_in_text: return ops_name_quote;
        case table_file_text_too_long: return ops_names_nothing;
        // A calculated cell that overflowed would not read back.
        case data_non_finite: return data_non_finite;
        default: return ops_file;
    }
}

bool live_list(platform::window_handle list) { return platform::is_listbox(list); }

// Requires every one of the value_list_count handles to be a list box, including lists that no
// variable uses.
bool live_lists(const value_lists& lists) { return std::all_of(lists.begin(), lists.end(), platform::is_listbox); }

std::size_t item_count(platform::window_handle list) {
    const long n = platform::send_message(list, platform::LB_GETCOUNT, 0, 0);
    // A negative reply such as LB_ERR is read as an empty list.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

int item_text(platform::window_handle list, std::size_t i, std::string& text) {
    // The length is asked for first so the buffer can hold the text plus its NUL. A length above
    // list_item_limit, or a reply that is negative or longer than announced, gives
    // ops_names_nothing and leaves text unchanged.
    const long length = platform::send_message(list, platform::LB_GETTEXTLEN, i, 0);
    if (length < 0 || static_cast<std::size_t>(length) > list_item_limit) return ops_names_nothing;
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const long got = platform::send_message(list, platform::LB_GETTEXT, i, reinterpret_cast<std::intptr_t>(buffer.data()));
    if (got < 0 || got > length) return ops_names_nothing;
    buffer.resize(static_cast<std::size_t>(got));
    text = std::move(buffer);
    return ops_ok;
}

int item_mark(platform::window_handle list, std::size_t i) {
    const long r = platform::send_message(list, platform::LB_GETSEL, i, 0);
    // LB_GETSEL answers non-zero for a selected item. LB_ERR becomes 0, so a list that cannot
    // answer reads as nothing marked.
    return r == platform::LB_ERR ? 0 : static_cast<int>(r & 0xFFFF);
}

void add_item(platform::window_handle list, const std::string& text) {
    platform::send_message(list, platform::LB_ADDSTRING, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}

// Values of every variable past the last list all go into that list, because value_list clamps k.
void fill_value_lists(const zt_table& table, const value_lists& lists) {
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        for (const auto& value : table.variables[k].values) add_item(value_list(lists, k), value.text);
    }
}

void reset_list(platform::window_handle list) { platform::send_message(list, platform::LB_RESETCONTENT, 0, 0); }

platform::window_handle value_list(const value_lists& lists, std::size_t k) {
    // k is clamped to the last list, so k equal to 20 gives lists[15].
    return lists[std::min<std::size_t>(k, value_list_count - 1)];
}

int current_item(platform::window_handle list, std::string& text) {
    const long item = platform::send_message(list, platform::LB_GETCURSEL, 0, 0);
    if (item == platform::LB_ERR || item < 0) return ops_names_nothing;
    // The item index is masked to its low 16 bits before its text is read.
    return item_text(list, static_cast<std::size_t>(item & 0xFFFF), text);
}

// Works on selection in place. It fills the first min(variables, capacity) mark arrays and clears
// the remaining ones, so marks left by a larger table cannot remain.
void read_marks(const zt_table& table, const value_lists& lists, selection_state& selection) {
    const std::size_t n = std::min<std::size_t>(table.variables.size(), selection_capacity);
    for (std::size_t k = 0; k < n; ++k) {
        const zt_variable& v = table.variables[k];
        std::vector<int>& marks = selection.marks[k];
        marks.assign(v.values.size(), 0);
        for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = item_mark(value_list(lists, k), i);
    }
    for (std::size_t k = n; k < selection.marks.size(); ++k) selection.marks[k].clear();
    selection.variable_count = static_cast<int>(n);
}

int uneliminable_unchosen(const zt_table& table, const selection_state& selection) {
    int last = 0;
    const std::size_t n = std::min<std::size_t>(table.variables.size(), selection_capacity);
    for (std::size_t k = 0; k < n; ++k) {
        const zt_variable& v = table.variables[k];
        bool chosen = false;
        // A variable counts as chosen only when one of its marks is exactly 1.
        for (int m : selection.marks[k]) chosen = chosen || m == 1;
        // A variable is eliminable when its elimination flag is set or its elimination value is
        // non-negative.
        const bool eliminable = v.elimination != 0 || v.elimination_value >= 0;
        // last is overwritten on each failing variable, so when variables 2 and 4 both fail the
        // result is 4.
        if (!chosen && !eliminable) last = static_cast<int>(k) + 1;
    }
    return last;
}
