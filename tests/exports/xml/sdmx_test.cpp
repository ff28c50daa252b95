// The SDMX structure message: its fixed lines byte for byte, the code
// lists of the variables read back by ElementTree, the texts escaped, and
// the message types it refuses.
#include "exports/xml/sdmx.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/stream.h"
#include "support/named_tables.h"
#include "support/test_support.h"
#include "support/xml_readers.h"
#include "xml_export_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using xml_export_tests::holds;

std::string dir() {
    static const std::string d = scratch_dir("sdmx");
    return d;
}

// The message of a table; it must be well formed.
std::string sdmx_of(const std::string& in, const std::string& name, const char* language = "en") {
    // The output file is named after the case, so CodeListsOfTheNamedTables writes one file per
    // named table and can reopen it by this same path after sdmx_of returns.
    const std::string out = dir() + "/" + name + ".xml";
    // A message type of 0 is the one the export accepts; FailuresLeaveNoMessage expects 609 for 1,
    // 2 and -1. EXPECT rather than ASSERT lets a failed export still reach the checks below, each
    // tagged with the case name.
    EXPECT_EQ(sdmxsave(in.c_str(), out.c_str(), 0, language), 0) << name;
    // xmllint_errors returns an empty string when the file parses, so any parser complaint appears
    // in the failure output.
    EXPECT_EQ(xml_readers::xmllint_errors(out), "") << name;
    return read_bytes(out);
}

