// Reads TAB-separated files back the way a spreadsheet user opens them:
// LibreOffice imports a ".csv" copy of each file as TAB-separated text
// (filter CSV:9,34,76,1) and writes it again as comma-separated CSV, which
// parse_csv reads. A missing LibreOffice fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/csv_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace tab_readers {

using rows = csv_readers::rows;

// The rows of every file as LibreOffice imports it, in one run (the files
// need distinct names); charset is the import's character set (76 UTF-8,
// 1 Windows-1252). The rows come in UTF-8.
inline std::map<std::string, rows> soffice_tab_rows(const std::vector<std::string>& paths, int charset = 76) {
    namespace fs = std::filesystem;
    std::map<std::string, rows> result;
    EXPECT_TRUE(testing_support::have_tool("soffice")) << "LibreOffice (soffice) is missing";
    const std::string copies = testing_support::scratch_dir("soffice_tab_in");
    const std::string dir = testing_support::scratch_dir("soffice_tab_out");
    const std::string home = testing_support::scratch_dir("soffice_tab_home");
    std::string cmd = "HOME='" + home +
                      "' soffice --headless --infilter='CSV:9,34," + std::to_string(charset) +
                      ",1' --convert-to "
                      "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir '" +
                      dir + "'";
    for (const std::string& p : paths) {
        const std::string copy = copies + "/" + fs::path(p).filename().string() + ".csv";
        fs::copy_file(p, copy, fs::copy_options::overwrite_existing);
        cmd += " '" + copy + "'";
    }
    std::string out;
    const int rc = testing_support::run_command(cmd + " 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
    for (const std::string& p : paths) {
        const std::string converted = dir + "/" + fs::path(p).filename().string() + ".csv";
        EXPECT_TRUE(fs::exists(converted)) << "LibreOffice did not import " << p << ":\n" << out;
        if (fs::exists(converted)) result[p] = csv_readers::parse_csv(testing_support::read_bytes(converted));
    }
    return result;
}

}  // namespace tab_readers
