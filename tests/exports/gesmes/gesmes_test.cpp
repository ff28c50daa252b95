// The GESMES/TS message read back by npm's EDIFACT reader: its segments
// and components against the table's texts, keys and cells; the segment
// count; the release of the table's texts; the checks that leave no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "exports/gesmes/edifact.h"
#include "exports/gesmes/gesmes.h"
#include "platform/clock.h"
#include "platform/globalmem.h"
#include "platform/stream.h"
#include "support/edifact_readers.h"
#include "support/test_support.h"

namespace {

using edifact_readers::segment;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

using components = std::vector<std::string>;
using elements = std::vector<components>;

// Held by the fixed clock in message_of, so the stamps the message takes from the clock, in UNB
// and in the preparation DTM, come out the same on every run.
const platform::local_time fixed_time{2024, 3, 5, 7, 9, 41};

// region (codes XZ, SE) x sex (X, Y) by year 2001-2003, in ANSI; `notes`
// goes before DATA.
std::string series_table(const std::string& notes, const std::string& data) {
    // Two regions by two sexes by three years: four stub rows of three cells, twelve in all,
    // region outermost; notes holds any keywords placed before DATA.
    return "CHARSET=\"ANSI\";\nMATRIX=\"GS01\";\nSUBJECT-AREA=\"S\";\nSUBJECT-CODE=\"S\";\nTITLE=\"A+B\";\n"
           "CONTENTS=\"Output\";\nUNITS=\"u\";\nDECIMALS=1;\nSTUB=\"region\",\"sex\";\nHEADING=\"year\";\n"
           "VALUES(\"region\")=\"North\",\"South\";\nCODES(\"region\")=\"XZ\",\"SE\";\n"
           "VALUES(\"sex\")=\"men\",\"women\";\nCODES(\"sex\")=\"X\",\"Y\";\n"
           "VALUES(\"year\")=\"2001\",\"2002\",\"2003\";\nTIMEVAL(\"year\")=TLIST(A1,\"2001\"-\"2003\");\n" +
           notes + "DATA=\n" + data + ";\n";
}

// The twelve cells in row order. The quoted "." and ".." read back as "-" with status M and L; the
// quoted "-" reads back as a value that %.1f prints as 0.0, with the caller's status.
const std::string cells12 = "1.5 -2 \".\" \"..\" 3 \"-\" 5 6 7.25 8 9 10";

// Gives every caller text a short distinct value so each can be found in the message; tests change
// include, keys1 and others where they need to.
gesmes_options options(const std::string& in, const std::string& out) {
    gesmes_options o;
    o.in = in;
    o.out = out;
    o.sender = "SND";
    o.receiver = "RCV";
    o.interchange = "IC1";
    o.message_ref = "MR1";
    o.dsn = "DS1";
    o.datastruct = "STR";
    o.conf = "F";
    o.obs_status = "A";
    o.include = "A";
    o.code_list_org = "ORG";
    o.arr_var = 1;
    o.keys1 = "Q";
    o.contact_name = "Ann";
    o.contact_email = "ann@example.org";
    return o;
}

// The segments read back from a message written with o.
std::vector<segment> message_of(const gesmes_options& o) {
    // The clock is fixed only while this scope lives, which covers the whole of gesmes_message; a
    // nonzero result is recorded but the file is still read, so the list may come back empty.
    platform::fixed_clock clock(fixed_time);
    EXPECT_EQ(gesmes_message(o), 0);
    return edifact_readers::read(o.out);
}

// The pointers point into all and stay valid only while it lives.
std::vector<const segment*> named(const std::vector<segment>& all, const std::string& name) {
    std::vector<const segment*> found;
    for (const segment& s : all) {
        if (s.name == name) found.push_back(&s);
    }
    return found;
}

// The segments from UNH to UNT, both counted.
int segments_of_message(const std::vector<segment>& all) {
    // Indexes of the last UNH and the last UNT; the count includes both ends, as UNT's first
    // element must.
    int first = -1, last = -1;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name == "UNH") first = static_cast<int>(i);
        if (all[i].name == "UNT") last = static_cast<int>(i);
    }
    return last - first + 1;
}

