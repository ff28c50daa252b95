// Paths as the system's callers write them, on a Linux file system.
//
// Callers may still pass paths written for a drive-letter system. Such a
// path keeps its meaning as far as it can here: a leading drive letter
// ("c:") is dropped and every "\" separates folders like "/". The file
// system is case-sensitive, so nothing is upper-cased.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

std::string native_path(std::string_view path);
// Position of the last folder separator ("/" or "\"), or npos.
std::size_t last_separator(std::string_view path);
// The file name part of a path (after the last separator).
std::string_view file_name(std::string_view path);
// The folder part of a path including its last separator ("" for none).
std::string_view folder_part(std::string_view path);
// True for a path that can only name a folder, whatever is there: one that
// ends in "/", or whose last part is "." or "..". A file cannot be made
// under it (its canonical form would name the file before the "/").
bool names_folder(std::string_view path);

// What a path names, so that two spellings of one file compare equal: an
// existing file by its device and inode (hard links, symbolic links, "./",
// "//", "sub/.." and relative against absolute all meet there); a file not
// yet there by the canonical form of its folder and its name, after
// following a symbolic link that points to where it will be made.
struct path_identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string canonical;  // the absolute path the file is (or will be) at
};

path_identity identify_path(const std::string& path);
bool same_identity(const path_identity& a, const path_identity& b);
// True when writing one of the paths would change the file the other names.
// Empty paths name nothing.
bool same_target(const std::string& a, const std::string& b);

// A file to be written, identified once: what a run reads is held to this
// identity (writes_over), and the file is created where it names
// (atomic_output::create), so the file checked is the file written.
struct write_target {
    std::string path;
    path_identity identity;
};

write_target write_target_of(const std::string& path);
// True when writing the target would change the file that path names: the
// same text (two empty paths too), or the same file however it is spelled.
bool writes_over(const write_target& target, const std::string& path);

// The output of a run as the caller that checks the run's files identified
// it: for the scope's lifetime, output_target_of gives this target for its
// path on this thread, so the road that creates the output takes the
// identity the caller checked rather than identifying it again. The target
// named before is named again at its end.
class scoped_output_target {
public:
    explicit scoped_output_target(const write_target& target);
    ~scoped_output_target();
    scoped_output_target(const scoped_output_target&) = delete;
    scoped_output_target& operator=(const scoped_output_target&) = delete;

private:
    const write_target* saved_;
};

// The scope's target when path is its path; else (a host calling a library
// comes without one) the path identified now.
write_target output_target_of(const std::string& path);

}  // namespace platform
