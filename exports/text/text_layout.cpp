#include "exports/text/text_layout.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "exports/frame/export_state.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

constexpr std::string_view crlf = "\r\n";

// The text as it is written: its OEM form when asked.
std::string shown(std::string_view text, int oem) {
    return oem == 1 ? platform::to_oem(text) : std::string(text);
}

char capital(char c, int oem) {
    auto u = static_cast<unsigned char>(c);
    return static_cast<char>(oem == 1 ? oem_capital(u) : platform::ansi_upper(u));
}

// A note line as the notes show it: without the "#" that forced its break.
std::string_view without_break(std::string_view line) {
    if (!line.empty() && line.back() == '#') line.remove_suffix(1);
    return line;
}

// The characters of a part of a PARTITIONED label: from start (counted from
// 1) for length characters, or the rest for length 0; empty when the text
// ends before start.
std::string_view part_of(const partition_item& part, std::string_view text) {
    const std::size_t from = static_cast<std::size_t>(std::max(part.start, 1) - 1);
    if (text.size() <= from) return {};
    std::string_view rest = text.substr(from);
    return part.length > 0 ? rest.substr(0, static_cast<std::size_t>(part.length)) : rest;
}

bool text_shorter_than_start(const partition_item& part, std::string_view text) {
    return text.size() < static_cast<std::size_t>(std::max(part.start, 1));
}

// The label lines of every value as written, made once per layout.
void make_label_lines(text_layout& layout, const zt_table& table, int oem) {
    if (layout.label_lines_oem == oem && layout.label_lines.size() == table.variables.size()) return;
    const int stubs = stub_count(table);
    layout.label_lines.assign(table.variables.size(), {});
    std::vector<std::size_t> ends;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        const int width = static_cast<int>(v) < stubs ? stub_write_width(static_cast<int>(v)) : heading_label_width;
        auto& values = layout.label_lines[v];
        values.resize(var.values.size());
        for (std::size_t j = 0; j < var.values.size(); ++j) {
            std::string text = shown(var.values[j].text, oem);
            int longest = 0;
            split_words(text, width, longest, ends);
            std::size_t from = 0;
            for (std::size_t i = 0; i < ends.size(); ++i) {
                std::string line = text.substr(from, ends[i] - from);
                from = ends[i];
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
    text = text.substr(0, std::min(room, text.size()));
    out.write(text);
    n += static_cast<int>(text.size());
}

int digit_count(double a) {
    int k = 1;
    while (a >= 9.5) {
        a *= 0.1;
        ++k;
    }
    return k;
}

bool is_blank_kind(char c) { return c == ' ' || c == '\0'; }

}  // namespace

std::string text_margin(int marglength) {
    return std::string(static_cast<std::size_t>(std::clamp(marglength, 0, max_margin)), ' ');
}

void write_many_blanks(platform::stream& out, std::int64_t n) {
    static const std::string blanks(256, ' ');
    while (n > 0) {
        std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(n, 256));
        out.write(std::string_view(blanks).substr(0, k));
        n -= static_cast<std::int64_t>(k);
    }
}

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
            entry = part_label_widths(var, stub ? stub_measure_width(static_cast<int>(v)) : heading_part_limit);
            continue;
        }
        const int width = stub ? stub_measure_width(static_cast<int>(v)) : heading_label_width;
        entry.lines = 1;
        entry.width = 0;
        for (const zt_value& value : var.values) {
            int longest = 0;
            entry.lines = std::max(entry.lines, split_words(value.text, width, longest, ends));
            entry.width = std::max(entry.width, longest);
        }
    }
}

std::int64_t stub_width(const text_layout& layout, const zt_table& table) {
    const int stubs = stub_count(table);
    std::int64_t widest = 0;
    for (int l = 0; l < stubs && static_cast<std::size_t>(l) < layout.variables.size(); ++l) {
        widest = std::max<std::int64_t>(widest, layout.variables[static_cast<std::size_t>(l)].width + 2 * l);
    }
    return 1 + widest;
}

std::int64_t column_width(const text_layout& layout, const zt_table& table, std::int64_t n) {
    std::int64_t c = n;
    for (std::size_t v = static_cast<std::size_t>(stub_count(table)); v < layout.variables.size(); ++v) {
        if (layout.variables[v].width >= c) c = layout.variables[v].width + 1;
    }
    return c;
}

