/*
 * Reads the header of a table file, statement by statement, into a zt_table, up to "DATA=" or the
 * end of the file. metain_living_with scans each keyword and hands its code to reader::run. run
 * finds the keyword's row in statement_rows through statement_index and calls that row's handler,
 * which reads the rest of the statement. A handler either records a warning or returns a code that
 * ends the reading. All handlers share the reader's state: the seen bitset, the value lookup and
 * the counters that finish checks once the keywords run out. After the loop come
 * normalize_note_links, finish and set_strides, in that order; the result is 0, the first warning,
 * or the code that ended the reading.
 */
#include "core/reader/reader.h"
#include "core/codes.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "core/reader/keywords.h"
#include "core/reader/note_readers.h"
#include "core/state.h"
#include "core/tablecopy.h"
#include "core/value_index.h"
#include "platform/decimal.h"

namespace {

bool is_space_or_line(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_y(int c) { return c == 'Y' || c == 'y'; }
bool is_n(int c) { return c == 'N' || c == 'n'; }

// Reads the stream on to the first of the given characters (consumed);
// false at end of file.
bool skip_to(platform::stream& f, char a, char b = '\0') {
    // With b left at '\0' only a is sought, so a NUL byte never counts as the second stop. The
    // stop character is consumed, and the caller goes on from the character after it.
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
    // False for a token holding a non-digit or too many digits; value is then 0.
    bool valid = false;
    int value = 0;
    // Set from the first character even when that is a '0' the token drops, and left '\0' for an
    // empty token.
    char first = '\0';  // the first character of the token
};

// Only blanks are skipped before the token, so a TAB, CR, LF or ";" met first ends an empty token,
// which reads as a valid 0. Leading zeros are dropped before the length check: "0007;" keeps "7"
// and gives 7, and "000;" keeps nothing and gives 0. Whatever the result, the ending character is
// consumed.
number_token read_number(platform::stream& f) {
    number_token n;
    int c = f.get();
    while (c == ' ') c = f.get();
    // The token without its leading zeros, kept up to one character more
    // than any int has digits: a longer one is no int, whatever it holds.
    constexpr std::size_t kept = 11;
    std::string token;
    bool longer = false, any = false;
    while (c != platform::end_of_file && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') {
        if (!any) n.first = static_cast<char>(c);
        any = true;
        // Once 11 characters are kept, each further one only marks the token too long. A 12-digit
        // token is refused even when it is made of digits.
        if (token.size() == kept) {
            longer = true;
        } else if (c != '0' || !token.empty()) {
            token.push_back(static_cast<char>(c));
        }
        c = f.get();
    }
    // An empty token here comes from an absent token or from zeros alone, and both read as 0.
    const std::optional<int> value = token.empty() ? 0 : platform::digits_number(token);
    n.valid = !longer && value.has_value();
    n.value = n.valid ? *value : 0;
    return n;
}

// The decimal value of a text as the C library's atoi reads it; false when
// it does not fit an int (a fault of the file, never a different number).
bool parse_leading_int(std::string_view s, int& out) {
    // The text is passed whole to c_number_within_int; this function adds only the in/out shape
    // that the partition, value-position and rounding readers use.
    const std::optional<int> n = platform::c_number_within_int(s);
    if (!n) return false;
    out = *n;
    return true;
}

// Reads characters up to one of the stop characters (which is consumed and
// returned); end_of_file at the end. The characters read are the token, of
// at most `limit` characters: a longer one is read to its stop all the
// same and answered with too_long_token, never cut to another number.
constexpr int too_long_token = -2;
// Callers test the return against both values, so the two must stay distinct.
static_assert(too_long_token != platform::end_of_file);
// For example, with stops "=" and limit 32, the input "12=" leaves text "12" and returns '='. With
// limit 2, "123=" still reads up to '=' and consumes it, but returns too_long_token with text
// "12". End of file is returned as such even after an overlong run.
int collect_until(platform::stream& f, std::string& text, std::string_view stops, std::size_t limit) {
    text.clear();
    bool whole = true;
    for (;;) {
        int c = f.get();
        if (c == platform::end_of_file) return c;
        if (stops.find(static_cast<char>(c)) != std::string_view::npos) return whole ? c : too_long_token;
        if (text.size() < limit) {
            text.push_back(static_cast<char>(c));
        } else {
            whole = false;
        }
    }
}

// Maps a value text of a time period: the period for A1; for the other
// scales the scale letter stands after the year.
std::string period_value_text(std::string_view scale, std::string_view period) {
    // Only scale[0] picks the form. H and Q append one character after the year and the letter,
    // and every other scale appends two: "Q1" with "20233" gives "2023Q3", "M1" with "202311"
    // gives "2023M11", and "A1" with "2023" gives "2023". check_timeval reverses this by dropping
    // the character at position 4.
    if (scale == "A1" || scale.empty()) return std::string(period);
    std::string text(period.substr(0, std::min<std::size_t>(4, period.size())));
    text.push_back(scale[0]);
    if (period.size() > 4) text += period.substr(4, (scale[0] == 'H' || scale[0] == 'Q') ? 1 : 2);
    return text;
}

// Declared here so that the handler declarations in reader can take a row before the table type is
// complete.
struct statement_row;

// Holds the state of one header reading. The stream and the table are borrowed, and the remaining
// fields record what earlier statements found, so that later statements and finish can check
// against them.
struct reader {
    reader(platform::stream& file, zt_table& table) : f(file), t(table) {}

    platform::stream& f;
    zt_table& t;
    std::vector<int> warnings;
    // Indexed by keyword code, with the same 128 slots as statement_index. run sets a code's bit
    // whether or not the code has a row.
    std::bitset<128> seen;
    // The KEYS statements accepted so far; finish requires this to equal the number of stub
    // variables.
    int keys_statements = 0;
    // The DOUBLECOLUMN statements that said yes; finish checks codes only when this is non-zero.
    int doublecolumn_yes = 0;
    // True only after a CONTVARIABLE that names an existing variable. Per-contents statements and
    // UNITS with a second part are refused until then.
    bool contvariable_found = false;
    // After one refused PARTITIONED, every later PARTITIONED statement is skipped without being
    // read.
    bool partition_failed = false;
    // Set by a KEYS-TABLE statement answering N; finish refuses the table if any KEYS statement is
    // also present.
    bool no_keys_declared = false;
    // True only for a SHOWDECIMALS that read a number within max_written_showdecimals; otherwise
    // finish sets show_decimals from decimals.
    bool valid_showdecimals = false;
    // Caches text-to-index lookups of values. It must be cleared or told to forget a variable
    // whenever values or variable positions change.
    value_lookup lookup;

    // Codes past the first hundred are dropped: only the first is returned.
    static constexpr std::size_t warning_capacity = 100;
    // metain_living_with reports only warnings.front(), so the cap never changes the result.
    void warn(int code) {
        if (warnings.size() < warning_capacity) warnings.push_back(code);
    }

    int nvars() const { return static_cast<int>(t.variables.size()); }
    // Creates an empty record when the list is empty, so that contents statements always have a
    // record to write to.
    contents_info& first_contents() {
        if (t.contents_list.empty()) t.contents_list.emplace_back();
        return t.contents_list.front();
    }

    // --- value forms ----------------------------------------------------

    // Q(n) whose failure is a warning: the target is left empty.
    void quoted_warn(int n, std::string& target, int warning) {
        // On any non-zero result the partial text is cleared, so a refused statement leaves the
        // field empty instead of half read.
        if (read_string(f, n, target) != 0) {
            target.clear();
            warn(warning);
        }
    }
    // Q(n) whose failure is an error: 100 and 4 give `error`, other codes
    // are returned themselves.
    int quoted_error(int n, std::string& target, int error) {
        // A result such as a comma, a line end or no memory is passed back unchanged, and the
        // statement table's caller treats any non-zero result as the end of the reading.
        int r = read_string(f, n, target);
        if (r == tok_error || r == tok_empty) return error;
        return r;
    }
    // Cleared on failure, like quoted_warn, so the list never keeps some lines of a refused
    // statement.
    void list_warn(text_list& target, int warning) {
        if (read_text_list(f, target) != 0) {
            target.clear();
            warn(warning);
        }
    }
    // The C form: the first character after blanks and line ends.
    int first_char(bool skip_quotes) {
        // With skip_quotes set, a quoted letter such as "S" reads as S. Leading blanks, TABs, CRs
        // and LFs are skipped either way.
        int c = f.get();
        while (is_space_or_line(c) || (skip_quotes && c == '"')) c = f.get();
        return c;
    }
    // The YN form: 'Y', 'N', 'q' for a quoted value, or the other character.
    int yes_no() {
        // read_string is asked for at most 10 characters. Any result other than tok_error or
        // tok_empty counts as a quoted value, reported as 'q'. Otherwise the first character left
        // in buf decides, in either case, and an empty buf yields '?' so the caller warns.
        std::string buf;
        int r = read_string(f, 10, buf);
        if (r != tok_error && r != tok_empty) return 'q';
        int c = buf.empty() ? 0 : static_cast<unsigned char>(buf[0]);
        if (is_y(c)) return 'Y';
        if (is_n(c)) return 'N';
        return c == 0 ? '?' : c;
    }

    // --- statements -----------------------------------------------------

    // Reads the statement of a keyword code through its row of the
    // statement table.
    int run(int code);
    int nothing(const statement_row&);
    int text_or_warn(const statement_row& row);
    int text_or_error(const statement_row& row);
    int list_or_warn(const statement_row& row);
    int contents_text(const statement_row& row);
    int contents_list(const statement_row& row);
    int units(const statement_row&);
    int title(const statement_row&);
    int variables(const statement_row& row);
    int values(const statement_row&);
    int codes(const statement_row&);
    int variable_list(const statement_row& row);
    int valuenote(const statement_row& row);
    int precision(const statement_row&);
    int cellnote(const statement_row& row);
    int elimination(const statement_row&);
    int decimals(const statement_row&);
    int showdecimals(const statement_row&);
    int partitioned(const statement_row&);
    int keys_table(const statement_row&);
    int variable_text(const statement_row& row);
    int copyright(const statement_row&);
    int contents_yes(const statement_row& row);
    int version(const statement_row&);
    int contents_letter(const statement_row& row);
    int timeval(const statement_row&);
    int baseperiod(const statement_row&);
    int contvariable(const statement_row&);
    int per_contents(const statement_row& row);
    int prestext(const statement_row&);
    int keys(const statement_row&);
    int charset(const statement_row&);
    int language(const statement_row&);
    int table_yes(const statement_row& row);
    int doublecolumn(const statement_row&);
    int descriptiondefault(const statement_row&);
    int languages(const statement_row&);
    int datasymbol(const statement_row& row);
    int datanotecell(const statement_row& row);
    int default_graph(const statement_row&);
    int levels(const statement_row& row);
    int hierarchies(const statement_row&);
    int rounding(const statement_row&);

    int statement_values();
    int statement_codes();
    void statement_valuenote(int code);
    void statement_precision();
    void statement_elimination();
    void statement_partitioned();
    void statement_timeval();
    int statement_keys();
    void statement_hierarchies(int variable);
    // Resolves the variable that starts most statements, by a one-digit position or by a quoted
    // name; see read_var_ref.
    int reference(int& variable) { return read_var_ref(f, t, variable, nvars()); }
    // A value named by text or position after the variable reference.
    // Returns 0 (found), 1 (no value of that text), 2 (a position beyond the
    // values), 100 (syntax).
    int value_ref(const zt_variable& v, int& value, bool text_ends_at_line);
    void replace_values(int variable, std::vector<zt_value> values, int longest);
    int finish();
};

// A quoted text is looked up by content. A leading digit is read as a 1-based position up to '=':
// "3=" names value index 2. Both "0=" and "1=" name the first value, and a position past the last
// value gives 2. With text_ends_at_line set, as for PRECISION, a line end also closes the quoted
// text.
int reader::value_ref(const zt_variable& v, int& value, bool text_ends_at_line) {
    int c = f.get();
    while (is_space_or_line(c)) c = f.get();
    if (c == '"') {
        // A value text: one longer than a value holds names none, and is
        // refused rather than cut to the text of another value.
        std::string text;
        bool whole = true;
        for (;;) {
            c = f.get();
            // End of file inside the quotes is a syntax error, since no '=' can follow.
            if (c == platform::end_of_file) return tok_error;
            if (c == '"' || (text_ends_at_line && c == '\n')) break;
            if (text.size() < static_cast<std::size_t>(read_limit::value_text)) {
                text.push_back(stored_char(c));
            } else {
                whole = false;
            }
        }
        // skip_to runs before the length check, so the stream lies after '=' even for an overlong
        // text.
        if (!skip_to(f, '=') || !whole) return tok_error;
        // The variable's index is taken from v's address, so v must be an element of t.variables
        // and not a copy.
        value = lookup.by_text(t, static_cast<int>(&v - t.variables.data()), text);
        return value == no_index ? 1 : 0;
    }
    if (c >= '0' && c <= '9') {
        std::string digits;
        const int stop = collect_until(f, digits, "=", 32);
        if (stop == platform::end_of_file || stop == too_long_token) return tok_error;
        // The first digit was consumed while the kind of reference was being decided, so it is put
        // back in front.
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

// Old value indices are mapped to new ones by text. With old values A, B, C and new values C, A,
// remap is {1, no_index, 0}: a link to C becomes 0, a link to A becomes 1, and a statement linking
// B is dropped from every variable.
void reader::replace_values(int variable, std::vector<zt_value> values, int longest) {
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    // A repeated VALUES statement: whatever named the old values by index is
    // re-pointed to the new value of the same text; a note that named a
    // value that is gone is dropped whole.
    std::vector<int> remap(v.values.size(), no_index);
    // The first VALUES of a variable has nothing to re-point: no index.
    const bool repeated = !v.values.empty();
    value_index fresh;
    if (repeated) {
        fresh.build(values, [](const zt_value& val) { return &val.text; });
        for (std::size_t i = 0; i < v.values.size(); ++i) remap[i] = fresh.find(v.values[i].text);
    }
    // The cached lookups of this variable would point into the old value list.
    lookup.forget(variable);
    // An index that lies outside the old values also maps to no_index instead of reading past
    // remap.
    auto moved = [&](int old) { return old < 0 || static_cast<std::size_t>(old) >= remap.size() ? no_index : remap[static_cast<std::size_t>(old)]; };
    // An elimination value whose text is not among the new values becomes no_index.
    if (v.elimination_value != no_index) v.elimination_value = moved(v.elimination_value);
    // Kind 0 covers CELLNOTEX links, kind 1 CELLNOTE links and kind 2 data-note links, matching
    // the x flag of drop_cellnote.
    for (int kind = 0; kind < 3; ++kind) {
        for (std::size_t k = 0;;) {
            // The reference is taken again on each pass because drop_cellnote and drop_datanote
            // remove the link at k in every variable. k is not advanced after a drop, since the
            // next link has moved into slot k.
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
            // A link with no_index, one that names no particular value, keeps no_index.
            links[k].value = old == no_index ? no_index : moved(old);
            ++k;
        }
    }
    // So is a contents record of the contents variable.
    if (repeated && !t.contents_variable.empty() && find_variable(t, t.contents_variable) == variable) {
        std::erase_if(t.contents_list,
                      [&](const contents_info& c) { return c.name && fresh.find(*c.name) == no_index; });
        // A table always holds one record.
        if (t.contents_list.empty()) t.contents_list.emplace_back();
    }
    v.values = std::move(values);
    v.value_count = static_cast<int>(v.values.size());
    v.longest_value = longest;
    // Every VALUES statement resets prestext to 1; a later PRESTEXT can set it again.
    v.prestext = 1;
    // A time list that no longer fits the new values is stale.
    if (v.time_flag && check_timeval(t, variable) != 0) {
        t.time_list.clear();
        v.time_flag = 0;
    }
}

// A bad reference or a malformed list ends the reading with bad_values; a lack of memory passes
// through as its own code. The new values replace the old only after the whole list has been read.
int reader::statement_values() {
    int variable = no_index;
    if (reference(variable) != 0) return reader_codes::bad_values;
    int count = 0, longest = 0;
    std::vector<zt_value> values;
    int r = read_values(f, count, longest, values);
    if (r == reader_no_memory) return r;
    if (r != 0) return reader_codes::bad_values;
    replace_values(variable, std::move(values), longest);
    return 0;
}

// Codes are given to the values in order, the first under its own length limit. A bad reference
// only warns. CODES before the variable has values ends the reading with bad_values. A semicolon
// stops assignment, so any values after it keep the codes they already had.
int reader::statement_codes() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_codes);
        return 0;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    if (v.values.empty()) return reader_codes::bad_values;
    lookup.forget(variable);
    auto drop_all = [&] {
        for (auto& val : v.values) val.code.reset();
        warn(reader_codes::bad_codes);
    };
    std::string token;
    for (std::size_t i = 0;; ++i) {
        int r = read_quoted(f, token, i == 0 ? read_limit::first_code : read_limit::code);
        // A token read after the last value drops every code, unless it is the empty ";" that
        // closes the list.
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
            // For example, with two values, "a","b", drops every code, because the list does not
            // end at its last value.
            if (i + 1 == v.values.size() && r == tok_comma) {
                drop_all();  // a trailing comma after the last code
                return 0;
            }
            break;
        case tok_empty:
            // An empty item clears the code of its value and, when it is ";", ends the statement.
            v.values[i].code.reset();
            if (token == ";") return 0;
            break;
        default:
            warn(reader_codes::bad_codes);
            return 0;
        }
    }
}

// The statement's own code picks the list to fill. An unknown value text under VALUENOTEX is
// passed over without a warning, while under VALUENOTE it is warned.
void reader::statement_valuenote(int code) {
    int warning = code == kw_precision ? reader_codes::bad_precision : reader_codes::bad_valuenote;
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

// The value text may end at a line end. A single digit follows: "2;" sets precision 2. The digit
// is stored even when no ';' follows, and only a warning is recorded in that case.
void reader::statement_precision() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_precision);
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    int value = no_index;
    if (value_ref(v, value, true) != 0) {
        warn(reader_codes::bad_precision);
        return;
    }
    int c = first_char(false);
    if (c < '0' || c > '9') {
        warn(reader_codes::bad_precision);
        return;
    }
    v.values[static_cast<std::size_t>(value)].precision = c - '0';
    if (first_char(false) != ';') warn(reader_codes::bad_precision);
}

