#include "exports/lotus/wks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "exports/binary/file_library.h"
#include "platform/stream.h"

bool wks_label_prefix(char c) { return c == '\'' || c == '"' || c == '|' || c == '\\' || c == '^'; }

namespace {

constexpr std::size_t max_printf_text = 241;

int fail(wks_file& h, int n) { return keep_error(h, wks_errors, n); }

std::uint8_t cell_format(int format) {
    return format == wks_default_format ? 0xFF : static_cast<std::uint8_t>(format & 0xFF);
}

bool flush_pending(wks_file& h) {
    if (h.pending.empty()) return true;
    bool ok = h.fd.is_open() && platform::write_all(h.fd.get(), h.pending.data(), h.pending.size());
    h.pending.clear();
    if (!ok) h.out.fail(wks_err_write);
    return ok;
}

// Reads up to n bytes through the read-ahead buffer.
std::size_t read_bytes(wks_file& h, std::uint8_t* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        if (h.ahead_pos == h.ahead_count) {
            if (h.ahead.size() < library_block_size) h.ahead.resize(library_block_size);
            ssize_t r;
            do {
                r = ::read(h.fd.get(), h.ahead.data(), h.ahead.size());
            } while (r < 0 && errno == EINTR);
            if (r <= 0) break;
            h.ahead_pos = 0;
            h.ahead_count = static_cast<std::size_t>(r);
        }
        std::size_t take = std::min(n - got, h.ahead_count - h.ahead_pos);
        std::memcpy(dst + got, h.ahead.data() + h.ahead_pos, take);
        h.ahead_pos += take;
        got += take;
    }
    h.file_pos += got;
    return got;
}

void reset_reading(wks_file& h) {
    h.ahead_pos = h.ahead_count = 0;
    h.file_pos = 0;
    h.cell_seen = h.prev_seen = false;
    h.col = h.row = 0;
    h.rec = wks_record{};
}

bool is_cell(std::uint16_t op) {
    return op == wks_integer_op || op == wks_number_op || op == wks_label_op || op == wks_formula_op ||
           op == wks_string_op;
}

void enter_name(wks_file& h) {
    if ((h.rec.opcode != wks_name_op && h.rec.opcode != wks_nname_op) || h.rec.length < 24) return;
    const std::uint8_t* b = h.rec.body.data();
    std::size_t len = 0;
    while (len < 16 && b[len] != 0) ++len;
    wks_range r;
    r.name.assign(reinterpret_cast<const char*>(b), len);
    r.col1 = get_u16(b + 16);
    r.row1 = get_u16(b + 18);
    r.col2 = get_u16(b + 20);
    r.row2 = get_u16(b + 22);
    range_insert(h.ranges, r);  // a duplicate or odd name in a file is passed over
}

// Checks the BOF record that must come first.
bool check_bof(wks_file& h) {
    int rc = WKSNEXTR(h);
    if (rc != 0 || h.rec.opcode != wks_bof || h.rec.length != 2) {
        fail(h, wks_err_not_wks);
        return false;
    }
    std::uint16_t v = get_u16(h.rec.body.data());
    if (v != wks_version_wks && v != wks_version_wk1) {
        fail(h, wks_err_not_wks);
        return false;
    }
    h.version = v;
    return true;
}

void close_quietly(wks_file& h) {
    h.fd.close();
    h.mode = 0;
    h.pending.clear();
}

wks_file* open_read(wks_file& h, const std::string& input, int flags) {
    h.fd = platform::open_file(input, flags);
    if (!h.fd.is_open()) {
        fail(h, wks_err_open);
        return nullptr;
    }
    h.mode = 'r';
    reset_reading(h);
    if (!check_bof(h)) {
        close_quietly(h);
        return nullptr;
    }
    return &h;
}

