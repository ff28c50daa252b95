#include "exports/excel/excel.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "core/table.h"
#include "exports/excel/biff2.h"
#include "exports/excel/sheet_number.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/text/text_layout.h"
#include "platform/profile.h"
#include "platform/c_text.h"

namespace {

// The worksheet on the export road: the input's path or the caller's table,
// the notes re-flowed to 70 columns (a caller's table stays as it is), the
// cells streamed from the input, the table's symbols list over the caller's
// string, data-note markers when the caller asks for them, the table's
// ROUNDING, the output created whole or not at all.
constexpr export_road excel_road{
    .name = "ExcelConv2005",
    .input = export_input_kind::path_or_table,
    .reflow = notes_reflow::markup_70,
    .data = cell_data::streamed,
    .symbols = symbols_source::replaced,
    .markers = datanote_use::by_argument,
    .table_rounding = true,
    .output_mode = "w+b",
    .file_error = excel_code::file_error,
};

// A label text of the INI file holds at most this many characters.
constexpr std::size_t label_limit = 81;
// The lines of a cell note are at most this wide.
constexpr int cell_note_width = 60;

// A STUB variable has a code column when the caller asks for codes (all, or
// those with DOUBLECOLUMN), its PRESTEXT shows codes and its first value has
// one. The same rule counts the stub columns, sets their widths and writes
// their labels, so the heading stays over its data.
bool has_code_column(const zt_variable& var, int doublecolumn) {
    const bool asked = doublecolumn == 1 || (doublecolumn == 2 && var.double_column == 1);
    return asked && var.prestext >= 1 && !var.values.empty() && !code_of(var.values.front()).empty();
}

// A value's label where it has no code column of its own: the code before
// (PRESTEXT 2) or after (3) the text, else the text.
std::string value_label(const zt_variable& var, const zt_value& value) {
    const std::string& code = code_of(value);
    if (code.empty()) return value.text;
    if (var.prestext == 2) return code + " " + value.text;
    if (var.prestext == 3) return value.text + " " + code;
    return value.text;
}

// YYYYMMDD as YYYY-MM-DD, and a blank and the rest of a longer text.
std::string date_form(std::string_view d) {
    std::string s;
    s.append(d.substr(0, 4)).append("-").append(d.substr(4, 2)).append("-").append(d.substr(6, 2));
    if (d.size() > 8) s.append(" ").append(d.substr(8));
    return s;
}

// The writing of one sheet: the row and column counters of the layout, the
// cell source and the options.
struct excel_sheet {
    excel_sheet(export_run& run, const excel_options& o, biff2_sheet& sheet)
        : run(run), o(o), sheet(sheet), labels(o.labelini) {}
    export_run& run;
    const excel_options& o;
    biff2_sheet& sheet;
    platform::side_ini labels;  // the label INI, read once for the sheet
    std::int64_t r = 0;
    std::int64_t c = 0;
    bool datanote_column = false;
    std::vector<char> coded;  // per STUB variable: a code column
    std::string text;         // scratch
    export_cell cell;         // scratch
    std::string nameless;     // the label of the nameless variable, read once
    bool nameless_read = false;

    const zt_table& table() const { return *run.table; }
    bool full() const { return sheet.beyond; }

    void label(std::int64_t row, std::int64_t column, std::string_view t) { biff2_label(sheet, row, column, t); }
    // One LABEL of a text at the current row and column.
    void excel_label(std::string_view t) { label(r, c, t); }
    // A LABEL per line in the column, a row each; a line's closing '#' is
    // shown as a blank.
    void excel_label_list(const text_list& lines, std::int64_t column) {
        for (const std::string& line : lines) {
            if (!line.empty() && line.back() == '#') {
                text.assign(line, 0, line.size() - 1);
                text += ' ';
                label(r, column, text);
            } else {
                label(r, column, line);
            }
            ++r;
        }
    }
    std::string ini(std::string_view section, std::string_view key, std::string_view fallback) const {
        return labels.get(section, key, fallback, label_limit);
    }
    std::string name_label(const zt_variable& var) {
        if (var.name) return *var.name + ":";
        if (!nameless_read) {
            nameless = nameless_label(labels);
            nameless_read = true;
        }
        return nameless + ":";
    }
};

// --- Heading, stub and data ---------------------------------------------------

// The heading rows from row h: one per HEADING variable, a label where each
// of its values starts over the data columns (two columns a cell with the
// data-note column, whose "*" stands beside every cell's label in the last
// row). Returns the deepest row.
std::int64_t excel_heading(excel_sheet& x, std::int64_t h, std::int64_t s) {
    const zt_table& table = x.table();
    const std::vector<heading_level> levels = heading_levels(table);
    const std::int64_t columns = heading_cells(table);
    const std::int64_t per_cell = x.datanote_column ? 2 : 1;
    for (std::size_t l = 0; l < levels.size() && !x.full(); ++l) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(levels[l].variable)];
        const bool last = l + 1 == levels.size();
        const std::int64_t row = h + static_cast<std::int64_t>(l);
        walk_heading_labels(levels[l], 0, columns, [&](int value, std::int64_t first, std::int64_t) {
            if (x.full()) return;
            const std::int64_t column = s + first * per_cell;
            x.label(row, column, value_label(var, var.values[static_cast<std::size_t>(value)]));
            if (last && x.datanote_column) x.label(row, column + 1, "*");
        });
    }
    return h + static_cast<std::int64_t>(levels.size()) - 1;
}