// A quoted value text closed by ';' names the elimination value by lookup. An unquoted answer
// starting with Y or y, such as YES, instead sets the flag that says the variable can be
// eliminated.
void reader::statement_elimination() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_elimination);
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    std::string text;
    // The elimination value is named by its text.
    int r = read_string(f, read_limit::value_text, text);
    if (r == tok_error || r == tok_empty) {
        if (!text.empty() && is_y(static_cast<unsigned char>(text[0]))) {
            v.elimination = 1;
        } else {
            warn(reader_codes::bad_elimination);
        }
        return;
    }
    // A quoted text followed by a comma or a line end is refused, so nothing is looked up.
    if (r != tok_semicolon) {
        warn(reader_codes::bad_elimination);
        return;
    }
    int found = lookup.by_text(t, variable, text);
    if (found != no_index) {
        v.elimination_value = found;
        return;
    }
    warn(reader_codes::no_elimination_value);
}

// The form is a label, a comma, a start number and, after another comma, an optional length. For
// example, "East",3,2; adds label East with start 3 and length 2. A failure after the reference
// clears all partitions of the variable. A failed reference leaves them and still stops every
// later PARTITIONED.
void reader::statement_partitioned() {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_partitioned);
        partition_failed = true;
        return;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    auto fail = [&] {
        v.partitions.clear();
        warn(reader_codes::bad_partitioned);
        partition_failed = true;
    };
    partition_item item;
    if (read_quoted(f, item.label, read_limit::partition_label) != tok_comma) return fail();
    std::string number;
    int stop = collect_until(f, number, ",;", 64);
    if (stop == platform::end_of_file || stop == too_long_token || !parse_leading_int(number, item.start)) return fail();
    if (stop == ',') {
        stop = collect_until(f, number, ";", 64);
        if (stop == platform::end_of_file || stop == too_long_token || !parse_leading_int(number, item.length)) {
            return fail();
        }
    }
    v.partitions.push_back(std::move(item));
}

