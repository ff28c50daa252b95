#include "core/reader/datablock.h"

#include "core/reader/reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/codes.h"
#include "core/reader/keywords.h"
#include "core/tablecopy.h"
#include "core/value_index.h"
#include "platform/cores.h"

namespace {

// A cell token keeps at most this many characters: far more than any
// number needs, and bounded however long a token runs.
constexpr std::size_t token_limit = cell_tokens::token_limit;

// What a byte is to the cell tokens.
enum : unsigned char { token_part = 0, token_end = 1, line_end = 2 };
constexpr std::array<unsigned char, 256> byte_classes = [] {
    std::array<unsigned char, 256> t{};
    t[','] = t[';'] = t[' '] = t['\t'] = token_end;
    t['\r'] = t['\n'] = line_end;
    return t;
}();
unsigned char byte_class(char c) { return byte_classes[static_cast<unsigned char>(c)]; }
bool ends_token(char c) { return byte_class(c) == token_end; }

// The powers of ten that a double holds exactly.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The decimal forms the tables hold ("123", "-4.5", "0.25"): a sign, at
// most 19 digits with one point among them, and digits that make an integer
// a double holds exactly. Such a number divided by an exact power of ten is
// the one correctly rounded quotient, the double the text-to-double
// conversion gives. From p on to the end of the digits; false (the general
// conversion's case) for any other form.
bool plain_decimal(const char*& p, const char* end, double& value) {
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '-' || *q == '+')) {
        negative = *q == '-';
        ++q;
    }
    std::uint64_t m = 0;
    const char* digits = q;
    while (q != end && static_cast<unsigned char>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
    std::size_t count = static_cast<std::size_t>(q - digits);
    std::size_t decimals = 0;
    if (q != end && *q == '.') {
        const char* first = ++q;
        while (q != end && static_cast<unsigned char>(*q - '0') < 10) m = m * 10 + static_cast<unsigned>(*q++ - '0');
        decimals = static_cast<std::size_t>(q - first);
        count += decimals;
    }
    // More digits would overflow m (its value is then no longer looked at).
    if (count == 0 || count > 19 || m > (std::uint64_t{1} << 53)) return false;
    double v = static_cast<double>(m);
    if (decimals > 0) v /= exact_powers[decimals];
    value = negative ? -v : v;
    p = q;
    return true;
}

