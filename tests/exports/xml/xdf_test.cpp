// The statistical XML: the roots and document types, the dates, the CALS
// head and grid, the rounding of the CALS cells, the named tables read back
// in all three documents, the hard texts, the failures that leave no
// document, and the XMLC functions of zenrun.
#include "exports/xml/xdf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batch/zenrun.h"
#include "platform/globalmem.h"
#include "platform/stream.h"
#include "support/named_tables.h"
#include "support/test_support.h"
#include "support/xml_readers.h"
#include "xml_export_support.h"

namespace {

using namespace testing_support;
using namespace xml_export_tests;

// One scratch folder, "xdf", is shared by every test in this file; its helpers write the tables
// and documents there.
const export_folder folder("xdf");

// The defaults produce a type 3 document in English, with rounding 0 and no DOCTYPE. Tests change
// only the fields they need, and the designated initializer in TheKeysDocumentStreamsItsCells
// relies on this member order.
struct xdf_args {
    int type = 3;
    std::string language = "en";
    int rounding = 0;
    int incdtd = 0;
};

// xdfsave takes its arguments as type, language, rounding, then the DTD flag.
int xdf(const std::string& in, const std::string& out, const xdf_args& a) {
    return xdfsave(in.c_str(), out.c_str(), a.type, a.language.c_str(), a.rounding, a.incdtd);
}

// The document of a table made for the test; it must be well formed.
std::string xdf_of(const std::string& name, const std::string& statements, const std::string& data,
                   const xdf_args& a = {}) {
    // The lambda passes the test's own args to every export that document_of runs for this table.
    return folder.document_of(name, statements, data,
                              [&](const std::string& in, const std::string& out) { return xdf(in, out, a); });
}

TEST(StatisticalXml, RootsAndDocumentTypes) {
    struct root_case {
        int type;
        const char* root;
        const char* data;  // the element that holds the data part
    };
    // Types 3 and 4 share the root quentar_cals but hold their data in different elements: tgroup
    // and xdf.
    const root_case cases[] = {
        {1, "quentar_keys", "statkeys"},
        {2, "quentar_xdf", "xdf"},
        {3, "quentar_cals", "tgroup"},
        {4, "quentar_cals", "xdf"},
    };
    for (const root_case& c : cases) {
        for (int incdtd : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(incdtd));
            xdf_args a;
            a.type = c.type;
            a.incdtd = incdtd;
            const std::string doc = xdf_of("root", two_by_two, "1 2 3 4;", a);
            std::string upper = c.root;
            // The public identifier names the root in upper case; for example, quentar_keys
            // becomes QUENTAR_KEYS.
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::string doctype = std::string("<!DOCTYPE ") + c.root + " PUBLIC \"-//TALVO//DTD " + upper +
                                        " 1.0//EN\" \"" + c.root + ".dtd\">\r\n";
            // With no CODEPAGE the declaration is ISO-8859-1, as the first case of
            // TheDeclaredEncodingIsThatOfTheBytes also expects. The DOCTYPE line appears only when
            // incdtd is 1.
            const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n" +
                                     (incdtd == 1 ? doctype : std::string()) + "<" + c.root +
                                     ">\r\n<tabletitlegrp tableIdRef=\"meta\">\r\n";
            EXPECT_EQ(doc.substr(0, head.size()), head);
            // The closing tag takes the root's length plus five bytes ("</", ">" and CRLF); for
            // example, quentar_xdf (11 characters) gives the last 16 bytes.
            EXPECT_EQ(doc.substr(doc.size() - std::string(c.root).size() - 5), std::string("</") + c.root + ">\r\n");
            // Each type holds exactly one data element, so a second or missing data part is
            // caught.
            EXPECT_EQ(xml_export_tests::element_count(folder.dir() + "/root.xml", c.data), 1);
        }
    }
}

