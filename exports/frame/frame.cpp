#include "exports/frame/frame.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/datanotes.h"
#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/file_failure.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// A slot of the export symbols holds at most this many characters.
constexpr std::size_t symbol_slot_size = 20;

// A number cell by the rule into rule.number; returns the
// text.
std::string_view format_number_cell(cell_rule& rule, std::int64_t cell, double v) {
    const std::int64_t h = rule.cells_per_row > 0 ? rule.cells_per_row : 1;
    char text[cell_grouped_room];
    rule.number.assign(text, number_chars(rule, cell / h, cell % h, v, text));
    return rule.number;
}

// A streamed number token (its value v) by the cell rule, with its
// data-note marker, counted.
void write_number_token(export_state& ex, platform::stream& out, cell_rule& rule, double v) {
    const std::int64_t cell = ex.cell_index;
    const std::string_view marker = rule.markers > 0 ? datanote_marker(ex, cell) : std::string_view();
    place(out, format_number_cell(rule, cell, v), marker, rule.noteplace);
    ++ex.cell_index;
}

// text through the rule's escape into scratch.
std::string_view escaped(const cell_rule& rule, std::string_view text, std::string& scratch) {
    scratch.clear();
    rule.escape(text, scratch);
    return scratch;
}

}  // namespace

cell_rule cell_rule_of(const export_state& ex) {
    cell_rule rule;
    rule.precision = &ex.precision;
    rule.symbols = &ex.export_symbols;
    return rule;
}

std::size_t number_chars(const cell_rule& rule, std::int64_t row, std::int64_t column, double v, char* out) {
    const bool grouped = rule.thousand > 0 && (rule.groups_every_number || v >= 1000 || v <= -1000);
    return format_number_chars(out, *rule.precision, row, column, v, rule.decimals, rule.decimal_point, rule.rounding,
                               grouped ? rule.thousand : 0);
}

std::string_view cell_text(cell_rule& rule, std::int64_t cell, double v) {
    if (is_symbol_cell(rule, v)) return symbol_text(*rule.symbols, v);
    return format_number_cell(rule, cell, v);
}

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

namespace {

// Opens in as text and reads its header, living with the codes that
// lives_with maps to 0 (none when null): the reader's code; file_error for
// an output over the input, input_error for an input that does not open.
int read_export_header(const std::string& in, const platform::write_target& out, int file_error, int input_error,
                       int (*lives_with)(int), export_input& input) {
    input.file.reset();
    input.table = new_table();
    if (platform::writes_over(out, in)) return file_error;
    input.file = platform::stream::open(in, "r");
    if (!input.file) {
        platform::note_file_failure(platform::file_role::input, in, errno);
        return input_error;
    }
    return metain_living_with(*input.file, input.table, lives_with);
}

}  // namespace

