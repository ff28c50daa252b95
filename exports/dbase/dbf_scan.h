// Reading lines of fixed-width or delimited fields by a scanf-like format,
// and the day numbers of dates as dBase date fields hold them ("YYYYMMDD").
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "exports/binary/scan_target.h"

// A conversion stores its value in a scan_target: d i u o x in any of the
// integer targets (h and l in the format are accepted and do not matter),
// e f in a float or double, c in a char, s in a text. A conversion whose
// target is of another kind ends the scan.

// The scanners: each takes its characters from line at pos and moves pos
// past them (never past the end of the line).
// n characters as a text, trailing blanks cut.
std::string scan_str(std::string_view line, std::size_t& pos, std::size_t n);
// n characters, of which at most the first 20 are read as a long.
long scan_long(std::string_view line, std::size_t& pos, std::size_t n);
// n characters, of which at most the first 20 are read as a double.
double scan_double(std::string_view line, std::size_t& pos, std::size_t n);
// One character (0 at the end of the line).
char scan_char(std::string_view line, std::size_t& pos);

// A line of fixed-width fields: each conversion's width is its field's
// width (without one: 1 for c, else the rest of the line); a character
// outside a conversion skips one character of the line. The number of
// fields stored.
int fixed_scanf(std::string_view line, std::string_view format, std::span<const scan_target> targets);
int fixed_scanf(std::string_view line, std::string_view format, std::initializer_list<scan_target> targets);

// A delimited line: each conversion takes the next token (delim_token); its
// width, 256 by default, is the most characters kept. Characters outside
// conversions are ignored. The number of fields stored.
int delim_scanf(std::string_view line, char delim, char escape, std::string_view format,
                std::span<const scan_target> targets);
int delim_scanf(std::string_view line, char delim, char escape, std::string_view format,
                std::initializer_list<scan_target> targets);

// Cuts the token at pos into token: up to the next delimiter outside
// double quotes, or the end of the line (a CR or LF outside quotes ends
// it). Quote characters are dropped, the character after escape is taken
// literally, at most max characters are kept. pos moves past the
// delimiter. False when the line has no further field ("a;" has two, the
// second empty).
bool delim_token(std::string_view line, std::size_t& pos, char delim, char escape, std::string& token,
                 std::size_t max = 256);

// Day number of a date "YYYYMMDD" (1899-12-30 is day 0, 1900-01-01 day 2);
// 0 for a text that is not eight digits.
long date_to_days(std::string_view date);
// Seconds since 1970-01-01 00:00 at noon of the date.
long date_to_seconds(std::string_view date);
// The date of a day number as "YYYYMMDD\n".
std::string days_to_date(long days);
