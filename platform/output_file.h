// An output file that appears under its name whole or not at all, for the
// writers that hold it as a record: the platform's atomic_output under a
// name and a stream field.
#pragma once

#include <string>

#include "platform/atomic_output.h"
#include "platform/stream.h"

struct output_file {
    platform::atomic_output_ptr file;
    platform::stream* stream = nullptr;  // what the writer writes to, until the commit
};

// Opens the output's temporary file with mode ("w" text, "wb" binary).
// False when it cannot be created.
bool open_output(output_file& file, const std::string& out, const char* mode);
// Puts the written file in place of the output. False when a write, the
// close or the rename failed; nothing is changed then. Without a commit
// the temporary file goes with the record.
bool commit_output(output_file& file);
