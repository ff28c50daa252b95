// The HTML pages: their exact form on small tables, the layouts of the stub
// labels, the notes cell, the escaping of the table's texts, the named
// tables read back by onsgmls (against the HTML 4.01 DTD), tidy, libxml2
// and LibreOffice, and the failures that leave no page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/html/html_pages.h"
#include "platform/globalmem.h"
#include "platform/stream.h"
#include "support/csv_readers.h"
#include "support/failure_support.h"
#include "support/html_readers.h"
#include "support/named_tables.h"
#include "support/sheet_readers.h"
#include "support/table_files.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Eight semicolon-separated symbol texts, used as the default `symbols` of page(). With "x1;x2"
// the data word ".." shows as "x2", so a data word picks its symbol by position.
const std::string dots = ".;..;...;....;.....;......;.......;-";

// The static holds the scratch folder for the whole run, so every test writes into one folder and
// each test needs its own file names.
std::string dir() {
    static std::string d = scratch_dir("html_pages");
    return d;
}

// Writes the statements and the data block as a table file in the shared folder and returns its
// path, for the converters to read.
std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    return testing_support::small_table_file(dir(), name, statements, data);
}

// Chooses the converter by layout: label_rows calls htmkonv, row_spans calls htmkonv2. Both take
// the same five arguments, and the int they return is passed back unchanged. 0 means a page was
// written; the failure tests below expect 100, 105, 400 and 801.
int page(html_stub_layout layout, const std::string& in, const std::string& out,
         const std::string& symbols = dots, int rounding = 0, int noteplace = 0) {
    return layout == html_stub_layout::label_rows
               ? htmkonv(in.c_str(), out.c_str(), symbols.c_str(), rounding, noteplace)
               : htmkonv2(in.c_str(), out.c_str(), symbols.c_str(), rounding, noteplace);
}

// The search restarts one byte after each hit, so overlapping matches count: "aa" is found twice
// in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// Every page starts with this doctype line and, after <HEAD>, the charset line, both with CRLF
// line ends.
const std::string doctype = "<!DOCTYPE HTML PUBLIC '-//W3C//DTD HTML 4.01 Transitional//EN'><HTML>\r\n";
const std::string charset = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n";