// The declaration names the encoding of the bytes written, whatever the
// table's CODEPAGE: xmllint and ElementTree read the same texts in every
// document, the ANSI texts in the page the table names where parsers know
// it, in UTF-8 converted, else in windows-1252 itself.
TEST(StatisticalXml, TheDeclaredEncodingIsThatOfTheBytes) {
    // é ¤ € (unassigned in 1252) ¹ ¥ as the ANSI page holds them.
    const std::string text = "\xE9\xA4\x80\x81\xB9\xA5";
    // These are the characters the parsers should read in every case where no named page applies.
    const std::string ansi = "\u00e9\u00a4\u20ac\u0081\u00b9\u00a5";
    struct encoding_case {
        std::string codepage;  // "" for none
        std::string declared;
        std::string read;  // the text as the parsers read it, in UTF-8
    };
    // Each case gives the CODEPAGE, the encoding that must be declared, and the characters both
    // parsers must read back. "utf-8" and "utf8" both declare UTF-8, while unknown or multi-byte
    // pages are declared as windows-1252.
    const std::vector<encoding_case> cases = {
        {"", "ISO-8859-1", ansi},
        {"utf-8", "UTF-8", ansi},
        {"utf8", "UTF-8", ansi},
        // The bytes in the page named; one it leaves unassigned as the
        // character of its number.
        {"iso-8859-15", "ISO-8859-15", "\u00e9\u20ac\u0080\u0081\u00b9\u00a5"},
        {"windows-1250", "WINDOWS-1250", "\u00e9\u00a4\u20ac\u0081\u0105\u0104"},
        {"iso-8859-3", "ISO-8859-3", "\u00e9\u00a4\u0080\u0081\u0131\u00a5"},
        // No page a parser knows for single bytes.
        {"x-no-such-page", "windows-1252", ansi},
        {"utf-16", "windows-1252", ansi},
        {"ibm850", "windows-1252", ansi},
    };
    const std::string statements = "SUBJECT-AREA=\"s" + text + "\";STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"" +
                                   text + "\",\"b\";VALUES(\"c\")=\"x\",\"y\";";
    for (const encoding_case& c : cases) {
        // Only the XDF and CALS types are checked, because those are the two the cell reader
        // handles here.
        for (int type : {2, 3}) {
            SCOPED_TRACE(c.codepage + " " + std::to_string(type));
            xdf_args a;
            a.type = type;
            // An empty codepage leaves out the statement entirely, which is different from naming
            // an empty page.
            const std::string codepage = c.codepage.empty() ? std::string() : "CODEPAGE=\"" + c.codepage + "\";";
            // The fourth cell is the same text given as a quoted token, so it passes through the
            // cell path as well as the label path.
            const std::string doc = xdf_of("encoding", codepage + statements, "1 2 3 \"" + text + "\";", a);
            const std::string out = folder.dir() + "/encoding.xml";
            EXPECT_EQ(doc.substr(0, doc.find('\n') + 1),
                      "<?xml version=\"1.0\" encoding=\"" + c.declared + "\" ?>\r\n");
            EXPECT_EQ(xml_readers::xpath(out, "string(//subjectgrp/subject)"), "s" + c.read);
            // The XDF reader keeps the quotes around a text cell, while the CALS reader shows the
            // text bare.
            EXPECT_EQ(xml_readers::elementtree_cells(out, type == 2 ? "xdf" : "cals"),
                      type == 2 ? "0 1\n1 2\n2 3\n3 \"" + c.read + "\"\n" : "0 1\n1 2\n2 3\n3 " + c.read + "\n");
            if (type == 3) {
                // The first body entry is the STUB label of the first row, the value built from
                // text.
                EXPECT_EQ(xml_readers::xpath(out, "string(//tbody/row[1]/entry[1]/para)"), c.read);
            }
        }
    }
}

