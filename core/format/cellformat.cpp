/*
 * Turns a table's numeric cells and missing-value markers into text. precision_map fills a decimal
 * digit per heading column and per stub row from the table's variables, and shown_decimals reads
 * them back for each cell. format_number prints a value at its stored decimals to find an exact
 * half, which it rounds to even or away from zero; any other value is printed straight at the
 * shown decimals through print_fixed, whose integer path falls back to std::to_chars. group_into
 * adds thousands separators to that text, and format_number_chars and group_thousands chain the
 * two. Marker cells map to one of eight slots, whose texts come from a ";"-separated symbols
 * string built from the table's symbols or INI keys.
 */
#include "core/format/cellformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/reader/datablock.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

static_assert(std::bit_cast<std::uint64_t>(nil_marker) == 0x3A88C240C4AECB13, "the nil marker is the double below 1e-26");
static_assert(marker_floor == marker_values[0], "the first marker is the floor of the markers");

constexpr std::size_t number_room = cell_number_room;

// Indexed by slot minus one and used only when a slot has no text at all; a field found empty in a
// symbols string is kept empty.
constexpr std::array<std::string_view, 8> default_symbols = {
    ".", "..", "...", "....", ".....", "......", ".......", "-"};

// Keeps decimal counts inside the 0 to 15 range that exact_tens and number_room are sized for.
int clamp_decimals(int d) { return std::clamp(d, 0, 15); }

// The decimals a precision string gives index i: its digit, or -1 when the
// string has no character there.
int precision_digit(const std::string& digits, std::int64_t i) {
    if (i < 0 || i >= static_cast<std::int64_t>(digits.size())) return -1;
    // Digits above 9 are held as the characters past '9': a precision of 12 is stored as '0' + 12
    // and read back as 12. A '\0' left in an unset row gives a negative difference and clamps to
    // 0.
    return clamp_decimals(static_cast<signed char>(digits[static_cast<std::size_t>(i)]) - '0');
}

// Powers of ten that doubles hold exactly, indexed by the decimal count.
constexpr double exact_tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The fixed notation of a number of a table's size: |value| x 10^decimals
// below 2^40 is held to 2^-13, so unless it lies that close to a half its
// nearest integer is the one the exact rounding gives. Any other number
// (and a half, whose rounding goes to the even digit) takes the library's
// exact conversion. Returns 0 for those.
std::size_t print_plain_fixed(char* out, double value, int decimals) {
    if (decimals < 0 || decimals > 15) return 0;
    const double a = std::fabs(value);
    const double scaled = a * exact_tens[decimals];
    if (!(scaled < 0x1p40)) return 0;  // NaN and infinities too
    // Because scaled is below 2^40, adding 0.5 loses nothing, and floor(up) is scaled rounded half
    // up.
    const double up = scaled + 0.5;    // exact below 2^41
    const double whole = std::floor(up);
    // Example: 3.14159 at 2 decimals gives up = 314.659..., well clear of the margin, so whole is
    // 314. 2.5 at 0 decimals gives up = 3.0, a fraction of 0 that lies inside the margin, so the
    // exact conversion decides instead.
    if (up - whole < 0x1p-11 || up - whole > 1 - 0x1p-11) return 0;
    auto n = static_cast<std::uint64_t>(whole);
    char digits[24];
    int count = 0;
    // Digits are collected least significant first.
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    // At least one digit before the point.
    while (count <= decimals) digits[count++] = '0';
    // Example, 0.05 at 2 decimals: whole is 5, padded to three digits, and written as "0.05". The
    // point goes before digit index decimals - 1, so 0 decimals writes none.
    std::size_t k = 0;
    // Goes by the sign bit, so a negative value that rounds to zero keeps its '-': -0.001 at 2
    // decimals gives "-0.00".
    if (std::signbit(value)) out[k++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        if (i == decimals - 1) out[k++] = '.';
        out[k++] = digits[i];
    }
    return k;
}

}  // namespace

std::size_t print_fixed(char* out, double value, int decimals) {
    // A success writes at least one digit, so n > 0 tells it apart from the 0 returned for values
    // left to to_chars.
    if (const std::size_t n = print_plain_fixed(out, value, decimals); n > 0) return n;
    auto r = std::to_chars(out, out + number_room, value, std::chars_format::fixed, decimals);
    return static_cast<std::size_t>(r.ptr - out);
}