TEST(HtmlPages, TheWholePageOfASmallTable) {
    // Two stub values by two heading values make four cells. DECIMALS=2 with SHOWDECIMALS=1 shows
    // one decimal, so 3 and 4 come out as 3.0 and 4.0.
    const std::string in = table_file("small.zt",
                                      "DECIMALS=2;SHOWDECIMALS=1;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"a\",\"b\";"
                                      "VALUES(\"y\")=\"2020\",\"2021\";NOTEX=\"n#\",\"m\";",
                                      "1.25 \"..\" 3 4");
    const std::string head = doctype + "<HEAD>\r\n" + charset + "<TITLE>T</TITLE>\r\n</HEAD>\r\n<BODY>\r\n";
    // The notes cell spans 3 columns: the stub column plus two data columns. The "#" in the first
    // note becomes " <BR>" and a line break.
    const std::string notes = "<TR ALIGN=LEFT>\r\n<TD COLSPAN=3>n <BR>\r\nm\r\n</TD>\r\n</TR>\r\n"
                              "</TABLE>\r\n</BODY>\r\n</HTML>";
    // 1.25 shows one decimal of its two: an exact half goes to the even
    // digit (rounding 0) or away from zero (1).
    const std::string rows1 = "<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT VALIGN=TOP>a</TH>\r\n"
                              "<td nowrap>1.2</td><td nowrap>x2</td></TR>\r\n"
                              "<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT VALIGN=TOP>b</TH>\r\n"
                              "<td nowrap>3.0</td><td nowrap>4.0</td></TR>\r\n";
    const std::string out = dir() + "/small.htm";
    // The label_rows layout writes a TABLE with no border, a corner cell with no COLSPAN and row
    // labels with VALIGN=TOP. The "x1;x2" symbols turn the ".." cell into "x2".
    ASSERT_EQ(page(html_stub_layout::label_rows, in, out, "x1;x2"), 0);
    EXPECT_EQ(read_bytes(out), head + "<TABLE>\r\n<TR ALIGN=LEFT>\r\n<TH COLSPAN=3>T</TH>\r\n</TR>\r\n"
                                      "<TR ALIGN=LEFT>\r\n<TH> </TH>\r\n<TH VALIGN=TOP COLSPAN=1>2020</TH>\r\n"
                                      "<TH VALIGN=TOP COLSPAN=1>2021</TH>\r\n</TR>\r\n" +
                                      rows1 + notes);
    // The same table in the row_spans layout with rounding 1. The half rounds away from zero to
    // 1.3, the table gets BORDER, and the corner gets COLSPAN=1.
    ASSERT_EQ(page(html_stub_layout::row_spans, in, out, "x1;x2", 1), 0);
    EXPECT_EQ(read_bytes(out), head + "<TABLE BORDER>\r\n<TR ALIGN=LEFT>\r\n<TH COLSPAN=3>T</TH>\r\n</TR>\r\n"
                                      "<TR ALIGN=LEFT>\r\n<TH COLSPAN=1> </TH>\r\n<TH VALIGN=TOP COLSPAN=1>2020</TH>\r\n"
                                      "<TH VALIGN=TOP COLSPAN=1>2021</TH>\r\n</TR>\r\n"
                                      "<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT>a</TH>\r\n"
                                      "<td nowrap>1.3</td><td nowrap>x2</td></TR>\r\n"
                                      "<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT>b</TH>\r\n"
                                      "<td nowrap>3.0</td><td nowrap>4.0</td></TR>\r\n" +
                                      notes);

    // Without STUB variables: no corner, one row of cells; without notes
    // no notes row.
    const std::string bare =
        table_file("bare.zt", "DECIMALS=0;HEADING=\"y\";VALUES(\"y\")=\"2020\",\"2021\";", "5 6");
    // The title spans only the two data columns here, because the table has no stub column.
    ASSERT_EQ(page(html_stub_layout::row_spans, bare, out), 0);
    EXPECT_EQ(read_bytes(out), head + "<TABLE BORDER>\r\n<TR ALIGN=LEFT>\r\n<TH COLSPAN=2>T</TH>\r\n</TR>\r\n"
                                      "<TR ALIGN=LEFT>\r\n<TH VALIGN=TOP COLSPAN=1>2020</TH>\r\n"
                                      "<TH VALIGN=TOP COLSPAN=1>2021</TH>\r\n</TR>\r\n"
                                      "<TR ALIGN=RIGHT>\r\n<td nowrap>5</td><td nowrap>6</td></TR>\r\n"
                                      "</TABLE>\r\n</BODY>\r\n</HTML>");
}

