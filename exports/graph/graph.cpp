#include "exports/graph/graph.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "platform/c_text.h"

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr char tab = '\t';
// Every heading text of the matrix starts with this byte (a no-break
// space), so that a spreadsheet reads a year or a code as a text.
constexpr char heading_mark = '\xA0';

enum class graph_kind { graph, matrix, relational, none };

// The file that an output name asks utgraph for: by its last three
// characters, letter case included.
graph_kind kind_of(std::string_view out) {
    if (out.size() < 3) return graph_kind::none;
    const std::string_view end = out.substr(out.size() - 3);
    if (end == "gra") return graph_kind::graph;
    if (end == "txt" || end == "mtx") return graph_kind::matrix;
    return graph_kind::none;
}

// The road of the three files: the cells streamed from the input (loaded
// only for KEYS rows), or the caller's table in memory; one symbol slot per
// marker; the table's ROUNDING; the data-note markers everywhere but in the
// graph file; the output created whole or not at all.
export_road graph_road(graph_kind kind, bool callers_table) {
    return export_road{
        .name = kind == graph_kind::relational ? "RelTable" : "utgraph",
        .input = callers_table ? export_input_kind::path_or_table : export_input_kind::path_or_none,
        .reflow = notes_reflow::none,
        .data = cell_data::streamed,
        .symbols = symbols_source::slots,
        .markers = kind == graph_kind::matrix || kind == graph_kind::relational ? datanote_use::always
                                                                                : datanote_use::none,
        .table_rounding = true,
        .output_mode = "w+b",
        .file_error = graph_code::file_error,
    };
}

// True when the STUB variable gets its code in a column of its own: the
// option is 1, the variable has DOUBLECOLUMN, and it is named among the
// STUB variables before the first nameless one.
bool is_code_column(const zt_table& table, int variable, int codecolumn) {
    const zt_variable& var = table.variables[static_cast<std::size_t>(variable)];
    if (codecolumn != 1 || var.double_column != 1 || !var.name) return false;
    const int stubs = stub_count(table);
    for (int v = 0; v < stubs; ++v) {
        const zt_variable& stub = table.variables[static_cast<std::size_t>(v)];
        if (!stub.name) return false;
        if (*stub.name == *var.name) return true;
    }
    return false;
}

// What the rows of one file are written with.
struct graph_args {
    export_run& run;
    std::string_view separator;  // between the labels of two STUB levels
    bool full_labels = true;     // every row label in full
    std::vector<char> coded;     // per STUB level: is_code_column
    std::string label;           // scratch
    export_cell cell;            // scratch
};

graph_args rows_of(export_run& run, std::string_view separator, bool full_labels, int codecolumn) {
    graph_args g{run, separator, full_labels, {}, {}, {}};
    const zt_table& table = *run.table;
    for (int v = 0; v < stub_count(table); ++v) g.coded.push_back(is_code_column(table, v, codecolumn) ? 1 : 0);
    return g;
}

// One STUB level's part of a row label: the text, or text and code (code
// and text unless PRESTEXT is 0) with a TAB between them. A level that is
// not shown keeps the TAB of its code column.
void append_level(std::string& label, const zt_variable& var, int value, bool coded, bool shown) {
    const zt_value& v = var.values[static_cast<std::size_t>(value)];
    if (!coded) {
        if (shown) label += v.text;
        return;
    }
    if (!shown) {
        label += tab;
        return;
    }
    const bool text_first = var.prestext == 0;
    label += text_first ? v.text : code_of(v);
    label += tab;
    label += text_first ? code_of(v) : v.text;
}

// The label of the single row of a table without STUB variables.
void graph_row_nostub(std::string& label, const zt_table& table) { label = table.contents; }

// Every stub row: its label, a TAB and a cell per heading column, CR LF.
// The cells are taken from the run as they come, so a streamed input is
// written as it is read. walk_stub_rows hands over each row with the value
// of every level, and the label is built from them level by level.
// A loop, not a recursion: the stub rows are counted through as an odometer
// turns, so that a table of many STUB variables needs no deeper stack.
void graph_rows_rec(graph_args& g) {
    export_run& run = g.run;
    platform::stream& out = *run.output;
    const zt_table& table = *run.table;
    const std::int64_t columns = heading_cells(table);
    bool cells_left = true;
    walk_stub_rows(table, [&](const stub_row& r) {
        if (!cells_left) return;
        g.label.clear();
        if (r.levels.empty()) graph_row_nostub(g.label, table);
        for (std::size_t l = 0; l < r.levels.size(); ++l) {
            const stub_level& level = r.levels[l];
            if (l > 0) g.label += g.separator;
            append_level(g.label, table.variables[static_cast<std::size_t>(level.variable)], level.value,
                         g.coded[l] != 0, g.full_labels || level.starts);
        }
        out.write(g.label);
        for (std::int64_t k = 0; k < columns; ++k) {
            if (!next_cell(run, g.cell)) {
                cells_left = false;
                return;
            }
            out.put(tab);
            write_memory_cell(run.state, out, run.rule, g.cell.value);
        }
        out.write(crlf);
    });
}

