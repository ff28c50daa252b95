// The arguments that each function of an INI query hands to its export,
// checked through a recorder in place of every export.
#include <gtest/gtest.h>

#include <string>

#include "batch/dispatch.h"
#include "batch/zenrun.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Holds what the last called row saw: its export name, its arguments, and how many calls reached
// any row; calls == 1 proves the query reached exactly one export, and calls == 0 proves a check
// ended the run before any export.
struct recorder {
    std::string export_name;
    export_args args;
    int calls = 0;
};

// Copies the real dispatch table and replaces each row's call with a recorder, so the routing and
// argument reading stay real and only the export is left out; r is captured by reference and must
// outlive every use of the returned rows.
dispatch_rows recording_rows(recorder& r) {
    dispatch_rows rows = dispatch_table();
    for (dispatch_row& row : rows) {
        // The row's export name is copied into the lambda at this point, so the recorder reports
        // the name of the row that was actually called, not of whichever row was touched last.
        row.call = [&r, name = row.export_name](const export_args& args) {
            r.export_name = name;
            r.args = args;
            ++r.calls;
            // Returning 0 stands in for an export that succeeded, so any other result from
            // run_query comes from the dispatcher's own checks.
            return 0;
        };
    }
    return rows;
}

// Every query file gets a name of its own.
std::string write_query(const std::string& dir, const std::string& body) {
    // The counter is shared by every test in this file and survives across calls, so numbering
    // continues over scratch directories; the first call gives dir/query1.ini, the next
    // dir/query2.ini, and no query overwrites an earlier one.
    static int count = 0;
    std::string path = dir + "/query" + std::to_string(++count) + ".ini";
    write_bytes(path, body);
    return path;
}

// A query whose shared settings all differ from their defaults, so that
// each lands visibly in its own argument.
std::string full_query(const std::string& function, const std::string& query_keys,
                       const std::string& more = {}) {
    // Lines end in CRLF, and each numeric Data setting has its own number (rounding 1, stubtype 2,
    // nozero 3, thousand 4, doublecolumn 5 and so on), so a setting sent to the wrong argument
    // shows as a wrong number. query_keys follow the Function line inside [Query], and more is
    // appended after them, so it can open further sections.
    return "[Files]\r\nInfile=in.zt\r\nOutfile=out.zt\r\nErrorfile=status.txt\r\ntextfile=lab.ini\r\n"
           "[Data]\r\nrounding=1\r\ndecimalpoint=,\r\nstubtype=2\r\nnozero=3\r\nthousand=4\r\n"
           "doublecolumn=5\r\ncompleteinfo=6\r\nrowlength=70\r\npagelength=60\r\nmarglength=7\r\n"
           "delim=;\r\nSymbol1=a\r\nSymbol2=b\r\nSymbol3=c\r\nSymbol4=d\r\nSymbol5=e\r\n"
           "Symbol6=f\r\nSymbol7=g\r\nSymbolnil=n\r\ndecimals=2\r\ndatanote=8\r\n"
           "datanoteoptplace=9\r\ncoordinates=/maps\r\nkeys=1\r\nNoOfVar=3\r\n"
           "[Texts]\r\nText1=and\r\nText2=by\r\nText3=dist\r\nText4=unit\r\n"
           "[Query]\r\nFunction=" +
           function + "\r\n" + query_keys + more;
}

// Symbol1 to Symbol7, then Symbolnil, from full_query, joined by ';' in that order; every row that
// passes symbols expects this text.
const std::string sym = "a;b;c;d;e;f;g;n";
// The empty selections, expected when a query gives no NoOfVar and so names no variables.
const value_selections no_selections{};
// Text1 to Text4 of full_query joined by ';'; the operation rows pass it as title_words, and a
// query without [Texts] gives ";;;" instead.
const std::string tw = "and;by;dist;unit";

