#include "core/reader/reader.h"

#include <bitset>
#include <charconv>
#include <climits>
#include <new>

#include "core/reader/keywords.h"
#include "core/reader/note_readers.h"
#include "core/state.h"
#include "core/tablecopy.h"
#include "core/value_index.h"

namespace {

bool is_space_or_line(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_y(int c) { return c == 'Y' || c == 'y'; }
bool is_n(int c) { return c == 'N' || c == 'n'; }

// Reads the stream on to the first of the given characters (consumed);
// false at end of file.
bool skip_to(platform::stream& f, char a, char b = '\0') {
    for (;;) {
        int c = f.get();
        if (c == platform::end_of_file) return false;
        if (c == a || (b != '\0' && c == b)) return true;
    }
}

// An unquoted number token: leading blanks skipped, ended by a blank, TAB,
// CR, LF or ";" (consumed). An empty token is 0. Returns false for a token
// that is not digits or does not fit an int.
struct number_token {
    bool valid = false;
    int value = 0;
    char first = '\0';  // the first character of the token
};

number_token read_number(platform::stream& f) {
    number_token n;
    int c = f.get();
    while (c == ' ') c = f.get();
    long long value = 0;
    bool digits_only = true;
    bool overflow = false;
    bool any = false;
    while (c != platform::end_of_file && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') {
        if (!any) n.first = static_cast<char>(c);
        any = true;
        if (c < '0' || c > '9') {
            digits_only = false;
        } else if (!overflow) {
            value = value * 10 + (c - '0');
            if (value > INT_MAX) overflow = true;
        }
        c = f.get();
    }
    n.valid = digits_only && !overflow;
    n.value = n.valid ? static_cast<int>(value) : 0;
    return n;
}

// The decimal value of a text as the C library's atoi reads it (leading
// blanks, a sign, the leading digits); false when it does not fit an int.
bool parse_leading_int(std::string_view s, int& out) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT_MAX) return false;
    }
    out = static_cast<int>(negative ? -v : v);
    return true;
}

// Reads characters up to one of the stop characters (which is consumed and
// returned), collecting at most `limit` of them; end_of_file at the end.
int collect_until(platform::stream& f, std::string& text, std::string_view stops, std::size_t limit) {
    text.clear();
    for (;;) {
        int c = f.get();
        if (c == platform::end_of_file) return c;
        if (stops.find(static_cast<char>(c)) != std::string_view::npos) return c;
        if (text.size() < limit) text.push_back(static_cast<char>(c));
    }
}

// A list of quoted texts separated by "," or line ends and ended by ";".
// Calls add(text) per text; 0, or 100 for no item, a syntax error or an
// empty first item.
template <class Add>
int read_quoted_list(platform::stream& f, int max_chars, Add add) {
    std::string token;
    bool any = false;
    for (;;) {
        int code = read_quoted(f, token, max_chars);
        switch (code) {
        case tok_semicolon:
            add(std::move(token));
            return 0;
        case tok_comma:
        case tok_line_end:
            add(std::move(token));
            any = true;
            break;
        case tok_empty:
            return any ? 0 : tok_error;
        default:
            return tok_error;
        }
    }
}

// Maps a value text of a time period: the period for A1; for the other
// scales the scale letter stands after the year.
std::string period_value_text(std::string_view scale, std::string_view period) {
    if (scale == "A1" || scale.empty()) return std::string(period);
    std::string text(period.substr(0, std::min<std::size_t>(4, period.size())));
    text.push_back(scale[0]);
    if (period.size() > 4) text += period.substr(4, (scale[0] == 'H' || scale[0] == 'Q') ? 1 : 2);
    return text;
}

