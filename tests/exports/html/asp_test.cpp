// The HTML fragment with ASP notes: its exact form on a small table, the
// stub classes of both layouts and of hierarchies, the rows left out by
// nozero, the footnote row, the ASP block read back by python's
// html.parser, the note markup nesting in each unit read back by onsgmls,
// the named tables through tidy and libxml2, the language of the reader,
// and the failures that leave no fragment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "exports/html/asp.h"
#include "support/failure_support.h"
#include "support/html_readers.h"
#include "support/named_tables.h"
#include "support/table_files.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Eight symbols separated by ';', passed as AspConv's symbols. The second is what a ".." cell
// shows: with it as is, ".." prints "..", and the hostile test swaps in "<B>dd" to see that text
// land in the cell.
const std::string dots = ".;..;...;....;.....;......;.......;-";

// The function-local static makes one scratch directory, on the first call, for every test in the
// file. Each test must therefore pick file names of its own, or a later write replaces an earlier
// one.
std::string dir() {
    static std::string d = scratch_dir("asp");
    return d;
}

// Every table of these tests lands in the shared directory, so the name must differ between cases.
std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    return testing_support::small_table_file(dir(), name, statements, data);
}

// The options of a plain fragment; the cases change what they test.
struct asp_args : asp_options {
    // Every case starts from these two fields and sets only what it checks. `a = asp_args()` puts
    // a reused object back to this state, so options from an earlier case do not leak into the
    // next.
    asp_args() {
        symbols = dots;
        decimalpoint = ".";
    }
};

// Hands each option to AspConv by position. The order here must match AspConv's parameter list:
// most of them are ints, so two swapped arguments would still compile and test the wrong option.
int asp(const std::string& in, const std::string& out, const asp_args& a) {
    return AspConv(in.c_str(), out.c_str(), a.stubtype, a.symbols.c_str(), a.decimalpoint.c_str(), a.thousand,
                   a.doublecolumn, a.completeinfo, a.nozero, a.ztlang.c_str(), a.guilang.c_str(),
                   a.uppercase.c_str(), a.rounding, a.noteplace);
}

// The static counter gives each call a new output name (f1.htm, f2.htm, …), so a failed call can
// never read back a fragment left by an earlier case. On a nonzero code the test fails once, and
// the empty result makes the callers' finds fail too.
std::string fragment(const std::string& in, const asp_args& a) {
    static int n = 0;
    const std::string out = dir() + "/f" + std::to_string(++n) + ".htm";
    const int code = asp(in, out, a);
    EXPECT_EQ(code, 0);
    return code == 0 ? read_bytes(out) : std::string();
}

// The next search starts one past the last match, so overlapping matches count: "aaa" holds "aa"
// twice.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// Stub r has 2 values and s has 3, and heading y has 2. That makes 2 × 3 = 6 data rows of 2 cells,
// the 12 numbers of `twelve`.
const std::string two_by_three =
    "DECIMALS=0;STUB=\"r\",\"s\";HEADING=\"y\";VALUES(\"r\")=\"A\",\"B\";VALUES(\"s\")=\"x\",\"y\",\"z\";"
    "VALUES(\"y\")=\"2020\",\"2021\";";
const std::string twelve = "1 2 3 4 5 6 7 8 9 10 11 12";

// Compares the full output byte for byte, so any change in spacing, CRLF line ends or class names
// shows up here first.
TEST(AspFragment, TheWholeFragmentOfASmallTable) {
    // PRESTEXT 2 prints code then text ("A1 a"). Heading y × q gives two heading rows, y1 over the
    // pair q1, q2. DECIMALS=1 pads 3 to "3,0".
    const std::string in = table_file("small.zt",
                                      "DECIMALS=1;STUB=\"r\";HEADING=\"y\",\"q\";VALUES(\"r\")=\"a\",\"b\";"
                                      "CODES(\"r\")=\"A1\",\"B1\";PRESTEXT(\"r\")=2;VALUES(\"y\")=\"y1\";"
                                      "VALUES(\"q\")=\"q1\",\"q2\";",
                                      "1234.5 \"..\" 3 -4000");
    // With ',' as decimal point and thousand 1, 1234.5 becomes "1 234,5" and -4000 becomes "-4
    // 000,0". With uppercase "1", "y1" and "q1" become "Y1" and "Q1", while "A1 a" is left as it
    // is.
    asp_args a;
    a.decimalpoint = ",";
    a.thousand = 1;
    a.uppercase = "1";
    EXPECT_EQ(fragment(in, a),
              "<table class=\"zttable\">\r\n<tr>\r\n<th class=\"title\" colspan=\"3\">T </th>\r\n</tr>\r\n"
              "<tr>\r\n<th class=\"headfirst\" colspan=\"1\" rowspan=\"2\">&nbsp;</th>\r\n"
              "<th class=\"headfirst\" colspan=\"2\">Y1</th>\r\n</tr>\r\n"
              "<tr><th class=\"headlast\" colspan=\"1\">Q1</th>\r\n<th class=\"headlast\" colspan=\"1\">Q2</th>\r\n"
              "</tr>\r\n"
              "<tr>\r\n<td class=\"stub1\" >A1 a</td>\r\n<td nowrap>1 234,5</td><td nowrap>..</td>\r\n</tr>\r\n"
              "<tr>\r\n<td class=\"stub1\" >B1 b</td>\r\n<td nowrap>3,0</td><td nowrap>-4 000,0</td>\r\n</tr>\r\n"
              "</table>\r\n");

    // Without STUB variables: an empty stub cell and one stub column, even
    // for stubtype 2.
    const std::string bare = table_file("bare.zt", "DECIMALS=0;HEADING=\"y\";VALUES(\"y\")=\"1\",\"2\";", "5 6");
    // Resets to the plain options so the comma, grouping and uppercase above do not carry over.
    a = asp_args();
    a.stubtype = 2;
    const std::string f = fragment(bare, a);
    // Title span 3 is one empty stub column plus the two data cells.
    EXPECT_NE(f.find("colspan=\"3\">T </th>"), std::string::npos) << f;
    EXPECT_NE(f.find("<th class=\"headfirst\" colspan=\"1\" rowspan=\"1\">"), std::string::npos) << f;
    EXPECT_NE(f.find("<tr><td></td><td nowrap>5</td><td nowrap>6</td></tr>\r\n</table>\r\n"), std::string::npos) << f;
}

