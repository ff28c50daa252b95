// The interactive edits played by a host through libzenops.so: CONTENTS
// extended, a variable deleted, decimals, texts and names changed, texts
// and codes switched, variables and values reordered; the written tables
// read back by the independent checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/test_support.h"

using host_support::add_item;
using host_support::check_table;
using host_support::list_items;
using testing_support::read_bytes;
using testing_support::write_bytes;
namespace fs = std::filesystem;

namespace {

std::string header(const std::string& rest, const std::string& contents = "Pop") {
    return "CHARSET=\"ANSI\";\nMATRIX=\"E1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"E\";\nTITLE=\"Edits\";\n"
           "CONTENTS=\"" + contents + "\";\nUNITS=\"persons\";\nDECIMALS=2;\n" + rest;
}

// region (a, b, c, d) by sex (men, women), year (2000, 2001) in the heading.
const std::string table_text = header(
    "STUB=\"region\",\"sex\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\",\"c\",\"d\";\n"
    "VALUES(\"sex\")=\"men\",\"women\";\nVALUES(\"year\")=\"2000\",\"2001\";\n"
    "DATA=\n1 2 \n3 4 \n5 6 \n7 8 \n9 10 \n11 12 \n13 14 \n15 16;\n");

const char* const as_read = R"({"source":"region","name":"region","values":["a","b","c","d"],"feeds":[["a"],["b"],["c"],["d"]]},
    {"source":"sex","name":"sex","values":["men","women"],"feeds":[["men"],["women"]]},
    {"source":"year","name":"year","values":["2000","2001"],"feeds":[["2000"],["2001"]]})";

// A host's lists for the edits.
struct lists {
    zenops_window a = zen_listbox_create(), b = zen_listbox_create(), c = zen_listbox_create();
    ~lists() {
        // Whatever dialogue the thread still holds ends.
        srvalues(nullptr, 8, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, a, "", 0);
        for (zenops_window w : {a, b, c}) zen_listbox_destroy(w);
    }
    static void reset(zenops_window w) { zen_send_message(w, LB_RESETCONTENT, 0, 0); }
    static void fill(zenops_window w, const std::vector<std::string>& items) {
        reset(w);
        for (const auto& item : items) add_item(w, item);
    }
    static void mark(zenops_window w, const std::vector<int>& items) {
        for (int i : items) zen_send_message(w, LB_SETSEL, 1, i);
    }
};

struct folder {
    std::string dir = testing_support::scratch_dir("edits");
    std::string in = dir + "/in.zt", out = dir + "/out.zt", ini = dir + "/host.ini";
    folder() {
        write_bytes(in, table_text);
        write_bytes(ini, "[Global]\nby=by\nand=and\n");
    }
    std::string write(const std::string& name, const std::string& text) const {
        write_bytes(dir + "/" + name, text);
        return dir + "/" + name;
    }
};

std::string statement(const std::string& text, const std::string& keyword) {
    const std::size_t at = text.find("\n" + keyword);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find(';', at) - at);
}

