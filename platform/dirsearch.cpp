/*
 * Lists the regular files of one folder whose names match a wildcard pattern, comparing letters
 * through code page 1252's upper-case table. find_files reads the folder with readdir, filters
 * entries through name_matches and stat, and sorts the names without regard to case and then by
 * bytes. It adds the folder prefix only after sorting.
 */
#include "platform/dirsearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace platform {

namespace {

bool same_letter(char a, char b) {
    return ansi_upper(static_cast<unsigned char>(a)) == ansi_upper(static_cast<unsigned char>(b));
}

}  // namespace

bool name_matches(std::string_view name, std::string_view pattern) {
    // Greedy match with one back-track point per "*": linear in practice.
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same_letter(pattern[p], name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool find_files(const std::string& folder, std::string_view pattern, std::vector<std::string>& paths) {
    paths.clear();
    std::string base = native_path(folder);
    // An empty folder means the current directory.
    if (base.empty()) base.push_back('.');
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(base.c_str()), closedir);
    if (!dir) return false;
    if (base.back() != '/') base.push_back('/');
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !name_matches(name, pattern)) continue;
        std::string full = base;
        full.append(name);
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is listed, while folders and
        // broken links are skipped.
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    // Without regard to case first, as the names match; bytes decide ties.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char x = ansi_upper(static_cast<unsigned char>(a[i]));
            const unsigned char y = ansi_upper(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        // Names equal up to the shorter length put the shorter first, so "a" comes before "ab".
        if (a.size() != b.size()) return a.size() < b.size();
        // Names that differ only in case, such as "ABC" and "abc", are ordered by bytes, so the
        // order is total and "ABC" comes first.
        return a < b;
    });
    paths.reserve(names.size());
    for (const auto& name : names) {
        std::string full = base;
        full.append(name);
        paths.push_back(std::move(full));
    }
    return true;
}

}  // namespace platform