// Collects periods with their scale from tlist_state. If the variable has no values yet, the
// values are built from the periods through period_value_text; otherwise the count of periods must
// equal the count of values. Any failure clears both the table's time list and the variable's time
// flag. A bad reference clears only the list.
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
        int r = read_arg_token(f, item, read_limit::text, st);
        // A range token adds nothing itself; reading goes on to the token that ends the range.
        if (r == tok_range_end) continue;
        if (r == tok_range_done) {
            // A finished range is accepted only if some period was collected.
            ok = !list.empty();
            break;
        }
        // The closing ")" arrives as the last character of the item and is removed.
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
    // The variable's values are built from the periods only when it has none; otherwise the
    // existing values must match the periods one for one.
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
        // The list is stored before the check because check_timeval reads it from the table.
        t.time_list = std::move(list);
        if (check_timeval(t, variable) != 0) ok = false;
    }
    if (!ok) {
        t.time_list.clear();
        v.time_flag = 0;
    }
}

// The variable name arrives with its closing ")" attached, which is removed. '=' must follow at
// once. The word after it is upper-cased up to and including ';', so "values;" gives mode 1 and
// "Codes;" gives mode 2. Only stub variables are searched, and a nameless one answers to "$$SORT".
int reader::statement_keys() {
    std::string name;
    if (read_quoted(f, name, read_limit::text) != tok_paren) return reader_codes::bad_keys;
    name.pop_back();
    int c = f.get();
    if (c != '=') return reader_codes::bad_keys;
    std::string word;
    for (;;) {
        c = f.get();
        if (c == platform::end_of_file) return reader_codes::bad_keys;
        // A word that reaches 255 characters without ';' is refused, so an unterminated word
        // cannot grow without bound.
        if (word.size() >= 255) return reader_codes::bad_keys;
        word.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        if (c == ';') break;
    }
    int mode = word == "VALUES;" ? 1 : word == "CODES;" ? 2 : 0;
    if (mode == 0) return reader_codes::bad_keys;
    int stubs = stub_count(t);
    for (int i = 0; i < stubs; ++i) {
        zt_variable& v = t.variables[static_cast<std::size_t>(i)];
        bool match = v.name ? *v.name == name : name == "$$SORT";
        if (match) {
            v.keys_mode = mode;
            // A second KEYS for the same variable counts again, so finish's check against the stub
            // count then fails.
            ++keys_statements;
            return 0;
        }
    }
    return reader_codes::bad_keys;
}

// read_quoted_pair yields a code and the token that ended it: ':' makes the code a parent, ',' or
// ';' makes it a child and completes a link. For example, "A","A":"B"; gives links START→A and
// A→B. Only the first link starts with parent "START"; later links start from a default
// hierarchy_link. The hierarchy is replaced only when ';' ends the statement, and an error leaves
// the previous one in place.
void reader::statement_hierarchies(int variable) {
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    std::vector<hierarchy_link> links;
    hierarchy_link current;
    current.parent = "START";
    std::string code;
    for (;;) {
        int r = read_quoted_pair(f, code, read_limit::text);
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
            warn(reader_codes::bad_hierarchies);
            return;
        }
    }
}

