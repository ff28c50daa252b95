// Text pages: the pages under every option that changes their form, byte
// for byte against expected pages; the layout functions on their own; the
// failures and the tables beyond the old layout limits; and the export
// through zenrun.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/zenrun.h"
#include "exports/text/text.h"
#include "exports/text/text_layout.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

const std::string dots = ".;..;...;....;.....;......;.......;-";

// The options of a plain page; the cases change what they test.
struct text_args : text_options {
    text_args() {
        rowlength = 80;
        pagelength = 40;
        decimalpoint = ".";
        symbols = dots;
        textfile = "*";
    }
};

int text_conv(const std::string& in, const std::string& out, const text_args& a) {
    return TextConv(in.c_str(), out.c_str(), a.rowlength, a.pagelength, a.marglength, a.oem,
                    a.decimalpoint.c_str(), a.symbols.c_str(), a.doublecolumn, a.completeinfo,
                    a.textfile.c_str(), a.rounding, a.noteplace, a.thousand);
}

std::string dir() {
    static std::string d = scratch_dir("text");
    return d;
}

// Pages that differ from their expected page are kept here for a look.
std::string keep_actual(const std::string& name, const std::string& bytes) {
    fs::path folder = fs::path(ZEN_BINARY_DIR) / "text-actual";
    fs::create_directories(folder);
    std::string path = (folder / name).string();
    write_bytes(path, bytes);
    return path;
}

void expect_page(const std::string& name, const std::string& actual) {
    const std::string path = fixture("text/" + name);
    if (!fs::exists(path)) {
        ADD_FAILURE() << "no expected page " << path << "; the written page is " << keep_actual(name, actual);
        return;
    }
    const std::string expected = read_bytes(path);
    EXPECT_TRUE(actual == expected) << name << " differs from its expected page; the written page is "
                                    << keep_actual(name, actual);
}

// A table file made for one test.
std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    const std::string path = dir() + "/" + name;
    write_bytes(path,
                "MATRIX=\"T\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                "UNITS=\"u\";DECIMALS=0;" +
                    statements + "DATA=\n" + data + ";\n");
    return path;
}

struct page_case {
    std::string name;  // the expected page under tests/fixtures/text
    std::string table;
    text_args args;
};

std::vector<page_case> page_cases() {
    std::vector<page_case> cases;
    auto add = [&cases](std::string name, std::string table, auto change) {
        text_args a;
        change(a);
        cases.push_back({std::move(name), std::move(table), a});
    };
    // All columns on one page; slot 2 from the table's DATASYMBOL2, slots 1
    // and 3 from the symbols string; a nil cell and "-" as symbols.
    add("wide.txt", "pages.zt", [](text_args& a) { a.symbols = "(dot);..;3dots;....;.....;......;.......;-"; });
    // One column a page and two row blocks: 1.1 to 1.4, then 2.1 to 2.4;
    // the upper stub label at the top of every page, the year over two
    // columns written again on the page of its second column.
    add("column-pages.txt", "pages.zt", [](text_args& a) {
        a.rowlength = 52;
        a.pagelength = 12;
        a.marglength = 2;
    });
    // rowlength equal to marglength: one continuous listing.
    add("continuous.txt", "pages.zt", [](text_args& a) {
        a.rowlength = 3;
        a.marglength = 3;
    });
    // Too narrow for the stub and a column: all columns, page numbers kept;
    // a margin beyond 30 writes 30 blanks.
    add("narrow.txt", "pages.zt", [](text_args& a) {
        a.rowlength = 60;
        a.marglength = 35;
    });
    // Decimal comma, "." between thousands, codes of every STUB variable.
    add("comma-codes.txt", "pages.zt", [](text_args& a) {
        a.rowlength = 90;
        a.marglength = 1;
        a.decimalpoint = ",";
        a.thousand = 2;
        a.doublecolumn = 1;
    });
    // "," between thousands, codes of the DOUBLECOLUMN=YES variable only.
    add("thousands-codes.txt", "pages.zt", [](text_args& a) {
        a.rowlength = 90;
        a.thousand = 3;
        a.doublecolumn = 2;
    });
    add("halves-even.txt", "halves.zt", [](text_args& a) { a.rowlength = 60; });
    add("halves-away.txt", "halves.zt", [](text_args& a) {
        a.rowlength = 60;
        a.rounding = 1;
    });
    // The table's ROUNDING=1 overrides the caller's 0.
    add("halves-away.txt", "halves-rounding.zt", [](text_args& a) { a.rowlength = 60; });
    // Markers after the numbers; the mandatory notes and CELLNOTEX.
    add("notes-1.txt", "notes.zt", [](text_args& a) {
        a.rowlength = 60;
        a.completeinfo = 1;
    });
    // Markers before the numbers; all notes and both listings.
    add("notes-2.txt", "notes.zt", [](text_args& a) {
        a.rowlength = 60;
        a.marglength = 2;
        a.completeinfo = 2;
        a.noteplace = 1;
    });
    // Markers alone; the footnote block with labels from the INI file.
    add("notes-3.txt", "notes.zt", [](text_args& a) {
        a.rowlength = 60;
        a.completeinfo = 3;
        a.noteplace = 2;
        a.textfile = fixture("text/labels.ini");
    });
    // A short page: the notes break onto new pages.
    add("notes-short.txt", "notes.zt", [](text_args& a) {
        a.rowlength = 60;
        a.pagelength = 14;
        a.completeinfo = 2;
    });
    // The footnote block per contents, with the default labels.
    add("contents-3.txt", "contents.zt", [](text_args& a) {
        a.rowlength = 60;
        a.completeinfo = 3;
    });
    add("parts.txt", "parts.zt", [](text_args& a) { a.rowlength = 60; });
    // OEM code page 850 with its capitals.
    add("oem.txt", "oem.zt", [](text_args& a) {
        a.rowlength = 60;
        a.oem = 1;
        a.completeinfo = 1;
    });
    return cases;
}

