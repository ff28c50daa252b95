// Reads worksheets back with independent tools: gnumeric's ssconvert and
// LibreOffice turn them into CSV (or flat ODS), file(1) names the kind; and
// a small record walker for the bytes themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace wks_readers {

using rows = std::vector<std::vector<std::string>>;

// The fields of a CSV text, trailing empty fields of each row dropped;
// U+2212 (a typographic minus) is read as '-'.
inline rows parse_csv(const std::string& text) {
    rows out;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    auto end_row = [&] {
        row.push_back(field);
        field.clear();
        while (!row.empty() && row.back().empty()) row.pop_back();
        out.push_back(row);
        row.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (any || !field.empty()) end_row();
    for (auto& r : out)
        for (auto& f : r)
            for (std::size_t p; (p = f.find("\xE2\x88\x92")) != std::string::npos;) f.replace(p, 3, "-");
    return out;
}

inline bool have(const std::string& tool) {
    std::string out;
    return testing_support::run_command("command -v " + tool + " >/dev/null 2>&1", out) == 0;
}

// The cells as gnumeric shows them (formats applied), or their raw values.
inline rows ssconvert_csv(const std::string& path, bool shown) {
    EXPECT_TRUE(have("ssconvert")) << "gnumeric's ssconvert is missing";
    std::string csv = path + (shown ? ".shown.csv" : ".raw.csv");
    std::string out;
    int rc = testing_support::run_command(
        "LC_ALL=C ssconvert --export-type=Gnumeric_stf:stf_assistant -O 'separator=, format=" +
            std::string(shown ? "preserve" : "raw") + "' '" + path + "' '" + csv + "' 2>&1",
        out);
    EXPECT_EQ(rc, 0) << "ssconvert failed on " << path << ":\n" << out;
    if (rc != 0 || !std::filesystem::exists(csv)) return {};
    return parse_csv(testing_support::read_bytes(csv));
}

// Converts every path in one LibreOffice run (the paths need distinct file
// names) to CSV as shown, or to flat ODS; returns the output per path.
inline std::map<std::string, std::string> soffice_convert(const std::vector<std::string>& paths, bool fods) {
    std::map<std::string, std::string> result;
    EXPECT_TRUE(have("soffice")) << "LibreOffice (soffice) is missing";
    std::string dir = testing_support::scratch_dir("soffice_out");
    std::string home = testing_support::scratch_dir("soffice_home");
    std::string cmd = "HOME='" + home + "' soffice --headless --convert-to '" +
                      std::string(fods ? "fods" : "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true") +
                      "' --outdir '" + dir + "'";
    for (const auto& p : paths) cmd += " '" + p + "'";
    std::string out;
    int rc = testing_support::run_command(cmd + " 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
    for (const auto& p : paths) {
        std::string name = std::filesystem::path(p).stem().string() + (fods ? ".fods" : ".csv");
        std::string converted = dir + "/" + name;
        EXPECT_TRUE(std::filesystem::exists(converted)) << "LibreOffice did not convert " << p << ":\n" << out;
        if (std::filesystem::exists(converted)) result[p] = testing_support::read_bytes(converted);
    }
    return result;
}

inline std::string file_kind(const std::string& path) {
    std::string out;
    EXPECT_EQ(testing_support::run_command("file -b '" + path + "' 2>&1", out), 0) << out;
    return out;
}

struct record {
    unsigned opcode = 0;
    std::vector<std::uint8_t> body;
};

// The records of a worksheet's bytes; a record cut short ends the list
// with opcode 0xFFFF.
inline std::vector<record> records_of(const std::string& bytes) {
    std::vector<record> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        auto u = [&](std::size_t p) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[p]) |
                                         (static_cast<unsigned char>(bytes[p + 1]) << 8));
        };
        record r;
        r.opcode = u(at);
        std::size_t len = u(at + 2);
        if (at + 4 + len > bytes.size()) {
            out.push_back({0xFFFF, {}});
            return out;
        }
        r.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + len));
        out.push_back(std::move(r));
        at += 4 + len;
    }
    if (at != bytes.size()) out.push_back({0xFFFF, {}});
    return out;
}

inline unsigned u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

}  // namespace wks_readers
