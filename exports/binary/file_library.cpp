/*
 * Looks up and reports a library's numbered errors, sending one formatted line to the message
 * sink.
 */
#include "exports/binary/file_library.h"

#include <string>

#include "platform/messages.h"

const char* library_error_text(const library_errors& errors, int n) {
    // Out-of-range numbers, 0 included, use entry 0.
    if (n < 1 || static_cast<std::size_t>(n) >= errors.texts.size()) n = 0;
    return errors.texts[static_cast<std::size_t>(n)];
}

int report_library_error(const library_errors& errors, int n) {
    std::string line = "\n*** ";
    line += errors.library;
    line += " error ";
    line += std::to_string(n);
    line += " - ";
    line += library_error_text(errors, n);
    line += '\n';
    platform::send_message(line);
    return n;
}
