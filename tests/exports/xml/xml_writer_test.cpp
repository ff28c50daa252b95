#include "exports/xml/xml_writer.h"

#include "platform/memstream.h"
#include "support/test_support.h"
#include "support/xml_readers.h"

#include <gtest/gtest.h>

using testing_support::scratch_dir;
using testing_support::write_bytes;

namespace {

// A document with every character that needs escaping, in text and in
// attributes, and the ANSI bytes of "é" (E9) and, in windows-1252 only,
// "€" (80).
std::string document(const char* encoding, std::string_view high) {
    std::string bytes;
    auto out = platform::open_memory(bytes, "wb");
    xml_writer w(*out);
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
    EXPECT_FALSE(w.failed());
    EXPECT_TRUE(out->close());
    return bytes;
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

TEST(XmlWriter, AFailedStreamShows) {
    std::string bytes;
    auto out = platform::open_memory(bytes, "wb", 0);
    xml_writer w(*out);
    w.declaration("UTF-8");
    w.raw(std::string(1 << 17, ' '));
    EXPECT_TRUE(w.failed());
}