// The cells of one row at row r from column c: a NUMBER per number (rounded
// to its shown decimals when decimals is 0), a LABEL of its symbol text per
// missing-value symbol (a quoted token that is none is the number 0), and
// with the data-note column a LABEL of the cell's marker beside each.
// False when the cells ran out or the sheet is full.
bool excel_data_row(excel_sheet& x) {
    export_run& run = x.run;
    export_state& ex = run.state;
    cell_rule& rule = run.rule;
    const std::int64_t columns = heading_cells(x.table());
    for (std::int64_t k = 0; k < columns; ++k) {
        if (!next_cell(run, x.cell)) return false;
        const export_cell& cell = x.cell;
        const std::int64_t index = ex.cell_index;
        const bool symbol = cell.missing();
        if (symbol) {
            if (symbol_cell_text(run, cell, x.text)) {
                biff2_label(x.sheet, x.r, x.c, x.text, biff2_cell::symbol);
            } else {
                biff2_number(x.sheet, x.r, x.c, 0);
            }
        } else {
            double v = cell.value;
            if (x.o.decimals == 0) {
                const std::int64_t h = std::max<std::int64_t>(rule.cells_per_row, 1);
                v = shown_number(*rule.precision, index / h, index % h, v, cell.streamed ? cell.token : "",
                                 rule.decimals, rule.rounding, x.text);
            }
            biff2_number(x.sheet, x.r, x.c, v);
        }
        ++ex.cell_index;
        if (x.datanote_column) {
            ++x.c;
            biff2_label(x.sheet, x.r, x.c, datanote_marker(ex, index));
        }
        ++x.c;
        if (x.full()) return false;
    }
    return true;
}

// The stub columns, one row per stub combination with its cells: a value's
// label (and code) on the first row of its group, a COLWIDTH each time a
// level is entered.
void excel_stub_rows(excel_sheet& x) {
    const zt_table& table = x.table();
    const int stubs = stub_count(table);
    std::vector<std::int64_t> first_column(static_cast<std::size_t>(stubs));
    std::vector<int> longest(static_cast<std::size_t>(stubs));
    std::int64_t column = 0;
    for (int v = 0; v < stubs; ++v) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(v)];
        first_column[static_cast<std::size_t>(v)] = column;
        column += x.coded[static_cast<std::size_t>(v)] != 0 ? 2 : 1;
        int n = 0;
        for (const zt_value& value : var.values) n = std::max(n, static_cast<int>(value.text.size()));
        longest[static_cast<std::size_t>(v)] = n;
    }
    bool more = true;
    walk_stub_rows(table, [&](const stub_row& row) {
        if (!more) return;
        for (int l = row.first_start; l < stubs; ++l) {
            const std::size_t i = static_cast<std::size_t>(l);
            const zt_variable& var = table.variables[i];
            const zt_value& value = var.values[static_cast<std::size_t>(row.levels[i].value)];
            const bool coded = x.coded[i] != 0;
            x.c = first_column[i];
            if (l > row.first_start || row.row == 0) {
                const int width = longest[i] == 0 ? 6 : coded ? 10 : longest[i] + 2;
                biff2_colwidth(x.sheet, x.c, width);
            }
            if (coded) {
                x.excel_label(code_of(value));
                ++x.c;
                biff2_colwidth(x.sheet, x.c, longest[i] + 2);
            }
            x.excel_label(coded ? value.text : value_label(var, value));
            ++x.c;
        }
        more = excel_data_row(x);
        ++x.r;
    });
}

// --- Notes -------------------------------------------------------------------

// The value label of a note: the value's text and ':'.
std::string value_colon(const zt_variable& var, int value) {
    return var.values[static_cast<std::size_t>(value)].text + ":";
}

