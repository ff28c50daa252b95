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
#include "support/sheet_readers.h"
#include "support/test_support.h"

namespace tab_readers {

using rows = csv_readers::rows;

// The rows of every file as LibreOffice imports it, in one run (the files
// need distinct names); charset is the import's character set (76 UTF-8,
// 1 Windows-1252). The rows come in UTF-8.
inline std::map<std::string, rows> soffice_tab_rows(const std::vector<std::string>& paths, int charset = 76) {
    namespace fs = std::filesystem;
    const std::string copies = testing_support::scratch_dir("soffice_tab_in");
    std::vector<std::string> copied;
    for (const std::string& p : paths) {
        copied.push_back(copies + "/" + fs::path(p).filename().string() + ".csv");
        fs::copy_file(p, copied.back(), fs::copy_options::overwrite_existing);
    }
    const std::map<std::string, std::string> converted =
        sheet_readers::soffice_convert(copied, false, "CSV:9,34," + std::to_string(charset) + ",1");
    std::map<std::string, rows> result;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto it = converted.find(copied[i]);
        if (it != converted.end()) result[paths[i]] = csv_readers::parse_csv(it->second);
    }
    return result;
}

}  // namespace tab_readers
