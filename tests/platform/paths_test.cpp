/*
 * Checks the path helpers against fixed tables and against real files. native_path rewrites
 * drive-letter and backslash spellings. last_separator, file_name and folder_part split a path at
 * its last slash of either kind. same_target compares two spellings of one file. Inside a
 * scoped_output_target, output_target_of answers the identity taken earlier with write_target_of.
 * The identity tests build folders, links and files in a testing_support scratch folder, so they
 * depend on the real file system and the current directory.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

using namespace platform;

// A drive prefix is dropped only when exactly one letter comes before the colon, so "1:x" and
// "ab:c" pass through unchanged and a bare "c:" becomes empty. A leading double backslash just
// turns into two slashes, and letter case is kept.
TEST(Paths, NativePathDropsDriveLettersAndTurnsBackslashes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:\\data\\t.zt", "/data/t.zt"}, {"C:data\\t.zt", "data/t.zt"}, {"c:", ""},
        {"/a/b.zt", "/a/b.zt"},           {"a\\b/c", "a/b/c"},          {"", ""},
        {"1:x", "1:x"},                   {"ab:c", "ab:c"},             {"\\\\server\\share", "//server/share"},
        {"Tab\\UPPER.ZT", "Tab/UPPER.ZT"},
    };
    for (const auto& c : cases) EXPECT_EQ(native_path(c.in), c.out) << c.in;
}

TEST(Paths, LastSeparatorTakesEitherSlash) {
    // npos means the path has no separator. Otherwise last is the index of the final slash or
    // backslash, so "a/b\\c.zt" gives 3 and folder_part keeps that separator, giving "a/b\\".
    constexpr auto npos = std::string_view::npos;
    struct {
        const char* path;
        std::size_t last;
        const char* name;
        const char* folder;
    } cases[] = {
        {"a/b\\c.zt", 3, "c.zt", "a/b\\"}, {"a\\b/c.zt", 3, "c.zt", "a\\b/"}, {"c.zt", npos, "c.zt", ""},
        {"/", 0, "", "/"},                 {"", npos, "", ""},               {"dir\\", 3, "", "dir\\"},
        {"c:\\x.zt", 2, "x.zt", "c:\\"},
    };
    // The drive colon is not a separator, so "c:\\x.zt" splits at index 2, the backslash. An empty
    // path gives npos with both parts empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(last_separator(c.path), c.last);
        EXPECT_EQ(file_name(c.path), c.name);
        EXPECT_EQ(folder_part(c.path), c.folder);
    }
}

// Two spellings name one file when writing one changes the other: by device
// and inode when the file exists, by canonical folder and name when it is
// yet to be made.
TEST(Paths, IdentityMeetsEverySpellingOfOneFile) {
    namespace fs = std::filesystem;
    const std::string dir = testing_support::scratch_dir("paths_identity");
    fs::create_directories(dir + "/sub");
    testing_support::write_bytes(dir + "/f.txt", "x");
    // The hard link shares the inode of f.txt, so only a device-and-inode comparison can match it.
    fs::create_hard_link(dir + "/f.txt", dir + "/hard.txt");
    fs::create_symlink(dir + "/f.txt", dir + "/link.txt");
    fs::create_symlink("new.txt", dir + "/dangling.txt");  // to a file not yet made
    fs::create_symlink(dir + "/sub", dir + "/sublink");
    // Spelled relative to the current directory, so the "relative and absolute" cases name the
    // same files that dir does.
    const std::string rel = fs::relative(dir, fs::current_path()).string();
    struct identity_case {
        const char* name;
        std::string a, b;
        bool same;
    };
    const identity_case cases[] = {
        {"existing, ./", dir + "/f.txt", dir + "/./f.txt", true},
        {"existing, //", dir + "/f.txt", dir + "//f.txt", true},
        {"existing, sub/..", dir + "/f.txt", dir + "/sub/../f.txt", true},
        {"existing, relative and absolute", dir + "/f.txt", rel + "/f.txt", true},
        {"existing, symbolic link", dir + "/f.txt", dir + "/link.txt", true},
        {"existing, hard link", dir + "/f.txt", dir + "/hard.txt", true},
        {"existing, .. after a linked folder", dir + "/f.txt", dir + "/sublink/../f.txt", true},
        {"new, ./", dir + "/new.txt", dir + "/./new.txt", true},
        {"new, //", dir + "/new.txt", dir + "//new.txt", true},
        {"new, sub/..", dir + "/new.txt", dir + "/sub/../new.txt", true},
        {"new, relative and absolute", dir + "/new.txt", rel + "/new.txt", true},
        {"new, symbolic link to it", dir + "/new.txt", dir + "/dangling.txt", true},
        {"new, through a linked folder", dir + "/sub/new.txt", dir + "/sublink/new.txt", true},
        {"new, in a missing folder", dir + "/none/../new.txt", dir + "/new.txt", true},
        {"two new files", dir + "/new.txt", dir + "/other.txt", false},
        {"existing against new", dir + "/f.txt", dir + "/new.txt", false},
        {"two existing files", dir + "/f.txt", dir + "/sub", false},
        {"letter case counts", dir + "/f.txt", dir + "/F.TXT", false},
        {"an empty path names nothing", "", "", false},
    };
    // Each pair is checked in both orders, so same_target must give the same answer whichever
    // spelling comes first.
    for (const identity_case& c : cases) {
        EXPECT_EQ(same_target(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(same_target(c.b, c.a), c.same) << c.name;
    }
}

// The output a run's files were checked against is the output its road
// makes: within the scope, output_target_of answers the identity taken
// for the checks, however the file changed since; a scope within it
// answers its own, and another path, or any path after the scope, is
// identified afresh.
TEST(Paths, TheOutputIdentifiedForARunIsTheOneItsRoadTakes) {
    const std::string dir = testing_support::scratch_dir("paths_output_target");
    const std::string out = dir + "/out.txt", inner_out = dir + "/inner.txt";
    // Taken while out.txt does not exist yet. The scope below must keep answering with this
    // identity after the file is made.
    const write_target checked = write_target_of(out);
    ASSERT_FALSE(checked.identity.exists);
    {
        const scoped_output_target held(checked);
        testing_support::write_bytes(out, "made by another");
        EXPECT_FALSE(output_target_of(out).identity.exists);
        EXPECT_EQ(output_target_of(out).identity.canonical, checked.identity.canonical);
        // Only the exact path held by the scope is answered from it. Another spelling of the same
        // file is looked up again and sees the new file.
        EXPECT_TRUE(output_target_of(dir + "/./out.txt").identity.exists) << "another spelling";
        {
            const write_target inner = write_target_of(inner_out);
            // While the nested scope is live, only it is consulted, so out.txt is identified
            // afresh inside it and reads as existing.
            const scoped_output_target nested(inner);
            EXPECT_EQ(output_target_of(inner_out).path, inner_out);
            EXPECT_TRUE(output_target_of(out).identity.exists);
        }
        EXPECT_FALSE(output_target_of(out).identity.exists) << "the outer scope's again";
    }
    // Once no scope holds the path, it is looked up on disk.
    EXPECT_TRUE(output_target_of(out).identity.exists);
}
