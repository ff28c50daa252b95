#include "exports/excel/sheet_number.h"

#include <charconv>

double formatted_value(std::string_view t) {
    // A text of at most 15 digits is its digits as an integer divided by
    // the power of ten of its decimals: both are exact doubles and the
    // division rounds once, so the result is the double nearest the text,
    // as a full conversion gives it.
    static constexpr double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !t.empty() && t.front() == '-';
    std::uint64_t digits = 0;
    int count = 0, decimals = -1;
    for (std::size_t i = negative ? 1 : 0; i < t.size(); ++i) {
        const char ch = t[i];
        if (ch == '.' && decimals < 0) {
            decimals = 0;
        } else if (ch >= '0' && ch <= '9' && count < 15) {
            digits = digits * 10 + static_cast<std::uint64_t>(ch - '0');
            ++count;
            if (decimals >= 0) ++decimals;
        } else {
            double v = 0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            return v;
        }
    }
    const double v = static_cast<double>(digits) / tens[decimals < 0 ? 0 : decimals];
    return negative ? -v : v;
}

bool rounding_keeps(std::string_view token, int shown) {
    // The token T with f decimals and s significant digits is below
    // 10^(s - f); its double v lies within half a unit of its last place,
    // at most 10^(s - f) * 2^-53 < 1.2 * 10^(s - f - 16) from T. With
    // s + (shown - f) <= 14 that is below 0.12 units of the digit after the
    // shown ones: a fixed text of v at more decimals shows T followed by
    // zeros (or T less a unit followed by nines), never an exact half
    // behind the shown decimals; v printed at shown decimals is T, which
    // reads back as v.
    std::size_t i = !token.empty() && token.front() == '-' ? 1 : 0;
    int significant = 0, decimals = -1;
    bool any = false;
    for (; i < token.size(); ++i) {
        const char ch = token[i];
        if (ch == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (ch < '0' || ch > '9') return false;
        any = true;
        if (significant > 0 || ch != '0') ++significant;
        if (decimals >= 0) ++decimals;
    }
    if (decimals < 0) decimals = 0;
    return any && decimals <= shown && significant + (shown - decimals) <= 14;
}

double shown_number(const precision_strings& precision, std::int64_t row, std::int64_t column, double value,
                    std::string_view token, int decimals, int rounding, std::string& scratch) {
    if (!token.empty() && rounding_keeps(token, shown_decimals(precision, row, column))) return value;
    format_cell(precision, row, column, value, scratch, decimals, ".", rounding);
    return formatted_value(scratch);
}