TEST(AspFragment, StubClassesOfBothLayouts) {
    asp_args a;
    const std::string one = table_file("one.zt",
                                       "DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"a\",\"b\";"
                                       "VALUES(\"y\")=\"1\";",
                                       "1 2");
    // The two layouts differ in the stub cell. Stubtype 1 writes a space before '>' and stubtype 2
    // does not, and each form must appear once for each of the two rows.
    for (int stubtype : {1, 2}) {
        a.stubtype = stubtype;
        const std::string f = fragment(one, a);
        EXPECT_EQ(count_of(f, stubtype == 1 ? "<tr>\r\n<td class=\"stub1\" >" : "<tr>\r\n<td class=\"stub1\">"), 2u)
            << f;
    }

    const std::string two = table_file("two.zt", two_by_three, twelve);
    a.stubtype = 2;
    std::string f = fragment(two, a);
    // 2 outer values × 3 inner values give the 6 data rows.
    EXPECT_EQ(count_of(f, "<tr>\r\n"), 2u + 6u);  // the title, the headings, the data rows
    std::vector<std::string> rows;
    const std::string row_start = "<tr>\r\n<td class=\"stub";
    // The offset 6 skips "<tr>\r\n", so each entry starts at the first td. 32 characters cover the
    // 30 of `<td class="stub1" rowspan="3">`.
    for (std::size_t p = f.find(row_start); p != std::string::npos; p = f.find(row_start, p + 1)) {
        rows.push_back(f.substr(p + 6, 32));
    }
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Under stubtype 2 the outer cell spans its 3 inner rows, so only the first row of each
        // outer value, rows 0 and 3, carries it.
        EXPECT_EQ(rows[r].rfind("<td class=\"stub1\" rowspan=\"3\">", 0) == 0, r == 0 || r == 3) << rows[r];
    }
    // Span 4: two stub columns (r and s) plus two data columns.
    EXPECT_NE(f.find("colspan=\"4\">T </th>"), std::string::npos);
    EXPECT_NE(f.find("<th class=\"headfirst\" colspan=\"2\" rowspan=\"1\">&nbsp;</th>"), std::string::npos);

    // stubtype 1: every outer value on a label row of its own, C - 1 empty
    // cells beside it.
    a.stubtype = 1;
    // Stubtype 1 gives A and B label rows of their own with rowspan 1. Each inner value gets a
    // stub2 row, 6 in all.
    f = fragment(two, a);
    EXPECT_EQ(count_of(f, "<tr>\r\n<td class=\"stub1\" rowspan=\"1\" >"), 2u);
    EXPECT_EQ(count_of(f, "<tr>\r\n<td class=\"stub2\" >"), 6u);
    EXPECT_NE(f.find("<td class=\"stub1\" rowspan=\"1\" >B</td>\r\n<td>&nbsp;</td><td>&nbsp;</td>\r\n</tr>\r\n"),
              std::string::npos)
        << f;
}

