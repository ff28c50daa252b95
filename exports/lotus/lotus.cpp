#include "exports/lotus/lotus.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "core/reader/datablock.h"
#include "core/table.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/lotus/wks.h"
#include "platform/codepage.h"

void translate_chars(std::string& text, std::string_view from, std::string_view to) {
    const std::size_t n = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < n; ++i) {
        for (char& c : text) {
            if (c == from[i]) c = to[i];
        }
    }
}

int char_pos(std::string_view text, char c) {
    const std::size_t at = text.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void html_national_letters(std::string_view in, std::string& out) {
    out.clear();
    for (char ch : in) {
        switch (static_cast<unsigned char>(ch)) {
            case 0xE5: out += "&aring;"; break;
            case 0xE4: out += "&auml;"; break;
            case 0xF6: out += "&ouml;"; break;
            case 0xC5: out += "&Aring;"; break;
            case 0xC4: out += "&Auml;"; break;
            case 0xD6: out += "&Ouml;"; break;
            case 0xE6: out += "&aelig;"; break;
            case 0xC6: out += "&AElig;"; break;
            case 0xF8: out += "&oslash;"; break;
            case 0xD8: out += "&Oslash;"; break;
            default: out += ch; break;
        }
    }
}

namespace {

constexpr int column_width = 10;
constexpr int window_format = 0xF1;
// A STUB column whose values have only empty texts.
constexpr int empty_stub_width = 6;
// Cell notes are shown in lines of at most this many characters, the
// other notes at the width of the re-flow.
constexpr int cellnote_width = 60;
constexpr int note_width = 70;

// A label of the notes part, in column 0.
struct note_label {
    std::int64_t row = 0;
    std::string text;
};

// The rows of the notes from row r on (the row after the data): the
// table's NOTEX and NOTE, each variable's NOTEX and NOTE under its name,
// each value's VALUENOTEX and VALUENOTE under its text, then each cell
// note under the variables and values it names. Returns the labels in
// row order.
std::vector<note_label> lot_notes(const zt_table& t, std::int64_t r) {
    std::vector<note_label> labels;
    auto label = [&](std::string_view text) { labels.push_back({r, std::string(text)}); };
    // One row per line of the list re-flowed to width; a line's closing
    // '#' (a forced break) is shown as a blank.
    auto lines = [&](const text_list& list, int width) {
        for (std::string& line : join_wrap_markup(list, width)) {
            if (!line.empty() && line.back() == '#') line.back() = ' ';
            label(line);
            r += 1;
        }
    };
    walk_note_blocks(t, [&](const note_block& b) {
        if (b.kind == note_block_kind::table_notex || b.kind == note_block_kind::table_note) {
            r += 1;
            lines(*b.lines, note_width);
            r += 1;
            return;
        }
        if (b.kind == note_block_kind::cellnotex || b.kind == note_block_kind::cellnote) {
            const bool mandatory = b.kind == note_block_kind::cellnotex;
            const auto k = static_cast<std::size_t>(b.cellnote);
            for (const zt_variable& v : t.variables) {
                const std::vector<cellnote_link>& links = mandatory ? v.cellnotex_links : v.cellnote_links;
                if (k >= links.size() || links[k].value == no_index) continue;
                r += 1;
                label(variable_label(v));
                r += 1;
                label(v.values[static_cast<std::size_t>(links[k].value)].text);
                r += 1;
            }
            r += 1;
            lines(text_list{*b.text}, cellnote_width);
            r += 1;
            return;
        }
        // A variable's notes under its name, a value's under its text.
        const zt_variable& v = t.variables[static_cast<std::size_t>(b.variable)];
        r += 1;
        label(b.value == no_index ? variable_label(v) : std::string_view(v.values[static_cast<std::size_t>(b.value)].text));
        r += 1;
        lines(*b.lines, note_width);
        r += 1;
    });
    return labels;
}

// Where everything stands on the sheet.
struct lotus_sheet {
    std::uint16_t version = wks_version_wks;
    text_list title;            // the title lines as written
    int stubs = 0;              // STUB variables: the data starts in column stubs
    int heading_rows = 0;       // HEADING variables
    std::int64_t columns = 1;   // heading cells
    std::int64_t first_data_row = 0;
    std::vector<int> stub_widths;
    std::vector<note_label> notes;
};

// The title lines: the DESCRIPTION when it stands as the default title,
// else the TITLE. A line's closing '#' is shown as a blank.
text_list lot_text_lines(const zt_table& t) {
    text_list lines = !t.description.empty() && t.description_default == 1 ? t.description : t.title;
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '#') line.back() = ' ';
    }
    return lines;
}

