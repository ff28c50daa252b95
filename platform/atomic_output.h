// An output file that appears whole or not at all.
//
// The bytes go to a new temporary file in the output's folder, which takes
// the output's name only when the writer commits. A failure at any point (a
// refused table, a full disk, a write error, an exception) leaves no partial
// file under the output's name, and a file that was there stays byte for
// byte as it was. Several writers of one output each write their own
// temporary file, so the output is always one of theirs whole.
//
// Where the file system offers unnamed files (O_TMPFILE), the temporary
// file has no name until the commit links it in: a killed writer leaves
// nothing behind, but for one killed between linking its whole file in
// under a hidden name and renaming that over an old output (no call links
// a file over an existing name). Elsewhere the temporary file is a hidden
// file named after the output and the writing process. The next write to
// the same output removes those of processes that are gone.
//
// The replacement keeps the old file's permissions, and its owner where the
// writer may give it. An old file that the writer could not write (its
// permissions refuse it) is not replaced: the output cannot be created,
// as a direct write would be refused. An output that exists as something
// other than a regular file (a device such as /dev/null, a FIFO, a pipe or
// socket reached through /dev/stdout or /proc/self/fd) is written directly:
// it cannot be replaced, and there is nothing there to keep.
#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/stream.h"

namespace platform {

class atomic_output {
public:
    // mode as for stream::open ("w", "wb", "w+b"). Null when the path names
    // a folder (names_folder: "out/x.dbf/" is no file, however it may be
    // spelled without its "/"), when the temporary file (or the device)
    // cannot be opened, when the output's name is too long for its folder,
    // or when the old file is not writable; nothing is changed then, and
    // errno tells why (EISDIR for a folder, ENOENT for a folder that does
    // not exist, EACCES where the writer may not write).
    static std::unique_ptr<atomic_output> create(const std::string& path, const char* mode);
    // The same for a target its writer has identified already (and held
    // what it reads to): the file is made where that identity names.
    static std::unique_ptr<atomic_output> create(const write_target& target, const char* mode);

    // Without a commit the temporary file is removed.
    ~atomic_output();
    atomic_output(const atomic_output&) = delete;
    atomic_output& operator=(const atomic_output&) = delete;

    stream& out() { return *stream_; }
    // Ends the writing: flushes and closes the file, which can then be read
    // back at written_path() before the commit. False when a write or the
    // close failed.
    bool seal();
    const std::string& written_path() const {
        return unnamed_ >= 0 ? unnamed_path_ : temp_.empty() ? target_ : temp_;
    }
    // Puts the written file in place of the output (sealing it first). False
    // when any write, the close or the rename failed; nothing is changed
    // then.
    bool commit();
    // Drops what was written (also what the destructor does).
    void discard();

private:
    atomic_output() = default;
    bool open_temporary(const char* mode, int access, const struct stat* old);

    stream_ptr stream_;
    std::string temp_;    // the named temporary file; empty when unnamed or written directly
    std::string target_;  // where the file goes, symbolic links followed
    int unnamed_ = -1;    // a descriptor of the unnamed temporary file, kept to link it at the commit
    std::string unnamed_path_;  // that descriptor's path under /proc/self/fd
    bool sealed_ = false;
    bool written_ = false;  // sealed without a failure
    bool done_ = false;
};

using atomic_output_ptr = std::unique_ptr<atomic_output>;

}  // namespace platform
