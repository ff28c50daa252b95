#include "core/reader/datablock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "core/codes.h"
#include "core/reader/keywords.h"
#include "core/tablecopy.h"
#include "core/value_index.h"

namespace {

// A cell token keeps at most this many characters: far more than any
// number needs, and bounded however long a token runs.
constexpr std::size_t token_limit = cell_tokens::token_limit;

bool is_separator(int c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number of a token as the C library's text-to-double conversion reads
// it: the longest leading number, 0 when there is none.
double number_value(std::string_view t) {
    const char* p = t.data();
    const char* end = p + t.size();
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    double v = 0;
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: what the conversion gives.
        bool tiny = false;
        for (const char* q = p; q != end && *q != 'e' && *q != 'E'; ++q) {
            if (*q >= '1' && *q <= '9') break;
            if (q + 1 == end || q[1] == 'e' || q[1] == 'E') tiny = true;
        }
        const char* e = std::find_if(p, end, [](char c) { return c == 'e' || c == 'E'; });
        tiny = tiny || (e != end && e + 1 != end && e[1] == '-');
        v = tiny ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc()) {
        return 0;
    }
    return negative ? -v : v;
}

}  // namespace

int marker_level(double v) {
    double p = 1e18;
    for (int k = 1; k <= 7; ++k) {
        p *= 10;
        if (v > -1.1 * p && v <= -0.9 * p) return k;
    }
    return 0;
}

double cell_value(std::string_view token, bool nil_dash) {
    if (!token.empty() && token.front() == '"') {
        std::string_view inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string_view();
        for (int k = 0; k < 7; ++k) {
            if (inner == marker_symbols[k]) return marker_values[k];
        }
        if (nil_dash && inner == "-") return nil_marker;
        return 0;
    }
    return number_value(token);
}

std::int64_t cell_count(const zt_table& table) { return count_cells(table); }

cell_tokens::cell_tokens(platform::stream& file) : file_(file), c_(file.get()) {
    while (is_separator(c_)) c_ = file_.get();
}

bool cell_tokens::next(std::string_view& token, int& delimiter) {
    if (c_ == platform::end_of_file) return false;
    std::size_t n = 0;
    int c = c_;
    while (c != platform::end_of_file && c != ',' && c != ';' && c != ' ' && c != '\t') {
        if (c != '\r' && c != '\n' && n < token_limit) buf_[n++] = static_cast<char>(c);
        nul_ = nul_ || c == 0;
        c = file_.get();
    }
    delimiter = c == platform::end_of_file ? 0 : c;
    while (is_separator(c)) c = file_.get();
    c_ = c;
    token = std::string_view(buf_, n);
    return true;
}

int allocate_cells(zt_table& table) {
    std::int64_t n = set_strides(table);
    if (n <= 0 || n > (INT64_C(1) << 31)) return load_code::no_cell_memory;
    table.data_handle = platform::global_alloc(static_cast<std::size_t>(n) * sizeof(double));
    void* p = platform::global_lock(table.data_handle.get());
    if (p == nullptr) {
        table.data_handle.reset();
        return load_code::no_cell_memory;
    }
    table.data = static_cast<double*>(p);
    return 0;
}