bool is_separator(int c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number of a token as the C library's text-to-double conversion reads
// it: the longest leading number, 0 when there is none.
double number_value(std::string_view t) {
    const char* p = t.data();
    const char* end = p + t.size();
    double plain = 0;
    if (const char* q = p; plain_decimal(q, end, plain) && q == end) return plain;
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
    // Nearly every cell is a number above the first level's window: the
    // windows lie further down level by level.
    if (!(v <= -0.9 * 1e19)) return 0;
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
    const double v = number_value(token);
    return held_number(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

bool all_cells_finite(const double* cells, std::int64_t count) {
    // Without a branch per cell, so that the loop runs at the speed of
    // memory on tens of millions of cells.
    bool finite = true;
    for (std::int64_t i = 0; i < count; ++i) finite &= std::isfinite(cells[i]);
    return finite;
}

bool refused_number_token(std::string_view token) {
    if (token.empty() || token.front() == '"') return false;
    // Every letter (an exponent, "inf", "nan") has one of the two high bits
    // of its byte set, and no digit, point or sign has: without a letter a
    // number reaches number_floor only with a sign and 19 digits, and the
    // nil window only with 24 zeros after its point.
    constexpr std::size_t longest_plain = 19;
    unsigned char bits = 0;
    for (const char c : token) bits |= static_cast<unsigned char>(c);
    if ((bits & 0xC0) == 0 && token.size() <= longest_plain) return false;
    return !finite_cell(cell_value(token));
}

namespace {
// The note that listens on this thread, if any.
thread_local bool* block_listener = nullptr;
}  // namespace

block_note::block_note() : outer_(block_listener) { block_listener = &glued_; }
block_note::~block_note() { block_listener = outer_; }

const char* block_note::said(const char* sentence) const {
    if (glued_ && sentence != nullptr && std::string_view(sentence) == load_code::short_block_sentence) {
        return load_code::short_glued_block_sentence;
    }
    return sentence;
}

void note_block_start() {
    if (block_listener != nullptr) *block_listener = false;
}
void note_glued_token() {
    if (block_listener != nullptr) *block_listener = true;
}

cell_tokens::cell_tokens(platform::stream& file) : file_(file), c_(file.get()) {
    note_block_start();
    while (is_separator(c_)) c_ = file_.get();
}

bool cell_tokens::next(std::string_view& token, int& delimiter) {
    if (c_ == platform::end_of_file) return false;
    std::size_t n = 0;
    int c = c_;
    // The characters kept when the first line end came: one kept after it
    // was joined to the token by the line end. Nothing more per character,
    // for this loop copies the cells of the largest tables.
    std::size_t line_at = SIZE_MAX;
    while (c != platform::end_of_file && c != ',' && c != ';' && c != ' ' && c != '\t') {
        if (c == '\r' || c == '\n') {
            if (line_at == SIZE_MAX) line_at = n;
        } else if (n < token_limit) {
            buf_[n++] = static_cast<char>(c);
        }
        nul_ = nul_ || c == 0;
        c = file_.get();
    }
    if (line_at < n) note_glued_token();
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

// The cells of bytes that begin and end between tokens, by the rule of
// cell_tokens, into out (room for one cell per two bytes and one more).
// Returns the number of cells; first_nul, first_long and first_infinite
// are the first cell whose token holds a NUL byte, is longer than
// long_limit characters (0: no limit), or is no finite number, SIZE_MAX
// when none is; glued tells whether a token held a line end inside it.
std::size_t parse_piece(std::string_view bytes, std::size_t long_limit, double* out, std::size_t& first_nul,
                        std::size_t& first_long, std::size_t& first_infinite, bool& glued) {
    first_nul = first_long = first_infinite = SIZE_MAX;
    glued = false;
    // Most pieces hold no NUL byte at all: only then are tokens looked at.
    const bool has_nul = bytes.find('\0') != std::string_view::npos;
    const std::size_t fast_limit = long_limit > 0 ? long_limit : SIZE_MAX;
    char buf[token_limit];
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    double* cell = out;
    while (true) {
        while (p != end && byte_class(*p) != token_part) ++p;
        if (p == end) break;
        const char* const start = p;
        double v = 0;
        // A plain decimal (its digits below 2^53, at most 19 decimals) is
        // always a number a table holds, far from the markers: only the
        // other tokens are looked at for one that is not.
        if (plain_decimal(p, end, v) && (p == end || byte_class(*p) == token_end) &&
            static_cast<std::size_t>(p - start) <= fast_limit) {
            *cell++ = v;
            continue;
        }
        p = start;
        bool broken = false;
        while (p != end && byte_class(*p) != token_end) broken = byte_class(*p++) == line_end || broken;
        std::string_view token(start, static_cast<std::size_t>(p - start));
        const auto index = static_cast<std::size_t>(cell - out);
        if (has_nul && first_nul == SIZE_MAX && token.find('\0') != std::string_view::npos) first_nul = index;
        if (broken && !glued) {
            line_end_watch watch;
            for (char c : token) watch.see(c);
            glued = watch.glued();
        }
        if (broken || token.size() > token_limit) {
            // Line ends inside a token are dropped, and only its first
            // characters count.
            std::size_t k = 0;
            for (char c : token)
                if (byte_class(c) != line_end && k < token_limit) buf[k++] = c;
            token = std::string_view(buf, k);
        }
        if (long_limit > 0 && first_long == SIZE_MAX && token.size() > long_limit) first_long = index;
        v = cell_value(token);
        if (!finite_cell(v) && first_infinite == SIZE_MAX) first_infinite = index;
        *cell++ = v;
    }
    return static_cast<std::size_t>(cell - out);
}

// A piece of a slice and the cells parsed from it.
struct parsed_piece {
    std::string_view bytes;
    std::unique_ptr<double[]> cells;
    std::size_t room = 0;
    std::size_t count = 0;
    std::size_t first_nul = SIZE_MAX, first_long = SIZE_MAX, first_infinite = SIZE_MAX;
    bool glued = false;  // a token held a line end inside it

    // Room for the cells of bytes; not zeroed, so that only the cells
    // parsed are ever touched.
    void make_room(std::size_t bytes_size) {
        const std::size_t need = bytes_size / 2 + 1;
        if (room >= need) return;
        cells.reset(new double[need]);
        room = need;
    }

    void parse(std::size_t long_limit) {
        make_room(bytes.size());
        count = parse_piece(bytes, long_limit, cells.get(), first_nul, first_long, first_infinite, glued);
    }

    // How the cells up to n end: reading on, or the first fault among them.
    // long_at: the first overlong token that counts as one.
    cells_status fault_within(std::size_t n, std::size_t long_at) const {
        const std::size_t first = std::min({first_nul, long_at, first_infinite});
        if (first >= n) return cells_status::reading;
        return first == first_nul ? cells_status::nul_byte
               : first == long_at ? cells_status::long_token
                                  : cells_status::non_finite;
    }
};

// A block of this many cells is loaded through a cell_reader: turning the
// digits into numbers is most of the cost of loading a large table.
constexpr std::int64_t parallel_cells = 1 << 20;

// The least a helper thread is given of a slice.
constexpr std::size_t least_piece = 64 << 10;
constexpr unsigned most_workers = 8;

}  // namespace

// The helper threads of a reader: they wait for a slice, each parses its
// piece, and the reader's own thread parses the first.
struct cell_reader::pool {
    std::vector<parsed_piece> pieces;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable start, done;
    std::uint64_t round = 0;
    std::size_t active = 0;   // pieces of this round
    std::size_t pending = 0;  // helpers still parsing
    bool stop = false;
    std::size_t long_limit = 0;

    void work(std::size_t k) {
        std::uint64_t seen = 0;
        while (true) {
            {
                std::unique_lock<std::mutex> hold(lock);
                start.wait(hold, [&] { return stop || round != seen; });
                if (stop) return;
                seen = round;
                if (k >= active) continue;
            }
            pieces[k].parse(long_limit);
            std::lock_guard<std::mutex> hold(lock);
            if (--pending == 0) done.notify_one();
        }
    }

    void parse(std::size_t count) {
        if (count > 1) {
            {
                std::lock_guard<std::mutex> hold(lock);
                active = count;
                pending = count - 1;
                ++round;
            }
            start.notify_all();
        }
        pieces[0].parse(long_limit);
        if (count > 1) {
            std::unique_lock<std::mutex> hold(lock);
            done.wait(hold, [&] { return pending == 0; });
        }
    }

    ~pool() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        start.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

cell_reader::cell_reader(platform::stream& file, std::int64_t wanted, std::size_t long_limit, std::int64_t long_cells)
    : file_(file), wanted_(wanted), long_cells_(long_cells < 0 ? wanted : long_cells) {
    const unsigned workers = std::min(platform::usable_cores(), most_workers);
    pool_ = std::make_unique<pool>();
    pool_->long_limit = long_limit;
    pool_->pieces.resize(workers);
    // The room of every piece is had here, once, by the thread that frees
    // it: a piece of a slice never needs more.
    for (parsed_piece& piece : pool_->pieces) piece.make_room(slice_bytes / workers + slice_bytes / 8);
    if (wanted_ <= 0) status_ = cells_status::complete;
    note_block_start();
}

cell_reader::~cell_reader() = default;

void cell_reader::start_helpers() {
    pool* p = pool_.get();
    if (helpers_started_ || p->pieces.size() < 2) return;
    helpers_started_ = true;
    try {
        for (std::size_t k = 1; k < p->pieces.size(); ++k) p->threads.emplace_back([p, k] { p->work(k); });
    } catch (const std::system_error&) {
        // Fewer threads than cores: the slices are cut in as many pieces
        // as there are threads to parse them.
    }
    p->pieces.resize(p->threads.size() + 1);
}

bool cell_reader::parse_slice() {
    pool& p = *pool_;
    std::size_t cut = 0;
    while (true) {
        if (!at_end_) {
            if (room_ < filled_ + slice_bytes) {
                // Grown only for a token longer than a slice.
                const std::size_t room = std::max(2 * room_, filled_ + slice_bytes);
                auto grown = std::make_unique<char[]>(room);
                if (filled_ > 0) std::memcpy(grown.get(), buf_.get(), filled_);
                buf_ = std::move(grown);
                room_ = room;
            }
            const std::size_t got = file_.read_bytes(buf_.get() + filled_, slice_bytes);
            filled_ += got;
            at_end_ = got < slice_bytes;
        }
        if (filled_ == 0) return false;
        const std::string_view bytes(buf_.get(), filled_);
        if (at_end_) {
            cut = filled_;
            break;
        }
        // Only whole tokens are parsed; the rest waits for the next slice.
        cut = bytes.find_last_of(",; \t");
        if (cut != std::string_view::npos) {
            ++cut;
            break;
        }
        if (filled_ < 2 * slice_bytes) continue;
        // One token longer than two slices: only its first characters
        // count, so it is read to its end and kept short.
        std::string token;
        line_end_watch watch;
        for (char c : bytes) {
            watch.see(c);
            if (byte_class(c) != line_end && token.size() < token_limit) token.push_back(c);
        }
        bool nul = bytes.find('\0') != std::string_view::npos;
        int c;
        while ((c = file_.get()) != platform::end_of_file && !ends_token(static_cast<char>(c))) {
            watch.see(static_cast<char>(c));
            if (c != '\r' && c != '\n' && token.size() < token_limit) token.push_back(static_cast<char>(c));
            nul = nul || c == 0;
        }
        buf_[0] = ' ';
        filled_ = 1;
        at_end_ = c == platform::end_of_file;
        parsed_piece& first = p.pieces[0];
        first.bytes = {};
        first.parse(0);
        first.cells[0] = cell_value(token);
        first.count = 1;
        first.first_nul = nul ? 0 : SIZE_MAX;
        first.first_long = p.long_limit > 0 && token.size() > p.long_limit ? 0 : SIZE_MAX;
        first.first_infinite = finite_cell(first.cells[0]) ? SIZE_MAX : 0;
        first.glued = watch.glued();
        pieces_ = 1;
        piece_ = 0;
        return true;
    }
    const std::string_view whole(buf_.get(), cut);
    // Small slices are not worth a thread.
    std::size_t count = std::clamp<std::size_t>(whole.size() / least_piece, 1, p.pieces.size());
    if (count > 1) start_helpers();
    count = std::min(count, p.pieces.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t to = whole.size();
        if (k + 1 < count) {
            to = std::max(from, whole.size() * (k + 1) / count);
            while (to < whole.size() && !ends_token(whole[to])) ++to;
        }
        p.pieces[k].bytes = whole.substr(from, to - from);
        // Had here, so that a helper never allocates (nor fails to).
        p.pieces[k].make_room(to - from);
        from = to;
    }
    p.parse(count);
    pieces_ = count;
    piece_ = 0;
    // The cells are parsed: the bytes can go, but for the start of a token
    // that the next slice ends.
    std::memmove(buf_.get(), buf_.get() + cut, filled_ - cut);
    filled_ -= cut;
    return true;
}

std::span<const double> cell_reader::next() {
    while (status_ == cells_status::reading) {
        if (piece_ == pieces_) {
            if (!parse_slice()) {
                status_ = cells_status::short_block;
                break;
            }
            continue;
        }
        const parsed_piece& piece = pool_->pieces[piece_++];
        if (piece.glued) note_glued_token();
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(wanted_ - taken_, static_cast<std::int64_t>(piece.count)));
        // A NUL, an overlong token or a number that is not finite in a
        // cell that is taken; one in tokens after the last cell is no part
        // of the block, and an overlong one past the first long_cells cells
        // is no fault.
        const std::size_t first_long =
            piece.first_long != SIZE_MAX && taken_ + static_cast<std::int64_t>(piece.first_long) < long_cells_
                ? piece.first_long
                : SIZE_MAX;
        if (const cells_status fault = piece.fault_within(n, first_long); fault != cells_status::reading) {
            status_ = fault;
            break;
        }
        taken_ += static_cast<std::int64_t>(n);
        if (taken_ == wanted_) status_ = cells_status::complete;
        if (n > 0) return {piece.cells.get(), n};
    }
    return {};
}

int read_data(zt_table& table, platform::stream& file) {
    if (allocate_cells(table) != 0) return load_code::no_cell_memory;
    std::int64_t remaining = set_strides(table);
    double* cell = table.data;
    if (remaining >= parallel_cells) {
        cell_reader cells(file, remaining);
        for (std::span<const double> part; !(part = cells.next()).empty();) {
            std::copy(part.begin(), part.end(), cell);
            cell += part.size();
        }
        return load_status_code(cells.status());
    }
    cell_tokens tokens(file);
    std::string_view token;
    int delimiter = 0;
    bool finite = true;
    while (remaining > 0 && tokens.next(token, delimiter)) {
        const double v = cell_value(token);
        finite = finite && finite_cell(v);
        *cell++ = v;
        --remaining;
    }
    if (tokens.held_nul()) return load_code::nul_byte;
    if (!finite) return load_code::non_finite;
    // A block cut before its last cell is no table: its missing cells would
    // read as zeros.
    return remaining > 0 ? load_code::short_block : 0;
}

int load_status_code(cells_status status) {
    switch (status) {
        case cells_status::complete: return 0;
        case cells_status::nul_byte: return load_code::nul_byte;
        case cells_status::non_finite: return load_code::non_finite;
        default: return load_code::short_block;
    }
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
        // so that a nil cell written in a row reads back as nil. Cells that
        // are not kept are read all the same: the rows must load.
        const double v = cell_value(std::string_view(token, n));
        if (!finite_cell(v)) return load_code::non_finite;
        if (first != nullptr) first[i] = v;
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

void copied_cells_check::see(std::string_view bytes) {
    for (const char c : bytes) {
        if (done_) return;
        if (quoted_) {
            quoted_ = c != '"';
            continue;
        }
        const unsigned char k = byte_class(c);
        if (k == token_end || (keyed_ && c == '\n')) {
            if (in_cell_) end_cell();
            // The first ";" outside quotes closes the KEYS rows.
            done_ = done_ || (keyed_ && c == ';');
            continue;
        }
        if (k == line_end && (!keyed_ || !in_cell_)) continue;
        // A key (or a symbol) of the KEYS rows is a quoted text, blanks and
        // all; a plain block knows no quotes: its cells end at separators.
        if (keyed_ && !in_cell_ && c == '"') {
            quoted_ = true;
            continue;
        }
        in_cell_ = true;
        if (cell_.size() < token_limit) cell_.push_back(c);
    }
}

void copied_cells_check::end_cell() {
    in_cell_ = false;
    refused_ = refused_ || refused_number_token(cell_);
    cell_.clear();
    done_ = !keyed_ && --cells_left_ <= 0;
}

int copied_cells_check::code() {
    if (in_cell_ && !done_) end_cell();
    return refused_ ? load_code::non_finite : 0;
}

namespace {

// Reads the KEYS rows of a DATA block, each row's cells into `data` at the
// place its keys name (null: the cells are read and not kept), with the
// table's strides set. 0, or the codes of read_keys_data.
int read_keyed_rows(const zt_table& table, platform::stream& file, double* data) {
    // The keys are texts of the file: in the code page its header declared.
    reading_code_page code_page(table.ansi);
    int stubs = stub_count(table);
    std::int64_t row_length = stubs > 0 ? table.variables[static_cast<std::size_t>(stubs - 1)].stride : 1;
    std::int64_t cells = count_cells(table);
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
    // A line end ends a cell of a keyed row.
    note_block_start();
    int lookahead = 0;
    std::string key;
    while (lookahead != ';') {
        std::int64_t first = 0;
        for (int s = 0; s < stubs; ++s) {
            const zt_variable& v = table.variables[static_cast<std::size_t>(s)];
            int r = read_quoted(file, key, read_limit::key);
            // The data ends where the next row's keys would stand.
            if (r == tok_empty && key == ";") return 0;
            if (r != tok_comma && r != tok_line_end) return load_code::bad_key_row;
            int found = keys[static_cast<std::size_t>(s)].find(key);
            if (found == no_index) return load_code::bad_key_row;
            first += static_cast<std::int64_t>(found) * v.stride;
        }
        if (first + row_length > cells) return load_code::bad_key_row;
        lookahead = file.get();
        while (lookahead == ' ' || lookahead == '\t' || lookahead == '\r' || lookahead == '\n') lookahead = file.get();
        if (int r = read_cells(lookahead, file, row_length, data == nullptr ? nullptr : data + first); r != 0) return r;
        if (lookahead == platform::end_of_file) break;
    }
    return 0;
}

}  // namespace

int read_keys_data(zt_table& table, platform::stream& file) {
    if (table.data == nullptr && allocate_cells(table) != 0) return load_code::no_keyed_cell_memory;
    set_strides(table);
    if (int r = read_keyed_rows(table, file, table.data); r != 0) return r;
    for (auto& v : table.variables) {
        v.keys_mode = 0;
        v.input_keys_mode = 0;
    }
    return 0;
}

int read_data_block(zt_table& table, platform::stream& file) {
    const bool keyed = !table.variables.empty() && table.variables.front().input_keys_mode > 0;
    return keyed ? read_keys_data(table, file) : read_data(table, file);
}

int check_keys_data(zt_table& table, platform::stream& file) {
    set_strides(table);
    return read_keyed_rows(table, file, nullptr);
}

int read_block_through(zt_table& table, platform::stream& file) {
    if (!table.variables.empty() && table.variables.front().input_keys_mode > 0) return check_keys_data(table, file);
    cell_reader cells(file, count_cells(table));
    while (!cells.next().empty()) {
    }
    return load_status_code(cells.status());
}
