// Shared by the fuzz targets: a scratch folder of this process and writing
// the input bytes to a file there.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/stream.h"

inline const std::string& fuzz_dir() {
    static const std::string dir = [] {
        char templ[] = "/tmp/zenfuzz.XXXXXX";
        const char* d = mkdtemp(templ);
        return std::string(d != nullptr ? d : "/tmp");
    }();
    return dir;
}

inline std::string fuzz_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_dir() + "/" + name;
    platform::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
    return path;
}