long long number_of(std::string_view s) {
    long long n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

// Statements whose value goes whole into one text or text-list field of the
// table, a failure recording the statement's warning.
struct text_statement {
    int code;
    std::string zt_table::*field;
    int limit;
    int warning;
};
constexpr text_statement text_statements[] = {
    {kw_creation_date, &zt_table::creation_date, 256, 150},
    {kw_confidential, &zt_table::confidential, 20, 170},
    {kw_codepage, &zt_table::codepage, 20, 171},
    {kw_datasymbolsum, &zt_table::sum_symbol, 20, 174},
    {kw_datasymbolnil, &zt_table::nil_symbol, 20, 175},
    {kw_datanotesum, &zt_table::datanote_sum, 20, 177},
    {kw_next_update, &zt_table::next_update, 256, 178},
    {kw_server, &zt_table::server, 256, 179},
    {kw_directory_path, &zt_table::directory_path, 256, 181},
    {kw_update_frequency, &zt_table::update_frequency, 256, 182},
    {kw_link, &zt_table::link, 256, 184},
    {kw_survey, &zt_table::survey, 256, 185},
    {kw_tableid, &zt_table::table_id, 256, 188},
    {kw_synonyms, &zt_table::synonyms, 256, 205}
};
struct list_statement {
    int code;
    text_list zt_table::*field;
    int warning;
};
constexpr list_statement list_statements[] = {
    {kw_description, &zt_table::description, 105},
    {kw_note, &zt_table::note, 110},
    {kw_notex, &zt_table::notex, 110},
    {kw_source, &zt_table::source, 145},
    {kw_database, &zt_table::database, 155},
    {kw_infofile, &zt_table::infofile, 156},
    {kw_info, &zt_table::info, 183}
};

struct reader {
    reader(platform::stream& file, zt_table& table) : f(file), t(table) {}

    platform::stream& f;
    zt_table& t;
    std::vector<int> warnings;
    std::bitset<128> seen;
    int keys_statements = 0;
    int doublecolumn_yes = 0;
    bool contvariable_found = false;
    bool partition_failed = false;
    bool no_keys_declared = false;
    bool valid_showdecimals = false;
    value_lookup lookup;

    void warn(int code) {
        if (warnings.size() < 100) warnings.push_back(code);
    }

    int nvars() const { return static_cast<int>(t.variables.size()); }
    contents_info& first_contents() {
        if (t.contents_list.empty()) t.contents_list.emplace_back();
        return t.contents_list.front();
    }

    // --- value forms ----------------------------------------------------

    // Q(n) whose failure is a warning: the target is left empty.
    void quoted_warn(int n, std::string& target, int warning) {
        if (read_string(f, n, target) != 0) {
            target.clear();
            warn(warning);
        }
    }
    // Q(n) whose failure is an error: 100 and 4 give `error`, other codes
    // are returned themselves.
    int quoted_error(int n, std::string& target, int error) {
        int r = read_string(f, n, target);
        if (r == tok_error || r == tok_empty) return error;
        return r;
    }
    void list_warn(text_list& target, int warning) {
        if (read_text_list(f, target) != 0) {
            target.clear();
            warn(warning);
        }
    }
    // The C form: the first character after blanks and line ends.
    int first_char(bool skip_quotes) {
        int c = f.get();
        while (is_space_or_line(c) || (skip_quotes && c == '"')) c = f.get();
        return c;
    }
    // The YN form: 'Y', 'N', 'q' for a quoted value, or the other character.
    int yes_no() {
        std::string buf;
        int r = read_string(f, 10, buf);
        if (r != tok_error && r != tok_empty) return 'q';
        int c = buf.empty() ? 0 : static_cast<unsigned char>(buf[0]);
        if (is_y(c)) return 'Y';
        if (is_n(c)) return 'N';
        return c == 0 ? '?' : c;
    }

    // --- statements -----------------------------------------------------

    int run(int code);
    int statement_values();
    int statement_codes();
    void statement_valuenote(int code);
    void statement_precision();
    void statement_elimination();
    void statement_partitioned();
    void statement_timeval();
    int statement_keys();
    void statement_hierarchies(int variable);
    int reference(int& variable) { return read_var_ref(f, t, variable, nvars()); }
    // A value named by text or position after the variable reference.
    // Returns 0 (found), 1 (no value of that text), 2 (a position beyond the
    // values), 100 (syntax).
    int value_ref(const zt_variable& v, int& value, bool text_ends_at_line);
    void replace_values(int variable, std::vector<zt_value> values, int longest);
    int finish();
};

int reader::value_ref(const zt_variable& v, int& value, bool text_ends_at_line) {
    int c = f.get();
    while (is_space_or_line(c)) c = f.get();
    if (c == '"') {
        std::string text;
        for (;;) {
            c = f.get();
            if (c == platform::end_of_file) return tok_error;
            if (c == '"' || (text_ends_at_line && c == '\n')) break;
            if (text.size() < 256) text.push_back(stored_char(c));
        }
        if (!skip_to(f, '=')) return tok_error;
        value = lookup.by_text(t, static_cast<int>(&v - t.variables.data()), text);
        return value == no_index ? 1 : 0;
    }
    if (c >= '0' && c <= '9') {
        std::string digits;
        if (collect_until(f, digits, "=", 32) == platform::end_of_file) return tok_error;
        digits.insert(digits.begin(), static_cast<char>(c));
        int k = 0;
        if (!parse_leading_int(digits, k)) return 2;
        if (k <= 1) k = 1;
        if (k > static_cast<int>(v.values.size())) return 2;
        value = k - 1;
        return 0;
    }
    return tok_error;
}

void reader::replace_values(int variable, std::vector<zt_value> values, int longest) {
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    // A repeated VALUES statement: whatever named the old values by index is
    // re-pointed to the new value of the same text; a note that named a
    // value that is gone is dropped whole.
    std::vector<int> remap(v.values.size(), no_index);
    if (!v.values.empty()) {
        value_index fresh;
        fresh.build(values, [](const zt_value& val) { return &val.text; });
        for (std::size_t i = 0; i < v.values.size(); ++i) remap[i] = fresh.find(v.values[i].text);
    }
    lookup.forget(variable);
    auto moved = [&](int old) { return old < 0 || static_cast<std::size_t>(old) >= remap.size() ? no_index : remap[static_cast<std::size_t>(old)]; };
    if (v.elimination_value != no_index) v.elimination_value = moved(v.elimination_value);
    for (int kind = 0; kind < 3; ++kind) {
        for (std::size_t k = 0;;) {
            auto& links = kind == 0 ? v.cellnotex_links : kind == 1 ? v.cellnote_links : v.datanote_links;
            if (k >= links.size()) break;
            int old = links[k].value;
            if (old != no_index && moved(old) == no_index) {
                if (kind == 2) {
                    drop_datanote(t, k);
                } else {
                    drop_cellnote(t, kind == 0, k);
                }
                continue;
            }
            links[k].value = old == no_index ? no_index : moved(old);
            ++k;
        }
    }
    v.values = std::move(values);
    v.value_count = static_cast<int>(v.values.size());
    v.longest_value = longest;
    v.prestext = 1;
}

int reader::statement_values() {
    int variable = no_index;
    if (reference(variable) != 0) return 108;
    int count = 0, longest = 0;
    std::vector<zt_value> values;
    int r = read_values(f, count, longest, values);
    if (r == reader_no_memory) return r;
    if (r != 0) return 108;
    replace_values(variable, std::move(values), longest);
    return 0;
}

int reader::statement_codes() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(109);
        return 0;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    if (v.values.empty()) return 108;
    lookup.forget(variable);
    auto drop_all = [&] {
        for (auto& val : v.values) val.code.reset();
        warn(109);
    };
    std::string token;
    for (std::size_t i = 0;; ++i) {
        int r = read_quoted(f, token, i == 0 ? 255 : 256);
        if (i >= v.values.size()) {
            // A code for which no value is left.
            if (!(r == tok_empty && token == ";")) drop_all();
            return 0;
        }
        switch (r) {
        case tok_semicolon:
            v.values[i].code = token;
            return 0;
        case tok_comma:
        case tok_line_end:
            v.values[i].code = token;
            if (i + 1 == v.values.size() && r == tok_comma) {
                drop_all();  // a trailing comma after the last code
                return 0;
            }
            break;
        case tok_empty:
            v.values[i].code.reset();
            if (token == ";") return 0;
            break;
        default:
            warn(109);
            return 0;
        }
    }
}