// A cell note: a name and a value label for each variable whose link names
// a value, then the text in lines of at most 60 characters.
void cell_note(excel_sheet& x, const std::string& text, int k, bool mandatory) {
    for (const zt_variable& var : x.table().variables) {
        const std::vector<cellnote_link>& links = mandatory ? var.cellnotex_links : var.cellnote_links;
        if (static_cast<std::size_t>(k) >= links.size() || links[static_cast<std::size_t>(k)].value == no_index) {
            continue;
        }
        ++x.r;
        x.label(x.r, 0, x.name_label(var));
        ++x.r;
        x.label(x.r, 0, value_colon(var, links[static_cast<std::size_t>(k)].value));
    }
    const text_list lines = join_wrap_markup(text_list{text}, cell_note_width);
    ++x.r;
    x.excel_label_list(lines, 0);
    ++x.r;
}

// The notes after the data, in column 0: the table's NOTEX and NOTE; per
// variable its NOTEX (NOTE from completeinfo 2) and its values' VALUENOTEX
// (VALUENOTE from 2); the CELLNOTEX texts (CELLNOTE from 2).
void excel_notes(excel_sheet& x) {
    const zt_table& table = x.table();
    const bool all = x.o.completeinfo >= 2;
    x.c = 0;
    ++x.r;
    int valuenotex_of = no_index;  // the variable whose name stands over its value notes
    walk_note_blocks(table, [&](const note_block& b) {
        if (x.full()) return;
        const zt_variable* var =
            b.variable != no_index ? &table.variables[static_cast<std::size_t>(b.variable)] : nullptr;
        switch (b.kind) {
            case note_block_kind::table_notex:
            case note_block_kind::table_note:
                ++x.r;
                x.excel_label_list(*b.lines, 0);
                ++x.r;
                return;
            case note_block_kind::variable_notex:
                ++x.r;
                x.label(x.r, 0, x.name_label(*var));
                ++x.r;
                x.excel_label_list(*b.lines, 0);
                return;
            case note_block_kind::variable_note:
                if (!all) return;
                ++x.r;
                x.label(x.r, 0, x.name_label(*var));
                ++x.r;
                x.excel_label_list(*b.lines, 0);
                ++x.r;
                return;
            case note_block_kind::value_notex:
                ++x.r;
                if (valuenotex_of != b.variable) {
                    x.label(x.r, 0, x.name_label(*var));
                    ++x.r;
                    valuenotex_of = b.variable;
                }
                x.label(x.r, 0, value_colon(*var, b.value));
                ++x.r;
                x.excel_label_list(*b.lines, 0);
                return;
            case note_block_kind::value_note:
                if (!all) return;
                ++x.r;
                x.label(x.r, 0, value_colon(*var, b.value));
                ++x.r;
                x.excel_label_list(*b.lines, 0);
                ++x.r;
                return;
            case note_block_kind::cellnotex: cell_note(x, *b.text, b.cellnote, true); return;
            case note_block_kind::cellnote:
                if (all) cell_note(x, *b.text, b.cellnote, false);
                return;
        }
    });
}

// --- Metadata ----------------------------------------------------------------

struct metadata {
    excel_sheet& x;
    const zt_table& table;

    std::string label(std::string_view section, std::string_view key, std::string_view fallback) const {
        return x.ini(section, key, fallback);
    }
    void at(std::int64_t column, std::string_view t) { x.label(x.r, column, t); }
    void contents_label(const contents_info& info) { at(0, std::string(contents_name(info)) + ":"); }
    std::string kind(const kind_label* l) const {
        return l != nullptr ? label("Notes", l->key, l->fallback) : std::string();
    }
    std::string stock_text(char k) const { return kind(stockfa_label(k)); }
    std::string prices_text(char k) const { return kind(cfprices_label(k)); }
    // A text beside the label of its row, then the next row.
    void beside(std::string_view t) {
        at(1, t);
        ++x.r;
    }
    // A row of its own holding l (and t beside it).
    void row(const std::string& l) {
        ++x.r;
        at(0, l);
        ++x.r;
    }
    void row(const std::string& l, std::string_view t) {
        ++x.r;
        at(0, l);
        beside(t);
    }
    void lines_beside(const std::string& l, const text_list& lines) {
        if (lines.empty()) return;
        ++x.r;
        at(0, l);
        x.excel_label_list(lines, 1);
        ++x.r;
    }
    // Per contents: for each record that has the item, its contents label
    // and what write puts beside it; before the first of them the item's
    // label alone on its row, when it has one (head).
    template <class Has, class Write>
    void records_beside(const metadata_block& b, const std::string* head, Has has, Write write) {
        bool pending = head != nullptr;
        for (const contents_info& info : b.records) {
            if (!has(info)) continue;
            if (pending) {
                pending = false;
                ++x.r;
                at(0, *head);
                ++x.r;
            }
            contents_label(info);
            write(info);
        }
    }