TEST(AspFragment, HierarchyLevelsInTheClasses) {
    // Parents before their children: Total 1, A 2, A1 3, B 2, B1 3; the
    // value past the links is on level 0.
    const std::string in = table_file(
        "tree.zt",
        "DECIMALS=0;STUB=\"r\",\"s\";HEADING=\"y\";VALUES(\"r\")=\"Total\",\"A\",\"A1\",\"B\",\"B1\",\"X\";"
        "VALUES(\"s\")=\"m\";VALUES(\"y\")=\"1\";"
        "HIERARCHIES(\"r\")=\"Total\",\"Total\":\"A\",\"A\":\"A1\",\"Total\":\"B\",\"B\":\"B1\";",
        "1 2 3 4 5 6");
    asp_args a;
    // asp_args leaves stubtype alone here, and the classes below come out in the stubtype 1 form,
    // with rowspan and a space before '>'.
    std::string f = fragment(in, a);
    // Each class joins the stub column and the level; A1 sits under A under Total, so it is h3.
    // "A<" and "B<" end at the closing tag, so they cannot match "A1" or "B1".
    for (const char* cls : {"stub1h1\" rowspan=\"1\" >Total", "stub1h2\" rowspan=\"1\" >A<", "stub1h3\" rowspan=\"1\" >A1",
                            "stub1h2\" rowspan=\"1\" >B<", "stub1h3\" rowspan=\"1\" >B1", "stub1h0\" rowspan=\"1\" >X"}) {
        EXPECT_NE(f.find(cls), std::string::npos) << cls;
    }
    // The deeper level shows the suffix of its outer value with stubtype 1
    // only.
    EXPECT_NE(f.find("<td class=\"stub2h3\" >m</td>"), std::string::npos);
    // Under stubtype 2 the inner cell has no level suffix, only "stub2".
    a.stubtype = 2;
    f = fragment(in, a);
    EXPECT_NE(f.find("<td class=\"stub1h3\" rowspan=\"1\">A1</td>\r\n<td class=\"stub2\">m</td>"), std::string::npos)
        << f;
}

TEST(AspFragment, RowsLeftOutByNozero) {
    // Four rows of two cells: [0, 0], [".", 0], [".", "."], ["-", "-"];
    // which of them each nozero keeps.
    const std::string in = table_file("zeros.zt",
                                      "DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"z\",\"d0\",\"dd\",\"nn\";"
                                      "VALUES(\"y\")=\"1\",\"2\";",
                                      "0 0 \".\" 0 \".\" \".\" \"-\" \"-\"");
    struct nozero_case {
        int nozero;
        std::vector<const char*> kept;
    };
    // Traced from the cases: 1 drops only z ([0, 0]); 2 and -1 drop z and nn; 3 drops only dd (two
    // "."); 4 drops every row.
    const std::vector<nozero_case> cases = {
        {1, {"d0", "dd", "nn"}}, {2, {"d0", "dd"}}, {3, {"z", "d0", "nn"}}, {4, {}}, {-1, {"d0", "dd"}},
    };
    for (const nozero_case& c : cases) {
        SCOPED_TRACE(c.nozero);
        asp_args a;
        a.nozero = c.nozero;
        a.stubtype = 2;  // the rows left out take one stub column all the same
        const std::string f = fragment(in, a);
        for (const char* label : {"z", "d0", "dd", "nn"}) {
            const bool kept = std::find_if(c.kept.begin(), c.kept.end(), [&](const char* k) {
                                  return std::string(k) == label;
                              }) != c.kept.end();
            // With nozero set, the kept rows are matched in the form with a space before '>', even
            // though stubtype is 2 here.
            EXPECT_EQ(f.find("<tr>\r\n<td class=\"stub1\" >" + std::string(label) + "</td>") != std::string::npos, kept)
                << label << "\n"
                << f;
        }
        // Dropping rows never narrows the title: it still spans the stub column and two data
        // cells.
        EXPECT_NE(f.find("colspan=\"3\">T </th>"), std::string::npos) << f;
    }

    // An outer value whose rows all drop leaves no label row; the numbers
    // are printed at their decimals, unrounded, with the comma; the marker
    // follows whatever the placement; every cell counts.
    const std::string outer = table_file(
        "outer.zt",
        "DECIMALS=2;SHOWDECIMALS=1;STUB=\"r\",\"s\";HEADING=\"y\";VALUES(\"r\")=\"A\",\"B\";VALUES(\"s\")=\"x\",\"y\";"
        "VALUES(\"y\")=\"1\",\"2\";DATANOTECELL(\"B\",\"y\",\"2\")=\"n\";",
        "0 0 0 0 0 0 1234.25 2.5");
    // Data runs A-x, A-y, B-x, B-y. All of A is zero, and so is B-x, leaving B-y alone: 1234.25 at
    // one shown decimal with thousand 2 gives "1.234,2", and the B/y/2 note gives "2,5n".
    asp_args a;
    a.nozero = 1;
    a.decimalpoint = ",";
    a.thousand = 2;
    a.noteplace = 1;
    const std::string f = fragment(outer, a);
    EXPECT_EQ(f.find(">A</td>"), std::string::npos) << f;
    EXPECT_NE(f.find("<tr>\r\n<td class=\"stub1\" rowspan=\"1\" >B</td>\r\n<td>&nbsp;</td><td>&nbsp;</td>\r\n</tr>\r\n"
                     "<tr>\r\n<td class=\"stub2\" >y</td>\r\n<td nowrap>1.234,2</td><td nowrap>2,5n</td>\r\n</tr>\r\n"
                     "</table>"),
              std::string::npos)
        << f;
}

