#include "exports/binary/file_library.h"

#include <cstdio>

const char* library_error_text(std::span<const char* const> texts, int n) {
    if (n < 1 || static_cast<std::size_t>(n) >= texts.size()) n = 0;
    return texts[static_cast<std::size_t>(n)];
}

int print_library_error(const char* library, int n, const char* text) {
    std::printf("\n*** %s error %d - %s\n", library, n, text);
    std::fflush(stdout);
    return n;
}