namespace {

// Adds one unit of the last digit to the magnitude of a fixed-notation
// number text (the sign stays), carrying into a new leading digit.
std::size_t add_last_unit(char* text, std::size_t n) {
    std::size_t first = (n > 0 && text[0] == '-') ? 1 : 0;
    std::size_t i = n;
    // Walks leftwards, skipping the point. A digit below 9 takes the unit and ends the carry; each
    // 9 becomes 0 and passes the carry on.
    while (i > first) {
        --i;
        if (text[i] == '.') continue;
        if (text[i] != '9') {
            ++text[i];
            return n;
        }
        text[i] = '0';
    }
    // Every digit was a 9: "-9.99" becomes "-0.00" and then "-10.00", one character longer, so the
    // buffer needs one free character past n.
    std::memmove(text + first + 1, text + first, n - first);
    text[first] = '1';
    return n + 1;
}

// format_cell into a buffer of number_room characters.
std::size_t format_number(char* out, const precision_strings& precision, std::int64_t row, std::int64_t column,
                          double value, int decimals, std::string_view decimal_point, int rounding) {
    const int shown = shown_decimals(precision, row, column);
    decimals = clamp_decimals(decimals);
    // Only the first character of decimal_point is looked at.
    const bool comma = !decimal_point.empty() && decimal_point[0] == ',';
    std::size_t n = 0;
    bool done = false;

    // Shown decimals at or above the stored ones hide no digit: no half to
    // look for.
    if (decimals > 0 && shown < decimals) {
        char s[number_room];
        // Printed at the stored decimals so that the half is judged on the text a cell carries,
        // not on the binary double: 2.675 with 3 stored decimals prints "2.675" and counts as a
        // half at 2 shown decimals.
        std::size_t len = print_fixed(s, value, decimals);
        const char* dot = static_cast<const char*>(std::memchr(s, '.', len));
        // Guards the hidden pointer: the text must hold the point followed by exactly decimals
        // digits.
        if (dot != nullptr && static_cast<std::size_t>(s + len - dot - 1) == static_cast<std::size_t>(decimals)) {
            const char* hidden = dot + 1 + shown;
            const char* end = s + len;
            bool half = *hidden == '5' && std::all_of(hidden + 1, end, [](char c) { return c == '0'; });
            if (half) {
                // Cuts the text at the first hidden digit, or at the point when no decimal is
                // shown. Example: 2.25 stored with 2 and shown with 1 gives "2.2". Its last digit
                // 2 is even, so it stays with rounding 0 and becomes "2.3" with any other
                // rounding.
                n = static_cast<std::size_t>((shown == 0 ? dot : hidden) - s);
                std::memcpy(out, s, n);
                int last = out[n - 1] - '0';
                // add_last_unit works on the magnitude, so with a nonzero rounding -2.5 shown with
                // 0 decimals becomes "-3", away from zero.
                if (rounding != 0 || last % 2 != 0) n = add_last_unit(out, n);
                done = true;
            }
        }
    }
    // Not a half, or no hidden digit: plain nearest rounding at the shown decimals.
    if (!done) n = print_fixed(out, value, shown);
    // With 0 shown decimals the text has no point to swap.
    if (comma && shown > 0) {
        if (char* p = static_cast<char*>(std::memchr(out, '.', n))) *p = ',';
    }
    return n;
}

std::size_t group_into(char* out, std::string_view number, std::string_view decimal_point, int option) {
    const char point = decimal_point.empty() ? '\0' : decimal_point[0];
    // A number without the point (find gives npos) is all integer part.
    std::size_t int_len = point == '\0' ? number.size() : std::min(number.find(point), number.size());
    const bool negative = int_len > 0 && number[0] == '-';
    const std::size_t digits = int_len - (negative ? 1 : 0);
    // One or two digits need no separator. Three still go through the loop, which puts no
    // separator before the first group.
    if (digits < 3) {
        std::memcpy(out, number.data(), number.size());
        return number.size();
    }
    char separator = '\0';
    switch (option) {
        case 1: separator = ' '; break;
        case 2: separator = '.'; break;
        case 3: separator = ','; break;
        default: break;
    }
    std::size_t n = 0;
    std::size_t i = 0;
    if (negative) out[n++] = number[i++];
    // The leading group takes digits % 3 digits. Full groups of three follow, each with a
    // separator unless only the sign has been written. Example "-1234567.89" with option 1: "-1",
    // " 234", " 567", then ".89", giving "-1 234 567.89".
    for (std::size_t lead = digits % 3; lead > 0; --lead) out[n++] = number[i++];
    while (i < int_len) {
        if (separator != '\0' && n > (negative ? 1u : 0u)) out[n++] = separator;
        for (int k = 0; k < 3 && i < int_len; ++k) out[n++] = number[i++];
    }
    // The point and the decimals are copied unchanged.
    std::memcpy(out + n, number.data() + int_len, number.size() - int_len);
    return n + number.size() - int_len;
}

bool table_symbol(const zt_table& table, int k, std::string_view& text) {
    // k 1 to 6 index data_symbols, 7 is the sum symbol, and any other k the nil symbol. text is
    // set even when the symbol is empty.
    const std::string& s = k <= 6 ? table.data_symbols[static_cast<std::size_t>(k - 1)]
                                  : (k == 7 ? table.sum_symbol : table.nil_symbol);
    text = s;
    return !s.empty();
}

}  // namespace

