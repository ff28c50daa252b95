#include "platform/paths.h"

#include <cctype>

namespace platform {

std::string native_path(std::string_view path) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        path.remove_prefix(2);
    }
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

std::size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

std::string_view file_name(std::string_view path) {
    std::size_t p = last_separator(path);
    return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view folder_part(std::string_view path) {
    std::size_t p = last_separator(path);
    return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

}  // namespace platform
