/*
 * Checks a query path with stat, then reads the whole file in 64 KiB chunks and returns the first
 * problem it finds. It reports unreadable for a stat, open or read error, a folder or a file that
 * is not regular. It reports not_text for a leading UTF-16 or UTF-32 byte order mark, or for any
 * NUL byte with its line. A default result means text.
 */
#include "batch/query_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

query_file_check cannot_read(const std::string& path, const std::string& reason) {
    return {query_file_kind::unreadable, "the query file " + path + " cannot be read: " + reason, 0};
}

query_file_check not_text(const std::string& path, const std::string& why, std::size_t line = 0) {
    return {query_file_kind::not_text, "the query file " + path + " is not text zenrun reads: " + why, line};
}

// Closes the descriptor however the check ends.
struct descriptor {
    int fd;
    ~descriptor() {
        // A failed open leaves -1, which is not closed.
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

query_file_check check_query_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return cannot_read(path, std::strerror(errno));
    // stat succeeds on a folder, so the folder is reported with EISDIR's system message.
    if (S_ISDIR(st.st_mode)) return cannot_read(path, std::strerror(EISDIR));
    // A FIFO or a device would be waited on, or read without end.
    if (!S_ISREG(st.st_mode)) return cannot_read(path, "it is no regular file");
    const descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return cannot_read(path, std::strerror(errno));

    char buffer[1 << 16];
    std::size_t line = 1;
    bool first = true;
    while (true) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read cut short by a signal is simply retried.
            if (errno == EINTR) continue;
            return cannot_read(path, std::strerror(errno));
        }
        if (n == 0) break;
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        // Only the first chunk is tested, that is, the start of the file. A UTF-32 little-endian
        // mark also begins with FF FE, so the first test catches it.
        if (first && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                      bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))) {
            return not_text(path, "it begins with a UTF-16 or UTF-32 byte order mark", 1);
        }
        first = false;
        for (char c : bytes) {
            if (c == '\n') ++line;
            if (c == '\0') return not_text(path, "line " + std::to_string(line) + " holds a NUL byte", line);
        }
    }
    return {};
}