wks_file* open_create(wks_file& h, const std::string& output, std::uint16_t version) {
    h.fd = platform::create_file(output);
    if (!h.fd.is_open()) {
        fail(h, wks_err_open);
        return nullptr;
    }
    h.mode = 'w';
    h.version = version;
    h.rec.opcode = wks_bof;
    h.rec.body.clear();
    byte_writer(h.rec.body).u16(version);
    h.rec.length = 2;
    if (WKSWREC(h) != 0 || !flush_pending(h)) {
        if (h.error != wks_err_write) fail(h, wks_err_write);
        close_quietly(h);
        return nullptr;
    }
    return &h;
}

wks_file* open_update(wks_file& h, const std::string& name) {
    if (open_read(h, name, O_RDWR) == nullptr) return nullptr;
    int rc;
    while ((rc = WKSNEXTR(h)) == 0) enter_name(h);
    if (rc != -1) {
        close_quietly(h);
        return nullptr;
    }
    // New records go where the EOF record stands.
    if (::lseek(h.fd.get(), static_cast<off_t>(h.record_pos), SEEK_SET) == static_cast<off_t>(-1)) {
        fail(h, wks_err_open_seek);
        close_quietly(h);
        return nullptr;
    }
    h.mode = 'w';
    reset_reading(h);
    return &h;
}

wks_file* open_copy(wks_file& h, const std::string& input, const std::string& output) {
    // Removing the output first would destroy an input reached by another
    // name; copying a file onto itself and going on is updating it.
    if (platform::same_file(input, output)) return open_update(h, input);
    wks_file source;
    if (open_read(source, input, O_RDONLY) == nullptr) {
        h.error = source.error;
        return nullptr;
    }
    if (open_create(h, output, source.version) == nullptr) return nullptr;
    int rc;
    while ((rc = WKSNEXTR(source)) == 0) {
        std::swap(h.rec, source.rec);
        enter_name(h);
        if (WKSWREC(h) != 0) {
            close_quietly(h);
            return nullptr;
        }
        std::swap(h.rec, source.rec);
    }
    if (rc != -1) {
        h.error = source.error;
        close_quietly(h);
        return nullptr;
    }
    if (!source.fd.close()) {
        fail(h, wks_err_open_close);
        close_quietly(h);
        return nullptr;
    }
    return &h;
}

int last_row(const wks_file& h) { return h.version == wks_version_wk1 ? wks_last_row_wk1 : wks_last_row_wks; }

int check_cell(wks_file& h, int col, int row) {
    if (col < 0 || col > wks_last_column) return fail(h, wks_err_cell_col);
    if (row < 0 || row > last_row(h)) return fail(h, wks_err_cell_row);
    return 0;
}

// Starts the current record with a cell's format, column and row.
void begin_cell(wks_file& h, std::uint16_t opcode, int format, int col, int row) {
    h.rec.opcode = opcode;
    h.rec.body.clear();
    byte_writer w(h.rec.body);
    w.u8(cell_format(format));
    w.u16(static_cast<std::uint16_t>(col));
    w.u16(static_cast<std::uint16_t>(row));
}

int finish(wks_file& h) {
    h.rec.length = static_cast<std::uint16_t>(h.rec.body.size());
    return WKSWREC(h);
}

// The label text with its prefix, cut to what a LABEL record holds.
std::string label_text(std::string_view text) {
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    std::string s;
    s.reserve(std::min(text.size() + 1, wks_max_label));
    if (text.empty() || !wks_label_prefix(text[0])) s += '\'';
    s.append(text.substr(0, wks_max_label - s.size()));
    return s;
}

template <class T>
bool integer_of(const wks_arg& a, long& out) {
    if (auto* p = std::get_if<T>(&a)) {
        out = static_cast<long>(*p);
        return true;
    }
    return false;
}

bool any_integer(const wks_arg& a, long& out) {
    return integer_of<short>(a, out) || integer_of<int>(a, out) || integer_of<long>(a, out) ||
           integer_of<char>(a, out);
}

// Moves i past the characters of a row format up to the next '%' and past
// it; a "\n" on the way starts the next row at start_col, anything else is
// skipped. False at the end of the format.
bool next_conversion(std::string_view format, std::size_t& i, int& col, int& row, int start_col) {
    while (i < format.size()) {
        char ch = format[i++];
        if (ch == '%') return true;
        if (ch == '\n') {
            col = start_col;
            ++row;
        }
    }
    return false;
}

