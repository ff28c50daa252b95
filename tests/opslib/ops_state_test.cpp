#include "opslib/ops_state.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/test_support.h"

TEST(FilterReadWarnings, PassesErrorsAndSilencesWarnings) {
    const std::pair<int, int> cases[] = {{0, 0},     {105, 0},   {156, 0},   {157, 157}, {164, 164}, {187, 187},
                                         {188, 0},   {189, 189}, {-3, -3},   {104, 104}, {110, 0},   {116, 116},
                                         {141, 141}, {180, 180}, {181, 0},   {200, 200}};
    for (const auto& [code, filtered] : cases) EXPECT_EQ(filter_read_warnings(code), filtered) << code;
}

TEST(MessageFilePath, ReplacesTheLastThreeCharacters) {
    EXPECT_EQ(message_file_path("C:\\app\\host.ini"), "C:\\app\\host.MSG");
    EXPECT_EQ(message_file_path("x.ini"), "x.MSG");
    EXPECT_EQ(message_file_path("x.i"), "MSG");
    EXPECT_EQ(message_file_path("ab"), "MSG");
    EXPECT_EQ(message_file_path(""), "MSG");
}

// The shared library exports the names of its version script and no other.
TEST(Library, ExportsExactlyItsNames) {
    std::string out;
    ASSERT_EQ(testing_support::run_command("nm -D --defined-only " ZEN_BINARY_DIR "/libzenops.so 2>&1", out), 0) << out;
    std::set<std::string> exported;
    std::istringstream lines(out);
    for (std::string address, kind, name; lines >> address >> kind >> name;) {
        if (kind == "T" || kind == "W" || kind == "D" || kind == "B") exported.insert(name);
    }
    // The global names of the version script.
    std::set<std::string> listed;
    std::istringstream map(testing_support::read_bytes(ZEN_SOURCE_DIR "/opslib/zenops.map"));
    bool global = false;
    for (std::string word; map >> word;) {
        if (word == "global:") global = true;
        else if (word == "local:") global = false;
        else if (global && word.back() == ';') listed.insert(word.substr(0, word.size() - 1));
    }
    for (const char* name : {"ZenInit", "ZenGFree", "getvalue", "srvalues", "zoomvar", "getcodes"}) {
        EXPECT_TRUE(listed.count(name)) << name << " is not in zenops.map";
    }
    EXPECT_EQ(exported, listed) << out;
}