// The STUB part of a heading line: per STUB variable its name (named
// lines only), a TAB, and a TAB more for its code column. A table without
// STUB variables keeps one empty column, where its rows write CONTENTS.
void stub_heads(platform::stream& out, const zt_table& table, const graph_args& g, bool named) {
    const int stubs = stub_count(table);
    if (stubs == 0) out.put(tab);
    for (int v = 0; v < stubs; ++v) {
        if (named) out.write(variable_label(table.variables[static_cast<std::size_t>(v)]));
        out.put(tab);
        if (g.coded[static_cast<std::size_t>(v)] != 0) out.put(tab);
    }
}

// The labels of the data columns, in the first line of the graph file
// after its corner cell and in the relational table's header: per heading
// column the texts of its values, outermost first, joined by ", ", each
// label followed by a TAB but the last (unless last_tab).
void heading_combo_labels(platform::stream& out, const zt_table& table, bool last_tab = false) {
    const std::vector<heading_level> levels = heading_levels(table);
    if (levels.empty()) return;
    const std::int64_t columns = heading_cells(table);
    for (std::int64_t k = 0; k < columns; ++k) {
        for (std::size_t l = 0; l < levels.size(); ++l) {
            if (l > 0) out.write(", ");
            const zt_variable& var = table.variables[static_cast<std::size_t>(levels[l].variable)];
            out.write(var.values[static_cast<std::size_t>(heading_value(levels[l], k))].text);
        }
        if (k + 1 < columns || last_tab) out.put(tab);
    }
}

// The graph file: a TAB (the corner), the column labels, CR LF; then the
// rows, their STUB texts joined by "#", no code columns, every symbol "0".
int write_gra(export_run& run, const graph_options& o) {
    platform::stream& out = *run.output;
    out.put(tab);
    heading_combo_labels(out, *run.table);
    out.write(crlf);
    graph_args g = rows_of(run, "#", o.iteration != 0, 0);
    graph_rows_rec(g);
    return graph_code::ok;
}

// The TAB matrix: one line per HEADING variable (outermost first) with the
// STUB variables' names on the first; each value text between the text
// delimiters, after the 0xA0 byte, followed by a TAB per further column it
// spans; then the rows.
int write_tab_matrix(export_run& run, const graph_options& o, int codecolumn) {
    platform::stream& out = *run.output;
    const zt_table& table = *run.table;
    graph_args g = rows_of(run, "\t", o.iteration != 0, codecolumn);
    const std::vector<heading_level> levels = heading_levels(table);
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const heading_level& level = levels[l];
        const zt_variable& var = table.variables[static_cast<std::size_t>(level.variable)];
        stub_heads(out, table, g, l == 0);
        const std::int64_t labels = level.repeat * level.values;
        for (std::int64_t i = 0; i < labels; ++i) {
            if (i > 0) out.put(tab);
            out.write(o.textdelim);
            out.put(heading_mark);
            out.write(var.values[static_cast<std::size_t>(i % level.values)].text);
            out.write(o.textdelim);
            for (std::int64_t k = 1; k < level.stride; ++k) out.put(tab);
        }
        out.write(crlf);
    }
    graph_rows_rec(g);
    return graph_code::ok;
}

// The relational table: the header (per STUB variable its name, with
// "Code " and the name beside it where its rows write a code, on the side
// the code stands; then a label per data column, its HEADING values joined
// as in the graph file, or CONTENTS; every item followed by a TAB), then
// the rows in full. The header thus has a field for every field of its
// rows, and a reader labels each column by its own values.
int write_rel_table(export_run& run) {
    platform::stream& out = *run.output;
    const zt_table& table = *run.table;
    graph_args g = rows_of(run, "\t", true, 1);
    const int stubs = stub_count(table);
    if (stubs == 0) out.put(tab);
    for (int v = 0; v < stubs; ++v) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(v)];
        const std::string_view name = variable_label(var);
        const bool coded = g.coded[static_cast<std::size_t>(v)] != 0;
        if (coded && var.prestext != 0) {
            out.write("Code ");
            out.write(name);
            out.put(tab);
        }
        out.write(name);
        out.put(tab);
        if (coded && var.prestext == 0) {
            out.write("Code ");
            out.write(name);
            out.put(tab);
        }
    }
    if (table.first_heading != no_index) {
        heading_combo_labels(out, table, true);
    } else {
        out.write(table.contents);
        out.put(tab);
    }
    out.write(crlf);
    graph_rows_rec(g);
    return graph_code::ok;
}