namespace {

bool ends_token(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; }

// The cells of bytes that begin and end between tokens, by the rule of
// cell_tokens: separators before a token are passed over, a token runs to
// the next ",", ";", blank or TAB, and CR and LF inside it are dropped.
void parse_cells(std::string_view bytes, std::vector<double>& result, std::size_t& first_nul) {
    // Filled as a vector of this thread's own, for the reason the writer's
    // text is (the vectors of the threads share cache lines).
    std::vector<double> out;
    out.swap(result);
    out.clear();
    first_nul = SIZE_MAX;
    // Most slices hold no NUL byte at all: only then are tokens looked at.
    const bool has_nul = bytes.find('\0') != std::string_view::npos;
    char buf[cell_tokens::token_limit];
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (true) {
        while (i < n && is_separator(bytes[i])) ++i;
        if (i >= n) break;
        const std::size_t start = i;
        bool line_end = false;
        while (i < n && !ends_token(bytes[i])) {
            line_end = line_end || bytes[i] == '\r' || bytes[i] == '\n';
            ++i;
        }
        std::string_view token = bytes.substr(start, i - start);
        if (has_nul && first_nul == SIZE_MAX && token.find('\0') != std::string_view::npos) first_nul = out.size();
        if (line_end || token.size() > cell_tokens::token_limit) {
            std::size_t k = 0;
            for (char c : token)
                if (c != '\r' && c != '\n' && k < cell_tokens::token_limit) buf[k++] = c;
            token = std::string_view(buf, k);
        }
        out.push_back(cell_value(token));
    }
    result.swap(out);
}

// A block of a few million cells is read in slices of this many bytes,
// each parsed on several threads at once: turning the digits into numbers
// is most of the cost of loading a large table.
constexpr std::size_t slice_bytes = 8 << 20;
constexpr std::int64_t parallel_cells = 1 << 20;

int read_data_parallel(double* cell, std::int64_t remaining, platform::stream& file) {
    const std::size_t workers = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8);
    std::vector<std::vector<double>> parts(workers);
    std::vector<std::size_t> first_nul(workers, SIZE_MAX);
    std::string buf;
    bool at_end = false;
    while (remaining > 0 && !(at_end && buf.empty())) {
        if (!at_end) {
            const std::size_t have = buf.size();
            buf.resize(have + slice_bytes);
            const std::size_t got = file.read_bytes(buf.data() + have, slice_bytes);
            buf.resize(have + got);
            at_end = got < slice_bytes;
        }
        // Only whole tokens are parsed; the rest waits for the next slice.
        std::size_t cut = buf.size();
        if (!at_end) {
            cut = buf.find_last_of(",; \t");
            if (cut == std::string::npos) {
                if (buf.size() < 2 * slice_bytes) continue;
                // One token longer than a slice: only its first characters
                // count, so it is read to its end and kept short.
                std::string token;
                for (char c : buf)
                    if (c != '\r' && c != '\n' && token.size() < cell_tokens::token_limit) token.push_back(c);
                bool nul = buf.find('\0') != std::string::npos;
                int c;
                while ((c = file.get()) != platform::end_of_file && !ends_token(static_cast<char>(c))) {
                    if (c != '\r' && c != '\n' && token.size() < cell_tokens::token_limit)
                        token.push_back(static_cast<char>(c));
                    nul = nul || c == 0;
                }
                if (nul) return load_code::nul_byte;
                *cell++ = cell_value(token);
                --remaining;
                buf.clear();
                at_end = c == platform::end_of_file;
                continue;
            }
            ++cut;
        }
        const std::string_view whole(buf.data(), cut);
        std::vector<std::size_t> starts{0};
        for (std::size_t k = 1; k < workers; ++k) {
            std::size_t at = std::max(starts.back(), whole.size() * k / workers);
            while (at < whole.size() && !ends_token(whole[at])) ++at;
            starts.push_back(at);
        }
        starts.push_back(whole.size());
        std::vector<std::thread> helpers;
        for (std::size_t k = 1; k < workers; ++k)
            helpers.emplace_back([&, k] {
                parse_cells(whole.substr(starts[k], starts[k + 1] - starts[k]), parts[k], first_nul[k]);
            });
        parse_cells(whole.substr(0, starts[1]), parts[0], first_nul[0]);
        for (std::thread& t : helpers) t.join();
        for (std::size_t k = 0; k < workers; ++k) {
            const std::vector<double>& part = parts[k];
            const auto n = std::min<std::int64_t>(remaining, static_cast<std::int64_t>(part.size()));
            // A NUL in a cell that the table takes; one in tokens after its
            // last cell is no part of the block.
            if (first_nul[k] < static_cast<std::size_t>(n)) return load_code::nul_byte;
            std::copy(part.begin(), part.begin() + n, cell);
            cell += n;
            remaining -= n;
        }
        buf.erase(0, cut);
    }
    return remaining > 0 ? load_code::short_block : 0;
}

}  // namespace

