// kmlsave3: the HTML page with the map script. The page parts come from
// the coordinates file as they stand (they are the page's own markup); the
// values it gives inside the script and the map's style enter where they
// stand as that place reads them: the marker image as a string of the
// script, the zoom and the coordinates as numbers, the map's width and
// height as lengths. The texts of the table and its cells enter the
// script's strings as escaped UTF-8.
#include <cstdio>
#include <string>

#include "exports/frame/walkers.h"
#include "exports/kml/kml.h"
#include "exports/kml/kml_shared.h"
#include "exports/xml/xml_writer.h"
#include "platform/codepage.h"
#include "platform/decimal.h"

using namespace kml_detail;

namespace {

// A text of the coordinates file as the contents of a string of the script
// (between double quotes): UTF-8, with every character that could end the
// string, the line or the script element ('"', "'", "\\", "<", ">", "&"
// and the control characters) as a \x escape, which the script reads back
// as that character.
std::string script_string(std::string_view ansi) {
    std::string utf8;
    platform::append_utf8(ansi, utf8);
    std::string out;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '&') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// A number of the coordinates file (a decimal number, checked before the
// output exists) as the script reads it: without the blanks around it and
// without leading zeros, which would make the script read "010" as 8.
std::string script_number(std::string_view text) {
    std::string_view t = platform::without_blanks(text);
    std::string out;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        if (t.front() == '-') out += '-';
        t.remove_prefix(1);
    }
    while (t.size() > 1 && t[0] == '0' && t[1] >= '0' && t[1] <= '9') t.remove_prefix(1);
    out.append(t);
    return out;
}

// True for an absent zoom or one that is a whole number: an optional sign
// and digits.
bool usable_zoom(std::string_view text) {
    std::string_view t = platform::without_blanks(text);
    if (t.empty()) return true;
    if (t.front() == '-' || t.front() == '+') t.remove_prefix(1);
    return platform::all_digits(t);
}

// True for an absent width or height, or one that is a length: a number
// (digits with at most one point among them), with "px" or "%" after it
// or not.
bool usable_length(std::string_view text) {
    std::string_view t = platform::without_blanks(text);
    if (t.empty()) return true;
    if (t.ends_with('%')) {
        t.remove_suffix(1);
    } else if (t.size() >= 2 && (t[t.size() - 2] == 'p' || t[t.size() - 2] == 'P') &&
               (t.back() == 'x' || t.back() == 'X')) {
        t.remove_suffix(2);
    }
    std::size_t digits = 0, points = 0;
    for (const char c : t) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    return digits > 0 && points <= 1;
}

// The page's own checks of the coordinates file, beside the coordinates:
// the zoom and the map's size.
int check_page_values(const coordinates_file& c) {
    if (!usable_zoom(c.get("center", "zoom", 100))) return map_code::no_coordinates;
    for (const char* key : {"width", "height"}) {
        if (!usable_length(c.get("maps", key))) return map_code::no_coordinates;
    }
    return export_code::ok;
}

// The rows of a region's information table, one line of the script: one
// row a combination of the values of the variables after the first, the
// last cell the region's next cell. The first row follows the header row
// without a "<tr>" of its own.
int kml3_rows(export_run& run, std::string& line) {
    const zt_table& table = *run.table;
    const int n = static_cast<int>(table.variables.size());
    if (n < 2) return export_code::ok;
    export_cell cell;
    int code = export_code::ok;
    walk_value_rows(table, 1, n, [&](const stub_row& row) {
        if (code != export_code::ok) return;
        const auto& levels = row.levels;
        if (levels[static_cast<std::size_t>(row.first_start)].value != 0) line += "<tr>";
        for (std::size_t l = static_cast<std::size_t>(row.first_start); l < levels.size(); ++l) {
            const stub_level& level = levels[l];
            const zt_variable& var = table.variables[static_cast<std::size_t>(level.variable)];
            line += "<td";
            if (l + 1 < levels.size() && level.span > 1) line += " rowspan=" + std::to_string(level.span);
            line += ">";
            append_markup(var.values[static_cast<std::size_t>(level.value)].text, line, true);
            line += "</td>";
        }
        if (!next_symbol_token(run, cell)) {
            code = export_code::short_input;
            return;
        }
        line += "<td class=tdc>";
        append_markup(cell.token, line, true);
        line += "</td></tr>";
    });
    return code;
}

void write_line(xml_writer& w, std::string_view line) {
    w.raw(line);
    w.line_end();
}