// One function's query and what its export should receive; the expected arguments are written
// either as named_args or as operation_values and compared as export_args, so both the kind and
// the order of the entries count.
struct row_case {
    std::string function;
    std::string query_keys;
    std::string more;  // further sections
    std::string export_name;
    export_args expected;
};

TEST(Dispatch, EveryRowPassesItsArgumentsInOrder) {
    const std::string dir = scratch_dir("dispatch_rows");
    // textdelim and iteration go into [Query]; graph, matrix and reltable share these keys and all
    // expect graph_args.
    const std::string graph_keys = "textdelim=|\r\niteration=14\r\n";
    // noteplace is 0 here even though full_query sets datanoteoptplace=9; the asp and text rows
    // get 9 from that key.
    const named_args graph_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"decimalpoint", ","}, {"textdelim", "|"},
                                 {"iteration", 14}, {"symbols", sym}, {"rounding", 1}, {"noteplace", 0}}};
    // The two page exports take no delimiter or placement; both html rows expect the same
    // arguments.
    const named_args html_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"symbols", sym}, {"rounding", 1}, {"noteplace", 0}}};
    // delim=; of full_query reaches delimiter, and oem stays 0 because full_query sets no key for
    // it.
    const named_args delimited_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"delimiter", ";"}, {"oem", 0},
                                     {"symbols", sym}, {"rounding", 1}, {"noteplace", 0}}};
    // Worked derivations: decimals passes "2" as text, excel passes 2 as a number; asp and text
    // pick up noteplace 9; dbase4's mode 5 matches doublecolumn=5, the only setting of 5; chgtexts
    // builds "a;;c" from NoOfVar=3 with Var2 missing; vardelete takes its list "1,2" from [Remove]
    // with mode 1 and ignores [Use]; textcode keeps the first 20 of the 25 option characters;
    // calcvalues lowers InclExcl M to m and gets three empty selections from NoOfVar=3.
    const std::vector<row_case> cases = {
        {"decimals", "", "", "chgdecweb", operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"decimals", "2"}}}},
        {"excel", "", "", "ExcelConv2005",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"symbols", sym}, {"doublecolumn", 5},
                     {"completeinfo", 6}, {"textfile", "lab.ini"}, {"datanote", 8}, {"rounding", 1},
                     {"decimals", 2}}}},
        {"ZTML", "ZTMLtype=11\r\n", "", "xmlsave",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"ZTMLtype", 11}}}},
        {"XMLC", "XMLtype=12\r\nLanguage=en\r\nIncDtd=13\r\n", "", "xdfsave",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"XMLtype", 12}, {"language", "en"}, {"rounding", 1},
                     {"incDtd", 13}}}},
        {"SDMX", "XMLtype=12\r\nLanguage=en\r\n", "", "sdmxsave",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"XMLtype", 12}, {"language", "en"}}}},
        {"asp", "ztlang=sv\r\nguilang=fi\r\nUppercase=U\r\n", "", "AspConv",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"stubtype", 2}, {"symbols", sym}, {"decimalpoint", ","},
                     {"thousand", 4}, {"doublecolumn", 5}, {"completeinfo", 6}, {"nozero", 3}, {"ztlang", "sv"},
                     {"guilang", "fi"}, {"uppercase", "U"}, {"rounding", 1}, {"noteplace", 9}}}},
        {"kml", "", "", "kmlsave", named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"coordinates", "/maps"}}}},
        {"kml2", "", "", "kmlsave2",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"coordinates", "/maps"}, {"symbols", sym}}}},
        {"kml3", "", "", "kmlsave3",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"coordinates", "/maps"}, {"symbols", sym}}}},
        {"text", "", "", "TextConv",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"rowlength", 70}, {"pagelength", 60},
                     {"marglength", 7}, {"decimalpoint", ","}, {"symbols", sym}, {"doublecolumn", 5},
                     {"completeinfo", 6}, {"textfile", "lab.ini"}, {"rounding", 1}, {"noteplace", 9},
                     {"thousand", 4}}}},
        {"dbase1", "UnitVar=Region\r\n", "", "dbakonv",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"unitname", "Region"}}}},
        {"dbase2", "", "", "dbakonv2", named_args{{{"in", "in.zt"}, {"out", "out.zt"}}}},
        {"dbase3", "", "", "dbakonv3", named_args{{{"in", "in.zt"}, {"out", "out.zt"}}}},
        {"dbase4", "", "", "dbaseConv",
         named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"symbols", sym}, {"mode", 5}, {"completeinfo", 6},
                     {"textfile", "lab.ini"}}}},
        {"graph", graph_keys, "", "utgraph", graph_args},
        {"matrix", graph_keys, "", "utgraph", graph_args},
        {"lotus", "", "", "lotkonv", named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"symbols", sym}}}},
        // The pages and the delimited files take no placement from the
        // query: the marker follows the number. zenrun passes no table.
        {"html1", "", "", "htmkonv", html_args},
        {"html2", "", "", "htmkonv2", html_args},
        {"prnmatrix", "", "", "asmkonv", delimited_args},
        {"prntable", "", "", "astkonv", delimited_args},
        {"reltable", graph_keys, "", "RelTable", graph_args},
        {"ztfile", "descript=D\r\nsubject=S\r\ncontents=C\r\ndescdefault=1\r\n", "", "saveztweb",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"title_words", tw}, {"descript", "D"},
                           {"subject", "S"}, {"keys", "1"}, {"contents", "C"}, {"descdefault", "1"}}}},
        {"pivotauto", "PivotAlt=2\r\nUnitVar=Region\r\n", "", "pivot",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"alt", 2}, {"unit", "Region"},
                           {"title_words", tw}}}},
        {"pivotmanual", "StubOrder=2,1\r\nHeadOrder=3\r\nUnitVar=Region\r\n", "", "variableorder",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"stuborder", "2,1"}, {"headorder", "3"},
                           {"unit", "Region"}, {"title_words", tw}}}},
        {"valueorder", "VariableValues=age\r\nUnitVar=Region\r\n",
         "[ValueList]\r\nValue1=3\r\nValue2=1\r\nValue3=2\r\n", "valueorder",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"positions", "3,1,2"}, {"variable", "age"},
                           {"unit", "Region"}, {"title_words", tw}}}},
        {"vardelete", "Variable=sex\r\nUnitVar=Region\r\nTitleadd=TA\r\n",
         "[Remove]\r\nValue1=1\r\nValue2=2\r\n[Use]\r\nValue1=9\r\n", "vardeleteweb",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"list", "1,2"}, {"variable", "sex"},
                           {"unit", "Region"}, {"title_words", tw}, {"mode", 1}, {"titleadd", "TA"}}}},
        {"textcode", "textcodeoptions=TCBTCBTCBTCBTCBTCBTCXYZWV\r\n", "", "ctvaluesweb",
         // The value sets lie in the query's folder.
         operation_values{{{"in", "in.zt"}, {"valuesetdir", dir + "/"}, {"out", "out.zt"}, {"step", 0},
                           {"vsfile", ""}, {"digits", "TCBTCBTCBTCBTCBTCBTC"}, {"domain", ""}}}},
        {"chgtextcontents", "contentstext=CT\r\n", "", "chgtxtcontdescr",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"text", "CT"}, {"title_words", tw}, {"mode", 0}}}},
        {"chgtexts", "contentstext=CT\r\nunittext=UT\r\n", "[Variables]\r\nVar1=a\r\nVar3=c\r\n",
         "chgtxtweb",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"names", "a;;c"}, {"contents", "CT"},
                           {"units", "UT"}, {"title_words", tw}}}},
        {"filecalc",
         "Constant=5\r\nMatchfile=m.zt\r\nOption=41\r\nNewvar=NV\r\nNewvalue1=V1\r\n"
         "Newvalue2=V2\r\nNewvalue3=V3\r\nInclExcl=M\r\n",
         "", "tabselweb",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"has_constant", 1}, {"matchfile", "m.zt"},
                           {"option", 41}, {"title_words", tw}, {"newvar", "NV"}, {"newvalue1", "V1"},
                           {"newvalue2", "V2"}, {"newvalue3", "V3"}, {"constant", "5"}, {"inclexcl", "M"}}}},
        {"calcvalues",
         "Operation=12\r\nInclExcl=M\r\nConstant=3\r\nNewvalue=New\r\nBetavalue=Beta\r\nOrder=1\r\n",
         "", "calcvalues",
         // NoOfVar 3 without Var sections: three variables choose nothing.
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"title_words", tw}, {"operation", 12},
                           {"inclexcl", "m"}, {"selections", value_selections{"", "", ""}}, {"order", 1},
                           {"newvalue", "New"}, {"betavalue", "Beta"}, {"constant", "3"}}}},
    };
    // Each case gets a fresh recorder and its own query file; SCOPED_TRACE puts the function name
    // on any failure.
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.function);
        recorder r;
        const std::string path = write_query(dir, full_query(c.function, c.query_keys, c.more));
        // run_query returns 0 here because the recorders return 0 and every case passes the
        // dispatcher's checks.
        EXPECT_EQ(run_query(path, recording_rows(r)), 0);
        // An ASSERT inside the loop ends the whole test, not just this case; without exactly one
        // call, the name and argument checks that follow would compare stale or empty values.
        ASSERT_EQ(r.calls, 1);
        EXPECT_EQ(r.export_name, c.export_name);
        EXPECT_EQ(r.args, c.expected);
    }
}

