#include "platform/atomic_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/paths.h"
#include "support/failure_support.h"
#include "support/test_support.h"

using namespace platform;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

namespace fs = std::filesystem;

using testing_support::names_in;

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

namespace {

using testing_support::file_state;
using testing_support::state_of;

// True when the folder's file system makes unnamed files (O_TMPFILE).
bool offers_unnamed_files(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The number of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

// A writer killed before its commit leaves the old output whole; where the
// file system makes unnamed files it leaves nothing else either, and
// elsewhere the next write to the output removes what it left.
TEST(AtomicOutput, AKilledWriterLeavesTheOldFileAndNoTemporaryFile) {
    const std::string dir = scratch_dir("atomic_killed");
    const std::string out = dir + "/o.txt";
    write_bytes(out, "old");
    const file_state before = state_of(out);
    const pid_t writer = ::fork();
    if (writer == 0) {
        auto file = atomic_output::create(out, "wb");
        if (!file) ::_exit(1);
        file->out().write(std::string(1 << 20, 'x'));
        file->out().flush();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (offers_unnamed_files(dir)) {
        EXPECT_EQ(state_of(out), before);
    } else {
        EXPECT_EQ(names_in(dir).size(), 2u);
    }
    EXPECT_EQ(read_bytes(out), "old");
    auto file = atomic_output::create(out, "wb");
    ASSERT_TRUE(file);
    file->out().write("new");
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"o.txt"});
}

// While a file is written, its folder shows nothing new where the file
// system makes unnamed files; elsewhere only a hidden name.
TEST(AtomicOutput, TheTemporaryFileIsUnnamedWhereTheFileSystemOffersIt) {
    const std::string dir = scratch_dir("atomic_unnamed");
    const std::string out = dir + "/o.txt";
    write_bytes(out, "old");
    auto file = atomic_output::create(out, "wb");
    ASSERT_TRUE(file);
    file->out().write("new");
    file->out().flush();
    const std::vector<std::string> names = names_in(dir);
    if (offers_unnamed_files(dir)) {
        EXPECT_EQ(names, std::vector<std::string>{"o.txt"});
    } else {
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].front(), '.');
    }
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read_bytes(out), "new");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"o.txt"});
    // A new output takes its name at the commit only.
    auto fresh = atomic_output::create(dir + "/fresh.txt", "w");
    ASSERT_TRUE(fresh);
    fresh->out().write("a\n");
    EXPECT_FALSE(fs::exists(dir + "/fresh.txt"));
    ASSERT_TRUE(fresh->seal());
    EXPECT_EQ(read_bytes(fresh->written_path()), "a\r\n");
    ASSERT_TRUE(fresh->commit());
    EXPECT_EQ(read_bytes(dir + "/fresh.txt"), "a\r\n");
}