TEST(Chgtxtcontents, ExtendsContentsAndLeavesAnOpenDialogue) {
    folder f;
    lists l;
    ASSERT_EQ(vardelete(f.in.c_str(), "", l.a, "", 0, "unit", f.ini.c_str(), 0), 0);
    ASSERT_EQ(chgtxtcontents(f.in.c_str(), f.out.c_str(), "x", f.ini.c_str()), 0);
    const std::string written = read_bytes(f.out);
    EXPECT_EQ(statement(written, "CONTENTS"), "CONTENTS=\"Pop, x,\";");
    EXPECT_NE(written.find("Pop, x, by region, sex and year"), std::string::npos) << "a new title";
    check_table(f.in, f.out, std::string("[") + as_read + "]");
    ASSERT_EQ(chgtxtcontents(f.in.c_str(), f.out.c_str(), "", f.ini.c_str()), 0);
    EXPECT_EQ(statement(read_bytes(f.out), "CONTENTS"), "CONTENTS=\"Pop, ,\";");
    fs::remove(f.out);
    EXPECT_EQ(chgtxtcontents(f.in.c_str(), f.out.c_str(), "a\"b", f.ini.c_str()), ops_name_quote);
    EXPECT_EQ(chgtxtcontents(f.in.c_str(), f.out.c_str(), std::string(260, 'x').c_str(), f.ini.c_str()),
              ops_names_nothing)
        << "a CONTENTS longer than a table file holds";
    EXPECT_EQ(chgtxtcontents(f.write("short.zt", header("STUB=\"r\";\nVALUES(\"r\")=\"a\",\"b\";\nDATA=\n1;\n")).c_str(),
                             f.out.c_str(), "x", f.ini.c_str()),
              ops_no_memory)
        << "one cell short";
    EXPECT_FALSE(fs::exists(f.out));
    // The vardelete dialogue is as it was.
    EXPECT_EQ(vardelete("", "", l.a, "region", 2, "unit", "", 0), 0);
    EXPECT_EQ(vardelete("", "", l.a, "", 3, "unit", "", 0), 0);
}

TEST(Vardelete, SumsOrRemovesTheMarkedValues) {
    folder f;
    struct delete_case {
        const char* name;
        int doit;
        std::vector<int> marked;
        std::string sum;  // the values the table is summed over
    } cases[] = {
        {"sum of the marked", 0, {1, 2}, R"(["b","c"])"},
        {"nothing marked: every value", 0, {}, R"(["a","b","c","d"])"},
        {"remove, then the first value left", 1, {0, 2}, R"(["b"])"},
    };
    for (const auto& c : cases) {
        lists l;
        ASSERT_EQ(vardelete(f.in.c_str(), "", l.a, "", 0, "unit", f.ini.c_str(), c.doit), 0) << c.name;
        EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"region", "sex", "year"}));
        lists::reset(l.a);
        ASSERT_EQ(vardelete("", "", l.a, "region", 2, "unit", "", c.doit), 0) << c.name;
        EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"a", "b", "c", "d"}));
        lists::mark(l.a, c.marked);
        fs::remove(f.out);
        ASSERT_EQ(vardelete("", f.out.c_str(), l.a, "region", 4, "unit", "", c.doit), 0) << c.name;
        check_table(f.in, f.out, R"([{"source":"region","sum":)" + c.sum + R"(},
            {"source":"sex","name":"sex","values":["men","women"],"feeds":[["men"],["women"]]},
            {"source":"year","name":"year","values":["2000","2001"],"feeds":[["2000"],["2001"]]}])");
        EXPECT_NE(read_bytes(f.out).find("Pop by sex and year"), std::string::npos) << "the title, words from the ini";
    }
    lists l;
    ASSERT_EQ(vardelete(f.in.c_str(), "", l.a, "", 0, "unit", f.ini.c_str(), 1), 0);
    EXPECT_EQ(vardelete("", "", l.a, "nosuch", 2, "unit", "", 1), ops_names_nothing);
    lists::reset(l.a);
    ASSERT_EQ(vardelete("", "", l.a, "sex", 2, "unit", "", 1), 0);
    lists::mark(l.a, {0, 1});
    fs::remove(f.out);
    EXPECT_EQ(vardelete("", f.out.c_str(), l.a, "sex", 4, "unit", "", 1), ops_names_nothing) << "nothing left";
    EXPECT_FALSE(fs::exists(f.out));
    const std::string described = f.write("d.zt", header("DESCRIPTION=\"D\";\nDESCRIPTIONDEFAULT=YES;\nSTUB=\"r\";\n"
                                                         "VALUES(\"r\")=\"a\",\"b\";\nDATA=\n1 \n2;\n"));
    ASSERT_EQ(vardelete(described.c_str(), "", l.a, "", 0, "unit", f.ini.c_str(), 0), 0);
    EXPECT_EQ(vardelete("", "", l.a, "r", 2, "unit", "", 0), 1) << "DESCRIPTIONDEFAULT=YES";
    EXPECT_EQ(vardelete("", "", l.a, "", 3, "unit", "", 0), 0);
    EXPECT_EQ(vardelete("", "", l.a, "r", 2, "unit", "", 0), ops_no_state) << "cancelled";
    std::string many, values;
    for (int k = 0; k < 17; ++k) {
        many += std::string(k ? "," : "") + "\"x" + std::to_string(k) + "\"";
        values += "VALUES(\"x" + std::to_string(k) + "\")=\"1\";\n";
    }
    EXPECT_EQ(vardelete(f.write("many.zt", header("STUB=" + many + ";\n" + values + "DATA=\n1;\n")).c_str(), "", l.a, "",
                        0, "unit", f.ini.c_str(), 0),
              ops_names_nothing);
}

