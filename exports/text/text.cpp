#include "exports/text/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "core/reader/datablock.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/text/text_layout.h"
#include "platform/codepage.h"

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr char form_feed = '\f';

// The data-note marker of a number cell takes at most this many columns
// beside the number.
constexpr int marker_room = 4;

// A page line holds at most this many characters.
constexpr std::int64_t max_page_width = 32767;

// The cells of the rows as the pages take them: from memory, or read again
// from the input in file order. A row read from the input is held while a
// later column page of its block still shows it, so that only the rows of
// one block are ever held (one row when every column fits one page).
class text_args {
public:
    void from_memory(const double* cells, std::int64_t columns) {
        memory_ = cells;
        columns_ = columns;
    }
    // With hold_block the rows of a block are held: at most block_rows.
    void from_input(platform::stream& in, std::int64_t cells, std::int64_t columns, bool hold_block,
                    std::int64_t block_rows) {
        reader_.emplace(in, cells);
        columns_ = columns;
        hold_ = hold_block;
        if (hold_) cells_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(block_rows, 1) * columns));
    }
    // The cells of row r (rows come in ascending order within a block,
    // blocks in ascending order); null when the input ended before them.
    const double* row(std::int64_t r) {
        if (memory_ != nullptr) return memory_ + r * columns_;
        if (r >= first_ && r < first_ + held_) return held_cells(r);
        if (r != first_ + held_) return nullptr;
        if (!hold_) {
            first_ = r;
            held_ = 0;
        }
        const auto n = static_cast<std::size_t>(columns_);
        const std::size_t at = static_cast<std::size_t>(held_) * n;
        cells_.resize(at + n);
        for (std::size_t k = 0; k < n;) {
            if (part_.empty() && (part_ = reader_->next()).empty()) return nullptr;
            const std::size_t take = std::min(n - k, part_.size());
            std::copy_n(part_.begin(), take, cells_.begin() + static_cast<std::ptrdiff_t>(at + k));
            part_ = part_.subspan(take);
            k += take;
        }
        ++held_;
        return held_cells(r);
    }
    // A new block starts at first_row: the rows before it are done.
    void start_block(std::int64_t first_row) {
        if (memory_ != nullptr || first_row <= first_) return;
        const std::int64_t drop = std::min(first_row - first_, held_);
        cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(drop * columns_));
        held_ -= drop;
        first_ = first_row;
    }
    // 0, or the loader's code for input that ended early.
    int code() const { return reader_ ? load_status_code(reader_->status()) : 0; }

private:
    const double* held_cells(std::int64_t r) { return cells_.data() + (r - first_) * columns_; }

    const double* memory_ = nullptr;
    std::optional<cell_reader> reader_;
    std::span<const double> part_;
    std::vector<double> cells_;
    std::int64_t columns_ = 1, first_ = 0, held_ = 0;
    bool hold_ = false;
};

// How the cells of the pages are written.
struct text_cells {
    const export_state* state = nullptr;  // the markers of the cells
    cell_rule rule;       // the frame's cell rule; symbols are all that is no number
    int shown = 0;        // the decimals of the number field
    std::string padded;   // scratch: a symbol with the blanks of the decimals
};

// The widest cell of the pages as it is written, found in the pass that
// measures the cells: per sign and shown decimals the number largest in
// size (its text is the longest of its kind: rounding, grouping and the
// sign only grow with the size), and per symbol slot the most decimals its
// cells stand beside. Only those few are formatted, once the rule is known.
struct written_widths {
    static constexpr int kinds = 16;  // shown decimals 0 to 15
    static constexpr double none = -1;
    std::array<double, kinds> positive{}, negative{};  // sizes; none: no such cell
    std::array<int, 8> symbol_decimals{};              // -1: no such cell
    std::vector<unsigned char> column_decimals;        // per heading column
    std::vector<unsigned char> row_decimals;           // per stub row; empty: rows add nothing
    int uniform = -1;  // the decimals of every cell, when all cells show the same
    std::int64_t columns = 1;
    std::int64_t cell = 0;  // the running number of the next cell