// An argument of an export is one row of its registration: its name, its
// key, the limit of its value; a value beyond the limit is refused.
TEST(Dispatch, AnArgumentIsOneRowOfTheRegistration) {
    // Tests read_named_args directly against a hand-made registration, without the dispatch table
    // or run_query.
    const std::string dir = scratch_dir("dispatch_option_rows");
    // Each argument row gives a name, a type and how to read it: where it comes from, then for the
    // Data keys the section, the key, a limit (10 for rowlength, 4 for decimalpoint) and a default
    // text ("100", ".").
    const export_registration registration{
        .export_name = "probe",
        .functions = {"probe"},
        .args = {{"out", arg_type::text, {key_read::outfile}},
                 {"rowlength", arg_type::number, {key_read::number, "Data", "rowlength", 10, "100"}},
                 {"decimalpoint", arg_type::text, {key_read::text, "Data", "decimalpoint", 4, "."}}},
    };
    // data is the body of [Data]; the other fields are the expected return code and the resulting
    // values.
    struct option_case {
        std::string data;
        int code;
        int rowlength;
        std::string decimalpoint;
    };
    // The third case has decimalpoint ",,,," of four characters against the limit 4; it returns
    // 722 and leaves decimalpoint empty. The out and rowlength arguments, registered before it,
    // still hold their values ("out.txt" and the default 100).
    const std::vector<option_case> cases = {
        {"rowlength=70\ndecimalpoint=,\n", 0, 70, ","},
        {"", 0, 100, "."},
        {"decimalpoint=,,,,\n", 722, 100, ""},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.data);
        // The query is filled in by hand: only path and outfile are set, and outfile alone
        // supplies the outfile-read argument, with no [Files] section in the file.
        ini_query q;
        // These lines end in "\n" only, unlike full_query's CRLF.
        q.path = write_query(dir, "[Data]\n" + c.data);
        q.outfile = "out.txt";
        named_args a;
        EXPECT_EQ(read_named_args(q, registration, a), c.code);
        EXPECT_EQ(a.text("out"), "out.txt");
        EXPECT_EQ(a.number("rowlength"), c.rowlength);
        EXPECT_EQ(a.text("decimalpoint"), c.decimalpoint);
    }
}

