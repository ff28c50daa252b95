// The XML cube: its metadata lines, both data forms, the named tables read
// back by ElementTree, the hard texts through xmllint, the failures that
// leave no document, and the ZTML function of zenrun.
#include "exports/xml/cube.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batch/zenrun.h"
#include "platform/globalmem.h"
#include "platform/stream.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/table_files.h"
#include "support/test_support.h"
#include "support/xml_readers.h"
#include "xml_export_support.h"

namespace {

using namespace testing_support;
using namespace xml_export_tests;

const export_folder folder("cube");

// The cube of a table made for the test; the document must be well formed.
std::string cube_of(const std::string& name, const std::string& statements, const std::string& data,
                    int type = 0) {
    return folder.document_of(name, statements, data, [&](const std::string& in, const std::string& out) {
        return xmlsave(in.c_str(), out.c_str(), type);
    });
}

TEST(Cube, MetadataLines) {
    struct line_case {
        const char* name;
        std::string statements;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<line_case> cases = {
        {"no-copyright", two_by_two, {"<aggregallowed>"}, {"<copyright>"}},
        {"copyright-no", "COPYRIGHT=NO;" + two_by_two, {"<showdecimals>0</showdecimals>\r\n<copyright>NO</copyright>\r\n"}, {}},
        // PRESTEXT 1 is the default of a variable with codes: no line.
        {"prestext",
         "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";CODES(\"r\")=\"1\",\"2\";VALUES(\"c\")=\"x\",\"y\";"
         "CODES(\"c\")=\"X\",\"Y\";PRESTEXT(\"r\")=1;PRESTEXT(\"c\")=0;",
         {"<value code=\"1\">\r\n<name>a</name>\r\n", "<name>c</name>\r\n<prestext>0</prestext>\r\n"},
         {"<prestext>1"}},
        {"nameless", "STUB=\"$$SORT\";HEADING=\"c\";VALUES(\"$$SORT\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";",
         {"<dimension code=\"d1\" place=\"stub\" order=\"1\">\r\n<name>$$SORT</name>\r\n<dimtype>unit</dimtype>\r\n",
          "<dimension code=\"d2\" place=\"heading\" order=\"1\">\r\n<name>c</name>\r\n"},
         {}},
        {"markup", "SOURCE=\"R&D <x>\";STUB=\"R&D <x>\";HEADING=\"c\";VALUES(\"R&D <x>\")=\"a\",\"b\";"
                   "VALUES(\"c\")=\"x\",\"y\";",
         {"<source>R&amp;D &lt;x&gt;</source>", "<name>R&amp;D &lt;x&gt;</name>"},
         {"R&D"}},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = cube_of(c.name, c.statements, "1 2 3 4;");
        for (const std::string& p : c.present) EXPECT_TRUE(holds(doc, p)) << p << "\n" << doc;
        for (const std::string& a : c.absent) EXPECT_FALSE(holds(doc, a)) << a << "\n" << doc;
    }
}

// With CONTVARIABLE the table's contents block is absent and every value
// that names a contents record carries its metadata, units included.
TEST(Cube, ContentsVariable) {
    const std::string in = named_tables::write(named_tables::per_contents, folder.dir());
    const std::string out = folder.dir() + "/per-contents.xml";
    ASSERT_EQ(xmlsave(in.c_str(), out.c_str(), 0), 0);
    const std::string doc = read_bytes(out);
    const std::string metadata = doc.substr(0, doc.find("<dimensions>"));
    EXPECT_FALSE(holds(metadata, "<last-updated>")) << metadata;
    EXPECT_TRUE(holds(doc, "<name>flow</name>\r\n<dimtype>contents</dimtype>\r\n"));
    EXPECT_TRUE(holds(doc, "<value code=\"Exports\">\r\n<name>Exports</name>\r\n<last-updated>20240215 09:30</last-updated>\r\n"
                           "<stockfa>S</stockfa>\r\n<seasadj>YES</seasadj>\r\n<units>kilograms</units>\r\n"
                           "<contact>Trade desk</contact>\r\n<baseperiod>2020</baseperiod>\r\n</value>\r\n"))
        << doc;
    EXPECT_EQ(xml_readers::xpath(out, "string(//value[@code='Imports']/refperiod)"), "Calendar year");
}

TEST(Cube, DataForms) {
    // The element form on a table of zeros: the default and no element.
    EXPECT_TRUE(holds(cube_of("zeros", two_by_two, "0 0 0 0;", 1),
                      "<datadefault>0</datadefault>\r\n</metadata>\r\n<data>\r\n</data>\r\n</cube>\r\n"));
    struct copy_case {
        const char* name;
        std::string data;
        std::string section;
    };
    const std::vector<copy_case> cases = {
        {"rows", "1 2 3 4;", "<data>\r\n<![CDATA[1 2 \r\n3 4 \r\n]]>\r\n</data>\r\n</cube>\r\n"},
        // Commas and semicolons become blanks, a TAB stays, a ";" ends a
        // line, a symbol in doubled quotes is written in single ones.
        {"delimiters", "1,2;\"\".\"\"\t4;", "<![CDATA[1 2 \r\n\".\" 4 \r\n]]>"},
        {"line ends in a token", "1\r\n2 3 4 5;", "<![CDATA[12 3 \r\n4 5 \r\n]]>"},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = cube_of("copy", two_by_two, c.data);
        EXPECT_TRUE(holds(doc, c.section)) << doc;
    }
    // A line of the copy ends after the token that makes it 32731
    // characters long, and the row starts afresh there.
    std::string values, data;
    for (int i = 0; i < 3300; ++i) values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    for (int i = 0; i < 3300; ++i) data += "123456789 ";
    const std::string doc =
        cube_of("long", "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\";VALUES(\"c\")=" + values + ";", data + ";");
    const std::size_t start = doc.find("<![CDATA[") + 9;
    const std::size_t first_end = doc.find("\r\n", start);
    EXPECT_EQ(first_end - start, 32740u);  // 3274 tokens with their blanks
    std::string rest;
    for (int i = 0; i < 26; ++i) rest += "123456789 ";
    EXPECT_EQ(doc.substr(first_end + 2, rest.size() + 5), rest + "]]>\r\n");
}

// A value without a code (none given, or an empty one) stands by its text,
// in its dimension's values and in the cells that name it, so that every
// value of a list has a code of its own.
TEST(Cube, AValueWithoutACodeStandsByItsText) {
    const std::string statements = "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"North\",\"South\",\"East\",\"West\";"
                                   "CODES(\"r\")=\"01\",\"\",,\"04\";VALUES(\"c\")=\"x\";";
    cube_of("uncoded", statements, "1 2 3 4;", 1);
    const std::string out = folder.dir() + "/uncoded.xml";
    const char* const codes[] = {"01", "South", "East", "04"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(xml_readers::xpath(out, "string(//dimension[@code='d1']/values/value[" + std::to_string(k + 1) +
                                              "]/@code)"),
                  codes[k]);
    }
    // ElementTree finds each cell by the codes of its values: one value per
    // code, every cell in its place.
    expect_cells(out, "cube-cells", {1, 2, 3, 4}, false);
}

// The element form writes the cells as they stream in: no memory is taken
// for them, and a block of more cells than the threads take at a time
// comes whole and in order.
TEST(Cube, TheElementFormStreamsItsCells) {
    constexpr int rows = 600, columns = 500;
    const std::string statements = testing_support::grid_statements(rows, columns, "r", "c");
    std::string data, elements;
    for (int i = 0; i < rows * columns; ++i) {
        const std::string value = std::to_string(i % 9973) + ".5";
        data += value + ((i + 1) % columns == 0 ? " \r\n" : " ");
        elements += "<cell d1=\"r" + std::to_string(i / columns) + "\" d2=\"c" + std::to_string(i % columns) + "\">" +
                    value + "</cell>\r\n";
    }
    const std::string in = folder.table_file("streamed.zt", statements, data + ";");
    const std::string out = folder.dir() + "/streamed.xml";
    platform::fail_next_global_alloc();
    ASSERT_EQ(xmlsave(in.c_str(), out.c_str(), 1), 0);
    EXPECT_EQ(platform::global_alloc(8), nullptr) << "the export allocated cell memory";
    EXPECT_TRUE(holds(read_bytes(out), "<data>\r\n" + elements + "</data>\r\n</cube>\r\n"));
}

class CubeNamed : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(CubeNamed, CellsReadBack) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, folder.dir());
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        const std::string out = folder.dir() + "/" + nt.name + std::to_string(type) + ".xml";
        ASSERT_EQ(xmlsave(in.c_str(), out.c_str(), type), 0);
        ASSERT_EQ(xml_readers::xmllint_errors(out), "");
        expect_cells(out, type == 1 ? "cube-cells" : "cube-cdata", nt.cells, type == 1);
        EXPECT_EQ(xml_export_tests::element_count(out, "dimension"), nt.keyed ? 3 : nt.notes ? 3 : 2);
    }
}