TEST(AspFragment, FootnoteRow) {
    const std::string notes = named_tables::write(named_tables::notes, dir());
    asp_args a;
    // completeinfo 1 writes only the mandatory notes into the footnote row.
    a.completeinfo = 1;
    std::string f = fragment(notes, a);
    // The mandatory notes open the row; the others wait for completeinfo 2.
    EXPECT_NE(f.find("<tr>\r\n<td class=\"footnote\" colspan=\"3\">Footnotetext<BR>\r\nEmployed persons aged 16-74.<br>"
                     "<br>region<BR>\r\nRegions as of 2022.<br><br>region<br>West<BR>\r\nWest includes the islands.<br>"
                     "<br>region<br>West<br>year<br>2023<BR>\r\nRevised after the census.<br>\r\n</td>\r\n</tr>\r\n"
                     "</table>\r\n"),
              std::string::npos)
        << f;
    // The preliminary note is not mandatory, so it must not appear until completeinfo 2.
    EXPECT_EQ(f.find("preliminary"), std::string::npos);
    a.completeinfo = 2;
    f = fragment(notes, a);
    for (const char* part : {"<BR>\r\nFigures for 2023 are preliminary.<br>", "<br>sex<BR>\r\nSex as registered.<br>",
                             "<br>sex<br>men<BR>\r\nSee the method page.<br>"}) {
        EXPECT_NE(f.find(part), std::string::npos) << part;
    }
    a.completeinfo = 3;
    f = fragment(notes, a);
    for (const char* part : {"<br>SOURCE:<BR>\r\nLabour force survey<br>", "<br>COPYRIGHT<br>", "<br>UNIT:<br>persons<br>",
                             "<br>MATRIX:<br>NT01\r\n</td>"}) {
        EXPECT_NE(f.find(part), std::string::npos) << part;
    }
    // A table with several contents lists last-updated, contact, unit, stock/flow, reference
    // period and price entries per content, keyed by its name.
    f = fragment(named_tables::write(named_tables::per_contents, dir()), a);
    for (const char* part : {"<br>LAST-UPDATED<br>Imports<br>2024-01-10<br>Exports<br>2024-02-15  09:30<br>",
                             "<br>CONTACT:<br>Exports<BR>\r\nTrade desk<br>",
                             "<br>UNIT:<br>Imports<br>tonnes<br>Exports<br>kilograms<br>",
                             "<br>STOCKFA:<br>Imports<br>Flow<br>Exports<br>Stock<br>",
                             "<br>REFPERIOD:<br>Imports<BR>\r\nCalendar year<br>", "<br>Imports<br>Fprices<br>",
                             "<br>Exports<br>Seasadj<br>"}) {
        EXPECT_NE(f.find(part), std::string::npos) << part << "\n" << f;
    }

    // No notes: the table ends right after the data rows. A cell note of
    // "*" alone writes only its text (and still opens the row).
    const std::string plain = table_file("plain.zt", two_by_three, twelve);
    a.completeinfo = 1;
    // two_by_three has no notes: even at completeinfo 1 there is no footnote row, and the last
    // data cell, 12, is followed only by the closing tags.
    f = fragment(plain, a);
    const std::string end = "<td nowrap>12</td>\r\n</tr>\r\n</table>\r\n";
    ASSERT_GT(f.size(), end.size());
    EXPECT_EQ(f.substr(f.size() - end.size()), end);
    // The "*","*","*" note has no variable or value names to print, yet it still opens the
    // footnote row.
    const std::string starred =
        table_file("starred.zt", two_by_three + "CELLNOTEX(\"*\",\"*\",\"*\")=\"All of it\";", twelve);
    f = fragment(starred, a);
    EXPECT_NE(f.find("<td class=\"footnote\" colspan=\"3\">Footnotetext<BR>\r\nAll of it<br>\r\n</td>"),
              std::string::npos)
        << f;
}