    void start(const zt_table& table) {
        positive.fill(none);
        negative.fill(none);
        symbol_decimals.fill(-1);
        cell = 0;
        columns = std::max<std::int64_t>(heading_cells(table), 1);
        precision_strings precision;
        precision_map(table, precision);
        auto digits = [](const std::string& from, std::vector<unsigned char>& to) {
            to.resize(from.size());
            for (std::size_t i = 0; i < from.size(); ++i) {
                to[i] = static_cast<unsigned char>(std::clamp(static_cast<signed char>(from[i]) - '0', 0, kinds - 1));
            }
        };
        digits(precision.column_decimals, column_decimals);
        digits(precision.row_decimals, row_decimals);
        column_decimals.resize(static_cast<std::size_t>(columns), 0);
        const unsigned char first = column_decimals.front();
        const bool same = std::all_of(column_decimals.begin(), column_decimals.end(),
                                      [first](unsigned char d) { return d == first; }) &&
                          std::all_of(row_decimals.begin(), row_decimals.end(),
                                      [first](unsigned char d) { return d <= first; });
        uniform = same ? first : -1;
    }

    void take_symbol(double v, int shown) {
        int& d = symbol_decimals[static_cast<std::size_t>(symbol_slot(v) - 1)];
        d = std::max(d, shown);
    }

    void add(std::span<const double> cells) {
        if (uniform >= 0) {
            const auto k = static_cast<std::size_t>(uniform);
            double pos = positive[k], neg = negative[k];
            for (const double v : cells) {
                if (!is_number_cell(v)) {
                    take_symbol(v, uniform);
                } else if (std::signbit(v)) {
                    neg = std::max(neg, -v);
                } else {
                    pos = std::max(pos, v);
                }
            }
            positive[k] = pos;
            negative[k] = neg;
            cell += static_cast<std::int64_t>(cells.size());
            return;
        }
        for (std::size_t i = 0; i < cells.size();) {
            const std::int64_t row = cell / columns;
            const std::int64_t column = cell % columns;
            const int row_shown = static_cast<std::size_t>(row) < row_decimals.size()
                                      ? row_decimals[static_cast<std::size_t>(row)]
                                      : 0;
            const std::size_t n = std::min(cells.size() - i, static_cast<std::size_t>(columns - column));
            for (std::size_t j = 0; j < n; ++j) {
                const double v = cells[i + j];
                const int shown = std::max<int>(column_decimals[static_cast<std::size_t>(column) + j], row_shown);
                if (!is_number_cell(v)) {
                    take_symbol(v, shown);
                } else if (std::signbit(v)) {
                    negative[static_cast<std::size_t>(shown)] = std::max(negative[static_cast<std::size_t>(shown)], -v);
                } else {
                    positive[static_cast<std::size_t>(shown)] = std::max(positive[static_cast<std::size_t>(shown)], v);
                }
            }
            i += n;
            cell += static_cast<std::int64_t>(n);
        }
    }

    // The number field as the layout measures it: 1 + the digits of the
    // largest number in size.
    int digits() const {
        digit_measure m;
        for (int k = 0; k < kinds; ++k) {
            const double sizes[] = {positive[static_cast<std::size_t>(k)], negative[static_cast<std::size_t>(k)]};
            for (const double a : sizes) {
                if (a != none) m.add({&a, 1});
            }
        }
        return m.digits();
    }

    // The widest cell text by the rule: a number with its sign, digits,
    // separators and decimals; a symbol with the blanks of its decimals.
    std::int64_t widest(const cell_rule& rule) const {
        cell_rule r = rule;
        precision_strings shown;
        r.precision = &shown;
        char text[cell_grouped_room];
        std::int64_t widest = 0;
        for (int k = 0; k < kinds; ++k) {
            shown.column_decimals.assign(1, static_cast<char>('0' + k));
            const double a = positive[static_cast<std::size_t>(k)];
            const double b = negative[static_cast<std::size_t>(k)];
            if (a != none) widest = std::max<std::int64_t>(widest, number_chars(r, 0, 0, a, text));
            if (b != none) widest = std::max<std::int64_t>(widest, number_chars(r, 0, 0, -b, text));
        }
        for (std::size_t slot = 0; slot < symbol_decimals.size(); ++slot) {
            const int d = symbol_decimals[slot];
            if (d < 0) continue;
            const auto width = static_cast<std::int64_t>((*rule.symbols)[slot].size());
            widest = std::max<std::int64_t>(widest, width + (d > 0 ? d + 1 : 0));
        }
        return widest;
    }
};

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

