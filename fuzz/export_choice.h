// How an input of the exports fuzz target chooses the one export it
// writes through: a first line that is the export name of a row chooses
// that row and is cut off; any other input is kept whole and its first
// byte chooses a row. So the seeds name their rows (and keep doing so
// when rows are added), and every row stays reachable from any input.
#pragma once

#include <span>
#include <string_view>

#include "exports/frame/registration.h"

struct export_choice {
    const export_registration* row = nullptr;
    std::string_view rest;  // the table and the side files
};

inline export_choice choose_export(std::span<const export_registration* const> rows, std::string_view input) {
    if (rows.empty()) return {nullptr, input};
    const std::size_t end = input.find('\n');
    if (end != std::string_view::npos) {
        const std::string_view first = input.substr(0, end);
        for (const export_registration* row : rows) {
            if (row->export_name == first) return {row, input.substr(end + 1)};
        }
    }
    const std::size_t pick = input.empty() ? 0 : static_cast<unsigned char>(input.front()) % rows.size();
    return {rows[pick], input};
}
