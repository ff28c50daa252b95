/*
 * Turns worksheet coordinates into names, keeps the table of range names, and rebuilds formula
 * text from encoded formula bytes. Column letters come from a table built at startup; WKSACOL,
 * WKSAROW and WKSSUMT append names to text that a caller is building. Range names live in a
 * 128-bucket hash table keyed by context and name, with bit sets of first characters and first
 * character pairs that give a quick "no name starts like this" test. wks_formula_text runs the
 * formula bytes as a postfix stack machine: operands push their text, operators and functions pop
 * their operands and push the combined text, and exactly one entry must remain.
 */
#include "exports/lotus/wks_names.h"

#include <charconv>
#include <cstring>
#include <new>

#include "exports/lotus/wks_errors.h"

namespace {

// Names for columns 0..255: 0..25 are one letter, from 26 on two letters. For example, 27 gives
// 'A'+1-1 and 'A'+1, so "AB"; 255 gives 'A'+9-1 and 'A'+21, so "IV". The zero third byte ends each
// name, so data() reads as a C string.
struct column_letters {
    std::array<std::array<char, 3>, 256> names{};
    column_letters() {
        for (int c = 0; c < 256; ++c) {
            if (c < 26) {
                names[static_cast<std::size_t>(c)] = {static_cast<char>('A' + c), 0, 0};
            } else {
                names[static_cast<std::size_t>(c)] = {static_cast<char>('A' + c / 26 - 1),
                                                      static_cast<char>('A' + c % 26), 0};
            }
        }
    }
};
const column_letters letters;

// Decoder limits: the number of stack entries and the combined length of their texts.
constexpr std::size_t stack_depth = 64;
constexpr std::size_t stack_text = 2048;

// The context plus the sum of the name's bytes, modulo 128; names with the same letters share a
// bucket. For example, context 0 and "AB" give 65+66 = 131, so bucket 3.
std::size_t hash_of(int context, std::string_view name) {
    unsigned long sum = static_cast<unsigned long>(context);
    for (unsigned char c : name) sum += c;
    return sum % 128;
}

bool printable(unsigned char c) { return c >= 32 && c <= 126; }

}  // namespace

