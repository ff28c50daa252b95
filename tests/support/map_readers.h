// Reads the map exports back with readers no one here wrote: python3's
// xml.etree.ElementTree (the placemarks and their coordinates), python3's
// fastkml (the rectangles with their styles, the points and their
// extended data), xmllint (well-formedness, the texts of single elements),
// tidy (the page) and node (the page's script, run against stand-ins of
// the map library).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/tool_support.h"

namespace map_readers {

namespace detail {

inline constexpr const char* placemarks_script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
def local(tag):
    return tag.rsplit('}', 1)[-1]
root = ET.parse(sys.argv[1]).getroot()
for e in root.iter():
    if local(e.tag) != 'Placemark':
        continue
    fields = {local(c.tag): c for c in e.iter()}
    coords = fields['coordinates'].text.split()
    def number(x):
        try:
            return '%.4f' % float(x)
        except ValueError:
            return x
    points = ';'.join(','.join(number(x) for x in c.split(',')) for c in coords)
    def text(name):
        c = fields.get(name)
        return c.text or '' if c is not None else ''
    print('|'.join([text('name'), text('styleUrl'), text('description'), points]))
)";

// What the fastkml scripts begin with: the document read into k.
inline constexpr const char* fastkml_read = R"(import sys, warnings
warnings.simplefilter('ignore')
from fastkml import kml
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
k = kml.KML()
k.from_string(open(sys.argv[1], 'rb').read())
)";

inline const std::string fastkml_script = std::string(fastkml_read) + R"(def walk(f):
    for g in f.features():
        if hasattr(g, 'geometry'):
            data = ';'.join('%s=%s' % (d.name, d.value) for d in g.extended_data.elements) \
                if g.extended_data is not None else ''
            print('%s|%s|%.4f,%.4f|%s' % (g.name, g.styleUrl, g.geometry.x, g.geometry.y, data))
        else:
            walk(g)
walk(k)
)";

// The document of rectangles as fastkml reads it: a line per style of the
// Document (#id|line color|line width|polygon color), the folder's name,
// then a line per placemark as placemarks_script prints it, with the
// polygon's extrusion and altitude mode.
inline const std::string fastkml_polygons_script = std::string(fastkml_read) + R"(def number(x):
    return '%.4f' % x
def walk(f):
    for s in f.styles() if hasattr(f, 'styles') else []:
        kinds = {type(st).__name__: st for st in s.styles()}
        line, poly = kinds['LineStyle'], kinds['PolyStyle']
        print('#%s|%s|%g|%s' % (s.id, line.color, line.width, poly.color))
    for g in f.features():
        if hasattr(g, 'geometry'):
            points = ';'.join(','.join(number(x) for x in c) for c in g.geometry.exterior.coords)
            print('|'.join([g.name, g.styleUrl, g.description, points,
                            '%s %s' % (g._geometry.extrude, g._geometry.altitude_mode)]))
        else:
            print('folder ' + g.name)
            walk(g)
for d in k.features():
    walk(d)
)";

