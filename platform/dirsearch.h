// Directory search: the files of one folder whose names match a pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The paths (folder, "/", name) of the files of `folder` whose names match
// `pattern` ("*" any run of characters, "?" one character) without regard
// to case, read-only files included, folders and other non-files left
// out, sorted by name (without regard to case, then by bytes) so that the
// order is the same on every machine.
// False (and no paths) when the folder cannot be read.
bool find_files(const std::string& folder, std::string_view pattern, std::vector<std::string>& paths);

// The pattern test of find_files.
bool name_matches(std::string_view name, std::string_view pattern);

}  // namespace platform
