/*
 * Tests how a table's title is built from its CONTENTS, UNITS and variable names, or from a
 * DESCRIPTION, and wrapped to a width. titled_table builds each table from stub and heading
 * variable lists, and preloads an old title so every check sees it replaced. make_title takes its
 * words as a ";"-separated string, make_title_ini and rewrap_title take them from an INI file. As
 * the cases show, the first word joins the last two names, the second follows the contents, and
 * the third opens the second sentence that a nameless variable gives.
 */
#include "core/format/titles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;

// One variable of a test table: an empty name gives the nameless variable, and a time_flag of 1
// marks a time variable.
struct variable_setup {
    std::optional<std::string> name;  // absent: the nameless variable
    std::vector<std::string> values;
    int time_flag = 0;
};

// Stub variables are added first and heading variables after them, so first_heading is the index
// of the first heading variable. For example, one stub and one heading variable give first_heading
// 1; with no heading variables it is no_index.
zt_table titled_table(const std::string& contents, const std::vector<variable_setup>& stub,
                      const std::vector<variable_setup>& heading) {
    zt_table t = new_table();
    t.contents = contents;
    // The "no CONTENTS" cases show that UNITS "?" puts nothing before the first word, while any
    // other UNITS stands in for the missing CONTENTS.
    t.units = "?";
    auto add = [&t](const variable_setup& s) {
        zt_variable v;
        v.name = s.name;
        v.time_flag = s.time_flag;
        for (const auto& text : s.values) {
            zt_value val;
            val.text = text;
            v.values.push_back(val);
        }
        t.variables.push_back(std::move(v));
    };
    for (const auto& s : stub) add(s);
    t.first_heading = heading.empty() ? no_index : static_cast<int>(stub.size());
    for (const auto& s : heading) add(s);
    // Runs after every variable is added, so it sees the complete variable list.
    count_values(t);
    // A stale title that each test expects make_title to replace whole.
    t.title = {"an old title"};
    return t;
}

// The name of the nameless variable in the cases below.
const std::optional<std::string> nameless;

TEST(MakeTitle, FromTheTextsString) {
    struct row {
        const char* what;
        zt_table table;
        const char* words;
        text_list expected;
    };
    std::vector<row> cases;
    // A nameless heading variable splits the title: the named variables end the first sentence,
    // and its values follow the third word in a second sentence.
    cases.push_back({"named and nameless variables",
                     titled_table("Population", {{"region", {"north", "south"}}}, {{nameless, {"men", "women"}}}),
                     "and;by;distr", {"Population by region.", "distr by men and women."}});
    cases.push_back({"three named variables",
                     titled_table("Population", {{"region", {"r"}}, {"sex", {"s"}}}, {{"age", {"a"}}}),
                     "and;by;distr;unit", {"Population by region, sex and age"}});
    cases.push_back({"a time variable is named like any other",
                     titled_table("Population", {{"region", {"r"}}}, {{"year", {"2001", "2002"}, 1}}),
                     "and;by;distr", {"Population by region and year"}});
    cases.push_back({"only the nameless variable",
                     titled_table("Population", {}, {{nameless, {"men", "women", "all"}}}), "and;by;distr",
                     {"Population.", "distr by men, women and all."}});
    cases.push_back({"one contents value", titled_table("Population", {{"region", {"r"}}}, {{nameless, {"men"}}}),
                     "and;by;distr", {"Population by region.", "distr by men."}});
    // With only two words given, the third is empty, so the second sentence opens with a blank.
    cases.push_back({"missing words are empty",
                     titled_table("Population", {{"region", {"r"}}, {"sex", {"s"}}}, {{nameless, {"a", "b"}}}),
                     "and;by", {"Population by region and sex.", " by a and b."}});
    // An empty string makes every word empty, which leaves two blanks between the names.
    cases.push_back({"an empty texts string",
                     titled_table("Population", {{"region", {"r"}}, {"sex", {"s"}}}, {}), "",
                     {"Population  region  sex"}});
    cases.push_back({"no CONTENTS and UNITS \"?\"", titled_table("", {{"region", {"r"}}}, {}), "and;by;distr",
                     {" by region"}});
    {
        zt_table t = titled_table("", {{"region", {"r"}}}, {});
        t.units = "persons";
        cases.push_back({"no CONTENTS: UNITS", std::move(t), "and;by;distr", {"persons by region"}});
    }
    // The breaks fall at blanks, so "age group" is split across the lines and each line stays
    // within 72 characters.
    cases.push_back({"wrapped at 72",
                     titled_table("Employed persons aged 16-64 years",
                                  {{"region of residence", {"r"}}, {"sex", {"s"}}, {"age group", {"a"}}},
                                  {{"occupation", {"o"}}, {"educational attainment level", {"e"}}, {"year", {"y"}, 1}}),
                     "and;by;distr",
                     {"Employed persons aged 16-64 years by region of residence, sex, age",
                      "group, occupation, educational attainment level and year"}});
    {
        std::vector<std::string> values;
        for (int i = 1; i <= 8; ++i) values.push_back("value number " + std::to_string(i));
        cases.push_back({"a long second sentence", titled_table("C", {}, {{nameless, values}}), "and;by;distr",
                         {"C.", "distr by value number 1, value number 2, value number 3, value number",
                          "4, value number 5, value number 6, value number 7 and value number 8."}});
    }
    for (auto& c : cases) {
        // The returned count must equal the number of title lines.
        int lines = make_title(c.table, 72, c.words);
        EXPECT_EQ(c.table.title, c.expected) << c.what;
        EXPECT_EQ(lines, static_cast<int>(c.expected.size())) << c.what;
    }
}

