// kmlsave and kmlsave2, the two KML documents; the map page is in
// kml_page.cpp.
#include "exports/kml/kml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <vector>

#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/kml/kml_shared.h"
#include "exports/xml/xml_writer.h"

using namespace kml_detail;

namespace {

constexpr export_road document_road{
    .name = "kmlsave",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = text_file,
};

// --- kmlsave ------------------------------------------------------------------

// How the heights are written: as read, or the value times a factor
// without decimals.
struct height_scale {
    bool as_read = true;
    double factor = 1;
};

// The scale for the largest value m (with its token text): small tables
// are raised, large ones lowered by the digits their largest value shows.
height_scale scale_for(double m, std::string_view token) {
    if (m < 1000) return {false, 10000};
    if (m < 10000) return {false, 1000};
    if (m < 100000) return {false, 100};
    if (m < 1100000) return {};
    const std::size_t point = token.find('.');
    const std::size_t n = point == std::string_view::npos ? token.size() : point + 1;
    if (n == 7) return {false, 0.1};
    if (n >= 8) return {false, 0.01};
    return {};
}

// The cells of kmlsave: the streamed tokens, read twice (once for their
// largest value, once to write them), or the tokens held when the input
// cannot be read again (a pipe), or the cells of a loaded table.
struct document_cells {
    std::vector<std::string> held;
    std::size_t next = 0;
    bool holding = false;
};

// A quoted marker counts as "0".
void token_of_cell(export_cell& cell) {
    if (cell.streamed) {
        if (cell.quoted()) cell.token = "0";
        return;
    }
    if (is_marker_or_nil(cell.value)) {
        cell.token = "0";
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, cell.value);
    cell.token.assign(buf, r.ptr);
}

bool next_document_token(export_run& run, document_cells& cells, export_cell& cell) {
    if (cells.holding) {
        if (cells.next >= cells.held.size()) return false;
        cell.streamed = true;
        cell.token = std::move(cells.held[cells.next++]);
    } else if (!next_cell(run, cell)) {
        return false;
    }
    token_of_cell(cell);
    return true;
}

// The first pass: the largest cell above 0 (0 when none) with its text.
// Reads every cell of the table; a block that ends before its last cell
// gives short_input. The cells are then read again from their start.
int kml_read_max(export_run& run, document_cells& cells, double& max, std::string& max_token) {
    max = 0;
    max_token = "0";
    auto consider = [&](double v, std::string_view token) {
        if (v > max) {
            max = v;
            max_token.assign(token);
        }
    };
    if (run.input == nullptr) {
        // A cell in memory has no text but that of its value: only the
        // largest one's is made.
        for (std::int64_t k = 0; k < run.cell_total; ++k) max = std::max(max, run.cells[k]);
        if (max > 0) {
            export_cell cell;
            cell.value = max;
            token_of_cell(cell);
            max_token = std::move(cell.token);
        }
        return export_code::ok;
    }
    platform::stream& in = *run.input;
    const platform::stream::read_mark start = in.mark();
    cells.holding = start.offset < 0;
    std::string token;
    std::int64_t n = 0;
    bool finite = true;
    for (; n < run.cell_total && finite && run.tokens.next(token); ++n) {
        const double v = cell_value(token);
        finite = finite_cell(v);
        consider(v, token);
        if (cells.holding) cells.held.push_back(token);
    }
    // A NUL byte or a number that is not finite makes the block no table,
    // as it does a loaded one.
    if (run.tokens.held_nul()) return load_code::nul_byte;
    if (!finite) return load_code::non_finite;
    if (n < run.cell_total) return export_code::short_input;
    if (cells.holding) {
        // Every cell is held: the road has no more to count.
        run.input = nullptr;
        return export_code::ok;
    }
    if (!in.seek(start)) return export_code::file_error;
    run.tokens.reset(&in);
    return export_code::ok;
}

// What kmlsave measures before the output exists.
struct document_plan {
    coordinates_file coordinates;
    std::string units;   // the units text, as markup
    std::string prefix;  // "name=value, " of the single-valued further variables, as markup
    int multi = no_index;  // the variable with more than one value, if any
    height_scale scale;
    document_cells cells;
};

// The coordinates of kmlsave: the corners of every region and the view.
constexpr coordinate_key document_coordinates[] = {
    {{}, "Lon1", false}, {{}, "Lat1", true}, {{}, "Lon2", false}, {{}, "Lat2", true},
    {"LookAt", "longitude", false}, {"LookAt", "latitude", true},
};

int plan_document(export_run& run, const kml_options& o, document_plan& p) {
    const zt_table& table = *run.table;
    p.units = !has_units(table) ? std::string("no") : markup(table.units);
    if (table.variables.empty()) return map_code::no_variables;
    if (table.variables.front().map.empty()) return map_code::no_map;
    // The multi-valued variable may stand anywhere after the first: the
    // cells of a region are its values in order whatever its place.
    for (std::size_t v = 1; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        if (var.value_count > 1) {
            if (p.multi != no_index) return map_code::two_multi_valued;
            p.multi = static_cast<int>(v);
            continue;
        }
        if (var.name) p.prefix += markup(*var.name) + "=";
        if (!var.values.empty()) append_markup(var.values.front().text, p.prefix);
        p.prefix += ", ";
    }
    if (int code = find_coordinates(run, o.coordinates, document_coordinates, p.coordinates);
        code != export_code::ok) {
        return code;
    }
    double max = 0;
    std::string max_token;
    if (int code = kml_read_max(run, p.cells, max, max_token); code != export_code::ok) return code;
    p.scale = scale_for(max, max_token);
    return export_code::ok;
}

std::string height_text(const height_scale& scale, const std::string& token) {
    if (scale.as_read) return markup(token);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", cell_value(token) * scale.factor);
    return buf;
}

// A key of the coordinates file as it enters the document: the styles and
// the view are texts of whoever wrote the file, escaped as a table's are.
std::string key_markup(const coordinates_file& c, std::string_view section, std::string_view key) {
    return markup(c.get(section, key));
}

// A coordinate of a region's section, checked to be a number when the file
// was found; "0" for one the section lacks.
std::string coordinate_or_zero(const coordinates_file& c, std::string_view section, std::string_view key) {
    std::string value = c.get(section, key);
    return value.empty() ? std::string("0") : value;
}

void write_style(xml_writer& w, const coordinates_file& c, const std::string& section) {
    w.raw("  <Style id=\"" + key_markup(c, section, "id") + "\">");
    w.line_end();
    w.raw("    ");
    w.start("LineStyle");
    w.line_end();
    w.raw("      ");
    w.element_raw("color", key_markup(c, section, "linecolor"));
    w.raw("      ");
    w.element_raw("width", key_markup(c, section, "width"));
    w.raw("    ");
    w.end();
    w.line_end();
    w.raw("    ");
    w.start("PolyStyle");
    w.line_end();
    w.raw("    ");
    w.element_raw("color", key_markup(c, section, "polycolor"));
    w.raw("    ");
    w.end();
    w.line_end();
    w.raw("  </Style>");
    w.line_end();
}

// The view: the file's, or (kmlsave) a default for an absent or empty key.
void write_look_at(xml_writer& w, const coordinates_file& c, bool defaults) {
    static constexpr std::string_view keys[][2] = {{"longitude", "11.0"}, {"latitude", "47.0"},
                                                   {"altitude", "0"},     {"range", "3125339.96"},
                                                   {"tilt", "26.8"},      {"heading", "-1.7"}};
    w.raw("    ");
    w.start("LookAt");
    w.line_end();
    for (const auto& key : keys) {
        std::string value = c.get("LookAt", key[0]);
        if (defaults && value.empty()) value = key[1];
        w.raw("      ");
        w.element_raw(key[0], markup(value));
    }
    w.raw("    ");
    w.end();
    w.line_end();
}

// A region's corners as its section gives them: Lon1, Lat1, Lon2, Lat2;
// "0" for one it lacks (a region without a section lies at 0,0), as the
// points take it, so that every coordinate of the document is a number.
using corners = std::array<std::string, 4>;

corners read_corners(const coordinates_file& c, const std::string& section) {
    corners corner;
    static constexpr std::string_view keys[] = {"Lon1", "Lat1", "Lon2", "Lat2"};
    for (std::size_t k = 0; k < corner.size(); ++k) corner[k] = coordinate_or_zero(c, section, keys[k]);
    return corner;
}

// One rectangle: its corners moved by `shift` degrees (none: as read).
void write_placemark(xml_writer& w, const std::string& style, const std::string& name,
                     const std::string& description, corners corner, const std::string& height, double shift) {
    w.raw("    ");
    w.start("Placemark");
    w.line_end();
    w.raw("      ");
    w.element_raw("styleUrl", "#" + style);
    w.raw("      ");
    w.element_raw("name", name);
    w.raw("      ");
    w.element_raw("description", description);
    static constexpr std::string_view open[] = {"      <Polygon>", "        <extrude>1</extrude>",
                                                "        <altitudeMode>relativeToGround</altitudeMode>",
                                                "        <outerBoundaryIs>", "          <LinearRing>",
                                                "            <coordinates>"};
    for (std::string_view line : open) {
        w.raw(line);
        w.line_end();
    }
    if (shift != 0) {
        for (std::string& t : corner) {
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.4f", cell_value(t) + shift);
            t = buf;
        }
    }
    static constexpr std::size_t order[5][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 1}};
    for (const auto& at : order) {
        w.raw("            " + corner[at[0]] + "," + corner[at[1]] + "," + height);
        w.line_end();
    }
    static constexpr std::string_view close[] = {"            </coordinates>", "          </LinearRing>",
                                                 "        </outerBoundaryIs>", "      </Polygon>"};
    for (std::string_view line : close) {
        w.raw(line);
        w.line_end();
    }
    w.raw("    ");
    w.end();
    w.line_end();
}