// The notes text of a series of FTX segments after an IDE+Z11 naming `id`.
std::vector<std::string> text_after(const std::vector<segment>& all, const std::string& id, std::size_t nth = 0) {
    // Only the nth IDE whose second element starts with id counts; from it, the fourth element's
    // components of each FTX directly after are gathered, stopping at the first other segment.
    std::vector<std::string> parts;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name != "IDE" || all[i].elements.size() < 2 || all[i].elements[1][0] != id) continue;
        if (seen++ != nth) continue;
        for (std::size_t j = i + 1; j < all.size() && all[j].name == "FTX"; ++j) {
            for (const std::string& c : all[j].elements.at(3)) parts.push_back(c);
        }
    }
    return parts;
}

// One decimal, as the table's DECIMALS=1 gives the written values.
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

TEST(Gesmes, MessageReadBack) {
    const std::string dir = scratch_dir("gesmes_message");
    const std::string codes = dir + "/codes.ini";
    // XZ is North's code: the series look up the code, the value notes the
    // text.
    write_bytes(codes, "[region]\nXZ=XE1\nNorth=NO1\n");
    const std::string in = dir + "/t.zt";
    // The reference period holds the four service characters, which must come back unchanged after
    // release.
    write_bytes(in, series_table("REFPERIOD=\"1:2+3'?\";\nNOTE=\"A \x93quoted\x94 note\";\n"
                                 "VALUENOTE(\"region\",\"North\")=\"North note\";\n"
                                 "VALUENOTE(\"region\",\"South\")=\"South note\";\n"
                                 "CELLNOTE(\"North\",\"*\",\"*\")=\"Cell note\";\n",
                                 cells12));
    gesmes_options o = options(in, dir + "/t.gsm");
    o.code_file = codes;
    const std::vector<segment> s = message_of(o);
    ASSERT_FALSE(s.empty());

    EXPECT_EQ(s.front().name, "UNB");
    // UNB: syntax UNOC version 3, sender, receiver, the clock's date and time, the interchange
    // reference, an empty element and the application reference.
    EXPECT_EQ(s.front().elements, (elements{{"UNOC", "3"}, {"SND"}, {"RCV"}, {"240305", "0709"}, {"IC1"}, {""},
                                            {"GESMES/TS"}}));
    const std::vector<std::string> head = {"UNB", "UNH", "BGM", "NAD", "NAD", "NAD", "IDE", "CTA", "COM",
                                           "DSI", "STS", "DTM", "DTM", "IDE", "GIS", "GIS", "ARR"};
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(s[i].name, head[i]) << i;
    EXPECT_EQ(s[1].elements, (elements{{"MR1"}, {"GESMES", "2", "1", "E6"}}));
    EXPECT_EQ(s[2].elements, (elements{{"74"}}));
    EXPECT_EQ(s[3].elements, (elements{{"Z02"}, {"ORG"}}));
    EXPECT_EQ(s[7].elements, (elements{{"CC"}, {"", "Ann"}}));
    EXPECT_EQ(s[8].elements, (elements{{"ann@example.org", "EM"}}));
    // DTM 242 holds the clock's time in format 203; DTM Z02 joins the TLIST's first and last
    // periods in format 702.
    EXPECT_EQ(s[11].elements, (elements{{"242", "202403050709", "203"}}));
    EXPECT_EQ(s[12].elements, (elements{{"Z02", "20012003", "702"}}));

    // One series a stub combination: its keys (the CodeFile's for XZ), the
    // periods and three components an observation.
    const std::vector<std::vector<std::string>> keys = {{"XE1", "X"}, {"XE1", "Y"}, {"SE", "X"}, {"SE", "Y"}};
    // Each observation is value, obs_status and conf; row 0's third cell is "." and row 1's first
    // is "..", hence "-" with M and with L.
    const std::vector<std::vector<components>> observations = {
        {{number(1.5), "A", "F"}, {number(-2), "A", "F"}, {"-", "M", "F"}},
        {{"-", "L", "F"}, {number(3), "A", "F"}, {number(9.999999999999999e-27), "A", "F"}},
        {{number(5), "A", "F"}, {number(6), "A", "F"}, {number(7.25), "A", "F"}},
        {{number(8), "A", "F"}, {number(9), "A", "F"}, {number(10), "A", "F"}},
    };
    const auto series = named(s, "ARR");
    ASSERT_GE(series.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const segment& arr = *series[r];
        ASSERT_EQ(arr.elements.size(), 4u);
        EXPECT_EQ(arr.elements[0], components{""});
        // The first data element opens with keys1, the two stub keys, the period range and its
        // format, then the first observation's three components; the other two observations take
        // an element each.
        components first = {"Q", keys[r][0], keys[r][1], "20012003", "702"};
        for (const std::string& c : observations[r][0]) first.push_back(c);
        EXPECT_EQ(arr.elements[1], first);
        EXPECT_EQ(arr.elements[2], observations[r][1]);
        EXPECT_EQ(arr.elements[3], observations[r][2]);
    }

    // The attributes: the title and the reference period read back as the
    // table holds them; the typographic quotes as '"'.
    EXPECT_EQ(text_after(s, "TITLE"), std::vector<std::string>{"A+B"});
    EXPECT_EQ(text_after(s, "REF_PERIOD"), std::vector<std::string>{"1:2+3'?"});
    EXPECT_EQ(text_after(s, "FOOTNOTE", 0), std::vector<std::string>{"A \"quoted\" note"});
    // A value note keyed by the CodeFile's entry for its text, or by its
    // text when there is none (South, whose code SE has no entry either); a
    // cell note by its value's code, without the CodeFile.
    const std::string bytes = read_bytes(o.out);
    // Both value notes sit on REL+Z01+4 with a key whose other components are empty; the cell
    // note, set on North for every sex and year, is keyed by keys1 and North's own code XZ, not
    // the CodeFile's XE1.
    EXPECT_NE(bytes.find("REL+Z01+4'\r\nARR+1+::NO1:'\r\nIDE+Z11+FOOTNOTE'\r\nFTX+ACM+++North note'"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("REL+Z01+4'\r\nARR+1+::South:'\r\nIDE+Z11+FOOTNOTE'\r\nFTX+ACM+++South note'"),
              std::string::npos);
    EXPECT_NE(bytes.find("REL+Z01+4'\r\nARR+1+Q:XZ'\r\nIDE+Z11+FOOTNOTE'\r\nFTX+ACM+++Cell note'"), std::string::npos);
    // The same keys as the reader takes them.
    std::vector<components> note_keys;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // A note's key is the ARR right after a REL whose second element is 4; the series' ARR
        // segments have no such REL before them.
        if (s[i].name == "ARR" && s[i - 1].name == "REL" && s[i - 1].elements.at(1) == components{"4"}) {
            note_keys.push_back(s[i].elements.at(1));
        }
    }
    EXPECT_EQ(note_keys, (std::vector<components>{{"", "", "NO1", ""}, {"", "", "South", ""}, {"Q", "XZ"}}));

    const segment& unt = *named(s, "UNT").at(0);
    // UNT counts the segments from UNH to UNT and repeats the message reference; UNZ counts one
    // message and repeats the interchange reference.
    EXPECT_EQ(unt.elements, (elements{{std::to_string(segments_of_message(s))}, {"MR1"}}));
    EXPECT_EQ(s.back().name, "UNZ");
    EXPECT_EQ(s.back().elements, (elements{{"1"}, {"IC1"}}));
    // The file opens with the service string advice; each segment ends in ' followed by CRLF.
    EXPECT_EQ(bytes.substr(0, 11), "UNA:+.? '\r\n");
}

