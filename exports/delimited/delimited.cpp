#include "exports/delimited/delimited.h"

#include <new>
#include <string>

#include "core/format/titles.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "platform/codepage.h"

namespace {

constexpr std::string_view crlf = "\r\n";
// The field that stands where a label has no text: a quoted blank.
constexpr std::string_view filler = "\" \"";

// The three on the export road: the caller's table or the input's, the
// cells streamed, the table's ROUNDING. The matrix and the table take the
// table's own symbols over the caller's string and write data-note
// markers; the table re-flows its notes to 70 columns; the bare cells use
// the caller's symbols as given and write no markers.
constexpr export_road matrix_road{
    .name = "asmkonv",
    .input = export_input_kind::path_or_table,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::replaced,
    .markers = datanote_use::always,
    .table_rounding = true,
    .output_mode = "w+b",
    .file_error = export_code::file_error,
};
constexpr export_road table_road = [] {
    export_road road = matrix_road;
    road.name = "astkonv";
    road.reflow = notes_reflow::markup_70;
    return road;
}();
constexpr export_road cells_road = [] {
    export_road road = matrix_road;
    road.name = "cellkonv";
    road.symbols = symbols_source::as_given;
    road.markers = datanote_use::none;
    return road;
}();

struct delimited_writer {
    export_run& run;
    platform::stream& out;
    const std::string& delimiter;
    int oem = 0;
    std::string converted = {};
    std::string scratch = {};
    export_cell cell = {};