// --- the statement table ---------------------------------------------------

// A handler reads the rest of one statement; it returns 0 or the code that
// ends the reading (a warning is recorded with reader::warn instead).
using statement_handler = int (reader::*)(const statement_row&);

// One row per statement code. The columns after `warning` are the target of
// the generic handlers; a row fills only those its handler uses.
struct statement_row {
    // Used as an index into statement_index, so each code must be below code_slots.
    int code;
    statement_handler run;
    bool once = false;       // read once: a repeat is skipped
    int repeat_warning = 0;  // recorded for a skipped repeat
    int limit = read_limit::text;  // the longest text kept
    int warning = 0;         // recorded (or returned) when the value is refused
    // The pointers to members from here on let one generic handler fill any table, contents or
    // variable field that a row names.
    std::string zt_table::*text = nullptr;
    text_list zt_table::*list = nullptr;
    int zt_table::*flag = nullptr;
    std::string contents_info::*contents_text = nullptr;
    text_list contents_info::*contents_list = nullptr;
    int contents_info::*contents_flag = nullptr;
    char contents_info::*contents_letter = nullptr;
    const char* letters = "";  // the letters a contents_letter takes
    text_list zt_variable::*variable_list = nullptr;
    int kind = 0;  // the per-contents keyword kind of read_contents_keyword
};

using R = reader;
// Each code should have one row, because statement_index keeps only the last row per code. The six
// data-symbol rows sit on consecutive codes from kw_datasymbol1, and datasymbol picks the slot
// from the offset. Rows without .once can repeat, and the last statement read wins.
constexpr statement_row statement_rows[] = {
    {.code = kw_matrix, .run = &R::text_or_error, .once = true, .limit = read_limit::short_text, .warning = reader_codes::bad_matrix,
     .text = &zt_table::matrix},
    {.code = kw_subject_area, .run = &R::text_or_error, .once = true, .warning = reader_codes::bad_subject_area,
     .text = &zt_table::subject_area},
    {.code = kw_units, .run = &R::units, .once = true},
    {.code = kw_title, .run = &R::title, .once = true},
    {.code = kw_description, .run = &R::list_or_warn, .once = true, .repeat_warning = reader_codes::bad_description,
     .warning = reader_codes::bad_description, .list = &zt_table::description},
    {.code = kw_stub, .run = &R::variables, .once = true, .warning = reader_codes::bad_stub},
    {.code = kw_heading, .run = &R::variables, .once = true, .warning = reader_codes::bad_heading},
    {.code = kw_values, .run = &R::values},
    {.code = kw_texts, .run = &R::codes},
    {.code = kw_note, .run = &R::list_or_warn, .warning = reader_codes::bad_note, .list = &zt_table::note},
    {.code = kw_note_var, .run = &R::variable_list, .warning = reader_codes::bad_variable_note,
     .variable_list = &zt_variable::note},
    {.code = kw_valuenote, .run = &R::valuenote},
    {.code = kw_cellnote, .run = &R::cellnote, .warning = reader_codes::bad_cellnote},
    {.code = kw_compressed, .run = &R::nothing},
    {.code = kw_elimination, .run = &R::elimination},
    {.code = kw_decimals, .run = &R::decimals, .once = true},
    {.code = kw_partitioned, .run = &R::partitioned},
    {.code = kw_notex, .run = &R::list_or_warn, .warning = reader_codes::bad_note, .list = &zt_table::notex},
    {.code = kw_notex_var, .run = &R::variable_list, .warning = reader_codes::bad_variable_note,
     .variable_list = &zt_variable::notex},
    {.code = kw_contents, .run = &R::text_or_error, .once = true, .warning = reader_codes::bad_contents,
     .text = &zt_table::contents},
    {.code = kw_keys_table, .run = &R::keys_table},
    {.code = kw_notep, .run = &R::nothing},
    {.code = kw_precision, .run = &R::precision},
    {.code = kw_domain, .run = &R::variable_text, .warning = reader_codes::bad_domain},
    {.code = kw_subject_code, .run = &R::text_or_error, .once = true, .limit = read_limit::short_text,
     .warning = reader_codes::bad_subject_code, .text = &zt_table::subject_code},
    {.code = kw_valuenotex, .run = &R::valuenote},
    {.code = kw_copyright, .run = &R::copyright, .once = true, .repeat_warning = reader_codes::bad_copyright},
    {.code = kw_dayadj, .run = &R::contents_yes, .once = true, .warning = reader_codes::bad_dayadj,
     .contents_flag = &contents_info::dayadj},
    {.code = kw_seasadj, .run = &R::contents_yes, .once = true, .warning = reader_codes::bad_dayadj,
     .contents_flag = &contents_info::seasadj},
    {.code = kw_source, .run = &R::list_or_warn, .once = true, .warning = reader_codes::bad_source,
     .list = &zt_table::source},
    {.code = kw_contact, .run = &R::contents_list, .once = true, .warning = reader_codes::bad_contact,
     .contents_list = &contents_info::contact},
    {.code = kw_refperiod, .run = &R::contents_list, .once = true, .warning = reader_codes::bad_refperiod,
     .contents_list = &contents_info::reference_period},
    {.code = kw_version, .run = &R::version, .once = true},
    {.code = kw_last_updated, .run = &R::contents_text, .once = true, .warning = reader_codes::bad_last_updated,
     .contents_text = &contents_info::last_updated},
    {.code = kw_creation_date, .run = &R::text_or_warn, .once = true, .repeat_warning = reader_codes::bad_creation_date,
     .warning = reader_codes::bad_creation_date, .text = &zt_table::creation_date},
    {.code = kw_stockfa, .run = &R::contents_letter, .once = true, .warning = reader_codes::bad_stockfa,
     .contents_letter = &contents_info::stockfa, .letters = "SFA"},
    {.code = kw_cfprices, .run = &R::contents_letter, .once = true, .warning = reader_codes::bad_cfprices,
     .contents_letter = &contents_info::cfprices, .letters = "CF"},
    {.code = kw_timeval, .run = &R::timeval, .once = true},
    {.code = kw_baseperiod, .run = &R::baseperiod, .once = true},
    {.code = kw_database, .run = &R::list_or_warn, .once = true, .repeat_warning = reader_codes::bad_database,
     .warning = reader_codes::bad_database, .list = &zt_table::database},
    {.code = kw_infofile, .run = &R::list_or_warn, .once = true, .warning = reader_codes::bad_infofile,
     .list = &zt_table::infofile},
    {.code = kw_contvariable, .run = &R::contvariable, .once = true, .repeat_warning = reader_codes::bad_contvariable},
    {.code = kw_baseperiod_c, .run = &R::per_contents, .warning = reader_codes::bad_baseperiod, .kind = 1},
    {.code = kw_cfprices_c, .run = &R::per_contents, .warning = reader_codes::bad_cfprices, .kind = 2},
    {.code = kw_contact_c, .run = &R::per_contents, .warning = reader_codes::bad_contact, .kind = 3},
    {.code = kw_last_updated_c, .run = &R::per_contents, .warning = reader_codes::bad_last_updated, .kind = 4},
    {.code = kw_refperiod_c, .run = &R::per_contents, .warning = reader_codes::bad_refperiod, .kind = 5},
    {.code = kw_seasadj_c, .run = &R::per_contents, .warning = reader_codes::bad_seasadj, .kind = 6},
    {.code = kw_stockfa_c, .run = &R::per_contents, .warning = reader_codes::bad_stockfa, .kind = 7},
    {.code = kw_dayadj_c, .run = &R::per_contents, .warning = reader_codes::bad_dayadj, .kind = 8},
    {.code = kw_showdecimals, .run = &R::showdecimals, .once = true},
    {.code = kw_units_c, .run = &R::per_contents, .warning = reader_codes::bad_units, .kind = 9},
    {.code = kw_cellnotex, .run = &R::cellnote, .warning = reader_codes::bad_cellnote},
    {.code = kw_prestext, .run = &R::prestext},
    {.code = kw_keys, .run = &R::keys},
    {.code = kw_charset, .run = &R::charset},
    {.code = kw_map, .run = &R::variable_text, .warning = reader_codes::bad_map},
    {.code = kw_language, .run = &R::language, .once = true},
    {.code = kw_aggregallowed, .run = &R::table_yes, .once = true, .warning = reader_codes::bad_aggregallowed,
     .flag = &zt_table::aggregation_allowed},
    {.code = kw_autopen, .run = &R::table_yes, .warning = reader_codes::bad_autopen, .flag = &zt_table::autopen},
    {.code = kw_doublecolumn, .run = &R::doublecolumn},
    {.code = kw_descriptiondefault, .run = &R::descriptiondefault},
    {.code = kw_confidential, .run = &R::text_or_warn, .once = true, .limit = read_limit::short_text,
     .warning = reader_codes::bad_confidential, .text = &zt_table::confidential},
    {.code = kw_codepage, .run = &R::text_or_warn, .once = true, .limit = read_limit::short_text, .warning = reader_codes::bad_codepage,
     .text = &zt_table::codepage},
    {.code = kw_languages, .run = &R::languages, .once = true},
    {.code = kw_datasymbol1, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbol1 + 1, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbol1 + 2, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbol1 + 3, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbol1 + 4, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbol1 + 5, .run = &R::datasymbol, .once = true},
    {.code = kw_datasymbolsum, .run = &R::text_or_warn, .once = true, .limit = read_limit::short_text,
     .warning = reader_codes::bad_datasymbolsum, .text = &zt_table::sum_symbol},
    {.code = kw_datasymbolnil, .run = &R::text_or_warn, .once = true, .limit = read_limit::short_text,
     .warning = reader_codes::bad_datasymbolnil, .text = &zt_table::nil_symbol},
    {.code = kw_datanotecell, .run = &R::datanotecell, .warning = reader_codes::bad_datanotecell},
    {.code = kw_datanotesum, .run = &R::text_or_warn, .once = true, .limit = read_limit::short_text,
     .warning = reader_codes::bad_datanotesum, .text = &zt_table::datanote_sum},
    {.code = kw_next_update, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_next_update,
     .text = &zt_table::next_update},
    {.code = kw_server, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_server,
     .text = &zt_table::server},
    {.code = kw_directory_path, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_directory_path,
     .text = &zt_table::directory_path},
    {.code = kw_update_frequency, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_update_frequency,
     .text = &zt_table::update_frequency},
    {.code = kw_info, .run = &R::list_or_warn, .once = true, .warning = reader_codes::bad_info,
     .list = &zt_table::info},
    {.code = kw_link, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_link,
     .text = &zt_table::link},
    {.code = kw_survey, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_survey,
     .text = &zt_table::survey},
    {.code = kw_variable_type, .run = &R::variable_text, .limit = read_limit::variable_type, .warning = reader_codes::bad_variable_type},
    {.code = kw_default_graph, .run = &R::default_graph, .once = true},
    {.code = kw_tableid, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_tableid,
     .text = &zt_table::table_id},
    {.code = kw_levels_open, .run = &R::levels, .warning = reader_codes::bad_levels_open},
    {.code = kw_levels, .run = &R::levels, .warning = reader_codes::bad_hierarchy_levels},
    {.code = kw_level_names, .run = &R::variable_list, .warning = reader_codes::bad_level_names,
     .variable_list = &zt_variable::level_names},
    {.code = kw_hierarchies, .run = &R::hierarchies},
    {.code = kw_synonyms, .run = &R::text_or_warn, .once = true, .warning = reader_codes::bad_synonyms,
     .text = &zt_table::synonyms},
    {.code = kw_rounding, .run = &R::rounding},
};

