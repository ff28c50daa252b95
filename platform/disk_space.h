// The free and total space of the file system that holds a folder, as
// statvfs gives it, with a seam that replaces the answer for the calling
// thread (tests of what a writer does when the space runs short).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct disk_space {
    std::uint64_t free_blocks = 0;   // blocks a writer without privileges may still fill (f_bavail)
    std::uint64_t total_blocks = 0;  // blocks of the file system (f_blocks)
    std::uint64_t block_size = 0;    // bytes a block (f_frsize)
};

// The space of the file system that holds folder ("" is the current
// folder); false when it cannot be asked (no such folder).
bool folder_space(const std::string& folder, disk_space& space);

// The free bytes, at most INT64_MAX.
std::int64_t free_bytes(const disk_space& space);

// While it lives, folder_space on this thread answers by `answer` (called
// once a question, so that it may answer each one otherwise); the answer it
// found is back once it ends.
class replaced_space {
public:
    using answer = std::function<bool(const std::string& folder, disk_space& space)>;
    explicit replaced_space(answer a);
    ~replaced_space();
    replaced_space(const replaced_space&) = delete;
    replaced_space& operator=(const replaced_space&) = delete;

private:
    answer previous_;
};

}  // namespace platform
