/*
 * Measures, lays out and writes the parts of the text pages: the width and line count of every
 * variable's labels, the stub and data column widths, the split of the data columns into column
 * pages, the heading lines, the stub labels of each row, the note headings, the cell-note listings
 * and the footnote block. A text_layout carries the state these calls share: the output stream,
 * the margin, the measured widths, the cached label lines and, for partitioned labels, the text
 * and flag last written per stub level plus the last heading text. label_widths must fill
 * layout.variables before the width, heading and stub functions read it, and clear_part_memory
 * resets the remembered part texts.
 */
#include "exports/text/text_layout.h"

#include <cfloat>
#include <cmath>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

// Every line ends in CR LF; after it the callers write the margin, so the next line starts already
// indented.
constexpr std::string_view crlf = "\r\n";

// Code page 1 capitalises through the OEM table below; any other value uses the platform's ANSI
// upper case.
char capital(char c, int oem) {
    auto u = static_cast<unsigned char>(c);
    return static_cast<char>(oem == 1 ? oem_capital(u) : platform::ansi_upper(u));
}

// A note line as the notes show it: without the "#" that forced its break.
std::string_view without_break(std::string_view line) {
    // Only one trailing "#" goes, so "ab##" shows as "ab#".
    if (!line.empty() && line.back() == '#') line.remove_suffix(1);
    return line;
}

// The label lines of every value as written, made once per layout.
void make_label_lines(text_layout& layout, const zt_table& table, int oem) {
    // The cache is kept while the code page matches and there is one entry per variable; otherwise
    // every variable's lines are made again.
    if (layout.label_lines_oem == oem && layout.label_lines.size() == table.variables.size()) return;
    const int stubs = stub_count(table);
    layout.label_lines.assign(table.variables.size(), {});
    std::vector<std::size_t> ends;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        // Stub variables wrap at their write width and heading variables at heading_label_width,
        // the same widths the lines must fit when written.
        const int width = static_cast<int>(v) < stubs ? stub_write_width(static_cast<int>(v)) : heading_label_width;
        auto& values = layout.label_lines[v];
        values.resize(var.values.size());
        for (std::size_t j = 0; j < var.values.size(); ++j) {
            // The text is converted to the output code page before it is split, so the line ends
            // index the converted text.
            std::string text = shown_text(var.values[j].text, oem);
            int longest = 0;
            split_words(text, width, longest, ends);
            std::size_t from = 0;
            for (std::size_t i = 0; i < ends.size(); ++i) {
                std::string line = text.substr(from, ends[i] - from);
                from = ends[i];
                // Only the label's first line is capitalised; a later line drops one leading
                // blank. With width 4, "aaaa  bbbb" splits after offset 5, and the second line "
                // bbbb" becomes "bbbb".
                if (i == 0) {
                    if (!line.empty()) line[0] = capital(line[0], oem);
                } else if (!line.empty() && line[0] == ' ') {
                    line.erase(0, 1);
                }
                values[j].push_back(std::move(line));
            }
        }
    }
    layout.label_lines_oem = oem;
}

// The reference points into layout.label_lines, so it stays valid only until the cache is made
// again with another code page.
const std::vector<std::string>& label_of(text_layout& layout, const zt_table& table, int variable, int value,
                                         int oem) {
    make_label_lines(layout, table, oem);
    return layout.label_lines[static_cast<std::size_t>(variable)][static_cast<std::size_t>(value)];
}

// Writes text while the line holds fewer than limit characters; n counts
// the characters of the line.
void write_limited(platform::stream& out, std::string_view text, int& n, int limit) {
    if (n >= limit) return;
    std::size_t room = static_cast<std::size_t>(limit - n);
    // With limit 10 and n at 7, "abcdef" writes "abc" and leaves n at 10; a line already at the
    // limit gets nothing.
    text = text.substr(0, std::min(room, text.size()));
    out.write(text);
    n += static_cast<int>(text.size());
}

// Counts one digit, plus one each time the value is at least 9.5 and is divided by ten: 9.4 gives
// 1, 9.5 gives 2, 120 gives 3 and 0 gives 1.
int digit_count(double a) {
    int k = 1;
    while (a >= 9.5) {
        a *= 0.1;
        ++k;
    }
    return k;
}

// A blank or NUL kind letter means the record sets no kind.
bool is_blank_kind(char c) { return c == ' ' || c == '\0'; }

}  // namespace

