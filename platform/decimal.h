// Decimal numbers at the start of a text, read as the C library's atoi and
// strtol read them: white space skipped (blank, TAB, LF, VT, FF, CR), an
// optional sign, then the digits up to the first other character; what
// follows is left alone, and a text without digits is 0. The query files,
// the INI files and the number fields of the table files all use it.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The number, stopped at INT_MIN or INT_MAX when it lies beyond int (the
// query and INI files' rule: a huge value is the largest one).
int c_number(std::string_view text);

// The number, or nullopt when it lies beyond int (the table files' rule: a
// number that does not fit is a fault of the file, never a different one).
std::optional<int> c_number_within_int(std::string_view text);

// The same for a value that must be given: nullopt when the text has no
// digits where the number stands (empty, "x", "+") or the number lies
// beyond int; what follows the digits is left alone ("3abc" is 3, "2.7" 2).
std::optional<int> c_number_of_digits(std::string_view text);

// True when the text is one or more decimal digits and nothing else.
bool all_digits(std::string_view text);

// The strict reading, for a text that must be a number and nothing else:
// the value of a text made of decimal digits alone (leading zeros allowed),
// or nullopt for an empty text, any other character (a sign or a blank
// too) or a value beyond int. Each caller adds its own bounds.
std::optional<int> digits_number(std::string_view text);

// The text without the blanks and TABs around it.
std::string_view without_blanks(std::string_view text);

// True when the text is wholly a decimal number: an optional sign, digits
// with at most one '.', at least one digit, and an optional exponent of
// digits ("inf", "nan", "1,5" and "2x" are none).
bool is_decimal_number(std::string_view text);

}  // namespace platform
