// No unit of the source tree reaches itself through its includes. A unit
// is a header with its source file (reader.h and reader.cpp), and it
// reaches every unit whose header it includes, and all that one reaches.
// Two units in a circle are one that can be read, built and tested only
// whole, and the circle grows unseen; this check sees it come back.
//
// The list of every export's row (exports/frame/registration.cpp) includes
// the header of every export, whose row takes the frame's record of a row:
// its includes are left out, as the list names every export and no export
// names it. A circle that still stands is listed below with why; one that
// is gone fails the check until it leaves the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders of the deliverables' code.
const char* const source_folders[] = {"platform", "core", "operations", "exports", "batch", "convlib", "opslib"};

// Source files whose includes are left out.
const std::set<std::string> lists_of_rows = {"exports/frame/registration.cpp"};

struct standing_circle {
    std::set<std::string> units;
    const char* why;
};

// Circles that stand for a reason of their own, each with it (none today:
// a circle that comes back must be broken or named here with its reason).
const std::vector<standing_circle> standing = {};

// The units of the tree and the units each one's files include.
std::map<std::string, std::set<std::string>> include_graph(std::map<std::string, std::vector<std::string>>& lines) {
    const fs::path root = ZEN_SOURCE_DIR;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::map<std::string, std::set<std::string>> graph;
    for (const char* folder : source_folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".h" && path.extension() != ".cpp") continue;
            const std::string file = path.lexically_relative(root).generic_string();
            const std::string unit = fs::path(file).replace_extension().generic_string();
            graph[unit];
            if (lists_of_rows.count(file)) continue;
            std::ifstream in(path);
            std::smatch m;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, m, include) || !fs::exists(root / m[1].str())) continue;
                const std::string target = fs::path(m[1].str()).replace_extension().generic_string();
                if (target == unit) continue;
                graph[unit].insert(target);
                lines[unit + " -> " + target].push_back(file + ": " + line);
            }
        }
    }
    return graph;
}

// The groups of units that reach one another, each of two or more.
std::vector<std::set<std::string>> circles_of(const std::map<std::string, std::set<std::string>>& graph) {
    std::map<std::string, std::set<std::string>> reach;
    for (const auto& [unit, targets] : graph) {
        std::set<std::string>& seen = reach[unit];
        std::function<void(const std::string&)> walk = [&](const std::string& from) {
            const auto it = graph.find(from);
            if (it == graph.end()) return;
            for (const std::string& to : it->second) {
                if (seen.insert(to).second) walk(to);
            }
        };
        walk(unit);
    }
    std::vector<std::set<std::string>> circles;
    std::set<std::string> placed;
    for (const auto& [unit, seen] : reach) {
        if (placed.count(unit) || !seen.count(unit)) continue;
        std::set<std::string> circle;
        for (const std::string& other : seen) {
            if (reach[other].count(unit)) circle.insert(other);
        }
        placed.insert(circle.begin(), circle.end());
        circles.push_back(circle);
    }
    return circles;
}

TEST(IncludeCircles, NoUnitReachesItselfButThoseThatStand) {
    std::map<std::string, std::vector<std::string>> lines;
    const std::map<std::string, std::set<std::string>> graph = include_graph(lines);
    ASSERT_GT(graph.size(), 100u) << "the source tree is not where the check looks";
    std::set<std::set<std::string>> found;
    for (const std::set<std::string>& circle : circles_of(graph)) {
        found.insert(circle);
        bool stands = false;
        for (const standing_circle& s : standing) stands = stands || s.units == circle;
        if (stands) continue;
        std::string includes;
        for (const std::string& from : circle) {
            for (const std::string& to : graph.at(from)) {
                if (!circle.count(to)) continue;
                for (const std::string& line : lines[from + " -> " + to]) includes += "\n  " + line;
            }
        }
        ADD_FAILURE() << "units in a circle, by these includes:" << includes;
    }
    for (const standing_circle& s : standing) {
        EXPECT_TRUE(found.count(s.units)) << "a circle that stood is gone; take it off the list: "
                                          << *s.units.begin();
    }
}

// The finder sees a circle of three, and not the units that only lead to
// it or from it.
TEST(IncludeCircles, TheFinderSeesACircleAndNotTheChainsBesideIt) {
    const std::map<std::string, std::set<std::string>> graph = {
        {"a", {"b"}}, {"b", {"c"}}, {"c", {"a", "d"}}, {"d", {}}, {"e", {"a"}}};
    EXPECT_EQ(circles_of(graph), (std::vector<std::set<std::string>>{{"a", "b", "c"}}));
}

}  // namespace