int printf_cells(wks_file& h, int& col, int& row, int start_col, std::string_view format,
                 std::span<const wks_arg> args, bool prot) {
    const int text_format = prot ? wks_default_format : wks_label_format;
    std::size_t next = 0;
    auto arg = [&]() -> const wks_arg* { return next < args.size() ? &args[next++] : nullptr; };
    for (std::size_t i = 0; next_conversion(format, i, col, row, start_col);) {
        bool left = false;
        while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0') {
            if (format[i] == '-') left = true;
            ++i;
        }
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = 0;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                precision = std::min(precision * 10 + (format[i] - '0'), 1000);
                ++i;
            }
        }
        while (i < format.size() && (format[i] == 'h' || format[i] == 'l')) ++i;
        if (i >= format.size()) break;
        char conv = format[i++];
        int rc = 0;
        switch (conv) {
        case 's': {
            const wks_arg* a = arg();
            const std::string_view* text = a ? std::get_if<std::string_view>(a) : nullptr;
            if (text == nullptr) return fail(h, wks_err_printf_arg);
            std::string_view cut = text->substr(0, max_printf_text);
            if (left) {
                rc = wks_label(h, text_format, col, row, cut);
            } else {
                std::string s = "\"";
                s.append(cut);
                rc = wks_label(h, text_format, col, row, s);
            }
            break;
        }
        case 'c': {
            const wks_arg* a = arg();
            long c = 0;
            if (a == nullptr || !any_integer(*a, c)) return fail(h, wks_err_printf_arg);
            char s[2] = {'"', static_cast<char>(c)};
            rc = wks_label(h, text_format, col, row, std::string_view(s, 2));
            break;
        }
        case 'd':
        case 'i': {
            const wks_arg* a = arg();
            long v = 0;
            if (a == nullptr || !any_integer(*a, v)) return fail(h, wks_err_printf_arg);
            rc = wks_integer(h, text_format, col, row, v);
            break;
        }
        case 'f': {
            const wks_arg* a = arg();
            double v = 0;
            long iv = 0;
            if (a == nullptr) return fail(h, wks_err_printf_arg);
            if (auto* d = std::get_if<double>(a))
                v = *d;
            else if (any_integer(*a, iv))
                v = static_cast<double>(iv);
            else
                return fail(h, wks_err_printf_arg);
            int fmt = wks_default_format;
            if (precision >= 0 && precision <= 15) fmt = prot ? 0x80 + precision : precision;
            rc = wks_number(h, fmt, col, row, v);
            break;
        }
        default: {
            std::string s(1, conv);
            s += ": UNRECOGNIZED TYPE";
            wks_label(h, text_format, col, row, s);
            return 0;
        }
        }
        if (rc != 0) h.error = rc;
        ++col;
    }
    return 0;
}

// Finds the cell at (col, row), reading on, or again from the start, as
// needed. 1 found (cell filled), 0 absent, -1 on an error.
int find_cell(wks_file& h, int col, int row, wks_cell& cell) {
    auto before = [](int r1, int c1, int r2, int c2) { return r1 < r2 || (r1 == r2 && c1 < c2); };
    bool holds_cell = h.cell_seen && is_cell(h.rec.opcode);
    bool ended = h.rec.opcode == wks_eof && h.file_pos > 0;
    if (h.cell_seen) {
        if (holds_cell && h.col == col && h.row == row) return wks_cellvalue(h, cell) ? 1 : 0;
        if (!before(h.row, h.col, row, col)) {
            // The wanted cell lies at or before the last one read.
            if ((h.row != row || h.col != col) && (!h.prev_seen || before(h.prev_row, h.prev_col, row, col)))
                return 0;
            if (::lseek(h.fd.get(), 0, SEEK_SET) == static_cast<off_t>(-1)) {
                fail(h, wks_err_scanf_seek);
                return -1;
            }
            reset_reading(h);
            if (WKSNEXTR(h) != 0) return -1;
        } else if (ended) {
            return 0;
        }
    } else if (ended) {
        return 0;
    }
    for (;;) {
        int rc = WKSNEXTC(h);
        if (rc == -1) return 0;
        if (rc != 0) return -1;
        if (h.row == row && h.col == col) return wks_cellvalue(h, cell) ? 1 : 0;
        if (before(row, col, h.row, h.col)) return 0;
    }
}