// The row of each code, found once per statement by position.
constexpr std::size_t code_slots = 128;
// Built at compile time. A slot of -1 means the code has no row. For example, the row at position
// 7 makes index[kw_values] equal 7.
constexpr auto statement_index = [] {
    std::array<std::int16_t, code_slots> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(statement_rows); ++i)
        index[static_cast<std::size_t>(statement_rows[i].code)] = static_cast<std::int16_t>(i);
    return index;
}();

// Codes of 128 and above are ignored without being marked seen. A repeat of a once row is not read
// by any handler and gives its repeat warning, if the row has one. Codes without a row are still
// marked seen, so finish and DESCRIPTIONDEFAULT can test for them.
int reader::run(int code) {
    auto slot = static_cast<std::size_t>(code);
    if (slot >= code_slots) return 0;
    int at = statement_index[slot];
    const statement_row* row = at < 0 ? nullptr : &statement_rows[at];
    if (row != nullptr && row->once && seen.test(slot)) {
        if (row->repeat_warning != 0) warn(row->repeat_warning);
        return 0;
    }
    seen.set(slot);
    return row == nullptr ? 0 : (this->*row->run)(*row);
}

// --- the handlers ------------------------------------------------------------

int reader::nothing(const statement_row&) { return 0; }

// Reads straight into the table field that the row names; a failure clears it and warns, and the
// reading goes on.
int reader::text_or_warn(const statement_row& row) {
    quoted_warn(row.limit, t.*row.text, row.warning);
    return 0;
}

// Unlike text_or_warn, every failure here ends the reading, so MATRIX, SUBJECT-AREA, CONTENTS and
// SUBJECT-CODE are either read whole or fatal.
int reader::text_or_error(const statement_row& row) { return quoted_error(row.limit, t.*row.text, row.warning); }

int reader::list_or_warn(const statement_row& row) {
    list_warn(t.*row.list, row.warning);
    return 0;
}

// Always writes to the first contents record, which first_contents creates if needed.
int reader::contents_text(const statement_row& row) {
    quoted_warn(row.limit, first_contents().*row.contents_text, row.warning);
    return 0;
}

int reader::contents_list(const statement_row& row) {
    list_warn(first_contents().*row.contents_list, row.warning);
    return 0;
}

// Reads into t.units directly and trims trailing blanks. A ")" token or a lack of memory ends the
// reading. After a comma or a line end, the text read so far stays as the table's units and the
// rest is read as a per-contents UNITS (kind 9), which needs an accepted CONTVARIABLE first.
int reader::units(const statement_row&) {
    int r = read_string(f, read_limit::text, t.units);
    if (r == tok_error || r == tok_empty) return reader_codes::bad_units;
    if (r == tok_paren || r == reader_no_memory) return r;
    while (!t.units.empty() && t.units.back() == ' ') t.units.pop_back();
    if (r == tok_comma || r == tok_line_end) {
        // The text stays; the rest is read as a per-contents UNITS(.
        if (!contvariable_found) {
            warn(reader_codes::bad_contvariable);
        } else if (read_contents_keyword(f, t, 9, &lookup) != 0) {
            warn(reader_codes::bad_units);
        }
    }
    return 0;
}

// A syntax error becomes bad_title; any other non-zero result of read_text_list ends the reading
// with that code.
int reader::title(const statement_row&) {
    int r = read_text_list(f, t.title);
    if (r == tok_error) return reader_codes::bad_title;
    return r;
}

