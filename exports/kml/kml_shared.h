// What the three map exports share: their road, the coordinates file and
// its checks, and the form in which a table text enters the markup.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/table.h"
#include "exports/frame/frame.h"
#include "exports/kml/kml_options.h"
#include "platform/profile.h"

namespace kml_detail {

// A map export reads its input as a stream of cells and writes a text
// file: "\r\n" reaches the file as CR CR LF.
inline constexpr const char* text_file = "w";
inline constexpr std::string_view crlf = "\r\n";
// The KML 2.1 namespace.
inline constexpr std::string_view kml_namespace = "http://earth.google.com/kml/2.1";

// The coordinates file of a table: coordDir/MAP.txt, MAP that of the first
// variable, read once for the run (a section per region: a look at the
// file on disk per key would cost more than the whole document).
struct coordinates_file {
    std::string path;
    platform::side_ini keys;
    // The value of section/key, cut to limit - 1 characters; empty when
    // absent.
    std::string get(std::string_view section, std::string_view key, std::size_t limit = 1000) const;
};

// A coordinate that an export reads from the coordinates file: a key of
// every region's section (no section given) or of a fixed one, a latitude
// (-90 to 90) or a longitude (-180 to 180), read as coordinates_file::get
// reads it with limit.
struct coordinate_key {
    std::string_view section;
    std::string_view key;
    bool latitude = false;
    std::size_t limit = 1000;
};

// The coordinates file of the table in folder; empty when its first
// variable has no MAP or MAP names no plain file of the folder.
std::string coordinates_path(const zt_table& table, const std::string& folder);

// 0 and the file of the run's table, which joins the files the run reads;
// map_code::no_map when the table has no first variable or it has no MAP;
// map_code::no_coordinates when MAP names no plain file of the folder, the
// file does not exist, or one of the coordinates keys that is present is
// not wholly a finite number in its range ("nan", "inf", "1e999", a
// latitude of 91): a map drawn from it would be broken. An absent key is
// left to the export.
int find_coordinates(export_run& run, const std::string& folder, std::span<const coordinate_key> keys,
                     coordinates_file& file);

// The section of a region: its value's code, or its text without one.
const std::string& region_section(const zt_value& value);

// A text of the table (ANSI) as it enters the markup: UTF-8 with "&", "<",
// ">" and '"' as entities and the control characters as blanks; in a
// script string also "\" as "&#92;", so that neither the string nor the
// script can end early.
void append_markup(std::string_view ansi, std::string& destination, bool script = false);
std::string markup(std::string_view ansi, bool script = false);

// The TITLE lines joined by a blank, as markup.
std::string title_markup(const zt_table& table, bool script = false);

// The variable's name as markup ("" for the nameless one).
std::string name_markup(const zt_variable& variable);

// The road of kmlsave2 and kmlsave3: streamed cells, the table's symbols
// over the caller's (a copy).
inline constexpr export_road symbols_road{
    .name = "kmlsave2",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::replaced,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = text_file,
};

// The next cell token of a run, a quoted marker as its text from the run's
// symbols string; false when the input ended.
bool next_symbol_token(export_run& run, export_cell& cell);

// Takes the cells a body did not write (the one cell of each region of a
// table without further variables), so that a short block is still told:
// 0, or short_input.
int take_rest(export_run& run);

// Runs body on the road for the options (the symbols a copy).
int run_map_export(const export_road& road, const kml_options& o, const export_body& body);

}  // namespace kml_detail