bool store_cell(char letter, bool found, const wks_cell& cell, const wks_target& target) {
    bool numeric = found && (cell.type == 'i' || cell.type == 'd' || cell.type == 'f' || cell.type == 't');
    double number = !found ? 0 : cell.type == 'i' ? static_cast<double>(cell.integer) : cell.number;
    if (found && (cell.type == 's' || cell.type == 'g')) number = std::strtod(cell.text.c_str(), nullptr);
    if (is_integer_conversion(letter)) return store_integer(target, number);
    if (letter == 'e' || letter == 'f') return store_real(target, number);
    std::string text;
    if (found && numeric) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, number);
        text.assign(buf, r.ptr);
    } else if (found) {
        text = cell.text;
    }
    if (letter == 'c') return store_char(target, text);
    if (letter == 's') return store_text(target, text);
    return false;
}

}  // namespace

bool wks_names_wk1(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view ext = name.substr(dot);
    if (ext.size() != 4) return false;
    return ext[0] == '.' && (ext[1] == 'W' || ext[1] == 'w') && (ext[2] == 'K' || ext[2] == 'k') && ext[3] == '1';
}

wks_file* WKSOPEN(wks_file& h, const std::string& input, const std::string& output) {
    if (input.empty() && output.empty()) {
        fail(h, wks_err_open_names);
        return nullptr;
    }
    if (input.empty()) return wks_create(h, output, wks_names_wk1(output) ? wks_version_wk1 : wks_version_wks);
    close_quietly(h);
    h.out.clear_error();
    reset_reading(h);
    if (output.empty()) return open_read(h, input, O_RDONLY);
    if (input == output) return open_update(h, input);
    return open_copy(h, input, output);
}

wks_file* wks_create(wks_file& h, const std::string& path, std::uint16_t version) {
    close_quietly(h);
    h.out.clear_error();
    reset_reading(h);
    return open_create(h, path, version);
}

int wks_window1(wks_file& h, int column_width, int default_format, int left_col, int top_row, int cursor_col,
                int cursor_row) {
    if (column_width == 0) column_width = 9;
    if (default_format == wks_default_format) default_format = 0xF1;
    if (cursor_col == 0) cursor_col = left_col;
    if (cursor_row == 0) cursor_row = top_row;
    if (column_width < 1 || column_width > wks_max_column_width) return fail(h, wks_err_window);
    for (int c : {left_col, cursor_col})
        if (c < 0 || c > wks_last_column) return fail(h, wks_err_window);
    for (int r : {top_row, cursor_row})
        if (r < 0 || r > last_row(h)) return fail(h, wks_err_window);
    wks_record& rec = h.rec;
    rec.opcode = wks_window1_op;
    rec.body.clear();
    byte_writer w(rec.body);
    w.u16(static_cast<std::uint16_t>(cursor_col));
    w.u16(static_cast<std::uint16_t>(cursor_row));
    w.u8(static_cast<std::uint8_t>(default_format & 0xFF));
    w.u8(0);
    w.u16(static_cast<std::uint16_t>(column_width));
    w.u16(static_cast<std::uint16_t>(72 / column_width));
    w.u16(20);
    for (int v : {left_col, top_row, left_col, top_row}) w.u16(static_cast<std::uint16_t>(v));
    for (int v : {0, 0, 4, 4, 72}) w.u16(static_cast<std::uint16_t>(v));
    return finish(h);
}

