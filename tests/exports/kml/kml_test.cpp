// The map exports read back: the KML documents by ElementTree, fastkml and
// xmllint, the map page by tidy and by node running its script; heights,
// the further values' rectangles, escaping and UTF-8, the checks that
// leave no file, and zenrun's kml rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "exports/kml/kml.h"
#include "platform/stream.h"
#include "support/map_readers.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Regions N, S and Z (Z without a section) in ANSI; `further` the other
// variables' statements (names in STUB after region), `data` the cells.
std::string map_table(const std::string& stub, const std::string& further, const std::string& data,
                      const std::string& extra = {}) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"KM\";\nSUBJECT-AREA=\"S\";\nSUBJECT-CODE=\"S\";\n"
           "TITLE=\"Sales & <more>\";\nCONTENTS=\"Sales\";\nUNITS=\"units\";\nDECIMALS=0;\n"
           "STUB=\"region\"" + stub + ";\nHEADING=\"year\";\n"
           "VALUES(\"region\")=\"North\",\"South\",\"Z\xf6ne 9\";\nCODES(\"region\")=\"N\",\"S\",\"Z\";\n" +
           further + "MAP(\"region\")=\"m\";\n" + extra + "DATA=\n" + data + ";\n";
}

// Keys are read without regard to case: the page's lat1 and lon1 are the
// documents' Lat1 and Lon1.
const char* const coordinates =
    "[N]\nLon1=10.0\nLat1=50.0\nLon2=11.0\nLat2=51.0\n"
    "[S]\nLon1=12.5\nLat1=40.0\nLon2=13.0\nLat2=41.0\n"
    "[Style1]\nid=first\nlinecolor=ff0000ff\nwidth=2\npolycolor=7f00ff00\n"
    "[LookAt]\nlongitude=12\n"
    "[maps]\npart1=<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\n"
    "part2=<html>\npart3=<head>\n"
    "part4=<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "part5=<style type=\"text/css\">td {font-size:small}</style>\n"
    "part6=<script src=\"maps.js\" type=\"text/javascript\"></script>\npart7=\nwidth=500px\nheight=300px\n"
    "[center]\nlat=50\nlon=10\nzoom=5\n[Icon]\nhttp=icon.png\n";

const std::string map_statement = "MAP(\"region\")=\"m\";\n";

struct map_files {
    std::string dir, in, out;
};

map_files write_files(const std::string& name, const std::string& table, const std::string& extra_coordinates = {}) {
    map_files f;
    f.dir = scratch_dir(name);
    f.in = f.dir + "/t.zt";
    f.out = f.dir + "/t.out";
    write_bytes(f.in, table);
    write_bytes(f.dir + "/m.txt", std::string(coordinates) + extra_coordinates);
    return f;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string fixed4(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The rectangle of N at height h, moved by `shift`.
std::string rectangle(double h, double shift = 0) {
    const double x1 = 10 + shift, x2 = 11 + shift, y1 = 50 + shift, y2 = 51 + shift;
    auto p = [&](double x, double y) { return fixed4(x) + "," + fixed4(y) + "," + fixed4(h); };
    return p(x1, y1) + ";" + p(x2, y1) + ";" + p(x2, y2) + ";" + p(x1, y2) + ";" + p(x1, y1);
}

TEST(Kml, HeightsScaleByTheLargestValue) {
    struct height_case {
        std::string largest;  // N's cell, the largest
        double height;        // N's rectangle
        std::string small;    // S's cell
        double small_height;
    };
    const std::vector<height_case> cases = {
        {"950", 9500000, "1.5", 15000},
        {"200000", 200000, "1.5", 1.5},
        {"2000000", 200000, "1234", 123},
        {"2000000.0", 20000, "1234", 12},
    };
    for (const height_case& c : cases) {
        SCOPED_TRACE(c.largest);
        // Z gets a section here: fastkml reads no rectangle without corners.
        const map_files f = write_files("kml_heights",
                                        map_table("", "VALUES(\"year\")=\"2001\";\n",
                                                  c.largest + " " + c.small + " \"..\""),
                                        "[Z]\nLon1=14\nLat1=45\nLon2=15\nLat2=46\n");
        ASSERT_EQ(kml_document({{.in = f.in, .out = f.out}, f.dir}), 0);
        EXPECT_TRUE(map_readers::xmllint_accepts(f.out));
        const std::vector<std::string> p = lines(map_readers::placemarks(f.out));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0], "North|#first|year=2001, units=" + c.largest + "|" + rectangle(c.height));
        EXPECT_NE(p[1].find("|year=2001, units=" + c.small + "|12.5000,40.0000," + fixed4(c.small_height)),
                  std::string::npos)
            << p[1];
        // A marker counts as 0.
        EXPECT_EQ(p[2], "Z\xc3\xb6ne 9|#first|year=2001, units=0|14.0000,45.0000,0.0000;15.0000,45.0000,0.0000;"
                        "15.0000,46.0000,0.0000;14.0000,46.0000,0.0000;14.0000,45.0000,0.0000");
        // fastkml reads the style, the folder and the same rectangles.
        const std::vector<std::string> k = lines(map_readers::fastkml_polygons(f.out));
        ASSERT_EQ(k.size(), 5u);
        EXPECT_EQ(k[0], "#first|ff0000ff|2|7f00ff00");
        EXPECT_EQ(k[1], "folder Sales & <more>");
        for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(k[2 + r], p[r] + "|True relativeToGround");
    }
}