TEST(SdmxStructure, FixedLinesAsTheyStand) {
    const std::string in = xml_export_tests::table_file(
        dir(), "t.zt", "TITLE=\"First line\",\"second\";STUB=\"$$SORT\";HEADING=\"c\";"
                       "VALUES(\"$$SORT\")=\"a\",\"b\";CODES(\"$$SORT\")=\"A\",\"B\";VALUES(\"c\")=\"x\";",
        "1 2;");
    const std::string doc = sdmx_of(in, "fixed");
    // Everything before "<Header>" must be exactly the declaration and the root line, CRLF endings
    // included. If "<Header>" were absent, find returns npos, substr takes the whole document and
    // the comparison fails.
    EXPECT_EQ(doc.substr(0, doc.find("<Header>")),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
              "<Structure xmlns:structure=\"http://www.SDMX.org/resources/SDMXML/schemas/v2_0/structure\">\r\n");
    // These pieces recur inside several attributes below, so each is written out once.
    const std::string group = "<structure:AttachmentGroup>SiblingGroup</structure:AttachmentGroup>\r\n";
    const std::string measures = "<structure:AttachmentMeasure>P</structure:AttachmentMeasure>\r\n"
                                 "<structure:AttachmentMeasure>Q</structure:AttachmentMeasure>\r\n";
    const std::string end = "</structure:Attribute>\r\n";
    // The expected tail keeps every byte the export writes: the space before each CRLF, a space
    // before ">" in some tags but not others, and both spellings crossSectionalAttachDataSet and
    // crossSectionalAttachDataset. Any tidying of these lines in the export changes the bytes and
    // fails this test.
    const std::string attributes =
        "<structure:Attribute conceptRef=\"AVAILABILITY\" codelist=\"CL_AVAILABILITY\" attachmentLevel=\"Group\" "
        "assignmentStatus=\"Mandatory\" crossSectionalAttachDataSet=\"false\" crossSectionalAttachGroup=\"true\" "
        "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\"> \r\n" +
        group + end +
        "<structure:Attribute conceptRef=\"TIME_FORMAT\" codelist=\"CL_TIME_FORMAT\" attachmentLevel=\"Series\" "
        "assignmentStatus=\"Mandatory\" isTimeFormat=\"true\" crossSectionalAttachDataset=\"false\" "
        "crossSectionalAttachGroup=\"false\" crossSectionalAttachSection=\"true\" "
        "crossSectionalAttachObservation=\"false\" /> \r\n"
        "<structure:Attribute conceptRef=\"COLLECTION\" codelist=\"CL_COLLECTION\" attachmentLevel=\"Series\" "
        "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"false\" "
        "crossSectionalAttachSection=\"true\" crossSectionalAttachObservation=\"false\" /> \r\n"
        "<structure:Attribute conceptRef=\"DECIMALS\" codelist=\"CL_DECIMALS\" attachmentLevel=\"Group\" "
        "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
        "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > \r\n" +
        group + end +
        "<structure:Attribute conceptRef=\"OBS_CONF\" codelist=\"CL_BIS_OBS_CONF\" attachmentLevel=\"Observation\" "
        "assignmentStatus=\"Conditional\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
        "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > \r\n" +
        measures + end +
        "<structure:Attribute conceptRef=\"OBS_STATUS\" codelist=\"CL_OBS_STATUS\" attachmentLevel=\"Observation\" "
        "assignmentStatus=\"Mandatory\" crossSectionalAttachGroup=\"false\" crossSectionalAttachSection=\"false\" "
        "crossSectionalAttachObservation=\"true\" > \r\n" +
        measures + end +
        "<structure:Attribute conceptRef=\"OBS_PRE_BREAK\" attachmentLevel=\"Observation\" "
        "assignmentStatus=\"Conditional\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"false\" "
        "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"true\" > \r\n" +
        measures + end +
        "<structure:Attribute conceptRef=\"BIS_UNIT\" codelist=\"CL_BIS_UNIT\" attachmentLevel=\"Group\" "
        "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
        "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > \r\n" +
        group + end +
        "</structure:Components>\r\n</structure:KeyFamily>\r\n</KeyFamilies>\r\n</Structure>\r\n";
    // The attribute block must be the very end of the document, so only the last attributes.size()
    // bytes are compared.
    EXPECT_EQ(doc.substr(doc.size() - attributes.size()), attributes);
    // The nameless variable, a table without REFPERIOD, the first title line.
    EXPECT_TRUE(holds(doc, "<structure:Codelist id=\"unitvariable\">\r\n"
                           "<structure:Description xml:lang=\"en\">unitvariable</structure:Description>\r\n"
                           "<structure:Code value=\"A\">\r\n"
                           "<structure:Description xml:lang=\"en\">a</structure:Description>\r\n"
                           "</structure:Code>\r\n"));
    // The table has no REFPERIOD, so the refperiod list holds a single code whose value is empty.
    // CodeListsOfTheNamedTables builds the same line from an empty reference_period.
    EXPECT_TRUE(holds(doc, "<structure:Code value=\"\">\r\n"
                           "<structure:Description xml:lang=\"en\">refperiod</structure:Description>\r\n"));
    // The nameless STUB variable is referred to as a dimension under the same id, "unitvariable",
    // that its code list carries.
    EXPECT_TRUE(holds(doc, "<structure:DimensionRef>unitvariable</structure:DimensionRef>\r\n"));
    // Only the first TITLE line becomes the KeyFamily name; the second line, "second", does not
    // appear in it.
    EXPECT_TRUE(holds(doc, "<structure:KeyFamily id=\"T\">\r\n<structure:Name xml:lang=\"en\">First line</structure:Name>\r\n"));
    // The Prepared value and the sender id are fixed text, not taken from the table or the time of
    // the run.
    EXPECT_TRUE(holds(doc, "<Prepared>2006-04-12T08:00:00</Prepared>\r\n<Sender id=\"xx\">\r\n"));
}