TEST(AspFragment, TheAspBlock) {
    const std::string in = named_tables::write(named_tables::notes, dir());
    const std::string scripted =
        table_file("scripted.zt", two_by_three + "NOTEX=\"<%Response.Write(1)%>\";", twelve);
    asp_args a;
    // Level 9 writes the ASP block (include, langIndex, spans) after the table instead of a
    // footnote row.
    a.completeinfo = 9;
    // Only the leading integer of guilang is kept, so "2%><%x" gives "langIndex = 2" and its text
    // cannot close the ASP expression. The NOTEX holding "<%…%>" comes out escaped.
    a.guilang = "2%><%x";
    std::string f = fragment(scripted, a);
    EXPECT_NE(f.find("</table>\r\n<!-- #include file=\"../dialog/includes/Global1.asp\" -->\r\n<%langIndex = 2%>\r\n"
                     "<span class=\"notex_value\">&lt;%Response.Write(1)%&gt;</span>\r\n"),
              std::string::npos)
        << f;
    // Traced: "-12a" gives -12; "x" and "" give 0. "99999999999" is past the int range and
    // saturates at 2147483647.
    for (const auto& [guilang, index] : std::vector<std::pair<std::string, std::string>>{
             {"-12a", "-12"}, {"x", "0"}, {"", "0"}, {"99999999999", "2147483647"}}) {
        a.guilang = guilang;
        EXPECT_NE(fragment(scripted, a).find("<%langIndex = " + index + "%>"), std::string::npos) << guilang;
    }

    a.guilang = "1";
    const std::string out = dir() + "/block.htm";
    // The whole list is compared, so spans must come in this order: table notes, variable notes,
    // value notes, cell notes, then the fixed entries.
    ASSERT_EQ(asp(in, out, a), 0);
    using span = std::pair<std::string, std::string>;
    const std::vector<span> expected = {
        {"notex_value", "Employed persons aged 16-74."},
        {"note_value", "Figures for 2023 are preliminary."},
        {"notevx_key", "region"},
        {"notevx_value", "Regions as of 2022."},
        {"valuenotex_key", "region"},
        {"valuenotex_key", "West"},
        {"valuenotex_value", "West includes the islands."},
        {"notev_key", "sex"},
        {"notev_value", "Sex as registered."},
        {"valuenote_key", "sex"},
        {"valuenote_key", "women"},
        {"valuenote_value", "Women on parental leave are counted."},
        {"cellnotex_key", "region"},
        {"cellnotex_key", "West"},
        {"cellnotex_key", "year"},
        {"cellnotex_key", "2023"},
        {"cellnotex_value", "Revised after the census."},
        {"cellnote_key", "sex"},
        {"cellnote_key", "men"},
        {"cellnote_value", "See the method page."},
        {"source_key", "<%=strSource(langIndex)%>"},
        {"source_value", "Labour force survey"},
        {"copyright_key", "<%=strCopyright(langIndex)%>"},
        {"copyright_value", "<%=strYes(LangIndex)%>"},
        {"unit_key", "<%=strUnit(langIndex)%>"},
        {"unit_value", "persons"},
        {"matrix_key", "<%=strMatrixlbl(langIndex)%>"},
        {"matrix_value", "NT01"},
    };
    EXPECT_EQ(html_readers::spans(out), expected);

    const std::string contents = named_tables::write(named_tables::per_contents, dir());
    ASSERT_EQ(asp(contents, out, a), 0);
    // Per-content spans are searched for anywhere, since their number depends on the table; only
    // the matrix entry must come last.
    const std::vector<span> spans = html_readers::spans(out);
    for (const span& s : std::vector<span>{{"lastupdated_key", "<%=strLastUpdate(langIndex)%>"},
                                           {"variable_value", "Exports"},
                                           {"lastupdated_value", "2024-02-15  09:30"},
                                           {"contact_value", "Trade desk"},
                                           {"unit_value", "kilograms"},
                                           {"stockfa_value", "<%=strStock(langIndex)%>"},
                                           {"refperiod_value", "Calendar year"},
                                           {"cfprices_value", "<%=strFixPrice(langIndex)%>"},
                                           {"seasadj_value", "<%=strYes(langIndex)%>"}}) {
        EXPECT_NE(std::find(spans.begin(), spans.end(), s), spans.end()) << s.first << " " << s.second;
    }
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.back(), (span{"matrix_value", "PC01"}));
}