// STUB variables go in front of the existing ones and HEADING variables go behind them. For
// example, HEADING with 2 names read first sets first_heading to 0; STUB with 3 names then inserts
// 3 in front and shifts first_heading to 3. The lookup is cleared because the variable positions
// change.
int reader::variables(const statement_row& row) {
    std::vector<zt_variable> vars;
    int count = 0;
    int r = read_var_names(f, vars, count);
    if (r == tok_error) return row.warning;
    if (r != 0) return r;
    lookup.clear();
    if (row.code == kw_stub) {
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

int reader::values(const statement_row&) { return statement_values(); }

int reader::codes(const statement_row&) { return statement_codes(); }

// A bad reference warns and reads no further; the list then goes to the variable field that the
// row names.
int reader::variable_list(const statement_row& row) {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(row.warning);
        return 0;
    }
    list_warn(t.variables[static_cast<std::size_t>(variable)].*row.variable_list, row.warning);
    return 0;
}

int reader::valuenote(const statement_row& row) {
    statement_valuenote(row.code);
    return 0;
}

int reader::precision(const statement_row&) {
    statement_precision();
    return 0;
}

// Any non-zero result of the note readers becomes a single warning, and by their contract a failed
// statement adds nothing.
int reader::cellnote(const statement_row& row) {
    int r = row.code == kw_cellnote ? read_cellnote(f, t, &lookup) : read_cellnotex(f, t, &lookup);
    if (r != 0) warn(row.warning);
    return 0;
}

int reader::elimination(const statement_row&) {
    statement_elimination();
    return 0;
}

// Accepts 0 to 15, with an empty token counting as 0. Any other value ends the reading.
int reader::decimals(const statement_row&) {
    number_token n = read_number(f);
    if (!n.valid || n.value > 15) return reader_codes::bad_decimals;
    t.decimals = n.value;
    return 0;
}

// The number is stored even when it exceeds max_written_showdecimals, with a warning, but it then
// stays invalid. finish compares a valid value against DECIMALS: DECIMALS=2 with SHOWDECIMALS=3
// keeps 3 and warns.
int reader::showdecimals(const statement_row&) {
    number_token n = read_number(f);
    if (!n.valid) {
        warn(reader_codes::bad_showdecimals);
        return 0;
    }
    t.show_decimals = n.value;
    if (n.value > max_written_showdecimals) {
        warn(reader_codes::bad_showdecimals);
    } else {
        valid_showdecimals = true;
    }
    return 0;
}

// After one failure, the statement is left for the keyword scanner; none of its text is read here.
int reader::partitioned(const statement_row&) {
    if (!partition_failed) statement_partitioned();
    return 0;
}

// Only N is accepted, and any other answer ends the reading. N marks that the table has no keys,
// which finish holds against any KEYS statement.
int reader::keys_table(const statement_row&) {
    int c = first_char(false);
    if (!is_n(c)) return reader_codes::bad_keys;
    no_keys_declared = true;
    return 0;
}

// DOMAIN, MAP and VARIABLE-TYPE: a text of a variable. A reference to no
// variable is ignored, except for DOMAIN; a refused MAP ends the reading.
int reader::variable_text(const statement_row& row) {
    // A DOMAIN failure always clears and warns. For MAP and VARIABLE-TYPE, a syntax error or an
    // empty value clears the text, ending the reading for MAP and warning for VARIABLE-TYPE. Any
    // other non-zero result of those two ends the reading with that code and keeps the text read.
    const int code = row.code;
    int variable = no_index;
    int r = reference(variable);
    if (r == reader_codes::no_such_variable && code != kw_domain) return 0;
    if (r != 0) {
        if (code == kw_map) return row.warning;
        warn(row.warning);
        return 0;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    std::string& target = code == kw_domain ? v.domain : code == kw_map ? v.map : v.variable_type;
    int rv = read_string(f, row.limit, target);
    if (rv == 0) return 0;
    if (code == kw_domain) {
        target.clear();
        warn(row.warning);
        return 0;
    }
    if (rv == tok_error || rv == tok_empty) {
        target.clear();
        if (code == kw_map) return row.warning;
        warn(row.warning);
        return 0;
    }
    return rv;
}

// Only the first non-blank character is looked at, so YES and NO are both accepted.
int reader::copyright(const statement_row&) {
    int c = first_char(false);
    if (is_y(c)) {
        t.copyright = 1;
    } else if (is_n(c)) {
        t.copyright = 0;
    } else {
        warn(reader_codes::bad_copyright);
    }
    return 0;
}

// DAYADJ and SEASADJ: only a yes changes the first contents.
int reader::contents_yes(const statement_row& row) {
    // N is accepted but changes nothing, so a flag set by an earlier record stays set.
    int c = first_char(false);
    if (is_y(c)) {
        first_contents().*row.contents_flag = 1;
    } else if (!is_n(c)) {
        warn(row.warning);
    }
    return 0;
}

// A failure code other than a syntax error or an empty value is recorded as the warning itself,
// and the reading goes on.
int reader::version(const statement_row&) {
    int r = read_string(f, read_limit::text, t.version);
    if (r == tok_error || r == tok_empty) {
        warn(reader_codes::bad_version);
    } else if (r != 0) {
        warn(r);
    }
    return 0;
}

// STOCKFA and CFPRICES: one of the row's letters, in either case.
int reader::contents_letter(const statement_row& row) {
    // For example, an f under CFPRICES becomes 'F' and is accepted. c > 0 keeps end of file out
    // and stops 0 from matching the terminating NUL of letters.
    int c = first_char(true);
    if (c >= 'a' && c <= 'z') c -= 32;
    // strchr finds c anywhere in row.letters, so letters fixes which characters each statement
    // accepts.
    if (c > 0 && std::strchr(row.letters, c) != nullptr) {
        first_contents().*row.contents_letter = static_cast<char>(c);
    } else {
        warn(row.warning);
    }
    return 0;
}

int reader::timeval(const statement_row&) {
    statement_timeval();
    return 0;
}

// The list goes to the first contents record; a failure clears it and warns with bad_baseperiod or
// with the reader's own code.
int reader::baseperiod(const statement_row&) {
    int r = read_text_list(f, first_contents().base_period);
    if (r != 0) {
        first_contents().base_period.clear();
        warn(r == tok_error ? reader_codes::bad_baseperiod : r);
    }
    return 0;
}

// The name is stored even when no variable has it. Per-contents statements then stay refused, so
// CONTVARIABLE counts only after the STUB or HEADING that names the variable.
int reader::contvariable(const statement_row&) {
    std::string name;
    if (read_string(f, read_limit::contents_variable, name) != 0) {
        warn(reader_codes::bad_contvariable);
        return 0;
    }
    t.contents_variable = name;
    contvariable_found = find_variable(t, name) != no_index;
    if (!contvariable_found) warn(reader_codes::bad_contvariable);
    return 0;
}

int reader::per_contents(const statement_row& row) {
    if (!contvariable_found) {
        warn(reader_codes::bad_contvariable);
        return 0;
    }
    // A per-contents failure only warns; read_contents_keyword is given the reader's lookup to
    // find the value.
    if (read_contents_keyword(f, t, row.kind, &lookup) != 0) warn(row.warning);
    return 0;
}

// A reference to an unknown variable is passed over silently. The number is stored even when above
// 3, with a warning.
int reader::prestext(const statement_row&) {
    int variable = no_index;
    int r = reference(variable);
    if (r == reader_codes::no_such_variable) return 0;
    if (r != 0) {
        warn(reader_codes::bad_prestext);
        return 0;
    }
    number_token n = read_number(f);
    if (!n.valid) {
        warn(reader_codes::bad_prestext);
        return 0;
    }
    t.variables[static_cast<std::size_t>(variable)].prestext = n.value;
    if (n.value > 3) warn(reader_codes::bad_prestext);
    return 0;
}

int reader::keys(const statement_row&) { return statement_keys(); }

// Only the first character matters: A or a sets ANSI and O or o clears it. The reading_code_page
// held by metain_living_with is told as well, for the rest of this reading.
int reader::charset(const statement_row&) {
    std::string text;
    if (read_string(f, read_limit::short_text, text) != 0 || text.empty()) {
        warn(reader_codes::bad_charset);
        return 0;
    }
    if (text[0] == 'A' || text[0] == 'a') {
        t.ansi = 1;
        reading_code_page::set_ansi(1);
    } else if (text[0] == 'O' || text[0] == 'o') {
        t.ansi = 0;
        reading_code_page::set_ansi(0);
    } else {
        warn(reader_codes::bad_charset);
    }
    return 0;
}

// A text longer than two characters, or one ended by a comma, line end or ")", keeps what was
// read, without the ")". A warning is recorded either way. Other failures clear the language.
int reader::language(const statement_row&) {
    int r = read_string(f, read_limit::language, t.language);
    if (r != 0) {
        if (r != tok_comma && r != tok_line_end && r != tok_paren) t.language.clear();
        if (r == tok_paren) t.language.pop_back();
        warn(reader_codes::bad_language);
    }
    return 0;
}

// AGGREGALLOWED and AUTOPEN: yes or no; a quoted value leaves the flag.
int reader::table_yes(const statement_row& row) {
    // A quoted answer leaves the flag as it was and records nothing; an answer neither Y nor N
    // warns.
    int c = yes_no();
    if (c == 'q') return 0;
    if (c == 'Y') {
        t.*row.flag = 1;
    } else if (c == 'N') {
        t.*row.flag = 0;
    } else {
        warn(row.warning);
    }
    return 0;
}

// The yes answers are counted so that finish checks the codes of each double-column variable.
int reader::doublecolumn(const statement_row&) {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_doublecolumn);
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
        warn(reader_codes::bad_doublecolumn);
    }
    return 0;
}

