// Reads spreadsheet files back with independent tools: gnumeric's ssconvert
// and LibreOffice turn them into CSV (or flat ODS), file(1) names the kind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/csv_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace sheet_readers {

using rows = std::vector<std::vector<std::string>>;

using testing_support::have_tool;
using csv_readers::parse_csv;

// The cells as gnumeric shows them (formats applied), or their raw values.
inline rows ssconvert_csv(const std::string& path, bool shown) {
    EXPECT_TRUE(have_tool("ssconvert")) << "gnumeric's ssconvert is missing";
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
// infilter, when given, names the import filter (and its options).
inline std::map<std::string, std::string> soffice_convert(const std::vector<std::string>& paths, bool fods,
                                                          const std::string& infilter = {}) {
    std::map<std::string, std::string> result;
    EXPECT_TRUE(have_tool("soffice")) << "LibreOffice (soffice) is missing";
    std::string dir = testing_support::scratch_dir("soffice_out");
    std::string home = testing_support::scratch_dir("soffice_home");
    std::string cmd = "HOME='" + home + "' soffice --headless " +
                      (infilter.empty() ? std::string() : "--infilter='" + infilter + "' ") + "--convert-to '" +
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

using testing_support::file_kind;

}  // namespace sheet_readers
