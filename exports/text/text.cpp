#include "exports/text/text.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "core/format/notetext.h"
#include "core/state.h"
#include "exports/frame/frame.h"
#include "exports/text/text_layout.h"
#include "platform/codepage.h"

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr char form_feed = '\f';

// The data-note marker of a number cell takes at most this many columns
// beside the number.
constexpr int marker_room = 4;

struct text_options {
    int rowlength = 0;
    std::int64_t pagelength = 0;
    int marglength = 0;
    int oem = 0;
    std::string decimalpoint;
    int doublecolumn = 0;
    int completeinfo = 0;
    std::string textfile;
    int rounding = 0;
    int noteplace = 0;
    int thousand = 0;
};

// How the cells of the pages are written.
constexpr std::int64_t max_page_width = 32767;

struct text_cells {
    int decimals = 0;  // the decimals the cells carry, for format_cell
    int shown = 0;     // the decimals of the number field
    int markers = 0;   // data-note marker count; markers are written when above 0
    const std::string* column_decimals = nullptr;  // the precision strings
    const std::string* row_decimals = nullptr;
    std::string number;   // scratch text of a number cell
    std::string grouped;  // the same with thousands separators
};

std::string shown_text(std::string_view text, int oem) {
    return oem == 1 ? platform::to_oem(text) : std::string(text);
}

// Codes shown beside the texts: "code   text" for the values that have a
// code, of every STUB variable (1) or of those with DOUBLECOLUMN=YES (2).
void apply_doublecolumn(zt_table& table, int doublecolumn) {
    if (doublecolumn != 1 && doublecolumn != 2) return;
    const int stubs = stub_count(table);
    for (int v = 0; v < stubs; ++v) {
        zt_variable& var = table.variables[static_cast<std::size_t>(v)];
        if (doublecolumn == 2 && var.double_column != 1) continue;
        for (zt_value& value : var.values) {
            if (value.code && !value.code->empty()) value.text = *value.code + "   " + value.text;
        }
    }
}

// The decimals a cell is printed with: its column's, raised to its row's.
int shown_decimals(const text_cells& cells, std::int64_t row, std::int64_t column) {
    auto digit = [](const std::string& digits, std::int64_t i) {
        if (i < 0 || i >= static_cast<std::int64_t>(digits.size())) return 0;
        return std::clamp(static_cast<signed char>(digits[static_cast<std::size_t>(i)]) - '0', 0, 15);
    };
    int shown = digit(*cells.column_decimals, column);
    if (!cells.row_decimals->empty()) shown = std::max(shown, digit(*cells.row_decimals, row));
    return shown;
}

// One cell of a data line, right-aligned in its column. A symbol cell (a
// marker, the nil value, or no number at all) stands where the integer
// digits of the numbers stand. With data-note markers every cell keeps its
// c columns: after the number (placement 0) the marker has its room, before
// it (placement 1) and alone (other placements) it takes from the blanks.
void write_text_cell(text_layout& layout, const text_options& o, text_cells& cells, const zt_table& table,
                     std::int64_t row, std::int64_t column) {
    platform::stream& out = *layout.out;
    const std::int64_t cell = row * layout.columns + column;
    const double v = table.data[cell];
    // Whatever write_cell writes as a symbol (NaN too) is measured as one.
    const bool symbol = !(v > -9e18) || v == nil_marker;
    // Each cell is measured with the decimals it is printed with, those of
    // its row and column, so that it fills its column exactly.
    const int shown = shown_decimals(cells, row, column);
    // The cell's text is made first and measured as it is written, so that
    // it fills its column exactly.
    std::string_view text;
    if (symbol) {
        text = export_globals().export_symbols[static_cast<std::size_t>(symbol_slot(v) - 1)];
    } else {
        format_cell(row, column, v, cells.number, cells.decimals, o.decimalpoint, o.rounding);
        text = cells.number;
        if (o.thousand > 0) {
            group_thousands(cells.number, o.decimalpoint, o.thousand, cells.grouped);
            text = cells.grouped;
        }
    }
    const auto width = static_cast<std::int64_t>(text.size());
    const std::int64_t trailing = symbol && shown > 0 ? shown + 1 : 0;
    const std::string_view marker = cells.markers > 0 ? datanote_marker(cell) : std::string_view();
    const auto mark = static_cast<std::int64_t>(marker.size());
    auto body = [&] {
        out.write(text);
        write_blanks(out, trailing);
    };
    if (o.noteplace == 0) {
        const std::int64_t room = cells.markers > 0 ? marker_room : 0;
        write_blanks(out, layout.c - room - width - trailing);
        body();
        out.write(marker);
        write_blanks(out, room - mark);
    } else if (o.noteplace == 1) {
        write_blanks(out, layout.c - width - trailing - mark);
        out.write(marker);
        body();
    } else {
        write_blanks(out, layout.c - mark);
        out.write(marker);
    }
}

