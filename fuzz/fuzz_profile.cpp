// An INI file through the private-profile layer: reads, a write and a
// delete, and reads again.
#include "fuzz_support.h"
#include "platform/profile.h"

// Runs the fuzzed bytes as an INI file through the private-profile layer: fixed reads in several
// sections (the empty name too), a walk over at most eight sections of eight keys each, then a
// write, two deletes and a read back. The cache is cleared first, so that each input is read from
// its own file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_file("profile.ini", data, size);
    platform::profile_cache_clear();
    char buf[64];
    for (const char* section : {"Files", "Query", "Data", "text", ""}) {
        platform::get_private_profile_string(section, "Infile", "dflt", buf, sizeof buf, path.c_str());
        platform::get_private_profile_int(section, "rowlength", 7, path.c_str());
    }
    auto names = platform::profile_section_names(path);
    // The caps of eight keep the work of one input bounded, however many sections it holds.
    for (std::size_t i = 0; i < names.size() && i < 8; ++i) {
        auto keys = platform::profile_section_keys(path, names[i]);
        for (std::size_t k = 0; k < keys.size() && k < 8; ++k) {
            platform::profile_string(names[i], keys[k], "", 32, path);
        }
    }
    platform::write_private_profile_string("Query", "Function", "text", path.c_str());
    // A null value deletes the key; a null key on the next line deletes the whole section.
    platform::write_private_profile_string("Data", "x", nullptr, path.c_str());
    platform::write_private_profile_string("Files", nullptr, nullptr, path.c_str());
    platform::get_private_profile_string("Query", "Function", "", buf, sizeof buf, path.c_str());
    return 0;
}