int open_export_input(const std::string& in, const platform::write_target& out, int file_error,
                      export_input& input) {
    const int code = read_export_header(in, out, file_error, file_error, nullptr, input);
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

void fill_export_symbols(export_state& ex, const zt_table& table, std::string_view symbols) {
    for (int k = 1; k <= 8; ++k) {
        const std::string& own = k <= 6 ? table.data_symbols[static_cast<std::size_t>(k - 1)]
                                        : (k == 7 ? table.sum_symbol : table.nil_symbol);
        std::string& slot = ex.export_symbols[static_cast<std::size_t>(k - 1)];
        if (!own.empty()) {
            slot = own;
        } else {
            symbol_field(symbols, k, slot);
        }
        if (slot.size() > symbol_slot_size) slot.resize(symbol_slot_size);
    }
}

void replace_export_symbols(std::string& symbols, const zt_table& table) { symbol_list(symbols, table); }

int prepare_precision(export_state& ex, const zt_table& table) {
    precision_map(table, ex.precision);
    return max_precision(table);
}

int write_export_datanotes(export_state& ex, const zt_table& table, const std::string& in,
                           const platform::write_target& out, int file_error, int& markers) {
    markers = 0;
    if (table.datanote_cells.empty()) return 0;
    if (notes_path_conflicts(ex.notes.datanote_notes_path, in, out)) return file_error;
    markers = write_datanote_index(table, ex.notes);
    if (markers < 0) {
        markers = 0;
        return file_error;
    }
    return 0;
}

std::string_view datanote_marker(const export_state& ex, std::int64_t cell) {
    const std::vector<std::string>& markers = ex.notes.datanote_markers;
    int n = datanote_of_cell(ex.notes, cell);
    if (n <= 0 || static_cast<std::size_t>(n) > markers.size()) return {};
    return markers[static_cast<std::size_t>(n - 1)];
}

platform::atomic_output_ptr create_export_output(const std::string& out, const char* mode) {
    return platform::atomic_output::create(out, mode);
}

platform::atomic_output_ptr create_export_output(const platform::write_target& out, const char* mode) {
    return platform::atomic_output::create(out, mode);
}

bool set_refuses(const export_file_set& set, const platform::write_target& target) {
    return std::any_of(set.written.begin(), set.written.end(),
                       [&](const platform::write_target& w) { return platform::writes_over(w, target.path); }) ||
           std::any_of(set.kept.begin(), set.kept.end(),
                       [&](const std::string& k) { return !k.empty() && platform::writes_over(target, k); });
}

export_run::export_run(const export_road& road, const export_request& request)
    : road(road),
      request(request),
      state(export_state_for(request.out)),
      target(platform::output_target_of(request.out)),
      files(request.joins != nullptr ? *request.joins : own_files),
      reads(request.reads),
      symbols(request.symbols),
      rule(cell_rule_of(state)),
      token_values(request.token_values) {
    if (!request.notes_path.empty()) state.notes.datanote_notes_path = request.notes_path;
    static_cast<cell_form&>(rule) = request.form;
    rule.decimal_point = request.decimalpoint;
    rule.rounding = request.rounding;
    rule.thousand = request.thousand;
    rule.noteplace = request.noteplace;
}

void cell_token_reader::reset(platform::stream* in) {
    in_ = in;
    pos_ = end_ = 0;
    nul_ = false;
    delimiter_ = platform::end_of_file;
    note_block_start();
}

bool cell_token_reader::fill() {
    if (in_ == nullptr) return false;
    if (!block_) block_ = std::make_unique<char[]>(block_size);
    pos_ = 0;
    end_ = in_->read_bytes(block_.get(), block_size);
    return end_ > 0;
}

namespace {

// What a character is to the cell tokens: 1 ends a token, 2 is a line end
// (a separator, dropped inside a token), 3 a NUL byte (which no table
// holds), 0 belongs to the token.
constexpr std::array<unsigned char, 256> token_classes = [] {
    std::array<unsigned char, 256> t{};
    t[','] = t[';'] = t['\t'] = t[' '] = 1;
    t['\r'] = t['\n'] = 2;
    t[0] = 3;
    return t;
}();

unsigned char token_class(char c) { return token_classes[static_cast<unsigned char>(c)]; }

}  // namespace

bool cell_token_reader::next(std::string& token) {
    // A token longer than this keeps its first characters; no number needs
    // as many, and a broken file cannot make the buffer grow without bound.
    constexpr std::size_t token_limit = 4096;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            token.clear();
            return false;
        }
        const unsigned char k = token_class(block_[pos_]);
        if (k == 0) break;
        if (k == 3) nul_ = true;
        ++pos_;
    }
    // Nearly every token lies whole in the block, without a line end.
    const char* const p = block_.get() + pos_;
    const char* const e = block_.get() + end_;
    const char* q = p;
    bool special = false;  // a line end or a NUL inside the token
    for (unsigned char k; q != e && (k = token_class(*q)) != 1; ++q) special = special || k >= 2;
    if (q != e && !special && static_cast<std::size_t>(q - p) <= token_limit) {
        const auto n = static_cast<std::size_t>(q - p);
        token.resize(n);
        // A plain loop: tokens are a few bytes, for which the block copy
        // that the compiler puts in place of a memcpy starts slowly.
        char* d = token.data();
        for (std::size_t i = 0; i < n; ++i) d[i] = p[i];
        delimiter_ = static_cast<unsigned char>(*q);
        pos_ = static_cast<std::size_t>(q + 1 - block_.get());
        return true;
    }
    // Else a character at a time, across blocks; line ends inside a token
    // are dropped (CR LF pairs come as they stand in the file).
    token.clear();
    line_end_watch watch;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            delimiter_ = platform::end_of_file;
            if (watch.glued()) note_glued_token();
            return true;
        }
        const char c = block_[pos_++];
        const unsigned char k = token_class(c);
        if (k == 1) {
            delimiter_ = static_cast<unsigned char>(c);
            if (watch.glued()) note_glued_token();
            return true;
        }
        if (k == 3) nul_ = true;
        watch.see(c);
        if (k == 0 && token.size() < token_limit) token.push_back(c);
    }
}

