/*
 * Writes one table as an HTML TABLE fragment. It starts with the title row and the heading rows,
 * then writes the stub rows in one of three forms that write_fragment chooses: no stubs, rows that
 * nozero may leave out, or stub labels laid out by stubtype. The notes come last. Cells are pulled
 * one at a time with next_cell while the rows are written, so a row ends early when the input runs
 * out and the call returns short_input. The fragment struct carries the run, the options, the
 * writer and the shared measures, including the hierarchy suffix last set. run_asp sets the
 * reader's language for the call and hands write_fragment to run_export.
 */
#include "exports/html/asp.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/format/cellformat.h"
#include "core/format/titles.h"
#include "core/reader/datablock.h"
#include "core/state.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/html/asp_notes.h"
#include "exports/html/html_road.h"
#include "exports/html/html_text.h"
#include "platform/codepage.h"

namespace {

// The pieces of markup that the hosting pages' style sheets know.
constexpr std::string_view table_open = "<table class=\"zttable\">";
constexpr std::string_view title_open = "<th class=\"title\" colspan=\"";
constexpr std::string_view attribute_end = asp_attribute_end;
constexpr std::string_view head_open = "<th class=\"head";
constexpr std::string_view colspan_is = "\" colspan=\"";
constexpr std::string_view rowspan_is = "\" rowspan=\"";
// stub_class leaves the class attribute open after the level number and suffix. one_row and
// class_end close it, and one_row also adds rowspan 1.
constexpr std::string_view stub_open = "<td class=\"stub";
constexpr std::string_view one_row = "\" rowspan=\"1\" ";
constexpr std::string_view class_end = "\" ";

// The fragment takes the road of the pages; its symbol cells get their
// data-note markers too (the cell rule's marks_symbols).
constexpr export_road asp_road = html_road("AspConv");

// The level of each link of a HIERARCHIES list, in value order: a child
// one below its parent, a parent met again at the level it had.
std::vector<int> hierarchy_levels(const std::vector<hierarchy_link>& links) {
    // Example: links (A,B), (B,C), (C,D), (A,E) give levels 1, 2, 3, 1. C is the child just
    // written, so it gets 3. A matches neither the previous child D nor the previous parent C, so
    // the search finds link 0 and copies its level 1.
    std::vector<int> levels(links.size(), 0);
    for (std::size_t i = 0; i < links.size(); ++i) {
        // The first two links get levels 1 and 2 without any comparison of parents.
        if (i < 2) {
            levels[i] = static_cast<int>(i) + 1;
            continue;
        }
        const std::string& parent = links[i].parent;
        if (parent == links[i - 1].child && parent != links[i - 1].parent) {
            levels[i] = levels[i - 1] + 1;
        } else if (parent != links[i - 1].parent) {
            // The search stops at i at the latest, since link i has this parent. Reaching i means
            // no earlier link shares it, which gives level 0.
            std::size_t j = 0;
            while (links[j].parent != parent) ++j;
            levels[i] = j == i ? 0 : levels[j];
        } else {
            levels[i] = levels[i - 1];
        }
    }
    return levels;
}

// The variable whose hierarchy the stub classes show (the last one with a
// HIERARCHIES list) and the level of each of its values: those past the
// list's links are on level 0.
struct hierarchy_classes {
    int variable = no_index;
    std::vector<int> levels;
    std::string suffix = "h0";  // the class suffix of the value last written

