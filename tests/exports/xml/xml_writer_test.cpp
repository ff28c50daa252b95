#include "exports/xml/xml_writer.h"

#include "platform/memstream.h"
#include "support/test_support.h"
#include "support/xml_readers.h"

#include <gtest/gtest.h>

using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

// The bytes a writer leaves on a memory stream.
template <class F>
std::string written(F f) {
    std::string bytes;
    auto out = platform::open_memory(bytes, "wb");
    xml_writer w(*out);
    f(w);
    EXPECT_FALSE(w.failed());
    EXPECT_TRUE(out->close());
    return bytes;
}

// A document with every character that needs escaping, in text and in
// attributes, and the ANSI bytes of "é" (E9) and, in windows-1252 only,
// "€" (80).

std::string document(const char* encoding, std::string_view high) {
    return written([&](xml_writer& w) {
        w.declaration(encoding);
        w.start("cube", {{"id", "a&b \"q\" <1>"}, {"lang", "it's"}});
        w.line_end();
        w.element("name", "A&B <1> it's \"x\"");
        w.element("text", high, {{"v", high}});
        w.empty("blank", {{"code", ">"}});
        w.line_end();
        w.start("cell", {{"d1", "01"}});
        w.data("1 > 0");
        EXPECT_EQ(w.depth(), 2u);
        w.end();
        w.end();
        w.end();  // nothing open: no tag
        w.line_end();
    });
}

}  // namespace

TEST(XmlEscape, ReplacesMarkupCharactersOnlyInOnePass) {
    struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"A&B <1>", "A&amp;B &lt;1&gt;"},
        {"plain", "plain"},
        {"", ""},
        {"&amp;", "&amp;amp;"},
        {"\"it's\" \xE9", "\"it's\" \xE9"},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.text), c.escaped) << c.text;
    std::string dest = "kept ";
    xml_escape("<", dest);
    EXPECT_EQ(dest, "kept &lt;");
}

TEST(XmlWriter, WritesTheBytesItIsAskedFor) {
    std::string bytes = document("iso-8859-1", "\xE9");
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
              "<cube id=\"a&amp;b &quot;q&quot; &lt;1&gt;\" lang=\"it's\">\r\n"
              "<name>A&amp;B &lt;1&gt; it's \"x\"</name>\r\n"
              "<text v=\"\xE9\">\xE9</text>\r\n"
              "<blank code=\"&gt;\"/>\r\n"
              "<cell d1=\"01\">1 &gt; 0</cell></cube>\r\n");
}

