// The one escaping of the HTML exports: every table or caller text is
// escaped as XML text is, but for the small markup of notes, which nests
// within its cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/html/html_text.h"

namespace {

std::string cell_text(const char* text) {
    std::string cell;
    html_cell_text(text, cell);
    return cell;
}

TEST(HtmlText, EscapesAllButTheNoteMarkup) {
    struct text_case {
        const char* text;
        const char* page;
    };
    const std::vector<text_case> cases = {
        {"plain 1.5", "plain 1.5"},
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {"A<b>&<img onerror=x>", "A<b>&amp;&lt;img onerror=x&gt;</B>"},
        // The note markup, in either case, with its end tags.
        {"<P>x</P><BR><br><B>b</B><i>i</I><a href=y>a</a>", "<P>x</P><BR><br><B>b</B><i>i</I><A HREF=\"y\">a</a>"},
        // No script of a table reaches the page.
        {"<%Response.Write(1)%>", "&lt;%Response.Write(1)%&gt;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<U>u</U> <BR/> <P class=x>", "&lt;U&gt;u&lt;/U&gt; &lt;BR/&gt; &lt;P class=x&gt;"},
        // Links to http, https or a relative address, written one way.
        {"<A HREF=\"http://x.org/?a=1&b=2\">l</A>", "<A HREF=\"http://x.org/?a=1&amp;b=2\">l</A>"},
        {"<a  href = 'page.htm'>p</a>", "<A HREF=\"page.htm\">p</a>"},
        {"<a href=HTTPS://X/y#z>", "<A HREF=\"HTTPS://X/y#z\"></A>"},
        {"<a href=\"../up/a:b\">", "<A HREF=\"../up/a:b\"></A>"},
        // Any other link is text.
        {"<a href=\"javascript:alert(1)\">", "&lt;a href=\"javascript:alert(1)\"&gt;"},
        {"<a href=\"java\tscript:x\">", "&lt;a href=\"java\tscript:x\"&gt;"},
        {"<a href=x onclick=y>", "&lt;a href=x onclick=y&gt;"},
        {"<a href=\"x\"onclick=\"y\">", "&lt;a href=\"x\"onclick=\"y\"&gt;"},
        {"<ab>", "&lt;ab&gt;"},
        // Tags cut short.
        {"x<", "x&lt;"},
        {"<a href=\"x", "&lt;a href=\"x"},
        {"<B", "&lt;B"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cell_text(c.text), c.page);
    }
}

// In a cell of a page the markup nests: what cannot stand where it is
// stays text, what a cell leaves open is closed with it. The texts of one
// cell share what is open; the page's TITLE holds no markup.
TEST(HtmlText, APageCellsMarkupNests) {
    struct cell_case {
        std::vector<const char*> texts;  // one cell
        const char* cell;
        const char* plain;  // the first text with its markup left out
    };
    const std::vector<cell_case> cases = {
        {{"<B>b</B> <i>i</I>"}, "<B>b</B> <i>i</I>", "b i"},
        // An end tag whose start tag was escaped, or that closes nothing.
        {{"<A HREF='javascript:x'>bad</A>"},
         "&lt;A HREF='javascript:x'&gt;bad&lt;/A&gt;",
         "&lt;A HREF='javascript:x'&gt;bad"},
        {{"</B>x</P>"}, "&lt;/B&gt;x&lt;/P&gt;", "x"},
        // Misnested: the end tag of an outer element waits for the inner.
        {{"<B><I>x</B></I>"}, "<B><I>x&lt;/B&gt;</I></B>", "x"},
        // No paragraph inside an inline element, no link inside a link; a
        // paragraph ends the one before.
        {{"<B>a<P>b</B>"}, "<B>a&lt;P&gt;b</B>", "a b"},
        {{"<a href=x><A HREF=y>z</a></a>"}, "<A HREF=\"x\">&lt;A HREF=y&gt;z</a>&lt;/a&gt;", "z"},
        {{"<P>a<P>b</P></P>"}, "<P>a<P>b</P>&lt;/P&gt;", " a b"},
        // Left open: closed at the cell's end; across the texts of a cell.
        {{"<B>x<i>y"}, "<B>x<i>y</I></B>", "xy"},
        {{"<B>bold", " line<BR>", "ends</B>"}, "<B>bold line<BR>ends</B>", "bold"},
        // The bytes no page holds, and those of code page 1252.
        {{"a\x01\x7F\x81\x9D\tb\x80\x93\x9F\xE9"}, "a\tb&#8364;&#8220;&#376;\xE9", "a\tb&#8364;&#8220;&#376;\xE9"},
    };
    for (const cell_case& c : cases) {
        SCOPED_TRACE(c.texts.front());
        html_markup open;
        std::string cell;
        for (const char* text : c.texts) html_text(text, cell, open);
        html_close(open, cell);
        EXPECT_EQ(cell, c.cell);
        EXPECT_TRUE(open.open.empty());
        std::string plain;
        html_plain_text(c.texts.front(), plain);
        EXPECT_EQ(plain, c.plain);
        if (c.texts.size() == 1) {
            std::string alone;
            html_cell_text(c.texts.front(), alone);
            EXPECT_EQ(alone, c.cell);
        }
    }
    // A unit inside an inline element of the export's own (a span of the
    // ASP notes) holds no paragraph; the rest nests as in a cell.
    html_markup span;
    span.inside_inline = true;
    std::string entry;
    html_text("a<P>b</P><B>c<P>", entry, span);
    html_close(span, entry);
    EXPECT_EQ(entry, "a&lt;P&gt;b&lt;/P&gt;<B>c&lt;P&gt;</B>");
}

}  // namespace