platform::atomic_output* create_set_output(export_run& run, const std::string& path, const char* mode) {
    const platform::write_target target = platform::write_target_of(path);
    if (set_refuses(run.files, target)) return nullptr;
    platform::atomic_output_ptr file = create_export_output(target, mode);
    if (!file) return nullptr;
    platform::atomic_output* out = file.get();
    run.files.files.add(std::move(file));
    run.files.written.push_back(target);
    return out;
}

bool next_cell(export_run& run, export_cell& cell) {
    // What stands after the table's last cell is no cell.
    if (run.cells_taken >= run.cell_total) return false;
    if (run.input != nullptr) {
        // A NUL byte or a number that is not finite ends the cells: the
        // road refuses the block.
        if (!run.tokens.next(cell.token) || run.tokens.held_nul()) return false;
        cell.streamed = true;
        if (run.token_values) {
            cell.value = cell_value(cell.token);
            run.non_finite_cell = !finite_cell(cell.value);
        } else {
            cell.value = 0;
            run.non_finite_cell = refused_number_token(cell.token);
        }
        if (run.non_finite_cell) return false;
    } else {
        if (run.cells == nullptr) return false;
        cell.streamed = false;
        cell.token.clear();
        cell.value = run.cells[run.cells_taken];
    }
    ++run.cells_taken;
    return true;
}

std::size_t next_cells(export_run& run, std::span<double> out) {
    std::size_t taken = 0;
    while (taken < out.size() && run.cells_taken < run.cell_total) {
        if (run.sliced.empty()) {
            if (run.input != nullptr) {
                if (!run.slices) run.slices = std::make_unique<cell_reader>(*run.input, run.cell_total - run.cells_taken);
                run.sliced = run.slices->next();
            } else if (run.cells != nullptr) {
                run.sliced = {run.cells + run.cells_taken, static_cast<std::size_t>(run.cell_total - run.cells_taken)};
            }
            if (run.sliced.empty()) break;
        }
        const std::size_t n = std::min(out.size() - taken, run.sliced.size());
        std::copy_n(run.sliced.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(taken));
        run.sliced = run.sliced.subspan(n);
        taken += n;
        run.cells_taken += static_cast<std::int64_t>(n);
    }
    return taken;
}

void note_cells_copied(export_run& run, std::int64_t cells) { run.cells_taken += cells; }

int load_streamed_cells(export_run& run) {
    if (run.input == nullptr || run.table == nullptr) return export_code::ok;
    // The cells the body took before are read again from memory: a load
    // starts the block afresh.
    if (run.cells_taken != 0) return export_code::short_input;
    const int code = read_data_block(*run.table, *run.input);
    run.input = nullptr;
    if (code != export_code::ok) return code;
    run.cells = run.table->data;
    run.cell_total = count_cells(*run.table);
    return export_code::ok;
}

int mark_cells(export_run& run, cell_mark& mark) {
    mark.at = {};
    if (run.input == nullptr) return export_code::ok;
    if (run.cells_taken == 0) {
        mark.at = run.input->mark();
        if (mark.at.offset >= 0) return export_code::ok;
    }
    return load_streamed_cells(run);
}

bool rewind_cells(export_run& run, const cell_mark& mark) {
    if (run.input != nullptr && !run.input->seek(mark.at)) return false;
    run.cells_taken = 0;
    return true;
}