// A table whose texts hold hostile and unbalanced markup: in a minimal
// HTML 4.01 Transitional page the fragment is valid, and onsgmls reads
// every cell, note and entry of the ASP notes back with the markup that
// nests in it and the rest as text; nothing stays open past its unit.
TEST(AspFragment, MarkupNestsInEachUnitReadBackByOnsgmls) {
    // A text of the table and how onsgmls reads it in a cell (or the
    // footnote cell) and in a span of the ASP notes, which holds no <P>.
    struct hostile {
        // in_span is left null where the span reads the text as the cell does; span_text falls
        // back to in_cell.
        const char* text;
        const char* in_cell;
        const char* in_span = nullptr;  // where it differs
    };
    // onsgmls keeps B and A, quotes the unquoted href, and escapes the <P> that cannot nest in B.
    const hostile notex = {"<B>bold<P>no para</B> <a href=http://x.org/?a=1&b=2>l</a>",
                           "<B>bold&lt;P&gt;no para</B> <A HREF=\"http://x.org/?a=1&b=2\">l</A>"};
    // Two lines, the first with a forced break, that share their markup.
    const hostile note = {"<A HREF='javascript:alert(1)'>bad</A>#\",\"<I>open",
                          "&lt;A HREF='javascript:alert(1)'&gt;bad&lt;/A&gt;<BR><I>open</I>"};
    // A stray close tag and the ASP expression stay plain text.
    const hostile variable_notex = {"</I>stray <%Response.Write(1)%> end",
                                    "&lt;/I&gt;stray &lt;%Response.Write(1)%&gt; end"};
    // The B left open is closed at the end of its own unit, so it does not bold the next note.
    const hostile value_notex = {"<B>left open", "<B>left open</B>"};
    // The inner A cannot nest in an A, so it and the surplus close tag stay text.
    const hostile cellnotex = {"<a href=x><A HREF=y>z</a></a>", "<A HREF=\"x\">&lt;A HREF=y&gt;z</A>&lt;/a&gt;"};
    // The script is always text. The <P> is kept and closed in a cell but is text in a span, which
    // holds no <P>.
    const hostile cellnote = {"<script>alert(1)</script><P>para", "&lt;script&gt;alert(1)&lt;/script&gt;<P>para</P>",
                              "&lt;script&gt;alert(1)&lt;/script&gt;&lt;P&gt;para"};
    // The `#","` splits the source into two lines joined by <BR>, and the B of the second line is
    // closed inside the P.
    const hostile source = {"<P>src#\",\"<B>s2", "<P>src<BR><B>s2</B></P>", "&lt;P&gt;src<BR><B>s2</B>"};
    auto span_text = [](const hostile& h) { return std::string(h.in_span != nullptr ? h.in_span : h.in_cell); };
    auto quoted = [](const hostile& h) { return "\"" + std::string(h.text) + "\""; };
    // DATANOTECELL puts "<I>m" after the b/2020 cell, which reads back as "3<I>m</I>".
    const std::string statements =
        "DESCRIPTION=\"Pop <B>by region#\",\"<I>and</B> year\";DESCRIPTIONDEFAULT=YES;DECIMALS=0;"
        "STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"<I>it\",\"b\";VALUES(\"y\")=\"2020</B>\",\"<P>x\";"
        "NOTEX=" + quoted(notex) + ";NOTE=" + quoted(note) + ";NOTEX(\"r\")=" + quoted(variable_notex) +
        ";VALUENOTEX(\"r\",\"b\")=" + quoted(value_notex) + ";CELLNOTEX(\"b\",\"*\")=" + quoted(cellnotex) +
        ";CELLNOTE(\"*\",\"2020</B>\")=" + quoted(cellnote) + ";SOURCE=" + quoted(source) +
        ";DATANOTECELL(\"b\",\"2020</B>\")=\"<I>m\";";
    // The ".." cell takes the second symbol, "<B>dd", which reads back as "<B>dd</B>".
    const std::string in = table_file("hostile.zt", statements, "1 \"..\" 3 4");

    // The title lines share their cell; every other cell is its own.
    const std::string nbsp = "\u00a0";
    using element = std::pair<std::string, std::string>;
    const std::vector<element> table = {
        {"TH", "Pop <B>by region# <I>and&lt;/B&gt; year </I></B>"},
        {"TH", nbsp},
        {"TH", "2020&lt;/B&gt;"},
        {"TH", "<P>x</P>"},
        {"TD", "<I>it</I>"},
        {"TD", "1"},
        {"TD", "<B>dd</B>"},
        {"TD", "b"},
        {"TD", "3<I>m</I>"},
        {"TD", "4"},
    };
    // The footnote cell: each note, name and value closes what it opened.
    const std::string footnotes = std::string("Footnotetext<BR>\n") + notex.in_cell + "<BR><BR>\n" + note.in_cell +
                                  "<BR><BR>r<BR>\n" + variable_notex.in_cell + "<BR><BR>r<BR>b<BR>\n" +
                                  value_notex.in_cell + "<BR><BR>r<BR>b<BR>\n" + cellnotex.in_cell +
                                  "<BR><BR>y<BR>2020&lt;/B&gt;<BR>\n" + cellnote.in_cell + "<BR><BR>SOURCE:<BR>\n" +
                                  source.in_cell + "<BR><BR>UNIT:<BR>u<BR><BR>MATRIX:<BR>M";
    // The ASP notes: a span an entry; the export's own expressions read
    // as text.
    const std::vector<element> entries = {
        {"SPAN", span_text(notex)},
        {"SPAN", span_text(note)},
        {"SPAN", "r"},
        {"SPAN", span_text(variable_notex)},
        {"SPAN", "r"},
        {"SPAN", "b"},
        {"SPAN", span_text(value_notex)},
        {"SPAN", "r"},
        {"SPAN", "b"},
        {"SPAN", span_text(cellnotex)},
        {"SPAN", "y"},
        {"SPAN", "2020&lt;/B&gt;"},
        {"SPAN", span_text(cellnote)},
        {"SPAN", "&lt;%=strSource(langIndex)%&gt;"},
        {"SPAN", span_text(source)},
        {"SPAN", "&lt;%=strUnit(langIndex)%&gt;"},
        {"SPAN", "u"},
        {"SPAN", "&lt;%=strMatrixlbl(langIndex)%&gt;"},
        {"SPAN", "M"},
    };

    struct layout {
        int stubtype;
        int nozero;
    };
    // Both stub layouts, the second with nozero. completeinfo 3 checks the footnote cell and 9
    // checks the ASP spans.
    for (const layout l : {layout{1, 0}, layout{2, 1}}) {
        for (int completeinfo : {3, 9}) {
            SCOPED_TRACE("stubtype " + std::to_string(l.stubtype) + " nozero " + std::to_string(l.nozero) +
                         " completeinfo " + std::to_string(completeinfo));
            asp_args a;
            a.symbols = ".;<B>dd;...;....;.....;......;.......;-";
            a.stubtype = l.stubtype;
            a.nozero = l.nozero;
            a.completeinfo = completeinfo;
            const std::string f = fragment(in, a);
            // The "<%Response" texts of the table must reach the page only escaped.
            EXPECT_EQ(f.find("<%Response"), std::string::npos) << f;
            const std::string page = dir() + "/hostile.html";
            // Wrapped in a minimal HTML 4.01 Transitional page declared windows-1252, so onsgmls
            // can validate the fragment against that DTD.
            write_bytes(page,
                        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<HTML><HEAD>"
                        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">"
                        "<TITLE>host</TITLE></HEAD><BODY>\r\n" +
                            f + "</BODY></HTML>\r\n");
            // An empty error list means every unit closed what it opened.
            EXPECT_EQ(html_readers::sgml_errors(page), std::vector<std::string>{});
            std::vector<element> expected = table;
            if (completeinfo == 9) {
                expected.insert(expected.end(), entries.begin(), entries.end());
            } else {
                expected.emplace_back("TD", footnotes);
            }
            EXPECT_EQ(html_readers::sgml_elements(page, {"TH", "TD", "SPAN"}), expected);
        }
    }
}

