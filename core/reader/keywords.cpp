#include "core/reader/keywords.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/reader/read_limits.h"
#include "core/state.h"
#include "platform/codepage.h"
#include "platform/decimal.h"

namespace {

enum class lang_form { plain, any, equals, paren, two };

struct keyword_row {
    const char* text;
    int code;
    lang_form form;
    int eq_code = 0;     // for `two`: the code of the "=" form
    int paren_code = 0;  // for `two`: the code of the "(" form
};

// Table order matters: the first row that completes wins.
constexpr keyword_row rows[] = {
    {"MATRIX=", 1, lang_form::plain},
    {"SUBJECT-AREA=", 2, lang_form::any},
    {"UNITS=", 3, lang_form::two, 3, 53},
    {"TITLE=", 4, lang_form::any},
    {"DESCRIPTION=", 5, lang_form::any},
    {"STUB=", 6, lang_form::any},
    {"HEADING=", 7, lang_form::any},
    {"VALUES(", 8, lang_form::any},
    {"TEXTS(", 9, lang_form::any},
    {"NOTE=", 10, lang_form::two, 10, 11},
    {"NOTE(", 11, lang_form::two, 10, 11},
    {"VALUENOTE(", 12, lang_form::any},
    {"CELLNOTE(", 13, lang_form::any},
    {"COMPRESSED=", 14, lang_form::plain},
    {"ELIMINATION(", 15, lang_form::any},
    {"DECIMALS=", 16, lang_form::plain},
    {"PARTITIONED(", 17, lang_form::any},
    {"CODES(", 9, lang_form::any},
    {"NOTEX=", 18, lang_form::two, 18, 19},
    {"NOTEX(", 19, lang_form::two, 18, 19},
    {"CONTENTS=", 20, lang_form::any},
    {"KEYS=", 21, lang_form::plain},
    {"NOTEP=", 22, lang_form::equals},
    {"PRECISION(", 23, lang_form::any},
    {"DOMAIN(", 24, lang_form::any},
    {"SUBJECT-CODE=", 25, lang_form::plain},
    {"VALUENOTEX(", 26, lang_form::any},
    {"DATA=", 50, lang_form::plain},
    {"COPYRIGHT=", 27, lang_form::plain},
    {"DAYADJ=", 28, lang_form::plain},
    {"SEASADJ=", 29, lang_form::plain},
    {"SOURCE=", 30, lang_form::any},
    {"CONTACT=", 31, lang_form::two, 31, 45},
    {"REFPERIOD=", 32, lang_form::two, 32, 47},
    {"ZENTAB-VERSION=", 33, lang_form::plain},
    {"LAST-UPDATED=", 34, lang_form::plain},
    {"CREATION-DATE=", 35, lang_form::plain},
    {"STOCKFA=", 36, lang_form::plain},
    {"CFPRICES=", 37, lang_form::plain},
    {"TIMEVAL(", 38, lang_form::any},
    {"BASEPERIOD=", 39, lang_form::two, 39, 43},
    {"DATABASE=", 40, lang_form::any},
    {"INFOFILE=", 41, lang_form::any},
    {"CONTVARIABLE=", 42, lang_form::equals},
    {"BASEPERIOD(", 43, lang_form::two, 39, 43},
    {"CFPRICES(", 44, lang_form::paren},
    {"CONTACT(", 45, lang_form::two, 31, 45},
    {"LAST-UPDATED(", 46, lang_form::paren},
    {"REFPERIOD(", 47, lang_form::two, 32, 47},
    {"SEASADJ(", 48, lang_form::paren},
    {"STOCKFA(", 49, lang_form::paren},
    {"DAYADJ(", 51, lang_form::paren},
    {"SHOWDECIMALS=", 52, lang_form::plain},
    {"UNITS(", 53, lang_form::two, 3, 53},
    {"CELLNOTEX(", 54, lang_form::paren},
    {"PRESTEXT(", 55, lang_form::paren},
    {"KEYS(", 56, lang_form::paren},
    {"CHARSET=", 57, lang_form::plain},
    {"MAP(", 58, lang_form::paren},
    {"LANGUAGE=", 59, lang_form::plain},
    {"AGGREGALLOWED=", 60, lang_form::plain},
    {"AUTOPEN=", 61, lang_form::plain},
    {"DOUBLECOLUMN(", 62, lang_form::paren},
    {"DESCRIPTIONDEFAULT=", 63, lang_form::plain},
    {"CONFIDENTIAL=", 64, lang_form::plain},
    {"CODEPAGE=", 65, lang_form::plain},
    {"LANGUAGES=", 66, lang_form::plain},
    {"DATASYMBOL1=", 67, lang_form::equals},
    {"DATASYMBOL2=", 68, lang_form::equals},
    {"DATASYMBOL3=", 69, lang_form::equals},
    {"DATASYMBOL4=", 70, lang_form::equals},
    {"DATASYMBOL5=", 71, lang_form::equals},
    {"DATASYMBOL6=", 72, lang_form::equals},
    {"DATASYMBOLSUM=", 73, lang_form::equals},
    {"DATASYMBOLNIL=", 74, lang_form::equals},
    {"DATANOTECELL(", 75, lang_form::paren},
    {"DATANOTESUM=", 76, lang_form::equals},
    {"NEXT-UPDATE=", 77, lang_form::plain},
    {"ZT-SERVER=", 78, lang_form::plain},
    {"DIRECTORY-PATH=", 79, lang_form::plain},
    {"UPDATE-FREQUENCY=", 80, lang_form::plain},
    {"INFO=", 81, lang_form::equals},
    {"LINK=", 82, lang_form::equals},
    {"SURVEY=", 83, lang_form::equals},
    {"VARIABLE-TYPE(", 84, lang_form::any},
    {"DEFAULT-GRAPH=", 85, lang_form::plain},
    {"TABLEID=", 86, lang_form::plain},
    {"HIERARCHYLEVELSOPEN(", 87, lang_form::any},
    {"HIERARCHYLEVELS(", 88, lang_form::any},
    {"HIERARCHYNAMES(", 89, lang_form::any},
    {"HIERARCHIES(", 90, lang_form::any},
    {"SYNONYMS=", 91, lang_form::plain},
    {"ROUNDING=", 92, lang_form::plain},
};

constexpr int row_count = static_cast<int>(sizeof rows / sizeof rows[0]);
static_assert(row_count == 93);

constexpr int max_row_length = 24;
// A set of rows, walked in row order by its set bits only: the recogniser
// tests every character of a header, and most characters start or go on
// with no row at all.
struct row_set {
    std::array<std::uint64_t, 2> words{};
    void set(std::size_t r) { words[r >> 6] |= std::uint64_t{1} << (r & 63); }
    void reset(std::size_t r) { words[r >> 6] &= ~(std::uint64_t{1} << (r & 63)); }
    row_set& operator|=(const row_set& o) {
        words[0] |= o.words[0];
        words[1] |= o.words[1];
        return *this;
    }
    // The first row of the set at or after r, or row_count.
    int next(int r) const {
        for (std::size_t w = static_cast<std::size_t>(r) >> 6; w < words.size(); ++w) {
            std::uint64_t bits = words[w];
            if (w == static_cast<std::size_t>(r) >> 6) bits &= ~std::uint64_t{0} << (r & 63);
            if (bits != 0) return static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
        return row_count;
    }
};
static_assert(row_count <= 128);

// One recogniser table: the row texts (plain, or with "[" in place of the
// last character for the language forms), their lengths and, per
// character, the rows that start with it.
struct scan_table {
    std::array<std::array<char, max_row_length>, row_count> text{};
    std::array<int, row_count> length{};
    std::array<bool, row_count> lang{};  // completes at "[": a language form
    std::array<row_set, 256> starts{};
    // Rows whose counters the guards read.
    int note_rows[2] = {-1, -1};
    int valuenote = -1, cellnote = -1, notex_rows[2] = {-1, -1}, valuenotex = -1, cellnotex = -1;
    int decimals = -1, showdecimals = -1;
};

int row_index(int code, const char* text) {
    for (int r = 0; r < row_count; ++r) {
        if (rows[r].code == code && std::string_view(rows[r].text) == text) return r;
    }
    return -1;
}

scan_table build_table(bool language) {
    scan_table t;
    for (int r = 0; r < row_count; ++r) {
        std::string_view s = rows[r].text;
        bool lang = language && rows[r].form != lang_form::plain;
        for (std::size_t i = 0; i < s.size(); ++i) t.text[r][i] = s[i];
        if (lang) t.text[r][s.size() - 1] = '[';
        t.length[r] = static_cast<int>(s.size());
        t.lang[r] = lang;
        t.starts[static_cast<unsigned char>(t.text[r][0])].set(static_cast<std::size_t>(r));
    }
    // The NOTE and NOTEX guards hold the "(" rows in the plain table and
    // both rows of the shared language form "NOTE[" / "NOTEX[".
    t.note_rows[0] = row_index(11, "NOTE(");
    t.notex_rows[0] = row_index(19, "NOTEX(");
    if (language) {
        t.note_rows[1] = row_index(10, "NOTE=");
        t.notex_rows[1] = row_index(18, "NOTEX=");
    }
    t.valuenote = row_index(12, "VALUENOTE(");
    t.cellnote = row_index(13, "CELLNOTE(");
    t.valuenotex = row_index(26, "VALUENOTEX(");
    t.cellnotex = row_index(54, "CELLNOTEX(");
    t.decimals = row_index(16, "DECIMALS=");
    t.showdecimals = row_index(52, "SHOWDECIMALS=");
    return t;
}

const scan_table& plain_table() {
    static const scan_table t = build_table(false);
    return t;
}
const scan_table& lang_table() {
    static const scan_table t = build_table(true);
    return t;
}

int upper_ascii(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// A guard that stops a row from completing while a longer keyword with the
// same tail is under way.
bool guarded(const scan_table& t, int r, const std::array<int, row_count>& counter) {
    if (r == t.note_rows[0] || r == t.note_rows[1]) {
        return counter[t.valuenote] != 0 || counter[t.cellnote] != 0;
    }
    if (r == t.notex_rows[0] || r == t.notex_rows[1]) {
        return counter[t.valuenotex] != 0 || counter[t.cellnotex] != 0;
    }
    if (r == t.decimals) return counter[t.showdecimals] != 1;
    return false;
}

// The recogniser as an automaton over the counters of its rows, built as
// it is used: a state stands for the counters of the rows under way, and a
// step for one character that completes no row, so that most characters
// of a header cost one look-up. A character that completes a row (a
// keyword, a guarded row, the "[" of a language form) is tested row by
// row. One per table and thread, of bounded size: past it the states not
// yet known are tested row by row as well.
struct scan_automaton {
    static constexpr std::int32_t unknown = -2;
    static constexpr std::int32_t completes = -1;
    static constexpr std::size_t state_limit = 4096;

    const scan_table& t;
    std::vector<std::array<std::int32_t, 256>> next;
    std::vector<std::string> counters;  // per state: one counter per row
    std::unordered_map<std::string, std::int32_t> ids;

    explicit scan_automaton(const scan_table& table) : t(table) { state_of(std::string(row_count, '\0')); }

    // The state of these counters; -1 when the automaton is full.
    std::int32_t state_of(const std::string& key) {
        auto it = ids.find(key);
        if (it != ids.end()) return it->second;
        if (counters.size() >= state_limit) return -1;
        const auto id = static_cast<std::int32_t>(counters.size());
        counters.push_back(key);
        next.emplace_back();
        next.back().fill(unknown);
        ids.emplace(key, id);
        return id;
    }

    // The step from `state` on c (a character the recogniser tests): the
    // next state, `completes`, or -1 past the size bound.
    std::int32_t step(std::int32_t state, int c) {
        std::int32_t& cached = next[static_cast<std::size_t>(state)][static_cast<std::size_t>(c)];
        if (cached != unknown) return cached;
        std::string k = counters[static_cast<std::size_t>(state)];
        const int u = upper_ascii(c);
        row_set candidates;
        for (int r = 0; r < row_count; ++r)
            if (k[static_cast<std::size_t>(r)] != 0) candidates.set(static_cast<std::size_t>(r));
        candidates |= t.starts[static_cast<unsigned char>(u)];
        for (int r = candidates.next(0); r < row_count; r = candidates.next(r + 1)) {
            char& n = k[static_cast<std::size_t>(r)];
            if (static_cast<unsigned char>(t.text[r][static_cast<std::size_t>(n)]) != u) {
                n = 0;
                continue;
            }
            if (++n == t.length[r]) return cached = completes;
        }
        const std::int32_t id = state_of(k);
        // The reference may have moved with a new state.
        if (id >= 0) next[static_cast<std::size_t>(state)][static_cast<std::size_t>(c)] = id;
        return id;
    }
};

scan_automaton& automaton_of(const scan_table& t) {
    thread_local scan_automaton plain(plain_table());
    thread_local scan_automaton lang(lang_table());
    return &t == &plain_table() ? plain : lang;
}

struct scanner {
    const scan_table& t;
    platform::stream& file;
    std::string_view lang;
    std::array<int, row_count> counter{};
    row_set active;  // rows whose counter is not 0

    // Completes a language form after its "[": the code, 0 when it does not
    // match (the last character read is then in `c`), or 100 at end of file.
    int language_form(int r, int& c) {
        int a = file.get();
        if (a == platform::end_of_file) return kw_end_of_file;
        if (a != static_cast<unsigned char>(lang.size() > 0 ? lang[0] : 0)) {
            c = a;
            return 0;
        }
        int b = file.get();
        if (b == platform::end_of_file) return kw_end_of_file;
        if (b != static_cast<unsigned char>(lang.size() > 1 ? lang[1] : 0)) {
            c = b;
            return 0;
        }
        int close = file.get();
        if (close == platform::end_of_file) return kw_end_of_file;
        if (close != ']') {
            c = close;
            return 0;
        }
        int last = file.get();
        if (last == platform::end_of_file) return kw_end_of_file;
        const keyword_row& row = rows[r];
        switch (row.form) {
        case lang_form::any:
            return row.code;
        case lang_form::equals:
            if (last == '=') return row.code;
            break;
        case lang_form::paren:
            if (last == '(') return row.code;
            break;
        case lang_form::two:
            if (last == '=') return row.eq_code;
            if (last == '(') return row.paren_code;
            break;
        case lang_form::plain:
            break;
        }
        c = last;
        return 0;
    }

    // Tests one character against the rows from `first` on. Returns a code
    // when a keyword completes, 0 otherwise, 100 at end of file.
    int test(int c, int first) {
        c = upper_ascii(c);
        row_set candidates = active;
        if (c >= 0 && c < 256) candidates |= t.starts[static_cast<unsigned char>(c)];
        for (int r = candidates.next(first); r < row_count; r = candidates.next(r + 1)) {
            int k = counter[r];
            if (static_cast<unsigned char>(t.text[r][k]) != c) {
                counter[r] = 0;
                active.reset(static_cast<std::size_t>(r));
                continue;
            }
            counter[r] = k + 1;
            active.set(static_cast<std::size_t>(r));
            if (counter[r] < t.length[r]) continue;
            // The row completes.
            if (guarded(t, r, counter)) {
                counter[r] = 0;
                active.reset(static_cast<std::size_t>(r));
                continue;
            }
            if (!t.lang[r]) return rows[r].code;
            counter[r] = 0;
            active.reset(static_cast<std::size_t>(r));
            int last = 0;
            int code = language_form(r, last);
            if (code != 0) return code;
            // Not this language: the other rows see the last character read.
            return test(last, r + 1);
        }
        return 0;
    }

    // Sets the counters (and the active rows) to those of a state.
    void load(const std::string& k) {
        active = {};
        for (int r = 0; r < row_count; ++r) {
            counter[static_cast<std::size_t>(r)] = static_cast<unsigned char>(k[static_cast<std::size_t>(r)]);
            if (counter[static_cast<std::size_t>(r)] != 0) active.set(static_cast<std::size_t>(r));
        }
    }

    int run() {
        scan_automaton& a = automaton_of(t);
        std::int32_t state = 0;  // the counters are the automaton's; -1: they are these
        for (;;) {
            int c = file.get();
            while (c == ' ') c = file.get();
            if (c == platform::end_of_file) return kw_end_of_file;
            if (c == '\t' || c == '"' || c == ';') return kw_none;
            if (state >= 0) {
                const std::int32_t n = a.step(state, c);
                if (n >= 0) {
                    state = n;
                    continue;
                }
                load(a.counters[static_cast<std::size_t>(state)]);
                state = -1;
            }
            int code = test(c, 0);
            if (code != 0) return code;
            // Back to the automaton with the counters the test left.
            std::string k(row_count, '\0');
            for (int r = 0; r < row_count; ++r)
                k[static_cast<std::size_t>(r)] = static_cast<char>(counter[static_cast<std::size_t>(r)]);
            state = a.state_of(k);
        }
    }
};

bool is_space_or_line(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int quoted_text(platform::stream& file, std::string& text, int max_chars) {
    const std::size_t limit = max_chars < 0 ? 0 : static_cast<std::size_t>(max_chars);
    for (;;) {
        int c = file.get();
        if (c == platform::end_of_file) return tok_error;
        if (c == '"') return 0;
        if (c == '\r' || c == '\n') continue;
        if (c == '\t') c = ' ';
        if (text.size() == limit) {
            // A text cut to fit would be another text (two values that
            // agree in their first characters would read as one): the
            // token is refused whole, and passed over to its closing quote
            // so that nothing inside it is read as a statement.
            text.clear();
            for (c = file.get(); c != '"' && c != platform::end_of_file; c = file.get()) {
            }
            return tok_error;
        }
        text.push_back(stored_char(c));
    }
}

namespace {

// The rest of a quoted token: the text after the opening quote and
// the character that follows the closing quote.
int quoted_rest(platform::stream& file, std::string& text, int max_chars, bool pairs) {
    if (quoted_text(file, text, max_chars) != 0) return tok_error;
    int c = file.get();
    while (c == ' ') c = file.get();
    switch (c) {
    case ';':
        return tok_semicolon;
    case ',':
        return tok_comma;
    case '\n':
        return tok_line_end;
    case ')':
        text.push_back(')');
        return tok_paren;
    case ':':
        if (pairs) return tok_colon;
        return tok_error;
    default:
        return tok_error;
    }
}

int quoted(platform::stream& file, std::string& text, int max_chars, bool pairs) {
    text.clear();
    int c = file.get();
    while (is_space_or_line(c)) c = file.get();
    if (c == platform::end_of_file) return tok_error;
    if (c == ',' || c == ';') {
        text.push_back(static_cast<char>(c));
        return tok_empty;
    }
    if (c != '"') {
        text.push_back(static_cast<char>(c));
        return tok_error;
    }
    return quoted_rest(file, text, max_chars, pairs);
}

// The length of a period of the scale, 0 for an unknown scale.
std::size_t period_length(std::string_view scale) {
    if (scale == "A1") return 4;
    if (scale == "H1" || scale == "Q1") return 5;
    if (scale == "M1" || scale == "W1") return 6;
    return 0;
}

std::string two_digits(int n) {
    std::string s(2, '0');
    s[0] = static_cast<char>('0' + n / 10 % 10);
    s[1] = static_cast<char>('0' + n % 10);
    return s;
}

}  // namespace

namespace {
// The code page of the file being read: its texts are converted from OEM
// until a CHARSET statement says ANSI. Only the reader sets it, for the
// file it reads (reading_code_page).
thread_local int reading_ansi = 0;
}  // namespace

reading_code_page::reading_code_page(int ansi) : saved_(reading_ansi) { reading_ansi = ansi; }
reading_code_page::~reading_code_page() { reading_ansi = saved_; }
void reading_code_page::set_ansi(int ansi) { reading_ansi = ansi; }

char stored_char(int c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!reading_ansi) u = platform::oem_to_ansi(u);
    return static_cast<char>(u);
}

int scan_keyword(platform::stream& file) {
    scanner s{plain_table(), file, {}, {}, {}};
    return s.run();
}

int scan_keyword_lang(platform::stream& file, std::string_view lang) {
    scanner s{lang_table(), file, lang, {}, {}};
    return s.run();
}

int read_quoted(platform::stream& file, std::string& text, int max_chars) {
    return quoted(file, text, max_chars, false);
}

int read_quoted_pair(platform::stream& file, std::string& text, int max_chars) {
    return quoted(file, text, max_chars, true);
}

int read_text_list(platform::stream& file, std::vector<std::string>& target) {
    std::vector<std::string> list;
    int r = read_quoted_list(file, read_limit::text, [&](std::string&& s) { list.push_back(std::move(s)); });
    target = std::move(list);
    return r;
}

std::string next_period(std::string_view scale, std::string_view p) {
    if (!platform::all_digits(p)) return {};
    // Every part read is digits and at most nine of them: it fits an int.
    const auto number = platform::c_number;
    if (scale == "A1") {
        if (p.size() > 9) return {};
        return std::to_string(number(p) + 1);
    }
    if (scale == "H1" || scale == "Q1") {
        if (p.size() < 2 || p.size() > 10) return {};
        int last = p.back() - '0';
        int top = scale == "H1" ? 2 : 4;
        std::string_view year = p.substr(0, p.size() - 1);
        if (last < top) return std::string(year) + static_cast<char>('0' + last + 1);
        return std::to_string(number(year) + 1) + "1";
    }
    if (scale == "M1" || scale == "W1") {
        if (p.size() < 3 || p.size() > 11) return {};
        std::string_view year = p.substr(0, p.size() - 2);
        int n = static_cast<int>(number(p.substr(p.size() - 2)));
        int top = scale == "M1" ? 12 : 52;
        if (n < 9) return std::string(p.substr(0, p.size() - 1)) + static_cast<char>('0' + (p.back() - '0') + 1);
        if (n < top) return std::string(year) + two_digits(n + 1);
        return std::to_string(number(year) + 1) + "01";
    }
    return {};
}

int read_arg_token(platform::stream& file, std::string& item, int max_chars, tlist_state& st) {
    if (st.state == 2) {
        // A range is generated one period at a time; it must run forward to
        // its end, so a reversed or malformed range fails instead of running
        // on without end.
        std::string next = next_period(st.scale, st.previous);
        if (next.empty() || next.size() > st.range_end.size() ||
            (next.size() == st.range_end.size() && next > st.range_end)) {
            st.state = 0;
            return tok_error;
        }
        item = next;
        st.previous = item;
        if (item != st.range_end) return tok_comma;
        st.state = 0;
        for (;;) {
            int c = file.get();
            if (c == ';') return tok_semicolon;
            if (c == 'T' || c == platform::end_of_file) return tok_comma;
        }
    }
    item.clear();
    int c = file.get();
    while (is_space_or_line(c)) c = file.get();
    if (c != '"') {
        // A scale in parentheses: TLIST(A1) or TLIST(A1, ...
        while (c != '(' && c != ',' && c != platform::end_of_file) {
            if (c == ';') return tok_empty;
            c = file.get();
        }
        if (c != '(') return tok_error;
        st.scale.clear();
        while (st.scale.size() < static_cast<std::size_t>(read_limit::time_scale)) {
            const int letter = file.get();
            if (letter == platform::end_of_file) return tok_error;
            st.scale.push_back(static_cast<char>(letter));
        }
        c = file.get();
        while (c != ')' && c != '"') {
            if (c == ';') return tok_empty;
            if (c == platform::end_of_file) return tok_error;
            c = file.get();
        }
        if (c == ')') {
            c = file.get();
            while (is_space_or_line(c) || c == ',') c = file.get();
            if (c == ';') return tok_empty;
        }
    }
    if (c != '"') return tok_error;
    // The quoted period.
    if (quoted_text(file, item, max_chars) != 0) return tok_error;
    c = file.get();
    while (c == ' ') c = file.get();
    if (st.state == 1) {
        // The end of a range: both ends must be periods of the scale, so
        // that the range is short and ends.
        st.range_end = item;
        std::size_t length = period_length(st.scale);
        if (length == 0 || st.previous.size() != length || st.range_end.size() != length ||
            !platform::all_digits(st.previous) || !platform::all_digits(st.range_end)) {
            st.state = 0;
            return tok_error;
        }
        if (st.range_end != st.previous) {
            st.state = 2;
            return tok_range_end;
        }
        // A range of one period: that period was its start.
        st.state = 0;
        for (;;) {
            int d = file.get();
            if (d == ';') return tok_range_done;
            if (d == 'T' || d == platform::end_of_file) return tok_range_end;
        }
    }
    st.previous = item;
    switch (c) {
    case '-':
        st.state = 1;
        return tok_comma;
    case ',':
        return tok_comma;
    case '\n':
        return tok_line_end;
    case ')':
        item.push_back(')');
        return tok_paren;
    case ';':
        return tok_semicolon;
    default:
        return tok_error;
    }
}

int read_longtext(platform::stream& file, std::string& text) {
    text.clear();
    std::string piece;
    for (;;) {
        // A piece has no limit of its own: the text is as long as the file
        // gives it, so that no note is cut.
        int code = read_quoted(file, piece, INT32_MAX);
        if (code == tok_line_end) {
            text += piece;
            continue;
        }
        if (code == tok_semicolon) {
            text += piece;
            return 0;
        }
        text = "Error in text";
        return code;
    }
}