// Every variable's code list holds its values (codes, or texts without
// them), beside the seven fixed lists.
TEST(SdmxStructure, CodeListsOfTheNamedTables) {
    // For each Codelist the script prints its id and its "value=description" pairs on one line;
    // k[0] is the Code's first child, its Description. The stdout reconfiguration makes the output
    // UTF-8 with LF endings, so it compares byte for byte with the expected string.
    static constexpr const char* script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
for c in ET.parse(sys.argv[1]).getroot().find('Codelists'):
    codes = [k.get('value') + '=' + k[0].text for k in c if k.tag.endswith('Code')]
    print(c.get('id'), ' '.join(codes))
)";
    for (const named_tables::named_table* nt : named_tables::all()) {
        SCOPED_TRACE(nt->name);
        // Each named table is written to a file and exported. The bytes sdmx_of returns are not
        // used; the well-formedness checks inside it still run.
        const std::string in = named_tables::write(*nt, dir());
        sdmx_of(in, nt->name);
        const std::string out = dir() + "/" + nt->name + ".xml";
        zt_table t;
        // The table file is read back so that the expected lists follow the variables and values
        // exactly as the reader sees them.
        ASSERT_EQ(named_tables::read(*nt, t), 0);
        // The three fixed lists always come first, in this order, before any variable's list.
        std::string expected = "CL_OBS_STATUS A=Present M=Missing\nCL_FREQ A=Annual Q=Quarterly M=Monthly\n"
                               "CL_TIME_FORMAT P1Y=Annual P3M=Quarterly P1M=Monthly\n";
        for (const zt_variable& v : t.variables) {
            // A variable without a name is listed as "unitvariable", the same id
            // FixedLinesAsTheyStand looks for.
            expected += v.name.value_or("unitvariable");
            std::string codes;
            // Each value contributes " code=text", or " text=text" when it has no code. For
            // example, a value "a" with code "A" gives " A=a", and an uncoded "b" gives " b=b".
            for (const zt_value& value : v.values) codes += " " + value.code.value_or(value.text) + "=" + value.text;
            expected += codes + "\n";
        }
        // Only the first reference period of the first contents entry is used; with none, the
        // refperiod code is empty.
        const std::string refperiod = t.contents_list.front().reference_period.empty()
                                          ? std::string()
                                          : t.contents_list.front().reference_period.front();
        // Four more fixed lists follow the variables, giving seven fixed lists in all, which is
        // where the +7 in the Codelist count below comes from.
        expected += "CL_AVAILABILITY A=Free\nrefperiod " + refperiod + "=refperiod\nshowdecimals 1=one\n"
                    "units number=number\n";
        std::string read;
        // run_python returns 0 when the script ran; on failure its output is streamed to explain
        // why.
        ASSERT_EQ(testing_support::run_python("sdmx_lists", script, testing_support::quoted(out), read), 0) << read;
        EXPECT_EQ(read, expected);
        EXPECT_EQ(xml_export_tests::element_count(out, "Codelist"), static_cast<int>(t.variables.size()) + 7);
        // Each variable is referred to as a dimension exactly once.
        EXPECT_EQ(xml_export_tests::element_count(out, "DimensionRef"), static_cast<int>(t.variables.size()));
    }
}

// A value without a code (none given, or an empty one) stands by its text
// in its code list: two such values never share the code "".
TEST(SdmxStructure, AValueWithoutACodeStandsByItsText) {
    // Only the code list of "region" is printed, so the other lists cannot affect the comparison.
    static constexpr const char* script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
for c in ET.parse(sys.argv[1]).getroot().find('Codelists'):
    if c.get('id') == 'region':
        print(' '.join(k.get('value') + '=' + k[0].text for k in c if k.tag.endswith('Code')))
)";
    // The four codes cover each case: "01" given, "" given but empty, one omitted between two
    // commas, and "04" given.
    const std::string in = xml_export_tests::table_file(
        dir(), "uncoded.zt",
        "STUB=\"region\";HEADING=\"c\";VALUES(\"region\")=\"North\",\"South\",\"East\",\"West\";"
        "CODES(\"region\")=\"01\",\"\",,\"04\";VALUES(\"c\")=\"x\";",
        "1 2 3 4;");
    sdmx_of(in, "uncoded");
    const std::string out = dir() + "/uncoded.xml";
    std::string read;
    ASSERT_EQ(testing_support::run_python("sdmx_region", script, testing_support::quoted(out), read), 0) << read;
    // South (empty code) and East (no code) both take their texts as codes, so no two Code values
    // in the list are equal.
    EXPECT_EQ(read, "01=North South=South East=East 04=West\n");
}