// The one variable with several values may stand anywhere after the
// first: a rectangle for each of its values, moved 0.05 further each, in
// the style of its number (the first's where that has none).
TEST(Kml, RectanglesForTheFurtherValues) {
    const std::string further =
        "VALUES(\"sex\")=\"all\";\nVALUES(\"age\")=\"a1\",\"a2\",\"a3\",\"a4\";\nVALUES(\"year\")=\"2001\";\n";
    for (bool style4 : {true, false}) {
        SCOPED_TRACE(style4);
        const map_files f = write_files(
            "kml_further", map_table(",\"sex\",\"age\"", further, "1 2 3 4 5 6 7 8 9 10 11 12"),
            "[Style2]\nid=second\n" + std::string(style4 ? "[Style3]\nid=third\n[Style4]\nid=fourth\n" : ""));
        ASSERT_EQ(kml_document({{.in = f.in, .out = f.out}, f.dir}), 0);
        const std::vector<std::string> p = lines(map_readers::placemarks(f.out));
        ASSERT_EQ(p.size(), 12u);
        const char* styles[] = {"#first", "#second", style4 ? "#third" : "#first", style4 ? "#fourth" : "#first"};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(p[static_cast<std::size_t>(k)],
                      "North|" + std::string(styles[k]) + "|sex=all, year=2001, units=" + std::to_string(k + 1) +
                          ", age=a" + std::to_string(k + 1) + "|" + rectangle((k + 1) * 10000, k * 0.05));
        }
        const std::string bytes = read_bytes(f.out);
        EXPECT_NE(bytes.find("            10.1500,50.1500,40000\r\r\n"), std::string::npos);
        // Style blocks for the further values up to the first without id.
        EXPECT_EQ(bytes.find("<Style id=\"fourth\">") != std::string::npos, style4);
        // The root element in the KML 2.1 namespace around the Document.
        EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\r\n"
                              "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\r\n<Document>\r\r\n",
                              0),
                  0u);
        EXPECT_EQ(bytes.substr(bytes.size() - 23), "</Document>\r\r\n</kml>\r\r\n");
    }
}