TEST(Chgdec, DecimalsAndPrecisions) {
    folder f;
    lists l;
    char decbuf[ZENOPS_DECBUF_SIZE] = "x";
    ASSERT_EQ(chgdec(f.in.c_str(), "", decbuf, l.a, l.b, "", 0, "unit"), 0);
    EXPECT_STREQ(decbuf, "2");
    lists::reset(l.a);
    ASSERT_EQ(chgdec("", "", decbuf, l.a, l.b, "year", 2, "unit"), 0);
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"2000", "2001"}));
    EXPECT_EQ(list_items(l.b), (std::vector<std::string>{"0", "0"}));
    lists::fill(l.b, {"1", "10"});
    EXPECT_EQ(chgdec("", "", decbuf, l.a, l.b, "year", 3, "unit"), ops_names_nothing) << "a precision above 9";
    lists::fill(l.b, {"1", "3"});
    ASSERT_EQ(chgdec("", "", decbuf, l.a, l.b, "year", 3, "unit"), 0);
    std::snprintf(decbuf, sizeof decbuf, "%s", "16");
    EXPECT_EQ(chgdec("", f.out.c_str(), decbuf, l.a, l.b, "", 5, "unit"), ops_names_nothing);
    EXPECT_FALSE(fs::exists(f.out));
    std::snprintf(decbuf, sizeof decbuf, "%s", "4");
    ASSERT_EQ(chgdec("", f.out.c_str(), decbuf, l.a, l.b, "", 5, "unit"), 0);
    const std::string written = read_bytes(f.out);
    EXPECT_EQ(statement(written, "SHOWDECIMALS"), "SHOWDECIMALS=4;");
    EXPECT_EQ(statement(written, "DECIMALS"), "DECIMALS=4;");
    EXPECT_EQ(statement(written, "PRECISION(\"year\",\"2001\")"), "PRECISION(\"year\",\"2001\")=3;");
    EXPECT_EQ(statement(written, "TITLE"), "TITLE=\"Edits\";") << "no new title";
    check_table(f.in, f.out, std::string("[") + as_read + "]");
    EXPECT_EQ(chgdec("", f.out.c_str(), decbuf, l.a, l.b, "", 5, "unit"), ops_no_state) << "the dialogue ended";
    // Fewer shown decimals than DECIMALS cannot be stored from 7 on.
    const std::string nine = f.write("nine.zt", header("STUB=\"r\";\nVALUES(\"r\")=\"a\";\nDATA=\n1;\n"));
    std::string text = read_bytes(nine);
    text.replace(text.find("DECIMALS=2"), 10, "DECIMALS=9");
    write_bytes(nine, text);
    ASSERT_EQ(chgdec(nine.c_str(), "", decbuf, l.a, l.b, "", 0, "unit"), 0);
    std::snprintf(decbuf, sizeof decbuf, "%s", "7");
    EXPECT_EQ(chgdec("", f.out.c_str(), decbuf, l.a, l.b, "", 5, "unit"), ops_names_nothing);
    EXPECT_EQ(chgdec("", "", decbuf, l.a, l.b, "", 4, "unit"), 0);
}