TEST(TextPages, MatchTheExpectedPages) {
    for (const page_case& c : page_cases()) {
        SCOPED_TRACE(c.name + " from " + c.table);
        const std::string out = dir() + "/" + c.name;
        ASSERT_EQ(text_conv(fixture("text/" + c.table), out, c.args), 0);
        expect_page(c.name, read_bytes(out));
    }
}

TEST(TextPages, OemCapitalsOfCodePage850) {
    struct capital_case {
        unsigned char small, capital;
    };
    const std::vector<capital_case> cases = {
        {'a', 'A'},   {'z', 'Z'},   {0x86, 0x8F}, {0x84, 0x8E}, {0x94, 0x99}, {0x91, 0x92},
        {0x9B, 0x9D}, {0xA0, 0xB5}, {0xD0, 0xD1}, {0x82, 0x90}, {0xA1, 0xD6}, {0xA2, 0xE0},
        {0xA3, 0xE9}, {0xEC, 0xED}, {0xE7, 0xE8}, {'A', 'A'},   {'1', '1'},   {0x8F, 0x8F},
    };
    for (const capital_case& c : cases) EXPECT_EQ(oem_capital(c.small), c.capital) << int(c.small);

    // The page holds the OEM bytes: "ålder" capitalised is 0x8F "lder".
    const std::string page = read_bytes(fixture("text/oem.txt"));
    EXPECT_NE(page.find("\x8F" "ttio \x86r"), std::string::npos);
    EXPECT_NE(page.find("\x8E" "ldre"), std::string::npos);
    EXPECT_EQ(page.find('\xE5'), std::string::npos) << "no ANSI byte is left";
}

TEST(TextLayout, SplitWords) {
    struct split_case {
        std::string text;
        int width;
        std::vector<std::string> lines;
        int longest;
    };
    const std::vector<split_case> cases = {
        {"", 5, {""}, 0},
        {"abc", 5, {"abc"}, 3},
        // The blank stays with its line and counts in its length.
        {"abcde fgh", 5, {"abcde ", "fgh"}, 6},
        {"ab cd ef", 5, {"ab cd ", "ef"}, 6},
        // A word too long for a line of its own is cut at the width.
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}, 4},
        {"ab cdefghij", 5, {"ab ", "cdefg", "hij"}, 5},
        {"a b", 1, {"a ", "b"}, 2},
        // A width below 1 is taken as 1.
        {"ab", 0, {"a", "b"}, 1},
    };
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.text);
        int longest = -1;
        std::vector<std::size_t> ends;
        ASSERT_EQ(split_words(c.text, c.width, longest, ends), static_cast<int>(c.lines.size()));
        std::vector<std::string> lines;
        std::size_t from = 0;
        for (std::size_t e : ends) {
            lines.push_back(c.text.substr(from, e - from));
            from = e;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(longest, c.longest);
    }
}

