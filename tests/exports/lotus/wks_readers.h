// Worksheet files read back: the spreadsheet readers of tests/support, and
// a small record walker for the bytes themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/sheet_readers.h"

namespace wks_readers {

using namespace sheet_readers;

struct record {
    unsigned opcode = 0;
    std::vector<std::uint8_t> body;
};

// The records of a worksheet's bytes; a record cut short ends the list
// with opcode 0xFFFF.
inline std::vector<record> records_of(const std::string& bytes) {
    std::vector<record> out;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        auto u = [&](std::size_t p) {
            return static_cast<unsigned>(static_cast<unsigned char>(bytes[p]) |
                                         (static_cast<unsigned char>(bytes[p + 1]) << 8));
        };
        record r;
        r.opcode = u(at);
        std::size_t len = u(at + 2);
        if (at + 4 + len > bytes.size()) {
            out.push_back({0xFFFF, {}});
            return out;
        }
        r.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + len));
        out.push_back(std::move(r));
        at += 4 + len;
    }
    if (at != bytes.size()) out.push_back({0xFFFF, {}});
    return out;
}

inline unsigned u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

}  // namespace wks_readers
