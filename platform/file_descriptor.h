// Low-level files for the binary file libraries, which read and write at
// byte offsets: an owned descriptor and writes that put out every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An owned low-level file descriptor; closed when it goes.
class file_descriptor {
public:
    file_descriptor() = default;
    explicit file_descriptor(int fd) : fd_(fd) {}
    file_descriptor(file_descriptor&& other) noexcept;
    file_descriptor& operator=(file_descriptor&& other) noexcept;
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    ~file_descriptor() { close(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // False when the system reported an error closing it.
    bool close();

private:
    int fd_ = -1;
};

// Opens path with the open(2) flags (close-on-exec added); not open when
// the file cannot be opened.
file_descriptor open_file(const std::string& path, int flags);
// The file at path, made or emptied, for reading and writing. Links are
// followed and nothing is removed: what happens to the output's name (a
// temporary file put in place, a device written where it is) is the
// whole-or-nothing output's to decide, which hands this its path.
file_descriptor create_file(const std::string& path);

// Writes all n bytes at the current position; false on any failure.
bool write_all(int fd, const void* data, std::size_t n);
// Writes all n bytes at pos; false on any failure.
bool write_at(int fd, std::uint64_t pos, const void* data, std::size_t n);

}  // namespace platform