// Both function names lead to the splittimes export, whose only argument is the path of the query
// file itself.
TEST(Dispatch, TimeSplitTakesTheQueryPath) {
    const std::string dir = scratch_dir("dispatch_split");
    for (const char* function : {"splitquarters", "SplitMonths"}) {
        recorder r;
        const std::string path = write_query(dir, full_query(function, ""));
        EXPECT_EQ(run_query(path, recording_rows(r)), 0);
        EXPECT_EQ(r.export_name, "splittimes");
        // The expected value is operation_values wrapped in export_args, so a named_args holding
        // the same pair would not compare equal.
        EXPECT_EQ(r.args, export_args(operation_values{{{"query", path}}}));
    }
}

// Queries without the shared settings: the defaults reach the exports.
TEST(Dispatch, DefaultsOfTheSharedSettings) {
    const std::string dir = scratch_dir("dispatch_defaults");
    // Only [Files] and the Function line are given: no [Data] or [Texts], so every shared setting
    // takes its default.
    const std::string head = "[Files]\nInfile=in.zt\nOutfile=out.zt\n[Query]\nFunction=";
    // The default symbols: one to seven dots for Symbol1 to Symbol7, then "-" for Symbolnil,
    // joined by ';'.
    const std::string dots = ".;..;...;....;.....;......;.......;-";
    struct text_case {
        std::string body;
        named_args expected;
    };
    // TextConv's argument list with the fixed defaults (pagelength 100, the rest 0); only the four
    // values a case changes are parameters.
    auto text_args = [](int rowlength, std::string decimalpoint, std::string symbols, std::string textfile) {
        return named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"rowlength", rowlength}, {"pagelength", 100},
                           {"marglength", 0}, {"decimalpoint", decimalpoint}, {"symbols", symbols},
                           {"doublecolumn", 0}, {"completeinfo", 0}, {"textfile", textfile}, {"rounding", 0},
                           {"noteplace", 0}, {"thousand", 0}}};
    };
    // With nothing given: rowlength 100, decimalpoint ".", textfile "*". In the second case, empty
    // rowlength gives 0 and an empty decimalpoint and textfile give empty text, while Symbol3=x
    // replaces only the third symbol.
    const std::vector<text_case> text_cases = {
        {head + "text\n", text_args(100, ".", dots, "*")},
        // A key given empty is not absent: it is the empty text.
        {"[Files]\nInfile=in.zt\nOutfile=out.zt\ntextfile=\n[Query]\nFunction=text\n"
         "[Data]\nrowlength=\ndecimalpoint=\nrounding=01\nSymbol3=x\n",
         text_args(0, "", ".;..;x;....;.....;......;.......;-", "")},
    };
    for (const text_case& c : text_cases) {
        SCOPED_TRACE(c.body);
        recorder r;
        EXPECT_EQ(run_query(write_query(dir, c.body), recording_rows(r)), 0);
        EXPECT_EQ(r.args, export_args(c.expected));
    }

    struct delim_case {
        std::string data;
        std::string delimiter;
    };
    // An absent delim gives a single space; "tab" in lower case becomes a tab character, "TAB" in
    // capitals passes as written, and "," passes through.
    const std::vector<delim_case> delim_cases = {
        {"", " "}, {"delim=tab\n", "\t"}, {"delim=TAB\n", "TAB"}, {"delim=,\n", ","},
    };
    for (const delim_case& c : delim_cases) {
        SCOPED_TRACE(c.data);
        recorder r;
        // rounding=1x still gives rounding 1: only the leading digits are read.
        const std::string path = write_query(dir, head + "prnmatrix\n[Data]\nrounding=1x\n" + c.data);
        EXPECT_EQ(run_query(path, recording_rows(r)), 0);
        EXPECT_EQ(r.args, export_args(named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"delimiter", c.delimiter},
                                                  {"oem", 0}, {"symbols", dots}, {"rounding", 1}, {"noteplace", 0}}}));
    }

    // Without [Texts], title_words is four empty words joined by ';' (";;;"), and keys and
    // descdefault default to the text "0".
    recorder r;
    EXPECT_EQ(run_query(write_query(dir, head + "ztfile\n"), recording_rows(r)), 0);
    EXPECT_EQ(r.args, export_args(operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"title_words", ";;;"},
                                                    {"descript", ""}, {"subject", ""}, {"keys", "0"},
                                                    {"contents", ""}, {"descdefault", "0"}}}));
}