// The head of both documents: the declaration, the kml root element in the
// KML 2.1 namespace and the Document in it.
void start_kml(xml_writer& w) {
    w.declaration("UTF-8");
    w.start_raw("kml", {{"xmlns", kml_namespace}});
    w.line_end();
    w.start("Document");
    w.line_end();
}

// The end tags of the Document and the root.
void end_kml(xml_writer& w) {
    w.end();
    w.line_end();
    w.end();
    w.line_end();
}

int write_document(export_run& run, document_plan& p) {
    const zt_table& table = *run.table;
    const coordinates_file& c = p.coordinates;
    xml_writer w(*run.output);
    start_kml(w);
    write_style(w, c, "Style1");
    const std::string style1 = key_markup(c, "Style1", "id");
    const zt_variable* multi = p.multi != no_index ? &table.variables[static_cast<std::size_t>(p.multi)] : nullptr;
    if (multi != nullptr) {
        for (int n = 2; n <= multi->value_count; ++n) {
            const std::string section = "Style" + std::to_string(n);
            if (c.get(section, "id").empty()) break;
            write_style(w, c, section);
        }
    }
    w.raw("  ");
    w.start("Folder");
    w.line_end();
    w.raw("    ");
    w.element_raw("name", title_markup(table));
    write_look_at(w, c, true);

    const std::string head = p.prefix.size() > 1 ? p.prefix + p.units + "=" : p.units + "=";
    const int further = multi != nullptr ? multi->value_count : 1;
    // Per further value, made once: its style (Style1's where its own has
    // no id) and the end of its description.
    std::vector<std::string> styles(static_cast<std::size_t>(further), style1), tails(styles.size());
    if (multi != nullptr) {
        const std::string multi_name = multi->name ? markup(*multi->name) + "=" : std::string();
        for (std::size_t k = 0; k < styles.size(); ++k) {
            if (k > 0) {
                std::string id = key_markup(c, "Style" + std::to_string(k + 1), "id");
                if (!id.empty()) styles[k] = std::move(id);
            }
            tails[k] = ", " + multi_name + markup(multi->values[k].text);
        }
    }
    export_cell cell;
    for (const zt_value& region : table.variables.front().values) {
        const corners corner = read_corners(c, region_section(region));
        const std::string name = markup(region.text);
        for (std::size_t k = 0; k < styles.size(); ++k) {
            if (!next_document_token(run, p.cells, cell)) return export_code::short_input;
            const std::string description = head + markup(cell.token) + tails[k];
            write_placemark(w, styles[k], name, description, corner, height_text(p.scale, cell.token),
                            static_cast<double>(k) * 0.05);
        }
    }
    w.raw("  ");
    w.end();  // Folder
    w.line_end();
    end_kml(w);
    return export_code::ok;
}

