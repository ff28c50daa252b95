/*
 * Writes one fixed run of fields through byte_writer twice, once into a memory stream and once
 * into a byte vector, and checks that both give the same bytes. Python's struct and the get_
 * helpers then read those bytes back. A second test fills a memory stream far beyond its size
 * limit to see which error code error() reports. The number given to the stream-backed writer, 7
 * or 25, is the code error() returns after a failed write.
 */
#include "exports/binary/byte_writer.h"

#include "platform/memstream.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each byte becomes two lower-case hex digits, so the bytes can pass on a command line to
// bytes.fromhex; buf holds two digits and the terminator.
std::string hex(const std::string& bytes) {
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// The sizes give the offsets: u8 at 0, u16 at 1, u32 at 3, i16 at 7, i32 at 9, f64 at 13, the
// three bytes at 21 and the two fill bytes at 24, which is 26 bytes in all.
void write_fields(byte_writer& w) {
    w.u8(0xFE);
    w.u16(0xBEEF);
    w.u32(0xDEADBEEF);
    w.i16(-2);
    w.i32(-100000);
    w.f64(-1.5e-300);
    w.bytes("xyz");
    w.fill(0x20, 2);
}

}  // namespace

// Python's struct reads the fields back as little-endian values.
TEST(ByteWriter, FieldsReadBackByPythonStruct) {
    std::string bytes;
    {
        auto out = platform::open_memory(bytes, "wb");
        byte_writer w(*out, 7);
        write_fields(w);
        // Closing flushes the stream into bytes, so the comparison below sees every field.
        ASSERT_TRUE(out->close());
        EXPECT_EQ(w.error(), 0);
    }
    std::vector<std::uint8_t> block;
    byte_writer b(block);
    write_fields(b);
    EXPECT_EQ(std::string(block.begin(), block.end()), bytes);

    std::string out;
    int rc = testing_support::run_command(
        "/usr/bin/python3 -c \"import struct,sys; v=struct.unpack('<BHIhid3s2s', bytes.fromhex(sys.argv[1])); "
        "print(*v[:5], repr(v[5]), v[6].decode(), repr(v[7].decode()))\" " + hex(bytes) + " 2>&1",
        out);
    ASSERT_EQ(rc, 0) << out;
    // 0xFE is 254, 0xBEEF is 48879 and 0xDEADBEEF is 3735928559; the two fill bytes of 0x20 print
    // as two spaces.
    EXPECT_EQ(out, "254 48879 3735928559 -2 -100000 -1.5e-300 xyz '  '\n");
    EXPECT_EQ(get_u16(block.data() + 1), 0xBEEF);
    EXPECT_EQ(get_u32(block.data() + 3), 0xDEADBEEFu);
    EXPECT_EQ(get_f64(block.data() + 13), -1.5e-300);
}

TEST(ByteWriter, KeepsTheFirstFailure) {
    std::string bytes;
    // Too small even for the stream's own buffer: the failure shows when it
    // flushes, so write more than one buffer.
    auto out = platform::open_memory(bytes, "wb", 10);
    byte_writer w(*out, 25);
    // 2^15 values of four bytes each are 128 KiB against a 10-byte limit, so a flush fails and the
    // writer takes its code 25.
    for (int i = 0; i < (1 << 15); ++i) w.u32(static_cast<std::uint32_t>(i));
    EXPECT_EQ(w.error(), 25);
    // A later failure does not replace the code the writer already holds.
    w.fail(24);
    EXPECT_EQ(w.error(), 25);
    w.clear_error();
    EXPECT_EQ(w.error(), 0);
    // After clear_error the next failure, 24, is the first again, so 7 is dropped.
    w.fail(24);
    w.fail(7);
    EXPECT_EQ(w.error(), 24);
    EXPECT_EQ(bytes.size(), 10u);
}