TEST(HtmlPages, TwoStubLevelsNotesAndEscapedTexts) {
    // Stub r (2 values) by s (3 values) makes 6 data rows. Heading y (2) by q (2) makes 4 columns,
    // and 6 × 4 = 24 cells. The CELLNOTE text adds a second list to the NOTE list.
    const std::string in = table_file(
        "two-levels.zt",
        "DECIMALS=0;STUB=\"r\",\"s\";HEADING=\"y\",\"q\";VALUES(\"r\")=\"A<b>&<img onerror=x>\",\"B\";"
        "VALUES(\"s\")=\"x\",\"y\",\"z\";VALUES(\"y\")=\"2020\",\"2021\";VALUES(\"q\")=\"q1\",\"q2\";"
        "NOTE=\"ab#\",\"cd\";CELLNOTE(\"B\",\"*\",\"*\",\"*\")=\"<%Response.Write(1)%>\";",
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24");
    const std::string out = dir() + "/two-levels.htm";
    ASSERT_EQ(page(html_stub_layout::label_rows, in, out), 0);
    const std::string one = read_bytes(out);
    // Label_rows writes 8 right-aligned rows: the 6 data rows plus one row for each of the 2 outer
    // labels standing alone. Each of the 8 opens with a label cell.
    EXPECT_EQ(count_of(one, "<TR ALIGN=RIGHT>"), 8u);
    EXPECT_EQ(count_of(one, "<TR ALIGN=RIGHT>\r\n<TH ALIGN=LEFT VALIGN=TOP>"), 8u);
    // The heading rows: the outer values span the inner ones, which stand
    // twice.
    EXPECT_NE(one.find("<TH> </TH>\r\n<TH VALIGN=TOP COLSPAN=2>2020</TH>\r\n<TH VALIGN=TOP COLSPAN=2>2021</TH>"),
              std::string::npos);
    // The inner heading value q1 appears once under 2020 and once under 2021.
    EXPECT_EQ(count_of(one, "<TH VALIGN=TOP COLSPAN=1>q1</TH>"), 2u);
    // Two lists share the one notes cell of C = 4 + 1 columns.
    EXPECT_NE(one.find("<TR ALIGN=LEFT>\r\n<TD COLSPAN=5>ab <BR>\r\ncd<BR>\r\n&lt;%Response.Write(1)%&gt;\r\n</TD>"),
              std::string::npos);
    // The label's <b> is closed with its cell.
    EXPECT_NE(one.find(">A<b>&amp;&lt;img onerror=x&gt;</B></TH>"), std::string::npos);
    // The page ends with exactly these 16 bytes, with no line break after </HTML>.
    EXPECT_EQ(one.substr(one.size() - 16), "</BODY>\r\n</HTML>");

    // Row_spans writes no rows for lone labels, so only the 6 data rows remain.
    ASSERT_EQ(page(html_stub_layout::row_spans, in, out), 0);
    const std::string two = read_bytes(out);
    EXPECT_EQ(count_of(two, "<TR ALIGN=RIGHT>"), 6u);
    // Rows 1 and 4 open with the outer label spanning its three rows.
    std::vector<std::string> rows;
    for (std::size_t p = two.find("<TR ALIGN=RIGHT>\r\n"); p != std::string::npos;
         p = two.find("<TR ALIGN=RIGHT>\r\n", p + 1)) {
        // The offset 18 skips "<TR ALIGN=RIGHT>" and its CRLF. The 40 bytes kept cover the 36-byte
        // spanning label tag.
        rows.push_back(two.substr(p + 18, 40));
    }
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // rfind with position 0 tests whether the row starts with the tag. Only rows 0 and 3
        // should, since each outer value spans 3 inner values.
        EXPECT_EQ(rows[r].rfind("<TH ALIGN=LEFT VALIGN=TOP ROWSPAN=3>", 0) == 0, r == 0 || r == 3) << rows[r];
    }
    // Row_spans has two stub columns, so the notes cell spans 4 + 2 = 6 columns and the corner
    // spans 2.
    EXPECT_NE(two.find("<TD COLSPAN=6>ab <BR>"), std::string::npos);
    EXPECT_NE(two.find("<TH COLSPAN=2> </TH>"), std::string::npos);
}