// One of the three files on its road. kind none: the table is read (its
// codes come first) and then refused with file_error, nothing written.
int run_graph(const export_request& request, graph_kind kind, const graph_options& o, int codecolumn) {
    const bool callers_table = request.table != nullptr;
    const export_road road = graph_road(kind, callers_table);
    export_body body;
    body.prepare = [kind](export_run& r) {
        if (kind == graph_kind::none) return graph_code::file_error;
        // A graph file shows every missing value as a zero.
        if (kind == graph_kind::graph) {
            for (std::string& slot : r.state.export_symbols) slot.assign(1, '0');
        }
        return graph_code::ok;
    };
    body.write = [kind, &o, codecolumn](export_run& r) {
        switch (kind) {
            case graph_kind::graph: return write_gra(r, o);
            case graph_kind::matrix: return write_tab_matrix(r, o, codecolumn);
            case graph_kind::relational: return write_rel_table(r);
            case graph_kind::none: break;
        }
        return graph_code::file_error;
    };
    return run_export(road, request, body);
}

}  // namespace

int utgraph_conv(const graph_options& o) {
    return export_guarded([&] { return run_graph(export_request(o), kind_of(o.out), o, 1); });
}

int rel_table_conv(const graph_options& o) {
    return export_guarded([&] { return run_graph(export_request(o), graph_kind::relational, o, 1); });
}

int write_graph_matrix(zt_table& table, const graph_options& o, export_file_set* joins) {
    return export_guarded([&] {
        export_request request(o);
        request.in.clear();
        request.table = &table;
        request.joins = joins;
        const graph_kind kind = kind_of(o.out);
        // The graph file has no code columns.
        return run_graph(request, kind, o, kind == graph_kind::graph ? 0 : o.codecolumn);
    });
}

bool names_graph_file(std::string_view out) { return kind_of(out) != graph_kind::none; }

namespace {
constexpr code_sentence graph_code_rows[] = {
    {graph_code::file_error,
     "the input cannot be opened, the output cannot be created or written, or its name ends in neither gra, txt "
     "nor mtx"},
};
}  // namespace

code_table graph_code_table() { return graph_code_rows; }

namespace {

using k = key_read;
using s = step_read;
constexpr arg_type number = arg_type::number;

// The arguments of both rows: the same keys and the same option elements
// (the delimiter of these steps is held apart from the delimited files').
constexpr option_row<graph_options> graph_args[] = {
    {shared_args::in, &graph_options::in},
    {shared_args::out, &graph_options::out},
    {shared_args::decimalpoint, &graph_options::decimalpoint},
    {{"textdelim", arg_type::text, {k::text, "Query", "textdelim", 10}, {s::option, "<delimiter"}},
     &graph_options::textdelim},
    {{"iteration", number, {k::number, "Query", "iteration", 10}, {s::option, "<iteration"}},
     &graph_options::iteration},
    {shared_args::symbols, &graph_options::symbols},
    {shared_args::rounding, &graph_options::rounding},
    {{"noteplace", number, {k::zero}, {s::fixed, {}, {}, "0"}}, &graph_options::noteplace},
};

}  // namespace

extern "C" int utgraph(const char* in, const char* out, const char* decimalpoint, const char* textdelim,
                       int iteration, const char* symbols, int rounding, int noteplace) {
    return c_entry<graph_args, utgraph_conv>(in, out, decimalpoint, textdelim, iteration, symbols, rounding,
                                             noteplace);
}

extern "C" int RelTable(const char* in, const char* out, const char* decimalpoint, const char* textdelim,
                        int iteration, const char* symbols, int rounding, int noteplace) {
    return c_entry<graph_args, rel_table_conv>(in, out, decimalpoint, textdelim, iteration, symbols, rounding,
                                               noteplace);
}

const export_registration graph_registration = row_registration<graph_args, utgraph_conv, utgraph>({
    .export_name = "utgraph",
    .functions = {"graph", "matrix"},
    .steps = {"graph", "matrix"},
    .codes = graph_code_table,
});

const export_registration reltable_registration = row_registration<graph_args, rel_table_conv, RelTable>({
    .export_name = "RelTable",
    .functions = {"reltable"},
    .steps = {"reltable"},
    .codes = graph_code_table,
});
