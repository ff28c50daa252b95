#include "core/writer/data_writer.h"

#include <charconv>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "core/codes.h"
#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "platform/codepage.h"
#include "platform/cores.h"

namespace {

// A cell loaded from the input, written so that it reads back as the same
// double: a marker as its symbol, any other value in its shortest exact
// form (the table's precision would round what the input holds).
void append_exact_cell(std::string& out, double v) {
    for (int k = 0; k < 7; ++k) {
        if (v == marker_values[k]) {
            out.push_back('"');
            out.append(marker_symbols[k]);
            out.push_back('"');
            return;
        }
    }
    if (v == nil_marker) {
        out.append("\"-\"");
        return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void write_row_cells(platform::stream& out, std::int64_t count, const double* cells, int precision, bool exact,
                     std::string& buf) {
    buf.clear();
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0) buf.push_back(' ');
        if (exact) {
            append_exact_cell(buf, cells[i]);
        } else {
            append_cell(buf, cells[i], precision);
        }
    }
    out.write(buf);
}

struct keys_writer {
    platform::stream& out;
    const zt_table& table;
    int stubs;
    int precision;
    int suppress;
    bool oem;
    bool exact;  // the cells were loaded from the input
    std::string line;

    // Depth first over the STUB variables, values in list order.
    void rows(int variable, std::int64_t& offset, const std::string& prefix) {
        if (variable >= stubs) return;
        const zt_variable& v = table.variables[static_cast<std::size_t>(variable)];
        for (const zt_value& val : v.values) {
            // Keyed as the loader looks the key up: CODES by the code only
            // while the value texts are shown plain (prestext 1).
            bool by_code = v.keys_mode != 1 && val.code && (v.keys_mode != 2 || v.prestext == 1);
            const std::string& key = by_code ? *val.code : val.text;
            std::string row_prefix = prefix + '"' + key + "\",";
            if (variable + 1 < stubs) {
                std::int64_t start = offset;
                rows(variable + 1, start, row_prefix);
                offset += v.stride;
                continue;
            }
            const double* cells = table.data + offset;
            if (row_is_empty(cells, v.stride, suppress) == 0) {
                out.write(" \n");
                if (oem) row_prefix = platform::to_oem(row_prefix);
                out.write(row_prefix);
                write_row_cells(out, v.stride, cells, precision, exact, line);
            }
            offset += v.stride;
        }
    }
};

// Loads the cells that a rewrite needs from the input: keyed rows by the
// input's own KEYS modes, else a plain block.
int load_from_input(platform::stream& in, zt_table& table) {
    int r = read_data_block(table, in);
    if (r == load_code::no_cell_memory || r == load_code::no_keyed_cell_memory) return data_no_memory;
    return r;
}

// A copied cell token as it is written: a number token as it stands (it
// reads again as the same number), a quoted token as what the loader makes
// of it, its marker's symbol or 0.
void append_copied_token(std::string& out, std::string_view token) {
    if (token.empty() || token.front() != '"') {
        out.append(token);
        return;
    }
    append_exact_cell(out, cell_value(token));
}

// How the cells of a block in memory are written: each cell's text, a
// blank after it (";" after the last) and a line end after every
// row_length cells.
struct cell_text_rule {
    const double* cells;
    std::int64_t total;
    std::int64_t row_length;
    int precision;
    int secrecy;
    bool exact;  // the cells were loaded from the input
};

// The text of the cells [begin, end): what a cell is followed by depends
// only on its position, so ranges can be formatted apart and joined.
void format_cells(const cell_text_rule& r, std::int64_t begin, std::int64_t end, std::string& out) {
    // Built in a string of this thread's own: the strings of the threads
    // stand side by side, and writing their sizes cell by cell would make
    // the threads fight over one cache line.
    std::string buf;
    buf.swap(out);
    buf.clear();
    // The cells of the row so far, counted rather than divided out per cell.
    std::int64_t in_row = r.row_length > 1 ? begin % r.row_length : 0;
    for (std::int64_t i = begin; i < end; ++i) {
        const double v = r.cells[i];
        if (r.exact) {
            append_exact_cell(buf, v);
        } else if (r.secrecy == 1 && r.precision == 0 && (v == 1.0 || v == 2.0)) {
            buf.append(v == 1.0 ? "0" : "3");
        } else {
            append_cell(buf, v, r.precision);
        }
        buf.push_back(i + 1 == r.total ? ';' : ' ');
        if (r.row_length <= 1 || ++in_row == r.row_length) {
            buf.push_back('\n');
            in_row = 0;
        }
    }
    out.swap(buf);
}

// Writes the cells in file order. Formatting numbers is most of the cost
// of writing a large block, so the ranges of a large block are formatted
// on several threads at once and written one after the other.
void write_cells_in_order(platform::stream& out, const cell_text_rule& r) {
    constexpr std::int64_t range = 1 << 14;
    const unsigned hardware = platform::usable_cores();
    const std::size_t workers = r.total >= 16 * range ? std::min<unsigned>(hardware, 8) : 1;
    std::vector<std::string> texts(workers);
    for (std::int64_t first = 0; first < r.total; first += range * static_cast<std::int64_t>(workers)) {
        auto part = [&](std::size_t k) {
            const std::int64_t b = std::min(r.total, first + range * static_cast<std::int64_t>(k));
            format_cells(r, b, std::min(r.total, b + range), texts[k]);
        };
        std::vector<std::thread> helpers;
        for (std::size_t k = 1; k < workers; ++k) helpers.emplace_back(part, k);
        part(0);
        for (std::thread& t : helpers) t.join();
        for (const std::string& t : texts) out.write(t);
    }
}

}  // namespace