TEST(TextPages, CellsThatPrintAsSymbolsOrVeryLong) {
    // The sum marker is written with the sum slot, which takes no room of
    // its column; 1e300 is written with all its digits.
    const std::string in = table_file("huge.zt", "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\";"
                                                 "VALUES(\"c\")=\"x\",\"y\",\"z\",\"w\";",
                                      "\".......\" \".......\" \".......\" 1e300");
    const std::string out = dir() + "/huge.txt";
    text_args a;
    a.symbols = "s1;s2;s3;s4;s5;s6;sum;nil";
    ASSERT_EQ(text_conv(in, out, a), 0);
    const std::string page = read_bytes(out);
    EXPECT_NE(page.find("\r\nA" + std::string(300, ' ') + "sum" + std::string(299, ' ') + "sum" +
                        std::string(299, ' ') + "sum 1"),
              std::string::npos)
        << page;
}

// The data lines of a page as a reader splits them on blanks: python
// prints the words of every line that starts with one of the row labels.
constexpr const char* split_script = R"(import sys
page = open(sys.argv[1], encoding='latin-1', newline='').read()
labels = set(sys.argv[2:])
for line in page.replace('\f', '\r\n').split('\r\n'):
    words = line.split()
    if words and words[0] in labels:
        print('\t'.join(words))
)";

struct split_case {
    std::string name;
    std::string statements;    // after STUB="r";HEADING="c";VALUES("r")="a","b";
    std::string data;          // the cells, row after row
    std::vector<std::vector<std::string>> cells;  // per row, as written
    std::vector<int> shown;    // per row and column, the decimals a cell shows
    std::int64_t column;       // the column width; 0: not checked
    text_args args;
};

