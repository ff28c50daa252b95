/*
 * Compares open_memory, a stream over a caller's std::string, with the file stream on reads in
 * both modes. It then checks unget, and writes that reach the string on flush and close. It also
 * covers append mode, a capacity that fails like a full disk, and refused modes.
 */
#include "platform/memstream.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// Takes the bytes by value so the stream works on its own copy, and reads until end_of_file.
std::string read_all(std::string bytes, const char* mode) {
    auto in = open_memory(bytes, mode);
    EXPECT_TRUE(in);
    std::string s;
    if (!in) return s;
    for (int c; (c = in->get()) != end_of_file;) s += static_cast<char>(c);
    return s;
}

constexpr std::size_t buffer = 1 << 16;  // the stream's buffers

}  // namespace

// The file stream is the reference: the same bytes read the same, in both
// modes, with line ends and high bytes around the buffer ends.
TEST(MemoryStream, ReadsAsTheFileStreamsDo) {
    std::string path = testing_support::scratch_dir("memstream") + "/t.bin";
    // x fills all but one byte of the first buffer, so the pieces after it straddle the buffer
    // end.
    const std::string x(buffer - 1, 'x');
    const std::string pieces[] = {"\r\n", "\r", "\n", std::string("\x84\xff\x00", 3), "a"};
    std::vector<std::string> inputs = {"", "\r", "a\r\nb", x + "\r\ny", x + "\ry", x + "\r", x + x + "z\r\n"};
    for (const auto& p : pieces)
        for (const auto& q : pieces) inputs.push_back(x + p + q);
    for (const auto& bytes : inputs) {
        testing_support::write_bytes(path, bytes);
        for (const char* mode : {"r", "rb"}) {
            SCOPED_TRACE(std::string(mode) + ", " + std::to_string(bytes.size()) + " bytes");
            auto file = platform::stream::open(path, mode);
            ASSERT_TRUE(file);
            std::string expected;
            for (int c; (c = file->get()) != end_of_file;) expected += static_cast<char>(c);
            EXPECT_EQ(read_all(bytes, mode), expected);
        }
    }
    // A lone \r at the end stays in text mode, while \r\n becomes \n.
    EXPECT_EQ(read_all("a\r\nb\r", "r"), "a\nb\r");
}

TEST(MemoryStream, UngetGivesTheCharacterBack) {
    std::string bytes = "ab";
    auto in = open_memory(bytes, "rb");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->get(), 'a');
    in->unget('a');
    EXPECT_EQ(in->get(), 'a');
    EXPECT_EQ(in->get(), 'b');
    EXPECT_EQ(in->get(), end_of_file);
    EXPECT_EQ(in->get(), end_of_file);
}

TEST(MemoryStream, WritesReachTheBytesOnFlushAndClose) {
    std::string bytes = "old";
    auto out = open_memory(bytes, "w");
    ASSERT_TRUE(out);
    EXPECT_EQ(bytes, "");  // "w" starts anew
    out->write("a\nb");
    out->put('\n');
    EXPECT_TRUE(out->flush());
    // Mode "w" is text mode, so each \n is written as \r\n.
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    std::string big(3 * buffer + 5, 'z');
    // More than three buffers' worth, all of which reaches the string by close.
    out->write(big);
    EXPECT_TRUE(out->close());
    EXPECT_EQ(bytes, "a\r\nb\r\n" + big);
    // After closing nothing more is written and the failure shows.
    out->write("late");
    EXPECT_TRUE(out->failed());
    EXPECT_EQ(bytes.size(), 6 + big.size());

    // In "ab" the \n stays as is, and the old contents remain ahead of the new.
    auto app = open_memory(bytes = "head\n", "ab");
    app->write("tail\n");
    EXPECT_TRUE(app->close());
    EXPECT_EQ(bytes, "head\ntail\n");
}

TEST(MemoryStream, CapacityFailsLikeAFullDisk) {
    // Nothing fits, then a part of one buffer, then one byte past a full buffer.
    for (std::size_t capacity : {std::size_t(0), std::size_t(3), buffer + 1}) {
        SCOPED_TRACE(capacity);
        std::string bytes;
        auto out = open_memory(bytes, "wb", capacity);
        ASSERT_TRUE(out);
        std::string data(2 * buffer, 'q');
        out->write(data);
        EXPECT_FALSE(out->close());
        EXPECT_TRUE(out->failed());
        EXPECT_TRUE(out->out_of_space());
        // The string keeps exactly the first capacity bytes.
        EXPECT_EQ(bytes, data.substr(0, capacity));
    }
    std::string bytes;
    // Filling the capacity exactly is not a failure.
    auto exact = open_memory(bytes, "wb", 4);
    exact->write("abcd");
    EXPECT_TRUE(exact->close());
    EXPECT_EQ(bytes, "abcd");
}

TEST(MemoryStream, RefusesModesItCannotServe) {
    std::string bytes = "x";
    for (const char* mode : {"", "r+", "w+b", "q"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(open_memory(bytes, mode), nullptr);
    }
    EXPECT_EQ(open_memory(bytes, nullptr), nullptr);
    EXPECT_EQ(bytes, "x");
    // A reading stream takes no writes.
    auto in = open_memory(bytes, "r");
    // put on a reading stream marks it failed and leaves the bytes alone.
    in->put('y');
    EXPECT_TRUE(in->failed());
    EXPECT_EQ(bytes, "x");
}