// A page of markup, title lines, code page 1252 characters and control
// bytes is valid HTML 4.01 Transitional, and onsgmls reads its texts back:
// the markup kept where it nests, the rest as text.
TEST(HtmlPages, MarkupAndTitleLinesReadBackByOnsgmls) {
    // The ANSI bytes in the texts must come back as the UTF-8 characters in euro, open_quote and
    // close_quote. The control bytes \x01, \x81 and \x7F must not reach the page.
    const std::string in = table_file(
        "markup.zt",
        "CHARSET=\"ANSI\";DECIMALS=0;DESCRIPTION=\"Pop <B>by</B> region#\",\"and \x93year\x94 \x80\";"
        "DESCRIPTIONDEFAULT=YES;"
        "STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"<I>it\",\"b\x01\";VALUES(\"y\")=\"2020</B>\",\"<P>x\";"
        "NOTEX=\"</I>stray \x81\x7F end\";"
        "NOTE=\"<A HREF='javascript:alert(1)'>bad</A>#\","
        "\"<B>bold<P>no para</B> <a href=http://x.org/?a=1&b=2>l</a>\";",
        "1 2 3 4");
    // The texts as onsgmls gives them, in UTF-8 with "&", "<", ">" of the
    // text as entities.
    const std::string euro = "\u20ac", open_quote = "\u201c", close_quote = "\u201d";
    // TITLE holds no markup: the <B> tags are dropped and the "#" between the description lines
    // becomes a single space.
    const std::string title = "Pop by region and " + open_quote + "year" + close_quote + " " + euro;
    // In the title row the markup stays, and the "#" becomes " <BR>" plus a line break.
    const std::string title_row = "Pop <B>by</B> region <BR>\nand " + open_quote + "year" + close_quote + " " + euro;
    // The stray </I> and the javascript link stay text. The <P> inside <B> is escaped, and the
    // removed \x81\x7F leaves two spaces in "stray  end".
    const std::string notes = "&lt;/I&gt;stray  end<BR>\n"
                              "&lt;A HREF='javascript:alert(1)'&gt;bad&lt;/A&gt; <BR>\n"
                              "<B>bold&lt;P&gt;no para</B> <A HREF=\"http://x.org/?a=1&b=2\">l</A>";
    for (html_stub_layout layout : {html_stub_layout::label_rows, html_stub_layout::row_spans}) {
        const std::string out = dir() + (layout == html_stub_layout::label_rows ? "/markup-1.htm" : "/markup-2.htm");
        SCOPED_TRACE(out);
        ASSERT_EQ(page(layout, in, out), 0);
        // onsgmls checks the page against the HTML 4.01 DTD and must report no errors.
        EXPECT_EQ(html_readers::sgml_errors(out), std::vector<std::string>{});
        std::string messages;
        // A tidy status of 0 or 1 passes; 2 fails, and the messages are printed.
        EXPECT_LT(html_readers::tidy_status(out, messages), 2) << messages;
        const auto elements = html_readers::sgml_elements(out, {"TITLE", "TH", "TD"});
        std::vector<std::string> th, td;
        for (const auto& [name, content] : elements) {
            if (name != "TITLE") (name == "TH" ? th : td).push_back(content);
        }
        ASSERT_EQ(elements.front(), (std::pair<std::string, std::string>{"TITLE", title}));
        ASSERT_EQ(th.size(), 6u);  // the title, the corner, two headings, two labels
        EXPECT_EQ(th[0], title_row);
        // th[1] is the corner cell and is skipped. The stray </B> is escaped, the open <P> and <I>
        // are closed in their cells, and the control byte after "b" is gone.
        EXPECT_EQ(std::vector<std::string>(th.begin() + 2, th.end()),
                  (std::vector<std::string>{"2020&lt;/B&gt;", "<P>x</P>", "<I>it</I>", "b"}));
        // Four data cells plus the one notes cell.
        ASSERT_EQ(td.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(td.begin(), td.begin() + 4), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(td.back(), notes);
    }
}

TEST(HtmlPages, MarkersByPlacementAndSymbols) {
    named_tables::named_table nt = named_tables::notes;
    const std::string in = named_tables::write(nt, dir());
    const std::string out = dir() + "/placed.htm";
    // The cells of East women carry b), those of West in 2023 a).
    struct place_case {
        int noteplace;
        const char* row;  // West men: 980, then 1001 in 2023
    };
    // Noteplace 0 puts the marker after the value, 1 puts it before, and 2 writes the marker alone
    // with no value.
    for (const place_case& c : {place_case{0, "<td nowrap>980</td><td nowrap>1001a)</td>"},
                                place_case{1, "<td nowrap>980</td><td nowrap>a)1001</td>"},
                                place_case{2, "<td nowrap></td><td nowrap>a)</td>"}}) {
        SCOPED_TRACE(c.noteplace);
        ASSERT_EQ(page(html_stub_layout::row_spans, in, out, dots, 0, c.noteplace), 0);
        const std::string p = read_bytes(out);
        EXPECT_NE(p.find("<TH ALIGN=LEFT>men</TH>\r\n" + std::string(c.row)), std::string::npos) << p;
        // A second export starts its cell numbers afresh.
        ASSERT_EQ(page(html_stub_layout::row_spans, in, out, dots, 0, c.noteplace), 0);
        EXPECT_EQ(read_bytes(out), p);
    }

    // A symbol cell gets no marker; its text is escaped like any other.
    const std::string marked = table_file("marked.zt",
                                          "DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"a\";"
                                          "VALUES(\"y\")=\"1\",\"2\";DATANOTECELL(\"*\",\"*\")=\"<m>\";",
                                          "\".\" 2");
    // The "." cell takes the only symbol "<s>". Although DATANOTECELL covers every cell, only the
    // number cell gets the escaped marker.
    ASSERT_EQ(page(html_stub_layout::label_rows, marked, out, "<s>"), 0);
    EXPECT_NE(read_bytes(out).find("<td nowrap>&lt;s&gt;</td><td nowrap>2&lt;m&gt;</td>"), std::string::npos);
}

// The cells of a page as LibreOffice reads them: after the title and
// heading rows, the last `columns` fields of every data row.
std::vector<std::string> data_cells(const csv_readers::rows& rows, std::size_t headings, std::int64_t stub_rows,
                                    std::int64_t columns, bool label_rows) {
    // Row 0 is the title row and the heading rows follow it. Rows are taken until `stub_rows` data
    // rows are collected.
    std::vector<std::string> cells;
    std::int64_t taken = 0;
    for (std::size_t r = 1 + headings; r < rows.size() && taken < stub_rows; ++r) {
        // In label_rows a row with one field holds only an outer label, so it adds no data row.
        if (label_rows && rows[r].size() == 1) continue;  // an outer label alone
        ++taken;
        // Fields are counted from the end of the row, because in row_spans a label spanning
        // several rows appears only in the first of them. Its other rows therefore start with
        // fewer fields.
        for (std::size_t k = rows[r].size() - static_cast<std::size_t>(columns); k < rows[r].size(); ++k) {
            cells.push_back(rows[r][k]);
        }
    }
    return cells;
}

TEST(HtmlPages, NamedTablesReadBackByIndependentReaders) {
    // Eight distinct symbol texts let each symbol cell show which of the eight it was given.
    const std::string symbols = "s1;s2;s3;s4;s5;s6;s7;s8";
    const std::vector<std::string> symbol_texts = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"};
    struct written {
        const named_tables::named_table* nt;
        html_stub_layout layout;
        std::string path;
    };
    std::vector<written> pages;
    std::vector<std::string> paths;
    for (const named_tables::named_table* nt : named_tables::all()) {
        const std::string in = named_tables::write(*nt, dir());
        for (html_stub_layout layout : {html_stub_layout::label_rows, html_stub_layout::row_spans}) {
            const std::string path = dir() + "/" + nt->name +
                                     (layout == html_stub_layout::label_rows ? "-1" : "-2") + ".html";
            SCOPED_TRACE(path);
            ASSERT_EQ(page(layout, in, path, symbols), 0);
            pages.push_back({nt, layout, path});
            paths.push_back(path);

            EXPECT_EQ(html_readers::sgml_errors(path), std::vector<std::string>{});
            std::string messages;
            EXPECT_LT(html_readers::tidy_status(path, messages), 2) << messages;
            const std::string kind = testing_support::file_kind(path);
            EXPECT_NE(kind.find("HTML document"), std::string::npos) << kind;
            // The file kind must name an HTML document with CRLF line ends.
            EXPECT_NE(kind.find("with CRLF line terminators"), std::string::npos) << kind;

            zt_table t;
            ASSERT_EQ(named_tables::read(*nt, t), 0);
            const int stubs = stub_count(t);
            // `rows` is the number of data rows (stub_cells). `headings` is the number of heading
            // variables, and each one adds a heading row.
            const std::int64_t rows = stub_cells(t);
            const auto headings = static_cast<long>(t.variables.size()) - stubs;
            const bool label_rows = layout == html_stub_layout::label_rows;
            std::int64_t outer_rows = 0;
            // Adds the product of the value counts of each outer stub level, without the
            // innermost. For example, stubs of 2, 3 and 4 values give 2 + 6 = 8 outer labels.
            for (int v = 0, span = 1; v + 1 < stubs; ++v) {
                span *= t.variables[static_cast<std::size_t>(v)].value_count;
                outer_rows += span;
            }
            // Each table cell becomes exactly one td with the nowrap attribute.
            EXPECT_EQ(html_readers::xpath_count(path, "//td[@nowrap]"), static_cast<long>(nt->cells.size()));
            // The title row, the heading rows, the data rows and the notes
            // row of a table with notes.
            EXPECT_EQ(html_readers::xpath_count(path, "//tr"),
                      1 + headings + rows + (label_rows ? outer_rows : 0) + (nt->notes ? 1 : 0));
            EXPECT_EQ(html_readers::xpath_count(path, "//th[@rowspan]"), label_rows ? 0 : outer_rows);
        }
    }

    // All pages are converted in one call. The result maps each path to its CSV text, which is
    // looked up per page below.
    const auto converted = sheet_readers::soffice_convert(paths, false, "calc_HTML_WebQuery");
    for (const written& w : pages) {
        SCOPED_TRACE(w.path);
        auto it = converted.find(w.path);
        ASSERT_NE(it, converted.end());
        zt_table t;
        ASSERT_EQ(named_tables::read(*w.nt, t), 0);
        const std::size_t headings = t.variables.size() - static_cast<std::size_t>(stub_count(t));
        const std::vector<std::string> cells =
            data_cells(csv_readers::parse_csv(it->second), headings, stub_cells(t), heading_cells(t),
                       w.layout == html_stub_layout::label_rows);
        ASSERT_EQ(cells.size(), w.nt->cells.size());
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // A cell passes if shows_cell accepts it for the named table's k-th cell, given the
            // eight symbol texts.
            EXPECT_TRUE(named_tables::shows_cell(*w.nt, k, cells[k], symbol_texts)) << "cell " << k << ": " << cells[k];
        }
    }
}