// The coordinates file's styles and view are texts of whoever wrote it:
// quotes, "&", "<" and ANSI letters enter both documents escaped, and read
// back as written. A region without a section lies at 0,0 in both.
TEST(Kml, AnyCoordinatesFileGivesAWellFormedDocument) {
    std::string file = coordinates;
    const std::string style_and_view =
        "[Style1]\nid=first\nlinecolor=ff0000ff\nwidth=2\npolycolor=7f00ff00\n[LookAt]\nlongitude=12\n";
    ASSERT_NE(file.find(style_and_view), std::string::npos);
    file.replace(file.find(style_and_view), style_and_view.size(),
                 "[Style1]\nid=a\"b&c<\xe9>\nlinecolor=<ff>&\nwidth=2\npolycolor=7f\"00\n"
                 "[LookAt]\nlongitude=12\naltitude=a]]>b\nrange=<r>\ntilt=1 & 2\nheading=\"x\" \xe9\n");
    const map_files f = write_files("kml_any_file", map_table("", "VALUES(\"year\")=\"2001\";\n", "950 1.5 3"));
    write_bytes(f.dir + "/m.txt", file);
    const std::string id = "a\"b&c<\xc3\xa9>";
    const std::vector<std::pair<std::string, std::string>> view = {
        {"longitude", "12"}, {"altitude", "a]]>b"}, {"range", "<r>"}, {"tilt", "1 & 2"}, {"heading", "\"x\" \xc3\xa9"}};
    for (bool points : {false, true}) {
        SCOPED_TRACE(points ? "kmlsave2" : "kmlsave");
        ASSERT_EQ((points ? kml_points : kml_document)({{.in = f.in, .out = f.out}, f.dir}), 0);
        ASSERT_TRUE(map_readers::xmllint_accepts(f.out));
        for (const auto& [element, text] : view) EXPECT_EQ(map_readers::xmllint_text(f.out, element), text) << element;
        if (points) {
            const std::vector<std::string> p = lines(map_readers::fastkml_points(f.out));
            ASSERT_EQ(p.size(), 3u);
            EXPECT_EQ(p[2], "Z\xc3\xb6ne 9|#StyleB|0.0000,0.0000|region=Z\xc3\xb6ne 9;number1=3");
            continue;
        }
        const std::vector<std::string> k = lines(map_readers::fastkml_polygons(f.out));
        ASSERT_EQ(k.size(), 5u);
        EXPECT_EQ(k[0], "#" + id + "|<ff>&|2|7f\"00");
        EXPECT_EQ(k[2], "North|#" + id + "|year=2001, units=950|" + rectangle(9500000) + "|True relativeToGround");
        // Z has no section: its rectangle shrinks to the point 0,0.
        const std::string zero = "0.0000,0.0000,30000.0000";
        EXPECT_EQ(k[4], "Z\xc3\xb6ne 9|#" + id + "|year=2001, units=3|" + zero + ";" + zero + ";" + zero + ";" + zero +
                            ";" + zero + "|True relativeToGround");
    }
}

