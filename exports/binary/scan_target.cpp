/*
 * Stores one scanned value into whichever pointer a scan_target holds, returning false without
 * storing when the kind does not match.
 */
#include "exports/binary/scan_target.h"

bool is_integer_conversion(char letter) {
    return letter == 'd' || letter == 'i' || letter == 'u' || letter == 'o' || letter == 'x';
}

bool store_real(const scan_target& target, double value) {
    // get_if yields the held pointer only when the variant holds that alternative, else null.
    if (auto* p = std::get_if<double*>(&target)) {
        **p = value;
        return true;
    }
    // A float target gets the value narrowed by static_cast.
    if (auto* p = std::get_if<float*>(&target)) {
        **p = static_cast<float>(value);
        return true;
    }
    return false;
}

bool store_char(const scan_target& target, std::string_view text) {
    if (auto* p = std::get_if<char*>(&target)) {
        **p = text.empty() ? '\0' : text[0];
        return true;
    }
    return false;
}

bool store_text(const scan_target& target, std::string_view text) {
    if (auto* p = std::get_if<std::string*>(&target)) {
        (*p)->assign(text);
        return true;
    }
    return false;
}