// The lists and flags that a function builds from several keys.
TEST(Dispatch, ListsFromSeveralKeys) {
    const std::string dir = scratch_dir("dispatch_lists");
    const std::string head = "[Files]\nInfile=in.zt\nOutfile=out.zt\n[Query]\nFunction=";
    struct list_case {
        std::string body;
        export_args expected;
    };
    // The arguments of each function that its list or flags leave as the
    // query's defaults give them.
    auto valueorder = [](std::string positions) {
        // The arguments that valueorder leaves at their defaults, with only the positions list
        // varying.
        return operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"positions", positions}, {"variable", ""},
                                 {"unit", ""}, {"title_words", ";;;"}}};
    };
    // mode stays 0 in these cases because none has a [Remove] section.
    auto vardelete = [](std::string list) {
        return operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"list", list}, {"variable", ""}, {"unit", ""},
                                 {"title_words", ";;;"}, {"mode", 0}, {"titleadd", ""}}};
    };
    // contents and units are empty because the queries give no contentstext or unittext.
    auto chgtexts = [](std::string names) {
        return operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"names", names}, {"contents", ""},
                                 {"units", ""}, {"title_words", ";;;"}}};
    };
    // option and the new values stay at their defaults; only the constant flag, the match file and
    // the constant vary.
    auto filecalc = [](int has_constant, std::string matchfile, std::string constant) {
        return operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"has_constant", has_constant},
                                 {"matchfile", matchfile}, {"option", 0}, {"title_words", ";;;"}, {"newvar", ""},
                                 {"newvalue1", ""}, {"newvalue2", ""}, {"newvalue3", ""}, {"constant", constant},
                                 {"inclexcl", ""}}};
    };
    // Worked cases: Value1 and Value3 without Value2 give "1"; [Use] 4 and 5 give "4,5"; NoOfVar=0
    // drops Var1 entirely, while NoOfVar=2 with only Var2 gives ";b", one empty entry for Var1.
    // InclExcl U reaches the export lowered to "u".
    const std::vector<list_case> cases = {
        // The value list ends at the first missing key.
        {"valueorder\n[ValueList]\nValue1=1\nValue3=3\n",
         valueorder("1")},
        {"valueorder\n", valueorder("")},
        // Without [Remove] the listed values are summed.
        {"vardelete\n[Use]\nValue1=4\nValue2=5\n",
         vardelete("4,5")},
        {"vardelete\n", vardelete("")},
        {"chgtexts\n[Data]\nNoOfVar=0\n[Variables]\nVar1=a\n",
         chgtexts("")},
        {"chgtexts\n[Data]\nNoOfVar=2\n[Variables]\nVar2=b\n",
         chgtexts(";b")},
        // The constant flag: a match file alone calculates with the file...
        {"filecalc\nMatchfile=m.zt\n",
         filecalc(0, "m.zt", "")},
        // ... and neither a constant nor a match file with the constant 1.
        {"filecalc\n", filecalc(1, "", "1")},
        // Excluding needs no new value; Order 0 is fine for other operations.
        {"calcvalues\nOperation=13\nInclExcl=U\n",
         operation_values{{{"in", "in.zt"}, {"out", "out.zt"}, {"title_words", ";;;"}, {"operation", 13},
                           {"inclexcl", "u"}, {"selections", no_selections}, {"order", 0}, {"newvalue", ""},
                           {"betavalue", ""}, {"constant", ""}}}},
    };
    // Every case shares the same [Files] head; only the function line and its keys change.
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.body);
        recorder r;
        EXPECT_EQ(run_query(write_query(dir, head + c.body), recording_rows(r)), 0);
        EXPECT_EQ(r.args, c.expected);
    }
}