// No output for a refused table; a file that was there stays as it was.
TEST(Kml, ChecksLeaveNoFile) {
    const std::string two = "VALUES(\"year\")=\"2001\",\"2002\";\n";
    struct check_case {
        std::string name;
        std::string table;
        int code;
        int (*run)(const kml_options&);
        // Replaces a key of the coordinates file: its line as it stands,
        // and the line in its place.
        std::string key = {}, bad_key = {};
    };
    std::string no_map = map_table("", two, "1 2 3 4 5 6");
    no_map.replace(no_map.find(map_statement), map_statement.size(), "");
    auto with_map = [&](const std::string& map) {
        std::string t = map_table("", two, "1 2 3 4 5 6");
        t.replace(t.find("\"m\";"), 4, "\"" + map + "\";");
        return t;
    };
    const std::string nul_data = std::string("1 2 3") + '\0' + "4 5 6";
    const std::string whole = map_table("", two, "1 2 3 4 5 6");
    const std::vector<check_case> cases = {
        {"no MAP", no_map, 701, kml_document},
        {"no MAP (points)", no_map, 701, kml_points},
        {"no MAP (page)", no_map, 701, kml_page},
        {"two multi-valued", map_table(",\"sex\"", "VALUES(\"sex\")=\"m\",\"w\";\n" + two, "1 2 3 4 5 6 7 8 9 10 11 12"),
         702, kml_document},
        {"no coordinates file", with_map("none"), 700, kml_document},
        {"MAP up a folder", with_map("../m"), 700, kml_points},
        {"MAP with a folder", with_map("sub/m"), 700, kml_page},
        {"MAP with a drive", with_map("c:m"), 700, kml_document},
        {"MAP with a backslash", with_map("sub\\\\m"), 700, kml_document},
        {"MAP blank", with_map("  "), 700, kml_document},
        {"one cell short", map_table("", two, "1 2 3 4 5"), 100, kml_document},
        {"one cell short (points)", map_table("", two, "1 2 3 4 5"), 100, kml_points},
        {"one cell short (page)", map_table("", two, "1 2 3 4 5"), 100, kml_page},
        // A NUL byte makes the block no table, as it does when loaded.
        {"a NUL byte in a cell", map_table("", two, nul_data), 180, kml_document},
        {"a NUL byte in a cell (points)", map_table("", two, nul_data), 180, kml_points},
        {"a NUL byte in a cell (page)", map_table("", two, nul_data), 180, kml_page},
        // So does a cell that is no finite number: it would be a height
        // or a text that no number is.
        {"a cell 1e999", map_table("", two, "1 2 3 4 5 1e999"), 190, kml_document},
        {"a cell -1e999 (points)", map_table("", two, "1 -1e999 3 4 5 6"), 190, kml_points},
        {"a cell nan (page)", map_table("", two, "1 2 3 nan 5 6"), 190, kml_page},
        // A coordinate that is no finite number in its range would draw a
        // broken map: the coordinates file is refused.
        {"a corner nan", whole, 700, kml_document, "Lon1=10.0", "Lon1=nan"},
        {"a corner inf", whole, 700, kml_document, "Lat2=51.0", "Lat2=inf"},
        {"a corner 1e999", whole, 700, kml_document, "Lon2=13.0", "Lon2=1e999"},
        {"the view nan", whole, 700, kml_document, "longitude=12", "longitude=nan"},
        {"a point nan", whole, 700, kml_points, "Lat1=40.0", "Lat1=nan"},
        {"a point inf", whole, 700, kml_points, "Lon1=12.5", "Lon1=-inf"},
        {"a point 1e999", whole, 700, kml_points, "Lon1=12.5", "Lon1=1e999"},
        {"a latitude past the pole", whole, 700, kml_points, "Lat1=40.0", "Lat1=90.5"},
        {"a point with a letter", whole, 700, kml_points, "Lat1=40.0", "Lat1=40x"},
        {"a marker nan", whole, 700, kml_page, "Lat1=50.0", "Lat1=nan"},
        {"a marker inf", whole, 700, kml_page, "Lon1=10.0", "Lon1=inf"},
        {"a marker 1e999", whole, 700, kml_page, "Lat1=50.0", "Lat1=1e999"},
        {"the centre nan", whole, 700, kml_page, "lon=10", "lon=nan"},
        // The page's zoom is a whole number and its size lengths: no
        // coordinates file adds to the script or ends the style.
        {"a zoom that runs code", whole, 700, kml_page, "zoom=5", "zoom=5);alert(document.cookie"},
        {"a zoom with decimals", whole, 700, kml_page, "zoom=5", "zoom=5.5"},
        {"a width that ends the attribute", whole, 700, kml_page, "width=500px", "width=5\"px"},
        {"a height with a second property", whole, 700, kml_page, "height=300px", "height=300px;color:red"},
        {"a width in another unit", whole, 700, kml_page, "width=500px", "width=5em"},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        const map_files f = write_files("kml_checks", c.table);
        // Coordinates files stand where a MAP that leaves the folder would
        // find them: only the folder's own may be read.
        const std::string folder = f.dir + "/sub";
        std::filesystem::create_directories(folder + "/sub");
        write_bytes(folder + "/sub/m.txt", coordinates);
        std::string own = coordinates;
        if (!c.key.empty()) {
            ASSERT_NE(own.find(c.key), std::string::npos);
            own.replace(own.find(c.key), c.key.size(), c.bad_key);
        }
        write_bytes(folder + "/m.txt", own);
        write_bytes(f.out, "kept");
        EXPECT_EQ(c.run({{.in = f.in, .out = f.out}, folder}), c.code);
        EXPECT_EQ(read_bytes(f.out), "kept");
        const std::string fresh = f.dir + "/fresh.out";
        EXPECT_EQ(c.run({{.in = f.in, .out = fresh}, folder}), c.code);
        EXPECT_FALSE(platform::file_exists(fresh));
    }
    const std::string dir = scratch_dir("kml_missing");
    EXPECT_EQ(kmlsave((dir + "/none.zt").c_str(), (dir + "/o.kml").c_str(), dir.c_str()), 400);
    EXPECT_EQ(kmlsave2(nullptr, (dir + "/o.kml").c_str(), dir.c_str(), ""), 400);
    EXPECT_FALSE(platform::file_exists(dir + "/o.kml"));
}

