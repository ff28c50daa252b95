#include "exports/xml/xml_data.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "core/writer/data_writer.h"

namespace {

// A CDATA line of the copy ends after the token that makes it this long:
// the readers of the documents take lines of at most 32767 characters.
constexpr std::int64_t longest_cdata_line = 32731;

// Text gathered for the writer is handed over in pieces of about this size.
constexpr std::size_t flush_size = 1 << 16;

// The lines of the CDATA section: a line end after ";", after a line of
// longest_cdata_line characters and after every row of cells.
struct cdata_lines {
    xml_writer& w;
    std::int64_t row_length;
    std::int64_t line = 0;    // characters of the line so far, as the input had them
    std::int64_t tokens = 0;  // cells of the row so far
    std::string text;

    // One cell as written (with its delimiter) and as long as it was in
    // the input.
    void put(std::string_view cell, std::size_t counted, bool semicolon) {
        text += cell;
        line += static_cast<std::int64_t>(counted);
        ++tokens;
        if (semicolon || line >= longest_cdata_line) new_line();
        if (tokens == row_length) new_line();
        if (text.size() >= flush_size) flush();
    }
    void new_line() {
        text += "\r\n";
        line = 0;
        tokens = 0;
    }
    void flush() {
        w.cdata_text(text);
        text.clear();
    }
};

// A streamed token as the section holds it: with a blank in place of a
// "," or ";" that ended it, a symbol in doubled quotes in single ones (a
// blank for its delimiter). delimiter is what ended it in the input
// (platform::end_of_file: nothing).
void copy_token(std::string& token, int delimiter, cdata_lines& lines) {
    const std::size_t counted = token.size() + (delimiter != platform::end_of_file ? 1 : 0);
    if (token.size() >= 2 && token[0] == '"' && token[1] == '"') {
        token.pop_back();
        token.erase(0, 1);
        token += ' ';
    } else if (delimiter != platform::end_of_file) {
        token += delimiter == ',' || delimiter == ';' ? ' ' : static_cast<char>(delimiter);
    }
    lines.put(token, counted, delimiter == ';');
}

}  // namespace

int dsave(export_run& run, xml_writer& w, bool line_after_start) {
    w.cdata_start();
    cdata_lines lines{w, run.rule.cells_per_row, 0, 0, {}};
    if (line_after_start) lines.text += "\r\n";
    // The tokens come from the road's reader, which ends them and refuses a
    // NUL byte in one as every reader of cells does; they are copied as
    // read, not converted.
    const bool token_values = run.token_values;
    run.token_values = false;
    export_cell cell;
    std::string text;
    while (next_cell(run, cell)) {
        if (cell.streamed) {
            copy_token(cell.token, run.tokens.delimiter(), lines);
            continue;
        }
        // A keyed input was loaded: its cells are written as the table
        // file's DATA writer writes them, and read back as the same values.
        text.clear();
        append_cell(text, cell.value, run.rule.decimals);
        text += ' ';
        lines.put(text, text.size(), false);
    }
    run.token_values = token_values;
    lines.flush();
    if (run.cells_taken < run.cell_total) return export_code::short_input;
    w.cdata_end();
    return export_code::ok;
}

namespace {

// The value of a cell element into out (cell_number_room characters): a
// marker as its symbol (in quotes, or bare), a cell above 0 and below
// 1e-24 as "-", a number with decimals. Returns its length.
std::size_t element_value_chars(char* out, double v, int decimals, bool quoted) {
    // No marker lies above this: most cells need no look at the windows.
    constexpr double above_markers = -9e17;
    const int level = v <= above_markers ? marker_level(v) : 0;
    if (level > 0 || is_nil_window(v)) {
        const std::string_view symbol = level > 0 ? marker_symbols[level - 1] : std::string_view("-");
        std::size_t k = 0;
        if (quoted) out[k++] = '"';
        std::memcpy(out + k, symbol.data(), symbol.size());
        k += symbol.size();
        if (quoted) out[k++] = '"';
        return k;
    }
    if (decimals < 0 || decimals > 15) decimals = 6;
    return print_fixed(out, v, decimals);
}

// The elements of the cells first .. first + count - 1, whose values are
// cells[0 ..], into text.
struct cell_element_range {
    const cell_element_form& form;
    const std::vector<int>& counts;  // values of each variable
    const std::vector<std::int64_t>& below;  // cells under one value of each variable
    int decimals;