TEST(TextPages, EveryCellStandsApartAsItIsWritten) {
    const std::string head = "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\",\"z\";";
    std::vector<split_case> cases;
    auto add = [&](split_case c, auto change) {
        c.args.rowlength = 200;
        change(c.args);
        cases.push_back(std::move(c));
    };
    auto none = [](text_args&) {};
    // The widest cells are negative: digits alone made the column as wide
    // as "-1000000000000", which then touched the 5 before it. The column
    // is one wider than that cell.
    add({"negatives", "", "5 -5 -7 5 -1000000000000 -0.4",
         {{"5", "-5", "-7"}, {"5", "-1000000000000", "-0"}}, {0, 0, 0, 0, 0, 0}, 15, {}}, none);
    // Decimals from PRECISION, of a column and of a row: -9.125 is as wide
    // as the field of three decimals.
    add({"precision", "DECIMALS=1;PRECISION(\"c\",\"y\")=3;PRECISION(\"r\",\"b\")=2;",
         "1.5 -9.125 2.5 -0.5 3.25 -7.75",
         {{"1.5", "-9.125", "2.5"}, {"-0.50", "3.250", "-7.75"}}, {1, 3, 1, 2, 3, 2}, 7, {}}, none);
    // Separators: more groups than the field has room for, of a negative
    // and of a positive number.
    add({"thousands", "", "-1234567890123 5 1234567890123456 -1 12 -123",
         {{"-1,234,567,890,123", "5", "1,234,567,890,123,456"}, {"-1", "12", "-123"}}, {0, 0, 0, 0, 0, 0}, 22, {}},
        [](text_args& a) { a.thousand = 3; });
    add({"thousands-comma", "DECIMALS=2;", "-1234567890123.5 1 2 3 4 5",
         {{"-1.234.567.890.123,50", "1,00", "2,00"}, {"3,00", "4,00", "5,00"}}, {2, 2, 2, 2, 2, 2}, 22, {}},
        [](text_args& a) {
            a.thousand = 2;
            a.decimalpoint = ",";
        });
    // A symbol longer than the digits, with the blanks of its decimals.
    add({"symbols", "DECIMALS=1;", "5 \".\" 7 \"-\" 1 2",
         {{"5.0", "missing", "7.0"}, {"nil", "1.0", "2.0"}}, {1, 1, 1, 1, 1, 1}, 10, {}},
        [](text_args& a) { a.symbols = "missing;..;...;....;.....;......;.......;nil"; });
    // A data-note marker longer than its room after the number.
    add({"markers", "CODES(\"c\")=\"X\",\"Y\",\"Z\";DATANOTECELL(\"*\",\"Y\")=\"(note)\";", "5 -5 -7 1 2 3",
         {{"5", "-5(note)", "-7"}, {"1", "2(note)", "3"}}, {0, 0, 0, 0, 0, 0}, 0, {}}, none);
    // Pages that never touched keep their layout: the column is the
    // digits of 12.5 with a decimal and a blank.
    add({"apart", "DECIMALS=1;", "5 -5 12.5 -1 0 1",
         {{"5.0", "-5.0", "12.5"}, {"-1.0", "0.0", "1.0"}}, {1, 1, 1, 1, 1, 1}, 5, {}}, none);

    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's DECIMALS stands in place of the usual 0.
        const std::string in = dir() + "/" + c.name + "-split.zt";
        std::string table = read_bytes(table_file(c.name + "-split.zt", head + c.statements, c.data));
        if (c.statements.find("DECIMALS=") != std::string::npos) {
            table.replace(table.find("DECIMALS=0;"), 11, "");
        }
        write_bytes(in, table);
        const std::string out = dir() + "/" + c.name + "-split.txt";
        ASSERT_EQ(text_conv(in, out, c.args), 0);
        std::string printed;
        ASSERT_EQ(testing_support::run_python("text_split", split_script, testing_support::quoted(out) + " A B", printed),
                  0)
            << printed;
        const std::vector<std::string> lines = testing_support::split_on(printed, '\n');
        ASSERT_GE(lines.size(), 2u) << printed;
        const std::vector<std::string> source = testing_support::split_on(c.data, ' ');
        for (std::size_t r = 0; r < 2; ++r) {
            std::vector<std::string> words = testing_support::split_on(lines[r], '\t');
            // Cells that touch are one word to a reader.
            if (words.size() != 4u) {
                ADD_FAILURE() << "the words of a row: " << lines[r];
                continue;
            }
            EXPECT_EQ(words[0], r == 0 ? "A" : "B");
            words.erase(words.begin());
            EXPECT_EQ(words, c.cells[r]);
            for (std::size_t k = 0; k < words.size(); ++k) {
                // A number read back is its source cell at the decimals it shows.
                const std::string& cell = source[r * 3 + k];
                if (cell.front() == '"') continue;
                std::string number;
                for (char ch : words[k]) {
                    if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-') number += ch;
                    if (ch == (c.args.decimalpoint == "," ? ',' : '.')) number += '.';
                    if (ch == '(') break;
                }
                const int shown = c.shown[r * 3 + k];
                const std::size_t point = number.find('.');
                EXPECT_EQ(point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1), shown) << words[k];
                EXPECT_NEAR(std::stod(number), std::stod(cell), 0.5 * std::pow(10.0, -shown) + 1e-9) << words[k];
            }
        }
        if (c.column == 0) continue;
        // Each cell right-aligned in its column after the stub of "A" and
        // one blank; a symbol stands where the integer digits stand.
        const std::string page = read_bytes(out);
        for (std::size_t r = 0; r < 2; ++r) {
            std::string line = r == 0 ? "A " : "B ";
            for (std::size_t k = 0; k < 3; ++k) {
                std::string text = c.cells[r][k];
                const bool symbol = source[r * 3 + k].front() == '"';
                const int shown = c.shown[r * 3 + k];
                if (symbol && shown > 0) text += std::string(static_cast<std::size_t>(shown + 1), ' ');
                line += std::string(static_cast<std::size_t>(c.column) - text.size(), ' ') + text;
            }
            const std::size_t at = page.find("\r\n" + line);
            if (at == std::string::npos) {
                ADD_FAILURE() << "no line " << line << "\n" << page;
                continue;
            }
            const char after = page[at + 2 + line.size()];
            EXPECT_TRUE(after == '\r' || after == '\f') << page;
        }
    }
}