int shown_decimals(const precision_strings& precision, std::int64_t row, std::int64_t column) {
    // A column without a digit gives -1, lifted to 0. A row without a digit gives -1, which never
    // lowers the column's value.
    int shown = std::max(precision_digit(precision.column_decimals, column), 0);
    if (!precision.row_decimals.empty()) shown = std::max(shown, precision_digit(precision.row_decimals, row));
    return shown;
}

int precision_map(const zt_table& table, precision_strings& precision) {
    const auto columns = static_cast<std::size_t>(std::max<std::int64_t>(heading_cells(table), 0));
    // Every column starts at show_decimals; raise can only increase a digit.
    precision.column_decimals.assign(columns, static_cast<char>('0' + table.show_decimals));
    precision.row_decimals.clear();
    const int stubs = stub_count(table);
    if (stubs > 0) {
        // Rows start as '\0', below every digit character, so each row ends with the largest
        // precision raised onto it, or reads as 0 when none is.
        precision.row_decimals.assign(static_cast<std::size_t>(std::max<std::int64_t>(stub_cells(table), 0)), '\0');
    }
    // Each value of a variable covers, in every block of span lines, the
    // inner lines from its place times inner.
    auto raise = [&table](std::string& digits, int from, int to) {
        // Walks variables from innermost to outermost. inner is the product of the value counts
        // inside this variable, and span is that times this variable's own count. Example, an
        // outer variable of 2 values over an inner one of 3, across 6 columns: the inner one
        // (inner 1, span 3) gives value j the columns j and j+3; the outer one (inner 3, span 6)
        // gives value 0 columns 0 to 2 and value 1 columns 3 to 5.
        std::int64_t span = 1;
        for (int v = to - 1; v >= from; --v) {
            const zt_variable& var = table.variables[static_cast<std::size_t>(v)];
            const std::int64_t inner = span;
            span *= var.value_count;
            const auto size = static_cast<std::int64_t>(digits.size());
            // Only values that are both listed and counted take part. A count of 0 or below gives
            // no values, so the block loop never runs with a non-positive step.
            const std::size_t nvalues = std::min(var.values.size(), static_cast<std::size_t>(std::max(var.value_count, 0)));
            for (std::size_t j = 0; j < nvalues; ++j) {
                const auto digit = static_cast<signed char>('0' + var.values[j].precision);
                for (std::int64_t block = 0; block < size; block += span) {
                    const std::int64_t first = block + static_cast<std::int64_t>(j) * inner;
                    const std::int64_t last = std::min(first + inner, size);
                    for (std::int64_t i = first; i < last; ++i) {
                        auto& c = digits[static_cast<std::size_t>(i)];
                        // Compared as signed char so that the '\0' of unset rows stays below every
                        // digit.
                        if (static_cast<signed char>(c) < digit) c = static_cast<char>(digit);
                    }
                }
            }
            // Once a count has made span zero or negative, the outer variables have no block size,
            // so the walk stops.
            if (span <= 0) break;
        }
    };
    // The first stubs variables lay out the rows; the rest lay out the heading columns.
    raise(precision.row_decimals, 0, stubs);
    raise(precision.column_decimals, stubs, static_cast<int>(table.variables.size()));
    return 0;
}

std::size_t format_number_chars(char* out, const precision_strings& precision, std::int64_t row,
                                std::int64_t column, double value, int decimals, std::string_view decimal_point,
                                int rounding, int option) {
    // An option of 0 or below skips the grouping pass and its temporary copy.
    if (option <= 0) return format_number(out, precision, row, column, value, decimals, decimal_point, rounding);
    char number[number_room];
    const std::size_t n = format_number(number, precision, row, column, value, decimals, decimal_point, rounding);
    return group_into(out, std::string_view(number, n), decimal_point, option);
}

int format_cell(const precision_strings& precision, std::int64_t row, std::int64_t column, double value,
                std::string& destination, int decimals, std::string_view decimal_point, int rounding) {
    char buf[number_room];
    std::size_t n = format_number(buf, precision, row, column, value, decimals, decimal_point, rounding);
    destination.assign(buf, n);
    return 0;
}