    void set(int value) {
        // A negative value, or one beyond the list's links, gets level 0, so its suffix is h0.
        const int level = value >= 0 && static_cast<std::size_t>(value) < levels.size()
                              ? levels[static_cast<std::size_t>(value)]
                              : 0;
        suffix = "h" + std::to_string(level);
    }
};

hierarchy_classes hierarchy_of(const zt_table& table) {
    hierarchy_classes h;
    // Walks from the last variable, so the last one with a non-empty HIERARCHIES list wins. With
    // none, variable stays no_index and stub_class writes no suffix.
    for (std::size_t v = table.variables.size(); v-- > 0;) {
        const zt_variable& var = table.variables[v];
        if (var.has_hierarchies == 1 && !var.hierarchy.empty()) {
            h.variable = static_cast<int>(v);
            h.levels = hierarchy_levels(var.hierarchy);
            break;
        }
    }
    return h;
}

// The label of a heading or stub value: a partitioned STUB variable's
// text without its first part, else by PRESTEXT the code and the text;
// with upper, its first character capitalised.
std::string asp_label(const zt_variable& var, const zt_value& value, bool stub, bool upper) {
    std::string label;
    const std::string& code = code_of(value);
    if (stub && !var.partitions.empty()) {
        // A negative first-part length counts as 0. When the text is no longer than the cut, the
        // label stays empty.
        const auto cut = static_cast<std::size_t>(std::max(var.partitions.front().length, 0));
        if (cut < value.text.size()) label = value.text.substr(cut);
    } else if (var.prestext == 2) {
        label = code + " " + value.text;
    } else if (var.prestext == 3) {
        label = value.text + " " + code;
    } else {
        label = value.text;
    }
    // Only the first byte is raised, through the platform's ANSI upper-case mapping.
    if (upper && !label.empty()) label[0] = static_cast<char>(platform::ansi_upper(static_cast<unsigned char>(label[0])));
    return label;
}

bool is_exact_marker(double v) {
    // Equality, not closeness: a cell is a marker only when it equals the nil marker or one of
    // marker_values.
    if (v == nil_marker) return true;
    for (double m : marker_values) {
        if (v == m) return true;
    }
    return false;
}

// What a row left out by nozero holds.
struct row_content {
    bool dots = false;     // a dot symbol
    bool nil = false;      // the "-" marker
    bool numbers = false;  // any number
    bool nonzero = false;  // a number other than 0

    // Example: a row of 0 and "-" is kept by modes 1 (nil) and 3 (a number) and dropped by 2 and
    // 4. A row of only dot symbols is kept by 1 and 2 only.
    bool kept(int nozero) const {
        if (nozero == 1) return dots || nil || nonzero;
        if (nozero == 3) return nil || numbers;
        if (nozero >= 4) return nonzero;
        return dots || nonzero;  // 2 and below 0
    }
};

// State shared by the writers of one call. span is the column count of the title and of each
// filler row, and cell is the scratch that next_cell refills.
struct fragment {
    export_run& run;
    const asp_options& o;
    const zt_table& table;
    html_writer w;
    int stubs = 0;
    std::int64_t columns = 0;
    std::int64_t span = 0;  // the title's columns
    bool upper = false;
    hierarchy_classes hierarchy = {};
    export_cell cell = {};

