// The one way binary records are written: fields one by one in
// little-endian order, to a stream or to a block of bytes in memory that
// its owner writes out (the file libraries write blocks at offsets), with
// the first failure remembered so that a file that lost bytes is never
// reported as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {
class stream;
}

class byte_writer {
public:
    // To a stream; a failed write of the stream is remembered as
    // write_code.
    byte_writer(platform::stream& out, int write_code);
    // Appending to block.
    explicit byte_writer(std::vector<std::uint8_t>& block);
    // Refers to its target: neither copied nor moved with an owner.
    byte_writer(const byte_writer&) = delete;
    byte_writer& operator=(const byte_writer&) = delete;

    // The fields are written inline: records of a few bytes each, millions
    // of them, are put together in blocks.
    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
        bytes(b, sizeof b);
    }
    void u32(std::uint32_t v) {
        std::uint8_t b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
        bytes(b, sizeof b);
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v) {  // IEEE 754 binary64
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
        bytes(b, sizeof b);
    }
    void bytes(const void* data, std::size_t n) {
        if (block_ == nullptr) {
            write_out(data, n);
            return;
        }
        const auto* p = static_cast<const std::uint8_t*>(data);
        if (n <= 8) {
            for (std::size_t i = 0; i < n; ++i) block_->push_back(p[i]);
        } else {
            block_->insert(block_->end(), p, p + n);
        }
    }
    void bytes(std::string_view s) { bytes(s.data(), s.size()); }
    // n bytes of v.
    void fill(std::uint8_t v, std::size_t n);

    // Remembers code unless a failure is remembered already.
    void fail(int code) {
        if (error_ == 0) error_ = code;
    }
    // The first failure, 0 when there was none.
    int error() const { return error_; }
    // Forgets the failure, for a new file.
    void clear_error() { error_ = 0; }

private:
    void write_out(const void* data, std::size_t n);

    platform::stream* out_ = nullptr;
    std::vector<std::uint8_t>* block_ = nullptr;
    int write_code_ = 0;
    int error_ = 0;
};

// The little-endian fields of bytes read back.
inline std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get_u32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
double get_f64(const std::uint8_t* p);