int write_page(export_run& run, const coordinates_file& c) {
    const zt_table& table = *run.table;
    xml_writer w(*run.output);
    for (const char* part : {"part1", "part2", "part3", "part4", "part5"}) write_line(w, c.get("maps", part));
    const std::string title = title_markup(table);
    write_line(w, "<title>" + title + "</title>");
    write_line(w, c.get("maps", "part6"));
    write_line(w, c.get("maps", "part7"));
    write_line(w, "<script type=\"text/javascript\">");
    write_line(w, "function initialize()");
    write_line(w, "{");

    std::string header;
    for (std::size_t v = 1; v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        header += "<td class=tdt>";
        if (var.name) {
            append_markup(*var.name, header, true);
        } else {
            header += "-";
        }
        header += "</td>";
    }
    header += "<td class=tdt>";
    header += !has_units(table) ? std::string("-") : markup(table.units, true);
    header += "</td>";

    const zt_variable& regions = table.variables.front();
    write_line(w, "var message=new Array(" + std::to_string(regions.values.size()) + ");");
    std::string line;
    for (std::size_t i = 0; i < regions.values.size(); ++i) {
        line = "message[" + std::to_string(i) + "]=\"<b>";
        append_markup(regions.values[i].text, line, true);
        line += "</b><table border=1><tr>" + header + "</tr>";
        if (int code = kml3_rows(run, line); code != export_code::ok) return code;
        line += "</table>\";";
        write_line(w, line);
    }

    static constexpr std::string_view map_lines[] = {
        "",
        "if (GBrowserIsCompatible())",
        "{",
        "var map=new GMap2(document.getElementById(\"map\"));",
    };
    for (std::string_view l : map_lines) write_line(w, l);
    write_line(w, "map.setCenter(new GLatLng(" + script_number(c.get("center", "lat", 100)) + ", " +
                      script_number(c.get("center", "lon", 100)) + "), " +
                      script_number(c.get("center", "zoom", 100)) + ");");
    write_line(w, "map.addControl(new GLargeMapControl());");
    write_line(w, "var blueIcon=new GIcon(G_DEFAULT_ICON);");
    write_line(w, "blueIcon.image=\"" + script_string(c.get("Icon", "http")) + "\";");
    static constexpr std::string_view marker_lines[] = {
        "markerOptions={ icon:blueIcon };",
        "function createMarker(latlng,number)",
        "{",
        "var marker=new GMarker(latlng, markerOptions);",
        "marker.value=number;",
        "GEvent.addListener(marker,\"click\", function()",
        "{",
        "map.openInfoWindowHtml(latlng, message[number-1]);",
        "});",
        "return marker;",
        "}",
    };
    for (std::string_view l : marker_lines) write_line(w, l);
    // Every region keeps its number, with or without a marker.
    for (std::size_t n = 1; n <= regions.values.size(); ++n) {
        const std::string& section = region_section(regions.values[n - 1]);
        const std::string lat = c.get(section, "lat1", 100);
        if (lat.empty()) continue;
        write_line(w, "var point=new GLatLng(" + script_number(lat) + "," + script_number(c.get(section, "lon1", 100)) +
                          ");");
        write_line(w, "map.addOverlay(createMarker(point," + std::to_string(n) + "));");
    }
    for (std::string_view l : {"}", "}", "</script>", "</head>"}) write_line(w, l);
    write_line(w, "<body onload=\"initialize()\" onunload=\"GUnload()\">");
    write_line(w, "<h2>" + title + "</h2>");
    write_line(w, "<p>");
    write_line(w, "<p>");
    // The lengths are checked: nothing in them ends the attribute.
    write_line(w, "<div id=\"map\" style=\"width:" + std::string(platform::without_blanks(c.get("maps", "width"))) +
                      "; height:" + std::string(platform::without_blanks(c.get("maps", "height"))) + "\"></div>");
    write_line(w, "</body>");
    write_line(w, "</html>");
    return take_rest(run);
}

}  // namespace

int kml_page(const kml_options& o) {
    return export_guarded([&] {
        coordinates_file coordinates;
        export_body body;
        // The marker of every region and the map's centre.
        static constexpr coordinate_key keys[] = {{{}, "lat1", true, 100},
                                                  {{}, "lon1", false, 100},
                                                  {"center", "lat", true, 100},
                                                  {"center", "lon", false, 100}};
        body.prepare = [&](export_run& r) {
            const int code = find_coordinates(r, o.coordinates, keys, coordinates);
            return code != export_code::ok ? code : check_page_values(coordinates);
        };
        body.write = [&](export_run& r) { return write_page(r, coordinates); };
        return run_map_export(symbols_road, o, body);
    });
}