TEST(TextPages, TablesBeyondTheOldLayoutLimits) {
    // 21 STUB variables and a heading variable of 50 values on pages of one
    // column: 22 variables, 21 stub levels (the labels of the deepest ones
    // a character wide) and 50 column pages.
    std::string statements = "STUB=";
    std::string values;
    for (int v = 1; v <= 21; ++v) {
        statements += (v > 1 ? ",\"s" : "\"s") + std::to_string(v) + "\"";
        values += "VALUES(\"s" + std::to_string(v) + "\")=\"ab\"" + (v == 21 ? ",\"cd\";" : ";");
    }
    statements += ";HEADING=\"h\";" + values + "VALUES(\"h\")=";
    for (int k = 1; k <= 50; ++k) statements += (k > 1 ? ",\"" : "\"") + std::to_string(k) + "\"";
    statements += ";";
    std::string data;
    for (int i = 0; i < 100; ++i) data += std::to_string(i % 10) + " ";
    const std::string in = table_file("deep.zt", statements, data);
    const std::string out = dir() + "/deep.txt";
    text_args a;
    a.rowlength = 46;
    ASSERT_EQ(text_conv(in, out, a), 0);
    const std::string page = read_bytes(out);
    EXPECT_NE(page.find(" 1.50\r\n"), std::string::npos);
    EXPECT_EQ(page.find(" 1.51\r\n"), std::string::npos);
    // Level 20 at width 1: "C", then "d" on a line of its own, the cell at
    // the stub width of 42.
    EXPECT_NE(page.find("\r\n" + std::string(40, ' ') + "C\r\nd" + std::string(41, ' ') + "  9\f"),
              std::string::npos);
}

// Found by fuzzing: a row length of nine digits wrote that many blanks
// before the page number of every page. A page line holds at most 32767
// characters.
TEST(TextPages, HugeRowLengthStaysBounded) {
    const std::string in = table_file("wide_row.zt", "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";"
                                                     "VALUES(\"c\")=\"x\";",
                                      "1 2");
    const std::string out = dir() + "/wide_row.txt";
    text_args a;
    a.rowlength = 149999999;
    a.pagelength = 20;
    ASSERT_EQ(text_conv(in, out, a), 0);
    const std::string page = read_bytes(out);
    EXPECT_LT(page.size(), 3u * 32767u);
    EXPECT_NE(page.find(std::string(32767 - 14, ' ') + "1.1\r\n"), std::string::npos);
}

TEST(TextPages, TheNamelessVariableInTheNotes) {
    const std::string in = table_file("nameless.zt",
                                      "STUB=\"$$SORT\";HEADING=\"c\";VALUES(\"$$SORT\")=\"men\",\"women\";"
                                      "VALUES(\"c\")=\"x\";NOTEX(\"$$SORT\")=\"About the rows.\";"
                                      "CELLNOTEX(\"men\",\"*\")=\"Men only.\";",
                                      "1 2");
    const std::string out = dir() + "/nameless.txt";
    text_args a;
    a.completeinfo = 1;
    a.textfile = fixture("text/labels.ini");
    ASSERT_EQ(text_conv(in, out, a), 0);
    const std::string page = read_bytes(out);
    EXPECT_NE(page.find("\r\n\r\ncontents:\r\nAbout the rows.\r\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\r\ncontents: \t\r\nmen: \tMen only.\r\n\t\r\n"), std::string::npos) << page;
}

TEST(TextPages, FailuresAndTheirOutput) {
    const std::string good = fixture("text/pages.zt");
    const std::string out = dir() + "/failures.txt";

    // Input missing; output that cannot be created.
    platform::remove_file(out);
    EXPECT_EQ(text_conv(dir() + "/missing.zt", out, {}), 2);
    EXPECT_FALSE(platform::file_exists(out));
    EXPECT_EQ(text_conv(good, dir() + "/no/such/folder/x.txt", {}), 2);
    EXPECT_EQ(TextConv(nullptr, out.c_str(), 80, 40, 0, 0, ".", "", 0, 0, "*", 0, 0, 0), 2);
    // An output that cannot take the pages (a full disk) is no success.
    EXPECT_EQ(text_conv(good, "/dev/full", {}), 2);

    // A head taller than the page (3 page-number lines, 2 title lines, an
    // empty line, 2 heading lines and the line below them: 9) leaves no
    // room for rows: 7, and no page is left behind.
    text_args a;
    a.pagelength = 9;
    EXPECT_EQ(text_conv(good, out, a), 7);
    EXPECT_FALSE(platform::file_exists(out));
    a.pagelength = 10;
    EXPECT_EQ(text_conv(good, out, a), 0);
    a.pagelength = 0;
    EXPECT_EQ(text_conv(good, out, a), 7);

    // Notes on a page of a few characters still end.
    a.pagelength = 40;
    a.rowlength = 8;
    a.completeinfo = 3;
    EXPECT_EQ(text_conv(fixture("text/notes.zt"), out, a), 0);
    EXPECT_NE(read_bytes(out).find("Refkod\tTX03"), std::string::npos);
}

