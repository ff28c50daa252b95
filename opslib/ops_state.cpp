#include "opslib/ops_state.h"

#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/writer/table_file.h"
#include "opslib/codes.h"
#include "platform/paths.h"

const char* ops_message(int code) {
    switch (code) {
        case ops_ok: return "done";
        case ops_engine_failed: return "the selection gave no table, or the first variable has nothing chosen";
        case ops_shows_codes: return "the chosen variable shows codes";
        case ops_agg_name_used: return "the aggregation's name is already a variable of the table";
        case ops_no_result: return "the aggregation gave no table";
        case ops_name_blank: return "the new name is empty";
        case ops_name_quote: return "the new name holds a double quote";
        case ops_name_used: return "a variable already has the new name";
        case ops_no_state: return "the phase lacks the table or the choice it works on";
        case ops_names_nothing: return "an answer or argument names nothing the table has";
        case ops_bad_keys: return "a KEYS row of the table names no value";
        case ops_no_memory: return "not enough memory";
        case ops_file: return "the input cannot be opened or the output cannot be written";
        case ops_keys_memory: return "memory ran out while the KEYS data was read";
        case ops_no_value_set: return "no value set of the folder fits a variable of the table";
        default: return "unknown code";
    }
}

ops_context ops_globals() {
    thread_local ops_state state;
    return {state, operations_globals(), valueset_globals().registry};
}

int filter_read_warnings(int code) {
    if (code == 105 || (code >= 110 && code <= 115) || code == 117 || code == 123 || code == 124 || code == 138 ||
        code == 140 || (code >= 142 && code <= 156) || (code >= 162 && code <= 179) || (code >= 181 && code <= 188)) {
        // Errors of the reader, whatever their place among the warnings.
        if (code == 164 || code == 187) return code;
        return 0;
    }
    return code;
}

std::string message_file_path(const std::string& ini_path) {
    if (ini_path.size() < 3) return "MSG";
    return ini_path.substr(0, ini_path.size() - 3) + "MSG";
}

int load_table(const char* path, bool filtered, loaded_table& out) {
    out = loaded_table{};
    if (path == nullptr || *path == '\0') return ops_file;
    auto table = std::make_unique<zt_table>(new_table());
    platform::stream_ptr input;
    int code = open_and_read_header(platform::native_path(path), input, *table);
    if (!input) return ops_file;
    if (filtered && code != 0 && filter_read_warnings(code) == 0) {
        out.code = code;
    } else if (code != 0) {
        return code;
    }
    out.data_mark = input->mark();
    out.input = std::move(input);
    out.table = std::move(table);
    return 0;
}

void end_dialogue(ops_context ctx) {
    ops_state& s = ctx.ops;
    s.input.reset();
    s.data_mark = {};
    s.value_sets.clear();
    s.level = 0;
    s.levels = {};
    s.current_domain.clear();
    s.phase = dialogue_phase::idle;
    ctx.aggs = agg_registry{};
    ctx.op.current_table.reset();
    ctx.op.previous_table.reset();
    ctx.op.current_op.reset();
    ctx.op.selection = selection_state{};
}

bool host_output::create(const std::string& path) {
    if (path.empty()) return false;
    file_ = platform::atomic_output::create(platform::native_path(path), "w");
    return file_ != nullptr;
}

int write_result(zt_table& table, host_output& output, int secrecy) {
    if (output.file() == nullptr) return ops_file;
    table_file_layout layout;
    layout.row_length = stub_cells(table);
    layout.secrecy = secrecy;
    layout.options = current_write_options();
    return write_table_file(table, *output.file(), layout) == table_file_written ? ops_ok : ops_file;
}

void add_item(platform::window_handle list, const std::string& text) {
    platform::send_message(list, platform::LB_ADDSTRING, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
}

void reset_list(platform::window_handle list) { platform::send_message(list, platform::LB_RESETCONTENT, 0, 0); }

platform::window_handle value_list(const value_lists& lists, std::size_t k) {
    return lists[std::min<std::size_t>(k, value_list_count - 1)];
}

int current_item(platform::window_handle list, std::string& text) {
    const long item = platform::send_message(list, platform::LB_GETCURSEL, 0, 0);
    if (item == platform::LB_ERR || item < 0) return ops_names_nothing;
    const auto index = static_cast<std::uintptr_t>(item & 0xFFFF);
    const long length = platform::send_message(list, platform::LB_GETTEXTLEN, index, 0);
    if (length < 0 || static_cast<std::size_t>(length) > list_item_limit) return ops_names_nothing;
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const long got = platform::send_message(list, platform::LB_GETTEXT, index, reinterpret_cast<std::intptr_t>(buffer.data()));
    if (got < 0 || got > length) return ops_names_nothing;
    buffer.resize(static_cast<std::size_t>(got));
    text = std::move(buffer);
    return ops_ok;
}

void read_marks(const zt_table& table, const value_lists& lists, selection_state& selection) {
    const std::size_t n = std::min<std::size_t>(table.variables.size(), selection_capacity);
    for (std::size_t k = 0; k < n; ++k) {
        const zt_variable& v = table.variables[k];
        std::vector<int>& marks = selection.marks[k];
        marks.assign(v.values.size(), 0);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const long r = platform::send_message(value_list(lists, k), platform::LB_GETSEL, i, 0);
            marks[i] = r == platform::LB_ERR ? 0 : static_cast<int>(r & 0xFFFF);
        }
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
        for (int m : selection.marks[k]) chosen = chosen || m == 1;
        const bool eliminable = v.elimination != 0 || v.elimination_value >= 0;
        if (!chosen && !eliminable) last = static_cast<int>(k) + 1;
    }
    return last;
}