int WPARM11(wks_file& h, int col, int width) {
    if (col < 0 || col > wks_last_column) return fail(h, wks_err_parm_col);
    if (width < 1 || width > wks_max_column_width) return fail(h, wks_err_parm_width);
    h.rec.opcode = wks_colw1;
    h.rec.body.clear();
    byte_writer w(h.rec.body);
    w.u16(static_cast<std::uint16_t>(col));
    w.u8(static_cast<std::uint8_t>(width));
    return finish(h);
}

int wks_printf(wks_file& h, int& col, int& row, int start_col, std::string_view format,
               std::span<const wks_arg> args) {
    return printf_cells(h, col, row, start_col, format, args, false);
}

int wks_printf(wks_file& h, int& col, int& row, int start_col, std::string_view format,
               std::initializer_list<wks_arg> args) {
    return printf_cells(h, col, row, start_col, format, std::span<const wks_arg>(args.begin(), args.size()), false);
}

int wks_printf_prot(wks_file& h, int& col, int& row, int start_col, std::string_view format,
                    std::span<const wks_arg> args) {
    return printf_cells(h, col, row, start_col, format, args, true);
}

int wks_printf_prot(wks_file& h, int& col, int& row, int start_col, std::string_view format,
                    std::initializer_list<wks_arg> args) {
    return printf_cells(h, col, row, start_col, format, std::span<const wks_arg>(args.begin(), args.size()), true);
}

int wks_label(wks_file& h, int format, int col, int row, std::string_view text) {
    if (int rc = check_cell(h, col, row); rc != 0) return rc;
    std::string s = label_text(text);
    begin_cell(h, wks_label_op, format, col, row);
    byte_writer w(h.rec.body);
    w.bytes(s);
    w.u8(0);
    return finish(h);
}

int wks_integer(wks_file& h, int format, int col, int row, long value) {
    // A value outside the 16 bits of an INTEGER record keeps its magnitude
    // as a NUMBER.
    if (value < -32768 || value > 32767) return wks_number(h, format, col, row, static_cast<double>(value));
    if (int rc = check_cell(h, col, row); rc != 0) return rc;
    begin_cell(h, wks_integer_op, format, col, row);
    byte_writer(h.rec.body).i16(static_cast<std::int16_t>(value));
    return finish(h);
}

int wks_number(wks_file& h, int format, int col, int row, double value) {
    if (int rc = check_cell(h, col, row); rc != 0) return rc;
    begin_cell(h, wks_number_op, format, col, row);
    byte_writer(h.rec.body).f64(value);
    return finish(h);
}

int wks_blank(wks_file& h, int format, int col, int row) {
    if (int rc = check_cell(h, col, row); rc != 0) return rc;
    begin_cell(h, wks_blank_op, format, col, row);
    return finish(h);
}

int wks_charlabel(wks_file& h, int format, int col, int row, char c) {
    if (int rc = check_cell(h, col, row); rc != 0) return rc;
    begin_cell(h, wks_label_op, format, col, row);
    byte_writer w(h.rec.body);
    w.u8('\'');
    w.u8(static_cast<std::uint8_t>(c));
    w.u8(0);
    return finish(h);
}

int wks_name(wks_file& h, std::string_view name, int col1, int row1, int col2, int row2) {
    if (int rc = check_cell(h, col1, row1); rc != 0) return rc;
    if (int rc = check_cell(h, col2, row2); rc != 0) return rc;
    wks_range r;
    r.name.assign(name);
    r.col1 = static_cast<std::uint16_t>(col1);
    r.row1 = static_cast<std::uint16_t>(row1);
    r.col2 = static_cast<std::uint16_t>(col2);
    r.row2 = static_cast<std::uint16_t>(row2);
    if (int rc = range_insert(h.ranges, r); rc != 0) return fail(h, rc);
    h.rec.opcode = wks_name_op;
    h.rec.body.assign(16, 0);
    std::memcpy(h.rec.body.data(), r.name.data(), r.name.size());
    byte_writer w(h.rec.body);
    for (int v : {col1, row1, col2, row2}) w.u16(static_cast<std::uint16_t>(v));
    return finish(h);
}

