// Buffered file streams with the two modes the table files and exports use.
//
// A stream opened in text mode reads a CR LF pair as one LF and writes every
// LF as CR LF, so that table files written here read the same on any system
// and files from other systems read here unchanged. Binary mode passes every
// byte as it is. Reading is one character at a time through an inline
// buffer, which is what the table readers need to stay fast on large files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int end_of_file = -1;

class stream {
public:
    // mode is a C mode string: "r", "rb", "w", "wb", "w+b", "a", "ab".
    // A missing 'b' means text mode. Returns null when the file cannot be
    // opened or created. A file opened only for reading must be a regular
    // file or a FIFO: a device or folder would never end, and a FIFO
    // without a writer reads as empty rather than waiting for one.
    // errno then tells why (EISDIR a folder, ENODEV such a device).
    static std::unique_ptr<stream> open(const std::string& path, const char* mode);
    // A stream over an open descriptor, which it then owns; mode as above
    // (only its 'b' and whether it writes matter).
    static std::unique_ptr<stream> adopt(int fd, const char* mode);

    ~stream();
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;

    // Next character as 0..255, or end_of_file.
    int get() {
        if (pushed_ >= 0) {
            int c = pushed_;
            pushed_ = -1;
            return c;
        }
        if (rpos_ == rend_ && !fill()) return end_of_file;
        unsigned char c = rbuf_[rpos_++];
        if (c == '\r' && text_) return after_cr();
        return c;
    }
    // Gives back one character; the next get() returns it.
    void unget(int c) { pushed_ = c; }
    // Up to n bytes as they stand in the file, CR LF pairs included even in
    // text mode (for readers to whom CR and LF mean the same); fewer only at
    // the end of the file.
    std::size_t read_bytes(char* out, std::size_t n);

    void put(char c) {
        if (c == '\n' && text_) {
            put_raw('\r');
        }
        put_raw(c);
    }
    void write(std::string_view s) {
        // Short pieces into a binary stream's buffer, without a call: the
        // exports write their cells a few bytes at a time.
        if (!text_ && writable_ && s.size() <= wbuf_size - wpos_ && is_open()) {
            if (!s.empty()) std::memcpy(wbuf_.get() + wpos_, s.data(), s.size());
            wpos_ += s.size();
            return;
        }
        write_through(s);
    }
    void write(const char* s) { write(std::string_view(s)); }

    // Writes buffered output; false on a write error.
    bool flush();
    // Flushes and closes; false when a write or the close failed.
    bool close();
    // Closes without writing what is still buffered.
    void abandon() {
        wpos_ = 0;
        close();
    }
    // True once any write failed (a full disk, for instance).
    bool failed() const { return failed_; }
    // True once a write or the close failed for want of room: the disk is
    // full, the user's quota or the file-size limit is reached.
    bool out_of_space() const { return out_of_space_; }
    bool text_mode() const { return text_; }

    // While guarded, reading ends at a NUL byte or once more than limit
    // bytes came in: a table header holds no NUL and is never that long,
    // and an input that never ends must not be read for ever. guard_tripped
    // tells whether the reading ended so. Ending the guard gives back what
    // a NUL held back, so the data after the header reads as it stands.
    void guard(std::int64_t limit);
    void end_guard();
    bool guard_tripped() const { return guard_tripped_; }

    // Where reading stands, so that it can go back there: a table's DATA
    // block is read again after a pass over it failed. An offset of -1
    // means the file cannot tell (a pipe).
    struct read_mark {
        std::int64_t offset = -1;
        int pushed = -1;  // a character given back with unget
    };
    read_mark mark() const;
    // Reading goes on from the mark; false when the stream cannot seek
    // there (or is one that writes).
    bool seek(const read_mark& m);

private:
    friend std::unique_ptr<stream> open_memory(std::string& bytes, const char* mode, std::size_t capacity);

    stream(int fd, bool text, bool writable);
    stream(std::string& bytes, bool text, bool writable, std::size_t capacity);
    bool is_open() const { return fd_ >= 0 || memory_ != nullptr; }
    bool fill_memory();
    bool flush_memory();
    bool fill();
    void hold_back();
    void write_through(std::string_view s);
    // Writes the bytes to the descriptor, past the buffer.
    void write_out(const char* bytes, std::size_t size);
    int after_cr();
    void put_raw(char c) {
        if (!writable_ || !is_open()) {
            failed_ = true;
            return;
        }
        if (wpos_ == wbuf_size) flush();
        wbuf_[wpos_++] = c;
    }

    static constexpr std::size_t rbuf_size = 1 << 16;
    static constexpr std::size_t wbuf_size = 1 << 16;

    int fd_;
    bool text_;
    bool writable_;
    bool failed_ = false;
    bool out_of_space_ = false;
    bool eof_ = false;
    int pushed_ = -1;
    std::size_t rpos_ = 0, rend_ = 0, wpos_ = 0;
    bool guarded_ = false;
    bool guard_pending_ = false;  // the buffer ends at a NUL, or the limit is passed
    bool guard_tripped_ = false;  // the reading came to that end
    std::int64_t guard_left_ = 0;
    std::size_t held_end_ = 0;  // the buffer's real end behind a NUL
    std::unique_ptr<unsigned char[]> rbuf_;
    std::unique_ptr<char[]> wbuf_;
    // A stream over bytes in memory (see memstream.h) in place of a file.
    std::string* memory_ = nullptr;
    std::size_t memory_pos_ = 0;
    std::size_t memory_capacity_ = 0;
};

using stream_ptr = std::unique_ptr<stream>;

// Whole-file helpers for small files (tests, side files).
bool read_file(const std::string& path, std::string& bytes);
bool write_file(const std::string& path, std::string_view bytes);
bool file_exists(const std::string& path);
// True when both paths name one existing file (same device and inode),
// whatever the spelling of the paths.
bool same_file(const std::string& a, const std::string& b);
// Removes a file; true when it is gone afterwards.
bool remove_file(const std::string& path);

// A fault hook for tests: after the next `bytes` bytes that this thread
// writes to files, every further write fails as on a full disk (the bytes
// that fit are written). A negative value ends the fault.
void fail_writes_after(std::int64_t bytes);
// How many of n bytes the fault hook lets through (n while it is off);
// counts them.
std::size_t writes_allowed(std::size_t n);

}  // namespace platform
