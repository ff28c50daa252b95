/*
 * Tests the note text helpers: wrapping titles and free text into lines of a given width, cutting
 * text into pieces that lose nothing, joining pieces, and turning simple HTML-like markup into
 * plain text. Further tests cover re-flowing a table's note lists, detecting whether a table has
 * notes, and writing the mandatory notes to a file with CRLF line ends. The wrappers are checked
 * against fixed rows and also against thousands of random texts, for ending, width and lost
 * characters. The table tests build a two-variable table with noted_table and fill individual note
 * lists.
 */
#include "core/format/notetext.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;

// wrap_title appends lines and adds their number to count. Starting count at 5 checks that it adds
// rather than overwrites, and that its return value equals the number of lines added.
text_list title_lines(std::string_view text, int width) {
    text_list lines;
    int count = 5;
    int added = wrap_title(text, lines, width, count);
    EXPECT_EQ(added, static_cast<int>(lines.size()));
    EXPECT_EQ(count, 5 + added);
    return lines;
}

// Starting count at 0, wrap_text must leave it equal to the number of lines produced.
text_list text_lines(std::string_view text, int width) {
    text_list lines;
    int count = 0;
    wrap_text(text, lines, width, count);
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    return lines;
}

struct wrap_case {
    const char* text;
    int width;
    text_list expected;
};