int max_digits(const zt_table& table, std::int64_t cells) {
    double largest = 0;
    bool letters = false;
    if (table.data != nullptr) {
        for (std::int64_t i = 0; i < cells; ++i) {
            const double v = table.data[i];
            if (!(v > -9e18)) continue;  // symbol cells, NaN among them
            const double a = v < 0 ? -v : v;
            if (a > DBL_MAX) {
                letters = true;  // inf
            } else if (a > largest) {
                largest = a;
            }
        }
    }
    int k = digit_count(largest);
    if (letters) k = std::max(k, 3);
    return 1 + k;
}

int number_width(double cell, int decimals, int thousand) {
    if (!std::isfinite(cell)) return 3 + (std::signbit(cell) ? 1 : 0);
    decimals = std::clamp(decimals, 0, 15);
    // The integer digits as printed: a value that rounds up at its last
    // decimal to the next power of ten has one digit more.
    const double a = cell < 0 ? -cell : cell;
    int k = 1;
    if (a < 1e15) {
        // Powers of ten up to here are exact doubles.
        static constexpr double halves[16] = {0.5,   0.05,   5e-3,   5e-4,   5e-5,   5e-6,   5e-7,   5e-8,
                                              5e-9,  5e-10,  5e-11,  5e-12,  5e-13,  5e-14,  5e-15,  5e-16};
        const double half = halves[decimals];
        for (double p = 10; a >= p - half; p *= 10) ++k;
    } else {
        // Beyond, every double is a whole number: count its digits.
        char digits[400];
        k = static_cast<int>(std::to_chars(digits, digits + sizeof digits, a, std::chars_format::fixed, 0).ptr - digits);
    }
    int w = k;
    if (thousand > 0) w += (k - 1) / 3;
    if (cell < 0) w += 1;
    if (decimals > 0) w += decimals + 1;
    return w;
}

int symbol_width(double cell) {
    return static_cast<int>(export_globals().export_symbols[static_cast<std::size_t>(symbol_slot(cell) - 1)].size());
}

int text_page_split(text_layout& layout, std::int64_t width) {
    layout.page_ends.clear();
    const std::int64_t columns = std::max<std::int64_t>(layout.columns, 1);
    std::int64_t first = 0;
    while (first < columns) {
        // Every column page holds at least one column, however narrow.
        std::int64_t taken = 1;
        while (first + taken < columns && width > layout.s + (taken + 1) * layout.c) ++taken;
        first += taken;
        layout.page_ends.push_back(first);
    }
    return static_cast<int>(layout.page_ends.size());
}

int text_heading_label(text_layout& layout, const zt_table& table, int variable, int value, int line, int oem) {
    platform::stream& out = *layout.out;
    const std::vector<std::string>& lines = label_of(layout, table, variable, value, oem);
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) {
        write_blanks(out, layout.c);
        return static_cast<int>(layout.c);
    }
    const std::string& text = lines[static_cast<std::size_t>(line - 1)];
    out.put(' ');
    out.write(text);
    const std::int64_t n = 1 + static_cast<std::int64_t>(text.size());
    write_blanks(out, layout.c - n);
    return static_cast<int>(std::max(n, layout.c));
}

int text_heading_parts(text_layout& layout, const zt_table& table, int variable, int value, int line,
                       std::int64_t offset, int oem) {
    platform::stream& out = *layout.out;
    const zt_variable& var = table.variables[static_cast<std::size_t>(variable)];
    std::string text = shown(var.values[static_cast<std::size_t>(value)].text, oem);
    int n = 0;
    write_limited(out, " ", n, heading_part_line);
    if (line >= 1 && static_cast<std::size_t>(line) <= var.partitions.size()) {
        const partition_item& part = var.partitions[static_cast<std::size_t>(line - 1)];
        const bool repeated =
            part.length > 0 && offset != 0 && part_of(part, text) == part_of(part, layout.heading_text);
        if (!repeated) {
            write_limited(out, shown(part.label, oem), n, heading_part_line);
            write_limited(out, " ", n, heading_part_line);
            if (text_shorter_than_start(part, text)) {
                if (part.length == 0) write_limited(out, "T", n, heading_part_line);
            } else {
                write_limited(out, part_of(part, text), n, heading_part_line);
            }
        }
    }
    layout.heading_text = std::move(text);
    return n;
}

