/*
 * Reads single keys of an INI query through platform::profile_string and refuses any value that
 * reaches its limit, leaving empty text and recording a failure on the query. The shared settings
 * are built on read_text. Numbers pass its text to c_number. The joined settings (symbols, title
 * words, value lists) join several reads and then check the joined length against their own buffer
 * size. Every reader takes the query by reference because a refused value sets q.failure as a side
 * effect. Case folding is ASCII only.
 */
#include "batch/ini_query.h"

#include "batch/codes.h"
#include "platform/profile.h"

namespace {

// Only A to Z are folded; every other byte, including those above 127, passes unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Title words and value lists are built in buffers of these sizes: the text
// holds one character less.
constexpr std::size_t title_words_size = 100;
constexpr std::size_t value_list_size = 2600;

}  // namespace

// The first code wins, so callers can write return fail(q, code) and still report the earliest
// check met.
int fail(ini_query& q, int code) {
    if (q.failure == 0) q.failure = code;
    return q.failure;
}

std::string read_text(ini_query& q, std::string_view section, std::string_view key,
                      std::size_t limit, std::string_view default_value) {
    // One character more than the buffer holds tells a value that fits from
    // one that would have been cut.
    std::string value = platform::profile_string(section, key, default_value, limit + 1, q.path);
    // Example with limit 4: up to 5 characters are read, so "abc" passes and "abcd" is refused,
    // since a buffer of 4 holds 3. A limit of 0 refuses every value.
    if (limit == 0 || value.size() >= limit) {
        fail(q, batch_code::value_too_long);
        return {};
    }
    return value;
}

int read_number(ini_query& q, std::string_view section, std::string_view key, std::size_t limit,
                std::string_view default_value) {
    // A refused value reaches c_number as empty text and so gives 0.
    return c_number(read_text(q, section, key, limit, default_value));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lower(c);
    return out;
}

std::string label_ini_name(ini_query& q) { return read_text(q, "Files", "textfile", 10, "*"); }

int rounding_flag(ini_query& q) {
    std::string value = read_text(q, "Data", "rounding", 4, "0");
    // Only the first character counts: "10" gives 1, while an absent key (default "0") or a
    // refused value gives 0.
    return !value.empty() && value[0] == '1' ? 1 : 0;
}

std::string decimal_point(ini_query& q) { return read_text(q, "Data", "decimalpoint", 4, "."); }

int data_number(ini_query& q, std::string_view key) {
    struct setting {
        std::string_view key, default_value;
    };
    static constexpr setting settings[] = {
        {"stubtype", "1"},     {"nozero", "0"},       {"thousand", "0"},
        {"doublecolumn", "0"}, {"completeinfo", "0"}, {"rowlength", "100"},
        {"pagelength", "100"}, {"marglength", "0"},
    };
    for (const setting& s : settings) {
        if (s.key == key) return read_number(q, "Data", key, 10, s.default_value);
    }
    // A key missing from the table is read with an empty default, so when it is absent it gives 0.
    return read_number(q, "Data", key, 10);
}

std::string delimiter(ini_query& q) {
    std::string value = read_text(q, "Data", "delim", 10, " ");
    // The match is exact and case-sensitive: "TAB" is returned as those three letters.
    return value == "tab" ? std::string("\t") : value;
}

std::string symbol_string(ini_query& q) {
    static constexpr std::string_view keys[] = {"Symbol1", "Symbol2", "Symbol3", "Symbol4",
                                                "Symbol5", "Symbol6", "Symbol7", "Symbolnil"};
    static constexpr std::string_view defaults[] = {".",     "..",     "...",     "....",
                                                    ".....", "......", ".......", "-"};
    std::string symbols;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i > 0) symbols += ';';
        symbols += read_text(q, "Data", keys[i], 10, defaults[i]);
    }
    return symbols;
}

std::string title_words(ini_query& q) {
    std::string words;
    for (int i = 1; i <= 4; ++i) {
        if (i > 1) words += ';';
        words += read_text(q, "Texts", "Text" + std::to_string(i), 100);
    }
    // Each text may hold 99 characters, but the joined words may not. Example: four texts of 30
    // characters plus 3 separators make 123, so the result is refused. Even with all four absent,
    // the result is ";;;".
    if (words.size() >= title_words_size) {
        fail(q, batch_code::title_words_too_long);
        return {};
    }
    return words;
}

std::string value_list(ini_query& q, std::string_view section) {
    std::string list = read_text(q, section, "Value1", 260);
    // An absent Value1, or one refused for length, ends the list before any other key is read.
    if (list.empty()) return list;
    for (int i = 2;; ++i) {
        std::string value = read_text(q, section, "Value" + std::to_string(i), 100);
        // A refused value is empty too, so it also ends the list; q.failure then holds the code.
        if (value.empty()) break;
        list += ',';
        list += value;
        // Checked after each append, so the list fails as soon as it reaches 2600 characters.
        if (list.size() >= value_list_size) {
            fail(q, batch_code::value_list_too_long);
            return {};
        }
    }
    return list;
}
