/*
 * Splits a text line into fields and stores each in the next scan_target. fixed_scanf and
 * delim_scanf walk a format string, read each conversion with parse_conversion, and cut the
 * field's characters from the line: by width through take for fixed lines, or through delim_token
 * for delimited ones. store then converts the text by the conversion letter, and the scan stops at
 * the first conversion that has no target left or whose target refuses the value. The date
 * functions turn "YYYYMMDD" into day counts with integer arithmetic, and turn day counts back into
 * dates.
 */
#include "exports/dbase/dbf_scan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/decimal.h"

namespace {

// The most characters of a numeric field that are parsed; the rest of a wider field is skipped.
constexpr std::size_t number_chars = 20;
constexpr std::size_t default_delim_width = 256;

struct conversion {
    bool found = false;
    std::size_t width = 0;  // 0: none given
    char letter = 0;
};

// Reads the conversion after a '%' at pos (flags, width, h/l size, letter);
// pos ends after the letter.
conversion parse_conversion(std::string_view format, std::size_t& pos) {
    conversion c;
    // Leading digits give the width, so "%12s" has width 12 and letter 's'.
    while (pos < format.size() && std::isdigit(static_cast<unsigned char>(format[pos]))) {
        c.width = c.width * 10 + static_cast<std::size_t>(format[pos] - '0');
        ++pos;
    }
    while (pos < format.size() && (format[pos] == 'h' || format[pos] == 'l')) ++pos;
    // A format that ends after the digits or the size letters leaves found false, which ends the
    // scan.
    if (pos < format.size()) {
        c.letter = format[pos++];
        c.found = true;
    }
    return c;
}

// 'i' gives base 0, so strtol reads the base from the prefix ("0x1f" as hex, "017" as octal); d
// and u give base 10.
int base_of(char c) {
    switch (c) {
    case 'i':
        return 0;
    case 'o':
        return 8;
    case 'x':
        return 16;
    default:
        return 10;
    }
}

// Stores the text of one field into target by the conversion letter; false
// when the target does not suit the conversion.
bool store(char letter, const std::string& text, const scan_target& target) {
    if (is_integer_conversion(letter)) {
        int base = base_of(letter);
        // o, x and u go through strtoul; only d and i are read signed.
        if (letter != 'd' && letter != 'i') return store_integer(target, std::strtoul(text.c_str(), nullptr, base));
        return store_integer(target, std::strtol(text.c_str(), nullptr, base));
    }
    if (letter == 'e' || letter == 'f') return store_real(target, std::strtod(text.c_str(), nullptr));
    if (letter == 'c') return store_char(target, text);
    if (letter == 's') return store_text(target, text);
    // Any other letter refuses, which stops the calling scan.
    return false;
}

std::string_view take(std::string_view line, std::size_t& pos, std::size_t n) {
    // Clamping lets a pos beyond the line yield an empty part; pos moves by the characters
    // actually taken, so a 5-character line with pos 3 and n 4 gives 2 characters and pos 5.
    pos = std::min(pos, line.size());
    std::string_view part = line.substr(pos, n);
    pos += part.size();
    return part;
}

}  // namespace

std::string scan_str(std::string_view line, std::size_t& pos, std::size_t n) {
    std::string_view part = take(line, pos, n);
    std::size_t end = part.find_last_not_of(' ');
    // An all-blank field becomes an empty text.
    return std::string(end == std::string_view::npos ? std::string_view() : part.substr(0, end + 1));
}

long scan_long(std::string_view line, std::size_t& pos, std::size_t n) {
    std::string text(take(line, pos, n).substr(0, number_chars));
    return std::strtol(text.c_str(), nullptr, 10);
}

double scan_double(std::string_view line, std::size_t& pos, std::size_t n) {
    std::string text(take(line, pos, n).substr(0, number_chars));
    return std::strtod(text.c_str(), nullptr);
}

char scan_char(std::string_view line, std::size_t& pos) {
    std::string_view part = take(line, pos, 1);
    return part.empty() ? '\0' : part[0];
}

int fixed_scanf(std::string_view line, std::string_view format, std::span<const scan_target> targets) {
    std::size_t pos = 0;
    std::size_t next = 0;
    int stored = 0;
    for (std::size_t f = 0; f < format.size();) {
        // A literal character, a "%%" or a lone trailing '%' skips one character of the line; "%%"
        // moves the format on by two but the line by one.
        if (format[f] != '%' || f + 1 >= format.size() || format[f + 1] == '%') {
            f += format[f] == '%' ? 2 : 1;
            take(line, pos, 1);
            continue;
        }
        ++f;
        conversion c = parse_conversion(format, f);
        if (!c.found || next >= targets.size()) break;
        // Without digits, the width is line.size(), so the field runs to the end of the line.
        std::size_t width = c.width ? c.width : (c.letter == 'c' ? 1 : line.size());
        std::string text;
        if (c.letter == 'c') {
            // "%3c" stores the first character and still skips all three, so later fields stay
            // aligned.
            std::size_t at = pos;
            text.assign(1, scan_char(line, pos));
            pos = std::min(line.size(), at + width);
        } else if (c.letter == 's') {
            text = scan_str(line, pos, width);
        } else {
            text.assign(take(line, pos, width).substr(0, number_chars));
        }
        // A refused store ends the scan, so stored counts only the leading fields that were
        // stored.
        if (!store(c.letter, text, targets[next])) break;
        ++next;
        ++stored;
    }
    return stored;
}