// Both parsers decode the bytes by the declaration: E9 is "é" in both
// pages, 80 is "€" only in windows-1252.
TEST(XmlWriter, ReadBackByElementTreeAndXmllintUnderTheDeclaredEncoding) {
    struct {
        const char* encoding;
        std::string high;
        const char* utf8;
    } cases[] = {
        {"ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"windows-1252", "\x80 caf\xE9", "\xE2\x82\xAC caf\xC3\xA9"},
        {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    std::string dir = scratch_dir("xml_writer");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string path = dir + "/" + c.encoding + ".xml";
        write_bytes(path, document(c.encoding, c.high));
        std::string u = c.utf8;
        EXPECT_EQ(xml_readers::elementtree_outline(path),
                  "cube id='a&b \"q\" <1>' lang=\"it's\"\n"
                  "  name text='A&B <1> it\\'s \"x\"'\n"
                  "  text v='" + u + "' text='" + u + "'\n"
                  "  blank code='>'\n"
                  "  cell d1='01' text='1 > 0'\n");
        EXPECT_EQ(xml_readers::xmllint_canonical(path),
                  "<cube id=\"a&amp;b &quot;q&quot; &lt;1>\" lang=\"it's\">\n"
                  "<name>A&amp;B &lt;1&gt; it's \"x\"</name>\n"
                  "<text v=\"" + u + "\">" + u + "</text>\n"
                  "<blank code=\">\"></blank>\n"
                  "<cell d1=\"01\">1 &gt; 0</cell></cube>");
    }
}

namespace {

// A document of every form the dialects write, with the texts that need
// care: markup characters, a quote, a control character, TAB and line ends
// in attributes, "]]>" in CDATA (whole and over two pieces), "--" in a
// comment, and the code page 1252 characters 0x80 (the euro sign) and 0x81
// (unassigned) under ISO-8859-1.
std::string hard_document() {
    return written([](xml_writer& w) {
        w.declaration("ISO-8859-1");
        w.doctype("quentar_xdf", "-//TALVO//DTD QUENTAR_XDF 1.0//EN", "quentar_xdf.dtd");
        w.start("root");
        w.line_end();
        w.comment("a--b-");
        w.line_end();
        w.element("name", "R&D <x>", {{"lang", "a\"b"}});
        w.element("ctl", "x\x01y\rz", {{"v", "a\x1F" "b\tc\nd\re"}});
        w.element("euro", "\x80 \x81 \xE9", {{"v", "\x80"}});
        std::vector<xml_attribute> many = {{"d1", "01"}, {"d2", "*"}};
        w.empty("cellnote", many);
        w.line_end();
        w.empty_raw("aggregallowed", {{"valid", "no"}});
        w.line_end();
        w.start("notes");
        w.data("one & ");
        w.data("two");
        w.end();
        w.line_end();
        w.start("data");
        w.cdata_start();
        w.cdata_text("1 ]]> 2 a]");
        w.cdata_text("]");
        w.cdata_text("> \x80\x02 3");
        w.cdata_end();
        w.end();
        w.line_end();
        w.element_raw("fixed", "<b>&amp;</b>", {{"ref", "&#8364;"}});
        w.end();
        w.line_end();
    });
}

}  // namespace

TEST(XmlWriter, EveryFormOfTheDialectsAsExactBytes) {
    EXPECT_EQ(hard_document(),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
              "<!DOCTYPE quentar_xdf PUBLIC \"-//TALVO//DTD QUENTAR_XDF 1.0//EN\" \"quentar_xdf.dtd\">\r\n"
              "<root>\r\n"
              "<!--a- -b- -->\r\n"
              "<name lang=\"a&quot;b\">R&amp;D &lt;x&gt;</name>\r\n"
              "<ctl v=\"a b&#9;c&#10;d&#13;e\">x y&#13;z</ctl>\r\n"
              "<euro v=\"&#8364;\">&#8364; &#129; \xE9</euro>\r\n"
              "<cellnote d1=\"01\" d2=\"*\"/>\r\n"
              "<aggregallowed valid=\"no\"/>\r\n"
              "<notes>one &amp; two</notes>\r\n"
              "<data><![CDATA[1 ]]]]><![CDATA[> 2 a]]]]><![CDATA[> ]]>&#8364;<![CDATA[  3]]></data>\r\n"
              "<fixed ref=\"&#8364;\"><b>&amp;</b></fixed>\r\n"
              "</root>\r\n");
}

// Both parsers read the hard texts back as they were: the euro sign for
// 0x80, U+0081 for the unassigned byte, a blank for each control character.
TEST(XmlWriter, TheHardTextsReadBackByElementTreeAndXmllint) {
    const std::string path = scratch_dir("xml_writer_hard") + "/hard.xml";
    write_bytes(path, hard_document());
    EXPECT_EQ(xml_readers::elementtree_outline(path),
              "root\n"
              "  name lang='a\"b' text='R&D <x>'\n"
              "  ctl v='a b\\tc\\nd\\re' text='x y\\rz'\n"
              "  euro v='\u20ac' text='\u20ac \\x81 \u00e9'\n"
              "  cellnote d1='01' d2='*'\n"
              "  aggregallowed valid='no'\n"
              "  notes text='one & two'\n"
              "  data text='1 ]]> 2 a]]> \u20ac  3'\n"
              "  fixed ref='\u20ac'\n"
              "    b text='&'\n");
    EXPECT_EQ(xml_readers::xmllint_canonical(path),
              "<root>\n"
              "<!--a- -b- -->\n"
              "<name lang=\"a&quot;b\">R&amp;D &lt;x&gt;</name>\n"
              "<ctl v=\"a b&#x9;c&#xA;d&#xD;e\">x y&#xD;z</ctl>\n"
              "<euro v=\"\u20ac\">\u20ac \u0081 \u00e9</euro>\n"
              "<cellnote d1=\"01\" d2=\"*\"></cellnote>\n"
              "<aggregallowed valid=\"no\"></aggregallowed>\n"
              "<notes>one &amp; two</notes>\n"
              "<data>1 ]]&gt; 2 a]]&gt; \u20ac  3</data>\n"
              "<fixed ref=\"\u20ac\"><b>&amp;</b></fixed>\n"
              "</root>");
}

// A name that is no well-formed encoding name is not declared; a
// well-formed one is declared as given, and only ISO-8859-1 (by any of its
// names) turns the page characters 0x80-0x9F into references.
TEST(XmlWriter, DeclaresOnlyWellFormedEncodingNames) {
    struct {
        const char* encoding;
        const char* declared;
        const char* euro;  // how 0x80 is written
    } cases[] = {
        {"ISO-8859-15", "ISO-8859-15", "\x80"},
        {"windows-1252", "windows-1252", "\x80"},
        {"iso-8859-1", "iso-8859-1", "&#8364;"},
        {"latin1", "latin1", "&#8364;"},
        {"ISO_8859-1", "ISO_8859-1", "&#8364;"},
        {"", "ISO-8859-1", "&#8364;"},
        {"8859-1", "ISO-8859-1", "&#8364;"},
        {"UTF 8", "ISO-8859-1", "&#8364;"},
        {"x\" standalone=\"yes", "ISO-8859-1", "&#8364;"},
        {"ISO-8859-1?>", "ISO-8859-1", "&#8364;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string declared;
        const std::string bytes = written([&](xml_writer& w) {
            w.declaration(c.encoding);
            declared = w.encoding();
            w.element("e", "\x80");
        });
        EXPECT_EQ(declared, c.declared);
        EXPECT_EQ(bytes, std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\" ?>\r\n<e>" + c.euro +
                             "</e>\r\n");
    }
    for (const char* name : {"A", "utf-8", "x.y_z-1"}) EXPECT_TRUE(is_encoding_name(name)) << name;
    for (const char* name : {"", "1a", "-a", "a b", "a:b", "\xE9"}) EXPECT_FALSE(is_encoding_name(name)) << name;
}

// A document of ANSI texts declares the encoding of the bytes it writes:
// in data, attributes and CDATA alike, UTF-8 converted, a page's
// unassigned bytes as references, an unknown page as windows-1252.
TEST(XmlWriter, AnsiTextsUnderTheDeclarationTheyGet) {
    struct {
        const char* encoding;
        const char* declared;
        const char* high;  // how 0x80 0x81 0xE9 are written in data
        const char* cdata;  // ... in a section
    } cases[] = {
        {"UTF-8", "UTF-8", "\xE2\x82\xAC\xC2\x81\xC3\xA9", "<![CDATA[\xE2\x82\xAC\xC2\x81\xC3\xA9]]>"},
        {"utf8", "UTF-8", "\xE2\x82\xAC\xC2\x81\xC3\xA9", "<![CDATA[\xE2\x82\xAC\xC2\x81\xC3\xA9]]>"},
        {"latin1", "latin1", "&#8364;&#129;\xE9", "<![CDATA[]]>&#8364;<![CDATA[]]>&#129;<![CDATA[\xE9]]>"},
        {"WINDOWS-1250", "WINDOWS-1250", "\x80&#129;\xE9", "<![CDATA[\x80]]>&#129;<![CDATA[\xE9]]>"},
        {"cp1252", "cp1252", "\x80&#129;\xE9", "<![CDATA[\x80]]>&#129;<![CDATA[\xE9]]>"},
        {"ISO-8859-16", "ISO-8859-16", "\x80\x81\xE9", "<![CDATA[\x80\x81\xE9]]>"},
        {"ISO-8859-12", "windows-1252", "\x80&#129;\xE9", "<![CDATA[\x80]]>&#129;<![CDATA[\xE9]]>"},
        {"EBCDIC-US", "windows-1252", "\x80&#129;\xE9", "<![CDATA[\x80]]>&#129;<![CDATA[\xE9]]>"},
        {"x\" standalone=\"yes", "windows-1252", "\x80&#129;\xE9", "<![CDATA[\x80]]>&#129;<![CDATA[\xE9]]>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string bytes = written([&](xml_writer& w) {
            w.ansi_declaration(c.encoding);
            EXPECT_EQ(w.encoding(), c.declared);
            w.element("e", "\x80\x81\xE9", {{"a", "\x80\x81\xE9"}});
            w.cdata("\x80\x81\xE9");
        });
        EXPECT_EQ(bytes, std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\" ?>\r\n<e a=\"" + c.high +
                             "\">" + c.high + "</e>\r\n" + c.cdata);
    }
}

// A whole section split where the text holds "]]>", and as many times as
// it does; brackets without '>' and '>' without brackets stay as they are.
TEST(XmlWriter, CdataSectionsNeverHoldTheirEnd) {
    struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", "<![CDATA[]]>"},
        {"1 2 3", "<![CDATA[1 2 3]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"] ]> ]>", "<![CDATA[] ]> ]>]]>"},
        {"]]", "<![CDATA[]]]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written([&](xml_writer& w) { w.cdata(c.text); }), c.written) << c.text;
    }
}