TEST(WrapTitle, Cases) {
    // A word longer than the width is cut one character short and gets a '-': 15 letters at width
    // 10 give 9 letters plus the hyphen. A blank at a break is dropped, and empty text still gives
    // one empty line.
    const wrap_case cases[] = {
        {"abcdefghijklmno", 10, {"abcdefghi-", "jklmno"}},
        {"Population by region, sex and age", 20, {"Population by", "region, sex and age"}},
        {"Population by region", 10, {"Population", "by region"}},
        {"short", 72, {"short"}},
        {"", 72, {""}},
        {"abc", 2, {"a-", "bc"}},
        // A line ending in "," or "." keeps the width; the next character
        // starts the next line (it is not lost).
        {"abcd,efgh", 5, {"abcd,", "efgh"}},
        {"abcd.efgh", 5, {"abcd.", "efgh"}},
        // The next character "," or "." is not lost either; a blank there
        // is the break blank and is dropped.
        {"abcd,efg", 4, {"abcd", ",efg"}},
        {"abcd efg", 4, {"abcd", "efg"}},
        // Widths below 2 take one character a line.
        {"abc", 1, {"a", "b", "c"}},
        {"abc", 0, {"a", "b", "c"}},
        {"ab c", -7, {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(title_lines(c.text, c.width), c.expected) << c.text << " at " << c.width;

    // Lines go after the existing ones, and count grows from 1 to 3.
    text_list lines = {"first"};
    int count = 1;
    wrap_title("more text", lines, 4, count);
    EXPECT_EQ(lines, (text_list{"first", "more", "text"}));
    EXPECT_EQ(count, 3);
}

TEST(WrapText, Cases) {
    // A '#' ends its line and stays at the end of it. A text ending in '#' gets no extra empty
    // line. Blanks are kept, for example "abc " with its trailing blank.
    const wrap_case cases[] = {
        {"ab#cd", 10, {"ab#", "cd"}},
        {"ab#", 10, {"ab#"}},
        {"##", 10, {"#", "#"}},
        {"abc de#f", 5, {"abc ", "de#", "f"}},
        {"abc def ghi jkl", 10, {"abc def ", "ghi jkl"}},
        {"abcdefghijklmno", 10, {"abcdefghi-", "jklmno"}},
        {"abcd,efgh", 5, {"abcd,", "efgh"}},
        // A blank right after a full line starts the next one, so that the
        // lines joined give back the text.
        {"abcd efg", 4, {"abcd", " efg"}},
        {"a#b", 1, {"a", "#", "b"}},
        {"a#b", -1, {"a", "#", "b"}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(text_lines(c.text, c.width), c.expected) << c.text << " at " << c.width;
}

// Random texts at every width: the wrappers end, keep to the width, and
// lose no character (wrap_title drops only break blanks; a "-" at a line's
// end is the hyphen, the texts holding none of their own).
TEST(Wrappers, EndKeepTheWidthAndLoseNothing) {
    std::mt19937 rng(7);
    // The alphabet doubles the blank to make breaks common and includes ',', '.' and '#'. Widths
    // from -2 to 40 cover the cases where the width is below 1.
    const std::string alphabet = "abc ,.#xyz  ";
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        const int len = std::uniform_int_distribution<int>(0, 120)(rng);
        for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
        const int width = std::uniform_int_distribution<int>(-2, 40)(rng);
        const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
        // Strips one trailing '-' per line as the hyphen; with blanks set it also drops every
        // blank. This works only because this alphabet has no '-'.
        auto strip = [](const text_list& lines, bool blanks) {
            std::string s;
            for (std::string line : lines) {
                if (!line.empty() && line.back() == '-') line.pop_back();
                for (char c : line) {
                    if (!blanks || c != ' ') s += c;
                }
            }
            return s;
        };
        auto no_blanks = [](std::string s) {
            std::erase(s, ' ');
            return s;
        };
        const text_list t = title_lines(text, width);
        const text_list n = text_lines(text, width);
        // At most one line per character plus one, which shows that each call ended.
        ASSERT_LE(t.size(), text.size() + 1);
        ASSERT_LE(n.size(), text.size() + 1);
        for (const auto& line : t) ASSERT_LE(line.size(), w) << text;
        for (const auto& line : n) ASSERT_LE(line.size(), w) << text;
        // wrap_title may drop break blanks, so only the blank-free texts are compared; wrap_text
        // must give back the exact text.
        EXPECT_EQ(strip(t, true), no_blanks(text)) << text << " at " << width;
        EXPECT_EQ(strip(n, false), text) << text << " at " << width;
    }
}

TEST(CutPieces, LosslessPiecesForStoredTexts) {
    // cut_pieces never adds a hyphen; width 0 gives one character per piece, the blank included.
    const wrap_case cases[] = {
        {"abc def ghi", 4, {"abc ", "def ", "ghi"}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"abcd,efgh", 5, {"abcd,", "efgh"}},
        {"ab#cd", 10, {"ab#", "cd"}},
        {"", 5, {""}},
        {"a b", 0, {"a", " ", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(cut_pieces(c.text, c.width), c.expected) << c.text << " at " << c.width;

    std::mt19937 rng(11);
    // '-' is allowed in this alphabet because pieces are joined unchanged and no hyphen is added.
    const std::string alphabet = "abc- ,.#xyz";
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        const int len = std::uniform_int_distribution<int>(0, 200)(rng);
        for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
        const int width = std::uniform_int_distribution<int>(-1, 70)(rng);
        const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
        const auto pieces = cut_pieces(text, width);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string& p = pieces[i];
            ASSERT_LE(p.size(), w);
            if (i + 1 < pieces.size()) {
                // A piece ends after its first "#", else after its last
                // blank, else it is full.
                const auto hash = p.find('#');
                if (hash != std::string::npos) {
                    ASSERT_EQ(hash + 1, p.size()) << text;
                } else {
                    ASSERT_TRUE(p.back() == ' ' || (p.size() == w && p.find(' ') == std::string::npos)) << text;
                }
            }
            joined += p;
        }
        ASSERT_EQ(joined, text) << "width " << width;
    }
}

TEST(JoinWrap, JoinsWithNothingBetween) {
    // Pieces are joined with nothing between and then wrapped as by wrap_text: "abc " + "def" at
    // width 3 gives "abc", " ", "def". join_wrap keeps markup. join_wrap_markup converts after
    // joining, so a tag split across pieces ("<B>th" + "is</B>") is still removed, and <P> becomes
    // "##".
    EXPECT_EQ(join_wrap({"abc ", "def"}, 4), (text_list{"abc ", "def"}));
    EXPECT_EQ(join_wrap({"abc ", "def"}, 3), (text_list{"abc", " ", "def"}));
    EXPECT_EQ(join_wrap({"abc ", "def"}, 70), (text_list{"abc def"}));
    EXPECT_EQ(join_wrap({"ab", "c#d"}, 70), (text_list{"abc#", "d"}));
    EXPECT_EQ(join_wrap({"See <B>this</B>"}, 70), (text_list{"See <B>this</B>"}));
    EXPECT_TRUE(join_wrap({}, 70).empty());
    EXPECT_TRUE(join_wrap_markup({}, 70).empty());
    EXPECT_EQ(join_wrap_markup({"See <B>th", "is</B> now<P>Next"}, 70), (text_list{"See this now#", "#", "Next"}));
}

TEST(Markup, Conversions) {
    struct row {
        const char* text;
        const char* expected;
    };
    const row cases[] = {
        {"See <B>this</B> now", "See this now"},
        {"x<I>it</I>y and <b>b</b><i>i</i>", "xity and bi"},
        {"a<P>b", "a##b"},
        {"a<p>b", "a##b"},
        {"a<BR>b<br>c", "a#b#c"},
        {"<A HREF='http://x/y'>site</A> end", "(http://x/y) site end"},
        {"<a href=\"q\">t</a>", "(\"q\") t"},
        {"<a name>t</a>", "() t"},
        {"a</X>b", "ab"},
        {"a<U>b<B>c</B>", "a<U>b<B>c</B>"},
        {"a<B>b</B>c<U>d", "abc<U>d"},
        {"<B>a<BR>b", "ab"},
        {"1 < 2", "1 < 2"},
        {"a > b <P>c", "a > b ##c"},
        {"", ""},
        // A tag left open reaches to the end of the text.
        {"Start <B>bold", "Start bold"},
        {"open <B", "open <B"},
        {"text </B", "text "},
        {"<B>x</B", "x"},
        {"<A HREF='x'", "(x) "},
        {"<A HREF='x'>link", "(x) link"},
        {"<", "<"},
    };
    for (const auto& c : cases) EXPECT_EQ(markup_to_text(c.text), c.expected) << c.text;
}

// Two variables with values "A1", "A2" and "B1", "B2"; first_heading 1 makes A the stub and B the
// heading.
zt_table noted_table() {
    zt_table t = new_table();
    for (const char* name : {"A", "B"}) {
        zt_variable v;
        v.name = name;
        for (int i = 0; i < 2; ++i) {
            zt_value val;
            val.text = std::string(name) + std::to_string(i + 1);
            v.values.push_back(val);
        }
        t.variables.push_back(std::move(v));
    }
    t.first_heading = 1;
    count_values(t);
    return t;
}

TEST(ReflowNotes, WidthsPerList) {
    // The input lists are pieces joined with nothing between, so "three " + "four" reads "three
    // four".
    const text_list text = {"one two three ", "four five six seven eight nine ten"};
    const text_list at20 = {"one two three four ", "five six seven ", "eight nine ten"};
    // The lists that wrap narrower than the note lists at the same width.
    const text_list at10 = {"one two ", "three ", "four five ", "six seven ", "eight ", "nine ten"};
    zt_table t = noted_table();
    t.notex = t.note = text;
    t.variables[0].notex = t.variables[1].note = text;
    t.variables[1].values[1].valuenotex = t.variables[0].values[0].valuenote = text;
    t.source = t.database = text;
    contents_info second;
    t.contents_list.push_back(second);
    for (auto& info : t.contents_list) info.contact = info.reference_period = info.base_period = text;
    // info is filled only to check that re-flowing leaves it alone.
    t.info = text;  // not a note list
    // Markup in a note list is converted while it is re-flowed.
    t.variables[0].values[1].valuenotex = {"See <B>this</B> now"};

    reflow_notes(t, 20);
    for (const text_list* l : {&t.notex, &t.note, &t.variables[0].notex, &t.variables[1].note,
                               &t.variables[1].values[1].valuenotex, &t.variables[0].values[0].valuenote,
                               &t.contents_list[0].contact, &t.contents_list[0].reference_period}) {
        EXPECT_EQ(*l, at20);
    }
    for (const text_list* l : {&t.source, &t.database, &t.contents_list[0].base_period}) EXPECT_EQ(*l, at10);
    // Without CONTVARIABLE only the first contents record is re-flowed.
    EXPECT_EQ(t.contents_list[1].contact, text);
    EXPECT_EQ(t.info, text);
    EXPECT_EQ(t.variables[0].values[1].valuenotex, (text_list{"See this now"}));
    EXPECT_TRUE(t.variables[0].values[1].valuenote.empty());  // no lines: stays empty

    // Once contents_variable names a variable, the later contents records are re-flowed too.
    t.contents_variable = "B";
    reflow_notes(t, 20);
    EXPECT_EQ(t.contents_list[1].contact, at20);
    EXPECT_EQ(t.contents_list[1].base_period, at10);

    // Below 11 the narrow lists take one character a line.
    zt_table n = noted_table();
    n.source = {"ab"};
    n.notex = {"ab cd"};
    reflow_notes(n, 4);
    EXPECT_EQ(n.source, (text_list{"a", "b"}));
    EXPECT_EQ(n.notex, (text_list{"ab ", "cd"}));
}

// The pieces are joined and wrapped with no markup conversion, so the tags and <P> stay in the
// text.
TEST(ReflowNotes, PlainKeepsMarkup) {
    zt_table t = noted_table();
    t.notex = {"See <B>this</B> ", "now"};
    t.source = {"x<P>y"};
    reflow_notes_plain(t, 1000);
    EXPECT_EQ(t.notex, (text_list{"See <B>this</B> now"}));
    EXPECT_EQ(t.source, (text_list{"x<P>y"}));
}

TEST(HasNotes, EveryNoteSource) {
    // Each setter fills a single note source; each one alone must make has_notes return 1.
    std::vector<void (*)(zt_table&)> setters = {
        [](zt_table& t) { t.note = {"x"}; },
        [](zt_table& t) { t.notex = {"x"}; },
        [](zt_table& t) { t.variables[1].note = {"x"}; },
        [](zt_table& t) { t.variables[0].notex = {"x"}; },
        [](zt_table& t) { t.variables[1].values[1].valuenote = {"x"}; },
        [](zt_table& t) { t.variables[0].values[0].valuenotex = {"x"}; },
        [](zt_table& t) { t.source = {"x"}; },
        [](zt_table& t) { t.database = {"x"}; },
        [](zt_table& t) { t.contents_list[0].contact = {"x"}; },
        [](zt_table& t) { t.contents_list[0].last_updated = "20240101"; },
        [](zt_table& t) { t.contents_list[0].reference_period = {"x"}; },
        [](zt_table& t) { t.contents_list[0].base_period = {"x"}; },
    };
    for (std::size_t i = 0; i < setters.size(); ++i) {
        zt_table t = noted_table();
        setters[i](t);
        EXPECT_EQ(has_notes(t), 1) << "source " << i;
    }
    zt_table t = noted_table();
    EXPECT_EQ(has_notes(t), 0);
    // info, cellnotex_texts and contents records after the first do not count as notes.
    t.info = {"x"};
    t.cellnotex_texts = {"x"};
    t.contents_list.push_back(contents_info{});
    t.contents_list[1].contact = {"x"};  // only the first record counts
    EXPECT_EQ(has_notes(t), 0);
    t.contents_list.clear();
    EXPECT_EQ(has_notes(t), 0);
}

// Only notex and valuenotex are written; note and valuenote are not. Each group gets a heading:
// the variable name plus ':' for a variable note, or the variable and then the value text for a
// value note. An empty line separates groups, and each '#' ends a line. The return is 99 when
// something was written, 0 when nothing mandatory exists (an empty file is still written), and 2
// for a path in a directory that does not exist.
TEST(WriteNotesFile, BytesWithCrLf) {
    const std::string dir = scratch_dir("notetext_notes");
    platform::profile_cache_clear();
    const std::string ini = fixture("titles/words.ini");

    zt_table t = noted_table();
    zt_variable contents;  // the nameless variable
    zt_value men;
    men.text = "men";
    contents.values.push_back(men);
    // The nameless variable is appended third, and count_values is run again so that its value is
    // counted.
    t.variables.push_back(contents);
    count_values(t);
    // "Table note #", "#", "second" give the lines "Table note ", an empty line and "second".
    t.notex = {"Table note #", "#", "second"};
    t.note = {"optional notes are not written"};
    t.variables[0].notex = {"Var note"};
    t.variables[2].notex = {"Nameless#"};
    t.variables[0].values[1].valuenotex = {"v1#", "v2"};
    t.variables[2].values[0].valuenotex = {"c"};
    t.variables[1].values[0].valuenote = {"not written"};
    EXPECT_EQ(write_notes_file(t, dir + "/n.txt", platform::side_ini(ini)), 99);
    EXPECT_EQ(read_bytes(dir + "/n.txt"),
              "Table note \r\n\r\nsecond\r\n"
              "\r\nA:\r\nVar note\r\n"
              "\r\nInnehall:\r\nNameless\r\n"
              "\r\nA:\r\nA2:\r\nv1\r\nv2\r\n"
              "\r\nInnehall:\r\nmen:\r\nc\r\n");

    // A first group heading has no empty line before it.
    zt_table v = noted_table();
    v.variables[1].values[0].valuenotex = {"only"};
    EXPECT_EQ(write_notes_file(v, dir + "/v.txt", platform::side_ini(ini)), 99);
    EXPECT_EQ(read_bytes(dir + "/v.txt"), "B:\r\nB1:\r\nonly\r\n");

    // Nothing mandatory: an empty file and 0.
    zt_table e = noted_table();
    e.note = {"optional"};
    EXPECT_EQ(write_notes_file(e, dir + "/e.txt", platform::side_ini(ini)), 0);
    EXPECT_EQ(read_bytes(dir + "/e.txt"), "");

    // The nameless variable without an INI label.
    zt_table s = noted_table();
    s.variables.push_back(contents);
    s.variables[2].notex = {"x"};
    // Without an INI label, the nameless variable's heading is "$$SORT:".
    EXPECT_EQ(write_notes_file(s, dir + "/s.txt", platform::side_ini(dir + "/none.ini")), 99);
    EXPECT_EQ(read_bytes(dir + "/s.txt"), "$$SORT:\r\nx\r\n");

    EXPECT_EQ(write_notes_file(t, dir + "/no/such/dir/n.txt", platform::side_ini(ini)), 2);
}

TEST(FreeTextList, Empties) {
    text_list l = {"a", "b"};
    // free_text_list returns 0 and leaves the list empty.
    EXPECT_EQ(free_text_list(l), 0);
    EXPECT_TRUE(l.empty());
}

}  // namespace