// The points: a placemark a region with every cell of it as extended
// data, the table's symbols for its markers, UTF-8 texts, (0,0) for a
// region without a section.
TEST(Kml, PointsReadByFastkml) {
    const map_files f = write_files(
        "kml_points", map_table(",\"sex\"", "VALUES(\"sex\")=\"men\",\"wo</script>men\";\n"
                                            "VALUES(\"year\")=\"2001\",\"2002\",\"2003\";\n",
                                "1 2 3 4 5 6 \".\" 8 9 10 11 12 13 14 15 16 \"-\" 1\"+x+\"",
                                "DATASYMBOL1=\"dot\";\n"));
    const std::string symbols = "a;b;c;d;e;f;g;n";
    std::vector<char> caller(symbols.begin(), symbols.end());
    caller.push_back('\0');
    ASSERT_EQ(kmlsave2(f.in.c_str(), f.out.c_str(), f.dir.c_str(), caller.data()), 0);
    EXPECT_EQ(std::string(caller.data()), symbols);  // the caller's text stays
    ASSERT_TRUE(map_readers::xmllint_accepts(f.out));
    const std::vector<std::string> p = lines(map_readers::fastkml_points(f.out));
    ASSERT_EQ(p.size(), 3u);
    auto data = [](const std::string& region, std::vector<std::string> values) {
        std::string d = "region=" + region;
        for (std::size_t k = 0; k < values.size(); ++k) d += ";number" + std::to_string(k + 1) + "=" + values[k];
        return d;
    };
    EXPECT_EQ(p[0], "North|#StyleB|10.0000,50.0000|" + data("North", {"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(p[1], "South|#StyleB|12.5000,40.0000|" + data("South", {"dot", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(p[2], "Z\xc3\xb6ne 9|#StyleB|0.0000,0.0000|" +
                        data("Z\xc3\xb6ne 9", {"13", "14", "15", "16", "-", "1\"+x+\""}));
    const std::string bytes = read_bytes(f.out);
    EXPECT_NE(bytes.find("<td align=left valign=top rowspan=3>wo&lt;/script&gt;men</td><td align=left>2001</td>"
                         "<td align=right>$[number4]</td></tr>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<value>1&quot;+x+&quot;</value>"), std::string::npos);
}

// The page: tidy finds no error; node runs the script, whose messages are
// the regions' tables, a marker only for a region with lat1, numbered by
// the region's place.
TEST(Kml, PageReadByTidyAndNode) {
    const map_files f = write_files(
        "kml_page", map_table(",\"sex\"", "VALUES(\"sex\")=\"men\",\"wo\\men\";\n"
                                          "VALUES(\"year\")=\"2001\",\"2002\";\n",
                              "1 2 3 4 \".\" 6 7 8 9 10 \"-\" 1\"+x+\"</script>"),
        "[Z]\nlon1=1\n");
    ASSERT_EQ(kml_page({{.in = f.in, .out = f.out, .symbols = "a;b;c;d;e;f;g;n"}, f.dir}), 0);
    EXPECT_EQ(map_readers::tidy_errors(f.out), "");
    auto message = [](const std::string& region, const std::vector<std::string>& cells) {
        return "<b>" + region +
               "</b><table border=1><tr><td class=tdt>sex</td><td class=tdt>year</td><td class=tdt>units</td></tr>"
               "<td rowspan=2>men</td><td>2001</td><td class=tdc>" + cells[0] +
               "</td></tr><tr><td>2002</td><td class=tdc>" + cells[1] +
               "</td></tr><tr><td rowspan=2>wo&#92;men</td><td>2001</td><td class=tdc>" + cells[2] +
               "</td></tr><tr><td>2002</td><td class=tdc>" + cells[3] + "</td></tr></table>";
    };
    const std::string north = message("North", {"1", "2", "3", "4"});
    const std::string south = message("South", {"a", "6", "7", "8"});
    const std::string zone = message("Z\xc3\xb6ne 9", {"9", "10", "n", "1&quot;+x+&quot;&lt;/script&gt;"});
    const std::vector<std::string> expected = {
        "center 50,10 5",
        "message 0 " + north,
        "message 1 " + south,
        "message 2 " + zone,
        "marker 1 50,10",
        "open 50,10 " + north,
        "marker 2 40,12.5",
        "open 40,12.5 " + south,
        "icon icon.png",
    };
    EXPECT_EQ(lines(map_readers::page_run(f.out)), expected);
    const std::string bytes = read_bytes(f.out);
    EXPECT_NE(bytes.find("<title>Sales &amp; &lt;more&gt;</title>\r\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("<div id=\"map\" style=\"width:500px; height:300px\"></div>"), std::string::npos);
}

// The values of the coordinates file enter the page where they stand as
// that place reads them: node runs the script and gets the marker image
// as the file gives it, quotes, "</script>" and letters and all, and the
// zoom and the centre as the numbers they are (a leading zero made no
// octal number); libxml2's HTML parser reads the map's size from its
// style.
TEST(Kml, ThePagesValuesReadBackAsTheFileGivesThem) {
    std::string file = coordinates;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"http=icon.png", "http=x\"+alert(1)+\"</script>'\\ \xe9<!--"},
          {"zoom=5", "zoom= 007 "}, {"lat=50", "lat=050.5"}, {"width=500px", "width=80%"},
          {"height=300px", "height= 300.5PX"}}) {
        ASSERT_NE(file.find(key), std::string::npos) << key;
        file.replace(file.find(key), key.size(), value);
    }
    const map_files f = write_files("kml_page_values", map_table("", "VALUES(\"year\")=\"2001\";\n", "1 \".\" 3"));
    write_bytes(f.dir + "/m.txt", file);
    ASSERT_EQ(kml_page({{.in = f.in, .out = f.out, .symbols = ""}, f.dir}), 0);
    EXPECT_EQ(map_readers::tidy_errors(f.out), "");
    const std::vector<std::string> run = lines(map_readers::page_run(f.out));
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(run.front(), "center 50.5,10 7");
    EXPECT_EQ(run.back(), "icon x\"+alert(1)+\"</script>'\\ \xc3\xa9<!--");
    EXPECT_EQ(map_readers::page_map_style(f.out), "width:80%; height:300.5PX");
}

