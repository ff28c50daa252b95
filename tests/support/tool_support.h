// What the readers of written files share: whether a tool is installed,
// file(1)'s name for a file's kind, and running a python3 or node script.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace testing_support {

inline bool have_tool(const std::string& tool) {
    std::string out;
    return run_command("command -v " + tool + " >/dev/null 2>&1", out) == 0;
}

// What file(1) says the file is; a missing tool fails the test.
inline std::string file_kind(const std::string& path) {
    std::string out;
    EXPECT_EQ(run_command("file -b '" + path + "' 2>&1", out), 0) << "file(1) is missing or failed: " << out;
    return out;
}

// A path quoted for the shell.
inline std::string quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs script with python3 on one file; its exit code, output (and
// errors) in out. The script is written to a scratch folder named after
// name.
inline int run_python(const std::string& name, const char* script, const std::string& args, std::string& out) {
    std::string dir = scratch_dir("python_" + name);
    // Not named after a module: the script's folder comes first on its path.
    std::string path = dir + "/script.py";
    write_bytes(path, script);
    return run_command("/usr/bin/python3 " + path + " " + args + " 2>&1", out);
}

// Runs script with node; as run_python.
inline int run_node(const std::string& name, const char* script, const std::string& args, std::string& out) {
    const std::string path = scratch_dir("node_" + name) + "/script.js";
    write_bytes(path, script);
    return run_command("node " + quoted(path) + " " + args + " 2>&1", out);
}

// The pieces of s between the separators `by` (one piece for a text
// without any).
inline std::vector<std::string> split_on(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(by, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace testing_support
