// Table and caller texts on an HTML page or fragment. Titles, labels, notes,
// symbols and markers are escaped as XML text is ("&", "<" and ">"), so
// that no script or foreign markup of a table reaches a page; only the
// small markup that notes are written in stays markup: <P>, <BR>, <B>, <I>,
// their end tags and </A>, and a link <A HREF=...> to an http or https
// address or a relative one. So "<%" and "%>" of a table become "&lt;%"
// and "%&gt;": only the export's own pieces hold them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class stream;
}

// Appends text to destination, escaped but for the note markup. A link is
// written as <A HREF="address"> with the address escaped as an attribute.
void html_text(std::string_view text, std::string& destination);
std::string html_text(std::string_view text);

// Writes text to out by html_text, through scratch.
void write_html_text(platform::stream& out, std::string_view text, std::string& scratch);

// Writes a line of a note or title: by html_text, a trailing "#" (a forced
// line break) as a blank.
void write_html_line(platform::stream& out, std::string_view line, std::string& scratch);

// What the page writers write through: their own markup as it stands,
// numbers, and the table's texts by html_text.
struct html_writer {
    platform::stream& out;
    std::string scratch = {};

    void raw(std::string_view markup);
    void number(std::int64_t n);
    void text(std::string_view t) { write_html_text(out, t, scratch); }
    void line(std::string_view l) { write_html_line(out, l, scratch); }
};