// start counts from 1, and a start below 1 counts as 1. A length of 0 or less takes the rest of
// the text. On "ABCDEF", start 3 with length 2 gives "CD" and length 0 gives "CDEF". On "AB",
// start 3 gives the empty view.
std::string_view part_text(const partition_item& part, std::string_view text) {
    const std::size_t from = static_cast<std::size_t>(std::max(part.start, 1) - 1);
    if (text.size() <= from) return {};
    std::string_view rest = text.substr(from);
    return part.length > 0 ? rest.substr(0, static_cast<std::size_t>(part.length)) : rest;
}

// True when the part begins beyond the text's end, e.g. start 3 on "AB"; such a part shows no
// text.
bool text_shorter_than_start(const partition_item& part, std::string_view text) {
    return text.size() < static_cast<std::size_t>(std::max(part.start, 1));
}

// Code page 1 converts to the OEM code page; any other value returns the text unchanged.
std::string shown_text(std::string_view text, int oem) {
    return oem == 1 ? platform::to_oem(text) : std::string(text);
}

// The labels key and fallback for the data-type letters A, F and S; any other letter gives null,
// which the footnote page shows as an empty label.
const kind_label* stockfa_label(char k) {
    static constexpr kind_label average{"StockA", "Average"}, flow{"StockF", "Flow"}, stock{"StockS", "Stock"};
    switch (k) {
        case 'A': return &average;
        case 'F': return &flow;
        case 'S': return &stock;
        default: return nullptr;
    }
}

// The labels key for current (C) or fixed (F) prices; any other letter gives null.
const kind_label* cfprices_label(char k) {
    static constexpr kind_label current{"Cprices", "Cprices"}, fixed{"Fprices", "Fprices"};
    if (k == 'C') return &current;
    if (k == 'F') return &fixed;
    return nullptr;
}

std::string text_margin(int marglength) {
    // The margin length is clamped to 0 through max_margin blanks, so a negative length gives no
    // margin.
    return std::string(static_cast<std::size_t>(std::clamp(marglength, 0, max_margin)), ' ');
}

// Writes in chunks of at most 256 blanks, so 600 writes 256, 256 and 88; zero or a negative count
// writes nothing.
void write_many_blanks(platform::stream& out, std::int64_t n) {
    static const std::string blanks(256, ' ');
    while (n > 0) {
        std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(n, 256));
        out.write(std::string_view(blanks).substr(0, k));
        n -= static_cast<std::int64_t>(k);
    }
}

// ASCII letters and the listed OEM lower-case codes map to their capitals; every other byte is
// returned unchanged.
unsigned char oem_capital(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    switch (c) {
        case 0x86: return 0x8F;  // a with ring
        case 0x84: return 0x8E;  // a with diaeresis
        case 0x94: return 0x99;  // o with diaeresis
        case 0x91: return 0x92;  // ae ligature
        case 0x9B: return 0x9D;  // o with stroke
        case 0xA0: return 0xB5;  // a acute
        case 0xD0: return 0xD1;  // eth
        case 0x82: return 0x90;  // e acute
        case 0xA1: return 0xD6;  // i acute
        case 0xA2: return 0xE0;  // o acute
        case 0xA3: return 0xE9;  // u acute
        case 0xEC: return 0xED;  // y acute
        case 0xE7: return 0xE8;  // thorn
        default: return c;
    }
}

// Each line takes the word at its start, cut at the width if longer, then keeps taking a blank and
// the following word while the line would stay within the width. line_ends holds the end offset of
// each line, its trailing blanks included, longest holds the widest line, and the return value is
// the line count. Tracing "abcdefgh" at width 3 gives ends 3, 6 and 8. Empty text gives one line
// ending at 0. A width below 1 counts as 1.
int split_words(std::string_view text, int width, int& longest, std::vector<std::size_t>& line_ends) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t n = text.size();
    longest = 0;
    line_ends.clear();
    if (n == 0) {
        line_ends.push_back(0);
        return 1;
    }
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t start = pos;
        // The word that begins the line, cut at the width.
        while (pos < n && text[pos] != ' ' && pos - start < w) ++pos;
        if (pos == n || text[pos] == ' ') {
            // At a blank: take it, then the next word when it ends within
            // the width.
            while (pos < n && text[pos] == ' ') {
                ++pos;
                std::size_t end = pos;
                while (end < n && text[end] != ' ') ++end;
                if (end - start > w) break;
                pos = end;
            }
        }
        longest = std::max(longest, static_cast<int>(pos - start));
        line_ends.push_back(pos);
    }
    return static_cast<int>(line_ends.size());
}

