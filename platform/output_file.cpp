/*
 * Binds an output_file record to a new atomic_output and its stream. A commit first clears the
 * stream, so no writer can use it afterwards.
 */
#include "platform/output_file.h"

bool open_output(output_file& file, const std::string& out, const char* mode) {
    file.file = platform::atomic_output::create(out, mode);
    file.stream = file.file ? &file.file->out() : nullptr;
    return file.stream != nullptr;
}

bool commit_output(output_file& file) {
    file.stream = nullptr;
    return file.file && file.file->commit();
}
