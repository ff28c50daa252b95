// An output file that appears under its name whole or not at all: it is
// written to a temporary file beside it and renamed over it only when the
// writer commits, so a failure at any point leaves no half-written file
// and an existing file at that path stays as it was.
#pragma once

#include <string>

#include "platform/stream.h"

struct output_file {
    std::string path;       // the output's name
    std::string temporary;  // the file being written
    platform::stream_ptr stream;
    bool committed = false;

    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    // Removes the temporary file unless committed.
    ~output_file();
};

// Creates the temporary file for out and opens it with mode ("w" text,
// "wb" binary). False when it cannot be created.
bool open_output(output_file& file, const std::string& out, const char* mode);
// Closes the stream (when still open) and renames the temporary file over
// the output. False when a write, the close or the rename failed; the
// temporary file is removed then.
bool commit_output(output_file& file);