// Y is accepted only after a DESCRIPTION that left a non-empty text. A quoted answer or a Y
// without a description gives a warning.
int reader::descriptiondefault(const statement_row&) {
    int c = yes_no();
    if (c == 'Y' && seen.test(kw_description) && !t.description.empty()) {
        t.description_default = 1;
    } else if (c == 'N') {
        t.description_default = 0;
    } else {
        warn(reader_codes::bad_descriptiondefault);
    }
    return 0;
}

// The statement's own text is not read here. The suffix held in core_globals is copied, and only
// when LANGUAGE was given.
int reader::languages(const statement_row&) {
    if (!t.language.empty()) t.languages = core_globals().lang_suffix;
    return 0;
}

// The offset from kw_datasymbol1 (0 to 5) selects the symbol slot.
int reader::datasymbol(const statement_row& row) {
    quoted_warn(read_limit::short_text, t.data_symbols[static_cast<std::size_t>(row.code - kw_datasymbol1)], reader_codes::bad_datasymbol);
    return 0;
}

int reader::datanotecell(const statement_row& row) {
    if (read_datanotecell(f, t, &lookup) != 0) warn(row.warning);
    return 0;
}

// Accepts 0 to 10, with an empty token as 0. Any other value ends the reading.
int reader::default_graph(const statement_row&) {
    number_token n = read_number(f);
    if (!n.valid || n.value > 10) return reader_codes::bad_default_graph;
    t.default_graph = n.value;
    return 0;
}

// HIERARCHYLEVELSOPEN and HIERARCHYLEVELS: a number of a variable; a bad
// number of levels ends the reading.
int reader::levels(const statement_row& row) {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(row.warning);
        return 0;
    }
    number_token n = read_number(f);
    if (!n.valid) {
        if (row.code == kw_levels) return row.warning;
        warn(row.warning);
        return 0;
    }
    zt_variable& v = t.variables[static_cast<std::size_t>(variable)];
    (row.code == kw_levels_open ? v.levels_open : v.levels) = n.value;
    return 0;
}

// A bad reference warns and leaves the earlier hierarchy in place.
int reader::hierarchies(const statement_row&) {
    int variable = no_index;
    if (reference(variable) != 0) {
        warn(reader_codes::bad_hierarchies);
        return 0;
    }
    statement_hierarchies(variable);
    return 0;
}

// Any character other than 0 or 1 before the end of the token refuses the statement: "1;" gives 1
// and "2;" is warned. The ending character is consumed with the token.
int reader::rounding(const statement_row&) {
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
        warn(reader_codes::bad_rounding);
        return 0;
    }
    t.rounding = value;
    return 0;
}

int reader::finish() {
    // Mandatory statements, the first missing one in this order.
    struct mandatory {
        int code, result;
    };
    static constexpr mandatory required[] = {
        {kw_matrix, reader_codes::no_matrix},
        {kw_subject_area, reader_codes::no_subject_area},
        {kw_subject_code, reader_codes::no_subject_code},
    };
    for (const auto& m : required) {
        if (!seen.test(static_cast<std::size_t>(m.code))) return m.result;
    }
    // Either STUB or HEADING is enough.
    if (!seen.test(kw_stub) && !seen.test(kw_heading)) return reader_codes::no_stub_or_heading;
    if (!seen.test(kw_units)) return reader_codes::no_units;
    if (!seen.test(kw_contents)) return reader_codes::no_contents;
    if (!seen.test(kw_decimals)) return reader_codes::bad_decimals;
    if (t.title.empty()) {
        if (t.description.empty()) return reader_codes::no_title;
        // The first line of the description stands in for a missing title.
        t.title.push_back(t.description.front());
    }
    if (!seen.test(kw_copyright)) t.copyright = -1;
    if (doublecolumn_yes > 0) {
        for (const auto& v : t.variables) {
            // A double-column variable needs a code on its first value; each one without a code
            // adds a warning.
            if (v.double_column == 1 && (v.values.empty() || !v.values.front().code)) {
                warn(reader_codes::bad_doublecolumn);
            }
        }
    }
    // A valid SHOWDECIMALS above DECIMALS is kept with a warning.
    if (valid_showdecimals && t.show_decimals > t.decimals) warn(reader_codes::bad_showdecimals);
    if (!valid_showdecimals) t.show_decimals = t.decimals;
    // With any KEYS statement, every stub variable needs a key mode, and the number of accepted
    // statements must equal the stub count.
    if (keys_statements > 0 || seen.test(kw_keys)) {
        if (no_keys_declared) return reader_codes::bad_keys;
        int stubs = stub_count(t);
        for (int i = 0; i < stubs; ++i) {
            if (t.variables[static_cast<std::size_t>(i)].keys_mode == 0) return reader_codes::bad_keys;
        }
        if (stubs != keys_statements) return reader_codes::bad_keys;
    }
    bool nameless = false;
    for (auto& v : t.variables) {
        // The "$$SORT" variable loses its name, and the table's units are cleared with it.
        if (v.name && *v.name == "$$SORT") {
            v.name.reset();
            t.units.clear();
        }
        if (!v.name) nameless = true;
        // A variable left without values ends the reading.
        if (v.values.empty()) return reader_codes::no_values;
        // A variable whose first value has no code is given prestext 1.
        if (!v.values.front().code) v.prestext = 1;
        // The key mode as read is kept apart from keys_mode.
        v.input_keys_mode = v.keys_mode;
    }
    // "?" is set only when every variable has a name.
    if (!nameless && t.units.empty()) t.units = "?";
    auto& g = core_globals();
    // A two-letter suffix from core_globals replaces a two-letter LANGUAGE and is then cleared.
    if (g.lang_suffix.size() == 2 && t.language.size() == 2) {
        t.language = g.lang_suffix;
        g.lang_suffix.clear();
    }
    return 0;
}

}  // namespace

// Only the argument order differs from read_quoted.
int read_string(platform::stream& file, int n, std::string& target) {
    return read_quoted(file, target, n);
}