// One cell of a data line, right-aligned in its column. A symbol cell (a
// marker, the nil value, or no number at all) stands where the integer
// digits of the numbers stand. With data-note markers every cell keeps its
// c columns: after the number (placement 0) the marker has its room, before
// it (placement 1) and alone (other placements) it takes from the blanks.
void write_text_cell(text_layout& layout, const text_options& o, text_cells& cells, double v, std::int64_t row,
                     std::int64_t column) {
    platform::stream& out = *layout.out;
    cell_rule& rule = cells.rule;
    if (rule.markers == 0 && (o.noteplace == 0 || o.noteplace == 1) && !is_symbol_cell(rule, v)) {
        // Nearly every cell: a number without a marker, right-aligned,
        // written at once.
        constexpr std::size_t lead_room = 64;
        char line[lead_room + cell_grouped_room];
        char* const text = line + lead_room;
        const auto width = static_cast<std::int64_t>(number_chars(rule, row, column, v, text));
        const std::int64_t lead = layout.column_chars - width;
        if (lead <= static_cast<std::int64_t>(lead_room)) {
            char* const first = text - std::max<std::int64_t>(lead, 0);
            std::memset(first, ' ', static_cast<std::size_t>(text - first));
            out.write(std::string_view(first, static_cast<std::size_t>(text + width - first)));
        } else {
            write_blanks(out, lead);
            out.write(std::string_view(text, static_cast<std::size_t>(width)));
        }
        return;
    }
    const std::int64_t cell = row * layout.columns + column;
    // The cell's text is made first and measured as it is written, so that
    // it fills its column exactly.
    std::string_view text = cell_text(rule, cell, v);
    const auto width = static_cast<std::int64_t>(text.size());
    // A symbol stands where the integer digits of the numbers stand: the
    // decimals of its row and column follow it as blanks.
    const int shown = is_symbol_cell(rule, v) ? shown_decimals(*rule.precision, row, column) : 0;
    const std::int64_t trailing = shown > 0 ? shown + 1 : 0;
    if (trailing > 0) {
        cells.padded.assign(text);
        cells.padded.append(static_cast<std::size_t>(trailing), ' ');
        text = cells.padded;
    }
    const std::string_view marker = rule.markers > 0 ? datanote_marker(*cells.state, cell) : std::string_view();
    const auto mark = static_cast<std::int64_t>(marker.size());
    if (o.noteplace == 0) {
        const std::int64_t room = rule.markers > 0 ? marker_room : 0;
        write_blanks(out, layout.column_chars - room - width - trailing);
        place(out, text, marker, o.noteplace);
        write_blanks(out, room - mark);
    } else if (o.noteplace == 1) {
        write_blanks(out, layout.column_chars - width - trailing - mark);
        place(out, text, marker, o.noteplace);
    } else {
        write_blanks(out, layout.column_chars - mark);
        place(out, text, marker, o.noteplace);
    }
}

