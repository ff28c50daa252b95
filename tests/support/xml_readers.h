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

// The cells of a document of the XML dialects, one line each: the cell's
// number in table order, a blank and its text as the document holds it.
// Forms: cube-cdata, cube-cells, keys, xdf (the CDATA of an XDF array),
// cals (the body entries that hold no label).
inline constexpr const char* cells_script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
path, form = sys.argv[1], sys.argv[2]
root = ET.parse(path).getroot()
def tokens(text):
    for i, t in enumerate((text or '').split()):
        print(i, t)
def index(positions, counts):
    k = 0
    for p, n in zip(positions, counts):
        k = k * n + p
    return k
if form == 'cube-cdata':
    tokens(root.find('data').text)
elif form == 'cube-cells':
    dims = root.find('metadata/dimensions').findall('dimension')
    codes = [[v.get('code') for v in d.find('values').findall('value')] for d in dims]
    for c in root.find('data').findall('cell'):
        at = [codes[n].index(c.get('d%d' % (n + 1))) for n in range(len(codes))]
        print(index(at, [len(x) for x in codes]), c.text)
elif form in ('keys', 'xdf'):
    array = root.find('statdata')[0].find('array')
    counts = [len(a.findall('value')) for a in array.findall('axis')]
    data = array.find('data')
    if form == 'xdf':
        tokens(data.text)
    else:
        for c in data.findall('cell'):
            at = [int(r.split('val')[1]) - 1 for r in c.get('cellIdRefs').split()]
            print(index(at, counts), c.text)
elif form == 'cals':
    k = 0
    for row in root.find('statdata/tgroup/tbody').findall('row'):
        for e in row.findall('entry'):
            if e.find('para') is None:
                print(k, e.text or '')
                k += 1
)";

// Checks the grid of the CALS table of a document: every row of the head
// and of the body covers the columns of its tgroup once, the entries above
// that reach into it by morerows counted, and no entry reaches past its
// part. Prints "grid ok" and the rows of each part, or what is wrong.
inline constexpr const char* cals_grid_script = R"(import sys
import xml.etree.ElementTree as ET
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
group = ET.parse(sys.argv[1]).getroot().find('statdata/tgroup')
cols = int(group.get('cols'))
if len(group.findall('colspec')) != cols:
    sys.exit('colspecs: %d for %d columns' % (len(group.findall('colspec')), cols))
def check(part):
    rows = part.findall('row')
    carry = [0] * (cols + 1)
    for r, row in enumerate(rows):
        covered = [c > 0 for c in carry]
        col = 1
        for e in row.findall('entry'):
            if e.get('namest'):
                first, last = int(e.get('namest')), int(e.get('nameend'))
            elif e.get('colname'):
                first = last = int(e.get('colname'))
            else:
                while col <= cols and covered[col]:
                    col += 1
                first = last = col
            for c in range(first, last + 1):
                if c < 1 or c > cols or covered[c]:
                    sys.exit('%s row %d: column %d twice or outside' % (part.tag, r, c))
                covered[c] = True
                carry[c] = int(e.get('morerows', '0')) + 1
            col = last + 1
        if not all(covered[1:]):
            sys.exit('%s row %d: columns left open' % (part.tag, r))
        carry = [max(0, c - 1) for c in carry]
    if any(carry):
        sys.exit('%s: an entry reaches past the last row' % part.tag)
    return len(rows)
print('grid ok', check(group.find('thead')), check(group.find('tbody')))
)";

}  // namespace detail

// `xmllint --noout --nonet`: the document is well formed (no DTD is read
// or checked: the dialects' DTDs are not published). What it said when it
// is not.
inline std::string xmllint_errors(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    int rc = testing_support::run_command("xmllint --noout --nonet " + testing_support::quoted(path) + " 2>&1", out);
    if (rc != 0 && out.empty()) out = "xmllint failed with " + std::to_string(rc);
    return out;
}

// What `xmllint --xpath EXPRESSION` gives for the document (a count, an
// attribute's value, ...), without the line end it adds; a failure fails
// the test.
inline std::string xpath(const std::string& path, const std::string& expression) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    int rc = testing_support::run_command("xmllint --nonet --xpath " + testing_support::quoted(expression) + " " +
                                              testing_support::quoted(path) + " 2>&1",
                                          out);
    EXPECT_EQ(rc, 0) << expression << " on " << path << ":\n" << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The cells of the document in the form given (detail::cells_script), as
// ElementTree reads them.
inline std::string elementtree_cells(const std::string& path, const std::string& form) {
    std::string out;
    int rc = testing_support::run_python("cells", detail::cells_script,
                                         testing_support::quoted(path) + " " + form, out);
    EXPECT_EQ(rc, 0) << "ElementTree failed on " << path << ":\n" << out;
    return out;
}

// "grid ok HEAD-ROWS BODY-ROWS" when the CALS table's grid is whole.
inline std::string cals_grid(const std::string& path) {
    std::string out;
    testing_support::run_python("cals_grid", detail::cals_grid_script, testing_support::quoted(path), out);
    return out;
}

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