// decbuf is read as an integer: a sign and leading zeros are part of it,
// the blanks around it are not; any other text, or an integer outside 0 to
// 15, is refused and nothing is written.
TEST(Chgdec, DecbufIsReadAsAnInteger) {
    folder f;
    lists l;
    struct decbuf_case {
        const char* text;
        int code;
        const char* shown;  // the SHOWDECIMALS written, for 0
    };
    const decbuf_case cases[] = {
        {"+3", 0, "3"},   {"0000000003", 0, "3"}, {" 3 ", 0, "3"},  {"-0", 0, "0"},
        {"06", 0, "6"},   {"-3", ops_names_nothing, ""}, {"16", ops_names_nothing, ""},
        {"3x", ops_names_nothing, ""}, {"", ops_names_nothing, ""}, {"+", ops_names_nothing, ""},
        {"3 3", ops_names_nothing, ""},
    };
    for (const decbuf_case& c : cases) {
        SCOPED_TRACE(std::string("decbuf \"") + c.text + "\"");
        fs::remove(f.out);
        char decbuf[ZENOPS_DECBUF_SIZE] = {};
        ASSERT_EQ(chgdec(f.in.c_str(), "", decbuf, l.a, l.b, "", 0, "unit"), 0);
        std::snprintf(decbuf, sizeof decbuf, "%s", c.text);
        EXPECT_EQ(chgdec("", f.out.c_str(), decbuf, l.a, l.b, "", 5, "unit"), c.code);
        if (c.code == 0) {
            EXPECT_EQ(statement(read_bytes(f.out), "SHOWDECIMALS"), std::string("SHOWDECIMALS=") + c.shown + ";");
        } else {
            EXPECT_FALSE(fs::exists(f.out));
            EXPECT_EQ(chgdec("", "", decbuf, l.a, l.b, "", 4, "unit"), 0);
        }
    }
}

