/*
 * Descriptors change owner by move, and the source is left at -1 so that only one owner closes
 * each number. Files open with close-on-exec. Writes loop until every byte is out, retry
 * interrupted calls, and cut each call to what writes_allowed grants.
 */
#include "platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "platform/stream.h"

namespace platform {

file_descriptor::file_descriptor(file_descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

file_descriptor& file_descriptor::operator=(file_descriptor&& other) noexcept {
    if (this != &other) {
        // The descriptor already held would leak if it were not closed before taking the other's;
        // the self-check keeps a self-move from closing its own descriptor.
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool file_descriptor::close() {
    if (fd_ < 0) return true;
    // fd_ becomes -1 before ::close, so neither a second close nor the destructor closes this
    // number again, even when the call failed.
    int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
}

file_descriptor open_file(const std::string& path, int flags) {
    return file_descriptor(::open(path.c_str(), flags | O_CLOEXEC));
}

file_descriptor create_file(const std::string& path) {
    return file_descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        std::size_t allowed = writes_allowed(n);
        // A grant of zero bytes fails the write as a full disk would, with ENOSPC in errno.
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t w = ::write(fd, p, allowed);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that puts out nothing would loop for ever, so it counts as a failure.
        if (w == 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool write_at(int fd, std::uint64_t pos, const void* data, std::size_t n) {
    // The position is set first and then moved by the write; on return it lies just past the bytes
    // written.
    if (::lseek(fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(-1)) return false;
    return write_all(fd, data, n);
}

}  // namespace platform
