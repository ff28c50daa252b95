/*
 * Tests the platform stream layer against real scratch files. It covers text mode turning CR LF
 * into LF on reading and LF into CR LF on writing, and binary mode passing every byte through. It
 * also covers buffering across 64 KiB boundaries, a simulated full disk, one-character unget,
 * marks and seeks, refusal of inputs that never end, and a guard that stops reading at a NUL or a
 * limit. The two helpers run one whole read or write pass, so each test compares a mode's result
 * with the raw bytes that testing_support reads or writes.
 */
#include "platform/stream.h"
#include "platform/memstream.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>

using namespace platform;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

// Collects every character get() yields until end_of_file. A failed open records a test failure
// and returns an empty string, so the caller's comparison fails instead of crashing.
std::string read_all(const std::string& path, const char* mode) {
    auto in = stream::open(path, mode);
    EXPECT_TRUE(in);
    std::string s;
    if (!in) return s;
    // get() returns an int so that end_of_file stays apart from every byte value, and a byte such
    // as 0xff is narrowed to char only after that check.
    for (int c; (c = in->get()) != end_of_file;) s += static_cast<char>(c);
    return s;
}

// Returns the raw bytes on disk after one write, which is what the write tests compare, or an
// empty string when the open fails.
std::string written(const std::string& path, const char* mode, std::string_view text) {
    auto out = stream::open(path, mode);
    EXPECT_TRUE(out);
    if (!out) return {};
    out->write(text);
    // The stream buffers its output, so close() must succeed before read_bytes can see everything
    // that was written.
    EXPECT_TRUE(out->close());
    return read_bytes(path);
}

// The boundary cases below are sized from this value (65536 bytes), so they stop landing on buffer
// edges if the stream's buffer size differs.
constexpr std::size_t buffer = 1 << 16;  // the stream's read buffer

}  // namespace

TEST(Stream, TextModeReadsCrLfAsLfAndKeepsLoneCr) {
    // With 65535 x's the next byte is the last of the first buffer: in x + "\r\ny" the CR is byte
    // 65535 and its LF starts the second buffer.
    const std::string x(buffer - 1, 'x');
    struct {
        const char* name;
        std::string bytes, text;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"LF alone", "a\nb", "a\nb"},
        {"lone CR", "a\rb", "a\rb"},
        {"CR at the end", "a\r", "a\r"},
        {"CR CR LF", "\r\r\n", "\r\n"},
        {"high bytes and NUL", std::string("\x84\xff\x00\r\n", 5), std::string("\x84\xff\x00\n", 4)},
        {"CR LF across the buffer end", x + "\r\ny", x + "\ny"},
        {"lone CR at the buffer end", x + "\ry", x + "\ry"},
        {"CR as the last byte of a full buffer", x + "\r", x + "\r"},
        {"CR LF across the second buffer end", x + x + "z\r\n", x + x + "z\n"},
    };
    std::string path = scratch_dir("stream_text") + "/t.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path, c.bytes);
        // Only a CR directly followed by LF collapses, so "CR CR LF" keeps its first CR and reads
        // as "\r\n". Binary mode must return the bytes unchanged.
        EXPECT_EQ(read_all(path, "r"), c.text);
        EXPECT_EQ(read_all(path, "rb"), c.bytes);
    }
}