TEST(Chgtxt, TextsAndNames) {
    folder f;
    const std::string nameless = f.write("nameless.zt", header(
        "STUB=\"$$SORT\",\"region\";\nHEADING=\"year\";\nVALUES(\"$$SORT\")=\"births\",\"deaths\";\n"
        "VALUES(\"region\")=\"a\",\"b\";\nVALUES(\"year\")=\"2000\";\nDATA=\n1 \n2 \n3 \n4;\n"));
    lists l;
    char contents[ZENOPS_CONTENTS_SIZE] = {}, units[ZENOPS_CONTENTS_SIZE] = "untouched";
    ASSERT_EQ(chgtxt(nameless.c_str(), "", contents, units, l.a, "", 0, "unit", f.ini.c_str()), 0);
    EXPECT_STREQ(contents, "Pop");
    EXPECT_STREQ(units, "untouched") << "a table with a nameless variable has no UNITS";
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"unit", "region", "year"}));
    // Value texts of region.
    lists::reset(l.a);
    ASSERT_EQ(chgtxt("", "", contents, units, l.a, "region", 2, "unit", ""), 0);
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"a", "b"}));
    struct value_case {
        std::vector<std::string> items;
        int result;
    } cases[] = {{{"a", "a"}, ops_value_used}, {{"x\"", "b"}, ops_name_quote}, {{" ", "b"}, ops_name_blank},
                 {{"a"}, ops_names_nothing}, {{"north", "south"}, 0}};
    for (const auto& c : cases) {
        lists::fill(l.a, c.items);
        EXPECT_EQ(chgtxt("", "", contents, units, l.a, "region", 3, "unit", ""), c.result) << c.items.front();
    }
    // The nameless variable's values by the nameless text.
    lists::fill(l.a, {"born", "died"});
    ASSERT_EQ(chgtxt("", "", contents, units, l.a, "unit", 3, "unit", ""), 0);
    // Names by chain position; the nameless variable's item is passed over.
    lists::fill(l.a, {"ignored", "year", "period"});
    std::snprintf(contents, sizeof contents, "%s", "People");
    EXPECT_EQ(chgtxt("", f.out.c_str(), contents, units, l.a, "", 5, "unit", ""), ops_name_used);
    lists::fill(l.a, {"ignored", "place", "pe\"riod"});
    EXPECT_EQ(chgtxt("", f.out.c_str(), contents, units, l.a, "", 5, "unit", ""), ops_name_quote);
    EXPECT_FALSE(fs::exists(f.out));
    lists::fill(l.a, {"ignored", "place", "period"});
    ASSERT_EQ(chgtxt("", f.out.c_str(), contents, units, l.a, "", 5, "unit", ""), 0);
    const std::string written = read_bytes(f.out);
    EXPECT_EQ(statement(written, "CONTENTS"), "CONTENTS=\"People\";");
    EXPECT_EQ(statement(written, "STUB"), "STUB=\"$$SORT\",\"place\";");
    check_table(nameless, f.out, R"([{"source":"$$SORT","name":"$$SORT","values":["born","died"],"feeds":[["births"],["deaths"]]},
        {"source":"region","name":"place","values":["north","south"],"feeds":[["a"],["b"]]},
        {"source":"year","name":"period","values":["2000"],"feeds":[["2000"]]}])");

    // UNITS, where the table has them; an empty CONTENTS is refused.
    ASSERT_EQ(chgtxt(f.in.c_str(), "", contents, units, l.a, "", 0, "unit", f.ini.c_str()), 0);
    EXPECT_STREQ(units, "persons");
    lists::fill(l.a, {"region", "sex", "year"});
    contents[0] = '\0';
    EXPECT_EQ(chgtxt("", f.out.c_str(), contents, units, l.a, "", 5, "unit", ""), ops_name_blank);
    std::snprintf(contents, sizeof contents, "%s", "Pop");
    std::snprintf(units, sizeof units, "%s", "people");
    ASSERT_EQ(chgtxt("", f.out.c_str(), contents, units, l.a, "", 5, "unit", ""), 0);
    EXPECT_EQ(statement(read_bytes(f.out), "UNITS"), "UNITS=\"people\";");
}

// region holds codes with the domain REG.
std::string coded_table() {
    return header("STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"01\",\"02\";\nVALUES(\"year\")=\"2000\";\n"
                  "DOMAIN(\"region\")=\"REG\";\nDATA=\n1 \n2;\n");
}

void value_set(const std::string& path, const std::string& a, const std::string& b) {
    write_bytes(path, "[Descr]\nName=" + path + "\nType=C\n[Domain]\n1=REG\n[Valuecode]\n1=01\n2=02\n[Valuetext]\n1=" + a +
                          "\n2=" + b + "\n");
}