int cells_again(export_run& run) {
    if (run.again == nullptr || !run.again->seek(run.again_at)) return run.road.file_error;
    return export_code::ok;
}

void write_cell(export_run& run, platform::stream& out, const export_cell& cell) {
    export_state& ex = run.state;
    cell_rule& rule = run.rule;
    const bool slot_symbols = run.road.symbols == symbols_source::slots;
    if (cell.streamed && !slot_symbols) {
        if (cell.quoted()) {
            rule.token = cell.token;
            write_token_cell(ex, out, rule, rule.token, run.symbols);
        } else {
            // next_cell has its number already.
            write_number_token(ex, out, rule, cell.value);
        }
        return;
    }
    const bool string_symbols =
        run.road.symbols == symbols_source::replaced || run.road.symbols == symbols_source::as_given;
    if (!string_symbols || !is_marker_or_nil(cell.value)) {
        write_memory_cell(ex, out, rule, cell.value);
        return;
    }
    const std::int64_t k = ex.cell_index;
    const std::string_view marker = rule.markers > 0 ? datanote_marker(ex, k) : std::string_view();
    symbol_cell_text(run, cell, rule.token);
    place(out, rule.token, marker, rule.noteplace);
    ++ex.cell_index;
}

bool symbol_cell_text(const export_run& run, const export_cell& cell, std::string& text) {
    if (cell.streamed) {
        text = cell.token;
        return replace_symbol(text, run.symbols) == 1;
    }
    return symbol_field(run.symbols, symbol_slot(cell.value), text) == 1;
}

void write_memory_cell(export_state& ex, platform::stream& out, cell_rule& rule, double v) {
    const std::int64_t cell = ex.cell_index;
    std::string_view marker = rule.markers > 0 ? datanote_marker(ex, cell) : std::string_view();
    std::string_view text = cell_text(rule, cell, v);
    const bool symbol = is_symbol_cell(rule, v);
    if (rule.escape != nullptr) {
        if (symbol) text = escaped(rule, text, rule.escaped_text);
        if (!marker.empty()) marker = escaped(rule, marker, rule.escaped_marker);
    }
    if (symbol && !rule.marks_symbols) {
        out.write(text);
    } else {
        place(out, text, marker, rule.noteplace);
    }
    ++ex.cell_index;
}

void write_token_cell(export_state& ex, platform::stream& out, cell_rule& rule, std::string& token,
                      std::string_view symbols) {
    if (token.empty() || token.front() != '"') {
        write_number_token(ex, out, rule, cell_value(token));
        return;
    }
    const std::string_view marker = rule.markers > 0 ? datanote_marker(ex, ex.cell_index) : std::string_view();
    replace_symbol(token, symbols);
    place(out, token, marker, rule.noteplace);
    ++ex.cell_index;
}