TEST(StatisticalXml, Dates) {
    struct date_case {
        const char* creation;
        const char* updated;
        std::string lines;
    };
    const std::vector<date_case> cases = {
        {"20071231 10:45", "2007-12-31 10:45",
         "<date>\r\n<published>\r\n<day>2007-12-31</day>\r\n<time>10:45</time>\r\n</published>\r\n"
         "<modified>\r\n<day>2007-12-31</day>\r\n<time>10:45</time></modified>\r\n</date>\r\n"},
        {"2007-12-31", "2007-12-31",
         "<date>\r\n<published>\r\n<day>2007-12-31</day>\r\n</published>\r\n"
         "<modified>\r\n<day>2007-12-31</day>\r\n</modified>\r\n</date>\r\n"},
        {"2007", "", "<date>\r\n<published>\r\n<day>2007</day>\r\n</published>\r\n</date>\r\n"},
        // A time needs its five characters.
        {"20071231 10", "", "<date>\r\n<published>\r\n<day>2007-12-31</day>\r\n</published>\r\n</date>\r\n"},
    };
    for (const date_case& c : cases) {
        SCOPED_TRACE(c.creation);
        // CREATION-DATE is always given; LAST-UPDATED only when the case has one, and without it
        // no modified element is written.
        std::string statements = std::string("CREATION-DATE=\"") + c.creation + "\";";
        if (*c.updated) statements += std::string("LAST-UPDATED=\"") + c.updated + "\";";
        const std::string doc = xdf_of("dates", statements + two_by_two, "1 2 3 4;");
        // The date block must sit directly between subjectgrp and typegrp. The cases show an
        // eight-digit day gaining its dashes and a time being split into its own element.
        EXPECT_TRUE(holds(doc, "</subjectgrp>\r\n" + c.lines + "<typegrp>")) << doc;
    }
    // With no CREATION-DATE there is no date element at all.
    EXPECT_FALSE(holds(xdf_of("no-date", two_by_two, "1 2 3 4;"), "<date>"));
}