    std::string label(int variable, int value, bool stub) const {
        const zt_variable& var = table.variables[static_cast<std::size_t>(variable)];
        return asp_label(var, var.values[static_cast<std::size_t>(value)], stub, upper);
    }
};

void write_title_and_headings(fragment& f, bool one_column) {
    html_writer& w = f.w;
    w.raw(table_open);
    w.raw("\r\n<tr>\r\n");
    w.raw(title_open);
    w.number(f.span);
    w.raw(attribute_end);
    // The title lines share the one cell.
    for (const std::string& line : shown_title(f.table)) {
        // Each escaped title line is followed by a space, so the lines read as one run of text in
        // the single cell.
        w.text(line);
        w.raw(" ");
    }
    w.close_cell();
    w.raw("</th>\r\n</tr>\r\n");
    const std::vector<heading_level> levels = heading_levels(f.table);
    for (std::size_t h = 0; h < levels.size(); ++h) {
        const heading_level& level = levels[h];
        w.raw("<tr>");
        // Only the first heading row carries the corner cell. Its rowspan covers every heading
        // row, and its width of one column or one per STUB variable matches span.
        if (h == 0) {
            w.raw("\r\n");
            w.raw(head_open);
            w.raw("first");
            w.raw(colspan_is);
            w.number(one_column ? 1 : f.stubs);
            w.raw(rowspan_is);
            w.number(static_cast<std::int64_t>(levels.size()));
            w.raw(attribute_end);
            w.raw("&nbsp;</th>\r\n");
        }
        // A single heading row is classed first; with two rows the second is last; only rows in
        // between get mid.
        const std::string_view place = h == 0 ? "first" : h + 1 < levels.size() ? "mid" : "last";
        const zt_variable& var = f.table.variables[static_cast<std::size_t>(level.variable)];
        // Each heading row repeats the variable's values level.repeat times, each cell spanning
        // level.stride columns.
        for (std::int64_t k = 0; k < level.repeat; ++k) {
            for (std::size_t v = 0; v < var.values.size(); ++v) {
                w.raw(head_open);
                w.raw(place);
                w.raw(colspan_is);
                w.number(level.stride);
                w.raw(attribute_end);
                w.closed_text(f.label(level.variable, static_cast<int>(v), false));
                w.raw("</th>\r\n");
            }
        }
        w.raw("</tr>\r\n");
    }
}

// The cells of one row by the cell rule; false when the input ran out.
bool write_row_cells(fragment& f) {
    for (std::int64_t k = 0; k < f.columns; ++k) {
        // Stops at the first cell the input lacks; the cells already written stay, and the caller
        // still closes the row.
        if (!next_cell(f.run, f.cell)) return false;
        f.w.raw("<td nowrap>");
        write_cell(f.run, f.w.out, f.cell);
        f.w.raw("</td>");
    }
    return true;
}

void asp_row_nostub(fragment& f, bool& whole) {
    // A table without STUB variables gets one row: an empty stub cell, then the cells.
    f.w.raw("<tr><td></td>");
    whole = write_row_cells(f);
    f.w.raw("</tr>\r\n");
}

// The stub cell's class: stub, its level from 1 and, where it shows, the
// hierarchy suffix.
void stub_class(fragment& f, int level, int value, bool stubtype_one) {
    f.w.raw(stub_open);
    f.w.number(level + 1);
    // level, the stub position, is compared with the hierarchy's variable index. When they are
    // equal, the value's suffix is recomputed; with stubtype 1, deeper levels repeat the suffix
    // last set.
    if (level == f.hierarchy.variable) {
        f.hierarchy.set(value);
        f.w.raw(f.hierarchy.suffix);
    } else if (f.hierarchy.variable != no_index && level > f.hierarchy.variable && stubtype_one) {
        f.w.raw(f.hierarchy.suffix);
    }
}

void asp_rows(fragment& f, bool& whole) {
    const bool stubtype_one = f.o.stubtype == 1;
    walk_stub_rows(f.table, [&](const stub_row& row) {
        for (int l = row.first_start; l < f.stubs; ++l) {
            const stub_level& level = row.levels[static_cast<std::size_t>(l)];
            const bool last = l == f.stubs - 1;
            // In the spanning form, level 0 always opens a row, and an inner level opens one only
            // when its value is not 0. A lone STUB variable opens a row at every value. With
            // stubtype 1 every level opens a row.
            if (stubtype_one || (!last && (l == 0 || level.value != 0)) ||
                (last && (level.value != 0 || f.stubs == 1))) {
                f.w.raw("<tr>\r\n");
            }
            stub_class(f, l, level.value, stubtype_one);
            // With stubtype 1, outer levels get rowspan 1 and a row of their own, padded with span
            // - 1 empty cells, and the last level's cell starts the data row. Otherwise outer
            // labels span level.span rows.
            if (stubtype_one) {
                f.w.raw(last ? class_end : one_row);
                f.w.raw(">");
            } else if (!last) {
                f.w.raw(rowspan_is);
                f.w.number(level.span);
                f.w.raw(attribute_end);
            } else {
                f.w.raw(attribute_end);
            }
            f.w.closed_text(f.label(l, level.value, true));
            f.w.raw("</td>\r\n");
            if (!last && stubtype_one) {
                for (std::int64_t k = 1; k < f.span; ++k) f.w.raw("<td>&nbsp;</td>");
                f.w.raw("\r\n</tr>\r\n");
            }
        }
        // The callback returns whole, which is false once the input ran out mid-row.
        whole = write_row_cells(f);
        f.w.raw("\r\n</tr>\r\n");
        return whole;
    });
}

// One cell of a row that may be left out: "%.*f" at the cell's shown
// decimals (no rounding rule), a decimal comma, thousands separators; a
// marker as its symbol; the data-note marker after either.
void zero_row_cell(fragment& f, double v, std::string& row, row_content& content) {
    // The cell is appended to row rather than written, because the whole row may still be dropped.
    // cell_index counts every cell, markers included, and selects the cell's decimals and
    // data-note marker.
    export_state& ex = f.run.state;
    const std::int64_t k = ex.cell_index;
    row += "<td nowrap>";
    if (is_exact_marker(v)) {
        (v == nil_marker ? content.nil : content.dots) = true;
        html_cell_text(symbol_text(ex.export_symbols, v), row);
    } else {
        content.numbers = true;
        content.nonzero = content.nonzero || v != 0;
        // The cell sits at row k / h and column k % h. Keeping h at least 1 keeps the division
        // defined when there are no heading cells.
        const std::int64_t h = f.columns > 0 ? f.columns : 1;
        const int shown = shown_decimals(ex.precision, k / h, k % h);
        char digits[400];
        // Fixed notation at the shown decimals, e.g. 1234.5 at 2 gives "1234.50".
        const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, shown);
        std::string_view number(digits, static_cast<std::size_t>(r.ptr - digits));
        const bool comma = !f.o.decimalpoint.empty() && f.o.decimalpoint[0] == ',';
        // The point is swapped inside the buffer, which the view number shares; with 0 decimals
        // there is no point to swap. The same character is passed to group_thousands.
        if (comma && shown > 0) {
            if (char* dot = std::find(digits, r.ptr, '.'); dot != r.ptr) *dot = ',';
        }
        std::string& grouped = f.run.rule.grouped;
        group_thousands(number, comma ? "," : ".", f.o.thousand, grouped);
        row += grouped;
    }
    // The marker is looked up at k, the index before the increment below.
    if (f.run.rule.markers > 0) html_cell_text(datanote_marker(ex, k), row);
    row += "</td>";
    ++ex.cell_index;
}

