#include "platform/decimal.h"

#include <climits>

namespace platform {

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct leading_number {
    int value = 0;  // stopped at INT_MIN or INT_MAX
    bool fits = true;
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
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude <= bound) magnitude = magnitude * 10 + (text[i] - '0');
    }
    leading_number n;
    n.fits = magnitude <= bound;
    if (!n.fits) magnitude = bound;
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

}  // namespace platform
