// Reads XML documents back with independent parsers: python3's
// xml.etree.ElementTree and libxml2's xmllint. Both decode the bytes by the
// document's declaration, so a declaration that lies about the bytes shows
// as wrong characters (or a parse error).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "support/tool_support.h"

namespace xml_readers {

namespace detail {

inline constexpr const char* elementtree_script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
def show(e, depth):
    attrs = ''.join(' %s=%r' % (k, v) for k, v in e.attrib.items())
    print('  ' * depth + e.tag + attrs + (' text=%r' % e.text if e.text and e.text.strip() else ''))
    for c in e:
        show(c, depth + 1)
show(ET.parse(sys.argv[1]).getroot(), 0)
)";

}  // namespace detail

// The elements as ElementTree reads them, in UTF-8, one line each:
// indentation by depth, the tag, the attributes in document order as
// name='value' (Python's repr), and text='...' when the element's text is
// not blank.
inline std::string elementtree_outline(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("elementtree", detail::elementtree_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "ElementTree failed on " << path << ":\n" << out;
    return out;
}

// The canonical form xmllint gives (UTF-8, entities of its own choice,
// attributes in canonical order); a parse error fails the test. What
// xmllint says on standard error is shown only then: a DOCTYPE naming a
// DTD that does not exist (the dialects' DTDs are not published) draws a
// warning, no error.
inline std::string xmllint_canonical(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    const std::string said = path + ".xmllint";
    int rc = testing_support::run_command(
        "xmllint --nonet --c14n " + testing_support::quoted(path) + " 2>" + testing_support::quoted(said), out);
    EXPECT_EQ(rc, 0) << "xmllint failed on " << path << ":\n" << testing_support::read_bytes(said) << out;
    return out;
}

}  // namespace xml_readers
