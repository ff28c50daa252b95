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
#include <vector>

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
    friend class atomic_output_set;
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

// Several outputs that take their places together: all of them, or none.
//
// The commit first seals every file and gives each a hidden name beside
// its output (an unnamed file is linked in under one), and keeps every old
// output under a hidden name as well (a second link to it, no copy).
// Nothing a reader sees has changed yet, and a failure up to here drops
// what was written. Then the renames follow back to back, each putting
// one file in place (or a file the set removes aside); a rename that fails
// puts the files renamed before it back as they were. Last the hidden
// names of the old outputs go.
//
// A crash between two renames (a kill, a power loss) can leave some
// outputs new and the others old, each of them whole, with hidden files
// beside them: the new files not yet renamed and the old outputs already
// replaced, which the next write of the same output removes. The renames
// are all that is left to do in that window, with nothing between them.
// An old output the writer may not link (another user's file that it may
// write but not read) is not kept: after a failed rename it cannot be put
// back. An output written directly (a device) is written as it goes.
//
// A set of one file and nothing to remove commits as the file alone.
class atomic_output_set {
public:
    atomic_output_set() = default;
    ~atomic_output_set() { discard(); }
    atomic_output_set(const atomic_output_set&) = delete;
    atomic_output_set& operator=(const atomic_output_set&) = delete;

    // The set takes the file, to be put in place with the others.
    void add(atomic_output_ptr file);
    // A file that the commit removes, when it is a regular file there
    // (anything else under the name stays).
    void remove(const std::string& path);
    bool empty() const { return files_.empty() && removed_.empty(); }
    // Puts every file in place and removes those to be removed. False when
    // a write, a close, a link or a rename failed: every output is then as
    // it was before the commit.
    bool commit();
    // Drops what was written; the outputs stay as they were.
    void discard();

private:
    std::vector<atomic_output_ptr> files_;
    std::vector<std::string> removed_;
};

}  // namespace platform