// One STUB variable and HEADING variables of 3 and 2 values.
TEST(StatisticalXml, CalsHeadAndGrid) {
    const std::string statements = "STUB=\"r\";HEADING=\"h1\",\"h2\";VALUES(\"r\")=\"r1\",\"r2\";"
                                   "VALUES(\"h1\")=\"a\",\"b\",\"c\";VALUES(\"h2\")=\"x\",\"y\";";
    // 2 rows × 3 × 2 heading values gives the twelve cells.
    const std::string doc = xdf_of("cals", statements, "1 2 3 4 5 6 7 8 9 10 11 12;");
    auto para = [](const std::string& text) { return "<para xml:lang=\"en\">" + text + "</para>"; };
    auto ref = [](int n) {
        return "<metadataref linkend=\"var" + std::to_string(n) + "\" procmetaIdRef=\"ztvar" + std::to_string(n) +
               "\">*</metadataref>";
    };
    auto span = [](int first, int last) {
        return "<entry colname=\"" + std::to_string(first) + "\" namest=\"" + std::to_string(first) +
               "\" nameend=\"" + std::to_string(last) + "\">";
    };
    // There are seven columns: one for the STUB labels and 3 × 2 for the cells. Only the first
    // colspec carries a hierarchy level.
    std::string head = "<tgroup cols=\"7\">\r\n<colspec colname=\"1\" colnum=\"1\" hierarchylevel=\"0\" />\r\n";
    for (int c = 2; c <= 7; ++c) {
        head += "<colspec colname=\"" + std::to_string(c) + "\" colnum=\"" + std::to_string(c) + "\" />\r\n";
    }
    // The STUB label spans the four head rows (morerows 3), and h1's label spans all six data
    // columns (2 to 7).
    head += "<thead>\r\n<row hierarchylevel=\"0\">\r\n<entry colname=\"1\" morerows=\"3\">" + para("r") + ref(1) +
            "</entry>\r\n" + span(2, 7) + para("h1") + ref(2) + "</entry>\r\n</row>\r\n<row hierarchylevel=\"1\">\r\n";
    const char* h1[] = {"a", "b", "c"};
    // Each value of h1 spans the two columns of h2's values: k=0 spans 2–3, k=1 spans 4–5, k=2
    // spans 6–7.
    for (int k = 0; k < 3; ++k) head += span(2 + 2 * k, 3 + 2 * k) + para(h1[k]) + "</entry>\r\n";
    head += "</row>\r\n<row hierarchylevel=\"2\">\r\n";
    // h2's label is repeated under each value of h1, each time with the metadata reference of
    // variable 3.
    for (int k = 0; k < 3; ++k) head += span(2 + 2 * k, 3 + 2 * k) + para("h2") + ref(3) + "</entry>\r\n";
    head += "</row>\r\n<row hierarchylevel=\"3\">\r\n";
    // The last head row alternates x and y across columns 2 to 7, one entry per column.
    for (int k = 0; k < 6; ++k) head += "<entry colname=\"" + std::to_string(2 + k) + "\">" + para(k % 2 ? "y" : "x") + "</entry>\r\n";
    // The body begins with the first row label, followed by its first cell.
    head += "</row>\r\n</thead>\r\n<tbody>\r\n<row>\r\n<entry>" + para("r1") + "</entry>\r\n<entry>1</entry>\r\n";
    EXPECT_TRUE(holds(doc, head)) << doc;
    // cals_grid checks the CALS grid of the written file and reports its counts after "grid ok".
    EXPECT_EQ(xml_readers::cals_grid(folder.dir() + "/cals.xml"), "grid ok 4 2\n");

    // Three STUB variables: the outer labels span the rows below them.
    const std::string deep = "STUB=\"s1\",\"s2\",\"s3\";HEADING=\"c\";VALUES(\"s1\")=\"a\",\"b\";"
                             "VALUES(\"s2\")=\"c\",\"d\",\"e\";VALUES(\"s3\")=\"f\",\"g\";VALUES(\"c\")=\"x\";";
    std::string cells;
    // 2 × 3 × 2 STUB values and one HEADING value give twelve cells, one per row.
    for (int i = 1; i <= 12; ++i) cells += std::to_string(i) + " ";
    const std::string body = xdf_of("cals-deep", deep, cells + ";");
    // The entry for "a" spans the 3 × 2 rows below it (morerows 5), and "c" spans the two rows of
    // s3 (morerows 1). The inner labels f and g each take one row.
    EXPECT_TRUE(holds(body, "<row>\r\n<entry morerows=\"5\">" + para("a") + "</entry>\r\n<entry morerows=\"1\">" +
                                para("c") + "</entry>\r\n<entry>" + para("f") +
                                "</entry>\r\n<entry>1</entry>\r\n</row>\r\n<row>\r\n<entry>" + para("g") +
                                "</entry>\r\n<entry>2</entry>\r\n</row>\r\n<row>\r\n<entry morerows=\"1\">" + para("d")))
        << body;
    EXPECT_EQ(xml_readers::cals_grid(folder.dir() + "/cals-deep.xml"), "grid ok 2 12\n");
    // Without STUB variables one row holds the cells.
    EXPECT_TRUE(holds(xdf_of("cals-nostub", "HEADING=\"c\";VALUES(\"c\")=\"x\",\"y\";", "1 2;"),
                      "<tbody>\r\n<row>\r\n<entry>1</entry>\r\n<entry>2</entry>\r\n</row>\r\n</tbody>"));
    EXPECT_EQ(xml_readers::cals_grid(folder.dir() + "/cals-nostub.xml"), "grid ok 2 1\n");
}

// 2.45 shown at one decimal: to the even digit, or away from zero with the
// rounding 1 of the caller or of the table's ROUNDING, which wins.
TEST(StatisticalXml, CalsCellsRoundByTheTable) {
    struct rounding_case {
        const char* rounding_statement;
        int rounding;
        const char* cell;
    };
    // With no ROUNDING in the table, the caller's rounding decides: 0 gives 2.4, 1 gives 2.5. When
    // the table has ROUNDING, it overrides the caller in both directions.
    const rounding_case cases[] = {
        {"", 0, "2.4"}, {"", 1, "2.5"}, {"ROUNDING=1;", 0, "2.5"}, {"ROUNDING=0;", 1, "2.4"},
    };
    for (const rounding_case& c : cases) {
        SCOPED_TRACE(std::string(c.rounding_statement) + std::to_string(c.rounding));
        xdf_args a;
        a.rounding = c.rounding;
        const std::string doc = xdf_of("rounding",
                                       std::string("DECIMALS=2;SHOWDECIMALS=1;") + c.rounding_statement +
                                           "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\";VALUES(\"c\")=\"x\",\"y\";",
                                       "2.45 \"..\";", a);
        // The ".." cell is written as it stands, whatever the rounding.
        EXPECT_TRUE(holds(doc, std::string("<entry>") + c.cell + "</entry>\r\n<entry>..</entry>\r\n")) << doc;
    }
}