const std::array<wks_function, 91> wks_functions = {{
    {"@NA(", 0x1F, 0},        {"@ERR(", 0x20, 0},       {"@ABS(", 0x21, 1},       {"@INT(", 0x22, 1},
    {"@SQRT(", 0x23, 1},      {"@LOG(", 0x24, 1},       {"@LN(", 0x25, 1},        {"@PI(", 0x26, 0},
    {"@SIN(", 0x27, 1},       {"@COS(", 0x28, 1},       {"@TAN(", 0x29, 1},       {"@ATAN2(", 0x2A, 2},
    {"@ATAN(", 0x2B, 1},      {"@ASIN(", 0x2C, 1},      {"@ACOS(", 0x2D, 1},      {"@EXP(", 0x2E, 1},
    {"@MOD(", 0x2F, 2},       {"@CHOOSE(", 0x30, 0xFF}, {"@ISNA(", 0x31, 1},      {"@ISERR(", 0x32, 1},
    {"@FALSE(", 0x33, 0},     {"@TRUE(", 0x34, 0},      {"@RAND(", 0x35, 0},      {"@DATE(", 0x36, 3},
    {"@TODAY(", 0x37, 0},     {"@PMT(", 0x38, 3},       {"@PV(", 0x39, 3},        {"@FV(", 0x3A, 3},
    {"@IF(", 0x3B, 3},        {"@DAY(", 0x3C, 1},       {"@MONTH(", 0x3D, 1},     {"@YEAR(", 0x3E, 1},
    {"@ROUND(", 0x3F, 2},     {"@TIME(", 0x40, 3},      {"@HOUR(", 0x41, 1},      {"@MINUTE(", 0x42, 1},
    {"@SECOND(", 0x43, 1},    {"@ISNUMBER(", 0x44, 1},  {"@ISSTRING(", 0x45, 1},  {"@LENGTH(", 0x46, 1},
    {"@VALUE(", 0x47, 1},     {"@STRING(", 0x48, 2},    {"@MID(", 0x49, 3},       {"@CHAR(", 0x4A, 1},
    {"@CODE(", 0x4B, 1},      {"@FIND(", 0x4C, 3},      {"@DATEVALUE(", 0x4D, 1}, {"@TIMEVALUE(", 0x4E, 1},
    {"@CELLPOINTER(", 0x4F, 1}, {"@SUM(", 0x50, 0xFF},  {"@AVG(", 0x51, 0xFF},    {"@COUNT(", 0x52, 0xFF},
    {"@MIN(", 0x53, 0xFF},    {"@MAX(", 0x54, 0xFF},    {"@VLOOKUP(", 0x55, 3},   {"@NPV(", 0x56, 2},
    {"@VAR(", 0x57, 0xFF},    {"@STD(", 0x58, 0xFF},    {"@IRR(", 0x59, 2},       {"@HLOOKUP(", 0x5A, 3},
    {"@DSUM(", 0x5B, 3},      {"@DAVG(", 0x5C, 3},      {"@DCOUNT(", 0x5D, 3},    {"@DMIN(", 0x5E, 3},
    {"@DMAX(", 0x5F, 3},      {"@DVAR(", 0x60, 3},      {"@DSTD(", 0x61, 3},      {"@INDEX(", 0x62, 3},
    {"@COLS(", 0x63, 1},      {"@ROWS(", 0x64, 1},      {"@REPEAT(", 0x65, 2},    {"@UPPER(", 0x66, 1},
    {"@LOWER(", 0x67, 1},     {"@LEFT(", 0x68, 2},      {"@RIGHT(", 0x69, 2},     {"@REPLACE(", 0x6A, 4},
    {"@PROPER(", 0x6B, 1},    {"@CELL(", 0x6C, 2},      {"@TRIM(", 0x6D, 1},      {"@CLEAN(", 0x6E, 1},
    {"@S(", 0x6F, 1},         {"@N(", 0x70, 1},         {"@EXACT(", 0x71, 2},     {"@CALL(", 0x72, 0xFF},
    {"@@(", 0x73, 1},         {"@RATE(", 0x74, 3},      {"@TERM(", 0x75, 3},      {"@CTERM(", 0x76, 3},
    {"@SLN(", 0x77, 3},       {"@SYD(", 0x78, 4},       {"@DDB(", 0x79, 4},
}};

// The table lists opcodes 0x1F..0x79 consecutively, 91 entries, so the opcode minus 0x1F is the
// index. For example, 0x50 gives index 49, "@SUM(".
const wks_function* wks_function_of(std::uint8_t opcode) {
    if (opcode < 0x1F || opcode > 0x79) return nullptr;
    return &wks_functions[opcode - 0x1F];
}

// An empty view outside the sheet's columns. Otherwise the view points into the static table, so
// it stays valid.
std::string_view wks_column_name(int col) {
    if (col < 0 || col > wks_last_column) return {};
    return std::string_view(letters.names[static_cast<std::size_t>(col)].data());
}

int WKSACOL(std::string& text, int col) {
    if (col < 0 || col > wks_last_column) return wks_error(wks_err_acol);
    text += wks_column_name(col);
    return 0;
}

// Rows are written one-based: row 0 gives "1". Text is unchanged when the row is out of range.
int WKSAROW(std::string& text, int row) {
    if (row < 0 || row > wks_last_name_row) return wks_error(wks_err_arow);
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, row + 1);
    text.append(buf, r.ptr);
    return 0;
}