// The pages. Returns 0, or 7 when a page head leaves no line for rows.
int write_pages(text_layout& layout, const text_options& o, text_cells& cells, const zt_table& table,
                bool continuous, std::int64_t page_width) {
    platform::stream& out = *layout.out;
    const std::int64_t rows = stub_cells(table);
    const bool has_stub = stub_count(table) > 0;
    const std::size_t pages = layout.page_ends.size();
    std::int64_t page = 1;
    std::int64_t sub_page = 1;
    std::int64_t row = 0;
    while (row < rows) {
        const std::int64_t first_row = row;
        for (std::size_t p = 0; p < pages; ++p) {
            const std::int64_t a = p == 0 ? 0 : layout.page_ends[p - 1];
            const std::int64_t b = layout.page_ends[p];
            clear_part_memory(layout, table);
            std::int64_t count = 0;
            if (!continuous) {
                out.write(crlf);
                out.write(layout.margin);
                write_blanks(out, page_width - 14);
                out.write(std::to_string(page));
                out.put('.');
                out.write(std::to_string(sub_page));
                out.write("\r\n\r\n");
                count += 3;
            }
            for (const std::string& line : table.title) {
                out.write(layout.margin);
                out.write(shown_text(line, o.oem));
                out.write(crlf);
                ++count;
            }
            if (continuous) out.put('\t');
            out.write(crlf);
            out.write(layout.margin);
            ++count;
            count += text_heading_lines(layout, table, a, b, o.oem) + 1;
            // A head that fills the page would leave every row unwritten,
            // page after page.
            if (count >= o.pagelength) return text_code::page_head_too_tall;
            row = first_row;
            while (count < o.pagelength && row < rows) {
                count += text_stub_labels(layout, table, row, first_row, o.oem);
                if (!has_stub) write_blanks(out, layout.s);
                for (std::int64_t k = a; k < b; ++k) write_text_cell(layout, o, cells, table, row, k);
                ++count;
                ++row;
            }
            if (p + 1 < pages) {
                ++sub_page;
            } else {
                sub_page = 1;
                ++page;
            }
            if (!continuous) out.put(form_feed);
        }
    }
    return text_code::ok;
}

struct notes_writer {
    text_layout& layout;
    const text_options& o;
    std::int64_t pagelength;
    int count = 0;

    void line(std::string_view text) {
        platform::stream& out = *layout.out;
        if (!text.empty() && text.back() == '#') text.remove_suffix(1);
        out.write(layout.margin);
        out.write(shown_text(text, o.oem));
        out.write(crlf);
        if (++count > pagelength) {
            out.put(form_feed);
            count = 0;
        }
    }
    void lines(const text_list& list) {
        for (const std::string& l : list) line(l);
    }
    void heading(std::string_view name) {
        text_note_heading(layout, name, static_cast<int>(std::min<std::int64_t>(pagelength, INT32_MAX)), count,
                          o.oem);
        layout.out->write(crlf);
    }
};

void write_notes_part(text_layout& layout, const text_options& o, zt_table& table, std::int64_t page_width,
                      std::int64_t pagelength) {
    platform::stream& out = *layout.out;
    const int width = static_cast<int>(std::clamp<std::int64_t>(page_width, 1, INT32_MAX));
    reflow_notes(table, width);
    notes_writer notes{layout, o, pagelength};
    out.write(crlf);
    notes.lines(table.notex);
    out.write(crlf);
    notes.lines(table.note);

    std::string nameless;
    bool nameless_read = false;
    for (const zt_variable& var : table.variables) {
        if (!var.name && !nameless_read) {
            nameless = nameless_label(o.textfile);
            nameless_read = true;
        }
        const std::string& name = var.name ? *var.name : nameless;
        bool named = false;
        auto name_heading = [&] {
            if (named) return;
            notes.heading(name);
            named = true;
        };
        if (!var.notex.empty()) {
            name_heading();
            notes.lines(var.notex);
        }
        if (o.completeinfo >= 2 && !var.note.empty()) {
            name_heading();
            notes.lines(var.note);
        }
        for (const zt_value& value : var.values) {
            if (!value.valuenotex.empty()) {
                name_heading();
                notes.heading(value.text);
                notes.lines(value.valuenotex);
            }
            if (o.completeinfo >= 2 && !value.valuenote.empty()) {
                name_heading();
                notes.heading(value.text);
                notes.lines(value.valuenote);
            }
        }
    }

    out.write(crlf);
    text_cellnotex_listing(table, out, width, o.marglength, o.textfile, o.oem);
    if (o.completeinfo >= 2) text_cellnote_listing(table, out, width, o.marglength, o.textfile, o.oem);
    if (o.completeinfo >= 3) write_footnote_block(out, table, width, o.marglength, o.textfile, o.oem);
}

