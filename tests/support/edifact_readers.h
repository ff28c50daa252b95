// Reads EDIFACT interchanges back with npm's edifact reader (1.2.12),
// installed once into the build folder by npm: it takes its separators
// from UNA, decodes the release character, refuses a byte outside the
// character set UNB names, and an unreleased terminator ends a segment.
// node and npm missing, or the package not to be had, fail the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tool_support.h"

namespace edifact_readers {

struct segment {
    std::string name;
    std::vector<std::vector<std::string>> elements;  // the components of each element
};

namespace detail {

inline constexpr const char* version = "1.2.12";

// Elements are sent separated by 0x1D, components by 0x1F, a segment a
// line, each text byte for byte (latin1).
inline constexpr const char* reader_script = R"(const { Reader } = require(process.argv[2]);
const fs = require('fs');
const doc = fs.readFileSync(process.argv[3], 'latin1');
const segments = new Reader({ autoDetectEncoding: true }).parse(doc);
const lines = segments.map(s => [s.name].concat(s.elements.map(e => e.join('\x1f'))).join('\x1d'));
process.stdout.write(Buffer.from(lines.join('\n') + '\n', 'latin1'));
)";

// The folder of the installed package; empty (with the test failed) when
// it cannot be had.
inline std::string package() {
    const std::string prefix = std::string(ZEN_BINARY_DIR) + "/npm-edifact";
    const std::string dir = prefix + "/node_modules/edifact";
    std::string out;
    if (!testing_support::have_tool("node") || !testing_support::have_tool("npm")) {
        ADD_FAILURE() << "node and npm are needed to read the GESMES/TS messages back";
        return {};
    }
    // Test programs run side by side: one installs, the others wait.
    const std::string cmd = "mkdir -p " + testing_support::quoted(prefix) + " && flock " +
                            testing_support::quoted(prefix + "/.lock") + " sh -c 'test -f " + dir +
                            "/package.json || npm install --prefix " + testing_support::quoted(prefix) +
                            " --no-audit --no-fund --loglevel=error edifact@" + version + "' 2>&1";
    if (testing_support::run_command(cmd, out) != 0) {
        ADD_FAILURE() << "npm could not install edifact@" << version << ":\n" << out;
        return {};
    }
    return dir;
}

}  // namespace detail

// The segments of the interchange at path, UNA aside, as the reader gives
// them; a reader error fails the test (its message in `error`).
inline std::vector<segment> read(const std::string& path, std::string* error = nullptr) {
    std::vector<segment> segments;
    const std::string pkg = detail::package();
    if (pkg.empty()) return segments;
    std::string out;
    const int rc = testing_support::run_node("edifact", detail::reader_script,
                                             testing_support::quoted(pkg) + " " + testing_support::quoted(path), out);
    if (rc != 0) {
        if (error != nullptr) {
            *error = out;
        } else {
            ADD_FAILURE() << "edifact refused " << path << ":\n" << out;
        }
        return segments;
    }
    for (const std::string& line : testing_support::split_on(out, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string> parts = testing_support::split_on(line, '\x1d');
        segment s;
        s.name = parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) s.elements.push_back(testing_support::split_on(parts[i], '\x1f'));
        segments.push_back(std::move(s));
    }
    return segments;
}

}  // namespace edifact_readers