TEST(Stream, TextModeWritesLfAsCrLfAndBinaryPassesBytes) {
    std::string path = scratch_dir("stream_write") + "/w.txt";
    EXPECT_EQ(written(path, "w", "a\nb\n"), "a\r\nb\r\n");
    // Only the LF is expanded and a CR already in front of it is left alone, so "a\r\n" becomes
    // "a\r\r\n".
    EXPECT_EQ(written(path, "w", "a\r\n"), "a\r\r\n");
    EXPECT_EQ(written(path, "wb", "a\nb\r\n\x84"), "a\nb\r\n\x84");
    // "w+b" is binary as well, so a NUL and an LF pass through untouched.
    EXPECT_EQ(written(path, "w+b", std::string("\0\n", 2)), std::string("\0\n", 2));

    // Past the write buffer, in both modes.
    std::string big(3 * buffer + 17, 'q');
    // Every 1000th byte is an LF, so text mode adds one byte per line end and the expected output
    // is longer than the 3 * 65536 + 17 input bytes.
    for (std::size_t i = 0; i < big.size(); i += 1000) big[i] = '\n';
    std::string expanded;
    for (char c : big) expanded += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(written(path, "wb", big), big);
    EXPECT_EQ(written(path, "w", big), expanded);

    auto out = stream::open(path, "w");
    ASSERT_TRUE(out);
    // put() and write() feed the same output in order: x, LF, y reach the file as x CR LF y.
    out->put('x');
    out->put('\n');
    out->write("y");
    EXPECT_TRUE(out->text_mode());
    EXPECT_TRUE(out->close());
    EXPECT_FALSE(out->failed());
    EXPECT_EQ(read_bytes(path), "x\r\ny");

    // "a" appends.
    written(path, "wb", "one\n");
    // Appending in text mode leaves the binary "one\n" as it is and expands only the LF written
    // now.
    auto app = stream::open(path, "a");
    ASSERT_TRUE(app);
    app->write("two\n");
    EXPECT_TRUE(app->close());
    EXPECT_EQ(read_bytes(path), "one\ntwo\r\n");
}

// Line ends at every place within and across the eight bytes the text
// mode looks at together, lone and in runs, in pieces of every size: each
// reaches the file as CR LF, the other bytes as they are.
TEST(Stream, TextModeWritesDenseLineEndsInPiecesOfAnySize) {
    const std::string path = scratch_dir("stream_dense") + "/w.txt";
    std::string text;
    // Builds runs of 0 to 22 letters and 1 to 3 LFs, with a lone CR every 7th step and the byte
    // 0x8a every 11th, until past two buffers plus 100 bytes.
    for (std::size_t i = 0; text.size() < 2 * buffer + 100; ++i) {
        text.append(i % 23, static_cast<char>('a' + i % 26));
        text.append(1 + i % 3, '\n');
        if (i % 7 == 0) text += '\r';
        if (i % 11 == 0) text += '\x8a';
    }
    std::string expanded;
    for (char c : text) expanded += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Pieces of 1, 5, 8 and 61 bytes cut the line ends at every offset, half a buffer plus 3
    // crosses buffer ends at shifting places, and the last size is one single write.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{8}, std::size_t{61}, buffer / 2 + 3,
                              text.size()}) {
        SCOPED_TRACE(piece);
        auto out = stream::open(path, "w");
        ASSERT_TRUE(out);
        // substr clamps the last piece to whatever is left of the text.
        for (std::size_t at = 0; at < text.size(); at += piece) out->write(std::string_view(text).substr(at, piece));
        ASSERT_TRUE(out->close());
        EXPECT_EQ(read_bytes(path), expanded);
    }
}

// A piece larger than the write buffer goes to the file past it, after
// what the buffer holds, and a full disk stops it as it stops the buffer.
TEST(Stream, LargePiecesFollowWhatIsBufferedAndFailOnAFullDisk) {
    const std::string path = scratch_dir("stream_large") + "/w.bin";
    // At 3 * 65536 + 5 bytes the piece is larger than the write buffer, and its final LF shows
    // that binary mode does not expand it.
    std::string large(3 * buffer + 5, 'L');
    large.back() = '\n';
    auto out = stream::open(path, "wb");
    ASSERT_TRUE(out);
    // "head" is still buffered when the large piece arrives, so the expected file shows it
    // reaching the file first.
    out->write("head");
    out->write(large);
    out->write("tail");
    out->write(large);
    ASSERT_TRUE(out->close());
    EXPECT_EQ(read_bytes(path), "head" + large + "tail" + large);

    auto full = stream::open(path, "wb");
    ASSERT_TRUE(full);
    full->write("head");
    // The file ends up holding 100 bytes: head's 4 and the first 96 of the large piece. The
    // setting goes back to -1 before the checks so that only the stream's own state is judged.
    fail_writes_after(100);
    full->write(large);
    fail_writes_after(-1);
    EXPECT_TRUE(full->failed());
    EXPECT_TRUE(full->out_of_space());
    // Once a write has failed, close() reports failure as well.
    EXPECT_FALSE(full->close());
    EXPECT_EQ(read_bytes(path), "head" + large.substr(0, 96));
}

