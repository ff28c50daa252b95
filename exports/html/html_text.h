// Table and caller texts on an HTML page or fragment. Titles, labels, notes,
// symbols and markers are escaped as XML text is ("&", "<" and ">"), so
// that no script or foreign markup of a table reaches a page; only the
// small markup that notes are written in stays markup: <P>, <BR>, <B>, <I>,
// their end tags and </A>, and a link <A HREF=...> to an http or https
// address or a relative one. So "<%" and "%>" of a table become "&lt;%"
// and "%&gt;": only the export's own pieces hold them. That markup nests
// within each unit of text that a page or the fragment writes (a cell, a
// note, an entry of the ASP notes): a tag that cannot stand where it is
// stays text, and what a unit leaves open is closed with it, so that
// nothing of a table's markup reaches past its unit into the page.
//
// The characters are those every HTML page may hold: a byte 0x80-0x9F is
// written as a reference to its code page 1252 character (the page's own
// characters are those of ISO 8859-1 and 1252 alike), and the control
// bytes (but TAB, LF and CR), DEL and the five bytes that code page 1252
// leaves unassigned are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class stream;
}

// The elements of the note markup that one unit of text (a cell, a note)
// has opened and not yet closed, innermost last; inside_inline when the
// unit stands in an inline element of the export's own (a SPAN of the ASP
// notes), which holds no <P>.
struct html_markup {
    enum class element : char { p, b, i, a };
    std::vector<element> open;
    bool inside_inline = false;
};

// Appends text to destination, escaped but for the note markup, which must
// nest: a tag stays markup only where the unit may hold it (a <P> outside
// <B>, <I>, <A> and an inline unit, a link outside a link, an end tag that
// closes the innermost element of cell), else it is escaped like any other
// text; an end tag whose start tag was escaped is thus escaped too. A link
// is written as <A HREF="address"> with the address escaped as an
// attribute. cell holds what the text leaves open.
void html_text(std::string_view text, std::string& destination, html_markup& cell);
// Appends the end tags of what cell holds open, innermost first, and
// empties it.
void html_close(html_markup& cell, std::string& destination);
// A text that fills a cell alone (a symbol, a marker, a label): what it
// opens it closes.
void html_cell_text(std::string_view text, std::string& destination);
// A text where a page holds no markup (its TITLE): the tags of the note
// markup are left out, a <P> or <BR> as a blank; the rest is escaped.
void html_plain_text(std::string_view text, std::string& destination);

// What the page and fragment writers write through: their own markup as it
// stands, numbers, and the table's texts by html_text. The writer keeps the
// markup of the unit in progress (a cell, a note): close_cell() closes it
// before the unit's end.
struct html_writer {
    platform::stream& out;
    std::string scratch = {};
    html_markup cell = {};

    void raw(std::string_view markup);
    void number(std::int64_t n);
    void text(std::string_view t);
    // A text that is a unit of its own (a label, a name, a value): text,
    // then close_cell().
    void closed_text(std::string_view t);
    // A line of a note or title: a trailing "#" (a forced line break) as a
    // blank.
    void line(std::string_view l);
    void close_cell();
};