// Long notes: parts of at most 70 characters split by ':', a new FTX past
// 350 characters, every FTX counted.
TEST(Gesmes, LongNotesSplitIntoPartsAndSegments) {
    const std::string dir = scratch_dir("gesmes_ftx");
    std::string words, long_text;
    for (int i = 0; i < 9; ++i) words += "abcdefghi ";
    // words is nine 10-character pieces, 90 characters; long_text is 42 pieces of 9 characters,
    // 378, cut at 126 and 252 into three quoted lines.
    for (int i = 0; i < 42; ++i) long_text += "word" + std::to_string(i % 10) + "xyz ";
    const std::string in = dir + "/t.zt";
    // NOTEX in three lines of the file (a line holds at most 256 characters).
    write_bytes(in, series_table("NOTE=\"" + words + "\";\nNOTEX=\"" + long_text.substr(0, 126) + "\"\n\"" +
                                     long_text.substr(126, 126) + "\"\n\"" + long_text.substr(252) + "\";\n",
                                 cells12));
    gesmes_options o = options(in, dir + "/t.gsm");
    const std::vector<segment> s = message_of(o);
    ASSERT_FALSE(s.empty());
    // NOTEX, then ": " and NOTE, in one text: 420 characters of NOTEX in
    // lines of 70, four lines a segment.
    std::vector<std::string> parts = text_after(s, "FOOTNOTE");
    std::string joined;
    for (const std::string& p : parts) {
        EXPECT_LE(p.size(), 70u) << p;
        joined += p;
    }
    EXPECT_EQ(joined, long_text + " " + words);
    // Counts FTX segments directly after an FTX anywhere in the message; 1 means exactly one FTX
    // follows another.
    std::size_t ftx = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].name == "FTX" && i > 0 && s[i - 1].name == "FTX") ++ftx;
    }
    EXPECT_EQ(ftx, 1u);
    const auto& unt = named(s, "UNT").at(0)->elements;
    EXPECT_EQ(unt[0][0], std::to_string(segments_of_message(s)));
    // A line of 70 and one of 20 are two parts.
    const std::string bytes = read_bytes(o.out);
    // NOTE's 90 characters become a 70-character part and a 20-character part, joined by ':' and
    // closed by the segment terminator.
    EXPECT_NE(bytes.find(words.substr(0, 70) + ":" + words.substr(70) + "'"), std::string::npos) << bytes;
}