namespace {

// The table of the export: read from its path, or the caller's, or none.
int open_road_input(export_run& run, export_input& input, const export_body& body) {
    const export_road& road = run.road;
    const export_request& request = run.request;
    if (road.input == export_input_kind::path_or_table && request.in.empty() && request.table != nullptr) {
        run.table = request.table;
        return export_code::ok;
    }
    if (road.input == export_input_kind::path_or_none && !request.in.empty() && request.in.front() == '*') {
        run.table = nullptr;
        return export_code::ok;
    }
    const int read =
        read_export_header(request.in, run.target, road.file_error,
                           road.input_error != 0 ? road.input_error : road.file_error, road.reader_filter, input);
    // An output over the input, or an input that does not open.
    if (!input.file) return read;
    run.reader_code = read;
    int code = road.reader_filter != nullptr ? road.reader_filter(read) : read;
    run.table = &input.table;
    if (body.header) code = body.header(run, code);
    if (code != export_code::ok) {
        input.file.reset();
        run.table = nullptr;
    }
    return code;
}

void reflow_road_notes(const export_road& road, zt_table& table) {
    switch (road.reflow) {
        case notes_reflow::none: break;
        case notes_reflow::markup_70: reflow_notes(table, 70); break;
        case notes_reflow::plain_1000: reflow_notes_plain(table, 1000); break;
    }
}

// A block that the export takes no cells from is read through all the
// same, a slice at a time (a keyed one loaded): 0, or the loader's code.
int check_cells(zt_table& table, platform::stream& file) {
    if (keyed_input(table)) return read_data_block(table, file);
    return read_block_through(table, file);
}

// The source of the cells: the open input when the road streams them and
// the table is no keyed one (keyed rows are always loaded: their order is
// not the cells' order), else memory, loaded now or the caller's. A road
// that reads them twice reads them a first time now, for the body's
// measure, and keeps the input for the second pass when it can go back.
int take_cells(export_run& run, export_input& input, const export_body& body) {
    const export_road& road = run.road;
    zt_table& table = *run.table;
    run.cell_total = count_cells(table);
    if (road.data == cell_data::none) return input.file ? check_cells(table, *input.file) : export_code::ok;
    const bool twice = road.data == cell_data::measured_twice;
    if (twice && body.measure_start) body.measure_start(table);
    auto measure_memory = [&] {
        if (twice && body.measure && table.data != nullptr && run.cell_total > 0) {
            body.measure({table.data, static_cast<std::size_t>(run.cell_total)});
        }
    };
    if (!input.file) {
        // The caller's table: its cells are in memory, or it has none to give.
        if (table.data == nullptr && run.cell_total > 0 && road.data == cell_data::streamed) {
            return export_code::short_input;
        }
        // Cells a caller calculated are refused as the loader refuses such
        // tokens.
        if (table.data != nullptr && !all_cells_finite(table.data, run.cell_total)) return load_code::non_finite;
        run.cells = table.data;
        measure_memory();
        return export_code::ok;
    }
    if (road.data == cell_data::streamed && !keyed_input(table)) {
        run.input = input.file.get();
        run.tokens.reset(run.input);
        return export_code::ok;
    }
    if (twice && !keyed_input(table) && run.cell_total > 0) {
        const platform::stream::read_mark at = input.file->mark();
        if (at.offset >= 0) {
            cell_reader cells(*input.file, run.cell_total);
            for (std::span<const double> part; !(part = cells.next()).empty();) {
                if (body.measure) body.measure(part);
            }
            if (const int code = load_status_code(cells.status()); code != 0) return code;
            run.again = input.file.get();
            run.again_at = at;
            return export_code::ok;
        }
    }
    const int code = read_data_block(table, *input.file);
    if (road.data == cell_data::loaded_closed || twice) input.file.reset();
    run.cells = table.data;
    if (code == export_code::ok) measure_memory();
    return code;
}

void take_symbols(export_run& run) {
    switch (run.road.symbols) {
        case symbols_source::slots: fill_export_symbols(run.state, *run.table, run.symbols); break;
        case symbols_source::replaced: replace_export_symbols(run.symbols, *run.table); break;
        case symbols_source::none:
        case symbols_source::as_given: break;
    }
}

bool wants_markers(const export_run& run) {
    const datanote_use markers = run.road.markers;
    return markers == datanote_use::always || (markers == datanote_use::by_argument && run.request.datanote == 1);
}

// True when a file the export writes would replace one it reads besides
// its table, by the file either names: the output, or the notes index and
// its companion when the export puts them in place (the commit also
// removes an old companion).
bool writes_over_reads(const export_run& run) {
    const datanote_index& notes = run.state.notes;
    return std::any_of(run.reads.begin(), run.reads.end(), [&](const std::string& read) {
        if (read.empty()) return false;
        return platform::writes_over(run.target, read) ||
               (notes.pending && notes_path_conflicts(notes.datanote_notes_path, read, {}));
    });
}

// The run's files enter its set (its own, or the one it joins): none of
// them may write over a file of the set or one that the set's runs read,
// and no file of the set may be one that this run reads. False, nothing
// entered, when one would.
bool enter_set(export_run& run) {
    export_file_set& set = run.files;
    std::vector<platform::write_target> mine;
    if (run.road.output_mode != nullptr) mine.push_back(run.target);
    const datanote_index& notes = run.state.notes;
    if (notes.pending) {
        mine.push_back(platform::write_target_of(notes.datanote_notes_path));
        mine.push_back(platform::write_target_of(notes_text_path(notes.datanote_notes_path)));
    }
    std::vector<std::string> reads = run.reads;
    reads.push_back(run.request.in);
    for (const platform::write_target& t : mine) {
        if (set_refuses(set, t)) return false;
    }
    for (const std::string& read : reads) {
        if (read.empty()) continue;
        for (const platform::write_target& w : set.written) {
            if (platform::writes_over(w, read)) return false;
        }
    }
    set.written.insert(set.written.end(), mine.begin(), mine.end());
    set.kept.insert(set.kept.end(), reads.begin(), reads.end());
    return true;
}

}  // namespace