void reader::statement_valuenote(int code) {
    int warning = code == kw_precision ? 123 : 112;
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(warning);
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    int value = no_index;
    int r = value_ref(v, value, false);
    if (r == 1 && code == kw_valuenotex) return;
    if (r != 0) {
        warn(warning);
        return;
    }
    zt_value& val = v.values[static_cast<std::size_t>(value)];
    text_list& target = code == kw_valuenote ? val.valuenote : val.valuenotex;
    list_warn(target, warning);
}

void reader::statement_precision() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(123);
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    int value = no_index;
    if (value_ref(v, value, true) != 0) {
        warn(123);
        return;
    }
    int c = first_char(false);
    if (c < '0' || c > '9') {
        warn(123);
        return;
    }
    v.values[static_cast<std::size_t>(value)].precision = c - '0';
    if (first_char(false) != ';') warn(123);
}

void reader::statement_elimination() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(115);
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    std::string text;
    int r = read_string(f, 256, text);
    if (r == tok_error || r == tok_empty) {
        if (!text.empty() && is_y(static_cast<unsigned char>(text[0]))) {
            v.elimination = 1;
        } else {
            warn(115);
        }
        return;
    }
    if (r != tok_semicolon) {
        warn(115);
        return;
    }
    int found = lookup.by_text(t, variable, text);
    if (found != no_index) {
        v.elimination_value = found;
        return;
    }
    warn(140);
}

void reader::statement_partitioned() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(117);
        partition_failed = true;
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    auto fail = [&] {
        v.partitions.clear();
        warn(117);
        partition_failed = true;
    };
    partition_item item;
    if (read_quoted(f, item.label, 69) != tok_comma) return fail();
    std::string number;
    int stop = collect_until(f, number, ",;", 64);
    if (stop == platform::end_of_file || !parse_leading_int(number, item.start)) return fail();
    if (stop == ',') {
        if (collect_until(f, number, ";", 64) == platform::end_of_file ||
            !parse_leading_int(number, item.length)) {
            return fail();
        }
    }
    v.partitions.push_back(std::move(item));
}

