// The re-save round trip over generated tables: every valid table re-saved
// in either code page reads back with the same fields and cells, and a
// second re-save gives the same bytes.
#include <gtest/gtest.h>

#include <random>

#include "core/writer/data_writer.h"
#include "platform/stream.h"
#include "support/table_generator.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::read_table_file;
using testing_support::write_bytes;

std::string dir() {
    static std::string d = testing_support::scratch_dir("roundtrip");
    return d;
}

// The bytes of a file with the characters outside printable ASCII escaped,
// for a readable failure message.
std::string shown(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            s.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        }
    }
    return s;
}

// What went wrong with one table, or empty.
std::string round_trip(const std::string& text) {
    const std::string in = dir() + "/in.zt", once = dir() + "/once.zt", twice = dir() + "/twice.zt";
    // Files are written afresh, never truncated: a file system may flush a
    // truncated file on close, which would make the run wait on the disk.
    auto fresh = [](const std::string& path) { platform::remove_file(path); };
    fresh(in);
    write_bytes(in, text);
    auto original = read_table_file(in);
    if (original.code != 0 || original.data_code != 0) {
        return "the generated table reads with " + std::to_string(original.code) + "/" +
               std::to_string(original.data_code);
    }
    for (int ansi : {1, 0}) {
        const std::string form = ansi ? "ANSI: " : "OEM: ";
        fresh(once);
        int r = ZtReSave(in.c_str(), once.c_str(), ansi);
        if (r != 0) return form + "re-save gave " + std::to_string(r);
        auto back = read_table_file(once);
        if (back.code != 0 || back.data_code != 0) {
            return form + "the output reads with " + std::to_string(back.code) + "/" + std::to_string(back.data_code) +
                   "\n" + shown(read_bytes(once));
        }
        if (back.text != original.text) {
            return form + "fields differ\n--- read\n" + shown(original.text) + "--- read back\n" + shown(back.text) +
                   "--- output\n" + shown(read_bytes(once));
        }
        if (back.cells != original.cells) return form + "cells differ\n" + shown(read_bytes(once));
        fresh(twice);
        r = ZtReSave(once.c_str(), twice.c_str(), ansi);
        if (r != 0) return form + "second re-save gave " + std::to_string(r);
        if (read_bytes(twice) != read_bytes(once)) {
            return form + "second re-save differs\n--- first\n" + shown(read_bytes(once)) + "--- second\n" +
                   shown(read_bytes(twice));
        }
    }
    return "";
}

TEST(RoundTrip, GeneratedTablesReadBackAndReSaveStably) {
    // Sanitizer builds run the same property over fewer tables.
    const int tables = testing_support::time_factor > 1 ? 500 : 5000;
    std::mt19937 engine(20261215);
    auto pick = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
    int failures = 0;
    for (int i = 0; i < tables && failures < 3; ++i) {
        const std::string text = testing_support::generate_table(pick);
        const std::string fault = round_trip(text);
        if (!fault.empty()) {
            ++failures;
            ADD_FAILURE() << "table " << i << ": " << fault << "\n--- input\n" << shown(text);
        }
    }
}

}  // namespace