TEST(XmlWriter, AFailedStreamShows) {
    std::string bytes;
    auto out = platform::open_memory(bytes, "wb", 0);
    xml_writer w(*out);
    w.declaration("UTF-8");
    w.raw(std::string(1 << 17, ' '));
    EXPECT_TRUE(w.failed());
}

// The empty tag with a blank before its slash, and the escaping forms for
// pieces joined before they are written, under the declared encoding.
TEST(XmlWriter, SpacedEmptyTagsAndEscapedPieces) {
    EXPECT_EQ(written([](xml_writer& w) {
                  w.declaration("ISO-8859-1");
                  w.empty_spaced("cfprices", {{"type", "a\"<\x80"}});
                  std::string piece;
                  w.escape_attribute("R&D \"x\"\t\x80", piece);
                  piece += '|';
                  w.escape_data("R&D \"x\"\r\x01", piece);
                  w.raw(piece);
              }),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
              "<cfprices type=\"a&quot;&lt;&#8364;\" />"
              "R&amp;D &quot;x&quot;&#9;&#8364;|R&amp;D \"x\"&#13; ");
    std::string piece;
    written([&](xml_writer& w) {
        w.declaration("windows-1252");
        w.escape_data("\x80", piece);
    });
    EXPECT_EQ(piece, "\x80");
}