void reader::statement_timeval() {
    int variable = no_index;
    if (reference(variable) != 0) {
        t.time_list.clear();
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    v.time_flag = 1;
    std::vector<time_value> list;
    tlist_state st;
    std::string item;
    bool ok = false;
    for (;;) {
        int r = read_arg_token(f, item, 256, st);
        if (r == tok_range_end) continue;
        if (r == tok_range_done) {
            ok = !list.empty();
            break;
        }
        if (r == tok_paren) item.pop_back();
        if (r == tok_semicolon || r == tok_comma || r == tok_line_end || r == tok_paren) {
            list.push_back(time_value{st.scale, item});
            if (r == tok_comma || r == tok_line_end) continue;
            ok = true;
            break;
        }
        break;  // an empty list or a syntax error
    }
    bool built = false;
    if (ok && v.values.empty()) {
        std::vector<zt_value> values;
        int longest = 0;
        for (const auto& tv : list) {
            zt_value val;
            val.text = period_value_text(tv.scale, tv.period);
            longest = std::max(longest, static_cast<int>(val.text.size()));
            values.push_back(std::move(val));
        }
        v.values = std::move(values);
        v.value_count = static_cast<int>(v.values.size());
        v.longest_value = longest;
        lookup.forget(variable);
        built = true;
    }
    if (ok && !built && list.size() != v.values.size()) ok = false;
    if (ok) {
        t.time_list = std::move(list);
        if (check_timeval(t, variable) != 0) ok = false;
    }
    if (!ok) {
        t.time_list.clear();
        v.time_flag = 0;
    }
}

int reader::statement_keys() {
    std::string name;
    if (read_quoted(f, name, 256) != tok_paren) return 121;
    name.pop_back();
    int c = f.get();
    if (c != '=') return 121;
    std::string word;
    for (;;) {
        c = f.get();
        if (c == platform::end_of_file) return 121;
        if (word.size() >= 255) return 121;
        word.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        if (c == ';') break;
    }
    int mode = word == "VALUES;" ? 1 : word == "CODES;" ? 2 : 0;
    if (mode == 0) return 121;
    int stubs = stub_count(t);
    for (int i = 0; i < stubs; ++i) {
        zt_variable& v = t.variables[static_cast<std::size_t>(i)];
        bool match = v.name ? *v.name == name : name == "$$SORT";
        if (match) {
            v.keys_mode = mode;
            ++keys_statements;
            return 0;
        }
    }
    return 121;
}

void reader::statement_hierarchies(int variable) {
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    std::vector<hierarchy_link> links;
    hierarchy_link current;
    current.parent = "START";
    std::string code;
    for (;;) {
        int r = read_quoted_pair(f, code, 256);
        switch (r) {
        case tok_colon:
            current.parent = code;
            break;
        case tok_comma:
            current.child = code;
            links.push_back(std::move(current));
            current = hierarchy_link{};
            break;
        case tok_semicolon:
            current.child = code;
            links.push_back(std::move(current));
            v.hierarchy = std::move(links);
            v.has_hierarchies = 1;
            return;
        case tok_line_end:
        case tok_paren:
            break;  // such a code is dropped
        default:
            warn(203);
            return;
        }
    }
}

int reader::run(int code) {
    // Statements read once: a repeat is skipped (some record a warning).
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 16: case 20: case 25:
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
    case 37: case 38: case 39: case 40: case 41: case 42: case 52: case 59: case 60: case 64:
    case 65: case 66: case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74:
    case 76: case 77: case 78: case 79: case 80: case 81: case 82: case 83: case 85: case 86:
    case 91:
        if (seen.test(static_cast<std::size_t>(code))) {
            switch (code) {
            case kw_description: warn(105); break;
            case kw_copyright: warn(142); break;
            case kw_creation_date: warn(150); break;
            case kw_database: warn(155); break;
            case kw_contvariable: warn(160); break;
            default: break;
            }
            return 0;
        }
        seen.set(static_cast<std::size_t>(code));
        break;
    default:
        seen.set(static_cast<std::size_t>(code));
        break;
    }

    for (const auto& st : text_statements) {
        if (st.code == code) {
            quoted_warn(st.limit, t.*st.field, st.warning);
            return 0;
        }
    }
    for (const auto& st : list_statements) {
        if (st.code == code) {
            list_warn(t.*st.field, st.warning);
            return 0;
        }
    }
    int variable = no_index;
    switch (code) {
    case kw_matrix:
        return quoted_error(20, t.matrix, 101);
    case kw_subject_area:
        return quoted_error(256, t.subject_area, 102);
    case kw_units: {
        int r = read_string(f, 256, t.units);
        if (r == tok_error || r == tok_empty) return 103;
        if (r == tok_paren || r == reader_no_memory) return r;
        while (!t.units.empty() && t.units.back() == ' ') t.units.pop_back();
        if (r == tok_comma || r == tok_line_end) {
            // The text stays; the rest is read as a per-contents UNITS(.
            if (!contvariable_found) {
                warn(160);
            } else if (read_contents_keyword(f, t, 9, &lookup) != 0) {
                warn(103);
            }
        }
        return 0;
    }
    case kw_title: {
        int r = read_text_list(f, t.title);
        if (r == tok_error) return 104;
        return r;
    }
    case kw_stub:
    case kw_heading: {
        std::vector<zt_variable> vars;
        int count = 0;
        int r = read_var_names(f, vars, count);
        if (r == tok_error) return code == kw_stub ? 106 : 107;
        if (r != 0) return r;
        lookup.clear();
        if (code == kw_stub) {
            int n = static_cast<int>(vars.size());
            t.variables.insert(t.variables.begin(), std::make_move_iterator(vars.begin()),
                               std::make_move_iterator(vars.end()));
            if (t.first_heading != no_index) t.first_heading += n;
        } else {
            t.first_heading = static_cast<int>(t.variables.size());
            for (auto& v : vars) t.variables.push_back(std::move(v));
        }
        return 0;
    }
    case kw_values:
        return statement_values();
    case kw_texts:
        return statement_codes();
    case kw_note_var:
    case kw_notex_var: {
        if (reference(variable) != 0) {
            warn(111);
            return 0;
        }
        zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
        list_warn(code == kw_note_var ? v.note : v.notex, 111);
        return 0;
    }
    case kw_valuenote:
    case kw_valuenotex:
    case kw_precision:
        if (code == kw_precision) {
            statement_precision();
        } else {
            statement_valuenote(code);
        }
        return 0;
    case kw_cellnote:
        if (read_cellnote(f, t, &lookup) != 0) warn(113);
        return 0;
    case kw_cellnotex:
        if (read_cellnotex(f, t, &lookup) != 0) warn(113);
        return 0;
    case kw_compressed:
    case kw_notep:
        return 0;
    case kw_elimination:
        statement_elimination();
        return 0;
    case kw_decimals: {
        number_token n = read_number(f);
        if (!n.valid || n.value > 15) return 137;
        t.decimals = n.value;
        return 0;
    }
    case kw_showdecimals: {
        number_token n = read_number(f);
        if (!n.valid) {
            warn(138);
            return 0;
        }
        t.show_decimals = n.value;
        if (n.value >= 7) {
            warn(138);
        } else {
            valid_showdecimals = true;
        }
        return 0;
    }
    case kw_partitioned:
        if (!partition_failed) statement_partitioned();
        return 0;
    case kw_contents:
        return quoted_error(256, t.contents, 120);
    case kw_keys_table: {
        int c = first_char(false);
        if (!is_n(c)) return 121;
        no_keys_declared = true;
        return 0;
    }
    case kw_domain:
    case kw_variable_type:
    case kw_map: {
        int r = reference(variable);
        if (r == 110 && code != kw_domain) return 0;  // such a reference is ignored
        int error = code == kw_domain ? 124 : code == kw_map ? 164 : 186;
        if (r != 0) {
            if (code == kw_map) return 164;
            warn(error);
            return 0;
        }
        zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
        std::string& target = code == kw_domain ? v.domain : code == kw_map ? v.map : v.variable_type;
        int rv = read_string(f, code == kw_variable_type ? 80 : 256, target);
        if (rv == 0) return 0;
        if (code == kw_domain) {
            target.clear();
            warn(124);
            return 0;
        }
        if (rv == tok_error || rv == tok_empty) {
            if (code == kw_map) return 164;
            target.clear();
            warn(186);
            return 0;
        }
        return rv;
    }
    case kw_subject_code:
        return quoted_error(20, t.subject_code, 125);
    case kw_copyright: {
        int c = first_char(false);
        if (is_y(c)) {
            t.copyright = 1;
        } else if (is_n(c)) {
            t.copyright = 0;
        } else {
            warn(142);
        }
        return 0;
    }
    case kw_dayadj:
    case kw_seasadj: {
        int c = first_char(false);
        if (is_y(c)) {
            (code == kw_dayadj ? first_contents().dayadj : first_contents().seasadj) = 1;
        } else if (!is_n(c)) {
            warn(143);
        }
        return 0;
    }
    case kw_contact:
        list_warn(first_contents().contact, 146);
        return 0;
    case kw_refperiod:
        list_warn(first_contents().reference_period, 147);
        return 0;
    case kw_version: {
        int r = read_string(f, 256, t.version);
        if (r == tok_error || r == tok_empty) {
            warn(148);
        } else if (r != 0) {
            warn(r);
        }
        return 0;
    }
    case kw_last_updated:
        quoted_warn(256, first_contents().last_updated, 149);
        return 0;
    case kw_stockfa: {
        int c = first_char(true);
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c == 'S' || c == 'F' || c == 'A') {
            first_contents().stockfa = static_cast<char>(c);
        } else {
            warn(151);
        }
        return 0;
    }
    case kw_cfprices: {
        int c = first_char(true);
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c == 'C' || c == 'F') {
            first_contents().cfprices = static_cast<char>(c);
        } else {
            warn(152);
        }
        return 0;
    }
    case kw_timeval:
        statement_timeval();
        return 0;
    case kw_baseperiod: {
        int r = read_text_list(f, first_contents().base_period);
        if (r != 0) {
            first_contents().base_period.clear();
            warn(r == tok_error ? 154 : r);
        }
        return 0;
    }
    case kw_contvariable: {
        std::string name;
        if (read_string(f, 80, name) != 0) {
            warn(160);
            return 0;
        }
        t.contents_variable = name;
        contvariable_found = find_variable(t, name) != no_index;
        if (!contvariable_found) warn(160);
        return 0;
    }
    case kw_baseperiod_c: case kw_cfprices_c: case kw_contact_c: case kw_last_updated_c:
    case kw_refperiod_c: case kw_seasadj_c: case kw_stockfa_c: case kw_dayadj_c: case kw_units_c: {
        struct kind_warning {
            int code, kind, warning;
        };
        static constexpr kind_warning kinds[] = {
            {kw_baseperiod_c, 1, 154}, {kw_cfprices_c, 2, 152}, {kw_contact_c, 3, 146},
            {kw_last_updated_c, 4, 149}, {kw_refperiod_c, 5, 147}, {kw_seasadj_c, 6, 144},
            {kw_stockfa_c, 7, 151}, {kw_dayadj_c, 8, 143}, {kw_units_c, 9, 103},
        };
        if (!contvariable_found) {
            warn(160);
            return 0;
        }
        for (const auto& k : kinds) {
            if (k.code == code && read_contents_keyword(f, t, k.kind, &lookup) != 0) warn(k.warning);
        }
        return 0;
    }
    case kw_prestext: {
        int r = reference(variable);
        if (r == 110) return 0;
        if (r != 0) {
            warn(162);
            return 0;
        }
        number_token n = read_number(f);
        if (!n.valid) {
            warn(162);
            return 0;
        }
        t.variables[static_cast<std::size_t>(variable)].prestext = n.value;
        if (n.value > 3) warn(162);
        return 0;
    }
    case kw_keys:
        return statement_keys();
    case kw_charset: {
        std::string text;
        if (read_string(f, 20, text) != 0 || text.empty()) {
            warn(163);
            return 0;
        }
        if (text[0] == 'A' || text[0] == 'a') {
            core_globals().ansi_input = 1;
        } else if (text[0] == 'O' || text[0] == 'o') {
            core_globals().ansi_input = 0;
        } else {
            warn(163);
        }
        return 0;
    }
    case kw_language: {
        int r = read_string(f, 2, t.language);
        if (r != 0) {
            if (r != tok_comma && r != tok_line_end && r != tok_paren) t.language.clear();
            if (r == tok_paren) t.language.pop_back();
            warn(165);
        }
        return 0;
    }
    case kw_aggregallowed:
    case kw_autopen: {
        int c = yes_no();
        if (c == 'q') return 0;
        int& target = code == kw_aggregallowed ? t.aggregation_allowed : t.autopen;
        if (c == 'Y') {
            target = 1;
        } else if (c == 'N') {
            target = 0;
        } else {
            warn(code == kw_aggregallowed ? 166 : 167);
        }
        return 0;
    }
    case kw_doublecolumn: {
        if (reference(variable) != 0) {
            warn(168);
            return 0;
        }
        int c = yes_no();
        if (c == 'q') return 0;
        zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
        if (c == 'Y') {
            v.double_column = 1;
            ++doublecolumn_yes;
        } else if (c == 'N') {
            v.double_column = 0;
        } else {
            warn(168);
        }
        return 0;
    }
    case kw_descriptiondefault: {
        int c = yes_no();
        if (c == 'Y' && seen.test(kw_description) && !t.description.empty()) {
            t.description_default = 1;
        } else if (c == 'N') {
            t.description_default = 0;
        } else {
            warn(169);
        }
        return 0;
    }
    case kw_languages:
        if (!t.language.empty()) t.languages = core_globals().lang_suffix;
        return 0;
    case 67: case 68: case 69: case 70: case 71: case 72:
        quoted_warn(20, t.data_symbols[static_cast<std::size_t>(code - 67)], 173);
        return 0;
    case kw_datanotecell:
        if (read_datanotecell(f, t, &lookup) != 0) warn(176);
        return 0;
    case kw_default_graph: {
        number_token n = read_number(f);
        if (!n.valid || n.value > 10) return 187;
        t.default_graph = n.value;
        return 0;
    }
    case kw_levels_open:
    case kw_levels: {
        if (reference(variable) != 0) {
            warn(code == kw_levels_open ? 189 : 201);
            return 0;
        }
        number_token n = read_number(f);
        if (!n.valid) {
            if (code == kw_levels) return 201;
            warn(189);
            return 0;
        }
        zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
        (code == kw_levels_open ? v.levels_open : v.levels) = n.value;
        return 0;
    }
    case kw_level_names: {
        if (reference(variable) != 0) {
            warn(202);
            return 0;
        }
        list_warn(t.variables[static_cast<std::size_t>(variable)].level_names, 202);
        return 0;
    }
    case kw_hierarchies:
        if (reference(variable) != 0) {
            warn(203);
            return 0;
        }
        statement_hierarchies(variable);
        return 0;
    case kw_rounding: {
        // Only the digits 0 and 1 make a rounding rule.
        int c = f.get();
        while (c == ' ') c = f.get();
        std::string digits;
        while (c == '0' || c == '1') {
            digits.push_back(static_cast<char>(c));
            c = f.get();
        }
        bool ends = c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == platform::end_of_file;
        int value = 0;
        if (!ends || !parse_leading_int(digits, value)) {
            warn(206);
            return 0;
        }
        t.rounding = value;
        return 0;
    }
    default:
        return 0;
    }
}