// Appends ",A1" for a single cell or ",A1..B5" for a range (cols 0,1; rows 0,4). The corners are
// checked first, so the WKSACOL and WKSAROW calls below cannot fail and their results are ignored.
// The length check comes before the append, so formula is unchanged on any error.
int WKSSUMT(std::string& formula, int col1, int row1, int col2, int row2) {
    for (int c : {col1, col2})
        if (c < 0 || c > wks_last_column) return wks_error(wks_err_sumt_col);
    for (int r : {row1, row2})
        if (r < 0 || r > wks_last_name_row) return wks_error(wks_err_sumt_row);
    std::string part = ",";
    WKSACOL(part, col1);
    WKSAROW(part, row1);
    if (col1 != col2 || row1 != row2) {
        part += "..";
        WKSACOL(part, col2);
        WKSAROW(part, row2);
    }
    if (formula.size() + part.size() > wks_max_formula_text) return wks_error(wks_err_sumt_size);
    formula += part;
    return 0;
}

// Returns the error number without reporting it. Only the first two characters are checked as
// printable. The prefix bits are set after the push succeeds, so they only ever mark names that
// are stored.
int range_insert(wks_range_table& table, const wks_range& range) {
    const std::string& name = range.name;
    if (name.empty() || name.size() > wks_max_range_name || !printable(static_cast<unsigned char>(name[0])) ||
        (name.size() > 1 && !printable(static_cast<unsigned char>(name[1]))))
        return wks_err_bad_name;
    // Names may repeat across contexts, but not within one context.
    if (range_find(table, range.context, name) != nullptr) return wks_err_duplicate_name;
    try {
        table.buckets[hash_of(range.context, name)].push_back(range);
    } catch (const std::bad_alloc&) {
        return wks_err_symbol_alloc;
    }
    auto c0 = static_cast<unsigned char>(name[0]);
    table.first.set(c0);
    // Pair index: the first character times 256 plus the second.
    if (name.size() > 1) table.first_two.set(c0 * 256u + static_cast<unsigned char>(name[1]));
    return 0;
}

// Searches only the bucket the hash picks, matching both context and name.
const wks_range* range_find(const wks_range_table& table, int context, std::string_view name) {
    for (const wks_range& r : table.buckets[hash_of(context, name)])
        if (r.context == context && r.name == name) return &r;
    return nullptr;
}

// Scans every bucket in order and returns the first match; the hash is no help when searching by
// corners.
const wks_range* range_find_corners(const wks_range_table& table, int context, int col1, int row1, int col2,
                                    int row2) {
    for (const auto& bucket : table.buckets)
        for (const wks_range& r : bucket)
            if (r.context == context && r.col1 == col1 && r.row1 == row1 && r.col2 == col2 && r.row2 == row2)
                return &r;
    return nullptr;
}

// False means no stored name begins with prefix. True can be wrong, since only the first two
// characters are recorded. The bits are cleared only by range_free.
bool range_may_begin(const wks_range_table& table, std::string_view prefix) {
    if (prefix.empty()) return false;
    auto c0 = static_cast<unsigned char>(prefix[0]);
    if (!table.first.test(c0)) return false;
    if (prefix.size() == 1) return true;
    return table.first_two.test(c0 * 256u + static_cast<unsigned char>(prefix[1]));
}

void range_each(const wks_range_table& table, const std::function<void(const wks_range&)>& f) {
    for (const auto& bucket : table.buckets)
        for (const wks_range& r : bucket) f(r);
}

void range_free(wks_range_table& table) {
    // Swapping with an empty vector releases each bucket's storage, which clear would keep.
    for (auto& bucket : table.buckets) std::vector<wks_range>().swap(bucket);
    table.first.reset();
    table.first_two.reset();
}

namespace {

// Holds the text pieces of a formula being rebuilt; text_size is the sum of their lengths, checked
// against stack_text. col and row are the formula's own cell, the base for relative references.
struct decoder {
    std::vector<std::string> stack;
    std::size_t text_size = 0;
    int col = 0, row = 0;