// The test runs once for each named table.
class XdfNamed : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(XdfNamed, CellsReadBack) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, folder.dir());
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        const std::string out = folder.dir() + "/" + nt.name + std::to_string(type) + ".xml";
        xdf_args a;
        a.type = type;
        ASSERT_EQ(xdf(in, out, a), 0);
        ASSERT_EQ(xml_readers::xmllint_errors(out), "");
        switch (type) {
            // The keys document passes true to expect_cells; the XDF and CALS documents pass
            // false.
            case 1: expect_cells(out, "keys", nt.cells, true); break;
            case 2: expect_cells(out, "xdf", nt.cells, false); break;
            default:
                // The cells are shown at their decimals.
                expect_cells(out, "cals", nt.cells, false, 0.5 + 1e-9);
                // Only the "grid ok" prefix is compared, because the counts that follow differ
                // from table to table.
                EXPECT_EQ(xml_readers::cals_grid(out).substr(0, 7), "grid ok");
        }
    }
}

// test_name gives each instance the name of its table.
INSTANTIATE_TEST_SUITE_P(All, XdfNamed, testing::ValuesIn(named_tables::all()), named_tables::test_name);

// A table large enough to be written on threads reads back as one written
// on one: every cell in its place.
TEST(StatisticalXml, LargeTablesReadBack) {
    std::string values;
    // 600 row values and, below, 500 column values give 300,000 cells.
    for (int i = 0; i < 600; ++i) values += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    std::string data;
    std::vector<double> cells;
    for (int i = 0; i < 600 * 500; ++i) {
        // Cells whose index divides by 97 are 0, checked first, so index 0 is 0. The rest
        // divisible by 89 are the marker; all others are (i % 1000) / 10. For example, i=89 gives
        // the marker, i=97 gives 0, and i=1234 gives 123.4.
        const double v = i % 97 == 0 ? 0 : i % 89 == 0 ? marker_values[1] : (i % 1000) / 10.0;
        cells.push_back(v);
        // The marker cell is written as the token "..", and every other cell in to_string's
        // six-decimal form.
        data += v == marker_values[1] ? std::string("\"..\" ") : std::to_string(v) + " ";
    }
    std::string columns;
    for (int i = 0; i < 500; ++i) columns += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    const std::string in = folder.table_file("large.zt",
                                      "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=" + values +
                                          ";VALUES(\"c\")=" + columns + ";",
                                      data + ";");
    const std::string out = folder.dir() + "/large.xml";
    xdf_args a;
    a.type = 1;
    ASSERT_EQ(xdf(in, out, a), 0);
    // The keys document is checked first; the CALS export then overwrites the same file.
    expect_cells(out, "keys", cells, true);
    a.type = 3;
    ASSERT_EQ(xdf(in, out, a), 0);
    expect_cells(out, "cals", cells, false);
    // The CALS grid must report the same counts as for any table of 600 rows with one HEADING
    // variable.
    EXPECT_EQ(xml_readers::cals_grid(out), "grid ok 2 600\n");
}