TEST(Ctvalues2003, TextsFromAValueSetAndAChoiceOfSets) {
    folder f;
    const std::string in = f.write("coded.zt", coded_table());
    const std::string sets = f.dir + "/sets";
    fs::create_directories(sets);
    value_set(sets + "/a.vs", "North", "South");
    char vsfile[260] = "stale", domain[ZENOPS_DOMAIN_SIZE] = {};
    // Digit 1 on a variable shown as texts without codes: it takes the
    // value set's texts.
    ASSERT_EQ(ctvalues2003(in.c_str(), sets.c_str(), f.out.c_str(), 0, vsfile, "1", domain), 0);
    EXPECT_STREQ(vsfile, "");
    EXPECT_EQ(statement(read_bytes(f.out), "VALUES(\"region\")"), "VALUES(\"region\")=\"North\",\"South\";");
    check_table(in, f.out, R"([{"source":"region","name":"region","values":["North","South"],"codes":["01","02"],
        "feeds":[["01"],["02"]]},{"source":"year","name":"year","values":["2000"],"feeds":[["2000"]]}])");
    EXPECT_EQ(ctvalues2003("", "", f.out.c_str(), 5, vsfile, "", domain), ops_no_state) << "no dialogue after a write";

    // Two value sets for the domain: 99, the table kept for the choice.
    value_set(sets + "/b.vs", "Nord", "Sud");
    fs::remove(f.out);
    EXPECT_EQ(ctvalues2003(in.c_str(), sets.c_str(), f.out.c_str(), 0, vsfile, "1", domain), ops_choose_set);
    EXPECT_STREQ(domain, "REG");
    EXPECT_FALSE(fs::exists(f.out));
    std::snprintf(vsfile, sizeof vsfile, "%s", "b.vs");
    ASSERT_EQ(ctvalues2003("", "", f.out.c_str(), 5, vsfile, "", domain), 0);
    EXPECT_EQ(statement(read_bytes(f.out), "VALUES(\"region\")"), "VALUES(\"region\")=\"Nord\",\"Sud\";");
    // Ended after a 99, or cancelled: nothing written.
    fs::remove(f.out);
    for (int end : {6, 4}) {
        EXPECT_EQ(ctvalues2003(in.c_str(), sets.c_str(), f.out.c_str(), 0, vsfile, "1", domain), ops_choose_set);
        EXPECT_EQ(ctvalues2003("", "", "", end, vsfile, "", domain), 0);
        EXPECT_EQ(ctvalues2003("", "", f.out.c_str(), 5, vsfile, "", domain), ops_no_state);
    }
    EXPECT_FALSE(fs::exists(f.out));
    EXPECT_EQ(ctvalues2003(in.c_str(), sets.c_str(), (sets + "/a.vs").c_str(), 0, vsfile, "1", domain), 400)
        << "an output over a value-set file";
}

// After a 99 a step 5 that fails keeps the dialogue as the 99 left it: the
// same dialogue's next step 5 to a good output writes the chosen set's
// texts over the source's cells, and an end releases it.
TEST(Ctvalues2003, AStepThatFailsAfterAChoiceKeepsTheDialogue) {
    folder f;
    const std::string in = f.write("coded.zt", coded_table());
    const std::string sets = f.dir + "/sets";
    fs::create_directories(sets);
    value_set(sets + "/a.vs", "North", "South");
    value_set(sets + "/b.vs", "Nord", "Sud");
    value_set(sets + "/q.vs", "N\"orth", "South");
    fs::create_directories(f.dir + "/out");
    const struct {
        const char* name;
        std::string out;
        const char* set;
        int code;
    } failures[] = {
        {"an output in a folder that does not exist", f.dir + "/missing/out.zt", "b.vs", ops_file},
        {"an output that is a folder", f.dir + "/out/", "b.vs", ops_file},
        {"a chosen set whose text holds a double quote", f.out, "q.vs", ops_name_quote},
    };
    char vsfile[260] = {}, domain[ZENOPS_DOMAIN_SIZE] = {};
    auto step = [&](const std::string& out, int s, const char* set) {
        std::snprintf(vsfile, sizeof vsfile, "%s", set);
        return ctvalues2003("", "", out.c_str(), s, vsfile, "", domain);
    };
    for (const auto& c : failures) {
        fs::remove(f.out);
        ASSERT_EQ(ctvalues2003(in.c_str(), sets.c_str(), f.out.c_str(), 0, vsfile, "1", domain), ops_choose_set);
        EXPECT_EQ(step(c.out, 5, c.set), c.code) << c.name;
        EXPECT_EQ(step(c.out, 5, c.set), c.code) << c.name << ", tried again";
        EXPECT_FALSE(fs::exists(f.out)) << c.name;
        ASSERT_EQ(step(f.out, 5, "b.vs"), 0) << c.name;
        check_table(in, f.out, R"([{"source":"region","name":"region","values":["Nord","Sud"],"codes":["01","02"],
            "feeds":[["01"],["02"]]},{"source":"year","name":"year","values":["2000"],"feeds":[["2000"]]}])");
        EXPECT_EQ(step(f.out, 5, "b.vs"), ops_no_state) << c.name << ": no dialogue after the write";

        fs::remove(f.out);
        ASSERT_EQ(ctvalues2003(in.c_str(), sets.c_str(), f.out.c_str(), 0, vsfile, "1", domain), ops_choose_set);
        EXPECT_EQ(step(c.out, 5, c.set), c.code) << c.name;
        EXPECT_EQ(step("", 6, ""), 0) << c.name;
        EXPECT_EQ(step(f.out, 5, "b.vs"), ops_no_state) << c.name << ": the end released the dialogue";
        EXPECT_FALSE(fs::exists(f.out)) << c.name;
    }
}