    void raw(std::string_view s) { out.write(s); }
    void delimit() { out.write(delimiter); }
    // A text between double quotes, in the OEM code page with oem 1, a
    // quote in it doubled. The page is changed first: it turns the
    // typographic quotes into '"', which must be doubled as well.
    void quoted(std::string_view text) {
        if (oem == 1) {
            converted.assign(text);
            platform::ansi_to_oem(converted.data(), converted.size());
            text = converted;
        }
        scratch.assign(1, '"');
        for (char c : text) {
            scratch += c;
            if (c == '"') scratch += '"';
        }
        scratch += '"';
        out.write(scratch);
    }
    // One line of a title or note: a trailing "#" (a forced break) as a
    // blank.
    void quoted_line(std::string_view line) {
        std::string text(line);
        if (!text.empty() && text.back() == '#') text.back() = ' ';
        quoted(text);
        raw(crlf);
    }
    // The lines quoted, then an empty line.
    void quoted_lines(const text_list& lines) {
        for (const std::string& line : lines) quoted_line(line);
        raw(crlf);
    }
    // The next cell; false when the input ran out.
    bool next() {
        if (!next_cell(run, cell)) return false;
        write_cell(run, out, cell);
        return true;
    }
    // The cells of a row, each after the delimiter.
    bool delimited_cells(std::int64_t columns) {
        for (std::int64_t k = 0; k < columns; ++k) {
            delimit();
            if (!next()) return false;
        }
        return true;
    }
    // The cells of a row with the delimiter between them, and the line end.
    bool plain_row(std::int64_t columns) {
        for (std::int64_t k = 0; k < columns; ++k) {
            if (k > 0) delimit();
            if (!next()) return false;
        }
        raw(crlf);
        return true;
    }
};

const std::string& value_text(const zt_table& t, int variable, int value) {
    return t.variables[static_cast<std::size_t>(variable)].values[static_cast<std::size_t>(value)].text;
}

// The matrix: per stub row its stub texts and its cells.
bool matrix_rows(delimited_writer& w, const zt_table& t, int stubs, std::int64_t columns) {
    bool whole = true;
    walk_stub_rows(t, [&](const stub_row& row) {
        for (int l = 0; l < stubs; ++l) {
            if (l > 0) w.delimit();
            w.quoted(value_text(t, l, row.levels[static_cast<std::size_t>(l)].value));
        }
        whole = w.delimited_cells(columns);
        w.raw(crlf);
        return whole;
    });
    return whole;
}

void heading_lines(delimited_writer& w, const zt_table& t, int stubs) {
    for (const heading_level& level : heading_levels(t)) {
        for (int s = 0; s < stubs; ++s) {
            w.raw(filler);
            w.delimit();
        }
        const zt_variable& var = t.variables[static_cast<std::size_t>(level.variable)];
        bool first = true;
        for (std::int64_t k = 0; k < level.repeat; ++k) {
            for (const zt_value& value : var.values) {
                if (!first) w.delimit();
                first = false;
                w.quoted(value.text);
                for (std::int64_t c = 1; c < level.stride; ++c) {
                    w.delimit();
                    w.raw(filler);
                }
            }
        }
        w.raw(crlf);
    }
}

// The printable table's rows: every label on a line of its own, moved in
// by a filler per outer level; the last level's line holds the cells.
bool table_rows(delimited_writer& w, const zt_table& t, int stubs, std::int64_t columns) {
    bool whole = true;
    walk_stub_rows(t, [&](const stub_row& row) {
        for (int l = row.first_start; l < stubs; ++l) {
            for (int d = 0; d < l; ++d) {
                w.raw(filler);
                w.delimit();
            }
            w.quoted(value_text(t, l, row.levels[static_cast<std::size_t>(l)].value));
            if (l + 1 < stubs) w.raw(crlf);
        }
        whole = w.delimited_cells(columns);
        w.raw(crlf);
        return whole;
    });
    return whole;
}

// The bare rows: the cells of each stub row without labels.
bool plain_rows(delimited_writer& w, const zt_table& t, int, std::int64_t columns) {
    const std::int64_t rows = stub_cells(t);
    bool whole = true;
    for (std::int64_t row = 0; row < rows && whole; ++row) whole = w.plain_row(columns);
    return whole;
}

// What each of the three writes; the one body below reads it.
struct delimited_dialect {
    delimited_form form;
    // Its road; the data-note markers are the road's, and where it writes
    // none, no placement applies either: a number stands alone.
    const export_road* road;
    bool oem;                 // the oem argument applies to its texts
    bool title_and_headings;  // the quoted title lines and the heading lines before the rows
    bool notes;               // an empty line, then the note blocks after the rows
    // The rows of a table with STUB variables, which place the stub labels
    // (a table without them gets the bare rows in every dialect).
    bool (*rows)(delimited_writer&, const zt_table&, int stubs, std::int64_t columns);
};

constexpr delimited_dialect dialects[] = {
    {.form = delimited_form::matrix,
     .road = &matrix_road,
     .oem = true,
     .title_and_headings = false,
     .notes = false,
     .rows = matrix_rows},
    {.form = delimited_form::table,
     .road = &table_road,
     .oem = true,
     .title_and_headings = true,
     .notes = true,
     .rows = table_rows},
    {.form = delimited_form::cells,
     .road = &cells_road,
     .oem = false,
     .title_and_headings = false,
     .notes = false,
     .rows = plain_rows},
};

const delimited_dialect& dialect_of(delimited_form form) {
    for (const delimited_dialect& d : dialects) {
        if (d.form == form) return d;
    }
    return dialects[0];
}

int write_delimited(export_run& r, const delimited_options& o, const delimited_dialect& d) {
    const zt_table& t = *r.table;
    delimited_writer w{r, *r.output, o.delimiter, d.oem ? o.oem : 0};
    const int stubs = stub_count(t);
    const std::int64_t columns = heading_cells(t);
    r.state.cell_index = 0;
    if (d.title_and_headings) {
        w.quoted_lines(shown_title(t));
        heading_lines(w, t, stubs);
    }
    if (!(stubs == 0 ? plain_rows : d.rows)(w, t, stubs, columns)) return export_code::short_input;
    if (d.notes) {
        w.raw(crlf);
        walk_note_blocks(t, [&](const note_block& b) {
            if (b.lines != nullptr) {
                w.quoted_lines(*b.lines);
            } else {
                w.quoted_lines(text_list{*b.text});
            }
        });
    }
    return export_code::ok;
}

int run_delimited(const delimited_options& o, delimited_form form) {
    const delimited_dialect& d = dialect_of(form);
    export_request request(o);
    // Cells without markers take no placement.
    if (d.road->markers == datanote_use::none) request.noteplace = 0;
    export_body body;
    body.write = [&o, &d](export_run& r) { return write_delimited(r, o, d); };
    return run_export(*d.road, request, body);
}

}  // namespace