int text_conv(const std::string& in, const std::string& out_path, text_options o, std::string_view symbols) {
    export_scope scope(out_path);
    export_input input;
    int code = open_export_input(in, out_path, text_code::file_error, input);
    if (code != 0) return code;
    zt_table& table = input.table;
    o.rounding = export_rounding(table, o.rounding);
    code = load_export_cells(table, *input.file);
    input.file.reset();
    if (code != 0) return code;
    if (table.data == nullptr) return text_code::ok;

    fill_export_symbols(table, symbols);
    text_cells cells;
    cells.decimals = prepare_precision(table);
    cells.column_decimals = &export_globals().column_decimals;
    cells.row_decimals = &export_globals().row_decimals;
    code = write_export_datanotes(table, in, out_path, text_code::file_error, cells.markers);
    if (code != 0) return code;

    // The layout, measured before the output exists.
    apply_doublecolumn(table, o.doublecolumn);
    text_layout layout;
    layout.margin = text_margin(o.marglength);
    layout.columns = heading_cells(table);
    label_widths(layout, table);
    layout.s = stub_width(layout, table);
    cells.shown = max_showdecimals(table);
    std::int64_t n = max_digits(table, cell_count(table));
    if (o.thousand > 0) {
        if (n >= 4 && n < 7) {
            n += 2;
        } else if (n >= 7 && n <= 9) {
            n += 3;
        } else if (n >= 10) {
            n += 4;
        }
    }
    if (cells.shown > 0) n += cells.shown + 1;
    if (cells.markers > 0) n += marker_room;
    layout.c = column_width(layout, table, n);

    const std::int64_t rows = stub_cells(table);
    std::int64_t width = static_cast<std::int64_t>(o.rowlength) - o.marglength;
    // A page line holds at most max_page_width characters: a longer row
    // length would only push the page number out by that many blanks on
    // every page, hundreds of megabytes for a row length of nine digits.
    width = std::min(width, max_page_width);
    const bool continuous = o.rowlength == o.marglength;
    if (continuous) {
        o.pagelength = 4 * rows;
        if (o.pagelength < 25) o.pagelength += 20;
        width = 0;
    }
    if (width > 0 && (layout.s > width || layout.c + layout.s + 1 > width)) width = 0;
    if (width <= 0) width = (layout.c + 1) * layout.columns + layout.s + 1;
    text_page_split(layout, width);

    platform::stream_ptr out = create_export_output(out_path, "wb");
    if (!out) return text_code::file_error;
    layout.out = out.get();
    export_globals().cur_file = out.get();

    code = write_pages(layout, o, cells, table, continuous, width);
    if (code == text_code::ok && o.completeinfo != 0) write_notes_part(layout, o, table, width, o.pagelength);
    export_globals().cur_file = nullptr;
    const bool written = out->close();
    if (code == text_code::ok && !written) return text_code::file_error;
    return code;
}

}  // namespace

extern "C" int TextConv(const char* in, const char* out, int rowlength, int pagelength, int marglength, int oem,
                        const char* decimalpoint, const char* symbols, int doublecolumn, int completeinfo,
                        const char* textfile, int rounding, int noteplace, int thousand) {
    if (in == nullptr || out == nullptr) return text_code::file_error;
    try {
        text_options o;
        o.rowlength = rowlength;
        o.pagelength = pagelength;
        o.marglength = marglength;
        o.oem = oem;
        o.decimalpoint = decimalpoint != nullptr ? decimalpoint : "";
        o.doublecolumn = doublecolumn;
        o.completeinfo = completeinfo;
        o.textfile = textfile != nullptr ? textfile : "";
        o.rounding = rounding;
        o.noteplace = noteplace;
        o.thousand = thousand;
        return text_conv(in, out, std::move(o), symbols != nullptr ? symbols : "");
    } catch (const std::bad_alloc&) {
        return text_code::no_memory;
    } catch (...) {
        // Nothing else is thrown on this road but the library's own
        // failures to get memory (lengths beyond what a string can hold).
        return text_code::no_memory;
    }
}