// A marker whose symbol the caller's string lacks (no string, an empty or
// a short one) is written as its default symbol, never as the number 0:
// fastkml reads the points' data, node the page's messages.
TEST(Kml, ASymbolTheStringLacksIsItsDefault) {
    const map_files f = write_files(
        "kml_default_symbols",
        map_table("", "VALUES(\"year\")=\"2001\",\"2002\",\"2003\";\n", "\".\" 2 \"......\" \".......\" \"-\" 6 7 8 \"..\""));
    struct symbols_case {
        const char* symbols;  // null: none
        std::vector<std::string> north, south, zone;
    };
    const std::vector<symbols_case> cases = {
        {nullptr, {".", "2", "......"}, {".......", "-", "6"}, {"7", "8", ".."}},
        {"", {".", "2", "......"}, {".......", "-", "6"}, {"7", "8", ".."}},
        {"a;b", {"a", "2", "......"}, {".......", "-", "6"}, {"7", "8", "b"}},
    };
    for (const symbols_case& c : cases) {
        SCOPED_TRACE(c.symbols == nullptr ? "no string" : c.symbols);
        ASSERT_EQ(kmlsave2(f.in.c_str(), f.out.c_str(), f.dir.c_str(), c.symbols), 0);
        const std::vector<std::string> p = lines(map_readers::fastkml_points(f.out));
        ASSERT_EQ(p.size(), 3u);
        auto data = [](const std::vector<std::string>& v) {
            return "number1=" + v[0] + ";number2=" + v[1] + ";number3=" + v[2];
        };
        EXPECT_EQ(p[0], "North|#StyleB|10.0000,50.0000|region=North;" + data(c.north));
        EXPECT_EQ(p[1], "South|#StyleB|12.5000,40.0000|region=South;" + data(c.south));
        EXPECT_EQ(p[2], "Z\xc3\xb6ne 9|#StyleB|0.0000,0.0000|region=Z\xc3\xb6ne 9;" + data(c.zone));

        ASSERT_EQ(kmlsave3(f.in.c_str(), f.out.c_str(), f.dir.c_str(), c.symbols), 0);
        const std::vector<std::string> run = lines(map_readers::page_run(f.out));
        ASSERT_GE(run.size(), 4u);
        auto message = [](const std::string& region, const std::vector<std::string>& v) {
            return "<b>" + region + "</b><table border=1><tr><td class=tdt>year</td><td class=tdt>units</td></tr>"
                   "<td>2001</td><td class=tdc>" + v[0] + "</td></tr><tr><td>2002</td><td class=tdc>" + v[1] +
                   "</td></tr><tr><td>2003</td><td class=tdc>" + v[2] + "</td></tr></table>";
        };
        EXPECT_EQ(run[1], "message 0 " + message("North", c.north));
        EXPECT_EQ(run[2], "message 1 " + message("South", c.south));
        EXPECT_EQ(run[3], "message 2 " + message("Z\xc3\xb6ne 9", c.zone));
    }
}