// Each partition takes one label line, so lines equals the partition count. A bounded part needs
// its label, a blank and its length; a part running to the text's end needs its label plus the
// longest value text from its start, with two more. Label "Reg" with length 4 needs 8; label
// "Name" at start 5 with a longest value of 20 needs 4 + 20 + 2 - 5 = 21, never less than the
// label. The widest part is capped at limit.
text_variable_layout part_label_widths(const zt_variable& variable, int limit) {
    text_variable_layout r;
    r.partitioned = true;
    r.lines = static_cast<int>(variable.partitions.size());
    int longest = 0;
    for (const zt_value& value : variable.values) longest = std::max(longest, static_cast<int>(value.text.size()));
    int width = 0;
    for (const partition_item& part : variable.partitions) {
        const int label = static_cast<int>(part.label.size());
        const int w = part.length > 0 ? label + 1 + part.length : std::max(label + longest + 2 - part.start, label);
        width = std::max(width, w);
    }
    r.width = std::min(width, limit);
    return r;
}

void label_widths(text_layout& layout, const zt_table& table) {
    const int stubs = stub_count(table);
    layout.variables.assign(table.variables.size(), {});
    std::vector<std::size_t> ends;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        const bool stub = static_cast<int>(v) < stubs;
        text_variable_layout& entry = layout.variables[v];
        if (!var.partitions.empty()) {
            // Partitioned stubs are capped at their measure width and partitioned heading
            // variables at heading_part_limit.
            entry = part_label_widths(var, stub ? stub_measure_width(static_cast<int>(v)) : heading_part_limit);
            continue;
        }
        const int width = stub ? stub_measure_width(static_cast<int>(v)) : heading_label_width;
        entry.lines = 1;
        entry.width = 0;
        for (const zt_value& value : var.values) {
            int longest = 0;
            // A plain variable takes as many lines as its most-wrapped value, at least one, and as
            // wide as its widest wrapped line.
            entry.lines = std::max(entry.lines, split_words(value.text, width, longest, ends));
            entry.width = std::max(entry.width, longest);
        }
    }
}

// Stub level l is indented by 2 * l, so its width counts that indent. Widths 10 and 7 on levels 0
// and 1 give max(10, 9) + 1 = 11. A table with no stubs gives 1.
std::int64_t stub_width(const text_layout& layout, const zt_table& table) {
    const int stubs = stub_count(table);
    std::int64_t widest = 0;
    for (int l = 0; l < stubs && static_cast<std::size_t>(l) < layout.variables.size(); ++l) {
        widest = std::max<std::int64_t>(widest, layout.variables[static_cast<std::size_t>(l)].width + 2 * l);
    }
    return 1 + widest;
}

// Yields the larger of n and one more than the widest heading label. With n = 6 and heading widths
// 4 and 9 the columns are 10 wide; with widths 4 and 5 they stay 6.
std::int64_t column_width(const text_layout& layout, const zt_table& table, std::int64_t n) {
    std::int64_t c = n;
    for (std::size_t v = static_cast<std::size_t>(stub_count(table)); v < layout.variables.size(); ++v) {
        if (layout.variables[v].width >= c) c = layout.variables[v].width + 1;
    }
    return c;
}

void digit_measure::add(std::span<const double> cells) {
    for (const double v : cells) {
        // Cells at or below number_floor carry symbols, and NaN fails the comparison, so neither
        // counts toward the digits.
        if (!(v > number_floor)) continue;  // symbol cells, NaN among them
        const double a = v < 0 ? -v : v;
        // Only an infinity exceeds DBL_MAX; it is shown in letters, so it is counted apart from
        // the largest finite value.
        if (a > DBL_MAX) {
            letters = true;  // inf
        } else if (a > largest) {
            largest = a;
        }
    }
}

// One position is added to the digits of the largest value, and an infinity asks for at least
// three. A largest value of 1234.5 gives 4 digits and a result of 5.
int digit_measure::digits() const {
    int k = digit_count(largest);
    if (letters) k = std::max(k, 3);
    return 1 + k;
}

int max_digits(const zt_table& table, std::int64_t cells) {
    digit_measure m;
    // With no data, or a cell count of zero or less, no cell is read.
    if (table.data != nullptr && cells > 0) m.add({table.data, static_cast<std::size_t>(cells)});
    return m.digits();
}

// Column pages are filled greedily: another column joins while the stub and all taken columns plus
// that one stay strictly below width. With width 80, stub 20 and columns of 12, four columns fit
// (20 + 5 * 12 = 80 does not), so ten columns end their pages at 4, 8 and 10, and the return value
// is 3. Fewer than one column counts as one.
int text_page_split(text_layout& layout, std::int64_t width) {
    layout.page_ends.clear();
    const std::int64_t columns = std::max<std::int64_t>(layout.columns, 1);
    std::int64_t first = 0;
    while (first < columns) {
        // Every column page holds at least one column, however narrow.
        std::int64_t taken = 1;
        while (first + taken < columns && width > layout.stub_chars + (taken + 1) * layout.column_chars) ++taken;
        first += taken;
        layout.page_ends.push_back(first);
    }
    return static_cast<int>(layout.page_ends.size());
}