TEST(Gesmes, PreparationTime) {
    const std::string dir = scratch_dir("gesmes_time");
    struct time_case {
        std::string creation;
        std::string expected;
    };
    // The compact form and the dashed form with hours and minutes are read; the other form,
    // trailing characters and an empty CREATION-DATE fall back to the fixed clock.
    const std::vector<time_case> cases = {
        {"20240215 09:30", "202402150930"},
        {"2024-02-15 09:30", "202402150930"},
        {"15.02.2024 09:30", "202403050709"},
        {"20240215 0930xx", "202403050709"},
        {"", "202403050709"},
    };
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.creation);
        const std::string in = dir + "/t.zt";
        write_bytes(in, series_table(c.creation.empty() ? "" : "CREATION-DATE=\"" + c.creation + "\";\n", cells12));
        const std::vector<segment> s = message_of(options(in, dir + "/t.gsm"));
        const auto dtm = named(s, "DTM");
        ASSERT_FALSE(dtm.empty());
        EXPECT_EQ(dtm[0]->elements, (elements{{"242", c.expected, "203"}}));
    }
}

TEST(Gesmes, IncludeAndTest) {
    const std::string dir = scratch_dir("gesmes_include");
    const std::string in = dir + "/t.zt";
    write_bytes(in, series_table("NOTE=\"n\";\n", cells12));
    struct include_case {
        std::string include;
        int test;
        std::string bgm;
        bool attributes;
        std::string unz;
    };
    // Among these, only "M" gives BGM 73 and only "AM" writes the FNS attribute section; every
    // case writes one message.
    const std::vector<include_case> cases = {
        {"D", 0, "74", false, "1"}, {"M", 0, "73", false, "1"}, {"AM", 0, "74", true, "1"}, {"T", 1, "74", false, "1"}, {"", 0, "74", false, "1"},
    };
    for (const include_case& c : cases) {
        SCOPED_TRACE(c.include);
        gesmes_options o = options(in, dir + "/t.gsm");
        o.include = c.include;
        o.test = c.test;
        const std::vector<segment> s = message_of(o);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(named(s, "BGM").at(0)->elements, (elements{{c.bgm}}));
        EXPECT_EQ(named(s, "FNS").empty(), !c.attributes);
        // UNZ counts the messages of the interchange.
        EXPECT_EQ(s.back().elements.at(0), components{c.unz});
        EXPECT_EQ(std::to_string(named(s, "UNH").size()), c.unz);
        // Test 1 lengthens UNB to eleven elements, the last being "1"; otherwise UNB keeps its
        // seven.
        EXPECT_EQ(s.front().elements.size(), c.test == 1 ? 11u : 7u);
        if (c.test == 1) {
            EXPECT_EQ(s.front().elements.back(), components{"1"});
        }
        EXPECT_EQ(named(s, "UNT").at(0)->elements.at(0)[0], std::to_string(segments_of_message(s)));
    }
}