// The calculation's checks end the run before the export, with the check
// line.
TEST(Dispatch, CalculationChecks) {
    const std::string dir = scratch_dir("dispatch_calc");
    // The status file is the query's Errorfile, so each check writes its line there.
    const std::string status = dir + "/status.txt";
    const std::string head =
        "[Files]\nInfile=in.zt\nOutfile=out.zt\nErrorfile=" + status + "\n[Query]\nFunction=calcvalues\n";
    struct check_case {
        std::string keys;
        int code;
    };
    // Inputs and the check codes they lead to: InclExcl m with Newvalue and no Operation gives
    // 706; Operation 11 alone gives 707, and with InclExcl M gives 708; Operation 14 with u and
    // Order 0 gives 711, as does Operation 12 with u. Operation 13 with U and Order 0 passes (see
    // ListsFromSeveralKeys).
    const std::vector<check_case> cases = {
        {"InclExcl=m\nNewvalue=x\n", 706},
        {"Operation=11\n", 707},
        {"Operation=11\nInclExcl=M\n", 708},
        {"Operation=14\nInclExcl=u\nOrder=0\n", 711},
        {"Operation=12\nInclExcl=u\n", 711},
    };
    for (const check_case& c : cases) {
        SCOPED_TRACE(c.keys);
        recorder r;
        // The check code itself is run_query's result, and no export is called.
        EXPECT_EQ(run_query(write_query(dir, head + c.keys), recording_rows(r)), c.code);
        EXPECT_EQ(r.calls, 0);
        // The comparison covers the whole file, so every run must replace the status file, not
        // append to it, and the line ends with no line break.
        EXPECT_EQ(read_bytes(status), "Error from check: " + std::to_string(c.code));
    }
}