TEST(HtmlPages, FailuresLeaveNoPage) {
    const std::string good = named_tables::write(named_tables::notes, dir());
    const std::string out = dir() + "/failed.htm";
    // Each case first writes this text into the output, then requires it to be unchanged after the
    // failed export.
    const std::string old = "the page that was here";
    struct failure_case {
        const char* name;
        std::string in;
        int code;
    };
    const std::string head = "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";
    // Unreadable input or output gives 400, a data block with too few cells gives 100, and a
    // second DESCRIPTION gives 105. The output file holds plain text, not a table, so reading it
    // as input fails with 400.
    const std::vector<failure_case> cases = {
        {"missing input", dir() + "/missing.zt", 400},
        {"the output as input", out, 400},
        {"a block of 3 cells for 4", table_file("short.zt", head, "1 2 3"), 100},
        {"keyed rows cut short", table_file("keyshort.zt", head + "KEYS(\"r\")=VALUES;", "\"a\",1 2\n\"b\",3"), 100},
        {"a second DESCRIPTION", table_file("descr.zt", "DESCRIPTION=\"d\";DESCRIPTION=\"e\";" + head, "1 2 3 4"),
         105},
    };
    for (html_stub_layout layout : {html_stub_layout::label_rows, html_stub_layout::row_spans}) {
        for (const failure_case& c : cases) {
            SCOPED_TRACE(c.name);
            write_bytes(out, old);
            EXPECT_EQ(page(layout, c.in, out), c.code);
            EXPECT_EQ(read_bytes(out), old);
        }
        // A null input or output path gives 400 from either converter. These calls do not depend
        // on the loop's layout.
        EXPECT_EQ(htmkonv(nullptr, out.c_str(), "", 0, 0), 400);
        EXPECT_EQ(htmkonv2(good.c_str(), nullptr, "", 0, 0), 400);
        // Writing to /dev/full fails on write, and writing into a folder that does not exist fails
        // on open; both give 400.
        EXPECT_EQ(page(layout, good, "/dev/full"), 400);
        EXPECT_EQ(page(layout, good, dir() + "/no/such/folder/x.htm"), 400);
        // A write that fails anywhere leaves the old page.
        const std::string clean = testing_support::expect_whole_or_nothing(out, [&] { return page(layout, good, out); });
        // The page written must be over 500 bytes long.
        EXPECT_GT(clean.size(), 500u);
    }
}

TEST(HtmlPages, TheCellsStream) {
    // No memory is taken for the cells: an allocation that would fail is
    // never asked for.
    const std::string in = named_tables::write(named_tables::plain, dir());
    // Arms a failure for the next global allocation. The export still returns 0, and the
    // allocation afterwards returns null, so the armed failure was still waiting when the export
    // ended.
    platform::fail_next_global_alloc();
    EXPECT_EQ(page(html_stub_layout::label_rows, in, dir() + "/streamed.htm"), 0);
    EXPECT_EQ(platform::global_alloc(8), nullptr) << "the export allocated cell memory";
    // A keyed table is loaded: its rows are not in cell order.
    const std::string keyed = named_tables::write(named_tables::keyed, dir());
    // The keyed table goes through global memory, so the armed lock failure gives 801. The next
    // export, with nothing armed, returns 0.
    platform::fail_next_global_lock();
    EXPECT_EQ(page(html_stub_layout::row_spans, keyed, dir() + "/keyed.htm"), 801);
    EXPECT_EQ(page(html_stub_layout::row_spans, keyed, dir() + "/keyed.htm"), 0);
}

}  // namespace