// line counts from 1. A line beyond the value's wrapped lines fills the column with blanks.
// Otherwise the column holds a blank, the line and padding to column_chars. The return value is
// the width written, at least column_chars, which the caller subtracts when padding.
int text_heading_label(text_layout& layout, const zt_table& table, int variable, int value, int line, int oem) {
    platform::stream& out = *layout.out;
    const std::vector<std::string>& lines = label_of(layout, table, variable, value, oem);
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) {
        write_blanks(out, layout.column_chars);
        return static_cast<int>(layout.column_chars);
    }
    const std::string& text = lines[static_cast<std::size_t>(line - 1)];
    out.put(' ');
    out.write(text);
    const std::int64_t n = 1 + static_cast<std::int64_t>(text.size());
    write_blanks(out, layout.column_chars - n);
    return static_cast<int>(std::max(n, layout.column_chars));
}

// line selects the partition (from 1), and offset is the column's place on the column page. A
// bounded part is left out when its text equals that of the value written before, except in the
// page's first column. A part beyond the text's end shows "T" when it runs to the end. Everything
// on the line stays within heading_part_line characters, and the return value is the count
// written.
int text_heading_parts(text_layout& layout, const zt_table& table, int variable, int value, int line,
                       std::int64_t offset, int oem) {
    platform::stream& out = *layout.out;
    const zt_variable& var = table.variables[static_cast<std::size_t>(variable)];
    std::string text = shown_text(var.values[static_cast<std::size_t>(value)].text, oem);
    int n = 0;
    write_limited(out, " ", n, heading_part_line);
    if (line >= 1 && static_cast<std::size_t>(line) <= var.partitions.size()) {
        const partition_item& part = var.partitions[static_cast<std::size_t>(line - 1)];
        const bool repeated =
            part.length > 0 && offset != 0 && part_text(part, text) == part_text(part, layout.heading_text);
        if (!repeated) {
            write_limited(out, shown_text(part.label, oem), n, heading_part_line);
            write_limited(out, " ", n, heading_part_line);
            if (text_shorter_than_start(part, text)) {
                if (part.length == 0) write_limited(out, "T", n, heading_part_line);
            } else {
                write_limited(out, part_text(part, text), n, heading_part_line);
            }
        }
    }
    // Each call remembers its text for the next column's comparison, so the values of a line must
    // be written left to right.
    layout.heading_text = std::move(text);
    return n;
}

// For each heading level, as many lines as its labels were measured to take. Each line starts with
// stub_chars blanks and walks the page's columns from first to end, one label per value across its
// span. The return value is the number of lines written, which the page length must allow for.
int text_heading_lines(text_layout& layout, const zt_table& table, std::int64_t first, std::int64_t end,
                       int oem) {
    platform::stream& out = *layout.out;
    int count = 0;
    for (const heading_level& level : heading_levels(table)) {
        const int v = level.variable;
        const text_variable_layout& measures = layout.variables[static_cast<std::size_t>(v)];
        for (int l = 1; l <= measures.lines; ++l) {
            write_blanks(out, layout.stub_chars);
            walk_heading_labels(level, first, end, [&](int value, std::int64_t k, std::int64_t span) {
                const int n = measures.partitioned ? text_heading_parts(layout, table, v, value, l, k - first, oem)
                                                   : text_heading_label(layout, table, v, value, l, oem);
                write_blanks(out, layout.column_chars - n);
                // The further columns of the value stay blank.
                write_blanks(out, (span - 1) * layout.column_chars);
            });
            ++count;
            out.write(crlf);
            out.write(layout.margin);
        }
    }
    return count;
}

// Holds one more entry than there are stub levels, because a plain label at level l flags level l
// + 1.
void clear_part_memory(text_layout& layout, const zt_table& table) {
    const std::size_t levels = static_cast<std::size_t>(stub_count(table)) + 1;
    layout.stub_texts.assign(levels, std::string());
    layout.stub_flags.assign(levels, 0);
    layout.heading_text.clear();
}