TEST(AspFragment, NamedTablesReadBackByIndependentReaders) {
    for (const named_tables::named_table* nt : named_tables::all()) {
        const std::string in = named_tables::write(*nt, dir());
        for (int stubtype : {1, 2}) {
            for (int completeinfo : {3, 9}) {
                SCOPED_TRACE(std::string(nt->name) + " stubtype " + std::to_string(stubtype) + " completeinfo " +
                             std::to_string(completeinfo));
                asp_args a;
                a.stubtype = stubtype;
                a.completeinfo = completeinfo;
                const std::string f = fragment(in, a);
                const std::string page = dir() + "/" + nt->name + "-wrapped.html";
                write_bytes(page, "<html><body>\r\n" + f + "</body></html>\r\n");
                std::string messages;
                // A tidy status of 2 means errors, while 1 (warnings only) is accepted.
                EXPECT_LT(html_readers::tidy_status(page, messages), 2) << messages;
                EXPECT_EQ(html_readers::xmllint_messages(page), "");
                zt_table t;
                ASSERT_EQ(named_tables::read(*nt, t), 0);
                // Counts the expected rows from the table itself. outer_rows adds the running
                // product of value counts over every stub variable but the last. With stubs of 2,
                // 3 and 4 values it adds 2, then 2 × 3 = 6, giving 8 label rows or spanned cells.
                const int stubs = stub_count(t);
                const std::int64_t rows = stub_cells(t);
                std::int64_t outer_rows = 0;
                for (int v = 0, span = 1; v + 1 < stubs; ++v) {
                    span *= t.variables[static_cast<std::size_t>(v)].value_count;
                    outer_rows += span;
                }
                const long headings = static_cast<long>(t.variables.size()) - stubs;
                const bool notes_row = completeinfo == 3;
                // Each data cell is written with nowrap, so their number equals the table's cells.
                EXPECT_EQ(html_readers::xpath_count(page, "//td[@nowrap]"), static_cast<long>(nt->cells.size()));
                // The union counts rows whether or not libxml2 places them under a tbody. 1 is the
                // title row; each heading variable adds one, and the notes row appears only at
                // level 3.
                EXPECT_EQ(html_readers::xpath_count(page, "//table/tr | //table/tbody/tr"),
                          1 + headings + rows + (stubtype == 1 ? outer_rows : 0) + (notes_row ? 1 : 0));
                // Only stubtype 2 spans rows, with one spanning cell at the start of each outer
                // group.
                EXPECT_EQ(html_readers::xpath_count(page, "//td[@rowspan and @rowspan!='1']"),
                          stubtype == 1 ? 0 : outer_rows);
                EXPECT_EQ(html_readers::xpath_count(page, "//span[@class='matrix_value']"), completeinfo == 9 ? 1 : 0);
            }
        }
    }
}