int prepare_sheet(const export_run& run, lotus_sheet& sheet) {
    const zt_table& t = *run.table;
    sheet.version = wks_names_wk1(run.request.out) ? wks_version_wk1 : wks_version_wks;
    const std::int64_t last_row = sheet.version == wks_version_wk1 ? wks_last_row_wk1 : wks_last_row_wks;
    sheet.title = lot_text_lines(t);
    sheet.stubs = stub_count(t);
    sheet.heading_rows = static_cast<int>(t.variables.size()) - sheet.stubs;
    sheet.columns = heading_cells(t);
    sheet.first_data_row = static_cast<std::int64_t>(sheet.title.size()) + 1 + sheet.heading_rows;
    const std::int64_t after_data = sheet.first_data_row + stub_cells(t);
    if (sheet.stubs + sheet.columns - 1 > wks_last_column || after_data - 1 > last_row) {
        return export_code::beyond_format_limits;
    }
    sheet.notes = lot_notes(t, after_data);
    if (!sheet.notes.empty() && sheet.notes.back().row > last_row) return export_code::beyond_format_limits;
    sheet.stub_widths.clear();
    for (int d = 0; d < sheet.stubs; ++d) {
        std::size_t longest = 0;
        for (const zt_value& v : t.variables[static_cast<std::size_t>(d)].values) {
            longest = std::max(longest, v.text.size());
        }
        sheet.stub_widths.push_back(longest == 0 ? empty_stub_width
                                                 : static_cast<int>(std::min<std::size_t>(
                                                       longest + 1, static_cast<std::size_t>(wks_max_column_width))));
    }
    return export_code::ok;
}

// Writes labels and numbers at their places.
struct sheet_writer {
    wks_file& h;
    std::string text;  // scratch: a label in the worksheet's code page

    // A left-aligned label (the apostrophe prefix unless the text starts
    // with a Lotus prefix); right: a right-aligned label ('"' prefix).
    // Worksheet readers show labels in the OEM code page 850, so the
    // table's ANSI texts are converted (a character 850 lacks becomes its
    // nearest one, or '?'). Whether a text starts with a prefix is the
    // table's text's to say: a typographic quote that 850 writes as '"'
    // stays a character of the label.
    void label(std::int64_t col, std::int64_t row, std::string_view s, bool right = false) {
        text.assign(s);
        platform::ansi_to_oem(text.data(), text.size());
        if (!right && !s.empty() && !wks_label_prefix(s.front()) && wks_label_prefix(text.front())) {
            text.insert(text.begin(), '\'');
        }
        int c = static_cast<int>(col), r = static_cast<int>(row);
        wks_printf(h, c, r, c, right ? "%s" : "%-s", {std::string_view(text)});
    }
    // A number in the default cell format (what the row writer's "%f"
    // gives), written by the cell writer itself: the row writer would
    // read its format again for each of millions of cells.
    void number(std::int64_t col, std::int64_t row, double v) {
        wks_number(h, wks_default_format, static_cast<int>(col), static_cast<int>(row), v);
    }
};

// The heading from column `stubs` on: each HEADING variable's labels on a
// row of their own, an outer label above the first label of its group.
void lot_heading(sheet_writer& w, const zt_table& t, const lotus_sheet& sheet) {
    std::int64_t row = static_cast<std::int64_t>(sheet.title.size()) + 1;
    for (const heading_level& level : heading_levels(t)) {
        const zt_variable& v = t.variables[static_cast<std::size_t>(level.variable)];
        walk_heading_labels(level, 0, sheet.columns, [&](int value, std::int64_t column, std::int64_t) {
            w.label(sheet.stubs + column, row, v.values[static_cast<std::size_t>(value)].text);
        });
        ++row;
    }
}

// True when the token is a plain decimal that its shown decimals leave as
// it is: no more decimals than shown, and few enough digits that the
// rounded text is the token's own decimal. Its number is then the cell's,
// and the round trip of the rounding (format, read back) is not needed.
bool shows_as_given(std::string_view t, int shown) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    int integer = 0, fraction = 0;
    bool leading = true, any = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        any = true;
        if (leading && t[i] == '0') continue;
        leading = false;
        ++integer;
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
            any = true;
            ++fraction;
        }
    }
    // 15 significant digits print back as the decimal they were read from.
    return i == t.size() && any && fraction <= shown && integer + shown <= 15;
}