// The leading parts whose text equals the text remembered for this level are left out, unless the
// flag is 2. Once one part is written, all later parts are written, each on its own line after the
// margin and an indent of 25 - width, at least 0. The first part written records the whole text
// for the next row. Every part line is padded to the stub width. The return value is the count of
// parts written, 0 when all repeated.
int text_stub_parts(text_layout& layout, const zt_table& table, int variable, std::string_view text, int level,
                    bool last, int width) {
    platform::stream& out = *layout.out;
    const zt_variable& var = table.variables[static_cast<std::size_t>(variable)];
    const std::size_t l = static_cast<std::size_t>(level);
    if (layout.stub_texts.size() <= l) {
        layout.stub_texts.resize(l + 1);
        layout.stub_flags.resize(l + 1, 0);
    }
    const int label_width = layout.variables[static_cast<std::size_t>(variable)].width;
    const std::int64_t indent = std::max(25 - width, 0);
    int flag = layout.stub_flags[l];
    int written = 0;
    for (const partition_item& part : var.partitions) {
        if (written == 0 && flag != 2 && !layout.stub_texts[l].empty() &&
            part_text(part, text) == part_text(part, layout.stub_texts[l])) {
            continue;
        }
        if (written == 0) {
            layout.stub_texts[l] = std::string(text);
        } else {
            out.write(crlf);
            out.write(layout.margin);
            write_blanks(out, indent);
        }
        int n = 0;
        // After a part running to the text's end, the flag is 1; on the last stub level a further
        // such part writes blanks in place of its label.
        if (part.length == 0 && flag == 1 && last) {
            write_blanks(out, static_cast<std::int64_t>(part.label.size()));
        } else {
            out.write(part.label);
        }
        n += static_cast<int>(part.label.size());
        flag = part.length == 0 ? 1 : 0;
        out.put(' ');
        ++n;
        if (text_shorter_than_start(part, text)) {
            if (part.length == 0) {
                out.put('T');
                ++n;
            }
        } else {
            write_limited(out, part_text(part, text), n, std::max(label_width, n));
        }
        // The part's line reaches the stub width, where the cells begin.
        write_blanks(out, layout.stub_chars - indent - n);
        ++written;
    }
    layout.stub_flags[l] = flag;
    return written;
}

// Each level that starts at this row, or each level on the page's first row, begins a new line;
// the cells then follow on the last label line at the stub width. Partitioned labels start at
// column 25 - width and the others at 2 * l. The return value is the count of extra lines, total
// lines minus one. Two levels with labels of one and two lines give 2.
int text_stub_labels(text_layout& layout, const zt_table& table, std::int64_t row, std::int64_t first_row, int oem) {
    platform::stream& out = *layout.out;
    const int stubs = stub_count(table);
    if (layout.stub_flags.size() < static_cast<std::size_t>(stubs) + 1) {
        layout.stub_flags.resize(static_cast<std::size_t>(stubs) + 1, 0);
        layout.stub_texts.resize(static_cast<std::size_t>(stubs) + 1);
    }
    stub_row_at(table, row, layout.row_levels);
    std::int64_t lines = 0;
    for (const stub_level& level : layout.row_levels.levels) {
        // A page repeats the labels of the values it starts inside.
        if (!level.starts && row != first_row) continue;
        const int l = level.variable;
        const zt_variable& var = table.variables[static_cast<std::size_t>(l)];
        const int value = level.value;
        const bool last = l == stubs - 1;
        const int width = stub_write_width(l);
        out.write(crlf);
        out.write(layout.margin);
        if (layout.variables[static_cast<std::size_t>(l)].partitioned) {
            write_blanks(out, 25 - width);
            const std::string text = shown_text(var.values[static_cast<std::size_t>(value)].text, oem);
            const int parts = text_stub_parts(layout, table, l, text, l, last, width);
            // A label whose parts were all left out still keeps the cells
            // of its row at the stub width.
            if (parts == 0 && last) write_blanks(out, layout.stub_chars - std::max(25 - width, 0));
            lines += std::max(parts, 1);
            continue;
        }
        // A plain label at this level sets the flag of the level below to 2, so a partitioned
        // label there writes all its parts again.
        layout.stub_flags[static_cast<std::size_t>(l) + 1] = 2;
        write_blanks(out, 2 * l);
        const std::vector<std::string>& label = label_of(layout, table, l, value, oem);
        for (std::size_t i = 0; i < label.size(); ++i) {
            if (i > 0) {
                out.write(crlf);
                out.write(layout.margin);
            }
            out.write(label[i]);
        }
        lines += static_cast<std::int64_t>(label.size());
        if (last) {
            // Continuation lines stand without indentation; the cells begin
            // at the stub width either way.
            const std::int64_t column =
                (label.size() == 1 ? 2 * l : 0) + static_cast<std::int64_t>(label.back().size());
            write_blanks(out, layout.stub_chars - column);
        }
    }
    return static_cast<int>(std::max<std::int64_t>(lines - 1, 0));
}

