// The one escaping of the HTML exports: every table or caller text is
// escaped as XML text is, but for the small markup of notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports/html/html_text.h"

namespace {

TEST(HtmlText, EscapesAllButTheNoteMarkup) {
    struct text_case {
        const char* text;
        const char* page;
    };
    const std::vector<text_case> cases = {
        {"plain 1.5", "plain 1.5"},
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {"A<b>&<img onerror=x>", "A<b>&amp;&lt;img onerror=x&gt;"},
        // The note markup, in either case, with its end tags.
        {"<P>x</P><BR><br><B>b</B><i>i</I></a>", "<P>x</P><BR><br><B>b</B><i>i</I></a>"},
        // No script of a table reaches the page.
        {"<%Response.Write(1)%>", "&lt;%Response.Write(1)%&gt;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<U>u</U> <BR/> <P class=x>", "&lt;U&gt;u&lt;/U&gt; &lt;BR/&gt; &lt;P class=x&gt;"},
        // Links to http, https or a relative address, written one way.
        {"<A HREF=\"http://x.org/?a=1&b=2\">l</A>", "<A HREF=\"http://x.org/?a=1&amp;b=2\">l</A>"},
        {"<a  href = 'page.htm'>p</a>", "<A HREF=\"page.htm\">p</a>"},
        {"<a href=HTTPS://X/y#z>", "<A HREF=\"HTTPS://X/y#z\">"},
        {"<a href=\"../up/a:b\">", "<A HREF=\"../up/a:b\">"},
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
        EXPECT_EQ(html_text(c.text), c.page);
    }
}

}  // namespace
