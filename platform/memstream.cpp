/*
 * Runs a stream over a caller's std::string instead of a descriptor, so fd_ is -1. Reading copies
 * the string into the read buffer one chunk at a time. Writing adds the write buffer to the
 * string's end, up to a capacity in bytes.
 */
#include "platform/memstream.h"

#include <algorithm>
#include <cstring>

namespace platform {

stream_ptr open_memory(std::string& bytes, const char* mode, std::size_t capacity) {
    if (mode == nullptr || *mode == '\0') return nullptr;
    // A mode without 'b' opens a text stream. '+' is refused, so every stream either reads or
    // writes, never both.
    bool text = std::strchr(mode, 'b') == nullptr;
    if (std::strchr(mode, '+') != nullptr) return nullptr;
    switch (mode[0]) {
    case 'r':
        return stream_ptr(new stream(bytes, text, false, capacity));
    case 'w':
        // 'w' empties the string, while 'a' keeps it and writes after its end.
        bytes.clear();
        return stream_ptr(new stream(bytes, text, true, capacity));
    case 'a':
        return stream_ptr(new stream(bytes, text, true, capacity));
    default:
        return nullptr;
    }
}

stream::stream(std::string& bytes, bool text, bool writable, std::size_t capacity)
    : fd_(-1), text_(text), writable_(writable),
      rbuf_(writable ? nullptr : new unsigned char[rbuf_size]),
      wbuf_(writable ? new char[wbuf_size] : nullptr),
      memory_(&bytes), memory_capacity_(capacity) {}

bool stream::fill_memory() {
    // Once eof_ is set, it stays set, even if the string grows later.
    if (eof_ || writable_ || memory_pos_ >= memory_->size()) {
        eof_ = true;
        return false;
    }
    // At most rbuf_size bytes are copied each time; when fewer remain, only those are copied.
    std::size_t n = std::min(rbuf_size, memory_->size() - memory_pos_);
    std::memcpy(rbuf_.get(), memory_->data() + memory_pos_, n);
    memory_pos_ += n;
    rpos_ = 0;
    rend_ = n;
    return true;
}

bool stream::flush_memory() {
    // With capacity 100, a string of 90 bytes and 25 bytes buffered, room is 10. Those 10 are
    // appended, and the stream fails as out of space.
    std::size_t room = memory_->size() < memory_capacity_ ? memory_capacity_ - memory_->size() : 0;
    std::size_t n = std::min(room, wpos_);
    memory_->append(wbuf_.get(), n);
    if (n < wpos_) failed_ = out_of_space_ = true;  // as a full disk
    // The buffer is emptied even when its bytes did not fit, so the rest are dropped. failed_
    // stays set, so later flushes also answer false.
    wpos_ = 0;
    return !failed_;
}

}  // namespace platform