// The pages. Returns 0, page_head_too_tall when a page head leaves no line
// for rows, or the loader's code when the cells read again end early.
int write_pages(text_layout& layout, const text_options& o, text_cells& cells, text_args& cell_rows,
                const zt_table& table, bool continuous, std::int64_t page_width, std::int64_t pagelength) {
    platform::stream& out = *layout.out;
    const std::int64_t rows = stub_cells(table);
    const bool has_stub = stub_count(table) > 0;
    const std::size_t pages = layout.page_ends.size();
    std::int64_t page = 1;
    std::int64_t sub_page = 1;
    std::int64_t row = 0;
    while (row < rows) {
        const std::int64_t first_row = row;
        cell_rows.start_block(first_row);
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
            if (count >= pagelength) return text_code::page_head_too_tall;
            row = first_row;
            while (count < pagelength && row < rows) {
                count += text_stub_labels(layout, table, row, first_row, o.oem);
                if (!has_stub) write_blanks(out, layout.stub_chars);
                const double* line = cell_rows.row(row);
                if (line == nullptr) return cell_rows.code() != 0 ? cell_rows.code() : text_code::file_error;
                for (std::int64_t k = a; k < b; ++k) write_text_cell(layout, o, cells, line[k], row, k);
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
    // The table's NOTEX and NOTE stand on either side of one empty line,
    // there or not.
    bool table_part_ended = false;
    auto end_table_part = [&] {
        if (table_part_ended) return;
        out.write(crlf);
        table_part_ended = true;
    };
    // The label INI, read once for the notes part.
    const platform::side_ini labels(o.textfile);
    std::string nameless;
    int named = no_index;
    walk_note_blocks(table, [&](const note_block& b) {
        switch (b.kind) {
            case note_block_kind::table_notex: notes.lines(*b.lines); return;
            case note_block_kind::table_note:
                end_table_part();
                notes.lines(*b.lines);
                return;
            // Cell notes are listed below with the values they name.
            case note_block_kind::cellnotex:
            case note_block_kind::cellnote: return;
            default: break;
        }
        end_table_part();
        if (!is_mandatory(b.kind) && o.completeinfo < 2) return;
        const zt_variable& var = table.variables[static_cast<std::size_t>(b.variable)];
        if (named != b.variable) {
            if (!var.name && nameless.empty()) nameless = nameless_label(labels);
            notes.heading(var.name ? *var.name : nameless);
            named = b.variable;
        }
        if (b.value != no_index) notes.heading(var.values[static_cast<std::size_t>(b.value)].text);
        notes.lines(*b.lines);
    });
    end_table_part();

    out.write(crlf);
    text_cellnotex_listing(table, out, width, o.marglength, labels, o.oem);
    if (o.completeinfo >= 2) text_cellnote_listing(table, out, width, o.marglength, labels, o.oem);
    if (o.completeinfo >= 3) write_footnote_block(out, table, o.marglength, labels, o.oem);
}

// The text pages on the export road: the cells read twice, once for the
// width of the numbers and again for the pages (held in memory only when
// the input cannot go back), one symbol slot per marker, data-note
// markers, the table's ROUNDING, the output in binary mode; the notes are
// re-flowed to the page width inside the notes part.
constexpr export_road text_road{
    .name = "TextConv",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::measured_twice,
    .symbols = symbols_source::slots,
    .markers = datanote_use::always,
    .table_rounding = true,
    .output_mode = "wb",
    .file_error = text_code::file_error,
};

// The page layout, measured before the output exists.
struct text_pages {
    text_layout layout;
    text_cells cells;
    text_args rows;
    written_widths widths;
    bool continuous = false;
    std::int64_t width = 0;
    std::int64_t pagelength = 0;
};

// The columns a cell needs with the blank that parts it from the cell
// before: its text, where the placement writes it, and the longest
// data-note marker; a marker beyond its room after the number takes the
// blanks of the next cell.
std::int64_t cell_room(const text_pages& p, const text_options& o) {
    const cell_rule& rule = p.cells.rule;
    const std::int64_t body = o.noteplace == 0 || o.noteplace == 1 ? p.widths.widest(rule) : 0;
    std::int64_t marker = 0;
    if (rule.markers > 0) {
        for (const std::string& m : p.cells.state->notes.datanote_markers) {
            marker = std::max<std::int64_t>(marker, static_cast<std::int64_t>(m.size()));
        }
    }
    return body + marker + 1;
}

void measure_pages(text_pages& p, const text_options& o, zt_table& table) {
    text_layout& layout = p.layout;
    apply_doublecolumn(table, o.doublecolumn);
    layout.margin = text_margin(o.marglength);
    layout.columns = heading_cells(table);
    label_widths(layout, table);
    layout.stub_chars = stub_width(layout, table);
    p.cells.shown = max_showdecimals(table);
    std::int64_t n = p.widths.digits();
    if (o.thousand > 0) {
        if (n >= 4 && n < 7) {
            n += 2;
        } else if (n >= 7 && n <= 9) {
            n += 3;
        } else if (n >= 10) {
            n += 4;
        }
    }
    if (p.cells.shown > 0) n += p.cells.shown + 1;
    if (p.cells.rule.markers > 0) n += marker_room;
    // The field measured by digits alone leaves a negative number at its
    // widest, or a long symbol, against the cell before it: every column
    // holds its widest cell, marker and all, and a blank before it.
    n = std::max(n, cell_room(p, o));
    layout.column_chars = column_width(layout, table, n);

    const std::int64_t rows = stub_cells(table);
    std::int64_t width = static_cast<std::int64_t>(o.rowlength) - o.marglength;
    // A page line holds at most max_page_width characters: a longer row
    // length would only push the page number out by that many blanks on
    // every page, hundreds of megabytes for a row length of nine digits.
    width = std::min(width, max_page_width);
    p.continuous = o.rowlength == o.marglength;
    p.pagelength = o.pagelength;
    if (p.continuous) {
        p.pagelength = 4 * rows;
        if (p.pagelength < 25) p.pagelength += 20;
        width = 0;
    }
    if (width > 0 && (layout.stub_chars > width || layout.column_chars + layout.stub_chars + 1 > width)) width = 0;
    if (width <= 0) width = (layout.column_chars + 1) * layout.columns + layout.stub_chars + 1;
    text_page_split(layout, width);
    p.width = width;
}

int run_text_conv(const text_options& o) {
    export_request request(o);
    request.reads = {o.textfile};
    request.form = {.groups_every_number = true, .symbols_from = symbol_cells::below_numbers};

    text_pages pages;
    export_body body;
    body.measure_start = [&](const zt_table& table) { pages.widths.start(table); };
    body.measure = [&](std::span<const double> cells) { pages.widths.add(cells); };
    body.prepare = [&](export_run& r) {
        pages.cells.state = &r.state;
        pages.cells.rule = r.rule;
        measure_pages(pages, o, *r.table);
        return text_code::ok;
    };
    body.write = [&](export_run& r) {
        pages.layout.out = r.output;
        zt_table& table = *r.table;
        if (r.again != nullptr) {
            if (const int code = cells_again(r); code != 0) return code;
            // A block holds fewer rows than its page has lines.
            const std::int64_t block_rows = std::min(pages.pagelength, stub_cells(table));
            pages.rows.from_input(*r.again, r.cell_total, pages.layout.columns, pages.layout.page_ends.size() > 1,
                                  block_rows);
        } else {
            pages.rows.from_memory(r.cells, pages.layout.columns);
        }
        int code = write_pages(pages.layout, o, pages.cells, pages.rows, table, pages.continuous, pages.width,
                               pages.pagelength);
        if (code == text_code::ok && o.completeinfo != 0) {
            write_notes_part(pages.layout, o, table, pages.width, pages.pagelength);
        }
        return code;
    };
    return run_export(text_road, request, body);
}

}  // namespace

int text_conv(text_options o) {
    return export_guarded([&] { return run_text_conv(o); });
}

namespace {
constexpr code_sentence text_code_rows[] = {
    {text_code::file_error, "the input cannot be opened, or the output cannot be created or written"},
    {text_code::page_head_too_tall, "the page head leaves no line of the page for the rows"},
};
}  // namespace

code_table text_code_table() { return text_code_rows; }

const char* text_code_message(int code) { return export_code_message(text_code_rows, code); }

namespace {

using k = key_read;
using s = step_read;
constexpr arg_type number = arg_type::number;

constexpr option_row<text_options> text_args[] = {
    {shared_args::in, &text_options::in},
    {shared_args::out, &text_options::out},
    {{"rowlength", number, {k::setting, "Data", "rowlength"}, {s::option, "<rowlength"}}, &text_options::rowlength},
    {{"pagelength", number, {k::setting, "Data", "pagelength"}, {s::option, "<pagelength"}}, &text_options::pagelength},
    {{"marglength", number, {k::setting, "Data", "marglength"}, {s::option, "<marglength"}}, &text_options::marglength},
    {c_only, &text_options::oem},  // zenrun's pages keep the ANSI texts
    {shared_args::decimalpoint, &text_options::decimalpoint},
    {shared_args::symbols, &text_options::symbols},
    {shared_args::doublecolumn, &text_options::doublecolumn},
    {shared_args::completeinfo, &text_options::completeinfo},
    {shared_args::textfile, &text_options::textfile},
    {shared_args::rounding, &text_options::rounding},
    {{"noteplace", number, {k::number, "Data", "datanoteoptplace", 10}, {s::fixed, {}, {}, "0"}},
     &text_options::noteplace},
    {{"thousand", number, {k::setting, "Data", "thousand"}, {s::option, "<thousand"}}, &text_options::thousand},
};

}  // namespace

extern "C" int TextConv(const char* in, const char* out, int rowlength, int pagelength, int marglength, int oem,
                        const char* decimalpoint, const char* symbols, int doublecolumn, int completeinfo,
                        const char* textfile, int rounding, int noteplace, int thousand) {
    return c_entry<text_args, text_conv, text_code::file_error>(in, out, rowlength, pagelength, marglength, oem,
                                                                decimalpoint, symbols, doublecolumn, completeinfo,
                                                                textfile, rounding, noteplace, thousand);
}

const export_registration text_registration = row_registration<text_args, text_conv, TextConv>({
    .export_name = "TextConv",
    .functions = {"text"},
    .steps = {"text"},
    .codes = text_code_table,
    .file_error = text_code::file_error,
    .reads = label_ini_read,
});