// --- kmlsave2 -----------------------------------------------------------------

// The rows of the balloon table: one a combination of the values of the
// variables after the first, each value cell spanning the rows of the
// variables inside it, the last holding the placeholder of its number.
// Returns c, the number of cells of a region.
std::int64_t kml2_rows(xml_writer& w, const zt_table& table) {
    const int n = static_cast<int>(table.variables.size());
    if (n < 2) return 0;
    std::int64_t counter = 0;
    std::string line;
    walk_value_rows(table, 1, n, [&](const stub_row& row) {
        line.clear();
        const auto& levels = row.levels;
        if (levels[static_cast<std::size_t>(row.first_start)].value != 0) {
            w.cdata_text("<tr>");
            w.cdata_text(crlf);
        }
        for (std::size_t l = static_cast<std::size_t>(row.first_start); l < levels.size(); ++l) {
            const stub_level& level = levels[l];
            const zt_variable& var = table.variables[static_cast<std::size_t>(level.variable)];
            if (l + 1 < levels.size()) {
                line += "<td align=left valign=top rowspan=" + std::to_string(level.span) + ">";
            } else {
                line += "<td align=left>";
            }
            append_markup(var.values[static_cast<std::size_t>(level.value)].text, line);
            line += "</td>";
        }
        line += "<td align=right>$[number" + std::to_string(++counter) + "]</td></tr>";
        line += crlf;
        w.cdata_text(line);
    });
    return counter;
}