    void format(const double* cells, std::int64_t first, std::int64_t count, std::string& text) const {
        const std::size_t n = counts.size();
        std::vector<int> at(n, 0);
        for (std::size_t v = 0; v < n; ++v) {
            at[v] = counts[v] > 0 ? static_cast<int>((first / below[v]) % counts[v]) : 0;
        }
        // The head with the pieces of the values of every variable but the
        // last; from[v] is where the piece of variable v starts, so that a
        // change of one value rebuilds only what follows it.
        const std::size_t last = n > 0 ? n - 1 : 0;
        std::string prefix = form.head;
        std::vector<std::size_t> from(n + 1, prefix.size());
        auto rebuild = [&](std::size_t changed) {
            prefix.resize(from[changed]);
            for (std::size_t v = changed; v < last; ++v) {
                prefix += form.pieces[v][static_cast<std::size_t>(at[v])];
                from[v + 1] = prefix.size();
            }
        };
        rebuild(0);
        text.clear();
        constexpr std::string_view tail = "</cell>\r\n";
        // An element is made here and added to the text at once; one with
        // a longer head is added piece by piece.
        constexpr std::size_t head_room = 1024;
        char line[head_room + cell_number_room + tail.size()];
        for (std::int64_t i = 0; i < count; ++i) {
            const double v = cells[i];
            if (v != 0) {
                const std::string_view piece =
                    n > 0 ? std::string_view(form.pieces[last][static_cast<std::size_t>(at[last])]) : std::string_view();
                char* d = line;
                if (prefix.size() + piece.size() + form.close.size() <= head_room) {
                    for (std::string_view part : {std::string_view(prefix), piece, std::string_view(form.close)}) {
                        std::memcpy(d, part.data(), part.size());
                        d += part.size();
                    }
                } else {
                    text += prefix;
                    text += piece;
                    text += form.close;
                }
                d += element_value_chars(d, v, decimals, form.quoted_markers);
                std::memcpy(d, tail.data(), tail.size());
                text.append(line, static_cast<std::size_t>(d - line) + tail.size());
            }
            // The next cell: the last variable varies fastest.
            std::size_t changed = n;
            while (changed > 0) {
                --changed;
                if (++at[changed] < counts[changed]) break;
                at[changed] = 0;
            }
            if (changed < last) rebuild(changed);
        }
    }
};

}  // namespace

void write_cell_elements(export_run& run, xml_writer& w, const cell_element_form& form) {
    const zt_table& table = *run.table;
    const std::size_t n = table.variables.size();
    std::vector<int> counts(n, 0);
    std::vector<std::int64_t> below(n, 1);
    for (std::size_t v = n; v-- > 0;) {
        counts[v] = std::min(table.variables[v].value_count, static_cast<int>(form.pieces[v].size()));
        if (v + 1 < n) below[v] = below[v + 1] * std::max(counts[v + 1], 1);
        if (counts[v] <= 0) return;  // a variable without values: no cells
    }
    const cell_element_range rule{form, counts, below, run.rule.decimals};
    // Formatting the numbers and writing the text are most of the cost: the
    // ranges of a batch are formatted on several threads at once while the
    // text of the batch before is written.
    // A range's text is held twice (filled, and written), every worker's:
    // small ranges keep the memory of a large table a few megabytes.
    constexpr std::int64_t range = 1 << 13;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const bool large = run.cell_total >= threaded_cells;
    const std::size_t workers = large ? std::min(hardware, 8u) : 1;
    std::vector<double> batch(static_cast<std::size_t>(range) * workers);
    text_pipe pipe(w, workers, large);
    std::int64_t first = 0;
    for (;;) {
        const std::size_t taken = next_cells(run, batch);
        if (taken == 0) break;
        std::vector<std::string>& parts = pipe.parts();
        auto part = [&](std::size_t k) {
            const std::size_t b = std::min(taken, k * static_cast<std::size_t>(range));
            const std::size_t e = std::min(taken, b + static_cast<std::size_t>(range));
            rule.format(batch.data() + b, first + static_cast<std::int64_t>(b), static_cast<std::int64_t>(e - b),
                        parts[k]);
        };
        std::vector<std::thread> helpers;
        for (std::size_t k = 1; k < workers && k * static_cast<std::size_t>(range) < taken; ++k) {
            helpers.emplace_back(part, k);
        }
        part(0);
        for (std::thread& t : helpers) t.join();
        pipe.send(helpers.size() + 1);
        first += static_cast<std::int64_t>(taken);
    }
    pipe.finish();
}

text_pipe::text_pipe(xml_writer& w, std::size_t parts, bool threaded)
    : w_(w), threaded_(threaded), filling_(parts), writing_(parts) {}

text_pipe::~text_pipe() { finish(); }

void text_pipe::send(std::size_t count) {
    count = std::min(count, filling_.size());
    if (!threaded_) {
        for (std::size_t k = 0; k < count; ++k) {
            w_.raw(filling_[k]);
            filling_[k].clear();
        }
        return;
    }
    finish();
    filling_.swap(writing_);
    for (std::string& part : filling_) part.clear();
    writer_ = std::thread([this, count] {
        for (std::size_t k = 0; k < count; ++k) w_.raw(writing_[k]);
    });
}

void text_pipe::finish() {
    if (writer_.joinable()) writer_.join();
}
