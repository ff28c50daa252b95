// Where the scanf-like readers of the file libraries (fields of dBase
// lines, cells of worksheets) store the value of one conversion, and the
// storing by the kind of target.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

// d i u o x take any of the integer targets, e f a float or double, c a
// char, s a text.
using scan_target = std::variant<short*, unsigned short*, int*, unsigned*, long*, unsigned long*,
                                 float*, double*, char*, std::string*>;

// d i u o x.
bool is_integer_conversion(char letter);

// Each stores into target when it is of the kind named; false (nothing
// stored) for another kind.
// An integer target, the value converted to its type.
template <class V>
bool store_integer(const scan_target& target, V value) {
    return std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
                *p = static_cast<T>(value);
                return true;
            } else {
                return false;
            }
        },
        target);
}
// A float or double.
bool store_real(const scan_target& target, double value);
// A char: the first character of text, NUL for an empty one.
bool store_char(const scan_target& target, std::string_view text);
// A text.
bool store_text(const scan_target& target, std::string_view text);
