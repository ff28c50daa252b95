// An output file that appears whole or not at all.
//
// The bytes go to a new temporary file in the output's folder, which is
// renamed over the output only when the writer commits. A failure at any
// point (a refused table, a full disk, a write error, an exception) leaves
// no partial file under the output's name, and a file that was there stays
// byte for byte as it was. Several writers of one output each write their
// own temporary file, so the output is always one of theirs whole.
//
// An output that already exists as something other than a regular file (a
// device such as /dev/null, a FIFO) is written directly: it cannot be
// replaced, and there is nothing there to keep.
#pragma once

#include <memory>
#include <string>

#include "platform/stream.h"

namespace platform {

class atomic_output {
public:
    // mode as for stream::open ("w", "wb", "w+b"). Null when the temporary
    // file (or the device) cannot be opened; nothing is changed then.
    static std::unique_ptr<atomic_output> create(const std::string& path, const char* mode);

    // Without a commit the temporary file is removed.
    ~atomic_output();
    atomic_output(const atomic_output&) = delete;
    atomic_output& operator=(const atomic_output&) = delete;

    stream& out() { return *stream_; }
    // Ends the writing: flushes and closes the file, which can then be read
    // back at written_path() before the commit. False when a write or the
    // close failed.
    bool seal();
    const std::string& written_path() const { return temp_.empty() ? target_ : temp_; }
    // Puts the written file in place of the output (sealing it first). False
    // when any write, the close or the rename failed; nothing is changed
    // then.
    bool commit();
    // Drops what was written (also what the destructor does).
    void discard();

private:
    atomic_output() = default;

    stream_ptr stream_;
    std::string temp_;    // empty when the output is written directly
    std::string target_;  // where the file goes, symbolic links followed
    bool sealed_ = false;
    bool written_ = false;  // sealed without a failure
    bool done_ = false;
};

using atomic_output_ptr = std::unique_ptr<atomic_output>;

}  // namespace platform
