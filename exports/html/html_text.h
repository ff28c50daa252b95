// Table and caller texts on an HTML page or fragment. Titles, labels, notes,
// symbols and markers are escaped as XML text is ("&", "<" and ">"), so
// that no script or foreign markup of a table reaches a page; only the
// small markup that notes are written in stays markup: <P>, <BR>, <B>, <I>,
// their end tags and </A>, and a link <A HREF=...> to an http or https
// address or a relative one. So "<%" and "%>" of a table become "&lt;%"
// and "%&gt;": only the export's own pieces hold them.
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

// The elements of the note markup that one cell of a page has opened and
// not yet closed, innermost last.
struct html_markup {
    enum class element : char { p, b, i, a };
    std::vector<element> open;
};

// Appends text to destination, escaped but for the note markup. A link is
// written as <A HREF="address"> with the address escaped as an attribute.
// The markup stands as written: the fragment's form.
void html_text(std::string_view text, std::string& destination);
std::string html_text(std::string_view text);

// The same for a cell of a page, whose markup must nest: a tag stays markup
// only where the cell may hold it (a <P> outside <B>, <I> and <A>, a link
// outside a link, an end tag that closes the innermost element of cell),
// else it is escaped like any other text; an end tag whose start tag was
// escaped is thus escaped too. cell holds what the text leaves open.
void html_text(std::string_view text, std::string& destination, html_markup& cell);
// Appends the end tags of what cell holds open, innermost first, and
// empties it.
void html_close(html_markup& cell, std::string& destination);
// A text that fills a cell of a page alone (a symbol, a marker): what it
// opens it closes.
void html_cell_text(std::string_view text, std::string& destination);
// A text where a page holds no markup (its TITLE): the tags of the note
// markup are left out, a <P> or <BR> as a blank; the rest is escaped.
void html_plain_text(std::string_view text, std::string& destination);

// What the page and fragment writers write through: their own markup as it
// stands, numbers, and the table's texts by html_text. A page's writer
// keeps the markup of the cell in progress (cell_markup true): close_cell()
// closes it before the cell's end tag.
struct html_writer {
    platform::stream& out;
    bool cell_markup = false;
    std::string scratch = {};
    html_markup cell = {};

    void raw(std::string_view markup);
    void number(std::int64_t n);
    void text(std::string_view t);
    // A line of a note or title: a trailing "#" (a forced line break) as a
    // blank.
    void line(std::string_view l);
    void close_cell();
};