    void last_updated(const metadata_block& b) {
        const std::string l = label("Notes", "Lastupdated", "LAST-UPDATED");
        if (b.per_contents) {
            // A date too short to show leaves the row to the next contents.
            records_beside(b, &l, [](const contents_info& info) { return !info.last_updated.empty(); },
                           [&](const contents_info& info) {
                               if (info.last_updated.size() >= 8) beside(date_form(info.last_updated));
                           });
        } else if (b.first()->last_updated.size() >= 8) {
            row(l, date_form(b.first()->last_updated));
        }
        ++x.r;
    }
    void contact(const metadata_block& b) {
        const std::string l = label("Notes", "Contact", "CONTACT:");
        if (!b.per_contents) {
            if (b.first()->contact.empty()) return;
            row(l);
            x.excel_label_list(b.first()->contact, 0);
            ++x.r;
            return;
        }
        row(l);
        for (const contents_info& info : b.records) {
            if (info.contact.empty()) continue;
            contents_label(info);
            ++x.r;
            x.excel_label_list(info.contact, 0);
            ++x.r;
        }
        ++x.r;
    }
    void copyright() {
        if (table.copyright != 1) return;
        at(0, label("Notes", "Copyright", "COPYRIGHT"));
        ++x.r;
    }
    void units(const metadata_block& b) {
        const std::string l = label("Labels", "Unit", "UNIT:");
        if (b.per_contents) {
            records_beside(b, &l, [](const contents_info& info) { return !info.units.empty(); },
                           [&](const contents_info& info) { beside(info.units); });
        } else if (has_units(table)) {
            row(l, table.units);
        }
        ++x.r;
    }
    void stockfa(const metadata_block& b) {
        const std::string l = label("Notes", "StockFA", "STOCKFA:");
        if (b.per_contents) {
            if (b.first()->stockfa == ' ') return;
            records_beside(b, &l, [](const contents_info& info) { return info.stockfa != ' '; },
                           [&](const contents_info& info) { beside(stock_text(info.stockfa)); });
        } else if (const std::string t = stock_text(b.first()->stockfa); !t.empty()) {
            row(l, t);
        }
        ++x.r;
    }
    // REFPERIOD and BASEPERIOD: the lines beside the label, or per contents
    // beside each contents label (BASEPERIOD then a row more).
    void period(const metadata_block& b, text_list contents_info::*field, std::string_view key,
                std::string_view fallback, bool row_after) {
        const std::string l = label("Notes", key, fallback);
        if (!b.per_contents) {
            lines_beside(l, b.first()->*field);
            return;
        }
        if ((b.first()->*field).empty()) return;
        records_beside(b, &l, [&](const contents_info& info) { return !(info.*field).empty(); },
                       [&](const contents_info& info) { x.excel_label_list(info.*field, 1); });
        if (row_after) ++x.r;
    }
    void cfprices(const metadata_block& b) {
        if (b.per_contents) {
            if (b.first()->cfprices == ' ') return;
            records_beside(b, nullptr, [](const contents_info& info) { return info.cfprices != ' '; },
                           [&](const contents_info& info) { beside(prices_text(info.cfprices)); });
        } else if (const std::string t = prices_text(b.first()->cfprices); !t.empty()) {
            row(t);
        }
        ++x.r;
    }
    // DAYADJ and SEASADJ.
    void adjusted(const metadata_block& b, int contents_info::*field, std::string_view key) {
        const std::string t = label("Notes", key, key);
        if (b.per_contents) {
            records_beside(b, nullptr, [&](const contents_info& info) { return info.*field == 1; },
                           [&](const contents_info&) { beside(t); });
        } else if (b.first()->*field == 1) {
            row(t);
        }
        ++x.r;
    }
    void database() {
        lines_beside(label("Notes", "Database", "Database:"), table.database);
        ++x.r;
    }
    void matrix() {
        at(0, label("Notes", "Refkod", "MATRIX:"));
        at(1, table.matrix);
    }