INSTANTIATE_TEST_SUITE_P(All, CubeNamed, testing::ValuesIn(named_tables::all()), named_tables::test_name);

// "]]>" in a DATA token, the euro sign (0x80 of the ANSI page) and a
// control character: well formed, and read back as they were (the control
// character as a blank).
TEST(Cube, HardTexts) {
    const std::string statements = "SOURCE=\"Ti\x01tle ]]> \x80\";STUB=\"r\";HEADING=\"c\";"
                                   "VALUES(\"r\")=\"a\x80\",\"R&D <x>\";VALUES(\"c\")=\"x\",\"y\";";
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        const std::string doc = cube_of("hard" + std::to_string(type), statements, "1 \"]]>\" 3 \"\x80\";", type);
        const std::string out = folder.dir() + "/hard" + std::to_string(type) + ".xml";
        EXPECT_EQ(xml_readers::xpath(out, "string(/cube/metadata/source)"), "Ti tle ]]> \u20ac");
        EXPECT_EQ(xml_readers::xpath(out, "string(//dimension[1]/values/value[1]/@code)"), "a\u20ac");
        if (type == 0) {
            EXPECT_TRUE(holds(doc, "<![CDATA[1 \"]]]]><![CDATA[>\" \r\n3 \"]]>&#8364;<![CDATA[\" \r\n]]>")) << doc;
            EXPECT_EQ(xml_readers::elementtree_cells(out, "cube-cdata"), "0 1\n1 \"]]>\"\n2 3\n3 \"\u20ac\"\n");
        } else {
            EXPECT_TRUE(holds(doc, "<cell d1=\"R&amp;D &lt;x&gt;\" d2=\"x\">3</cell>")) << doc;
        }
    }
}