// A key holding a service character or a character that ISO 8859-1 lacks
// reads back released, the latter as its nearest Latin-1 character or '?'.
TEST(Gesmes, KeysHeldToUnoc) {
    const std::string dir = scratch_dir("gesmes_unoc");
    std::string table = series_table("", cells12);
    // Removing CODES(region) makes the region texts the keys; 15 is the length of the quoted pair
    // "North","South" replaced below.
    const std::string codes = "CODES(\"region\")=\"XZ\",\"SE\";\n";
    table.replace(table.find(codes), codes.size(), "");
    table.replace(table.find("\"North\",\"South\""), 15, "\"N:1+2?\",\"Euro\x80\x8a\"");
    const std::string in = dir + "/t.zt";
    write_bytes(in, table);
    gesmes_options o = options(in, dir + "/t.gsm");
    o.include = "D";
    const std::vector<segment> s = message_of(o);
    const auto series = named(s, "ARR");
    ASSERT_EQ(series.size(), 4u);
    // The first region's key holds ':', '+' and '?' and reads back unchanged after release.
    EXPECT_EQ(series[0]->elements[1][1], "N:1+2?");
    EXPECT_EQ(series[2]->elements[1][1], "Euro?S");
    // unoc_text turns the two bytes on either side into '"' and releases the '?' between them by
    // doubling it.
    EXPECT_EQ(unoc_text("a\x93?\x94"), "a\"??\"");
}

