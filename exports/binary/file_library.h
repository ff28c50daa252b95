// What the binary file libraries (dBase files, Lotus worksheets) share:
// their numbered error lines on standard output.
#pragma once

#include <span>

// The text of error n in a library's table of texts, whose entry 0 stands
// for a number outside the table.
const char* library_error_text(std::span<const char* const> texts, int n);
// Prints "\n*** LIBRARY error N - TEXT\n" on standard output at once;
// returns n.
int print_library_error(const char* library, int n, const char* text);
