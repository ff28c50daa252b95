/*
 * Reports the free and total blocks of a folder's file system through statvfs, unless a
 * replaced_space on this thread has installed an answer, which then decides alone. free_bytes
 * turns blocks into bytes.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace platform {

namespace {

replaced_space::answer& replacement() {
    thread_local replaced_space::answer a;
    return a;
}

}  // namespace

bool folder_space(const std::string& folder, disk_space& space) {
    space = {};
    if (const replaced_space::answer& a = replacement()) return a(folder, space);
    struct statvfs st {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    space.free_blocks = st.f_bavail;
    space.total_blocks = st.f_blocks;
    space.block_size = st.f_frsize;
    return true;
}

std::int64_t free_bytes(const disk_space& space) {
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (space.block_size == 0) return 0;
    // Checking before multiplying keeps the unsigned product from wrapping; a count that would
    // pass the int64 maximum gives that maximum.
    if (space.free_blocks > most / space.block_size) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(space.free_blocks * space.block_size);
}

// The answer it replaces is kept and restored by the destructor, so nested replacements unwind in
// order.
replaced_space::replaced_space(answer a) : previous_(std::move(replacement())) { replacement() = std::move(a); }

replaced_space::~replaced_space() { replacement() = std::move(previous_); }

}  // namespace platform