// target is replaced only when the whole list reads; count grows by the number of names rather
// than being set.
int read_var_names(platform::stream& file, std::vector<zt_variable>& target, int& count) {
    std::vector<zt_variable> vars;
    int r = read_quoted_list(file, read_limit::text, [&](std::string&& s) {
        zt_variable v;
        v.name = std::move(s);
        vars.push_back(std::move(v));
    });
    if (r != 0) return r;
    count += static_cast<int>(vars.size());
    target = std::move(vars);
    return 0;
}

// On failure none of the outputs is touched; longest is the length of the longest value text.
int read_values(platform::stream& file, int& count, int& longest, std::vector<zt_value>& target) {
    std::vector<zt_value> values;
    int max_length = 0;
    int r = read_quoted_list(file, read_limit::value_text, [&](std::string&& s) {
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

// A position is a single digit, and everything after it up to '=' or ',' is skipped. Both "0" and
// "1" name the first variable. A quoted name may end with ")", which is removed, or be followed by
// a comma or a line end. An empty name is a syntax error and an unknown name gives
// no_such_variable, which some callers pass over in silence.
int read_var_ref(platform::stream& file, const zt_table& table, int& variable, int nvars) {
    int c = file.get();
    while (c == ' ') c = file.get();
    if (c == platform::end_of_file) return tok_error;
    if (c >= '0' && c <= '9') {
        int k = c - '0';
        if (k > nvars) return tok_error;
        if (!skip_to(file, '=', ',')) return tok_error;
        if (k == 0) k = 1;
        if (k > static_cast<int>(table.variables.size())) return reader_codes::no_such_variable;
        variable = k - 1;
        return 0;
    }
    if (c != '"') return tok_error;
    // The quote is put back so that read_quoted sees the whole quoted name.
    file.unget(c);
    std::string name;
    int r = read_quoted(file, name, read_limit::text);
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
    if (found == no_index) return reader_codes::no_such_variable;
    variable = found;
    return 0;
}

// The scale of the first entry fixes the period length: 4 for A1, 5 for H1 and Q1, 6 for M1 and
// W1. For A1 each period must be some value text. For the other scales the values are matched in
// order after the character at position 4 is removed from texts longer than 5, so "2023Q3" matches
// period "20233". Then every period must be all digits and follow the previous one without a gap.
int check_timeval(const zt_table& table, int variable) {
    const auto& list = table.time_list;
    if (list.empty() || variable < 0 || variable >= static_cast<int>(table.variables.size())) {
        return reader_codes::bad_timeval;
    }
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
        return reader_codes::bad_timeval;
    }
    if (scale == "A1") {
        for (const auto& tv : list) {
            bool found = false;
            for (const auto& val : v.values) found = found || val.text == tv.period;
            if (!found) return reader_codes::bad_timeval;
        }
    } else {
        std::size_t i = 0;
        for (const auto& tv : list) {
            if (i >= v.values.size()) return reader_codes::bad_timeval;
            std::string text = v.values[i++].text;
            if (text.size() > 5) text.erase(4, 1);
            if (text != tv.period) return reader_codes::bad_timeval;
        }
    }
    // Periods run on without gaps; the last period of a year is followed by
    // the first of the next year.
    std::string_view last_of_year = scale == "H1" ? "2" : scale == "Q1" ? "4" : scale == "M1" ? "12" : "52";
    std::string_view first_of_year = (scale == "M1" || scale == "W1") ? "01" : "1";
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string& p = list[k].period;
        if (p.size() != length) return reader_codes::bad_timeval;
        for (char c : p) {
            if (c < '0' || c > '9') return reader_codes::bad_timeval;
        }
        if (k == 0) continue;
        const std::string& q = list[k - 1].period;
        if (scale == "A1") {
            // Annual periods must be consecutive years: 2021 then 2022.
            if (platform::c_number(p) != platform::c_number(q) + 1) return reader_codes::bad_timeval;
            continue;
        }
        std::string_view qs = q;
        std::string_view ps = p;
        if (qs.substr(4) == last_of_year) {
            if (ps.substr(4) != first_of_year || platform::c_number(ps.substr(0, 4)) != platform::c_number(qs.substr(0, 4)) + 1) {
                return reader_codes::bad_timeval;
            }
        } else if (platform::c_number(p) != platform::c_number(q) + 1) {
            return reader_codes::bad_timeval;
        }
    }
    return 0;
}

namespace {

// No table's header comes near this size; an input that runs on without
// "DATA=" (a device, an endless pipe) is refused once it has sent as much.
constexpr std::int64_t header_limit = std::int64_t{256} << 20;

// The header is read under the stream's guard: a NUL byte or a header past
// the limit ends it at once, as an end of file before "DATA=".
struct header_guard {
    platform::stream& file;
    // The guard starts in the constructor and ends in the destructor, so every return from
    // metain_living_with ends it, including the one after bad_alloc.
    explicit header_guard(platform::stream& f) : file(f) { file.guard(header_limit); }
    ~header_guard() { file.end_guard(); }
    header_guard(const header_guard&) = delete;
    header_guard& operator=(const header_guard&) = delete;
};

}  // namespace

// The same reading with no error tolerated.
int metain(platform::stream& file, zt_table& table) { return metain_living_with(file, table, nullptr); }

// Defaults are reset before reading so that statements absent from the file leave known values.
// Each statement is run, then the guard is tested, and an error that lives_with answers with 0 is
// recorded as a warning. End of file before "DATA=" is reported only after finish, so a missing
// mandatory statement is reported first. The result is 0 or the first warning; a bad_alloc
// anywhere gives reader_no_memory.
int metain_living_with(platform::stream& file, zt_table& table, int (*lives_with)(int)) {
    header_guard guard(file);
    try {
        auto& g = core_globals();
        // Held for the whole reading; CHARSET sets its mode through set_ansi.
        reading_code_page code_page;
        table.ansi = 0;
        table.compressed = 0;
        table.aggregation_allowed = 1;
        table.rounding = -1;
        // Key modes left by an earlier reading of this table must not count toward finish's KEYS
        // checks.
        for (auto& v : table.variables) v.keys_mode = 0;
        reader rd(file, table);
        int code;
        for (;;) {
            // When a language suffix is set in core_globals, the keyword scan is given the suffix
            // as well.
            code = g.lang_suffix.empty() ? scan_keyword(file) : scan_keyword_lang(file, g.lang_suffix);
            if (code == kw_data || code == kw_end_of_file) break;
            if (code == kw_none) continue;
            int r = rd.run(code);
            // A tripped guard means a NUL byte or an oversized header, and it is reported as an
            // end of data even if the statement itself succeeded.
            if (file.guard_tripped()) return reader_no_data;
            // An error the caller lives with stands among the warnings; its
            // statement leaves nothing and the reading goes on.
            if (r != 0 && lives_with != nullptr && lives_with(r) == 0) {
                rd.warn(r);
                continue;
            }
            if (r != 0) return r;
        }
        if (file.guard_tripped()) return reader_no_data;
        // Runs before finish, so every variable's note links are complete before the final checks.
        normalize_note_links(table);
        int r = rd.finish();
        if (r != 0) return r;
        if (code == kw_end_of_file) return reader_no_data;
        // A table whose stride total exceeds INT_MAX is reported as a lack of memory.
        if (set_strides(table) > INT_MAX) return reader_no_memory;
        return rd.warnings.empty() ? 0 : rd.warnings.front();
    } catch (const std::bad_alloc&) {
        return reader_no_memory;
    }
}

// On an open failure, note_file_failure receives the role, the path and errno, and the result is
// file_error. Otherwise the opened stream is left in file for the caller, placed wherever metain
// stopped.
int open_and_read_header(const std::string& path, platform::stream_ptr& file, zt_table& table,
                         std::string_view role) {
    file = platform::stream::open(path, "r");
    if (!file) {
        platform::note_file_failure(role, path, errno);
        return code::file_error;
    }
    return metain(*file, table);
}