    void item(const metadata_block& b) {
        switch (b.item) {
            case metadata_item::last_updated: last_updated(b); return;
            case metadata_item::source: lines_beside(label("Notes", "Source", "SOURCE:"), table.source); return;
            case metadata_item::contact: contact(b); return;
            case metadata_item::copyright: copyright(); return;
            case metadata_item::units: units(b); return;
            case metadata_item::data_type: stockfa(b); return;
            case metadata_item::reference_period:
                period(b, &contents_info::reference_period, "Refperiod", "REFPERIOD:", false);
                return;
            case metadata_item::base_period:
                period(b, &contents_info::base_period, "Baseperiod", "BASEPERIOD:", true);
                return;
            case metadata_item::prices: cfprices(b); return;
            case metadata_item::day_adjustment: adjusted(b, &contents_info::dayadj, "Dayadj"); return;
            case metadata_item::seasonal_adjustment: adjusted(b, &contents_info::seasadj, "Seasadj"); return;
            case metadata_item::database: database(); return;
            case metadata_item::matrix: matrix(); return;
        }
    }
};

// The metadata labels (completeinfo 3 or more), from the table's record or,
// with CONTVARIABLE, from each contents value's record.
void excel_metadata(excel_sheet& x) {
    const zt_table& table = x.table();
    if (table.contents_list.empty()) return;
    metadata m{x, table};
    walk_metadata(table, [&](const metadata_block& b) { m.item(b); });
}

// --- The sheet ----------------------------------------------------------------

int write_sheet(export_run& run, const excel_options& o) {
    biff2_sheet sheet(*run.output, excel_code::file_error);
    excel_sheet x(run, o, sheet);
    const zt_table& table = *run.table;
    x.datanote_column = run.rule.markers > 0;
    const int stubs = stub_count(table);
    std::int64_t s = 0;
    for (int v = 0; v < stubs; ++v) {
        const bool coded = has_code_column(table.variables[static_cast<std::size_t>(v)], o.doublecolumn);
        x.coded.push_back(coded ? 1 : 0);
        s += coded ? 2 : 1;
    }

    biff2_bof(sheet);
    biff2_codepage(sheet, biff2_ansi_codepage);
    const bool description = !table.description.empty() && table.description_default == 1;
    x.excel_label_list(description ? table.description : table.title, 0);
    x.r += 2;
    if (table.first_heading != no_index) {
        x.r = excel_heading(x, x.r, s) + 1;
    } else {
        x.r += 1;
    }
    run.state.cell_index = 0;
    if (stubs == 0) {
        x.c = 0;
        excel_data_row(x);
    } else {
        excel_stub_rows(x);
    }
    if (o.completeinfo > 0 && !x.full()) excel_notes(x);
    if (o.completeinfo >= 3 && !x.full()) excel_metadata(x);
    biff2_eof(sheet);
    if (sheet.beyond) return excel_code::beyond_format_limits;
    return sheet.file.error();
}

int run_excel(const excel_options& o) {
    export_request request(o);
    request.reads = {o.labelini};
    export_body body;
    body.write = [&o](export_run& r) { return write_sheet(r, o); };
    return run_export(excel_road, request, body);
}

}  // namespace

int excel_conv(const excel_options& o) {
    return export_guarded([&] { return run_excel(o); });
}

namespace {

using k = key_read;
using s = step_read;
constexpr arg_type number = arg_type::number;

constexpr option_row<excel_options> excel_args[] = {
    {shared_args::in, &excel_options::in},
    {shared_args::out, &excel_options::out},
    {c_only, &excel_options::table},  // no caller's table in a query
    {shared_args::symbols, &excel_options::symbols},
    {shared_args::doublecolumn, &excel_options::doublecolumn},
    {shared_args::completeinfo, &excel_options::completeinfo},
    {shared_args::textfile, &excel_options::labelini},
    {{"datanote", number, {k::number, "Data", "datanote", 10}, {s::option, "<datanote"}}, &excel_options::datanote},
    {shared_args::rounding, &excel_options::rounding},
    {{"decimals", number, {k::number, "Data", "decimals", 10}, {s::option, "<decimals"}}, &excel_options::decimals},
};

}  // namespace

// A caller's table counts only where no input path is given.
extern "C" int ExcelConv2005(const char* in, const char* out, zt_table* table, const char* symbols, int doublecolumn,
                             int completeinfo, const char* labelIni, int datanote, int rounding, int decimals) {
    return c_entry<excel_args, excel_conv>(in, out, in == nullptr ? table : nullptr, symbols, doublecolumn,
                                           completeinfo, labelIni, datanote, rounding, decimals);
}

const export_registration excel_registration = row_registration<excel_args, excel_conv, ExcelConv2005>({
    .export_name = "ExcelConv2005",
    .functions = {"excel"},
    .steps = {"excel"},
    .reads = label_ini_read,
});