TEST(Varorder, TheListsGiveStubAndHeading) {
    folder f;
    lists l;
    ASSERT_EQ(varorder(f.in.c_str(), "", l.a, l.b, 0, "unit", f.ini.c_str()), 0);
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"region", "sex"}));
    EXPECT_EQ(list_items(l.b), (std::vector<std::string>{"year"}));
    lists::fill(l.a, {"region", "year"});
    lists::fill(l.b, {"region"});
    EXPECT_EQ(varorder("", f.out.c_str(), l.a, l.b, 2, "unit", ""), ops_names_nothing) << "region twice, sex never";
    lists::fill(l.b, {"sex"});
    ASSERT_EQ(varorder("", f.out.c_str(), l.a, l.b, 2, "unit", ""), 0);
    check_table(f.in, f.out, R"([{"source":"region","name":"region","values":["a","b","c","d"],"feeds":[["a"],["b"],["c"],["d"]],"part":"stub","at":0},
        {"source":"sex","name":"sex","values":["men","women"],"feeds":[["men"],["women"]],"part":"heading","at":2},
        {"source":"year","name":"year","values":["2000","2001"],"feeds":[["2000"],["2001"]],"part":"stub","at":1}])");
    EXPECT_NE(read_bytes(f.out).find("Pop by region, year and sex"), std::string::npos) << "a new title";
    EXPECT_EQ(varorder("", f.out.c_str(), l.a, l.b, 2, "unit", ""), ops_no_state) << "the apply ended the dialogue";
}

TEST(Valorder, TheNewListThenTheRest) {
    folder f;
    const std::string coded = f.write("coded.zt", header(
        "STUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\",\"c\",\"d\";\nCODES(\"region\")=\"A\",\"B\",\"C\",\"D\";\n"
        "VALUES(\"year\")=\"2000\";\nDATA=\n1 \n2 \n3 \n4;\n"));
    lists l;
    ASSERT_EQ(valorder(coded.c_str(), "", l.a, l.b, "", 0, "unit", f.ini.c_str(), l.c), 0);
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"region", "year"}));
    lists::reset(l.a);
    ASSERT_EQ(valorder("", "", l.a, l.b, "region", 2, "unit", "", l.c), 0);
    EXPECT_EQ(list_items(l.a), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list_items(l.c), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The user moves c and a to the new list; b and d stay behind.
    lists::fill(l.b, {"c", "a"});
    lists::fill(l.a, {"b"});
    EXPECT_EQ(valorder("", f.out.c_str(), l.a, l.b, "region", 4, "unit", "", l.c), ops_names_nothing)
        << "the lists are short of the values";
    lists::fill(l.a, {"b", "b"});
    EXPECT_EQ(valorder("", f.out.c_str(), l.a, l.b, "region", 4, "unit", "", l.c), ops_names_nothing)
        << "a value named twice";
    EXPECT_FALSE(fs::exists(f.out));
    lists::fill(l.a, {"b", "d"});
    ASSERT_EQ(valorder("", f.out.c_str(), l.a, l.b, "region", 4, "unit", "", l.c), 0);
    check_table(coded, f.out, R"([{"source":"region","name":"region","values":["c","a","b","d"],"codes":["C","A","B","D"],
        "feeds":[["c"],["a"],["b"],["d"]]},{"source":"year","name":"year","values":["2000"],"feeds":[["2000"]]}])");
}

}  // namespace
