#include "platform/paths.h"

#include <gtest/gtest.h>

using namespace platform;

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(last_separator(c.path), c.last);
        EXPECT_EQ(file_name(c.path), c.name);
        EXPECT_EQ(folder_part(c.path), c.folder);
    }
}