int delimited_export(const delimited_options& o, delimited_form form) {
    return export_guarded([&] { return run_delimited(o, form); });
}

namespace {

using k = key_read;
using s = step_read;

// zenrun passes no OEM conversion, no table and the placement 0 (the
// marker after the number); the XML steps hold their delimiter apart from
// the one of the graph files.
constexpr export_arg delimiter_arg{
    "delimiter", arg_type::text, {k::delimiter}, {s::option, "<delimiter", "delimiter_prn", {}, true}};
constexpr option_row<delimited_options> delimited_args[] = {
    {shared_args::in, &delimited_options::in},
    {shared_args::out, &delimited_options::out},
    {delimiter_arg, &delimited_options::delimiter},
    {{"oem", arg_type::number, {k::zero}, {s::fixed, {}, {}, "0"}}, &delimited_options::oem},
    {c_only, &delimited_options::table},  // no caller's table in a query
    {shared_args::symbols, &delimited_options::symbols},
    {shared_args::rounding, &delimited_options::rounding},
    {{"noteplace", arg_type::number, {k::zero}, {s::fixed, {}, {}, "0"}}, &delimited_options::noteplace},
};
// The bare cells take no OEM conversion and no placement.
constexpr option_row<delimited_options> cells_args[] = {
    {shared_args::in, &delimited_options::in},
    {shared_args::out, &delimited_options::out},
    {delimiter_arg, &delimited_options::delimiter},
    {c_only, &delimited_options::table},  // no caller's table in a query
    {shared_args::symbols, &delimited_options::symbols},
    {shared_args::rounding, &delimited_options::rounding},
};

template <delimited_form form>
int export_of(const delimited_options& o) {
    return delimited_export(o, form);
}

}  // namespace

extern "C" int asmkonv(const char* in, const char* out, const char* delimiter, int oem, zt_table* table,
                       const char* symbols, int rounding, int noteplace) {
    return c_entry<delimited_args, export_of<delimited_form::matrix>>(in, out, delimiter, oem, table, symbols,
                                                                      rounding, noteplace);
}

extern "C" int astkonv(const char* in, const char* out, const char* delimiter, int oem, zt_table* table,
                       const char* symbols, int rounding, int noteplace) {
    return c_entry<delimited_args, export_of<delimited_form::table>>(in, out, delimiter, oem, table, symbols,
                                                                     rounding, noteplace);
}

extern "C" int cellkonv(const char* in, const char* out, const char* delimiter, zt_table* table, const char* symbols,
                        int rounding) {
    return c_entry<cells_args, export_of<delimited_form::cells>>(in, out, delimiter, table, symbols, rounding);
}

const export_registration prnmatrix_registration = row_registration<delimited_args, export_of<delimited_form::matrix>, asmkonv>({
    .export_name = "asmkonv",
    .functions = {"prnmatrix"},
    .steps = {"prnmatrix"},
});

const export_registration prntable_registration = row_registration<delimited_args, export_of<delimited_form::table>, astkonv>({
    .export_name = "astkonv",
    .functions = {"prntable"},
    .steps = {"prntable"},
});

const export_registration cellkonv_registration = row_registration<cells_args, export_of<delimited_form::cells>, cellkonv>({
    .export_name = "cellkonv",
});