// Hidden temporary files of the output whose writers are gone are removed;
// those of a live writer, of other outputs and other hidden files stay.
TEST(AtomicOutput, RemovesTheTemporaryFilesOfWritersThatAreGone) {
    const std::string dir = scratch_dir("atomic_dead");
    const std::string out = dir + "/o.txt";
    const std::string dead = std::to_string(ended_process());
    const std::string live = std::to_string(::getppid());
    const std::vector<std::string> kept = {".o.txt." + live + "-0.tmp", ".o.txt.1." + dead + "-0.tmp",
                                           ".o.txt.x-1.tmp", ".other.txt." + dead + "-0.tmp", ".o.txt." + dead};
    for (const std::string& name : kept) write_bytes(dir + "/" + name, "kept");
    write_bytes(dir + "/.o.txt." + dead + "-0.tmp", "gone");
    write_bytes(dir + "/.o.txt." + dead + "-17.tmp", "gone");
    auto file = atomic_output::create(out, "wb");
    ASSERT_TRUE(file);
    file->out().write("new");
    ASSERT_TRUE(file->commit());
    std::vector<std::string> expected = kept;
    expected.push_back("o.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
}

// An old file the writer could not write is not replaced, though the folder
// lets it rename: the output cannot be created, and the file keeps its
// bytes, owner, permissions and links. A writer that may write it (root
// here) replaces it and the replacement keeps the owner and permissions.
TEST(AtomicOutput, AFileTheWriterCouldNotWriteIsNotReplaced) {
    const std::string dir = testing_support::shared_scratch_dir("atomic_readonly");
    const std::string out = dir + "/o.txt";
    write_bytes(out, "old");
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    auto attempt = [&] {
        auto file = atomic_output::create(out, "wb");
        if (!file) return 1;
        file->out().write("new");
        return file->commit() ? 0 : 2;
    };
    if (::geteuid() != 0) {
        // Not root: the writer's own file, which its permissions refuse.
        const file_state before = state_of(out);
        EXPECT_EQ(attempt(), 1);
        EXPECT_EQ(state_of(out), before);
        return;
    }
    ASSERT_EQ(::chown(out.c_str(), testing_support::other_owner, testing_support::other_owner), 0);
    const file_state before = state_of(out);
    EXPECT_EQ(testing_support::run_as(testing_support::plain_user, attempt), 1);
    EXPECT_EQ(state_of(out), before);
    // The same writer may replace a file it may write.
    ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
    EXPECT_EQ(testing_support::run_as(testing_support::plain_user, attempt), 0);
    EXPECT_EQ(read_bytes(out), "new");
    // Root may write the read-only file: it is replaced, owner and
    // permissions kept.
    write_bytes(out, "old");
    ASSERT_EQ(::chown(out.c_str(), testing_support::other_owner, testing_support::other_owner), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    EXPECT_EQ(attempt(), 0);
    file_state after = state_of(out);
    EXPECT_EQ(after.bytes, "new");
    EXPECT_EQ(after.owner, testing_support::other_owner);
    EXPECT_EQ(after.mode, 0444u);
    EXPECT_EQ(after.folder, std::vector<std::string>{"o.txt"});
}

// An output that is or links to a pipe or a socket is written where it is:
// /dev/stdout and /proc/self/fd/1 on a pipe or socket take the bytes.
TEST(AtomicOutput, PipesAndSocketsBehindStandardOutputAreWrittenDirectly) {
    for (const char* path : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        for (const bool socket : {false, true}) {
            SCOPED_TRACE(std::string(path) + (socket ? " on a socket" : " on a pipe"));
            int ends[2];
            ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                ::dup2(ends[1], 1);
                ::close(ends[0]);
                auto file = atomic_output::create(path, "w");
                if (!file) ::_exit(1);
                file->out().write("line\n");
                ::_exit(file->commit() ? 0 : 2);
            }
            ::close(ends[1]);
            std::string got;
            char buf[64];
            for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
            ::close(ends[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(got, "line\r\n");
        }
    }
}

// A name longer than the folder takes cannot be created.
TEST(AtomicOutput, ANameTooLongForItsFolderIsRefused) {
    const std::string dir = scratch_dir("atomic_long");
    EXPECT_FALSE(atomic_output::create(dir + "/" + std::string(1000, 'n'), "wb"));
    EXPECT_TRUE(names_in(dir).empty());
    auto longest = atomic_output::create(dir + "/" + std::string(255, 'n'), "wb");
    ASSERT_TRUE(longest);
    EXPECT_TRUE(longest->commit());
    EXPECT_EQ(names_in(dir), std::vector<std::string>{std::string(255, 'n')});
}

// A path that names a folder is no output, though its canonical form
// ("out/x.dbf/" is "out/x.dbf") would name a file: nothing is made, and
// the file by that name, or the folder, stays as it was.
TEST(AtomicOutput, APathThatNamesAFolderIsRefused) {
    const std::string dir = scratch_dir("atomic_folder");
    std::filesystem::create_directory(dir + "/sub");
    write_bytes(dir + "/kept.txt", "kept");
    for (const std::string& path : {dir + "/x.dbf/", dir + "/x.dbf/.", dir + "/x.dbf/..", dir + "/kept.txt/",
                                    dir + "/kept.txt/.", dir + "/sub/", dir + "/sub/.", dir + "/sub//", dir + "/"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(names_folder(path));
        EXPECT_FALSE(atomic_output::create(path, "wb"));
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"kept.txt", "sub"}));
        EXPECT_TRUE(names_in(dir + "/sub").empty());
        EXPECT_EQ(read_bytes(dir + "/kept.txt"), "kept");
    }
    for (const char* file : {"x.dbf", "./x.dbf", "sub/..x", "sub/.x"}) EXPECT_FALSE(names_folder(file)) << file;
}

// The files of a set: all of them in place (and the one to remove gone),
// or, after a failed write or rename anywhere, every file as it was and no
// hidden file left beside them.
TEST(AtomicOutputSet, AllTakeTheirPlacesOrNone) {
    const std::string dir = scratch_dir("atomic_set");
    const std::string a = dir + "/a.txt", b = dir + "/b.txt", c = dir + "/c.txt";
    auto fill = [&](atomic_output_set& set) {
        for (const std::string& path : {a, b}) {
            auto file = atomic_output::create(path, "wb");
            ASSERT_TRUE(file);
            file->out().write("new " + path.substr(path.size() - 5));
            set.add(std::move(file));
        }
        set.remove(c);
    };
    auto as_before = [&](const char* what) {
        EXPECT_EQ(read_bytes(a), "old a") << what;
        EXPECT_FALSE(fs::exists(b)) << what;
        EXPECT_EQ(read_bytes(c), "old c") << what;
    };
    write_bytes(a, "old a");
    write_bytes(c, "old c");

    // A write that fails in the second file: the first, written whole,
    // stays out of place too.
    for (std::int64_t n : {0, 5, 9, 13}) {
        SCOPED_TRACE(n);
        atomic_output_set set;
        fill(set);
        fail_writes_after(n);
        const bool committed = set.commit();
        fail_writes_after(-1);
        EXPECT_FALSE(committed);
        as_before("a failed write");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.txt", "c.txt"}));
    }

    // A rename that fails (a folder has taken b's name since it was
    // created): a, renamed before it, is put back.
    {
        atomic_output_set set;
        fill(set);
        fs::create_directories(b + "/inside");
        EXPECT_FALSE(set.commit());
        EXPECT_EQ(read_bytes(a), "old a");
        EXPECT_TRUE(fs::is_directory(b + "/inside"));
        EXPECT_EQ(read_bytes(c), "old c");
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        fs::remove_all(b);
    }

    // Nothing is in place before the commit; then all of it is.
    atomic_output_set set;
    fill(set);
    as_before("before the commit");
    EXPECT_TRUE(set.commit());
    EXPECT_EQ(read_bytes(a), "new a.txt");
    EXPECT_EQ(read_bytes(b), "new b.txt");
    EXPECT_FALSE(fs::exists(c));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.txt", "b.txt"}));
}