int read_data(zt_table& table, platform::stream& file) {
    if (allocate_cells(table) != 0) return load_code::no_cell_memory;
    std::int64_t remaining = set_strides(table);
    double* cell = table.data;
    if (remaining >= parallel_cells) return read_data_parallel(cell, remaining, file);
    cell_tokens tokens(file);
    std::string_view token;
    int delimiter = 0;
    while (remaining > 0 && tokens.next(token, delimiter)) {
        *cell++ = cell_value(token);
        --remaining;
    }
    if (tokens.held_nul()) return load_code::nul_byte;
    // A block cut before its last cell is no table: its missing cells would
    // read as zeros.
    return remaining > 0 ? load_code::short_block : 0;
}

int read_cells(int& lookahead, platform::stream& file, std::int64_t count, double* first) {
    char token[token_limit];
    int c = lookahead;
    for (std::int64_t i = 0; i < count; ++i) {
        std::size_t n = 0;
        while (c != platform::end_of_file && c != ',' && c != ';' && c != ' ' && c != '\t' && c != '\n') {
            if (c == 0) return load_code::nul_byte;
            if (n < token_limit) token[n++] = static_cast<char>(c);
            c = file.get();
        }
        // A keyed row holds the same symbols as a plain block, "-" included,
        // so that a nil cell written in a row reads back as nil.
        first[i] = cell_value(std::string_view(token, n));
        if (c == platform::end_of_file && (n == 0 || i + 1 < count)) {
            lookahead = c;
            return load_code::short_block;
        }
        if (i + 1 == count || c == platform::end_of_file) break;
        while (is_separator(c)) c = file.get();
    }
    lookahead = c;
    return 0;
}

int read_keys_data(zt_table& table, platform::stream& file) {
    if (table.data == nullptr && allocate_cells(table) != 0) return load_code::no_keyed_cell_memory;
    set_strides(table);
    int stubs = stub_count(table);
    std::int64_t row_length = stubs > 0 ? table.variables[static_cast<std::size_t>(stubs - 1)].stride : 1;
    std::int64_t cells = count_cells(table);
    auto clear_modes = [&] {
        for (auto& v : table.variables) {
            v.keys_mode = 0;
            v.input_keys_mode = 0;
        }
    };
    // The key of each value as the rows name it, indexed once per variable.
    std::vector<value_index> keys(static_cast<std::size_t>(stubs));
    for (int s = 0; s < stubs; ++s) {
        const zt_variable& v = table.variables[static_cast<std::size_t>(s)];
        int mode = v.input_keys_mode != 0 ? v.input_keys_mode : v.keys_mode;
        keys[static_cast<std::size_t>(s)].build(v.values, [&](const zt_value& val) {
            bool by_code = mode == 1 ? false : mode == 2 ? (v.prestext == 1 && val.code.has_value()) : val.code.has_value();
            return by_code ? &*val.code : &val.text;
        });
    }
    int lookahead = 0;
    std::string key;
    while (lookahead != ';') {
        std::int64_t first = 0;
        for (int s = 0; s < stubs; ++s) {
            const zt_variable& v = table.variables[static_cast<std::size_t>(s)];
            int r = read_quoted(file, key, 255);
            if (r == tok_empty && key == ";") {
                // The data ends where the next row's keys would stand.
                clear_modes();
                return 0;
            }
            if (r != tok_comma && r != tok_line_end) return load_code::bad_key_row;
            int found = keys[static_cast<std::size_t>(s)].find(key);
            if (found == no_index) return load_code::bad_key_row;
            first += static_cast<std::int64_t>(found) * v.stride;
        }
        if (first + row_length > cells) return load_code::bad_key_row;
        lookahead = file.get();
        while (lookahead == ' ' || lookahead == '\t' || lookahead == '\r' || lookahead == '\n') lookahead = file.get();
        if (int r = read_cells(lookahead, file, row_length, table.data + first); r != 0) return r;
        if (lookahead == platform::end_of_file) break;
    }
    clear_modes();
    return 0;
}