TEST(Cube, FailuresLeaveNoDocument) {
    const std::string good = folder.table_file("good.zt", two_by_two, "1 2 3 4;");
    const std::string out = folder.dir() + "/failed.xml";
    std::vector<xml_export_tests::failure_case> cases = {
        {"missing input", folder.dir() + "/missing.zt", 0, 400},
        // SHOWDECIMALS above DECIMALS is a warning of the reader.
        {"reader warning", folder.table_file("warning.zt", "SHOWDECIMALS=2;" + two_by_two, "1 2 3 4;"), 0, 138},
        {"one cell short", folder.table_file("short.zt", two_by_two, "1 2 3;"), 0, 100},
        {"one cell short, elements", folder.table_file("short1.zt", two_by_two, "1 2 3;"), 1, 100},
        {"output over its input", out, 0, 400},
    };
    add_unreadable_cells(cases, folder, "-1e999", "NaN", {0, 1, 2, 3});
    xml_export_tests::expect_failures(out, cases, [&](const xml_export_tests::failure_case& c) {
        return xmlsave(c.in.c_str(), out.c_str(), c.type);
    });
    platform::remove_file(out);
    EXPECT_EQ(xmlsave(folder.dir().c_str(), out.c_str(), 0), 400);
    EXPECT_FALSE(platform::file_exists(out));
    EXPECT_EQ(xmlsave(good.c_str(), (folder.dir() + "/no/such/folder/x.xml").c_str(), 0), 400);
    EXPECT_EQ(xmlsave(nullptr, out.c_str(), 0), 400);
    EXPECT_EQ(xmlsave(good.c_str(), "/dev/full", 0), 400);
}

TEST(Cube, ZenrunRunsZtml) {
    const std::string d = scratch_dir("cube_zenrun");
    const std::string status = d + "/status.txt";
    write_bytes(d + "/in.zt", read_bytes(folder.table_file("zenrun.zt", two_by_two, "1 2 3 4;")));
    auto query = [&](const std::string& infile, const std::string& name) {
        const std::string path = d + "/" + name;
        write_bytes(path, "[Files]\r\nInfile=" + d + "/" + infile + "\r\nOutfile=" + d + "/cube.xml\r\nErrorfile=" +
                              status + "\r\n[Query]\r\nFunction=ZTML\r\nZTMLtype=1\r\n");
        return path;
    };
    const std::string ok = query("in.zt", "ok.ini");
    EXPECT_EQ(run_query(ok), 0);
    EXPECT_EQ(read_bytes(status), "ZTML ended OK ");
    EXPECT_EQ(xml_export_tests::element_count(d + "/cube.xml", "cell"), 4);

    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    platform::remove_file(d + "/cube.xml");
    std::string output;
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + ok + "'", output), 0);
    EXPECT_EQ(read_bytes(status), "ZTML ended OK ");
    EXPECT_EQ(output, "");
    EXPECT_EQ(xml_readers::xmllint_errors(d + "/cube.xml"), "");
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + query("missing.zt", "missing.ini") + "' 2>/dev/null",
                          output),
              400 % 256);
    EXPECT_EQ(read_bytes(status), "Error from ZTML: 400");

    // The copied forms refuse a NUL byte in a cell as the per-cell form does.
    const std::string nul_cells = std::string("1 13") + '\0' + "42 3;";
    write_bytes(d + "/nul.zt", read_bytes(folder.table_file("zenrun-nul.zt", two_by_two, nul_cells)));
    write_bytes(d + "/cube.xml", "old");
    for (const char* type : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(type);
        const std::string path = d + "/nul.ini";
        write_bytes(path, "[Files]\r\nInfile=" + d + "/nul.zt\r\nOutfile=" + d + "/cube.xml\r\nErrorfile=" + status +
                              "\r\n[Query]\r\nFunction=ZTML\r\nZTMLtype=" + type + "\r\n");
        EXPECT_EQ(run_query(path), 180);
        EXPECT_EQ(read_bytes(status), "Error from ZTML: 180");
        EXPECT_EQ(read_bytes(d + "/cube.xml"), "old");
    }
}

// A write that fails at any byte leaves the old document and no other file
// (the road of the statistical XML and the SDMX message is the same).
TEST(Cube, EveryFailedWriteLeavesTheOldFile) {
    const std::string in = folder.table_file("faults.zt", two_by_two, "1 2 3 4;");
    const std::string out = scratch_dir("cube_faults") + "/out.xml";
    testing_support::expect_whole_or_nothing(out, [&] { return xmlsave(in.c_str(), out.c_str(), 1); });
}

}  // namespace