// The caller's texts and the CodeFile's values holding the service
// characters read back as given, each in its own component.
TEST(Gesmes, CallerTextsAndCodeFileValuesReleased) {
    const std::string dir = scratch_dir("gesmes_release");
    const std::string codes = dir + "/codes.ini";
    // Only the [sex] section is given, so the region keys stay XZ and SE while X and Y map to
    // texts holding service characters.
    write_bytes(codes, "[sex]\nX=N+1\nY=a'b:c?\n");
    const std::string in = dir + "/t.zt";
    write_bytes(in, series_table("", cells12));
    gesmes_options o = options(in, dir + "/t.gsm");
    o.include = "D";
    o.code_file = codes;
    o.sender = "SND'X";
    o.receiver = "R+CV";
    o.interchange = "I?1";
    o.message_ref = "M'1";
    o.dsn = "D:S";
    o.datastruct = "S+T";
    o.conf = "F'";
    o.obs_status = "A:";
    o.code_list_org = "O+G'";
    o.contact_name = "Ann:B";
    o.contact_email = "a'b@c";
    // keys1 is written as given, so its '?:' reads back as a released colon and the key comes back
    // as the one component "Q:1".
    o.keys1 = "Q?:1";
    const std::vector<segment> s = message_of(o);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front().elements, (elements{{"UNOC", "3"}, {"SND'X"}, {"R+CV"}, {"240305", "0709"}, {"I?1"}, {""},
                                            {"GESMES/TS"}}));
    EXPECT_EQ(named(s, "UNH").at(0)->elements, (elements{{"M'1"}, {"GESMES", "2", "1", "E6"}}));
    const auto nad = named(s, "NAD");
    ASSERT_EQ(nad.size(), 3u);
    EXPECT_EQ(nad[0]->elements, (elements{{"Z02"}, {"O+G'"}}));
    // The three NAD segments carry the code-list organisation, then the receiver under MR and the
    // sender under MS, each whole.
    EXPECT_EQ(nad[1]->elements, (elements{{"MR"}, {"R+CV"}}));
    EXPECT_EQ(nad[2]->elements, (elements{{"MS"}, {"SND'X"}}));
    EXPECT_EQ(named(s, "IDE").at(0)->elements, (elements{{"10"}, {"D:S"}}));
    EXPECT_EQ(named(s, "IDE").at(1)->elements, (elements{{"5"}, {"S+T"}}));
    EXPECT_EQ(named(s, "DSI").at(0)->elements, (elements{{"D:S"}}));
    EXPECT_EQ(named(s, "CTA").at(0)->elements, (elements{{"CC"}, {"", "Ann:B"}}));
    EXPECT_EQ(named(s, "COM").at(0)->elements, (elements{{"a'b@c", "EM"}}));
    const auto series = named(s, "ARR");
    ASSERT_EQ(series.size(), 4u);
    // After the keys and the period, the first observation's obs_status and conf keep their
    // service characters within one component each.
    EXPECT_EQ(series[0]->elements[1], (components{"Q:1", "XZ", "N+1", "20012003", "702", number(1.5), "A:", "F'"}));
    EXPECT_EQ(series[1]->elements[1], (components{"Q:1", "XZ", "a'b:c?", "20012003", "702", "-", "L", "F'"}));
    EXPECT_EQ(named(s, "UNT").at(0)->elements, (elements{{std::to_string(segments_of_message(s))}, {"M'1"}}));
    EXPECT_EQ(s.back().elements, (elements{{"1"}, {"I?1"}}));
}

// Every refusal leaves an existing output as it was and makes none.
// The series are written as their cells stream in: no memory is taken
// for the cells.
TEST(Gesmes, TheCellsStream) {
    const std::string dir = scratch_dir("gesmes_stream");
    const std::string in = dir + "/t.zt";
    write_bytes(in, series_table("", cells12));
    // The failure stays armed until a global allocation takes it, so global_alloc still returning
    // null afterwards shows the export made none.
    platform::fail_next_global_alloc();
    const std::vector<segment> all = message_of(options(in, dir + "/streamed.gsm"));
    EXPECT_EQ(platform::global_alloc(8), nullptr) << "the export allocated cell memory";
    EXPECT_EQ(named(all, "ARR").size(), 5u);  // four series and the title's
}