int reader::finish() {
    // Mandatory statements, the first missing one in this order.
    struct mandatory {
        int code, result;
    };
    static constexpr mandatory required[] = {
        {kw_matrix, 131}, {kw_subject_area, 132}, {kw_subject_code, 133},
    };
    for (const auto& m : required) {
        if (!seen.test(static_cast<std::size_t>(m.code))) return m.result;
    }
    if (!seen.test(kw_stub) && !seen.test(kw_heading)) return 134;
    if (!seen.test(kw_units)) return 135;
    if (!seen.test(kw_contents)) return 136;
    if (!seen.test(kw_decimals)) return 137;
    if (t.title.empty()) {
        if (t.description.empty()) return 130;
        t.title.push_back(t.description.front());
    }
    if (!seen.test(kw_copyright)) t.copyright = -1;
    if (doublecolumn_yes > 0) {
        for (const auto& v : t.variables) {
            if (v.double_column == 1 && (v.values.empty() || !v.values.front().code)) warn(168);
        }
    }
    if (valid_showdecimals && t.show_decimals > t.decimals) warn(138);
    if (!valid_showdecimals) t.show_decimals = t.decimals;
    if (keys_statements > 0 || seen.test(kw_keys)) {
        if (no_keys_declared) return 121;
        int stubs = stub_count(t);
        for (int i = 0; i < stubs; ++i) {
            if (t.variables[static_cast<std::size_t>(i)].keys_mode == 0) return 121;
        }
        if (stubs != keys_statements) return 121;
    }
    bool nameless = false;
    for (auto& v : t.variables) {
        if (v.name && *v.name == "$$SORT") {
            v.name.reset();
            t.units.clear();
        }
        if (!v.name) nameless = true;
        if (v.values.empty()) return 141;
        if (!v.values.front().code) v.prestext = 1;
        v.input_keys_mode = v.keys_mode;
    }
    if (!nameless && t.units.empty()) t.units = "?";
    auto& g = core_globals();
    if (g.lang_suffix.size() == 2 && t.language.size() == 2) {
        t.language = g.lang_suffix;
        g.lang_suffix.clear();
    }
    return 0;
}

}  // namespace