// The notes of a table with every kind: the XDF notes with their
// locations, the CALS footnotes, the table's notes in its metadata.
TEST(StatisticalXml, Notes) {
    const std::string in = named_tables::write(named_tables::notes, folder.dir());
    const std::string out = folder.dir() + "/notes-xdf.xml";
    xdf_args a;
    a.type = 2;
    ASSERT_EQ(xdf(in, out, a), 0);
    const std::string doc = read_bytes(out);
    // The locations, the forcedNote flags, and their order are compared as exact bytes.
    EXPECT_TRUE(holds(doc, "<location>2  *  2 </location>\r\n<notegrp forcedNote=\"yes\">\r\n"
                           "<note xml:lang=\"en\">Revised after the census.</note>\r\n</notegrp>\r\n"
                           "<location>*  1  * </location>\r\n<notegrp forcedNote=\"no\">\r\n"))
        << doc;
    // The notes table yields four location elements.
    EXPECT_EQ(xml_export_tests::element_count(out, "location"), 4);
    // The second note group with dataNote 1 holds "b)".
    EXPECT_EQ(xml_readers::xpath(out, "string(//notegrp[@dataNote='1'][2]/note)"), "b)");
    // The table's own note sits in tablemeta, with forcedNote "no".
    EXPECT_EQ(xml_readers::xpath(out, "string(/quentar_xdf/tablemeta/notegrp[@forcedNote='no']/note)"),
              "Figures for 2023 are preliminary.");
    a.type = 3;
    ASSERT_EQ(xdf(in, out, a), 0);
    // In CALS the same note becomes the footnote with the id note2.
    EXPECT_EQ(xml_readers::xpath(out, "string(//footnotes/footnote[@id='note2']/notegrp/note)"), "b)");
}

// Markup characters, a quote in the language, "]]>" in a DATA token, the
// euro sign (0x80 of the ANSI page) and a control character: well formed
// in every document, and read back as they were.
// A value without a code (none given, or an empty one) stands by its text
// in its axis's value list, as in the cube and the SDMX code lists: each
// item names one value. ElementTree pairs the items with the value texts;
// an axis without any code has no list.
TEST(StatisticalXml, AValueWithoutACodeStandsByItsTextInTheValueList) {
    // For each axis the script pairs each value's text with the matching item of the
    // comma-separated valueList. It prints "-" and a count of 0 when the axis has no list.
    static constexpr const char* script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
for axis in ET.parse(sys.argv[1]).getroot().iter('axis'):
    texts = [v.find('textlang').text for v in axis.findall('value')]
    codes = axis.find('valueList')
    items = codes.text.split(',') if codes is not None else []
    print(axis.get('axisId'), ' '.join(t + '=' + c for t, c in zip(texts, items)) if items else '-', len(items))
)";
    // Only types 2 and 4 are run, the two whose data element is xdf.
    for (int type : {2, 4}) {
        SCOPED_TRACE(type);
        xdf_args a;
        a.type = type;
        xdf_of("uncoded",
               "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"North\",\"South\",\"East\",\"West\";"
               "CODES(\"r\")=\"01\",\"\",,\"04\";VALUES(\"c\")=\"x\";",
               "1 2 3 4;", a);
        std::string read;
        ASSERT_EQ(run_python("xdf_value_list", script, quoted(folder.dir() + "/uncoded.xml"), read), 0) << read;
        // South (empty code) and East (no code) stand by their texts. The axis of c has no codes,
        // so it has no valueList.
        EXPECT_EQ(read, "axisvar1 North=01 South=South East=East West=04 4\naxisvar2 - 0\n");
    }
}

TEST(StatisticalXml, HardTexts) {
    // The SOURCE text holds a control byte and a high byte; they read back as a space and U+20AC.
    const std::string statements = "SUBJECT-AREA=\"R&D <x>\";SOURCE=\"S\x01 \x80\";" + two_by_two;
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        xdf_args a;
        a.type = type;
        a.language = "a\"b";
        // The second and fourth cells are quoted tokens holding "]]>" and a high byte.
        const std::string doc = xdf_of("hard", statements, "1 \"]]>\" 3 \"\x80\";", a);
        const std::string out = folder.dir() + "/hard.xml";
        // Markup characters and the quoted language are escaped the same way in all three types.
        EXPECT_TRUE(holds(doc, "<subject xml:lang=\"a&quot;b\">R&amp;D &lt;x&gt;</subject>")) << doc;
        EXPECT_EQ(xml_readers::xpath(out, "string(//sourcegrp/source)"), "S  \u20ac");
        // Cells are read back only for types 2 and 3, where the XDF form keeps the quotes and the
        // CALS form does not.
        if (type == 2) {
            EXPECT_EQ(xml_readers::elementtree_cells(out, "xdf"), "0 1\n1 \"]]>\"\n2 3\n3 \"\u20ac\"\n");
        } else if (type == 3) {
            EXPECT_EQ(xml_readers::elementtree_cells(out, "cals"), "0 1\n1 ]]>\n2 3\n3 \u20ac\n");
        }
    }
}