TEST(Gesmes, ChecksLeaveNoFile) {
    const std::string dir = scratch_dir("gesmes_checks");
    struct check_case {
        std::string name;
        std::string table;
        int code;
    };
    std::string plain = series_table("", cells12);
    // Copies the plain table with the first occurrence of from replaced by to.
    auto replaced = [&](std::string from, std::string to) {
        std::string t = plain;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // Each case breaks one rule and gives the code both entries return: 605 without TIMEVAL, 606
    // for a second heading variable, 608 when the heading is not the time variable, 100 for a
    // short DATA, 180 for a NUL byte, 190 for an infinite cell, as -1e999 is once read.
    const std::vector<check_case> cases = {
        {"no TIMEVAL", replaced("TIMEVAL(\"year\")=TLIST(A1,\"2001\"-\"2003\");\n", ""), 605},
        {"two headings", replaced("HEADING=\"year\";\n", "HEADING=\"year\",\"kind\";\nVALUES(\"kind\")=\"k\";\n"), 606},
        {"heading not the time variable",
         replaced("STUB=\"region\",\"sex\";\nHEADING=\"year\";", "STUB=\"year\",\"sex\";\nHEADING=\"region\";"), 608},
        {"one cell short", replaced(cells12, "1 2 3 4 5 6 7 8 9 10 11"), 100},
        {"a NUL byte in the last series", replaced(cells12, std::string("1 2 3 4 5 6 7 8 9 1") + '\0' + " 11 12"), 180},
        // Not "inf:A:F", nor the missing value.
        {"a cell inf in the last series", replaced(cells12, "1 2 3 4 5 6 7 8 9 10 inf 12"), 190},
        {"a cell -1e999 in the first series", replaced(cells12, "-1e999 2 3 4 5 6 7 8 9 10 11 12"), 190},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir + "/t.zt";
        write_bytes(in, c.table);
        const std::string out = dir + "/kept.gsm";
        // An existing output must keep its bytes when a check refuses the table.
        write_bytes(out, "kept");
        gesmes_options o = options(in, out);
        EXPECT_EQ(gesmes_message(o), c.code);
        EXPECT_EQ(read_bytes(out), "kept");
        o.out = dir + "/fresh.gsm";
        // The C entry, given a fresh path, must return the same code and create no file.
        EXPECT_EQ(gesmes2003(in.c_str(), o.out.c_str(), "", "S", "R", "I", "M", "D", "DS", "", "A", "A", "O", 0, nullptr,
                             0, nullptr, nullptr, "n", "e"),
                  c.code);
        EXPECT_FALSE(platform::file_exists(o.out));
    }
    // A null input path to the C entry and a missing input file both return 400 and write nothing.
    EXPECT_EQ(gesmes2003(nullptr, (dir + "/x.gsm").c_str(), "", "S", "R", "I", "M", "D", "DS", "", "A", "A", "O", 0,
                         nullptr, 0, nullptr, nullptr, "n", "e"),
              400);
    EXPECT_EQ(gesmes_message(options(dir + "/none.zt", dir + "/x.gsm")), 400);
    EXPECT_FALSE(platform::file_exists(dir + "/x.gsm"));
}

TEST(Gesmes, ThroughZenrun) {
    const std::string dir = scratch_dir("gesmes_zenrun");
    write_bytes(dir + "/t.zt", series_table("", cells12));
    write_bytes(dir + "/codes.ini", "[region]\nXZ=XE1\n");
    const std::string status = dir + "/status.txt";
    const std::string query = dir + "/q.ini";
    // The query names the files, the function and the gesmes keys; the status text goes to the
    // Errorfile.
    write_bytes(query, "[Files]\nInfile=" + dir + "/t.zt\nOutfile=" + dir + "/t.gsm\nErrorfile=" + status +
                           "\n[Query]\nFunction=gesmes\n[Gesmes]\nSender=S\nReceiver=R\nInterchangeMsg=I\n"
                           "MessageRef=M\nDSN=D\nDatastruct=DS\nConf=F\nObsStatus=A\nCodeListOrg=O\nARRvar=1\n"
                           "ARR1=Q:1\nARR2=Z+'\nCodeFile=" + dir + "/codes.ini\n");
    EXPECT_EQ(run_query(query), 0);
    EXPECT_EQ(read_bytes(status), "gesmes ended OK ");
    const std::vector<segment> s = edifact_readers::read(dir + "/t.gsm");
    const auto series = named(s, "ARR");
    ASSERT_EQ(series.size(), 4u);
    // Each key of the query in a component of its own.
    EXPECT_EQ(series[0]->elements[1][0], "Q:1");
    EXPECT_EQ(series[0]->elements[1][1], "XE1");
    EXPECT_EQ(series[0]->elements[1][3], "Z+'");
    EXPECT_EQ(series[0]->elements[1][4], "20012003");
}

}  // namespace