int read_string(platform::stream& file, int n, std::string& target) {
    return read_quoted(file, target, n);
}

int read_text_list(platform::stream& file, text_list& target) {
    text_list list;
    int r = read_quoted_list(file, 256, [&](std::string&& s) { list.push_back(std::move(s)); });
    target = std::move(list);
    return r;
}

int read_var_names(platform::stream& file, std::vector<zt_variable>& target, int& count) {
    std::vector<zt_variable> vars;
    int r = read_quoted_list(file, 256, [&](std::string&& s) {
        zt_variable v;
        v.name = std::move(s);
        vars.push_back(std::move(v));
    });
    if (r != 0) return r;
    count += static_cast<int>(vars.size());
    target = std::move(vars);
    return 0;
}

int read_values(platform::stream& file, int& count, int& longest, std::vector<zt_value>& target) {
    std::vector<zt_value> values;
    int max_length = 0;
    int r = read_quoted_list(file, 255, [&](std::string&& s) {
        max_length = std::max(max_length, static_cast<int>(s.size()));
        zt_value v;
        v.text = std::move(s);
        values.push_back(std::move(v));
    });
    if (r != 0) return r;
    count = static_cast<int>(values.size());
    longest = max_length;
    target = std::move(values);
    return 0;
}

int read_var_ref(platform::stream& file, const zt_table& table, int& variable, int nvars) {
    int c = file.get();
    while (c == ' ') c = file.get();
    if (c == platform::end_of_file) return tok_error;
    if (c >= '0' && c <= '9') {
        int k = c - '0';
        if (k > nvars) return tok_error;
        if (!skip_to(file, '=', ',')) return tok_error;
        if (k == 0) k = 1;
        if (k > static_cast<int>(table.variables.size())) return 110;
        variable = k - 1;
        return 0;
    }
    if (c != '"') return tok_error;
    file.unget(c);
    std::string name;
    int r = read_quoted(file, name, 256);
    if (r == tok_paren) {
        name.pop_back();
        if (!skip_to(file, '=', ',')) return tok_error;
    } else if (r == tok_line_end) {
        if (!skip_to(file, '=', ',')) return tok_error;
    } else if (r != tok_comma) {
        return tok_error;
    }
    if (name.empty()) return tok_error;
    int found = find_variable(table, name);
    if (found == no_index) return 110;
    variable = found;
    return 0;
}