int fixed_scanf(std::string_view line, std::string_view format, std::initializer_list<scan_target> targets) {
    return fixed_scanf(line, format, std::span<const scan_target>(targets.begin(), targets.size()));
}

bool delim_token(std::string_view line, std::size_t& pos, char delim, char escape, std::string& token,
                 std::size_t max) {
    token.clear();
    // After the last field pos is line.size() + 1, so the next call fails. A pos equal to
    // line.size() still yields one empty field, which is why "a;" has two fields.
    if (pos > line.size()) return false;
    bool quoted = false;
    std::size_t i = pos;
    for (; i < line.size(); ++i) {
        char c = line[i];
        // An escape as the last character has nothing after it and is kept as an ordinary
        // character.
        if (c == escape && i + 1 < line.size()) {
            ++i;
            if (token.size() < max) token.push_back(line[i]);
            continue;
        }
        // A quote toggles quoting and is dropped, so a delimiter between quotes stays in the
        // token.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == '\r' || c == '\n')) {
            pos = line.size() + 1;
            return true;
        }
        if (!quoted && c == delim) {
            pos = i + 1;
            return true;
        }
        // Characters past max are dropped, but the scan still runs on to the delimiter so that the
        // next token starts in the right place.
        if (token.size() < max) token.push_back(c);
    }
    pos = line.size() + 1;
    return true;
}

int delim_scanf(std::string_view line, char delim, char escape, std::string_view format,
                std::span<const scan_target> targets) {
    std::size_t pos = 0;
    std::size_t next = 0;
    int stored = 0;
    std::string token;
    for (std::size_t f = 0; f < format.size();) {
        // Unlike fixed_scanf, literal format characters consume nothing here.
        if (format[f] != '%' || f + 1 >= format.size() || format[f + 1] == '%') {
            f += format[f] == '%' ? 2 : 1;
            continue;
        }
        ++f;
        conversion c = parse_conversion(format, f);
        if (!c.found || next >= targets.size()) break;
        if (!delim_token(line, pos, delim, escape, token, c.width ? c.width : default_delim_width)) break;
        if (c.letter == 's') {
            // Only 's' loses its trailing blanks; a 'c' keeps a leading blank.
            std::size_t end = token.find_last_not_of(' ');
            token.resize(end == std::string::npos ? 0 : end + 1);
        }
        if (!store(c.letter, token, targets[next])) break;
        ++next;
        ++stored;
    }
    return stored;
}

int delim_scanf(std::string_view line, char delim, char escape, std::string_view format,
                std::initializer_list<scan_target> targets) {
    return delim_scanf(line, delim, escape, format, std::span<const scan_target>(targets.begin(), targets.size()));
}

namespace {

// The day count of a date "YYYYMMDD" less base; false for another text.
bool day_count(std::string_view date, long base, long& out) {
    if (date.size() < 8) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    const long y = platform::c_number(date.substr(0, 4)), m = platform::c_number(date.substr(4, 2)),
               d = platform::c_number(date.substr(6, 2));
    // Integer division makes k -1 for January and February and 0 otherwise, so those months count
    // at the end of the previous year. 1900-01-01 gives a sum of 109544, which is day 2 after
    // subtracting 109542.
    long k = (m - 14) / 12;
    out = (367 * (m - 2 - 12 * k)) / 12 + (1461 * (y + k - 1600)) / 4 - (3 * ((y + k - 1500) / 100)) / 4 + d - base;
    return true;
}

}  // namespace

long date_to_days(std::string_view date) {
    long days = 0;
    // A text that is not a date returns 0, the same value as 1899-12-30.
    return day_count(date, 109542, days) ? days : 0;
}

long date_to_seconds(std::string_view date) {
    long days = 0;
    // For 1970-01-01 the sum equals 135111, so that day is 0 and noon is 43200 seconds.
    return day_count(date, 135111, days) ? days * 86400L + 43200L : 0;
}

std::string days_to_date(long days) {
    // Day 0 is Julian day 2415019; the Gregorian date of a Julian day.
    long l = days + 2415019 + 68569;
    long n = (4 * l) / 146097;
    l = l - (146097 * n + 3) / 4;
    long i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    long j = (80 * l) / 2447;
    long d = l - (2447 * j) / 80;
    l = j / 11;
    long m = j + 2 - 12 * l;
    long y = 100 * (n - 49) + i + l;
    char buf[80];
    // The result ends in a newline, so callers that compare it with a plain date must strip it
    // first.
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld\n", y, m, d);
    return buf;
}
