/*
 * Writes a whole HTML page for a table while its data cells stream in: a title row, the heading
 * rows, the stub and data rows, then one row that holds every note. The label_rows layout gives
 * each stub label a row of its own, with the data cells in the row of the last label. The
 * row_spans layout puts the labels in the data row and uses ROWSPAN for the outer levels. htmkonv
 * and htmkonv2 map their C arguments through html_args and run the page in one layout each, and
 * run_html_page picks the matching road and sets html_cell_text as the cell escape.
 */
#include "exports/html/html_pages.h"

#include <new>
#include <string>

#include "core/format/notetext.h"
#include "core/format/titles.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/html/html_road.h"
#include "exports/html/html_text.h"

namespace {

// One road per layout, picked in run_html_page.
constexpr export_road htmkonv_road = html_road("htmkonv");
constexpr export_road htmkonv2_road = html_road("htmkonv2");

// One text list in the cell that all notes share: list n opens the cell
// (n = 1) or follows the lists before it (n above 1) after a break; the
// title lines of the title row (n = 0) stand alone.
void html_notes(html_writer& w, const text_list& lines, int n, std::int64_t span) {
    if (n == 1) {
        w.raw("<TD COLSPAN=");
        w.number(span);
        w.raw(">");
    } else if (n > 1) {
        w.raw("<BR>\r\n");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines within one list are parted by <BR> and a line end, and no break follows the last
        // line.
        if (i > 0) w.raw("<BR>\r\n");
        w.line(lines[i]);
    }
}

// The TITLE of the page: the title lines joined by a blank, without
// markup (the element holds text alone); a trailing "#" (a forced break)
// gives way to the blank.
std::string plain_title(const text_list& title) {
    std::string text;
    for (std::size_t i = 0; i < title.size(); ++i) {
        std::string_view line = title[i];
        // The title lines "A#" and "B" give the TITLE "A B".
        if (!line.empty() && line.back() == '#') line.remove_suffix(1);
        if (i > 0) text += ' ';
        html_plain_text(line, text);
    }
    return text;
}

// The H cells of one row, as they stream; false when the input ran out.
bool html_cells(export_run& r, html_writer& w, std::int64_t cells, export_cell& cell) {
    for (std::int64_t k = 0; k < cells; ++k) {
        // When the input runs out, the row stops at the missing cell without writing its td, and
        // the caller reports short input.
        if (!next_cell(r, cell)) return false;
        w.raw("<td nowrap>");
        write_cell(r, w.out, cell);
        w.raw("</td>");
    }
    return true;
}

int write_page(export_run& r, html_stub_layout layout) {
    const zt_table& t = *r.table;
    html_writer w{*r.output};
    const int stubs = stub_count(t);
    const std::int64_t columns = heading_cells(t);
    // label_rows stacks the stub labels in one column, while row_spans gives each stub its own
    // column: 6 heading cells and 2 stubs give a span of 7 or 8.
    const std::int64_t span = layout == html_stub_layout::label_rows ? columns + (stubs > 0 ? 1 : 0)
                                                                     : columns + stubs;
    const text_list& title = shown_title(t);

    w.raw("<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN'><HTML>\r\n<HEAD>\r\n"
          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n<TITLE>");
    w.raw(plain_title(title));
    w.raw("</TITLE>\r\n</HEAD>\r\n<BODY>\r\n");
    // Only the row_spans layout gets a border.
    w.raw(layout == html_stub_layout::label_rows ? "<TABLE>\r\n" : "<TABLE BORDER>\r\n");
    w.raw("<TR ALIGN=LEFT>\r\n<TH COLSPAN=");
    w.number(span);
    w.raw(">");
    // n = 0 opens no TD, so the title lines sit inside the TH.
    html_notes(w, title, 0, span);
    w.close_cell();
    w.raw("</TH>\r\n</TR>\r\n");

    // After the blank corner over the stub columns, each value of the level's variable is repeated
    // level.repeat times, each time spanning level.stride columns: repeat 2, 3 values and stride 4
    // give 6 header cells of 4 columns each.
    for (const heading_level& level : heading_levels(t)) {
        w.raw("<TR ALIGN=LEFT>\r\n");
        if (stubs > 0) {
            if (layout == html_stub_layout::label_rows) {
                w.raw("<TH> </TH>\r\n");
            } else {
                w.raw("<TH COLSPAN=");
                w.number(stubs);
                w.raw("> </TH>\r\n");
            }
        }
        const zt_variable& var = t.variables[static_cast<std::size_t>(level.variable)];
        for (std::int64_t k = 0; k < level.repeat; ++k) {
            for (const zt_value& value : var.values) {
                w.raw("<TH VALIGN=TOP COLSPAN=");
                w.number(level.stride);
                w.raw(">");
                w.closed_text(value.text);
                w.raw("</TH>\r\n");
            }
        }
        w.raw("</TR>\r\n");
    }

    // The cell index restarts at 0 before the data cells are read, and it is reset again when the
    // page ends.
    r.state.cell_index = 0;
    export_cell cell;
    bool whole = true;
    // A table without stubs has a single data row that holds every heading column.
    if (stubs == 0) {
        w.raw("<TR ALIGN=RIGHT>\r\n");
        whole = html_cells(r, w, columns, cell);
        w.raw("</TR>\r\n");
    } else {
        walk_stub_rows(t, [&](const stub_row& row) {
            if (layout == html_stub_layout::row_spans) w.raw("<TR ALIGN=RIGHT>\r\n");
            // Only the stub levels from row.first_start on write a label in this row.
            for (int l = row.first_start; l < stubs; ++l) {
                const stub_level& level = row.levels[static_cast<std::size_t>(l)];
                const bool last = l == stubs - 1;
                // In label_rows, each label opens its own row, and every label but the last closes
                // that row at once, so the last label shares its row with the data cells.
                if (layout == html_stub_layout::label_rows) {
                    w.raw("<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT VALIGN=TOP>");
                } else if (!last) {
                    w.raw("<TH ALIGN=LEFT VALIGN=TOP ROWSPAN=");
                    w.number(level.span);
                    w.raw(">");
                } else {
                    w.raw("<TH ALIGN=LEFT>");
                }
                w.closed_text(
                    t.variables[static_cast<std::size_t>(l)].values[static_cast<std::size_t>(level.value)].text);
                w.raw("</TH>\r\n");
                if (layout == html_stub_layout::label_rows && !last) w.raw("</TR>\r\n");
            }
            whole = html_cells(r, w, columns, cell);
            w.raw("</TR>\r\n");
            // whole carries a failure out to the check after the walk.
            return whole;
        });
    }
    // On short input, the page is left without its note row and closing tags.
    if (!whole) return export_code::short_input;

    // Every note shares the one cell of the last row; a table without notes
    // has no such row.
    int n = 0;
    walk_note_blocks(t, [&](const note_block& b) {
        if (++n == 1) w.raw("<TR ALIGN=LEFT>\r\n");
        if (b.lines != nullptr) {
            html_notes(w, *b.lines, n, span);
        } else {
            // A block without lines has a single text, which join_wrap turns into lines first.
            html_notes(w, join_wrap(text_list{*b.text}, 1000), n, span);
        }
    });
    if (n > 0) {
        // Markup left open by the notes is closed before the shared TD ends.
        w.close_cell();
        w.raw("\r\n</TD>\r\n</TR>\r\n");
    }
    w.raw("</TABLE>\r\n</BODY>\r\n</HTML>");
    r.state.cell_index = 0;
    return export_code::ok;
}

int run_html_page(const html_options& o, html_stub_layout layout) {
    export_request request(o);
    request.form.escape = html_cell_text;
    export_body body;
    body.write = [layout](export_run& r) { return write_page(r, layout); };
    return run_export(layout == html_stub_layout::label_rows ? htmkonv_road : htmkonv2_road, request, body);
}

using k = key_read;
using s = step_read;

}  // namespace

int html_page(const html_options& o, html_stub_layout layout) {
    // The whole run of the page goes through export_guarded, which returns the result code.
    return export_guarded([&] { return run_html_page(o, layout); });
}

namespace {

// zenrun passes the placement 0: the marker after the number.
constexpr option_row<html_options> html_args[] = {
    {{"in", arg_type::text, {k::infile}, {s::infile}}, &html_options::in},
    {{"out", arg_type::text, {k::outfile}, {s::outfile}}, &html_options::out},
    {{"symbols", arg_type::text, {k::symbols}, {s::symbols}}, &html_options::symbols},
    {{"rounding", arg_type::number, {k::rounding}, {s::rounding}}, &html_options::rounding},
    {{"noteplace", arg_type::number, {k::zero}, {s::fixed, {}, {}, "0"}}, &html_options::noteplace},
};

template <html_stub_layout layout>
int page_of(const html_options& o) {
    return html_page(o, layout);
}

}  // namespace

// The label_rows entry; its arguments are mapped through html_args.
extern "C" int htmkonv(const char* in, const char* out, const char* symbols, int rounding, int noteplace) {
    return c_entry<html_args, page_of<html_stub_layout::label_rows>>(in, out, symbols, rounding, noteplace);
}

// The row_spans entry, which differs from htmkonv only in its layout.
extern "C" int htmkonv2(const char* in, const char* out, const char* symbols, int rounding, int noteplace) {
    return c_entry<html_args, page_of<html_stub_layout::row_spans>>(in, out, symbols, rounding, noteplace);
}

// Registers htmkonv under the function and step name html1.
const export_registration html1_registration = row_registration<html_args, page_of<html_stub_layout::label_rows>, htmkonv>({
    .export_name = "htmkonv",
    .functions = {"html1"},
    .steps = {"html1"},
});

// Registers htmkonv2 under the function and step name html2.
const export_registration html2_registration = row_registration<html_args, page_of<html_stub_layout::row_spans>, htmkonv2>({
    .export_name = "htmkonv2",
    .functions = {"html2"},
    .steps = {"html2"},
});