int write_points(export_run& run, const coordinates_file& c) {
    const zt_table& table = *run.table;
    xml_writer w(*run.output);
    start_kml(w);
    w.raw("    ");
    w.element_raw("name", title_markup(table));
    write_look_at(w, c, false);
    w.element_raw("open", "1");
    w.start_raw("Style", {{"id", "StyleB"}});
    w.line_end();
    w.raw(" ");
    w.start("BalloonStyle");
    w.line_end();
    w.raw(" ");
    w.start("text");
    w.line_end();
    w.raw(" ");
    w.cdata_start();
    const zt_variable& regions = table.variables.front();
    const std::string first_name = name_markup(regions);
    w.cdata_text(std::string(crlf) + "<b>" + markup(table.contents) + "</b><p>" + std::string(crlf) + "$[" +
                 first_name + "]<br>" + std::string(crlf) + "<table border=1>" + std::string(crlf) + "<tr>" +
                 std::string(crlf));
    const std::int64_t per_region = kml2_rows(w, table);
    w.cdata_text("</table>");
    w.cdata_text(crlf);
    w.cdata_end();
    w.line_end();
    w.end();  // text
    w.line_end();
    w.end();  // BalloonStyle
    w.line_end();
    w.end();  // Style
    w.line_end();

    // The opening of each number's data, made once.
    std::vector<std::string> data_open;
    for (std::int64_t k = 1; k <= per_region; ++k) {
        data_open.push_back("<Data name=\"number" + std::to_string(k) + "\">\r\n<value>");
    }
    export_cell cell;
    std::string block;
    for (const zt_value& region : regions.values) {
        const std::string& section = region_section(region);
        const std::string name = markup(region.text);
        block.assign("    <Placemark>\r\n  <name>");
        block += name;
        block += "</name>\r\n  <styleUrl>#StyleB</styleUrl>\r\n<ExtendedData>\r\n  <Data name=\"";
        block += first_name;
        block += "\">\r\n  <value>";
        block += name;
        block += "</value>\r\n</Data>\r\n";
        for (const std::string& open : data_open) {
            if (!next_symbol_token(run, cell)) return export_code::short_input;
            block += open;
            append_markup(cell.token, block);
            block += "</value>\r\n</Data>\r\n";
        }
        block += "</ExtendedData>\r\n  <Point>\r\n<coordinates>" + coordinate_or_zero(c, section, "Lon1") + "," +
                 coordinate_or_zero(c, section, "Lat1") +
                 "</coordinates>\r\n  </Point>\r\n   </Placemark>\r\n";
        w.raw(block);
    }
    end_kml(w);
    return take_rest(run);
}

}  // namespace