    // 20 when the stack is full, 19 when the text would exceed its limit; the stack is unchanged
    // on either error.
    int push(std::string s) {
        if (stack.size() >= stack_depth) return wks_err_eval_overflow;
        if (text_size + s.size() > stack_text) return wks_err_reconstruct_space;
        text_size += s.size();
        stack.push_back(std::move(s));
        return 0;
    }
    // 21 on an empty stack.
    int pop(std::string& s) {
        if (stack.empty()) return wks_err_eval_entry;
        s = std::move(stack.back());
        stack.pop_back();
        text_size -= s.size();
        return 0;
    }
    // One coordinate of a reference: relative ones are offsets from the cell.
    static int coordinate(std::uint16_t w, int base, bool& relative) {
        relative = (w & 0x8000) != 0;
        int v = w & 0x3FFF;
        if (!relative) return v;
        if (v & 0x2000) v -= 0x4000;
        return base + v;
    }
    // Absolute parts get a '$'. Rows are checked against 8191 whatever the file's version, and are
    // printed one-based.
    int reference(std::uint16_t cw, std::uint16_t rw, std::string& out) const {
        bool rel_c = false, rel_r = false;
        int c = coordinate(cw, col, rel_c);
        int r = coordinate(rw, row, rel_r);
        if (c < 0 || c > wks_last_column) return wks_err_formula_col;
        if (r < 0 || r > 8191) return wks_err_formula_row;
        if (!rel_c) out += '$';
        out += wks_column_name(c);
        if (!rel_r) out += '$';
        out += std::to_string(r + 1);
        return 0;
    }
};

// Little-endian; callers check the two bytes are present with need first.
std::uint16_t word_at(std::span<const std::uint8_t> code, std::size_t at) {
    return static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
}

const char* binary_operator(std::uint8_t op) {
    switch (op) {
    case 0x09: return "+";
    case 0x0A: return "-";
    case 0x0B: return "*";
    case 0x0C: return "/";
    case 0x0D: return "^";
    case 0x0E: return "=";
    case 0x0F: return "<>";
    case 0x10: return "<=";
    case 0x11: return ">=";
    case 0x12: return "<";
    case 0x13: return ">";
    case 0x14: return "#AND#";
    case 0x15: return "#OR#";
    case 0x18: return "&";
    default: return nullptr;
    }
}

}  // namespace