void append_cell(std::string& out, double v, int precision) {
    int level = marker_level(v);
    if (level > 0) {
        out.push_back('"');
        out.append(marker_symbols[level - 1]);
        out.push_back('"');
        return;
    }
    if (is_nil_window(v)) {
        out.append("\"-\"");
        return;
    }
    if (precision < 0 || precision > 15) precision = 6;
    char buf[cell_number_room];
    out.append(buf, print_fixed(buf, v, precision));
}

int row_is_empty(const double* cells, std::int64_t count, int mode) {
    if (mode < 1 || mode > 4) return 0;
    for (std::int64_t i = 0; i < count; ++i) {
        double v = cells[i];
        bool zero = v == 0.0;
        bool nil = v == nil_marker;
        bool marker = false;
        for (double m : marker_values) marker = marker || v == m;
        bool empty = mode == 1 ? zero : mode == 2 ? (zero || nil) : mode == 3 ? marker : (zero || nil || marker);
        if (!empty) return 0;
    }
    return 1;
}

int write_keys_data(platform::stream* in, platform::stream& out, zt_table& table, std::int64_t& cell_count,
                    int write_keyword, int precision, std::int64_t, int suppress, const write_options& options) {
    set_strides(table);
    if (write_keyword == 1) out.write("DATA=");
    int stubs = stub_count(table);
    bool loaded = false;
    if (in != nullptr && table.data == nullptr) {
        // The input's rows are copied unchanged only when they are keyed
        // exactly as the output (same KEYS mode for every STUB variable) and
        // their keys are in the output's code page.
        bool same_keys = options.input_ansi == (writes_oem(options) ? 0 : 1);
        for (int s = 0; s < stubs; ++s) {
            const zt_variable& v = table.variables[static_cast<std::size_t>(s)];
            same_keys = same_keys && v.input_keys_mode == v.keys_mode && v.keys_mode > 0;
        }
        bool copy = options.copy_data_verbatim == 1 && same_keys;
        if (copy && options.check_copied_keys == 1) {
            const platform::stream::read_mark start = in->mark();
            copy = start.offset >= 0;
            if (copy) {
                if (int r = check_keys_data(table, *in); r != 0) return r;
                if (!in->seek(start)) return code::file_error;
            }
        }
        if (copy) {
            // The rows are copied as they stand, and refused as the loader
            // would refuse them.
            copied_cells_check cells(true, 0);
            for (int c = in->get(); c != platform::end_of_file; c = in->get()) {
                if (c == 0) return data_nul_byte;
                const char byte = static_cast<char>(c);
                cells.see({&byte, 1});
                out.put(byte);
            }
            if (int r = cells.code(); r != 0) return r;
            cell_count = 0;
            return data_ok;
        }
        std::vector<int> modes;
        for (const auto& v : table.variables) modes.push_back(v.keys_mode);
        int r = load_from_input(*in, table);
        // Loading keyed rows leaves an ordinary table; the output keeps its modes.
        for (std::size_t i = 0; i < modes.size(); ++i) table.variables[i].keys_mode = modes[i];
        if (r != 0) return r;
        loaded = true;
    }
    if (table.data == nullptr) return data_ok;
    keys_writer w{out, table, stubs, precision, suppress, writes_oem(options), loaded, {}};
    std::int64_t offset = 0;
    w.rows(0, offset, std::string());
    out.put(';');
    cell_count = 0;
    return data_ok;
}

int write_data(platform::stream* in, platform::stream& out, zt_table& table, std::int64_t& cell_count,
               int write_keyword, int precision, std::int64_t row_length, int secrecy, int suppress,
               const write_options& options) {
    if (!table.variables.empty() && table.variables.front().keys_mode >= 1) {
        return write_keys_data(in, out, table, cell_count, write_keyword, precision, row_length, suppress,
                               options);
    }
    if (write_keyword == 1) out.write("DATA=\n");
    if (row_length < 1) row_length = 1;
    bool loaded = false;
    if (in != nullptr && !table.variables.empty() && table.variables.front().input_keys_mode > 0) {
        // A keyed input written as a plain block: its rows are read by their
        // keys first, never copied as if they were cells.
        int r = load_from_input(*in, table);
        if (r != 0) return r;
        in = nullptr;
        loaded = true;
    }
    if (in != nullptr) {
        cell_tokens tokens(*in);
        std::string_view token;
        int delimiter = 0;
        std::string text;
        std::int64_t in_line = 0, line_length = 0;
        while (cell_count != 0 && tokens.next(token, delimiter)) {
            // A number token is copied as it stands: one that is no finite
            // number would be written on.
            if (refused_number_token(token)) return tokens.held_nul() ? data_nul_byte : data_non_finite;
            text.clear();
            append_copied_token(text, token);
            --cell_count;
            // The last cell always closes the statement with ";"; a ";"
            // between cells is kept and ends its line.
            bool closes = cell_count == 0 || delimiter == ';';
            text.push_back(closes ? ';' : ' ');
            out.write(text);
            ++in_line;
            line_length += static_cast<std::int64_t>(text.size());
            if (closes || line_length > 32730 || in_line >= row_length) {
                out.put('\n');
                in_line = line_length = 0;
            }
        }
        if (tokens.held_nul()) return data_nul_byte;
        return cell_count != 0 ? data_short_input : data_ok;
    }
    if (table.data == nullptr) return data_ok;
    const std::int64_t total = std::min<std::int64_t>(cell_count, count_cells(table));
    const cell_text_rule rule{table.data, total, row_length, precision, secrecy, loaded};
    write_cells_in_order(out, rule);
    cell_count -= total;
    return data_ok;
}