// A regular input is read twice (the widths, then the pages); a FIFO,
// which cannot go back, is held in memory: the pages are the same either
// way, whether a block's rows serve further column pages or every column
// fits one page. A block that ends early or holds a NUL fails on either
// road with the loader's code, and no page is left.
TEST(TextPages, FromAFileOrAFifo) {
    for (const char* name : {"column-pages.txt", "continuous.txt"}) {
        SCOPED_TRACE(name);
        const page_case* c = nullptr;
        const std::vector<page_case> cases = page_cases();
        for (const page_case& p : cases)
            if (p.name == name) c = &p;
        ASSERT_NE(c, nullptr);
        const std::string fifo = dir() + "/pages.fifo";
        platform::remove_file(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string table = read_bytes(fixture("text/" + c->table));
        // Held open for reading and writing, the FIFO keeps what is written
        // until the export has read it all, and then ends as the writer
        // closes it.
        const int fd = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        std::thread writer([&] {
            for (std::size_t done = 0; done < table.size();) {
                const ssize_t n = ::write(fd, table.data() + done, table.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            for (int left = 1, waits = 0; ::ioctl(fd, FIONREAD, &left) == 0 && left > 0 && waits < 20000; ++waits) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(fd);
        });
        const std::string out = dir() + "/from-fifo.txt";
        const int code = text_conv(fifo, out, c->args);
        writer.join();
        ASSERT_EQ(code, 0);
        EXPECT_EQ(read_bytes(out), read_bytes(fixture("text/" + c->name)));
    }
    const std::string head = "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";
    struct broken_case {
        const char* name;
        std::string data;
        int code;
    };
    const broken_case broken[] = {
        {"a block that ends early", "1 2 3", 100},
        {"a NUL in a cell", std::string("1 2 3") + '\0' + " 4", 180},
        {"a cell that is no finite number", "1 2 -INF 4", 190},
    };
    for (const broken_case& b : broken) {
        SCOPED_TRACE(b.name);
        const std::string out = dir() + "/broken.txt";
        platform::remove_file(out);
        EXPECT_EQ(text_conv(table_file("broken.zt", head, b.data), out, {}), b.code);
        EXPECT_FALSE(platform::file_exists(out));
    }
}

TEST(TextPages, ZenrunRunsTheTextFunction) {
    const std::string d = scratch_dir("text_zenrun");
    const std::string status = d + "/status.txt";
    write_bytes(d + "/pages.zt", read_bytes(fixture("text/pages.zt")));
    auto query = [&](const std::string& infile, const std::string& name) {
        const std::string path = d + "/" + name;
        write_bytes(path, "[Files]\r\nInfile=" + d + "/" + infile + "\r\nOutfile=" + d +
                              "/pages.txt\r\nErrorfile=" + status +
                              "\r\n[Query]\r\nFunction=text\r\n[Data]\r\nrowlength=80\r\npagelength=40\r\n"
                              "Symbol1=(dot)\r\nSymbol3=3dots\r\n");
        return path;
    };
    const std::string ok = query("pages.zt", "ok.ini");
    const std::string missing = query("missing.zt", "missing.ini");

    EXPECT_EQ(run_query(ok), 0);
    EXPECT_EQ(read_bytes(status), "text ended OK ");
    expect_page("wide.txt", read_bytes(d + "/pages.txt"));
    EXPECT_EQ(run_query(missing), 2);
    EXPECT_EQ(read_bytes(status), "Error from text: 2");

    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    std::string output;
    platform::remove_file(d + "/pages.txt");
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + ok + "'", output), 0);
    EXPECT_EQ(read_bytes(status), "text ended OK ");
    expect_page("wide.txt", read_bytes(d + "/pages.txt"));
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + missing + "'", output), 2);
    EXPECT_EQ(read_bytes(status), "Error from text: 2");
    EXPECT_EQ(output, "");
}

TEST(TextPages, TheExampleQuery) {
    const std::string d = scratch_dir("text_example");
    for (const char* name : {"population.zt", "text-page.ini"}) {
        write_bytes(d + "/" + name, read_bytes(testing_support::example(name)));
    }
    const fs::path here = fs::current_path();
    fs::current_path(d);
    const int code = run_query("text-page.ini");
    fs::current_path(here);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_bytes(d + "/population.status"), "text ended OK ");
    const std::string page = read_bytes(d + "/population.txt");
    EXPECT_NE(page.find("Population by region, sex and year\r\n"), std::string::npos);
    EXPECT_NE(page.find("Lastupdated\t2024-02-15 09:00\r\n"), std::string::npos);
}

}  // namespace