int wks_protect(wks_file& h) {
    h.rec.opcode = wks_protect_op;
    h.rec.body.assign(1, 0xFF);
    return finish(h);
}

int WKSWREC(wks_file& h) {
    if (h.mode != 'w' || !h.fd.is_open()) return fail(h, wks_err_write);
    std::size_t n = std::min<std::size_t>(h.rec.length, h.rec.body.size());
    h.out.u16(h.rec.opcode);
    h.out.u16(static_cast<std::uint16_t>(n));
    h.out.bytes(h.rec.body.data(), n);
    if (h.pending.size() >= library_block_size && !flush_pending(h)) return fail(h, wks_err_write);
    return 0;
}

int WKSCLOSE(wks_file& h) {
    int rc = 0;
    auto note = [&rc](int n) {
        if (rc == 0) rc = n;
    };
    if (!h.fd.is_open()) {
        rc = h.error;
    } else {
        if (h.mode == 'w') {
            h.rec.opcode = wks_eof;
            h.rec.length = 0;
            h.rec.body.clear();
            if (int w = WKSWREC(h); w != 0) note(w);
            if (!flush_pending(h)) fail(h, wks_err_write);
            note(h.out.error());
        }
        if (!h.fd.close()) note(fail(h, wks_err_close));
    }
    h.mode = 0;
    std::vector<std::uint8_t>().swap(h.pending);
    std::vector<std::uint8_t>().swap(h.ahead);
    h.ahead_pos = h.ahead_count = 0;
    h.rec = wks_record{};
    range_free(h.ranges);
    return rc;
}

int WKSNEXTR(wks_file& h) {
    if (!h.fd.is_open()) return fail(h, wks_err_next_read);
    h.record_pos = h.file_pos;
    std::uint8_t head[4];
    if (read_bytes(h, head, 4) != 4) return fail(h, wks_err_next_read);
    h.rec.opcode = get_u16(head);
    h.rec.length = get_u16(head + 2);
    h.rec.body.resize(h.rec.length);
    if (read_bytes(h, h.rec.body.data(), h.rec.length) != h.rec.length) return fail(h, wks_err_next_read);
    return h.rec.opcode == wks_eof ? -1 : 0;
}

int WKSNEXTC(wks_file& h) {
    for (;;) {
        int rc = WKSNEXTR(h);
        if (rc != 0) return rc;
        if (!is_cell(h.rec.opcode)) continue;
        if (h.rec.length < 5) return fail(h, wks_err_next_read);
        std::uint16_t c = get_u16(h.rec.body.data() + 1);
        std::uint16_t r = get_u16(h.rec.body.data() + 3);
        if (h.cell_seen && (r < h.row || (r == h.row && c < h.col))) return fail(h, wks_err_unsorted);
        h.prev_seen = h.cell_seen;
        h.prev_col = h.col;
        h.prev_row = h.row;
        h.col = c;
        h.row = r;
        h.cell_seen = true;
        return 0;
    }
}