int text_heading_lines(text_layout& layout, const zt_table& table, std::int64_t first, std::int64_t end,
                       int oem) {
    platform::stream& out = *layout.out;
    if (table.first_heading == no_index) return 0;
    int count = 0;
    for (std::size_t v = static_cast<std::size_t>(table.first_heading); v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        const std::int64_t span = std::max(var.stride, 1);
        const std::int64_t cycle = span * std::max(var.value_count, 1);
        const int lines = layout.variables[v].lines;
        for (int l = 1; l <= lines; ++l) {
            write_blanks(out, layout.s);
            for (std::int64_t k = first; k < end; ++k) {
                if (k % span != 0 && k != first) {
                    write_blanks(out, layout.c);
                    continue;
                }
                const int value = static_cast<int>((k % cycle) / span);
                const int n = layout.variables[v].partitioned
                                  ? text_heading_parts(layout, table, static_cast<int>(v), value, l, k - first, oem)
                                  : text_heading_label(layout, table, static_cast<int>(v), value, l, oem);
                write_blanks(out, layout.c - n);
            }
            ++count;
            out.write(crlf);
            out.write(layout.margin);
        }
    }
    return count;
}

void clear_part_memory(text_layout& layout, const zt_table& table) {
    const std::size_t levels = static_cast<std::size_t>(stub_count(table)) + 1;
    layout.stub_texts.assign(levels, std::string());
    layout.stub_flags.assign(levels, 0);
    layout.heading_text.clear();
}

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
            part_of(part, text) == part_of(part, layout.stub_texts[l])) {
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
            write_limited(out, part_of(part, text), n, std::max(label_width, n));
        }
        // The part's line reaches the stub width, where the cells begin.
        write_blanks(out, layout.s - indent - n);
        ++written;
    }
    layout.stub_flags[l] = flag;
    return written;
}

int text_stub_labels(text_layout& layout, const zt_table& table, std::int64_t row, std::int64_t first_row, int oem) {
    platform::stream& out = *layout.out;
    const int stubs = stub_count(table);
    if (layout.stub_flags.size() < static_cast<std::size_t>(stubs) + 1) {
        layout.stub_flags.resize(static_cast<std::size_t>(stubs) + 1, 0);
        layout.stub_texts.resize(static_cast<std::size_t>(stubs) + 1);
    }
    const std::int64_t columns = std::max<std::int64_t>(layout.columns, 1);
    std::int64_t lines = 0;
    for (int l = 0; l < stubs; ++l) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(l)];
        const std::int64_t per_value = std::max<std::int64_t>(var.stride / columns, 1);
        const std::int64_t cycle = per_value * std::max(var.value_count, 1);
        if (row % per_value != 0 && row != first_row) continue;
        const int value = static_cast<int>((row % cycle) / per_value);
        const bool last = l == stubs - 1;
        const int width = stub_write_width(l);
        out.write(crlf);
        out.write(layout.margin);
        if (layout.variables[static_cast<std::size_t>(l)].partitioned) {
            write_blanks(out, 25 - width);
            const std::string text = shown(var.values[static_cast<std::size_t>(value)].text, oem);
            const int parts = text_stub_parts(layout, table, l, text, l, last, width);
            // A label whose parts were all left out still keeps the cells
            // of its row at the stub width.
            if (parts == 0 && last) write_blanks(out, layout.s - std::max(25 - width, 0));
            lines += std::max(parts, 1);
            continue;
        }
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
            write_blanks(out, layout.s - column);
        }
    }
    return static_cast<int>(std::max<std::int64_t>(lines - 1, 0));
}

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
    out.write(shown(name, oem));
    out.put(':');
    count += 1;
}

std::string nameless_label(const std::string& ini_path) {
    return platform::profile_string("Global", "$$SORT", "$$SORT", 80, ini_path);
}

namespace {

void cell_note_listing(const zt_table& table, const text_list& texts, bool mandatory, platform::stream& out,
                       int width, int marglength, const std::string& ini_path, int oem) {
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
                nameless = nameless_label(ini_path);
                nameless_read = true;
            }
            out.write(crlf);
            out.write(margin);
            out.write(shown(var.name ? *var.name : nameless, oem));
            out.write(": \t\r\n");
            out.write(margin);
            out.write(shown(var.values[value].text, oem));
            out.write(": \t");
        }
        for (const std::string& line : join_wrap_markup(text_list{texts[k]}, width)) {
            out.write(margin);
            out.write(shown(without_break(line), oem));
            out.write("\r\n\t");
        }
        out.write(crlf);
    }
}

}  // namespace

