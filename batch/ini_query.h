// Reading an INI query file: its head (files and function), single keys
// within their limits, and the settings that several functions share.
//
// A key read with a limit of n holds at most n - 1 characters. A longer
// value is not cut: it is refused, and the query's failure becomes
// value_too_long, so that a function never runs on a shortened path, list or
// text. The shared settings are read by the functions that use them, so a
// value that the query's function does not use is never refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/decimal.h"

struct ini_query {
    std::string path;       // the query file; every key is read from it
    std::string infile;     // [Files] Infile
    std::string outfile;    // [Files] Outfile
    std::string errorfile;  // [Files] Errorfile: the status file, empty for none
    std::string function;   // [Query] Function, as written in the file
    int failure = 0;        // the first check code met while reading keys
    // The name a failure is reported under when a step other than the
    // function failed (the header read of a time option: "metain"); empty
    // for the function itself.
    std::string failed_function;
};

// Records a check code unless an earlier one stands; returns the code that
// stands.
int fail(ini_query& q, int code);

// The value of a key (the default when the key is absent); the empty text
// when the value is too long for limit, with the failure recorded.
std::string read_text(ini_query& q, std::string_view section, std::string_view key,
                      std::size_t limit, std::string_view default_value = {});
// The same value taken as a number.
int read_number(ini_query& q, std::string_view section, std::string_view key, std::size_t limit,
                std::string_view default_value = {});

// Numbers in query files are read by the C library's rule (leading blanks,
// an optional sign, the leading digits; 0 without digits; values beyond int
// stop at its limits).
using platform::c_number;

bool equal_ignoring_case(std::string_view a, std::string_view b);
std::string lower_case(std::string_view text);

// Settings shared by several functions.

// [Files] textfile, the label INI file; "*" when absent.
std::string label_ini_name(ini_query& q);
// 1 when [Data] rounding begins with "1".
int rounding_flag(ini_query& q);
// [Data] decimalpoint; "." when absent.
std::string decimal_point(ini_query& q);
// One of the numeric [Data] settings stubtype, nozero, thousand,
// doublecolumn, completeinfo, rowlength, pagelength, marglength, with its
// default for an absent key.
int data_number(ini_query& q, std::string_view key);
// [Data] delim: "tab" gives one TAB character; one blank when absent.
std::string delimiter(ini_query& q);
// [Data] Symbol1 .. Symbol7 and Symbolnil joined with ";".
std::string symbol_string(ini_query& q);
// [Texts] Text1 .. Text4 joined with ";" (always three separators); at most
// 99 characters, else the failure title_words_too_long.
std::string title_words(ini_query& q);
// Value1 of section and, when it is there, Value2, Value3, .. up to the
// first missing one, joined with ","; at most 2599 characters, else the
// failure value_list_too_long.
std::string value_list(ini_query& q, std::string_view section);