TEST(Stream, UngetGivesBackOneCharacter) {
    std::string path = scratch_dir("stream_unget") + "/u.txt";
    write_bytes(path, "a\r\nb");
    auto in = stream::open(path, "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->get(), 'a');
    // After a CR LF, unget gives back the one LF the reader saw, not the two bytes in the file.
    in->unget('a');
    EXPECT_EQ(in->get(), 'a');
    EXPECT_EQ(in->get(), '\n');
    in->unget('\n');
    EXPECT_EQ(in->get(), '\n');
    EXPECT_EQ(in->get(), 'b');
    EXPECT_EQ(in->get(), end_of_file);
    // A character given back after end_of_file is still returned once, and then the end comes
    // again.
    in->unget('z');
    EXPECT_EQ(in->get(), 'z');
    EXPECT_EQ(in->get(), end_of_file);
}

TEST(Stream, ReportsFilesThatCannotBeOpenedOrWritten) {
    std::string dir = scratch_dir("stream_fail");
    EXPECT_FALSE(stream::open(dir + "/missing.txt", "r"));
    EXPECT_FALSE(stream::open(dir, "r"));  // a folder
    EXPECT_FALSE(stream::open(dir + "/no/such/file", "w"));
    EXPECT_FALSE(stream::open("", "r"));
    // An unknown mode and a null mode are both refused, with no file involved.
    EXPECT_FALSE(stream::open(dir + "/x", "q"));
    EXPECT_FALSE(stream::open(dir + "/x", nullptr));

    // Only where /dev/full exists: every write there fails for lack of room, which out_of_space
    // must report.
    if (std::filesystem::exists("/dev/full")) {
        auto full = stream::open("/dev/full", "wb");
        ASSERT_TRUE(full);
        full->write("data");
        EXPECT_FALSE(full->close());
        EXPECT_TRUE(full->failed());
        EXPECT_TRUE(full->out_of_space());
    }
    // A write that fails for another reason is no lack of room.
    write_file(dir + "/read_only.txt", "x");
    auto reading = stream::open(dir + "/read_only.txt", "r");
    ASSERT_TRUE(reading);
    reading->write("data");
    // A stream opened with "r" cannot write, so flush() fails, but out_of_space stays false.
    EXPECT_FALSE(reading->flush());
    EXPECT_TRUE(reading->failed());
    EXPECT_FALSE(reading->out_of_space());
}

TEST(Stream, WholeFileHelpers) {
    std::string dir = scratch_dir("stream_helpers");
    std::string a = dir + "/a.txt";
    EXPECT_TRUE(write_file(a, std::string("x\r\n\0", 4)));
    std::string bytes;
    // write_file and read_file keep CR LF and NUL exactly as they are.
    EXPECT_TRUE(read_file(a, bytes));
    EXPECT_EQ(bytes, std::string("x\r\n\0", 4));
    EXPECT_FALSE(read_file(dir + "/missing", bytes));
    // A failed read_file leaves the output string empty.
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(file_exists(a));
    EXPECT_TRUE(same_file(a, dir + "/./a.txt"));
    std::filesystem::create_hard_link(a, dir + "/link.txt");
    EXPECT_TRUE(same_file(a, dir + "/link.txt"));
    write_bytes(dir + "/b.txt", std::string("x\r\n\0", 4));
    // same_file compares which file a path names, not its contents: b.txt holds the same bytes and
    // is still another file.
    EXPECT_FALSE(same_file(a, dir + "/b.txt"));
    EXPECT_FALSE(same_file(a, dir + "/missing"));

    EXPECT_TRUE(remove_file(a));
    EXPECT_FALSE(file_exists(a));
    // Removing a file that is already gone still counts as success.
    EXPECT_TRUE(remove_file(a));  // already gone
}

TEST(Stream, GoesBackToAMarkAcrossBuffersAndGivenBackCharacters) {
    const std::string dir = scratch_dir("stream-mark");
    // The mark falls after a CR LF and a buffer's length into the file.
    std::string text = std::string(buffer + 5, 'h') + "DATA=\r\n1 2 \r\n" + std::string(buffer * 2, '3') + ";";
    write_bytes(dir + "/t.zt", text);
    std::string bytes = text;
    for (bool in_memory : {false, true}) {
        // The same checks run against a file and against an in-memory stream over identical bytes.
        auto in = in_memory ? open_memory(bytes, "r") : stream::open(dir + "/t.zt", "r");
        ASSERT_TRUE(in);
        std::string head;
        for (int c; (c = in->get()) != '\n';) head += static_cast<char>(c);
        // A character is taken and given back before mark(), so the mark must treat the given-back
        // '1' as not yet read, and the seek must yield it again.
        const int given_back = in->get();
        in->unget(given_back);
        const stream::read_mark m = in->mark();
        std::string first, again;
        for (int c; (c = in->get()) != end_of_file;) first += static_cast<char>(c);
        ASSERT_TRUE(in->seek(m)) << in_memory;
        for (int c; (c = in->get()) != end_of_file;) again += static_cast<char>(c);
        // The CR LF after "1 2 " reads as one LF in both passes.
        EXPECT_EQ(first, "1 2 \n" + std::string(buffer * 2, '3') + ";") << in_memory;
        EXPECT_EQ(again, first) << in_memory;
    }
}

// An input that is not a file or a FIFO is refused when it is opened for
// reading; a FIFO without a writer opens at once and reads as empty.
TEST(Stream, InputsThatNeverEndAreRefusedOrEndAtOnce) {
    // Devices that never end are refused when opened for reading.
    EXPECT_FALSE(stream::open("/dev/zero", "r"));
    EXPECT_FALSE(stream::open("/dev/null", "rb"));
    const std::string dir = scratch_dir("stream_inputs");
    EXPECT_FALSE(stream::open(dir, "r"));
    const std::string fifo = dir + "/fifo";
    // Creates the FIFO with owner-only read and write permission; it has no writer, so the read
    // that follows ends at once.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto in = stream::open(fifo, "r");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->get(), end_of_file);
    // Closes the reader so that the FIFO has none when it is opened for writing.
    in.reset();
    // Writing to a FIFO that no one reads fails rather than waiting.
    EXPECT_FALSE(stream::open(fifo, "wb"));
    // Devices can still be written.
    EXPECT_TRUE(stream::open("/dev/null", "wb"));
}

// Under the guard the reading ends at a NUL byte or past the limit, and
// gives the rest back once the guard ends.
TEST(Stream, GuardEndsAtANulOrPastTheLimit) {
    const std::string path = scratch_dir("stream_guard") + "/g.txt";
    const std::string big(3 * buffer, 'b');
    struct guard_case {
        const char* name;
        std::string bytes;
        std::int64_t limit;
        std::string guarded;  // what reads under the guard
        bool tripped;
    };
    const guard_case cases[] = {
        {"no NUL", "abc", 100, "abc", false},
        {"NUL first", std::string("\0abc", 4), 100, "", true},
        {"NUL inside", std::string("ab\0c", 4), 100, "ab", true},
        {"NUL in a later buffer", big + std::string("\0z", 2), INT64_MAX, big, true},
        {"past the limit", big, 10, std::string(buffer, 'b'), true},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path, c.bytes);
        auto in = stream::open(path, "rb");
        ASSERT_TRUE(in);
        in->guard(c.limit);
        std::string got;
        for (int ch; (ch = in->get()) != end_of_file;) got += static_cast<char>(ch);
        // Checking the sizes first, then comparing with EXPECT_TRUE, keeps a failure from printing
        // strings of up to 196608 characters.
        EXPECT_EQ(got.size(), c.guarded.size());
        EXPECT_TRUE(got == c.guarded);
        EXPECT_EQ(in->guard_tripped(), c.tripped);
        in->end_guard();
        // After end_guard the reading goes on from the stopping point, so guarded and later bytes
        // together give the whole file.
        for (int ch; (ch = in->get()) != end_of_file;) got += static_cast<char>(ch);
        EXPECT_TRUE(got == c.bytes);
    }
    // A NUL after what the guarded reader takes does not trip it.
    write_bytes(path, std::string("DATA=\0", 6));
    auto in = stream::open(path, "rb");
    in->guard(100);
    // The NUL already sits in the buffer but is never handed out, so the guard does not trip.
    for (char want : std::string("DATA=")) EXPECT_EQ(in->get(), want);
    EXPECT_FALSE(in->guard_tripped());
    in->end_guard();
    // Once the guard ends, the NUL comes out as the value 0.
    EXPECT_EQ(in->get(), 0);
}
