// Reads HTML pages and fragments back with independent tools: OpenSP's
// onsgmls against the HTML 4.01 DTDs of sgml-data, tidy, libxml2's HTML
// parser (xmllint --html) and python3's html.parser.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "support/tool_support.h"

namespace html_readers {

using testing_support::quoted;

// The errors onsgmls finds in a page checked against the DTD that its
// document type names (sgml-data's catalog), one message a line without
// its place; a missing tool or DTD fails the test.
inline std::vector<std::string> sgml_errors(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("onsgmls")) << "onsgmls (opensp) is missing";
    std::string out;
    testing_support::run_command("SGML_CATALOG_FILES=/etc/sgml/catalog onsgmls -s " + quoted(path) + " 2>&1", out);
    std::vector<std::string> errors;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t e = line.find(":E: ");
        if (e != std::string::npos) {
            errors.push_back(line.substr(e + 4));
        } else if (line.find(":W: ") == std::string::npos && line.find(":I: ") == std::string::npos &&
                   line.find("start tag was here") == std::string::npos && !line.empty()) {
            errors.push_back(line);  // the tool's own failure (no DTD found, ...)
        }
    }
    return errors;
}

namespace detail {

// Appends a code point as UTF-8.
inline void append_utf8(unsigned long c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters of an ESIS data line (after its "-"): its escapes undone
// (a record end as "\n"), the text in UTF-8 with "&", "<" and ">" as
// entities, so that it cannot be taken for the tags beside it.
inline std::string esis_data(const std::string& line) {
    std::string out;
    auto put = [&out](unsigned long c) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            append_utf8(c, out);
        }
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c != '\\' || i + 1 >= line.size()) {
            put(c);  // onsgmls writes the page's own bytes as ISO 8859-1
            continue;
        }
        const char e = line[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == '#') {
            const std::size_t end = line.find(';', i);
            put(std::stoul(line.substr(i + 1, end - i - 1)));
            i = end;
        } else if (e >= '0' && e <= '7') {
            put(std::stoul(line.substr(i, 3), nullptr, 8));
            i += 2;
        } else if (e != '|') {
            put(static_cast<unsigned char>(e));
        }
    }
    return out;
}

}  // namespace detail

// The elements of a page as onsgmls parses it against its DTD: for every
// element called one of names (upper case), in document order, its name
// and content: the text as detail::esis_data gives it, and the elements
// inside as their tags (<B>, </B>, <BR>) with their given CDATA attributes
// (<A HREF="...">). The page's errors are sgml_errors'.
inline std::vector<std::pair<std::string, std::string>> sgml_elements(const std::string& path,
                                                                      const std::vector<std::string>& names) {
    EXPECT_TRUE(testing_support::have_tool("onsgmls")) << "onsgmls (opensp) is missing";
    std::string out;
    testing_support::run_command("SGML_CATALOG_FILES=/etc/sgml/catalog onsgmls " + quoted(path) + " 2>/dev/null",
                                 out);
    std::vector<std::pair<std::string, std::string>> elements;
    std::vector<std::size_t> open;  // the elements collected, innermost last
    std::string attributes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        const std::string rest = line.substr(1);
        auto append = [&](const std::string& text) {
            for (std::size_t k : open) elements[k].second += text;
        };
        switch (line[0]) {
        case 'A': {
            // "ANAME CDATA value": only what a page gives.
            const std::size_t blank = rest.find(' ');
            if (rest.compare(blank + 1, 6, "CDATA ") == 0) {
                attributes += " " + rest.substr(0, blank) + "=\"" + rest.substr(blank + 7) + "\"";
            }
            break;
        }
        case '(':
            if (std::find(names.begin(), names.end(), rest) != names.end()) {
                elements.emplace_back(rest, "");
                open.push_back(elements.size() - 1);
            } else {
                append("<" + rest + attributes + ">");
            }
            attributes.clear();
            break;
        case ')':
            if (!open.empty() && elements[open.back()].first == rest) {
                open.pop_back();
            } else if (rest != "BR") {
                append("</" + rest + ">");
            }
            break;
        case '-': append(detail::esis_data(line)); break;
        default: break;
        }
    }
    return elements;
}

// tidy's exit code on a page or fragment (0 clean, 1 warnings, 2 errors);
// its messages in messages.
inline int tidy_status(const std::string& path, std::string& messages) {
    EXPECT_TRUE(testing_support::have_tool("tidy")) << "tidy is missing";
    return testing_support::run_command("tidy -q -e " + quoted(path) + " 2>&1", messages);
}

// The number that an XPath expression counts in the document as libxml2's
// HTML parser reads it (-1 when it fails).
inline long xpath_count(const std::string& path, const std::string& expression) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    const int rc = testing_support::run_command(
        "xmllint --html --nonet --xpath " + quoted("count(" + expression + ")") + " " + quoted(path) + " 2>/dev/null",
        out);
    EXPECT_EQ(rc, 0) << "xmllint failed on " << path;
    return rc == 0 ? std::stol(out) : -1;
}

// xmllint --html --noout: its messages (empty when it found nothing).
inline std::string xmllint_messages(const std::string& path) {
    EXPECT_TRUE(testing_support::have_tool("xmllint")) << "xmllint (libxml2-utils) is missing";
    std::string out;
    EXPECT_EQ(testing_support::run_command("xmllint --html --nonet --noout " + quoted(path) + " 2>&1", out), 0) << out;
    return out;
}

namespace detail {

// Prints class and content of every span, a span a line: the content's
// text, its tags as <name>.
inline constexpr const char* spans_script = R"(import sys
from html.parser import HTMLParser
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
class Spans(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.spans, self.open = [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'span':
            self.open = [dict(attrs).get('class', ''), '']
        elif self.open is not None:
            self.open[1] += '<' + tag + '>'
    def handle_endtag(self, tag):
        if tag == 'span' and self.open is not None:
            self.spans.append(self.open)
            self.open = None
    def handle_data(self, data):
        if self.open is not None:
            self.open[1] += data
p = Spans()
p.feed(open(sys.argv[1], encoding='cp1252').read())
p.close()
for cls, text in p.spans:
    print(cls + '\t' + text.replace('\r', '').replace('\n', '|'))
)";

}  // namespace detail

// The spans of a fragment as python's html.parser reads them: class and
// content (entities decoded, line ends as "|"), in document order.
inline std::vector<std::pair<std::string, std::string>> spans(const std::string& path) {
    std::string out;
    const int rc = testing_support::run_python("spans", detail::spans_script, quoted(path), out);
    EXPECT_EQ(rc, 0) << "html.parser failed on " << path << ":\n" << out;
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        result.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return result;
}

}  // namespace html_readers