TEST(SdmxStructure, TextsAreEscaped) {
    const std::string in = xml_export_tests::table_file(
        dir(), "markup.zt", "MATRIX=\"M&1\";TITLE=\"R&D <x> \x80\x01\";STUB=\"R&D <x>\";HEADING=\"c\";"
                            "VALUES(\"R&D <x>\")=\"a'b\",\"]]>\";VALUES(\"c\")=\"x\";",
        "1 2;");
    // The language a"b goes into xml:lang attributes, so its quote must become &quot;.
    const std::string doc = sdmx_of(in, "markup", "a\"b");
    EXPECT_TRUE(holds(doc, "<ID>M&amp;1</ID>"));
    EXPECT_TRUE(holds(doc, "<Name xml:lang=\"a&quot;b\">nn</Name>"));
    // The variable name "R&D <x>" becomes a Codelist id, escaped as an attribute value.
    EXPECT_TRUE(holds(doc, "<structure:Codelist id=\"R&amp;D &lt;x&gt;\">"));
    const std::string out = dir() + "/markup.xml";
    // The XPath string reads the unescaped name: the markup characters come back as written, and
    // the two trailing bytes of the title read back as U+20AC and a space.
    EXPECT_EQ(xml_readers::xpath(out, "string(//*[local-name()='KeyFamily']/*[local-name()='Name'])"),
              "R&D <x> \u20ac ");
    // The fourth Codelist is this table's STUB variable, after the three fixed lists. Its second
    // value has no code, so "]]>" is used as the code and must survive as an attribute value.
    EXPECT_EQ(xml_readers::xpath(out, "string(//*[local-name()='Codelist'][4]/*[local-name()='Code'][2]/@value)"),
              "]]>");
}

TEST(SdmxStructure, FailuresLeaveNoMessage) {
    // A table that exports correctly, so that in the type cases only the message type can cause
    // the failure.
    const std::string good = named_tables::write(named_tables::plain, dir());
    const std::string out = dir() + "/failed.xml";
    // Each case gives its name, the input path, the message type, and the code sdmxsave must
    // return. In the last case the output path doubles as the input.
    const std::vector<xml_export_tests::failure_case> cases = {
        {"missing input", dir() + "/missing.zt", 0, 400},
        {"reader warning", xml_export_tests::table_file(dir(), "warning.zt", "SHOWDECIMALS=2;STUB=\"r\";VALUES(\"r\")=\"a\";", "1;"), 0, 138},
        {"message type 2", good, 2, 609},
        {"message type -1", good, -1, 609},
        {"output over its input", out, 0, 400},
    };
    xml_export_tests::expect_failures(out, cases, [&](const xml_export_tests::failure_case& c) {
        return sdmxsave(c.in.c_str(), out.c_str(), c.type, "en");
    });
    // The output is removed first, so file_exists afterwards shows that the refused type 1 created
    // no file at all.
    platform::remove_file(out);
    EXPECT_EQ(sdmxsave(good.c_str(), out.c_str(), 1, "en"), 609);
    EXPECT_FALSE(platform::file_exists(out));
    // Writing to /dev/full fails, and that failure is reported as 400.
    EXPECT_EQ(sdmxsave(good.c_str(), "/dev/full", 0, "en"), 400);
    // A null input path is reported as 400, the same code as a missing input file.
    EXPECT_EQ(sdmxsave(nullptr, out.c_str(), 0, "en"), 400);
    EXPECT_STREQ(sdmx_code_message(609), "SDMX: the message type (XMLtype) is not 0, the structure message");
}

// zenconv offers the three XML exports by their names.
TEST(SdmxStructure, ZenconvExportsTheXmlExports) {
    std::string out;
    // nm -D --defined-only lists the dynamic symbols the library defines; "2>&1" puts any nm error
    // into out, where the assertion shows it.
    ASSERT_EQ(testing_support::run_command("nm -D --defined-only " ZEN_BINARY_DIR "/libzenconv.so 2>&1", out), 0)
        << out;
    // A symbol must appear as " T name" followed by a newline: defined in the text section and
    // ending there. The newline stops a longer symbol that begins with the same name from
    // matching.
    for (const char* name : {" T xmlsave\n", " T xdfsave\n", " T sdmxsave\n"}) {
        EXPECT_NE(out.find(name), std::string::npos) << name << out;
    }
}

}  // namespace