void asp_rows_nozero(fragment& f, bool& whole) {
    // The label rows of the outer levels wait for the first row below them
    // that is written; one that none follows is dropped.
    std::vector<std::string> waiting(static_cast<std::size_t>(f.stubs));
    // held[l] marks that waiting[l] holds a label row not yet written. A newer label at level l
    // overwrites it, which is how a group with no kept row loses its label.
    std::vector<bool> held(static_cast<std::size_t>(f.stubs), false);
    std::string row;
    walk_stub_rows(f.table, [&](const stub_row& r) {
        for (int l = r.first_start; l < f.stubs; ++l) {
            const stub_level& level = r.levels[static_cast<std::size_t>(l)];
            const bool last = l == f.stubs - 1;
            // Outer levels build a complete row of their own, with rowspan 1 and span - 1 filler
            // cells. The last level's label starts row, and that assignment discards the previous
            // row. No hierarchy suffix is written in this form.
            std::string& text = last ? row : waiting[static_cast<std::size_t>(l)];
            text = "<tr>\r\n";
            text += stub_open;
            text += std::to_string(l + 1);
            text += last ? class_end : one_row;
            text += ">";
            html_cell_text(f.label(l, level.value, true), text);
            text += "</td>\r\n";
            if (!last) {
                for (std::int64_t k = 1; k < f.span; ++k) text += "<td>&nbsp;</td>";
                text += "\r\n</tr>\r\n";
                held[static_cast<std::size_t>(l)] = true;
            }
        }
        row_content content;
        for (std::int64_t k = 0; k < f.columns; ++k) {
            // On a short input the partly built row is never written.
            if (!next_cell(f.run, f.cell)) {
                whole = false;
                return false;
            }
            zero_row_cell(f, f.cell.value, row, content);
        }
        row += "\r\n</tr>\r\n";
        if (content.kept(f.o.nozero)) {
            // Held labels are written outermost first, just ahead of the first kept row below
            // them. Later kept rows of the same group find them cleared.
            for (int l = 0; l + 1 < f.stubs; ++l) {
                if (!held[static_cast<std::size_t>(l)]) continue;
                f.w.raw(waiting[static_cast<std::size_t>(l)]);
                held[static_cast<std::size_t>(l)] = false;
            }
            f.w.raw(row);
        }
        return true;
    });
}

int write_fragment(export_run& r, const asp_options& o) {
    const zt_table& table = *r.table;
    fragment f{r, o, table, html_writer{*r.output}};
    f.stubs = stub_count(table);
    f.columns = heading_cells(table);
    // Only a first character of '1' turns capitals on; an empty string keeps them off.
    f.upper = !o.uppercase.empty() && o.uppercase[0] == '1';
    f.hierarchy = hierarchy_of(table);
    // Rows left out by nozero, and a table without STUB variables, have
    // one stub column whatever the stubtype: the title and the corner
    // span as many columns as their rows hold.
    const bool one_column = o.stubtype == 1 || o.nozero != 0 || f.stubs == 0;
    // Example: 4 heading cells and 2 STUB variables give span 6 in the spanning form and 5 with
    // one stub column.
    f.span = one_column ? f.columns + 1 : f.columns + f.stubs;
    write_title_and_headings(f, one_column);

    // zero_row_cell reads and advances cell_index, so it starts at 0 for the rows and is reset
    // again after the notes.
    r.state.cell_index = 0;
    bool whole = true;
    if (f.stubs == 0) {
        asp_row_nostub(f, whole);
    } else if (o.nozero != 0) {
        asp_rows_nozero(f, whole);
    } else {
        asp_rows(f, whole);
    }
    // A short input returns before the table is closed or any note is written.
    if (!whole) return export_code::short_input;

    // completeinfo 9 closes the table and puts the ASP notes block after it. From 1 up, footnote
    // items are written at width span, and their row is closed only when some were written. Below
    // 1, no notes are written.
    if (o.completeinfo == 9) {
        f.w.raw("</table>\r\n");
        write_asp_notes(f.w, table, o.guilang);
    } else {
        const int n = o.completeinfo >= 1 ? write_footnote_items(f.w, table, o.completeinfo, f.span) : 0;
        if (n > 0) f.w.raw("\r\n</td>\r\n</tr>\r\n");
        f.w.raw("</table>\r\n");
    }
    r.state.cell_index = 0;
    return export_code::ok;
}

