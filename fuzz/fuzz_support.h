// Shared by the fuzz targets: a scratch folder of this process, removed
// when the process ends, and writing the input bytes to a file there.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace fuzz_detail {
inline std::string& scratch() {
    static std::string dir;
    return dir;
}
// Every job of a fuzzing run is a process of its own: each takes its
// folder away at its end, so that a run of many jobs leaves none behind.
inline void remove_scratch() {
    std::error_code ec;
    if (!scratch().empty()) std::filesystem::remove_all(scratch(), ec);
}
}  // namespace fuzz_detail

inline const std::string& fuzz_dir() {
    static const bool made = [] {
        char templ[] = "/tmp/zenfuzz.XXXXXX";
        const char* d = mkdtemp(templ);
        fuzz_detail::scratch() = d != nullptr ? d : "";
        if (d != nullptr) std::atexit(fuzz_detail::remove_scratch);
        return d != nullptr;
    }();
    if (!made) std::abort();
    return fuzz_detail::scratch();
}

inline std::string fuzz_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_dir() + "/" + name;
    platform::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
    return path;
}

// Files are written afresh, never truncated: a truncated file may be
// flushed to the disk on close, which slows every run down.
inline std::string fresh(const char* name) {
    std::string path = fuzz_dir() + "/" + name;
    platform::remove_file(path);
    return path;
}

// Choices taken from the input bytes (for the table generator); 0 once
// they run out.
struct byte_picker {
    const std::uint8_t* data;
    std::size_t size;
    int operator()(int n) {
        if (size == 0 || n <= 1) return 0;
        --size;
        return *data++ % n;
    }
};

inline std::string fuzz_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut into at most `count` parts at each "\n--\n" (the last part
// takes the rest), so that one input can give several files.
inline std::vector<std::string> fuzz_parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view cut = "\n--\n";
    while (parts.size() + 1 < count) {
        const std::size_t at = rest.find(cut);
        if (at == std::string_view::npos) break;
        parts.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + cut.size());
    }
    parts.emplace_back(rest);
    parts.resize(count);
    return parts;
}
