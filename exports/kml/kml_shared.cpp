#include "exports/kml/kml_shared.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/format/cellformat.h"
#include "platform/codepage.h"
#include "platform/decimal.h"
#include "platform/file_failure.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace kml_detail {

namespace {

// MAP names a file of the coordinates folder only: a name without folder
// separators, drive colons or "..", and not blank.
bool names_plain_file(std::string_view map) {
    if (map.find_first_of("/\\:") != std::string_view::npos) return false;
    if (map.find("..") != std::string_view::npos) return false;
    return map.find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace

std::string coordinates_file::get(std::string_view section, std::string_view key, std::size_t limit) const {
    return keys.get(section, key, "", limit);
}

namespace {

// An absent (empty) coordinate, or one that is wholly a finite number in
// its range.
bool usable_coordinate(std::string_view text, bool latitude) {
    const std::string number(platform::without_blanks(text));
    if (number.empty()) return true;
    if (!platform::is_decimal_number(number)) return false;
    const double v = std::strtod(number.c_str(), nullptr);
    return std::isfinite(v) && std::fabs(v) <= (latitude ? 90.0 : 180.0);
}

}  // namespace

std::string coordinates_path(const zt_table& table, const std::string& folder) {
    if (table.variables.empty() || !names_plain_file(table.variables.front().map)) return {};
    return platform::native_path(folder) + "/" + table.variables.front().map + ".txt";
}

int find_coordinates(export_run& run, const std::string& folder, std::span<const coordinate_key> keys,
                     coordinates_file& file) {
    const zt_table& table = *run.table;
    if (table.variables.empty() || table.variables.front().map.empty()) return map_code::no_map;
    const zt_variable& regions = table.variables.front();
    file.path = coordinates_path(table, folder);
    if (file.path.empty()) return map_code::no_coordinates;
    run.reads.push_back(file.path);
    // Only a file that can be read counts: a folder of that name does not.
    if (!platform::stream::open(file.path, "rb")) {
        platform::note_file_failure(platform::file_role::coordinates_file, file.path, errno);
        return map_code::no_coordinates;
    }
    file.keys = platform::side_ini(file.path);
    for (const coordinate_key& k : keys) {
        if (!k.section.empty()) {
            if (!usable_coordinate(file.get(k.section, k.key, k.limit), k.latitude)) return map_code::no_coordinates;
            continue;
        }
        for (const zt_value& region : regions.values) {
            if (!usable_coordinate(file.get(region_section(region), k.key, k.limit), k.latitude)) {
                return map_code::no_coordinates;
            }
        }
    }
    return export_code::ok;
}

const std::string& region_section(const zt_value& value) {
    return value.code && !value.code->empty() ? *value.code : value.text;
}

namespace {

// True for a byte that stands in the markup as it is.
constexpr bool plain_byte(unsigned char c, bool script) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && (!script || c != '\\');
}

}  // namespace

void append_markup(std::string_view ansi, std::string& destination, bool script) {
    // Most texts and every number need nothing done.
    bool plain = true;
    for (char c : ansi) plain = plain && plain_byte(static_cast<unsigned char>(c), script);
    if (plain) {
        destination.append(ansi);
        return;
    }
    thread_local std::string utf8;
    utf8.clear();
    platform::append_utf8(ansi, utf8);
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const char* entity = nullptr;
        switch (c) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\\': entity = script ? "&#92;" : nullptr; break;
            default: entity = c < 0x20 || c == 0x7F ? " " : nullptr; break;
        }
        if (entity == nullptr) continue;
        destination.append(utf8, run, i - run);
        destination += entity;
        run = i + 1;
    }
    destination.append(utf8, run, utf8.size() - run);
}

std::string markup(std::string_view ansi, bool script) {
    std::string out;
    append_markup(ansi, out, script);
    return out;
}

std::string title_markup(const zt_table& table, bool script) {
    std::string out;
    for (std::size_t i = 0; i < table.title.size(); ++i) {
        if (i > 0) out += ' ';
        append_markup(table.title[i], out, script);
    }
    return out;
}

std::string name_markup(const zt_variable& variable) {
    return variable.name ? markup(*variable.name) : std::string();
}

bool next_symbol_token(export_run& run, export_cell& cell) {
    if (!next_cell(run, cell)) return false;
    if (cell.missing()) {
        symbol_cell_text(run, cell, cell.token);
    } else if (!cell.streamed) {
        // A cell of a keyed table, loaded by the road: its shortest text.
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, cell.value);
        cell.token.assign(buf, r.ptr);
    }
    return true;
}

int take_rest(export_run& run) {
    export_cell cell;
    while (run.cells_taken < run.cell_total) {
        if (!next_cell(run, cell)) return export_code::short_input;
    }
    return export_code::ok;
}

int run_map_export(const export_road& road, const kml_options& o, const export_body& body) {
    export_request request(o);
    // kmlsave2 and kmlsave3 write the tokens as read; kmlsave reads their
    // values in a pass of its own.
    request.token_values = false;
    return run_export(road, request, body);
}

}  // namespace kml_detail