// The reader's language for this call only.
struct language_scope {
    // Saved at construction and put back by the destructor on any return from run_asp, so the
    // override lasts for this call only.
    std::string saved = core_globals().lang_suffix;
    ~language_scope() { core_globals().lang_suffix = saved; }
};

int run_asp(const asp_options& o) {
    // The reader keeps at most 3 characters of a language code.
    if (o.ztlang.size() > 3) return export_code::language_too_long;
    language_scope language;
    // An empty ztlang keeps the current language suffix.
    if (!o.ztlang.empty()) core_globals().lang_suffix = o.ztlang;
    export_request request(o);
    // Symbol cells get data-note markers too, and cell text is escaped by html_cell_text.
    request.form = {.marks_symbols = true, .escape = html_cell_text};
    export_body body;
    // The lambda holds o by reference and is used only during run_export's call.
    body.write = [&o](export_run& r) { return write_fragment(r, o); };
    return run_export(asp_road, request, body);
}

using k = key_read;
using s = step_read;
constexpr arg_type number = arg_type::number;
constexpr arg_type text = arg_type::text;

}  // namespace

int asp_fragment(const asp_options& o) {
    // run_asp runs inside export_guarded, whose result is returned.
    return export_guarded([&] { return run_asp(o); });
}

namespace {

// Rows stand in AspConv's parameter order. Each gives the argument's name and type, where a keyed
// input reads it, where a step reads it, and the asp_options member it fills.
constexpr option_row<asp_options> asp_args[] = {
    {{"in", text, {k::infile}, {s::infile}}, &asp_options::in},
    {{"out", text, {k::outfile}, {s::outfile}}, &asp_options::out},
    {{"stubtype", number, {k::setting, "Data", "stubtype"}, {s::option, "<stubtype"}}, &asp_options::stubtype},
    {{"symbols", text, {k::symbols}, {s::symbols}}, &asp_options::symbols},
    {{"decimalpoint", text, {k::decimal_point}, {s::option, "<decimalpoint"}}, &asp_options::decimalpoint},
    {{"thousand", number, {k::setting, "Data", "thousand"}, {s::option, "<thousand"}}, &asp_options::thousand},
    {{"doublecolumn", number, {k::setting, "Data", "doublecolumn"}, {s::option, "<doublecolumn"}},
     &asp_options::doublecolumn},
    {{"completeinfo", number, {k::setting, "Data", "completeinfo"}, {s::option, "<completeinfo"}},
     &asp_options::completeinfo},
    {{"nozero", number, {k::setting, "Data", "nozero"}, {s::option, "<nozero"}}, &asp_options::nozero},
    {{"ztlang", text, {k::text, "Query", "ztlang", 10}, {s::language}}, &asp_options::ztlang},
    {{"guilang", text, {k::text, "Query", "guilang", 10}, {s::option, "<guilanguage"}}, &asp_options::guilang},
    {{"uppercase", text, {k::text, "Query", "Uppercase", 10}, {s::option, "<uppercase"}}, &asp_options::uppercase},
    {{"rounding", number, {k::rounding}, {s::rounding}}, &asp_options::rounding},
    {{"noteplace", number, {k::number, "Data", "datanoteoptplace", 10}, {s::option, "<datanoteoption"}},
     &asp_options::noteplace},
};

}  // namespace

extern "C" int AspConv(const char* in, const char* out, int stubtype, const char* symbols,
                       const char* decimalpoint, int thousand, int doublecolumn, int completeinfo, int nozero,
                       const char* ztlang, const char* guilang, const char* Uppercase, int rounding, int noteplace) {
    // Hands the raw parameters, in order, to c_entry together with the argument rows and
    // asp_fragment.
    return c_entry<asp_args, asp_fragment>(in, out, stubtype, symbols, decimalpoint, thousand, doublecolumn,
                                           completeinfo, nozero, ztlang, guilang, Uppercase, rounding, noteplace);
}

// Registers the export as AspConv, reached as both the function and the step asp.
const export_registration asp_registration = row_registration<asp_args, asp_fragment, AspConv>({
    .export_name = "AspConv",
    .functions = {"asp"},
    .steps = {"asp"},
});
