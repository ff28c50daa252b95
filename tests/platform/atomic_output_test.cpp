#include "platform/atomic_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "support/test_support.h"

using namespace platform;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

namespace fs = std::filesystem;

// The names in a folder, so that a left-over temporary file shows.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(AtomicOutput, AppearsOnlyOnCommitAndLeavesNothingBehind) {
    const std::string dir = scratch_dir("atomic_commit");
    const std::string out = dir + "/o.txt";
    {
        auto file = atomic_output::create(out, "w");
        ASSERT_TRUE(file);
        file->out().write("a\nb");
        file->out().flush();
        EXPECT_FALSE(fs::exists(out));  // nothing under the name while it is written
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(read_bytes(out), "a\r\nb");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"o.txt"});

    // Dropped, or destroyed without a commit: the old file stays.
    {
        auto file = atomic_output::create(out, "wb");
        file->out().write("new");
        file->discard();
        EXPECT_FALSE(file->commit());
    }
    {
        auto file = atomic_output::create(out, "wb");
        file->out().write(std::string(200000, 'n'));
    }
    EXPECT_EQ(read_bytes(out), "a\r\nb");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"o.txt"});

    // A folder that does not exist, or a folder in place of the file.
    EXPECT_FALSE(atomic_output::create(dir + "/no/o.txt", "wb"));
    EXPECT_FALSE(atomic_output::create(dir, "wb"));
}

TEST(AtomicOutput, ReplacesWhatALinkPointsToAndKeepsPermissions) {
    const std::string dir = scratch_dir("atomic_link");
    write_bytes(dir + "/target.txt", "old");
    fs::permissions(dir + "/target.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("target.txt", dir + "/link.txt");
    fs::create_symlink("later.txt", dir + "/dangling.txt");
    for (const char* name : {"/link.txt", "/dangling.txt"}) {
        auto file = atomic_output::create(dir + name, "wb");
        ASSERT_TRUE(file);
        file->out().write("new");
        ASSERT_TRUE(file->commit());
    }
    EXPECT_TRUE(fs::is_symlink(dir + "/link.txt"));
    EXPECT_TRUE(fs::is_symlink(dir + "/dangling.txt"));
    EXPECT_EQ(read_bytes(dir + "/target.txt"), "new");
    EXPECT_EQ(read_bytes(dir + "/later.txt"), "new");
    EXPECT_EQ(fs::status(dir + "/target.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Every failing write, wherever it falls, leaves the old file as it was;
// the write that fits the whole file is the first to succeed.
TEST(AtomicOutput, AFailedWriteAnywhereKeepsTheOldFile) {
    const std::string dir = scratch_dir("atomic_fault");
    const std::string out = dir + "/o.txt";
    const std::string text = std::string(70000, 'x') + "end";
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{1}, std::int64_t{65535}, std::int64_t{65536},
                           static_cast<std::int64_t>(text.size()) - 1, static_cast<std::int64_t>(text.size())}) {
        SCOPED_TRACE(n);
        write_bytes(out, "old");
        auto file = atomic_output::create(out, "wb");
        ASSERT_TRUE(file);
        fail_writes_after(n);
        file->out().write(text);
        const bool committed = file->commit();
        fail_writes_after(-1);
        EXPECT_EQ(committed, n == static_cast<std::int64_t>(text.size()));
        EXPECT_EQ(read_bytes(out), committed ? text : "old");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"o.txt"});
    }
}

// A device is written in place: it cannot be replaced, and a full one is a
// failure.
TEST(AtomicOutput, DevicesAreWrittenDirectly) {
    auto null = atomic_output::create("/dev/null", "wb");
    ASSERT_TRUE(null);
    null->out().write("x");
    EXPECT_TRUE(null->commit());
    auto full = atomic_output::create("/dev/full", "wb");
    ASSERT_TRUE(full);
    full->out().write("x");
    EXPECT_FALSE(full->commit());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