int check_timeval(const zt_table& table, int variable) {
    const auto& list = table.time_list;
    if (list.empty() || variable < 0 || variable >= static_cast<int>(table.variables.size())) return 153;
    const zt_variable& v = table.variables[static_cast<std::size_t>(variable)];
    const std::string& scale = list.front().scale;
    std::size_t length;
    if (scale == "A1") {
        length = 4;
    } else if (scale == "H1" || scale == "Q1") {
        length = 5;
    } else if (scale == "M1" || scale == "W1") {
        length = 6;
    } else {
        return 153;
    }
    if (scale == "A1") {
        for (const auto& tv : list) {
            bool found = false;
            for (const auto& val : v.values) found = found || val.text == tv.period;
            if (!found) return 153;
        }
    } else {
        std::size_t i = 0;
        for (const auto& tv : list) {
            if (i >= v.values.size()) return 153;
            std::string text = v.values[i++].text;
            if (text.size() > 5) text.erase(4, 1);
            if (text != tv.period) return 153;
        }
    }
    // Periods run on without gaps; the last period of a year is followed by
    // the first of the next year.
    std::string_view last_of_year = scale == "H1" ? "2" : scale == "Q1" ? "4" : scale == "M1" ? "12" : "52";
    std::string_view first_of_year = (scale == "M1" || scale == "W1") ? "01" : "1";
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string& p = list[k].period;
        if (p.size() != length) return 153;
        for (char c : p) {
            if (c < '0' || c > '9') return 153;
        }
        if (k == 0) continue;
        const std::string& q = list[k - 1].period;
        if (scale == "A1") {
            if (number_of(p) != number_of(q) + 1) return 153;
            continue;
        }
        std::string_view qs = q;
        std::string_view ps = p;
        if (qs.substr(4) == last_of_year) {
            if (ps.substr(4) != first_of_year || number_of(ps.substr(0, 4)) != number_of(qs.substr(0, 4)) + 1) {
                return 153;
            }
        } else if (number_of(p) != number_of(q) + 1) {
            return 153;
        }
    }
    return 0;
}

int metain(platform::stream& file, zt_table& table) {
    try {
        auto& g = core_globals();
        g.ansi_input = 0;
        table.compressed = 0;
        table.aggregation_allowed = 1;
        table.rounding = -1;
        for (auto& v : table.variables) v.keys_mode = 0;
        reader rd(file, table);
        int code;
        for (;;) {
            code = g.lang_suffix.empty() ? scan_keyword(file) : scan_keyword_lang(file, g.lang_suffix);
            if (code == kw_data || code == kw_end_of_file) break;
            if (code == kw_none) continue;
            int r = rd.run(code);
            if (r != 0) return r;
        }
        normalize_note_links(table);
        int r = rd.finish();
        if (r != 0) return r;
        if (code == kw_end_of_file) return reader_no_data;
        if (set_strides(table) > INT_MAX) return reader_no_memory;
        return rd.warnings.empty() ? 0 : rd.warnings.front();
    } catch (const std::bad_alloc&) {
        return reader_no_memory;
    }
}

int open_and_read_header(const std::string& path, platform::stream_ptr& file, zt_table& table) {
    file = platform::stream::open(path, "r");
    if (!file) return 400;
    return metain(*file, table);
}