// One data row of heading cells from column col. A missing-value cell is a
// right-aligned label of its symbol (a quoted token that is no symbol is
// the number 0); a number is rounded to the decimals its row and column
// show and written as that number.
bool lot_data_cells(sheet_writer& w, export_run& run, std::int64_t row, std::int64_t col, std::int64_t stub_row_index,
                    export_cell& cell, std::string& text) {
    const cell_rule& rule = run.rule;
    for (std::int64_t c = 0; c < rule.cells_per_row; ++c) {
        if (!next_cell(run, cell)) return false;
        const bool missing = cell.missing();
        if (missing) {
            if (symbol_cell_text(run, cell, text)) {
                w.label(col + c, row, text, true);
            } else {
                w.number(col + c, row, 0);
            }
            continue;
        }
        if (cell.streamed && shows_as_given(cell.token, shown_decimals(*rule.precision, stub_row_index, c))) {
            w.number(col + c, row, cell.value);
            continue;
        }
        // The road's precision, and no rounding of halves away from zero
        // whatever the table's ROUNDING.
        format_cell(*rule.precision, stub_row_index, c, cell.value, text, rule.decimals, ".", 0);
        w.number(col + c, row, cell_value(text));
    }
    return true;
}

// The stub labels of every row (a value's label on the row of its first
// combination, in the column of its variable) and the row's cells.
bool lot_stub_rows(sheet_writer& w, export_run& run, const lotus_sheet& sheet) {
    const zt_table& t = *run.table;
    export_cell cell;
    std::string text;
    bool whole = true;
    walk_stub_rows(t, [&](const stub_row& r) {
        if (!whole) return;
        const std::int64_t row = sheet.first_data_row + r.row;
        for (std::size_t d = static_cast<std::size_t>(r.first_start); d < r.levels.size(); ++d) {
            const stub_level& level = r.levels[d];
            const zt_variable& v = t.variables[static_cast<std::size_t>(level.variable)];
            w.label(static_cast<std::int64_t>(d), row, v.values[static_cast<std::size_t>(level.value)].text);
        }
        whole = lot_data_cells(w, run, row, sheet.stubs, r.row, cell, text);
    });
    return whole;
}

int write_sheet(export_run& run, const lotus_sheet& sheet) {
    const zt_table& t = *run.table;
    wks_file h;
    // The library creates the file where the road writes the output, and
    // the road gives it its name when the export ends with 0.
    if (wks_create(h, run.output_path, sheet.version) == nullptr) return export_code::file_error;
    wks_window1(h, column_width, window_format, 0, 0, sheet.stubs, static_cast<int>(sheet.first_data_row));
    for (int d = 0; d < sheet.stubs; ++d) WPARM11(h, d, sheet.stub_widths[static_cast<std::size_t>(d)]);
    sheet_writer w{h, {}};
    for (std::size_t i = 0; i < sheet.title.size(); ++i) w.label(0, static_cast<std::int64_t>(i), sheet.title[i]);
    lot_heading(w, t, sheet);
    if (!lot_stub_rows(w, run, sheet)) return export_code::short_input;
    for (const note_label& n : sheet.notes) w.label(0, n.row, n.text);
    return WKSCLOSE(h) == 0 ? export_code::ok : export_code::file_error;
}

constexpr export_road lotus_road{
    .name = "lotkonv",
    .input = export_input_kind::path_or_table,
    // The notes are re-flowed as they are written, so that a caller's
    // table stays as it is.
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::replaced,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = "w+b",
    .file_error = export_code::file_error,
};

int run_lotus(const lotus_options& o) {
    const export_request request(o);
    lotus_sheet sheet;
    export_body body;
    body.prepare = [&](export_run& r) { return prepare_sheet(r, sheet); };
    body.write = [&](export_run& r) { return write_sheet(r, sheet); };
    return run_export(lotus_road, request, body);
}

}  // namespace

int lotus_export(const lotus_options& o) {
    return export_guarded([&] { return run_lotus(o); });
}

namespace {

constexpr option_row<lotus_options> lotus_args[] = {
    {shared_args::in, &lotus_options::in},
    {shared_args::out, &lotus_options::out},
    {c_only, &lotus_options::table},  // no caller's table in a query
    {{"symbols", arg_type::text, {key_read::symbols}, {step_read::symbols}}, &lotus_options::symbols},
};

}  // namespace

extern "C" int lotkonv(const char* in, const char* out, zt_table* table, const char* symbols) {
    return c_entry<lotus_args, lotus_export>(in, out, table, symbols);
}

const export_registration lotus_registration = row_registration<lotus_args, lotus_export, lotkonv>({
    .export_name = "lotkonv",
    .functions = {"lotus"},
    .steps = {"lotus"},
});