// The keys document writes the cells as they stream in: no memory is
// taken for them.
TEST(StatisticalXml, TheKeysDocumentStreamsItsCells) {
    const std::string in = folder.table_file("streamed.zt", "DECIMALS=1;" + two_by_two, "1 0 \"..\" 4.25;");
    const std::string out = folder.dir() + "/streamed.xml";
    // The next global allocation is set to fail. The export must still succeed, and the allocation
    // below must still receive that failure, showing the export never used the global allocator.
    platform::fail_next_global_alloc();
    // Only the type is set; every other field keeps its default.
    ASSERT_EQ(xdf(in, out, {.type = 1}), 0);
    EXPECT_EQ(platform::global_alloc(8), nullptr) << "the export allocated cell memory";
    // With DECIMALS=1 the cell 1 is written as 1.0, and the marker cell is written as "..".
    EXPECT_TRUE(holds(read_bytes(out),
                      "<data>\r\n<cell cellIdRefs=\"var1val1 var2val1\">1.0</cell>\r\n"
                      "<cell cellIdRefs=\"var1val2 var2val1\">..</cell>\r\n"));
}

TEST(StatisticalXml, FailuresLeaveNoDocument) {
    const std::string out = folder.dir() + "/failed.xml";
    // KEYS("r")=VALUES makes each row begin with a key that must name a value of r; the case below
    // passes "q", which names none.
    const std::string keyed = "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";"
                              "KEYS(\"r\")=VALUES;";
    std::vector<xml_export_tests::failure_case> cases = {
        {"missing input", folder.dir() + "/missing.zt", 2, 400},
        {"reader warning", folder.table_file("warning.zt", "SHOWDECIMALS=2;" + two_by_two, "1 2 3 4;"), 2, 138},
        {"one cell short, keys", folder.table_file("short.zt", two_by_two, "1 2 3;"), 1, 100},
        {"one cell short, XDF", folder.table_file("short.zt", two_by_two, "1 2 3;"), 2, 100},
        {"one cell short, CALS", folder.table_file("short.zt", two_by_two, "1 2 3;"), 3, 100},
        {"a key that names no value", folder.table_file("badkey.zt", keyed, "\"q\",1 2;"), 3, 121},
        {"output over its input", out, 2, 400},
    };
    // Cases with the cell tokens inf and -nan are added for each of types 0 to 4.
    add_unreadable_cells(cases, folder, "inf", "-nan", {0, 1, 2, 3, 4});
    xml_export_tests::expect_failures(out, cases, [&](const xml_export_tests::failure_case& c) {
        xdf_args a;
        a.type = c.type;
        return xdf(c.in, out, a);
    });
    // A null input path gives 400, as in the SDMX export.
    EXPECT_EQ(xdfsave(nullptr, out.c_str(), 1, "en", 0, 0), 400);
    // A null language is passed here together with /dev/full, and the failed write gives 400.
    EXPECT_EQ(xdfsave(folder.table_file("good.zt", two_by_two, "1 2 3 4;").c_str(), "/dev/full", 3, nullptr, 0, 0), 400);
}

