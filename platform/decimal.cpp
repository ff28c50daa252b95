/*
 * Parses integers as atoi and strtol do, through one scanner, read_leading. It reports the clamped
 * value, whether that value fit in int, and whether any digits were present; the public readers
 * differ only in which of these they refuse. Separate checks cover texts of digits alone, trimming
 * of blanks and the shape of a decimal number.
 */
#include "platform/decimal.h"

#include <climits>

namespace platform {

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct leading_number {
    int value = 0;  // stopped at INT_MIN or INT_MAX
    bool fits = true;
    bool has_digits = false;
};

leading_number read_leading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The magnitude stops one past the bound, so that leading zeros and any
    // number of digits neither overflow nor hide a number that is too big.
    const long long bound = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    const std::size_t first_digit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the magnitude passes the bound it stops growing, so "99999999999" stops at
        // 9999999999 without overflowing a long long, and leading zeros never count against the
        // bound.
        if (magnitude <= bound) magnitude = magnitude * 10 + (text[i] - '0');
    }
    leading_number n;
    n.has_digits = i > first_digit;
    // For a negative number the bound is 2147483648, so "-2147483648" fits. "2147483648" does not
    // fit and is clamped to INT_MAX.
    n.fits = magnitude <= bound;
    if (!n.fits) magnitude = bound;
    // A magnitude of 2147483648 is negated in long long, so INT_MIN is produced without overflow.
    n.value = static_cast<int>(negative ? -magnitude : magnitude);
    return n;
}

}  // namespace

int c_number(std::string_view text) { return read_leading(text).value; }

std::optional<int> c_number_within_int(std::string_view text) {
    const leading_number n = read_leading(text);
    if (!n.fits) return std::nullopt;
    return n.value;
}

std::optional<int> c_number_of_digits(std::string_view text) {
    const leading_number n = read_leading(text);
    if (!n.has_digits || !n.fits) return std::nullopt;
    return n.value;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<int> digits_number(std::string_view text) {
    if (!all_digits(text)) return std::nullopt;
    // all_digits has already ruled out signs and blanks, so the second call only adds the range
    // check.
    return c_number_within_int(text);
}

std::string_view without_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool is_decimal_number(std::string_view t) {
    std::size_t i = 0;
    auto digits = [&]() {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // "." and "+e5" have no mantissa digits and are refused; "5." and ".5" both pass.
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

}  // namespace platform
