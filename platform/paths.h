// Paths as the system's callers write them, on a Linux file system.
//
// Callers may still pass paths written for a drive-letter system. Such a
// path keeps its meaning as far as it can here: a leading drive letter
// ("c:") is dropped and every "\" separates folders like "/". The file
// system is case-sensitive, so nothing is upper-cased.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string native_path(std::string_view path);
// Position of the last folder separator ("/" or "\"), or npos.
std::size_t last_separator(std::string_view path);
// The file name part of a path (after the last separator).
std::string_view file_name(std::string_view path);
// The folder part of a path including its last separator ("" for none).
std::string_view folder_part(std::string_view path);

}  // namespace platform