// The page's script run by node: every message[] string, every marker with
// its number and point, and what a click on each marker opens.
inline constexpr const char* page_script = R"(const fs = require('fs');
const vm = require('vm');
const page = fs.readFileSync(process.argv[2], 'utf8');
const open = page.indexOf('<script type="text/javascript">\r\r\nfunction initialize()');
const close = page.indexOf('</script>', open);
if (open < 0 || close < 0) { console.log('no script'); process.exit(1); }
let code = page.slice(page.indexOf('\n', open) + 1, close);
new vm.Script(code);  // a syntax error throws here
const out = [];
const markers = [];
const sandbox = {
  document: { getElementById: id => ({ id }) },
  GBrowserIsCompatible: () => true,
  GMap2: function (el) {
    this.setCenter = (p, z) => out.push('center ' + p.lat + ',' + p.lng + ' ' + z);
    this.addControl = () => {};
    this.addOverlay = m => markers.push(m);
    this.openInfoWindowHtml = (p, html) => out.push('open ' + p.lat + ',' + p.lng + ' ' + html);
  },
  GLatLng: function (lat, lng) { this.lat = lat; this.lng = lng; },
  GLargeMapControl: function () {},
  GIcon: function () {},
  G_DEFAULT_ICON: {},
  GMarker: function (p) { this.point = p; },
  GEvent: { addListener: (m, what, f) => { m.click = f; } },
};
sandbox.globalThis = sandbox;
vm.createContext(sandbox);
// The messages are the function's own; they are kept where the test sees them.
code = code.replace('var message=', 'globalThis.message=');
vm.runInContext(code + '\ninitialize();', sandbox);
sandbox.message.forEach((m, i) => out.push('message ' + i + ' ' + m));
for (const m of markers) {
  out.push('marker ' + m.value + ' ' + m.point.lat + ',' + m.point.lng);
  m.click();
}
out.push('icon ' + sandbox.markerOptions.icon.image);
process.stdout.write(out.join('\n') + '\n');
)";

}  // namespace detail

// One line a placemark of a KML document: name|styleUrl|description|the
// coordinates as lon,lat[,height] with four decimals, joined by ";".
inline std::string placemarks(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("placemarks", detail::placemarks_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "ElementTree failed on " << path << ":\n" << out;
    return out;
}

// One line a point placemark as fastkml reads it: name|styleUrl|lon,lat|
// the extended data as name=value joined by ";".
inline std::string fastkml_points(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("fastkml", detail::fastkml_script.c_str(), testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "fastkml (python3-fastkml) failed on " << path << ":\n" << out;
    return out;
}

// The styles, the folder and the rectangles of a document as fastkml
// reads them (fastkml_polygons_script).
inline std::string fastkml_polygons(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("fastkml_polygons", detail::fastkml_polygons_script.c_str(),
                                         testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "fastkml (python3-fastkml) failed on " << path << ":\n" << out;
    return out;
}

// xmllint's verdict: true when the document is well formed in the
// encoding it declares.
inline bool xmllint_accepts(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    int rc = testing_support::run_command("xmllint --noout --nonet " + testing_support::quoted(path) + " 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
    return rc == 0;
}

// The text of the first element of the document with that (local) name, as
// xmllint reads it: entities and references resolved; empty for none.
inline std::string xmllint_text(const std::string& path, const std::string& element) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    const std::string xpath = "string(//*[local-name()=\"" + element + "\"])";
    int rc = testing_support::run_command("xmllint --nonet --xpath " + testing_support::quoted(xpath) + " " +
                                              testing_support::quoted(path) + " 2>&1",
                                          out);
    EXPECT_EQ(rc, 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// tidy's errors on a page (its warnings aside): empty for none.
inline std::string tidy_errors(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("tidy")) << "tidy is missing";
    std::string out;
    int rc = testing_support::run_command("tidy -errors -q " + testing_support::quoted(path) + " 2>&1", out);
    // tidy exits with 1 for warnings alone, 2 for errors.
    if (rc >= 2 || out.find("Error:") != std::string::npos) return out.empty() ? "tidy failed" : out;
    return {};
}

// The page's script as node runs it: "message i HTML" for every message,
// then for each marker "marker n lat,lng" and what its click opens
// ("open lat,lng HTML"); first the map's "center lat,lng zoom", last the
// markers' image ("icon address").
inline std::string page_run(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("node")) << "node is missing";
    std::string out;
    int rc = testing_support::run_node("page", detail::page_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "node failed on " << path << ":\n" << out;
    return out;
}

// The style attribute of the page's map element as libxml2's HTML parser
// (xmllint --html) reads it: entities resolved; empty for none.
inline std::string page_map_style(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    int rc = testing_support::run_command("xmllint --html --nonet --xpath 'string(//div[@id=\"map\"]/@style)' " +
                                              testing_support::quoted(path) + " 2>/dev/null",
                                          out);
    EXPECT_EQ(rc, 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace map_readers
