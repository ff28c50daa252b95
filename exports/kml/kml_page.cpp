// kmlsave3: the HTML page with the map script. The page parts, the map's
// centre and the marker image come from the coordinates file as they
// stand; the texts of the table and its cells enter the script's strings
// as escaped UTF-8.
#include <string>

#include "exports/frame/walkers.h"
#include "exports/kml/kml.h"
#include "exports/kml/kml_shared.h"
#include "exports/xml/xml_writer.h"

using namespace kml_detail;

namespace {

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
    write_line(w, "map.setCenter(new GLatLng(" + c.get("center", "lat", 100) + ", " + c.get("center", "lon", 100) +
                      "), " + c.get("center", "zoom", 100) + ");");
    write_line(w, "map.addControl(new GLargeMapControl());");
    write_line(w, "var blueIcon=new GIcon(G_DEFAULT_ICON);");
    write_line(w, "blueIcon.image=\"" + c.get("Icon", "http") + "\";");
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
        write_line(w, "var point=new GLatLng(" + lat + "," + c.get(section, "lon1", 100) + ");");
        write_line(w, "map.addOverlay(createMarker(point," + std::to_string(n) + "));");
    }
    for (std::string_view l : {"}", "}", "</script>", "</head>"}) write_line(w, l);
    write_line(w, "<body onload=\"initialize()\" onunload=\"GUnload()\">");
    write_line(w, "<h2>" + title + "</h2>");
    write_line(w, "<p>");
    write_line(w, "<p>");
    write_line(w, "<div id=\"map\" style=\"width:" + c.get("maps", "width") + "; height:" + c.get("maps", "height") +
                      "\"></div>");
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
        body.prepare = [&](export_run& r) { return find_coordinates(r, o.coordinates, keys, coordinates); };
        body.write = [&](export_run& r) { return write_page(r, coordinates); };
        return run_map_export(symbols_road, o, body);
    });
}