TEST(StatisticalXml, ZenrunRunsXmlcAndItsSteps) {
    const std::string d = scratch_dir("xdf_zenrun");
    const std::string status = d + "/status.txt";
    write_bytes(d + "/in.zt", read_bytes(folder.table_file("zenrun.zt", "LANGUAGE=\"sv\";" + two_by_two, "1 2 3 4;")));
    const std::string missing = d + "/missing.ini";
    write_bytes(missing, "[Files]\r\nInfile=" + d + "/missing.zt\r\nOutfile=" + d + "/x.xml\r\nErrorfile=" + status +
                             "\r\n[Query]\r\nFunction=XMLC\r\nXMLtype=3\r\nLanguage=en\r\n");
    // The Errorfile receives "Error from XMLC: " followed by the same code that run_query returns.
    EXPECT_EQ(run_query(missing), 400);
    EXPECT_EQ(read_bytes(status), "Error from XMLC: 400");
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    std::string output;
    // The built program must exit with 144, which is 400 − 256: an exit status keeps only eight
    // bits.
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + missing + "' 2>/dev/null", output), 144);
    EXPECT_EQ(read_bytes(status), "Error from XMLC: 400");

    // The copied forms refuse a NUL byte in a cell as the per-cell forms do.
    const std::string nul_cells = std::string("1 13") + '\0' + "42 3;";
    write_bytes(d + "/nul.zt", read_bytes(folder.table_file("zenrun-nul.zt", two_by_two, nul_cells)));
    // An output file already exists, and each refused type must leave its "old" content untouched.
    write_bytes(d + "/x.xml", "old");
    for (const char* type : {"0", "1", "2", "3", "4"}) {
        SCOPED_TRACE(type);
        const std::string nul_query = d + "/nul.ini";
        write_bytes(nul_query, "[Files]\r\nInfile=" + d + "/nul.zt\r\nOutfile=" + d + "/x.xml\r\nErrorfile=" +
                                   status + "\r\n[Query]\r\nFunction=XMLC\r\nXMLtype=" + type + "\r\n");
        // Every type, 0 through 4, is refused with 180.
        EXPECT_EQ(run_query(nul_query), 180);
        EXPECT_EQ(read_bytes(status), "Error from XMLC: 180");
        EXPECT_EQ(read_bytes(d + "/x.xml"), "old");
    }

    const std::string xml = d + "/steps.xml";
    // The run's language is empty: the document takes the table's, the
    // structure message none.
    write_bytes(xml, "<ztqueries>\n<ztquery step=\"1\">\n<function>XMLC2</function>\n"
                     "<infile>" + d + "/in.zt</infile>\n<outfile>" + d + "/xdf.xml</outfile>\n<errorfile>" + d +
                     "/s1.txt</errorfile>\n<incDtd>1</incDtd>\n</ztquery>\n<ztquery step=\"2\">\n"
                     "<function>SDMX</function>\n<infile>" + d + "/in.zt</infile>\n<outfile>" + d +
                     "/sdmx.xml</outfile>\n<errorfile>" + d + "/s2.txt</errorfile>\n</ztquery>\n</ztqueries>\n");
    // Both steps must end with 0, and each writes its own status line, with a trailing space, to
    // its own errorfile.
    EXPECT_EQ(run_query(xml), 0);
    EXPECT_EQ(read_bytes(d + "/s1.txt"), "XMLC2 ended OK ");
    EXPECT_EQ(read_bytes(d + "/s2.txt"), "SDMX ended OK ");
    EXPECT_EQ(xml_readers::xmllint_errors(d + "/xdf.xml"), "");
    // Step 1 passes incDtd 1, so its document carries the DOCTYPE.
    EXPECT_TRUE(holds(read_bytes(d + "/xdf.xml"), "<!DOCTYPE quentar_xdf PUBLIC"));
    // main_language comes from the table's LANGUAGE statement, because the run gives no language.
    EXPECT_EQ(xml_readers::xpath(d + "/xdf.xml", "string(//main_language)"), "sv");
    EXPECT_EQ(xml_readers::xmllint_errors(d + "/sdmx.xml"), "");
    // The SDMX step writes the empty language into xml:lang.
    EXPECT_TRUE(holds(read_bytes(d + "/sdmx.xml"), "<Name xml:lang=\"\">nn</Name>"));
}

}  // namespace
