#include "platform/stream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The errors of a write that found no room for its bytes.
bool no_room(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

std::unique_ptr<stream> stream::open(const std::string& path, const char* mode) {
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (mode == nullptr || *mode == '\0') {
        errno = EINVAL;
        return nullptr;
    }
    bool text = std::strchr(mode, 'b') == nullptr;
    bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    bool writable = false;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        writable = plus;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        writable = true;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        writable = true;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // Opened without waiting: a FIFO opened for reading without a writer
    // would block the open, one opened for writing without a reader fails.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool usable = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) &&
                  (writable || S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
    // errno tells the caller why: a folder, or a device that reading would
    // never end.
    if (!usable) errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    int fl = usable ? ::fcntl(fd, F_GETFL) : -1;
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<stream>(new stream(fd, text, writable));
}

std::unique_ptr<stream> stream::adopt(int fd, const char* mode) {
    if (fd < 0 || mode == nullptr) return nullptr;
    bool text = std::strchr(mode, 'b') == nullptr;
    bool writable = mode[0] == 'w' || mode[0] == 'a' || std::strchr(mode, '+') != nullptr;
    return std::unique_ptr<stream>(new stream(fd, text, writable));
}

stream::stream(int fd, bool text, bool writable)
    : fd_(fd), text_(text), writable_(writable),
      rbuf_(new unsigned char[rbuf_size]),
      wbuf_(writable ? new char[wbuf_size] : nullptr) {}

stream::~stream() { close(); }

bool stream::fill() {
    if (memory_ != nullptr) return fill_memory();
    if (eof_ || fd_ < 0) return false;
    if (guarded_ && guard_pending_) {
        guard_tripped_ = true;
        return false;
    }
    for (;;) {
        ssize_t n = ::read(fd_, rbuf_.get(), rbuf_size);
        if (n > 0) {
            rpos_ = 0;
            rend_ = static_cast<std::size_t>(n);
            if (guarded_) {
                hold_back();
                if (rend_ == 0) {
                    guard_tripped_ = true;
                    return false;
                }
            }
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        eof_ = true;
        return false;
    }
}

void stream::guard(std::int64_t limit) {
    guarded_ = true;
    guard_pending_ = false;
    guard_tripped_ = false;
    guard_left_ = limit;
    // What is already buffered counts as read.
    hold_back();
}

void stream::hold_back() {
    const std::size_t start = rpos_;
    const auto fresh = static_cast<std::int64_t>(rend_ - start);
    const void* nul = std::memchr(rbuf_.get() + start, 0, rend_ - start);
    if (nul != nullptr) {
        held_end_ = rend_;
        rend_ = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - rbuf_.get());
        guard_pending_ = true;
    }
    guard_left_ -= fresh;
    if (guard_left_ < 0) guard_pending_ = true;
}

void stream::end_guard() {
    if (!guarded_) return;
    guarded_ = false;
    guard_pending_ = false;
    if (held_end_ > rend_) rend_ = held_end_;
    held_end_ = 0;
}

int stream::after_cr() {
    // A CR directly followed by LF is one line end; a lone CR stays.
    if (rpos_ == rend_ && !fill()) return '\r';
    if (rbuf_[rpos_] == '\n') {
        ++rpos_;
        return '\n';
    }
    return '\r';
}

stream::read_mark stream::mark() const {
    read_mark m;
    std::int64_t at = -1;
    if (memory_ != nullptr) {
        at = static_cast<std::int64_t>(memory_pos_);
    } else if (fd_ >= 0) {
        at = static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
    }
    if (at < 0) return m;
    // What a guard holds back behind a NUL is still in the buffer.
    const std::size_t buffered_end = std::max(rend_, held_end_);
    m.offset = at - static_cast<std::int64_t>(buffered_end - rpos_);
    m.pushed = pushed_;
    return m;
}

bool stream::seek(const read_mark& m) {
    if (!is_open() || m.offset < 0 || writable_) return false;
    if (memory_ != nullptr) {
        if (static_cast<std::uint64_t>(m.offset) > memory_->size()) return false;
        memory_pos_ = static_cast<std::size_t>(m.offset);
    } else if (::lseek(fd_, static_cast<off_t>(m.offset), SEEK_SET) < 0) {
        return false;
    }
    rpos_ = rend_ = held_end_ = 0;
    eof_ = false;
    pushed_ = m.pushed;
    return true;
}

void stream::write_through(std::string_view s) {
    if (!writable_ || !is_open()) {
        failed_ = true;
        return;
    }
    if (!text_) {
        if (s.size() >= wbuf_size && fd_ >= 0 && memory_ == nullptr) {
            // A large piece goes straight to the file: through the buffer
            // every byte would be copied twice.
            flush();
            write_out(s.data(), s.size());
            return;
        }
        while (!s.empty()) {
            if (wpos_ == wbuf_size) flush();
            std::size_t n = std::min(s.size(), wbuf_size - wpos_);
            std::memcpy(wbuf_.get() + wpos_, s.data(), n);
            wpos_ += n;
            s.remove_prefix(n);
        }
        return;
    }
    // Text mode: a CR before every LF. The lines of the text exports are a
    // few bytes long, for which a search and a copy per line cost more than
    // a pass over eight bytes at a time, copied whole where none is an LF.
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    constexpr std::uint64_t lfs = ones * '\n';
    while (!s.empty()) {
        if (wbuf_size - wpos_ < 2) flush();
        // Room for every byte taken to become two.
        const std::size_t n = std::min(s.size(), (wbuf_size - wpos_) / 2);
        const char* p = s.data();
        const char* const e = p + n;
        char* d = wbuf_.get() + wpos_;
        while (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // The eight bytes go out whole; where one is an LF (the lowest
            // bit of the test marks the first one exactly) only the bytes
            // before it count, and a CR LF follows them.
            std::memcpy(d, p, 8);
            const std::uint64_t x = w ^ lfs;
            const std::uint64_t lf = (x - ones) & ~x & highs;
            if (lf == 0) {
                d += 8;
                p += 8;
                continue;
            }
            const auto k = static_cast<std::size_t>(std::countr_zero(lf) / 8);
            d += k;
            p += k + 1;
            *d++ = '\r';
            *d++ = '\n';
        }
        for (; p != e; ++p) {
            if (*p == '\n') *d++ = '\r';
            *d++ = *p;
        }
        wpos_ = static_cast<std::size_t>(d - wbuf_.get());
        s.remove_prefix(n);
    }
}

std::size_t stream::read_bytes(char* out, std::size_t n) {
    std::size_t got = 0;
    if (n > 0 && pushed_ >= 0) {
        out[got++] = static_cast<char>(pushed_);
        pushed_ = -1;
    }
    while (got < n) {
        if (rpos_ == rend_ && n - got >= rbuf_size && fd_ >= 0 && memory_ == nullptr && !guarded_ && !eof_) {
            // A large read goes straight to the caller: through the buffer
            // every byte would be copied twice.
            const ssize_t r = ::read(fd_, out + got, n - got);
            if (r > 0) {
                got += static_cast<std::size_t>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            eof_ = true;
            break;
        }
        if (rpos_ == rend_ && !fill()) break;
        std::size_t k = std::min(n - got, rend_ - rpos_);
        std::memcpy(out + got, rbuf_.get() + rpos_, k);
        rpos_ += k;
        got += k;
    }
    return got;
}

bool stream::flush() {
    if (memory_ != nullptr && writable_) return flush_memory();
    if (!writable_ || fd_ < 0) {
        if (wpos_ > 0) failed_ = true;
        wpos_ = 0;
        return !failed_;
    }
    write_out(wbuf_.get(), wpos_);
    wpos_ = 0;
    return !failed_;
}

void stream::write_out(const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t allowed = writes_allowed(size - done);
        if (allowed == 0) {
            // The fault hook stands for a full disk.
            failed_ = out_of_space_ = true;
            break;
        }
        ssize_t n = ::write(fd_, bytes + done, allowed);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            out_of_space_ = out_of_space_ || (n < 0 && no_room(errno));
            break;
        }
        done += static_cast<std::size_t>(n);
    }
}

bool stream::close() {
    if (memory_ != nullptr) {
        flush();
        memory_ = nullptr;
        return !failed_;
    }
    if (fd_ < 0) return !failed_;
    flush();
    if (::close(fd_) != 0) {
        // A file system that writes at the close reports a full disk there.
        failed_ = true;
        out_of_space_ = out_of_space_ || no_room(errno);
    }
    fd_ = -1;
    return !failed_;
}

bool read_file(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1 << 15];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool write_file(const std::string& path, std::string_view bytes) {
    auto out = stream::open(path, "wb");
    if (!out) return false;
    out->write(bytes);
    return out->close();
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {
thread_local std::int64_t write_budget = -1;
}  // namespace

void fail_writes_after(std::int64_t bytes) { write_budget = bytes; }

std::size_t writes_allowed(std::size_t n) {
    if (write_budget < 0) return n;
    auto allowed = static_cast<std::size_t>(std::min<std::int64_t>(write_budget, static_cast<std::int64_t>(n)));
    write_budget -= static_cast<std::int64_t>(allowed);
    return allowed;
}

bool remove_file(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