TEST(MakeTitle, DescriptionDefault) {
    zt_table t = titled_table("Population", {{"region", {"r"}}}, {});
    // With description_default set, the DESCRIPTION lines are joined with one blank and wrapped
    // again: at width 10 they give three lines.
    t.description = {"Our own", "title for this table"};
    t.description_default = 1;
    EXPECT_EQ(make_title(t, 72, "and;by;distr"), 1);
    EXPECT_EQ(t.title, (text_list{"Our own title for this table"}));
    EXPECT_EQ(make_title(t, 10, "and;by;distr"), 3);
    EXPECT_EQ(t.title, (text_list{"Our own", "title for", "this table"}));

    // DESCRIPTION alone, or DESCRIPTIONDEFAULT without DESCRIPTION, is no
    // title.
    t.description_default = 0;
    make_title(t, 72, "and;by;distr");
    EXPECT_EQ(t.title, (text_list{"Population by region"}));
    t.description.clear();
    t.description_default = 1;
    make_title(t, 72, "and;by;distr");
    EXPECT_EQ(t.title, (text_list{"Population by region"}));
}

TEST(MakeTitle, AnyWidthEnds) {
    // Zero, negative and tiny widths must still end, with each line no longer than one character
    // or the width, whichever is more.
    for (int width : {-4, 0, 1, 2, 3}) {
        zt_table t = titled_table("Population", {{"region", {"r"}}}, {{nameless, {"men", "women"}}});
        int lines = make_title(t, width, "and;by;distr");
        EXPECT_EQ(lines, static_cast<int>(t.title.size()));
        for (const auto& line : t.title) EXPECT_LE(line.size(), static_cast<std::size_t>(std::max(width, 1)));
    }
}

TEST(MakeTitleIni, WordsFromGlobalSection) {
    // Drops any cached INI contents so the fixture file is read fresh.
    platform::profile_cache_clear();
    const std::string ini = fixture("titles/words.ini");
    zt_table t = titled_table("Befolkning", {{"region", {"r"}}, {"kon", {"k"}}}, {{nameless, {"man", "kvinnor"}}});
    EXPECT_EQ(make_title_ini(t, 72, platform::side_ini(ini)), 2);
    EXPECT_EQ(t.title, (text_list{"Befolkning efter region och kon.", "fordelat efter man och kvinnor."}));

    // A word longer than 59 characters is cut there.
    zt_table l = titled_table("C", {{"a", {"x"}}}, {});
    make_title_ini(l, 200, platform::side_ini(fixture("titles/longword.ini")));
    EXPECT_EQ(l.title, (text_list{"C " + std::string(59, 'w') + " a"}));

    // Without the INI file the words are empty.
    zt_table d = titled_table("Population", {{"region", {"r"}}}, {{nameless, {"men", "women"}}});
    // A missing INI file still gives two lines, with empty words, as in the empty texts string
    // case.
    EXPECT_EQ(make_title_ini(d, 72, platform::side_ini(fixture("titles/absent.ini"))), 2);
    EXPECT_EQ(d.title, (text_list{"Population  region.", "  men  women."}));
}

TEST(RewrapTitle, JoinsWithOneBlankOrBuildsTheTitle) {
    zt_table t = titled_table("Population", {{"region", {"r"}}}, {});
    // An existing title is joined with one blank and wrapped again at the given width.
    t.title = {"Population by", "region"};
    EXPECT_EQ(rewrap_title(t, 72, platform::side_ini(fixture("titles/words.ini"))), 1);
    EXPECT_EQ(t.title, (text_list{"Population by region"}));
    EXPECT_EQ(rewrap_title(t, 10, platform::side_ini(fixture("titles/words.ini"))), 2);
    EXPECT_EQ(t.title, (text_list{"Population", "by region"}));

    platform::profile_cache_clear();
    // With an empty title, rewrap_title builds the title from the INI words instead.
    t.title.clear();
    EXPECT_EQ(rewrap_title(t, 72, platform::side_ini(fixture("titles/words.ini"))), 1);
    EXPECT_EQ(t.title, (text_list{"Population efter region"}));
}

}  // namespace