// Every error is reported through wks_error, and text is left unchanged unless the call returns 0.
// Decoding stops at opcode 0x03 or at the end of code.
int wks_formula_text(std::span<const std::uint8_t> code, int col, int row, std::string& text, std::size_t max) {
    decoder d;
    d.col = col;
    d.row = row;
    auto fail = [](int n) { return wks_error(n); };
    std::size_t at = 0;
    while (at < code.size()) {
        std::uint8_t op = code[at++];
        // True when n operand bytes follow the opcode.
        auto need = [&](std::size_t n) { return at + n <= code.size(); };
        int rc = 0;
        if (op == 0x03) break;
        switch (op) {
        case 0x00: {
            if (!need(8)) return fail(wks_err_eval_entry);
            double v;
            std::uint64_t bits = 0;
            // Eight little-endian bytes form the double's bits. to_chars gives the shortest text
            // that reads back as the same value.
            for (int i = 7; i >= 0; --i) bits = (bits << 8) | code[at + static_cast<std::size_t>(i)];
            std::memcpy(&v, &bits, sizeof v);
            at += 8;
            char buf[64];
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            rc = d.push(std::string(buf, r.ptr));
            break;
        }
        case 0x01: {
            if (!need(4)) return fail(wks_err_eval_entry);
            std::string ref;
            rc = d.reference(word_at(code, at), word_at(code, at + 2), ref);
            at += 4;
            if (rc == 0) rc = d.push(std::move(ref));
            break;
        }
        case 0x02: {
            if (!need(8)) return fail(wks_err_eval_entry);
            std::string ref;
            rc = d.reference(word_at(code, at), word_at(code, at + 2), ref);
            if (rc == 0) {
                ref += "..";
                rc = d.reference(word_at(code, at + 4), word_at(code, at + 6), ref);
            }
            at += 8;
            if (rc == 0) rc = d.push(std::move(ref));
            break;
        }
        case 0x04: {
            std::string a;
            rc = d.pop(a);
            // Opcode 0x04 wraps the top entry in parentheses.
            if (rc == 0) rc = d.push("(" + a + ")");
            break;
        }
        case 0x05: {
            if (!need(2)) return fail(wks_err_eval_entry);
            // A signed 16-bit constant: 0xFFFF gives "-1".
            rc = d.push(std::to_string(static_cast<std::int16_t>(word_at(code, at))));
            at += 2;
            break;
        }
        case 0x06: {
            // A NUL-terminated string. Without a NUL it takes the rest of the code, and at stops
            // at the end.
            std::size_t end = at;
            while (end < code.size() && code[end] != 0) ++end;
            std::string s = "\"";
            s.append(reinterpret_cast<const char*>(code.data()) + at, end - at);
            s += '"';
            at = end < code.size() ? end + 1 : end;
            rc = d.push(std::move(s));
            break;
        }
        case 0x08:
        case 0x16:
        case 0x17: {
            std::string a;
            rc = d.pop(a);
            // 0x08 negates, 0x16 is #NOT#, 0x17 is unary plus.
            if (rc == 0) rc = d.push((op == 0x08 ? "-" : op == 0x16 ? "#NOT#" : "+") + a);
            break;
        }
        default:
            if (const char* bin = binary_operator(op)) {
                std::string a, b;
                // The right operand is on top, so it is popped first. Pushing 1 and 2 and then
                // 0x09 gives "1+2", with no spaces added.
                rc = d.pop(b);
                if (rc == 0) rc = d.pop(a);
                if (rc == 0) rc = d.push(a + bin + b);
            } else if (const wks_function* f = wks_function_of(op)) {
                std::size_t n = f->args;
                if (f->args == wks_variable_args) {
                    if (!need(1)) return fail(wks_err_eval_entry);
                    // A variable-argument function takes its count from the next byte.
                    n = code[at++];
                }
                if (n > d.stack.size()) return fail(wks_err_eval_entry);
                std::string name(f->text);
                // "@PI(" becomes "@PI". A variable-argument call with count 0 keeps its
                // parentheses: "@SUM()".
                if (n == 0 && f->args == 0) {
                    name.pop_back();  // a function without arguments stands without parentheses
                    rc = d.push(std::move(name));
                    break;
                }
                std::string call = name;
                // The top n entries are joined in stack order, so the first argument is the
                // deepest. They are popped afterwards; the pops cannot fail because n was checked
                // against the stack size.
                for (std::size_t k = d.stack.size() - n; k < d.stack.size(); ++k) {
                    if (k != d.stack.size() - n) call += ',';
                    call += d.stack[k];
                }
                call += ')';
                for (std::size_t k = 0; k < n; ++k) {
                    std::string drop;
                    d.pop(drop);
                }
                rc = d.push(std::move(call));
            } else {
                rc = wks_err_unimplemented;
            }
        }
        if (rc != 0) return fail(rc);
    }
    // Anything but exactly one entry means the code left operands unused or ran short.
    if (d.stack.size() != 1) return fail(wks_err_eval_entry);
    if (d.stack.back().size() > max) return fail(wks_err_decode_space);
    text = std::move(d.stack.back());
    return 0;
}

// Refuses at capacity, reporting 16, and leaves code unchanged; formula_put_word does the same for
// both bytes together and writes them low byte first.
int formula_put_byte(wks_formula_code& code, std::uint8_t b) {
    if (code.bytes.size() >= wks_max_formula_code) return wks_error(wks_err_code_space);
    code.bytes.push_back(b);
    return 0;
}

int formula_put_word(wks_formula_code& code, std::uint16_t w) {
    if (code.bytes.size() + 2 > wks_max_formula_code) return wks_error(wks_err_code_space);
    code.bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    code.bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    return 0;
}

// Reports error 14 and returns it, for callers that return the result directly.
int formula_syntax_error() { return wks_error(wks_err_syntax); }
