// What the binary file libraries (dBase files, Lotus worksheets) share:
// their numbered error lines on standard output, the error kept in the
// handle, and the size of the blocks they read and write.
#pragma once

#include <cstddef>
#include <span>

// The text of error n in a library's table of texts, whose entry 0 stands
// for a number outside the table.
const char* library_error_text(std::span<const char* const> texts, int n);
// Prints "\n*** LIBRARY error N - TEXT\n" on standard output at once;
// returns n.
int print_library_error(const char* library, int n, const char* text);

// Records are collected and written (and files read ahead) in blocks of
// this many bytes.
inline constexpr std::size_t library_block_size = std::size_t(1) << 16;

// Keeps error n as the handle's last error and prints its line with the
// library's printer; returns n.
template <class Handle>
int keep_error(Handle& h, int n, int (*print)(int)) {
    h.error = n;
    return print(n);
}