TEST(Dispatch, GesmesSettings) {
    const std::string dir = scratch_dir("dispatch_gesmes");
    // The code file must exist and be readable; a file that cannot be read reaches the export as
    // the empty text.
    const std::string code_file = dir + "/codes.txt";
    write_bytes(code_file, "codes\r\n");
    // UnitVar sits in [Query]; [Gesmes] holds all nine keys that GesmesRequiredKeys shows to be
    // required.
    const std::string head =
        "[Files]\nInfile=in.zt\nOutfile=out.zt\n[Query]\nFunction=gesmes\nUnitVar=Region\n"
        "[Gesmes]\nSender=S\nReceiver=R\nInterchangeMsg=I\nMessageRef=M\nDSN=D1\nDatastruct=DS\n"
        "Conf=F\nObsStatus=A\nCodeListOrg=ORG\n";
    // Fixed arguments from head, with only the values the cases vary left as parameters; Include
    // defaults to "D", test to 0, and the contacts to "missing".
    auto expected = [](std::string include, std::string code_file, int test, int arr_var,
                       std::string list1, std::string list2, std::string name, std::string email) {
        return export_args(named_args{{{"in", "in.zt"}, {"out", "out.zt"}, {"unitvar", "Region"},
                                       {"sender", "S"}, {"receiver", "R"}, {"interchangemsg", "I"},
                                       {"messageref", "M"}, {"dsn", "D1"}, {"datastruct", "DS"}, {"conf", "F"},
                                       {"obsstatus", "A"}, {"include", include}, {"codelistorg", "ORG"},
                                       {"test", test}, {"codefile", code_file}, {"arrvar", arr_var},
                                       {"keys1", list1}, {"keys2", list2}, {"contactname", name},
                                       {"contactemail", email}}});
    };
    struct gesmes_case {
        std::string keys;
        export_args expected;
    };
    // Worked split of the ARR keys: keys numbered up to ARRvar go into keys1, joined by ':'; keys
    // above it go into keys2, each followed by ':'; missing numbers are skipped. With ARRvar=2,
    // ARR1=x, ARR2=w and ARR4=v, keys1 is "x:w" and keys2 is "v:". With ARRvar=0, every key goes
    // into keys2.
    const std::vector<gesmes_case> cases = {
        {"Include=MA\nTest=1\nCodeFile=" + code_file +
             "\nARRvar=2\nARR1=x\nARR3=y\nARR16=z\nContactName=Ann\nContactEmail=a@b\n",
         expected("MA", code_file, 1, 2, "x", "y:z:", "Ann", "a@b")},
        // No key parts: both lists empty; missing Include and contacts; a
        // code file that cannot be read is passed as no file.
        {"ARRvar=2\nCodeFile=" + dir + "/none.txt\n",
         expected("D", "", 0, 2, "", "", "missing", "missing")},
        {"ARRvar=2\nARR1=x\nARR2=w\nARR4=v\n", expected("D", "", 0, 2, "x:w", "v:", "missing", "missing")},
        {"ARRvar=16\nARR1=a\nARR2=b\nARR16=c\n",
         expected("D", "", 0, 16, "a:b:c", "", "missing", "missing")},
        {"ARR1=a\nARR2=b\n", expected("D", "", 0, 0, "", "a:b:", "missing", "missing")},
        // A key's own service characters are released: the ':'s between
        // the keys stay the only ones that part them.
        {"ARRvar=1\nARR1=a:b\nARR2=c+d'?\n", expected("D", "", 0, 1, "a?:b", "c?+d?'??:", "missing", "missing")},
        // A huge count reads only the keys that are there.
        {"ARRvar=999999999\nARR1=a\nARR20=t\n",
         expected("D", "", 0, 999999999, "a:t", "", "missing", "missing")},
    };
    // Every case must reach the gesmes2003 export and return 0.
    for (const gesmes_case& c : cases) {
        SCOPED_TRACE(c.keys);
        recorder r;
        EXPECT_EQ(run_query(write_query(dir, head + c.keys), recording_rows(r)), 0);
        EXPECT_EQ(r.export_name, "gesmes2003");
        EXPECT_EQ(r.args, c.expected);
    }
}