// Counts 2 for a break when it fits in pagelength, and then 1 for the heading line. Otherwise a
// form feed starts a new page and the count restarts. At count 58 of 60, the count ends at 61; at
// count 59, the heading goes to a new page and the count ends at 1.
void text_note_heading(text_layout& layout, std::string_view name, int pagelength, int& count, int oem) {
    platform::stream& out = *layout.out;
    if (static_cast<std::int64_t>(count) + 2 <= pagelength) {
        out.write(crlf);
        count += 2;
    } else {
        out.put('\f');
        out.write(crlf);
        count = 0;
    }
    out.write(layout.margin);
    out.write(shown_text(name, oem));
    out.put(':');
    count += 1;
}

namespace {

// For each note k, lists every variable whose link k names one of its values as "name:" and
// "value:". An empty link or an out-of-range value is passed over. A variable without a name shows
// the nameless label, read once. The note's wrapped lines follow, each after the margin, then a CR
// LF ends the note. mandatory selects the cellnotex links.
void cell_note_listing(const zt_table& table, const text_list& texts, bool mandatory, platform::stream& out,
                       int width, int marglength, const platform::side_ini& labels, int oem) {
    const std::string margin = text_margin(marglength);
    std::string nameless;
    bool nameless_read = false;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        for (const zt_variable& var : table.variables) {
            const auto& links = mandatory ? var.cellnotex_links : var.cellnote_links;
            if (k >= links.size() || links[k].value == no_index) continue;
            const auto value = static_cast<std::size_t>(links[k].value);
            if (value >= var.values.size()) continue;
            if (!var.name && !nameless_read) {
                nameless = nameless_label(labels);
                nameless_read = true;
            }
            out.write(crlf);
            out.write(margin);
            out.write(shown_text(var.name ? *var.name : nameless, oem));
            out.write(": \t\r\n");
            out.write(margin);
            out.write(shown_text(var.values[value].text, oem));
            out.write(": \t");
        }
        for (const std::string& line : join_wrap_markup(text_list{texts[k]}, width)) {
            out.write(margin);
            out.write(shown_text(without_break(line), oem));
            out.write("\r\n\t");
        }
        out.write(crlf);
    }
}

}  // namespace

// The listing of the cellnotex notes.
void text_cellnotex_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                            const platform::side_ini& labels, int oem) {
    cell_note_listing(table, table.cellnotex_texts, true, out, width, marglength, labels, oem);
}

// The listing of the cellnote notes.
void text_cellnote_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                           const platform::side_ini& labels, int oem) {
    cell_note_listing(table, table.cellnote_texts, false, out, width, marglength, labels, oem);
}

namespace {

// What every item of the footnote page reads and writes through.
struct footnote_page {
    // Everything is written to out; put converts text to the output code page and writes it.
    platform::stream& out;
    const zt_table& table;
    const platform::side_ini& labels;
    int oem;
    std::string m;  // the left margin