int kml_document(const kml_options& o) {
    return export_guarded([&] {
        document_plan plan;
        export_body body;
        body.prepare = [&](export_run& r) { return plan_document(r, o, plan); };
        body.write = [&](export_run& r) { return write_document(r, plan); };
        return run_map_export(document_road, o, body);
    });
}

int kml_points(const kml_options& o) {
    return export_guarded([&] {
        coordinates_file coordinates;
        export_body body;
        // The point of every region and the view.
        static constexpr coordinate_key keys[] = {
            {{}, "Lon1", false}, {{}, "Lat1", true}, {"LookAt", "longitude", false}, {"LookAt", "latitude", true}};
        body.prepare = [&](export_run& r) { return find_coordinates(r, o.coordinates, keys, coordinates); };
        body.write = [&](export_run& r) { return write_points(r, coordinates); };
        return run_map_export(symbols_road, o, body);
    });
}

namespace {
constexpr code_sentence kml_rows[] = {
    {map_code::no_variables, "the table has no variables"},
    {map_code::no_coordinates,
     "the coordinates file (MAP of the first variable, in the coordinates folder) does not exist, MAP names no "
     "file of that folder, a coordinate in it is not a number in its range, or the map page's zoom is not a whole "
     "number or its width or height not a length"},
    {map_code::no_map, "the first variable has no MAP"},
    {map_code::two_multi_valued, "more than one variable after the first has more than one value"},
};
}  // namespace

code_table kml_code_table() { return kml_rows; }

const char* kml_code_message(int code) { return export_code_message(kml_rows, code); }

namespace {

using k = key_read;

constexpr option_row<kml_options> kmlsave_args[] = {
    {{"in", arg_type::text, {k::infile}}, &kml_options::in},
    {{"out", arg_type::text, {k::outfile}}, &kml_options::out},
    {{"coordinates", arg_type::text, {k::text, "Data", "coordinates", 500}}, &kml_options::coordinates},
};
// kmlsave2 and kmlsave3 take the symbols as well.
constexpr option_row<kml_options> points_args[] = {
    kmlsave_args[0],
    kmlsave_args[1],
    kmlsave_args[2],
    {{"symbols", arg_type::text, {k::symbols}}, &kml_options::symbols},
};

// The MAP of the input table names the coordinates file: its header tells
// it ahead of the run. A FIFO's header is the export's alone to read, so
// it tells none here; the export's own check refuses the output then.
std::vector<std::string> coordinates_read(const named_args& a) {
    const kml_options o = row_options(kmlsave_args, a);
    std::error_code error;
    if (!std::filesystem::is_regular_file(o.in, error)) return {};
    export_input input;
    if (open_export_input(o.in, {}, export_code::file_error, input) != export_code::ok) return {};
    return {coordinates_path(input.table, o.coordinates)};
}

}  // namespace

// The map exports are not offered in XML queries.
const export_registration kml_registration = row_registration<kmlsave_args, kml_document, kmlsave>({
    .export_name = "kmlsave",
    .functions = {"kml"},
    .codes = kml_code_table,
    .reads = coordinates_read,
});
const export_registration kml2_registration = row_registration<points_args, kml_points, kmlsave2>({
    .export_name = "kmlsave2",
    .functions = {"kml2"},
    .codes = kml_code_table,
    .reads = coordinates_read,
});
const export_registration kml3_registration = row_registration<points_args, kml_page, kmlsave3>({
    .export_name = "kmlsave3",
    .functions = {"kml3"},
    .codes = kml_code_table,
    .reads = coordinates_read,
});

extern "C" int kmlsave(const char* in, const char* out, const char* coordDir) {
    return c_entry<kmlsave_args, kml_document>(in, out, coordDir);
}

extern "C" int kmlsave2(const char* in, const char* out, const char* coordDir, const char* symbols) {
    return c_entry<points_args, kml_points>(in, out, coordDir, symbols);
}

extern "C" int kmlsave3(const char* in, const char* out, const char* coordDir, const char* symbols) {
    return c_entry<points_args, kml_page>(in, out, coordDir, symbols);
}