void group_thousands(std::string_view number, std::string_view decimal_point, int option, std::string& destination) {
    // Sized for one separator per three characters plus one, more than group_into can add, then
    // cut to the length it writes.
    std::string out(number.size() + number.size() / 3 + 1, '\0');
    out.resize(group_into(out.data(), number, decimal_point, option));
    destination = std::move(out);
}

int symbol_slot(double cell) {
    // Levels run from marker_floor up to marker_floor × 1e5 for slots 1 to 6. A cell matches a
    // slot when it lies strictly between 1.1 and 0.9 times that slot's level. Slots are tested in
    // order, so the first match wins.
    double level = marker_floor;
    for (int k = 1; k <= 6; ++k, level *= 10) {
        if (cell > 1.1 * level && cell < 0.9 * level) return k;
    }
    // A cell in no window is slot 8 only when it is exactly the nil marker, and slot 7 otherwise.
    return cell == nil_marker ? 8 : 7;
}

const std::string& symbol_text(const symbol_slots& symbols, double cell) {
    // symbol_slot gives 1 to 8, so the index always falls within the eight slots.
    return symbols[static_cast<std::size_t>(symbol_slot(cell) - 1)];
}

void write_symbol(platform::stream& out, const symbol_slots& symbols, double cell) {
    out.write(symbol_text(symbols, cell));
}

int list_field(std::string_view list, int n, std::string& destination) {
    std::string_view field;
    bool found = false;
    if (n >= 1) {
        std::size_t pos = 0;
        // k counts fields, and pos is where field k starts.
        for (int k = 1;; ++k) {
            std::size_t semi = list.find(';', pos);
            if (semi == std::string_view::npos) {
                // The part after the last ';' is a field only when it is non-empty, so a trailing
                // ';' adds no empty last field. Example "a;;b;": field 2 is "" (found), field 3 is
                // "b", and field 4 is missing and gives "0".
                if (pos < list.size() && k == n) {
                    field = list.substr(pos);
                    found = true;
                }
                break;
            }
            if (k == n) {
                field = list.substr(pos, semi - pos);
                found = true;
                break;
            }
            pos = semi + 1;
        }
    }
    // The list may be a view of destination itself.
    std::string result = found ? std::string(field) : std::string("0");
    destination = std::move(result);
    return found ? 1 : 0;
}

int symbol_field(std::string_view symbols, int k, std::string& destination) {
    if (k < 1 || k > 8) {
        destination = "0";
        return 0;
    }
    // An empty field between two ';' counts as found, so it stays empty rather than taking the
    // default.
    if (list_field(symbols, k, destination) == 0) destination = default_symbols[static_cast<std::size_t>(k - 1)];
    return 1;
}

int replace_symbol(std::string& text, std::string_view symbols) {
    // Each form needs its closing quote right after its dots, so no form matches another's token
    // and the order of tests does not matter. Only the start of text is compared.
    static constexpr std::array<std::string_view, 8> forms = {
        "\".\"", "\"..\"", "\"...\"", "\"....\"", "\".....\"", "\"......\"", "\".......\"", "\"-\""};
    for (std::size_t k = 0; k < forms.size(); ++k) {
        if (std::string_view(text).starts_with(forms[k])) {
            std::string symbol;
            int found = symbol_field(symbols, static_cast<int>(k + 1), symbol);
            // Anything after the token goes with the old text.
            text = std::move(symbol);
            return found;
        }
    }
    text = "0";
    return 0;
}

void symbol_list(std::string& destination, const zt_table& table) {
    std::string_view text;
    bool any = false;
    // This first pass only asks whether any slot has text; with none, destination keeps what it
    // had.
    for (int k = 1; k <= 8; ++k) any = table_symbol(table, k, text) || any;
    if (!any) return;
    std::string list;
    for (int k = 1; k <= 8; ++k) {
        list += table_symbol(table, k, text) ? text : default_symbols[static_cast<std::size_t>(k - 1)];
        list += ';';
    }
    destination = std::move(list);
}

void symbol_list_ini(const platform::side_ini& labels, std::string& destination, const zt_table& table) {
    static constexpr std::array<std::string_view, 8> keys = {"Datasymbol1", "Datasymbol2", "Datasymbol3",
                                                             "Datasymbol4", "Datasymbol5", "Datasymbol6",
                                                             "Datasymbolsum", "Datasymbolnil"};
    std::string list;
    std::string_view text;
    for (int k = 1; k <= 8; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (table_symbol(table, k, text)) {
            list += text;
        } else {
            // Only slots the table leaves empty read the INI. Unlike symbol_list, destination is
            // always replaced.
            list += labels.get("Global", keys[i], default_symbols[i], 20);
        }
        list += ';';
    }
    destination = std::move(list);
}
