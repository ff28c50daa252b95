// What the binary file libraries (dBase files, Lotus worksheets) share:
// their numbered errors in one table shape, the error kept in the handle
// with its line sent to the message sink, and the size of the blocks they
// read and write.
#pragma once

#include <cstddef>
#include <span>

// A library's numbered errors: the name its error lines give and the text
// of every number, entry 0 standing for a number outside the table.
struct library_errors {
    const char* library;
    std::span<const char* const> texts;
};

// The text of error n.
const char* library_error_text(const library_errors& errors, int n);
// Sends "\n*** LIBRARY error N - TEXT\n" to the thread's message sink
// (platform/messages.h), never to standard output; returns n.
int report_library_error(const library_errors& errors, int n);

// Records are collected and written (and files read ahead) in blocks of
// this many bytes.
inline constexpr std::size_t library_block_size = std::size_t(1) << 16;

// Keeps error n as the handle's last error and reports its line; returns n.
template <class Handle>
int keep_error(Handle& h, const library_errors& errors, int n) {
    h.error = n;
    return report_library_error(errors, n);
}
