/*
 * Out-of-line byte_writer parts: stream writes that record write_code on failure, filling, and
 * decoding a little-endian double.
 */
#include "exports/binary/byte_writer.h"

#include <cstring>

#include "platform/stream.h"

byte_writer::byte_writer(platform::stream& out, int write_code) : out_(&out), write_code_(write_code) {}

byte_writer::byte_writer(std::vector<std::uint8_t>& block) : block_(&block) {}

void byte_writer::write_out(const void* data, std::size_t n) {
    out_->write(std::string_view(static_cast<const char*>(data), n));
    if (out_->failed()) fail(write_code_);
}

void byte_writer::fill(std::uint8_t v, std::size_t n) {
    if (block_ != nullptr) {
        block_->insert(block_->end(), n, v);
        return;
    }
    // Byte by byte through bytes, so a stream failure still reaches fail.
    for (std::size_t i = 0; i < n; ++i) bytes(&v, 1);
}

double get_f64(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    // p[7] ends highest: bytes 00×6, F0, 3F give 0x3FF0000000000000, 1.0.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
