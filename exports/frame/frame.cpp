#include "exports/frame/frame.h"

#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "core/datanotes.h"
#include "core/reader/reader.h"
#include "core/state.h"

namespace {

// A slot of the export symbols holds at most this many characters.
constexpr std::size_t symbol_slot_size = 20;

// Writes body and marker in the order the placement asks for.
void place(platform::stream& out, std::string_view body, std::string_view marker, int noteplace) {
    if (noteplace == 0) {
        out.write(body);
        out.write(marker);
    } else if (noteplace == 1) {
        out.write(marker);
        out.write(body);
    } else {
        out.write(marker);
    }
}

bool is_cell_separator(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// A number cell by rules 2 and 3 into rule.number (or rule.grouped);
// returns the text.
std::string_view format_number_cell(cell_rule& rule, std::int64_t cell, double v) {
    const std::int64_t h = rule.heading > 0 ? rule.heading : 1;
    format_cell(cell / h, cell % h, v, rule.number, rule.decimals, rule.decimal_point, rule.rounding);
    if (rule.thousand > 0 && (v >= 1000 || v <= -1000)) {
        group_thousands(rule.number, rule.decimal_point, rule.thousand, rule.grouped);
        return rule.grouped;
    }
    return rule.number;
}

}  // namespace

void begin_export(std::string_view out_path) {
    export_state& ex = export_globals();
    ex.datanote_notes_path = notes_path_for(out_path);
    for (std::string& slot : ex.export_symbols) slot.clear();
    ex.cell_index = 0;
    ex.datanote_markers.clear();
    ex.datanote_cell_notes.clear();
    ex.column_decimals.clear();
    ex.row_decimals.clear();
    ex.cur_file = nullptr;
}

void end_export() {
    export_state& ex = export_globals();
    ex.column_decimals = std::string();
    ex.row_decimals = std::string();
    ex.cur_file = nullptr;
}

bool output_names_input(const std::string& in, const std::string& out) {
    return in == out || platform::same_file(in, out);
}

int open_export_input(const std::string& in, const std::string& out, int file_error,
                      export_input& input) {
    input.file.reset();
    input.table = new_table();
    if (output_names_input(in, out)) return file_error;
    input.file = platform::stream::open(in, "r");
    if (!input.file) return file_error;
    int code = metain(*input.file, input.table);
    if (code != 0) input.file.reset();
    return code;
}

int export_rounding(const zt_table& table, int rounding) {
    return table.rounding != -1 ? table.rounding : rounding;
}

bool keyed_input(const zt_table& table) {
    if (table.variables.empty()) return false;
    const zt_variable& first = table.variables.front();
    return first.input_keys_mode > 0 || first.keys_mode > 0;
}

int load_export_cells(zt_table& table, platform::stream& file) {
    return keyed_input(table) ? read_keys_data(table, file) : read_data(table, file);
}

void fill_export_symbols(const zt_table& table, std::string_view symbols) {
    export_state& ex = export_globals();
    for (int k = 1; k <= 8; ++k) {
        const std::string& own = k <= 6 ? table.data_symbols[static_cast<std::size_t>(k - 1)]
                                        : (k == 7 ? table.sum_symbol : table.nil_symbol);
        std::string& slot = ex.export_symbols[static_cast<std::size_t>(k - 1)];
        if (!own.empty()) {
            slot = own;
        } else {
            list_field(symbols, k, slot);
        }
        if (slot.size() > symbol_slot_size) slot.resize(symbol_slot_size);
    }
}

void replace_export_symbols(std::string& symbols, const zt_table& table) { symbol_list(symbols, table); }

int prepare_precision(const zt_table& table) {
    precision_map(table);
    return max_precision(table);
}

int write_export_datanotes(const zt_table& table, const std::string& in, const std::string& out,
                           int file_error, int& markers) {
    markers = 0;
    if (table.datanote_cells.empty()) return 0;
    const std::string& notes = export_globals().datanote_notes_path;
    if (notes_path_conflicts(notes, in, out)) return file_error;
    markers = write_datanote_index(table);
    return 0;
}

std::string_view datanote_marker(std::int64_t cell) {
    const export_state& ex = export_globals();
    int n = datanote_of_cell(cell);
    if (n <= 0 || static_cast<std::size_t>(n) > ex.datanote_markers.size()) return {};
    return ex.datanote_markers[static_cast<std::size_t>(n - 1)];
}

platform::stream_ptr create_export_output(const std::string& out, const char* mode) {
    return platform::stream::open(out, mode);
}

void write_memory_cell(platform::stream& out, cell_rule& rule, double v) {
    export_state& ex = export_globals();
    const std::int64_t cell = ex.cell_index;
    const std::string_view marker = rule.markers > 0 ? datanote_marker(cell) : std::string_view();
    if (is_marker_or_nil(v)) {
        std::string_view symbol = ex.export_symbols[static_cast<std::size_t>(symbol_slot(v) - 1)];
        if (rule.marks_symbols) {
            place(out, symbol, marker, rule.noteplace);
        } else {
            out.write(symbol);
        }
    } else {
        place(out, format_number_cell(rule, cell, v), marker, rule.noteplace);
    }
    ++ex.cell_index;
}

bool read_cell_token(platform::stream& in, std::string& token) {
    // A token longer than this keeps its first characters; no number needs
    // as many, and a broken file cannot make the buffer grow without bound.
    constexpr std::size_t token_limit = 4096;
    token.clear();
    int c = in.get();
    while (is_cell_separator(c)) c = in.get();
    if (c == platform::end_of_file) return false;
    while (c != platform::end_of_file && c != ',' && c != ';' && c != '\t' && c != ' ') {
        if (c != '\r' && c != '\n' && token.size() < token_limit) token.push_back(static_cast<char>(c));
        c = in.get();
    }
    return true;
}

void write_token_cell(platform::stream& out, cell_rule& rule, std::string& token,
                      std::string_view symbols) {
    export_state& ex = export_globals();
    const std::int64_t cell = ex.cell_index;
    const std::string_view marker = rule.markers > 0 ? datanote_marker(cell) : std::string_view();
    if (!token.empty() && token.front() == '"') {
        replace_symbol(token, symbols);
        place(out, token, marker, rule.noteplace);
    } else {
        place(out, format_number_cell(rule, cell, cell_value(token)), marker, rule.noteplace);
    }
    ++ex.cell_index;
}