// A gesmes query without one of its required keys is a failure: it ends with
// a check code and the check line instead of exit code 0.
TEST(Dispatch, GesmesRequiredKeys) {
    const std::string dir = scratch_dir("dispatch_gesmes_required");
    const std::string status = dir + "/status.txt";
    // The nine keys; each pass leaves out one of them and writes the other eight with the value v.
    const char* required[] = {"Sender", "Receiver", "InterchangeMsg", "MessageRef", "DSN",
                              "Datastruct", "Conf", "ObsStatus", "CodeListOrg"};
    for (const char* missing : required) {
        SCOPED_TRACE(missing);
        std::string body = "[Files]\nInfile=in.zt\nOutfile=out.zt\nErrorfile=" + status +
                           "\n[Query]\nFunction=gesmes\n[Gesmes]\n";
        for (const char* key : required) {
            if (std::string(key) != missing) body += std::string(key) + "=v\n";
        }
        // Text is written to the status file beforehand so that the exact comparison below shows
        // the check line replaced it.
        write_bytes(status, "gesmes ended OK ");
        recorder r;
        // Whichever key is missing, the result is 720 and no export runs.
        EXPECT_EQ(run_query(write_query(dir, body), recording_rows(r)), 720);
        EXPECT_EQ(r.calls, 0);
        EXPECT_EQ(read_bytes(status), "Error from check: 720");
    }
}

}  // namespace