int run_export(const export_road& road, const export_request& request, const export_body& body) {
    // The input is the run's to read until the run is gone: the parser of
    // its slices reads it ahead.
    export_input input;
    export_run run(road, request);
    export_state& ex = run.state;
    int code = open_road_input(run, input, body);
    if (code != export_code::ok) return code;
    // No input at all ('*'): nothing to show, and no output.
    if (run.table == nullptr) return export_code::ok;
    {
        zt_table& table = *run.table;
        // A caller's table stays as the caller has it.
        if (run.table == &input.table) reflow_road_notes(road, table);
        if (road.table_rounding) run.rule.rounding = export_rounding(table, run.rule.rounding);
        code = take_cells(run, input, body);
        if (code != export_code::ok) return code;
        // A table without a data block has nothing to show: no output.
        const bool loaded = road.data == cell_data::loaded_closed || road.data == cell_data::measured_twice;
        if (loaded && table.data == nullptr && run.again == nullptr) return export_code::ok;
        take_symbols(run);
        if (road.data != cell_data::none) {
            run.rule.decimals = prepare_precision(ex, table);
            run.rule.cells_per_row = heading_cells(table);
        }
        if (wants_markers(run)) {
            code = write_export_datanotes(ex, table, request.in, run.target, road.file_error, run.rule.markers);
            if (code != export_code::ok) return code;
        }
    }
    if (body.prepare) {
        code = body.prepare(run);
        if (code != export_code::ok) return code;
    }
    // Writing over a file the export reads would lose it, as writing over
    // the input would; so would writing one file of the set over another.
    if (writes_over_reads(run) || !enter_set(run)) return road.file_error;

    platform::atomic_output_ptr output;
    if (road.output_mode != nullptr) {
        output = create_export_output(run.target, road.output_mode);
        if (!output) {
            platform::note_file_failure(platform::file_role::output, request.out, errno);
            return road.file_error;
        }
        run.output = &output->out();
        run.output_path = output->written_path();
    }
    code = body.write(run);
    // Streamed cells that ran out before the table's last cell, or that
    // held a NUL byte or a number that is not finite, are no table, like
    // such a block loaded into memory.
    const cells_status sliced = run.slices ? run.slices->status() : cells_status::reading;
    const bool nul = run.tokens.held_nul() || sliced == cells_status::nul_byte;
    const bool non_finite = run.non_finite_cell || sliced == cells_status::non_finite;
    const bool cells_ended = (code == export_code::ok || code == export_code::short_input) && run.input != nullptr;
    if (cells_ended && nul) {
        code = load_code::nul_byte;
    } else if (cells_ended && non_finite) {
        code = load_code::non_finite;
    } else if (code == export_code::ok && run.input != nullptr && run.cells_taken < run.cell_total) {
        code = export_code::short_input;
    }
    if (code != export_code::ok) return code;
    // The notes index takes its place with the output and the run's other
    // files, and none without the others: every file is written whole
    // before any is put in place.
    run.files.files.add(std::move(output));
    if (stage_datanote_index(ex.notes, run.files.files)) run.files.notes = true;
    if (request.joins == nullptr) {
        const bool placed = run.files.files.commit();
        // The INI layer reads a notes index again by path.
        if (run.files.notes) platform::profile_cache_clear();
        if (!placed) return road.file_error;
    }
    return body.placed ? body.placed(run) : code;
}