char wks_cellvalue(const wks_file& h, wks_cell& cell) {
    cell = wks_cell{};
    const wks_record& rec = h.rec;
    const std::uint8_t* b = rec.body.data();
    std::size_t n = std::min<std::size_t>(rec.length, rec.body.size());
    if (!is_cell(rec.opcode) || n < 5) return 0;
    cell.col = get_u16(b + 1);
    cell.row = get_u16(b + 3);
    switch (rec.opcode) {
    case wks_integer_op:
        if (n < 7) return 0;
        cell.integer = static_cast<std::int16_t>(get_u16(b + 5));
        cell.type = 'i';
        break;
    case wks_number_op:
        if (n < 13) return 0;
        cell.number = get_f64(b + 5);
        cell.type = 'd';
        break;
    case wks_label_op:
    case wks_string_op: {
        std::size_t end = 5;
        while (end < n && b[end] != 0) ++end;
        cell.text.assign(reinterpret_cast<const char*>(b) + 5, end - 5);
        if (rec.opcode == wks_label_op && !cell.text.empty() && wks_label_prefix(cell.text[0])) {
            cell.text.erase(0, 1);
        }
        cell.type = rec.opcode == wks_label_op ? 's' : 'g';
        break;
    }
    case wks_formula_op: {
        if (n < 15) return 0;
        cell.number = get_f64(b + 5);
        std::size_t len = std::min<std::size_t>(get_u16(b + 13), n - 15);
        cell.formula.assign(b + 15, b + 15 + len);
        cell.type = 'f';
        // @DATE of three constants: (constant) x 3, 0x36, 0x03.
        std::size_t at = 0;
        long parts[3] = {0, 0, 0};
        bool date = true;
        for (long& p : parts) {
            if (at < len && cell.formula[at] == 0x05 && at + 3 <= len) {
                p = static_cast<std::int16_t>(get_u16(&cell.formula[at + 1]));
                at += 3;
            } else if (at < len && cell.formula[at] == 0x00 && at + 9 <= len) {
                p = static_cast<long>(get_f64(&cell.formula[at + 1]));
                at += 9;
            } else {
                date = false;
                break;
            }
        }
        if (date && at + 2 <= len && cell.formula[at] == 0x36 && cell.formula[at + 1] == 0x03) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%4.4ld%2.2ld%2.2ld", parts[0] + 1900, parts[1], parts[2]);
            cell.text = buf;
            cell.type = 't';
        }
        break;
    }
    default:
        return 0;
    }
    return cell.type;
}

int WSCANF(wks_file& h, int start_col, int start_row, std::string_view format,
           std::span<const wks_target> targets) {
    if (!h.fd.is_open()) return -1;
    int col = start_col, row = start_row;
    int stored = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; next_conversion(format, i, col, row, start_col);) {
        while (i < format.size() && ((format[i] >= '0' && format[i] <= '9') || format[i] == 'h' ||
                                     format[i] == 'l' || format[i] == '.' || format[i] == '-'))
            ++i;
        if (i >= format.size() || next >= targets.size()) break;
        char letter = format[i++];
        wks_cell cell;
        int found = find_cell(h, col, row, cell);
        if (found < 0) return -1;
        if (!store_cell(letter, found == 1, cell, targets[next])) break;
        ++next;
        ++stored;
        ++col;
    }
    return stored;
}

int WSCANF(wks_file& h, int start_col, int start_row, std::string_view format,
           std::initializer_list<wks_target> targets) {
    return WSCANF(h, start_col, start_row, format, std::span<const wks_target>(targets.begin(), targets.size()));
}

int WKSRANG(wks_file& h, std::string_view name, int& col1, int& row1, int& col2, int& row2) {
    if (!h.fd.is_open()) return fail(h, wks_err_rang_seek);
    if (h.mode == 'w' && !flush_pending(h)) fail(h, wks_err_write);
    // Read by position so that the reading or writing position stays.
    std::uint64_t pos = 0;
    std::vector<std::uint8_t> body;
    for (bool first = true;; first = false) {
        std::uint8_t head[4];
        ssize_t r = ::pread(h.fd.get(), head, 4, static_cast<off_t>(pos));
        if (r < 0 && first) return fail(h, wks_err_rang_seek);
        if (r != 4) return -1;
        std::uint16_t op = get_u16(head);
        std::uint16_t len = get_u16(head + 2);
        if (op == wks_eof) return -1;
        if ((op == wks_name_op || op == wks_nname_op) && len >= 24) {
            body.resize(len);
            if (::pread(h.fd.get(), body.data(), len, static_cast<off_t>(pos + 4)) != len) return -1;
            std::size_t n = 0;
            while (n < 16 && body[n] != 0) ++n;
            if (std::string_view(reinterpret_cast<const char*>(body.data()), n) == name) {
                col1 = get_u16(&body[16]);
                row1 = get_u16(&body[18]);
                col2 = get_u16(&body[20]);
                row2 = get_u16(&body[22]);
                return 0;
            }
        }
        pos += 4u + len;
    }
}