TEST(AspFragment, TheReadersLanguageForThisCallOnly) {
    // While a language is set, the reader takes the language forms of the
    // keywords that have them, and skips their plain forms.
    const std::string in = dir() + "/lang.zt";
    write_bytes(in,
                "MATRIX=\"M1\";SUBJECT-AREA=\"A\";SUBJECT-AREA[en]=\"A\";SUBJECT-CODE=\"C\";TITLE=\"T\";"
                "TITLE[en]=\"English\";CONTENTS=\"c\";CONTENTS[en]=\"c\";UNITS=\"u\";UNITS[en]=\"u\";"
                "DECIMALS=0;LANGUAGE=\"sv\";STUB=\"r\";STUB[en]=\"r\";HEADING=\"y\";HEADING[en]=\"y\";"
                "VALUES(\"r\")=\"a\";VALUES[en](\"r\")=\"a\";VALUES(\"y\")=\"1\";VALUES[en](\"y\")=\"1\";"
                "DATA=\n1;\n");
    auto& g = core_globals();
    // A suffix set before the call must be back after it: ztlang changes the reader's language
    // only while AspConv runs.
    g.lang_suffix = "fi";
    asp_args a;
    a.ztlang = "en";
    // With "en" the title comes from TITLE[en] and the plain TITLE is skipped.
    EXPECT_NE(fragment(in, a).find(">English </th>"), std::string::npos);
    EXPECT_EQ(g.lang_suffix, "fi");
    a.ztlang = "";
    g.lang_suffix.clear();
    EXPECT_NE(fragment(in, a).find(">T </th>"), std::string::npos);

    // A code longer than the reader keeps is refused before anything is
    // read or written.
    a.ztlang = "abcd";
    const std::string out = dir() + "/lang.htm";
    write_bytes(out, "old");
    EXPECT_EQ(asp(in, out, a), 745);
    EXPECT_EQ(read_bytes(out), "old");
    EXPECT_EQ(g.lang_suffix, "");
}

TEST(AspFragment, LabelsOfPartsAndPresentations) {
    const std::string parted = named_tables::write(named_tables::partitioned, dir());
    asp_args a;
    a.uppercase = "1";
    const std::string f = fragment(parted, a);
    // The STUB labels lose their first part; the heading labels keep it.
    EXPECT_NE(f.find("<td class=\"stub1\" > North City</td>"), std::string::npos) << f;
    EXPECT_NE(f.find(">2023 Jan</th>"), std::string::npos);
    // PRESTEXT 3 puts the text before the code ("äpple k1"). With uppercase "1" the first
    // character is capitalised, in the ANSI charset too.
    const std::string coded = table_file(
        "coded.zt",
        "CHARSET=\"ANSI\";DECIMALS=0;STUB=\"r\";HEADING=\"y\";VALUES(\"r\")=\"\xE4pple\";CODES(\"r\")=\"k1\";PRESTEXT(\"r\")=3;"
        "VALUES(\"y\")=\"one\";",
        "1");
    EXPECT_NE(fragment(coded, a).find(">\xC4pple k1</td>"), std::string::npos);
}

TEST(AspFragment, FailuresLeaveNoFragment) {
    const std::string good = named_tables::write(named_tables::notes, dir());
    const std::string out = dir() + "/failed.htm";
    asp_args a;
    a.completeinfo = 9;
    for (int nozero : {0, 1}) {
        a.nozero = nozero;
        write_bytes(out, "old");
        // Three numbers for twelve cells: code 100, and no fragment.
        EXPECT_EQ(asp(table_file("short.zt", two_by_three, "1 2 3"), out, a), 100);
        EXPECT_EQ(asp(dir() + "/missing.zt", out, a), 400);
        // Reading its own output path, which holds "old", also fails with 400 and leaves "old" in
        // place.
        EXPECT_EQ(asp(out, out, a), 400);
        EXPECT_EQ(read_bytes(out), "old");
        // /dev/full refuses every write, so writing the fragment fails with 400.
        EXPECT_EQ(asp(good, "/dev/full", a), 400);
        const std::string clean = testing_support::expect_whole_or_nothing(out, [&] { return asp(good, out, a); });
        // A passing call on the notes table at level 9 writes well over 500 bytes, so an empty or
        // cut file shows here.
        EXPECT_GT(clean.size(), 500u);
    }
    // A null input path returns 400 before anything is read.
    EXPECT_EQ(AspConv(nullptr, out.c_str(), 1, "", ".", 0, 0, 0, 0, "", "", "", 0, 0), 400);
    // Null texts are empty ones.
    EXPECT_EQ(AspConv(good.c_str(), out.c_str(), 1, nullptr, nullptr, 0, 0, 9, 0, nullptr, nullptr, nullptr, 0, 0), 0);
}

}  // namespace
