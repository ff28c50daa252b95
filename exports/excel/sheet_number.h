// The number a worksheet cell holds when the export rounds every number to
// the decimals its row and column show: format_cell's text read back as a
// double.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/format/cellformat.h"

// The double of a number text that format_cell wrote ("-123.45"), the
// double nearest the text.
double formatted_value(std::string_view text);

// True when rounding the number that a data token stands for to `shown`
// decimals (format_cell, whatever the stored decimals and the rounding
// rule) gives back that number: a plain decimal ([-]digits[.digits]) with
// at most `shown` decimals and at most 14 significant digits, shown
// decimals included. Such a number's double lies so close to the token that
// every text format_cell prints of it is the token, padded with zeros.
bool rounding_keeps(std::string_view token, int shown);

// The cell's number at its shown decimals: value (the number of token, or
// of a cell in memory when token is empty) through format_cell and back.
// scratch holds the text between calls.
double shown_number(const precision_strings& precision, std::int64_t row, std::int64_t column, double value,
                    std::string_view token, int decimals, int rounding, std::string& scratch);