// A table of the region variable alone: placemarks and messages without
// cells, the cells still taken (a short block is refused).
TEST(Kml, RegionsAlone) {
    auto alone = [](const std::string& data) {
        std::string t = map_table("", "", data);
        const std::string head = "STUB=\"region\";\nHEADING=\"year\";";
        return t.replace(t.find(head), head.size(), "HEADING=\"region\";");
    };
    const std::string table = alone("1 2 3");
    const map_files f = write_files("kml_alone", table);
    ASSERT_EQ(kml_points({{.in = f.in, .out = f.out, .symbols = ""}, f.dir}), 0);
    const std::vector<std::string> p = lines(map_readers::fastkml_points(f.out));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], "North|#StyleB|10.0000,50.0000|region=North");
    ASSERT_EQ(kml_page({{.in = f.in, .out = f.out, .symbols = ""}, f.dir}), 0);
    const std::vector<std::string> run = lines(map_readers::page_run(f.out));
    ASSERT_GE(run.size(), 2u);
    EXPECT_EQ(run[1], "message 0 <b>North</b><table border=1><tr><td class=tdt>units</td></tr></table>");
    write_bytes(f.in, alone("1 2"));
    EXPECT_EQ(kml_points({{.in = f.in, .out = f.out, .symbols = ""}, f.dir}), 100);
}

TEST(Kml, ThroughZenrun) {
    const std::string dir = scratch_dir("kml_zenrun");
    std::string no_map = map_table("", "VALUES(\"year\")=\"2001\";\n", "1 2 3");
    no_map.replace(no_map.find(map_statement), map_statement.size(), "");
    write_bytes(dir + "/t.zt", no_map);
    write_bytes(dir + "/m.txt", coordinates);
    const std::string status = dir + "/status.txt";
    auto query = [&](const std::string& function, const std::string& in) {
        const std::string path = dir + "/" + function + ".ini";
        write_bytes(path, "[Files]\nInfile=" + in + "\nOutfile=" + dir + "/t.kml\nErrorfile=" + status +
                              "\n[Query]\nFunction=" + function + "\n[Data]\ncoordinates=" + dir + "\n");
        return path;
    };
    run_end end;
    EXPECT_EQ(run_query(query("kml", dir + "/t.zt"), zenrun_functions(), end), 701);
    EXPECT_EQ(read_bytes(status), "Error from check: 701");
    // The sentence is the map export's, not that of zenrun's own 701.
    ASSERT_NE(end.message, nullptr);
    EXPECT_STREQ(end.message, "the first variable has no MAP");
    EXPECT_FALSE(platform::file_exists(dir + "/t.kml"));
    write_bytes(dir + "/m.zt", map_table("", "VALUES(\"year\")=\"2001\";\n", "1 2 3"));
    for (const char* function : {"kml", "KML2", "kml3"}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(run_query(query(function, dir + "/m.zt")), 0);
        EXPECT_EQ(read_bytes(status), std::string(function) + " ended OK ");
        EXPECT_TRUE(platform::file_exists(dir + "/t.kml"));
    }
    // A coordinate that is no number: no document, and the map code.
    for (const char* bad : {"nan", "inf", "1e999"}) {
        std::string file = coordinates;
        file.replace(file.find("Lat1=50.0"), 9, std::string("Lat1=") + bad);
        write_bytes(dir + "/m.txt", file);
        for (const char* function : {"kml", "kml2", "kml3"}) {
            SCOPED_TRACE(std::string(function) + " " + bad);
            platform::remove_file(dir + "/t.kml");
            EXPECT_EQ(run_query(query(function, dir + "/m.zt")), 700);
            EXPECT_EQ(read_bytes(status), std::string("Error from ") + function + ": 700");
            EXPECT_FALSE(platform::file_exists(dir + "/t.kml"));
        }
    }
}

}  // namespace