void text_cellnotex_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                            const std::string& ini_path, int oem) {
    cell_note_listing(table, table.cellnotex_texts, true, out, width, marglength, ini_path, oem);
}

void text_cellnote_listing(const zt_table& table, platform::stream& out, int width, int marglength,
                           const std::string& ini_path, int oem) {
    cell_note_listing(table, table.cellnote_texts, false, out, width, marglength, ini_path, oem);
}

void write_footnote_block(platform::stream& out, const zt_table& table, int /*width*/, int marglength,
                          const std::string& ini_path, int oem) {
    const std::string m = text_margin(marglength);
    auto put = [&out, oem](std::string_view text) { out.write(shown(text, oem)); };
    auto label = [&ini_path](std::string_view key, std::string_view fallback, std::string_view section = "Notes") {
        return platform::profile_string(section, key, fallback, 60, ini_path);
    };
    auto lines_of = [&](const text_list& lines, std::string_view before, std::string_view after) {
        for (const std::string& line : lines) {
            out.write(before);
            put(without_break(line));
            out.write(after);
        }
    };
    const bool per_contents = !table.contents_variable.empty();
    std::vector<const contents_info*> records;
    for (const contents_info& r : table.contents_list) {
        records.push_back(&r);
        if (!per_contents) break;
    }
    const contents_info* first = records.empty() ? nullptr : records.front();
    auto name_of = [](const contents_info* r) { return r->name ? std::string_view(*r->name) : std::string_view(); };
    auto date = [&](std::string_view d) {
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
    };

    // Last update.
    if (per_contents) {
        bool any = false;
        for (const contents_info* r : records) {
            if (r->last_updated.empty()) continue;
            if (!any) {
                out.write(m);
                put(label("Lastupdated", "Lastupdated"));
                out.write(crlf);
                any = true;
            }
            out.write(m);
            put(name_of(r));
            out.put('\t');
            date(r->last_updated);
            out.write(crlf);
        }
        out.write(crlf);
    } else if (first != nullptr && !first->last_updated.empty()) {
        out.write(m);
        put(label("Lastupdated", "Lastupdated"));
        out.put('\t');
        date(first->last_updated);
        out.write("\r\n\r\n");
    }

    // Source.
    if (!table.source.empty()) {
        out.write(m);
        put(label("Source", "Source"));
        out.put('\t');
        lines_of(table.source, m, "\r\n\t");
        out.write(crlf);
    }

    // Contact.
    if (per_contents) {
        for (const contents_info* r : records) {
            if (r->contact.empty()) continue;
            out.write(m);
            put(label("Contact", "Contact"));
            out.write("\t\r\n");
            out.write(m);
            put(name_of(r));
            out.put('\t');
            lines_of(r->contact, m, "\r\n\t");
        }
        out.write(crlf);
    } else if (first != nullptr && !first->contact.empty()) {
        out.write(m);
        put(label("Contact", "Contact"));
        out.put('\t');
        lines_of(first->contact, m, "\r\n\t");
        out.write(crlf);
    }

    // Copyright.
    if (table.copyright == 1) {
        out.write(m);
        put(label("Copyright", "Copyright"));
        out.write("\t\r\n");
    }

    // Unit.
    if (per_contents) {
        bool any = false;
        for (const contents_info* r : records) {
            if (r->units.empty()) continue;
            if (!any) {
                out.write(m);
                put(label("Unit", "Unit", "labels"));
                out.write("\t\r\n");
                any = true;
            }
            out.write(m);
            put(name_of(r));
            out.put('\t');
            put(r->units);
            out.write(crlf);
        }
        out.write(crlf);
    } else {
        const std::string& units = first != nullptr && !first->units.empty() ? first->units : table.units;
        if (!units.empty()) {
            out.write(m);
            put(label("Unit", "Unit", "labels"));
            out.put('\t');
            put(units);
            out.write("\r\n\r\n");
        }
    }

    // Data type.
    auto kind = [&](char k) -> std::string {
        switch (k) {
            case 'A': return label("StockA", "Average");
            case 'F': return label("StockF", "Flow");
            case 'S': return label("StockS", "Stock");
            default: return {};
        }
    };
    if (per_contents) {
        if (first != nullptr && !is_blank_kind(first->stockfa)) {
            out.write(m);
            put(label("StockFA", "Datatyp"));
            out.write("\t\r\n");
            for (const contents_info* r : records) {
                if (is_blank_kind(r->stockfa)) continue;
                out.write(m);
                put(name_of(r));
                out.write(":\t");
                put(kind(r->stockfa));
                out.write(crlf);
            }
            out.write(crlf);
        }
    } else if (first != nullptr && (first->stockfa == 'A' || first->stockfa == 'F' || first->stockfa == 'S')) {
        out.write(m);
        put(label("StockFA", "Datatyp"));
        out.put('\t');
        put(kind(first->stockfa));
        out.write("\r\n\r\n");
    }

    // Reference period.
    if (per_contents) {
        if (first != nullptr && !first->reference_period.empty()) {
            out.write(m);
            put(label("Refperiod", "Refperiod"));
            out.write(crlf);
        }
        for (const contents_info* r : records) {
            if (r->reference_period.empty()) continue;
            out.write(m);
            put(name_of(r));
            out.put(':');
            for (const std::string& line : r->reference_period) {
                out.put('\t');
                put(without_break(line));
                out.write(crlf);
                out.write(m);
            }
        }
        out.write(crlf);
    } else if (first != nullptr && !first->reference_period.empty()) {
        out.write(m);
        put(label("Refperiod", "Refperiod"));
        out.put('\t');
        for (const std::string& line : first->reference_period) {
            put(without_break(line));
            out.write("\r\n\t");
            out.write(m);
        }
        out.write(crlf);
    }

    // Base period.
    if (per_contents) {
        bool any = false;
        for (const contents_info* r : records) {
            if (r->base_period.empty()) continue;
            if (!any) {
                out.write(m);
                put(label("Baseperiod", "Baseperiod"));
                out.write("\t\r\n");
                any = true;
            }
            out.write(m);
            put(name_of(r));
            out.write(":\t");
            for (std::size_t i = 0; i < r->base_period.size(); ++i) {
                if (i > 0) out.write("\r\n\t");
                out.write(m);
                put(without_break(r->base_period[i]));
            }
            out.write(crlf);
        }
        out.write(crlf);
    } else if (first != nullptr && !first->base_period.empty()) {
        out.write(m);
        put(label("Baseperiod", "Baseperiod"));
        out.put('\t');
        for (const std::string& line : first->base_period) {
            put(without_break(line));
            out.write(crlf);
            out.write(m);
            out.put('\t');
        }
        out.write(crlf);
    }

    // Prices.
    auto prices = [&](char k) -> std::string {
        if (k == 'C') return label("Cprices", "Cprices");
        if (k == 'F') return label("Fprices", "Fprices");
        return {};
    };
    if (per_contents) {
        if (first != nullptr && !is_blank_kind(first->cfprices)) {
            for (const contents_info* r : records) {
                out.write(m);
                put(name_of(r));
                out.write(":\t");
                put(prices(r->cfprices));
                out.write(crlf);
            }
            out.write(crlf);
        }
    } else {
        out.write(m);
        if (first != nullptr) put(prices(first->cfprices));
        out.write("\r\n\r\n");
    }

    // Day and seasonal adjustment.
    auto adjustment = [&](int contents_info::*field, std::string_view key) {
        if (per_contents) {
            bool any = false;
            for (const contents_info* r : records) any = any || r->*field == 1;
            if (!any) return;
            for (const contents_info* r : records) {
                if (r->*field != 1) continue;
                out.write(m);
                put(name_of(r));
                out.write(":\t");
                put(label(key, key));
                out.write(crlf);
            }
            out.write(crlf);
        } else if (first != nullptr && first->*field == 1) {
            out.write(m);
            put(label(key, key));
            out.write("\r\n\r\n");
        }
    };
    adjustment(&contents_info::dayadj, "Dayadj");
    adjustment(&contents_info::seasadj, "Seasadj");

    // Database.
    if (!table.database.empty()) {
        out.write(m);
        put(label("Database", "Database"));
        out.put('\t');
        lines_of(table.database, m, "\r\n\t");
    }
    out.write(crlf);

    // Matrix.
    out.write(m);
    put(label("Refkod", "Refkod"));
    out.put('\t');
    put(table.matrix);
    out.write(crlf);
}