    void put(std::string_view text) { out.write(shown_text(text, oem)); }
    std::string label(std::string_view key, std::string_view fallback, std::string_view section = "Notes") const {
        // Looks up key in section of labels, giving fallback when it is absent.
        return labels.get(section, key, fallback, 60);
    }
    // Each line between before and after.
    void lines_of(const text_list& lines, std::string_view before, std::string_view after) {
        for (const std::string& line : lines) {
            out.write(before);
            put(without_break(line));
            out.write(after);
        }
    }
    // The margin, the label and the text that follows it.
    void heading(std::string_view key, std::string_view fallback, std::string_view after,
                 std::string_view section = "Notes") {
        out.write(m);
        put(label(key, fallback, section));
        out.write(after);
    }
    // "NAME:\tTEXT" of one record.
    void record_line(const contents_info& r, std::string_view text) {
        out.write(m);
        put(contents_name(r));
        out.write(":\t");
        put(text);
        out.write(crlf);
    }
    // YYYYMMDD... as YYYY-MM-DD...; a shorter text after the margin.
    void date(std::string_view d) {
        // The first eight characters are written as 4, 2 and 2 with hyphens between them, then the
        // rest. A shorter text is written after the margin as it stands.
        if (d.size() >= 8) {
            put(d.substr(0, 4));
            out.put('-');
            put(d.substr(4, 2));
            out.put('-');
            put(d.substr(6, 2));
            put(d.substr(8));
        } else {
            out.write(m);
            put(d);
        }
    }
    // A null kind gives an empty label, so an unknown letter shows nothing.
    std::string kind(const kind_label* l) const { return l != nullptr ? label(l->key, l->fallback) : std::string(); }
    std::string data_type(char k) const { return kind(stockfa_label(k)); }
    std::string prices(char k) const { return kind(cfprices_label(k)); }
};

// Per contents: the heading once, then "NAME\tTEXT" for each record whose
// field is set (a date field as a date), then a blank line.
void record_lines(footnote_page& p, const metadata_block& b, std::string contents_info::*field, std::string_view key,
                  std::string_view after, std::string_view section, bool as_date) {
    // The heading, keyed and defaulted by key, comes before the first record that has the field
    // set; with none set, only the closing blank line is written.
    bool any = false;
    for (const contents_info& r : b.records) {
        if ((r.*field).empty()) continue;
        if (!any) p.heading(key, key, after, section);
        any = true;
        p.out.write(p.m);
        p.put(contents_name(r));
        p.out.put('\t');
        if (as_date) {
            p.date(r.*field);
        } else {
            p.put(r.*field);
        }
        p.out.write(crlf);
    }
    p.out.write(crlf);
}

void last_update(footnote_page& p, const metadata_block& b) {
    // Per contents, each record's date is listed. Otherwise only the first record's date is shown,
    // and nothing is written when it is absent or empty.
    if (b.per_contents) {
        record_lines(p, b, &contents_info::last_updated, "Lastupdated", crlf, "Notes", true);
        return;
    }
    const contents_info* first = b.first();
    if (first == nullptr || first->last_updated.empty()) return;
    p.heading("Lastupdated", "Lastupdated", "\t");
    p.date(first->last_updated);
    p.out.write("\r\n\r\n");
}

void source(footnote_page& p) {
    // Each source line goes after the margin and ends in CR LF and a tab.
    if (p.table.source.empty()) return;
    p.heading("Source", "Source", "\t");
    p.lines_of(p.table.source, p.m, "\r\n\t");
    p.out.write(crlf);
}

void contact(footnote_page& p, const metadata_block& b) {
    // Per contents, the heading is written before each record that has a contact, followed by its
    // name and contact lines.
    if (b.per_contents) {
        for (const contents_info& r : b.records) {
            if (r.contact.empty()) continue;
            p.heading("Contact", "Contact", "\t\r\n");
            p.out.write(p.m);
            p.put(contents_name(r));
            p.out.put('\t');
            p.lines_of(r.contact, p.m, "\r\n\t");
        }
        p.out.write(crlf);
        return;
    }
    const contents_info* first = b.first();
    if (first == nullptr || first->contact.empty()) return;
    p.heading("Contact", "Contact", "\t");
    p.lines_of(first->contact, p.m, "\r\n\t");
    p.out.write(crlf);
}

void copyright(footnote_page& p) {
    if (p.table.copyright == 1) p.heading("Copyright", "Copyright", "\t\r\n");
}

void unit(footnote_page& p, const metadata_block& b) {
    if (b.per_contents) {
        record_lines(p, b, &contents_info::units, "Unit", "\t\r\n", "labels", false);
        return;
    }
    const contents_info* first = b.first();
    // The first record's units take precedence; otherwise the table's units are used.
    const std::string& units = first != nullptr && !first->units.empty() ? first->units : p.table.units;
    if (units.empty()) return;
    p.heading("Unit", "Unit", "\t", "labels");
    p.put(units);
    p.out.write("\r\n\r\n");
}

void data_type(footnote_page& p, const metadata_block& b) {
    const contents_info* first = b.first();
    if (b.per_contents) {
        // Per contents, whether the item is written at all depends on the first record's kind;
        // later records with no kind are passed over.
        if (first == nullptr || is_blank_kind(first->stockfa)) return;
        p.heading("StockFA", "Datatyp", "\t\r\n");
        for (const contents_info& r : b.records) {
            if (is_blank_kind(r.stockfa)) continue;
            p.record_line(r, p.data_type(r.stockfa));
        }
        p.out.write(crlf);
        return;
    }
    // Otherwise only the letters A, F and S of the first record are shown.
    if (first == nullptr || (first->stockfa != 'A' && first->stockfa != 'F' && first->stockfa != 'S')) return;
    p.heading("StockFA", "Datatyp", "\t");
    p.put(p.data_type(first->stockfa));
    p.out.write("\r\n\r\n");
}

void reference_period(footnote_page& p, const metadata_block& b) {
    const contents_info* first = b.first();
    if (b.per_contents) {
        // The heading depends on the first record only; every record with a reference period then
        // lists its lines after a tab.
        if (first != nullptr && !first->reference_period.empty()) p.heading("Refperiod", "Refperiod", crlf);
        for (const contents_info& r : b.records) {
            if (r.reference_period.empty()) continue;
            p.out.write(p.m);
            p.put(contents_name(r));
            p.out.put(':');
            p.lines_of(r.reference_period, "\t", std::string(crlf) + p.m);
        }
        p.out.write(crlf);
        return;
    }
    if (first == nullptr || first->reference_period.empty()) return;
    p.heading("Refperiod", "Refperiod", "\t");
    p.lines_of(first->reference_period, {}, "\r\n\t" + p.m);
    p.out.write(crlf);
}

void base_period(footnote_page& p, const metadata_block& b) {
    const contents_info* first = b.first();
    if (b.per_contents) {
        bool any = false;
        // Per contents, the heading comes before the first record with a base period; each line
        // after the first starts on a new line with a tab.
        for (const contents_info& r : b.records) {
            if (r.base_period.empty()) continue;
            if (!any) p.heading("Baseperiod", "Baseperiod", "\t\r\n");
            any = true;
            p.out.write(p.m);
            p.put(contents_name(r));
            p.out.write(":\t");
            for (std::size_t i = 0; i < r.base_period.size(); ++i) {
                if (i > 0) p.out.write("\r\n\t");
                p.out.write(p.m);
                p.put(without_break(r.base_period[i]));
            }
            p.out.write(crlf);
        }
        p.out.write(crlf);
        return;
    }
    if (first == nullptr || first->base_period.empty()) return;
    p.heading("Baseperiod", "Baseperiod", "\t");
    p.lines_of(first->base_period, {}, std::string(crlf) + p.m + "\t");
    p.out.write(crlf);
}

// Single, written even when the table names no prices: the item's line
// ends keep the page's spacing.
void prices(footnote_page& p, const metadata_block& b) {
    const contents_info* first = b.first();
    if (!b.per_contents) {
        p.out.write(p.m);
        if (first != nullptr) p.put(p.prices(first->cfprices));
        p.out.write("\r\n\r\n");
        return;
    }
    // Per contents, nothing is written when the first record has no kind; otherwise every record
    // gets a line, and an unknown letter gives an empty label.
    if (first == nullptr || is_blank_kind(first->cfprices)) return;
    for (const contents_info& r : b.records) p.record_line(r, p.prices(r.cfprices));
    p.out.write(crlf);
}

// DAYADJ and SEASADJ.
void adjustment(footnote_page& p, const metadata_block& b, int contents_info::*field, std::string_view key) {
    if (!b.per_contents) {
        const contents_info* first = b.first();
        // Only a field value of 1 counts as adjusted; a single table shows the heading alone.
        if (first != nullptr && first->*field == 1) p.heading(key, key, "\r\n\r\n");
        return;
    }
    bool any = false;
    // The records are searched first, so nothing at all is written when none is adjusted.
    for (const contents_info& r : b.records) any = any || r.*field == 1;
    if (!any) return;
    for (const contents_info& r : b.records) {
        if (r.*field != 1) continue;
        p.record_line(r, p.label(key, key));
    }
    p.out.write(crlf);
}

void database(footnote_page& p) {
    if (!p.table.database.empty()) {
        p.heading("Database", "Database", "\t");
        p.lines_of(p.table.database, p.m, "\r\n\t");
    }
    // The closing line is written even when the table names no database.
    p.out.write(crlf);
}

void matrix(footnote_page& p) {
    // The matrix line is always written, even when the matrix is empty.
    p.heading("Refkod", "Refkod", "\t");
    p.put(p.table.matrix);
    p.out.write(crlf);
}

void footnote_item(footnote_page& p, const metadata_block& b) {
    // Each metadata item is written by its own function; each returns on its own when there is
    // nothing to show.
    switch (b.item) {
        case metadata_item::last_updated: last_update(p, b); return;
        case metadata_item::source: source(p); return;
        case metadata_item::contact: contact(p, b); return;
        case metadata_item::copyright: copyright(p); return;
        case metadata_item::units: unit(p, b); return;
        case metadata_item::data_type: data_type(p, b); return;
        case metadata_item::reference_period: reference_period(p, b); return;
        case metadata_item::base_period: base_period(p, b); return;
        case metadata_item::prices: prices(p, b); return;
        case metadata_item::day_adjustment: adjustment(p, b, &contents_info::dayadj, "Dayadj"); return;
        case metadata_item::seasonal_adjustment: adjustment(p, b, &contents_info::seasadj, "Seasadj"); return;
        case metadata_item::database: database(p); return;
        case metadata_item::matrix: matrix(p); return;
    }
}

}  // namespace

void write_footnote_block(platform::stream& out, const zt_table& table, int marglength,
                          const platform::side_ini& labels, int oem) {
    // One page state serves every block that walk_metadata hands over, all under the same margin
    // and code page.
    footnote_page page{out, table, labels, oem, text_margin(marglength)};
    walk_metadata(table, [&](const metadata_block& b) { footnote_item(page, b); });
}
