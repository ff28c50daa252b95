// A host's files and the ends of its dialogues through libzenops.so: no
// call writes over the input, the host's INI or another file it reads,
// whatever the spelling of the output, and keeps its dialogue for an
// output elsewhere; a cancel or end that finds no dialogue of its export
// answers 0 and leaves another export's dialogue as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/test_support.h"

using host_support::check_table;
using host_support::host;
using testing_support::read_bytes;
using testing_support::write_bytes;
namespace fs = std::filesystem;

namespace {

// region (a, b) by year, its values coded, region serving the domain of
// the value set r.vs.
std::string region_table(const std::string& title) {
    // The table is two rows by two columns, so DATA holds four cells; the title is the only part
    // that varies, which sets the input apart from t1.zt and t2.zt.
    return "CHARSET=\"ANSI\";\nMATRIX=\"H1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"H\";\nTITLE=\"" + title +
           "\";\nCONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n"
           "VALUES(\"region\")=\"a\",\"b\";\nCODES(\"region\")=\"01\",\"02\";\nVALUES(\"year\")=\"2020\",\"2021\";\n"
           "DOMAIN(\"region\")=\"region\";\nDATA=\n1 2 \n3 4;\n";
}

// The checker's expectation for a table carried over as read: each variable keeps its name and
// values, and each value is fed by itself alone.
const char* const as_read = R"([{"source":"region","name":"region","values":["a","b"],"feeds":[["a"],["b"]]},
    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])";

// Built once per case: the input, the host's INI, two tables for tabsel, a value set r.vs with
// region as its domain and one aggregation a.ini, and a symlink to the input.
struct folder {
    std::string dir = testing_support::scratch_dir("host_dialogues");
    // Every path is joined from dir, so the refused spellings below (with ".", "..", or through
    // the link) resolve to these same files.
    std::string in = dir + "/t.zt", ini = dir + "/host.ini", tables = dir + "/tables", vs = dir + "/vs";
    folder() {
        write_bytes(in, region_table("In"));
        write_bytes(ini, "[Global]\nby=by\nand=and\n");
        fs::create_directories(tables);
        write_bytes(tables + "/t1.zt", region_table("A"));
        write_bytes(tables + "/t2.zt", region_table("B"));
        fs::create_directories(vs);
        // Aggregation N of a.ini groups a and b under the text North; srvalues apply picks it as
        // Area, giving one value North fed by a and b.
        write_bytes(vs + "/r.vs", "[Descr]\nName=R\nType=x\n[Domain]\n1=region\n[Aggreg]\n1=a.ini\n");
        write_bytes(vs + "/a.ini", "[Aggreg]\nName=Area\n1=N\n[Aggtext]\n1=North\n[N]\n1=a\n2=b\n");
        // A second name for the input; files() skips it, so a write through it shows only as a
        // changed t.zt.
        fs::create_symlink(in, dir + "/link.zt");
    }
    // Every file below the folder with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        // is_regular_file follows a symlink, so link.zt would count as regular; the is_symlink
        // test keeps the input's bytes listed once, under t.zt.
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file() && !e.is_symlink()) all[e.path().string()] = read_bytes(e.path().string());
        }
        // Comparing two such maps catches a changed file, a new file and a removed one alike.
        return all;
    }
};

// Selects the first item of the host's variable list that starts with prefix, or fails the test;
// ASSERT and FAIL return from pick only, so the caller goes on after a failure.
void pick(host& h, const std::string& prefix) {
    const auto items = h.variables();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // rfind with position 0 can only match at the start, so this is a prefix test: "t1.zt"
        // matches "t1.zt …" but not "xt1.zt".
        if (items[i].rfind(prefix, 0) == 0) {
            // LB_SETCURSEL answers the index it selected, so a mismatch means the list refused the
            // selection.
            ASSERT_EQ(zen_send_message(h.hvars, LB_SETCURSEL, i, 0), static_cast<intptr_t>(i));
            return;
        }
    }
    FAIL() << "no item " << prefix;
}

// One writing call of a host: `start` opens its dialogue (nothing for a
// one-call export), `write` makes the call that writes `out`.
struct write_case {
    const char* name;
    // Runs first on the same host and folder; a case's test goes on only if it answers 0.
    std::function<int(host&, const folder&)> start;
    // Called once for each refused path and once more for out.zt with the same host, so a refusal
    // must leave the dialogue open.
    std::function<int(host&, const folder&, const std::string&)> write;
    std::vector<std::string> reads;  // the files besides the input that the call reads, below the folder
    const char* expect;              // the table written elsewhere (the checker's expectation), or null
    int short_block;                 // the call's code for an input whose DATA block is one cell short
};

std::vector<write_case> write_cases() {
    // For a one-call export there is no dialogue to open, so start does nothing and answers 0.
    const auto none = [](host&, const folder&) { return 0; };
    return {
        {"getvalue apply",
         [](host& h, const folder& f) {
             // Only this load's code is returned; the two select_all calls select every item of
             // both lists, the selection as_read describes.
             const int r = h.getvalue(f.in, "", f.vs, f.ini, 0);
             h.select_all(0);
             h.select_all(1);
             return r;
         },
         [](host& h, const folder&, const std::string& out) { return h.apply(out); },
         {"host.ini", "host.MSG", "vs/r.vs", "vs/a.ini"}, as_read, 100},
        {"srvalues apply",
         [](host& h, const folder& f) {
             // Stops at the first failing load, so a short DATA block ends the case here with the
             // loader's code.
             if (int r = h.getvalue(f.in, "", f.vs, f.ini, 0); r != 0) return r;
             // Steps 1 to 4 walk the dialogue, choosing region and then its aggregation Area; only
             // step 4's answer is returned.
             h.srvalues(1);
             h.pick("region");
             h.srvalues(2);
             h.srvalues(3);
             h.pick("Area");
             const int r = h.srvalues(4);
             // One item of the first list and all of the second, matching the expectation of one
             // Area value and both years.
             h.select(0, {0});
             h.select_all(1);
             return r;
         },
         [](host& h, const folder&, const std::string& out) { return h.srvalues(7, out); },
         {"host.ini", "vs/r.vs", "vs/a.ini"},
         R"([{"source":"region","name":"Area","values":["North"],"feeds":[["a","b"]]},
             {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])", 100},
        {"bvalue apply",
         [](host& h, const folder& f) {
             // Step 0 opens the dialogue on the input; selecting items 0 and 1 of the first list
             // gives the new value its two feeds, a and b.
             const int r = h.bvalue(f.in, "", f.ini, 0, 0, "", 0, nullptr);
             h.select(0, {0, 1});
             return r;
         },
         [](host& h, const folder&, const std::string& out) {
             // A mutable copy, since bvalue takes a char pointer; "ab" is the new value's name in
             // the expectation.
             std::string value = "ab";
             return h.bvalue("", out, "", 2, 11, "m", 1, value.data());
         },
         {"host.ini"},
         R"([{"source":"region","name":"region","values":["a","b","ab"],"feeds":[["a"],["b"],["a","b"]]},
             {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])", ops_no_memory},
        {"tabsel phase 1",
         [](host& h, const folder& f) {
             if (int r = h.tabsel(f.tables, f.in, "", 0, 41); r != 0) return r;
             pick(h, "t1.zt");
             // Step 2 without an output must ask for one value; that answer counts as a good start
             // (0), any other as 1.
             return h.tabsel(f.tables, "", "", 2, 41, "", "", "", "", "", "", "u") == ops_ask_one_value ? 0 : 1;
         },
         [](host& h, const folder& f, const std::string& out) {
             // A second phase-1 call, now with the output, makes the write.
             return h.tabsel(f.tables, "", out, 1, 41, "", "twice", "", "", "", "", "u");
         },
         {"tables/t1.zt", "tables/t2.zt"},
         R"([{"source":"region","name":"region","values":["a","b"],"feeds":[["a"],["b"]]},
             {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]},{"scale":2}])", 100},
        {"tabsel link in phase 2",
         [](host& h, const folder& f) {
             const int r = h.tabsel(f.tables, f.in, "", 0, 61);
             // The pick runs only once the load answered 0, so a short DATA block returns the
             // loader's code from start.
             if (r == 0) pick(h, "t2.zt");
             return r;
         },
         [](host& h, const folder& f, const std::string& out) { return h.tabsel(f.tables, "", out, 2, 61); },
         {"tables/t1.zt", "tables/t2.zt"}, nullptr, 100},
        {"tabsel constant in phase 4", none,
         [](host& h, const folder& f, const std::string& out) {
             // Phase 4 loads and writes in this one call, so start is none and the call reads no
             // file besides the input.
             return h.tabsel(f.tables, f.in, out, 4, 43, "", "", "", "", "", "3", "u");
         },
         {}, nullptr, 100},
        {"chgtxtcontents", none,
         [](host&, const folder& f, const std::string& out) { return chgtxtcontents(f.in.c_str(), out.c_str(), "more", f.ini.c_str()); },
         {"host.ini"}, nullptr, ops_no_memory},
        {"vardelete apply",
         [](host& h, const folder& f) {
             const int r = vardelete(f.in.c_str(), "", h.hvars, "", 0, "unit", f.ini.c_str(), 0);
             // Empties the list before step 2 refills it for region; step 2's answer is dropped
             // and step 0's returned.
             zen_send_message(h.hvars, LB_RESETCONTENT, 0, 0);
             vardelete("", "", h.hvars, "region", 2, "unit", "", 0);
             return r;
         },
         [](host& h, const folder&, const std::string& out) {
             // Step 4 with an output is the write, reusing the list step 2 filled.
             return vardelete("", out.c_str(), h.hvars, "region", 4, "unit", "", 0);
         },
         {"host.ini"}, nullptr, ops_no_memory},
        {"chgdec apply",
         [](host& h, const folder& f) {
             char decbuf[ZENOPS_DECBUF_SIZE] = {};
             return chgdec(f.in.c_str(), "", decbuf, h.lists[0], h.lists[1], "", 0, "unit");
         },
         [](host& h, const folder&, const std::string& out) {
             char decbuf[ZENOPS_DECBUF_SIZE] = "1";
             // The apply passes a decimals text "1", where the opening step passed an empty
             // buffer.
             return chgdec("", out.c_str(), decbuf, h.lists[0], h.lists[1], "", 5, "unit");
         },
         {}, nullptr, ops_no_memory},
        {"chgtxt apply",
         [](host& h, const folder& f) {
             char contents[ZENOPS_CONTENTS_SIZE] = {}, units[ZENOPS_CONTENTS_SIZE] = {};
             return chgtxt(f.in.c_str(), "", contents, units, h.hvars, "", 0, "unit", f.ini.c_str());
         },
         [](host& h, const folder&, const std::string& out) {
             // The apply passes new contents "People" and units "persons".
             char contents[ZENOPS_CONTENTS_SIZE] = "People", units[ZENOPS_CONTENTS_SIZE] = "persons";
             return chgtxt("", out.c_str(), contents, units, h.hvars, "", 5, "unit", "");
         },
         {"host.ini"}, nullptr, ops_no_memory},
        {"ctvalues2003", none,
         [](host&, const folder& f, const std::string& out) {
             char vsfile[260] = {}, domain[ZENOPS_DOMAIN_SIZE] = {};
             // One call does the whole operation, so reads lists the value set files it takes from
             // f.vs.
             return ctvalues2003(f.in.c_str(), f.vs.c_str(), out.c_str(), 0, vsfile, "2", domain);
         },
         {"vs/r.vs", "vs/a.ini"}, nullptr, ops_no_memory},
        {"varorder apply",
         [](host& h, const folder& f) { return varorder(f.in.c_str(), "", h.lists[0], h.lists[1], 0, "unit", f.ini.c_str()); },
         [](host& h, const folder&, const std::string& out) {
             // Step 2 with an output writes, using the lists that step 0 filled.
             return varorder("", out.c_str(), h.lists[0], h.lists[1], 2, "unit", "");
         },
         {"host.ini"}, nullptr, ops_no_memory},
        {"valorder apply",
         [](host& h, const folder& f) {
             const int r = valorder(f.in.c_str(), "", h.hvars, h.lists[0], "", 0, "unit", f.ini.c_str(), h.lists[1]);
             // Same order as vardelete: reset, refill for region at step 2, keep only step 0's
             // answer.
             zen_send_message(h.hvars, LB_RESETCONTENT, 0, 0);
             valorder("", "", h.hvars, h.lists[0], "region", 2, "unit", "", h.lists[1]);
             return r;
         },
         [](host& h, const folder&, const std::string& out) {
             // Step 4 with an output writes the new value order.
             return valorder("", out.c_str(), h.hvars, h.lists[0], "region", 4, "unit", "", h.lists[1]);
         },
         {"host.ini"}, nullptr, ops_no_memory},
    };
}

TEST(HostFiles, NoCallWritesOverAFileItReads) {
    // A new folder and host for each case, so one case's files and dialogue cannot reach the next.
    for (const auto& c : write_cases()) {
        folder f;
        host h;
        // Without a good start, every refusal below would test a missing dialogue rather than the
        // paths.
        ASSERT_EQ(c.start(h, f), 0) << c.name;
        // The input however it is spelled, and every other file it reads;
        // and a path that names a folder, no output to create, though
        // without its "/" it would name the output written below.
        std::vector<std::string> refused = {f.in, f.dir + "/./t.zt", f.dir + "/link.zt", f.tables + "/../t.zt",
                                            f.dir + "/out.zt/", f.dir + "/out.zt/."};
        // reads are relative to the folder: "vs/r.vs" becomes dir + "/vs/r.vs".
        for (const std::string& read : c.reads) refused.push_back(f.dir + "/" + read);
        // Taken after start, so only what the refused writes do is judged.
        const auto before = f.files();
        for (const std::string& out : refused) {
            // Each refused path must answer ops_file and leave every file byte for byte as it was.
            EXPECT_EQ(c.write(h, f, out), ops_file) << c.name << ": " << out;
            EXPECT_EQ(f.files(), before) << c.name << ": " << out << " changed a file or wrote one";
        }
        // The dialogue is as it was: an output elsewhere is written.
        const std::string out = f.dir + "/out.zt";
        // The same host, after all the refusals, must still write an output elsewhere.
        ASSERT_EQ(c.write(h, f, out), 0) << c.name;
        // The input stays unchanged even by the write that succeeds.
        EXPECT_EQ(read_bytes(f.in), region_table("In")) << c.name;
        // Only cases with an expectation have the written table checked.
        if (c.expect != nullptr) check_table(f.in, out, c.expect);
        EXPECT_TRUE(fs::exists(out)) << c.name;
    }
}

// A DATA block one cell short is no table: each writing call answers its
// code for it (100, the loader's; 200 where zenops.h gives the edits and
// bvalue that one) at its load or its write, and writes nothing; so do the
// single-call operations and utgraph, and tabsel's read of a match table.
TEST(HostFiles, ADataBlockOneCellShortWritesNothing) {
    std::string short_in = region_table("In");
    // Replaces the four characters "3 4;" with "3;", leaving three cells where the header calls
    // for four.
    short_in.replace(short_in.find("3 4;"), 4, "3;");
    for (const auto& c : write_cases()) {
        folder f;
        write_bytes(f.in, short_in);
        host h;
        const std::string out = f.dir + "/out.zt";
        int code = c.start(h, f);
        // The write runs only if start loaded; either way the code must be the case's short_block
        // and no output may exist.
        if (code == 0) code = c.write(h, f, out);
        EXPECT_EQ(code, c.short_block) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // A separate folder for the single-call operations, each run against the same short input.
    folder f;
    write_bytes(f.in, short_in);
    const std::string out = f.dir + "/out.zt";
    // Points into f.in, which stays alive and unchanged for every call below.
    const char* const in = f.in.c_str();
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"calcvalues",
         [&] {
             return calcvalues(in, out.c_str(), "", 11, "m", "1,2", nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 1, "both", "", "");
         }},
        {"pivot", [&] { return pivot(in, out.c_str(), 1, "unit", f.ini.c_str()); }},
        {"valueorder", [&] { return valueorder(in, out.c_str(), "2,1", "region", "unit", ""); }},
        {"variableorder", [&] { return variableorder(in, out.c_str(), "2", "1", "unit", ""); }},
        {"utgraph", [&] { return utgraph(in, (f.dir + "/out.gra").c_str(), ".", "", 1, "", 0, 0); }},
    };
    // Each must answer 100 and leave neither the table output nor the graph output.
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), 100) << name;
        EXPECT_FALSE(fs::exists(out)) << name;
        // Checked for every call, though only utgraph names out.gra.
        EXPECT_FALSE(fs::exists(f.dir + "/out.gra")) << name;
    }
    // The match table of a calculation, one cell short.
    write_bytes(f.in, region_table("In"));
    write_bytes(f.tables + "/t1.zt", short_in);
    host h;
    // The load of the input succeeds; the short block is met only at step 2, when t1.zt is read.
    ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 41), 0);
    pick(h, "t1.zt");
    EXPECT_EQ(h.tabsel(f.tables, "", out, 2, 41, "", "", "", "", "", "", "u"), 100);
    EXPECT_FALSE(fs::exists(out));
}

// A cancel or end that finds no dialogue of its export has nothing to end:
// 0, and another export's dialogue goes on.
TEST(HostDialogues, ACancelWithoutItsDialogueAnswers0AndChangesNothing) {
    folder f;
    // One host is shared by every cancel, so each one runs on the state the previous ones left.
    host h;
    char vsfile[260] = {}, domain[ZENOPS_DOMAIN_SIZE] = {};
    const std::vector<std::pair<const char*, std::function<int()>>> cancels = {
        {"bvalue 4", [&] { return h.bvalue("", "", "", 4, 0, "", 0, nullptr); }},
        {"tabsel 3", [&] { return h.tabsel("", "", "", 3, 41); }},
        {"vardelete 3", [&] { return vardelete("", "", h.hvars, "", 3, "unit", "", 0); }},
        {"chgdec 4", [&] { return chgdec("", "", nullptr, h.hvars, h.hvars, "", 4, "unit"); }},
        {"chgtxt 4", [&] { return chgtxt("", "", nullptr, nullptr, h.hvars, "", 4, "unit", ""); }},
        {"ctvalues2003 4", [&] { return ctvalues2003("", "", "", 4, vsfile, "", domain); }},
        {"ctvalues2003 6", [&] { return ctvalues2003("", "", "", 6, vsfile, "", domain); }},
        {"varorder 3", [&] { return varorder("", "", h.hvars, h.hvars, 3, "unit", ""); }},
        {"valorder 3", [&] { return valorder("", "", h.hvars, h.hvars, "", 3, "unit", "", h.hvars); }},
        {"getvalue 3", [&] { return h.getvalue("", "", "", "", 3); }},
        {"srvalues 8", [&] { return h.srvalues(8); }},
    };
    // With no dialogue open, each cancel or end must answer 0.
    for (const auto& [name, cancel] : cancels) EXPECT_EQ(cancel(), 0) << name << " without any dialogue";

    // A calculation dialogue outlives every other export's cancel.
    ASSERT_EQ(h.bvalue(f.in, "", f.ini, 0, 0, "", 0, nullptr), 0);
    h.select(0, {0, 1});
    // Index 0 is bvalue's own cancel, skipped so that only the other exports' cancels run against
    // the open dialogue.
    for (std::size_t i = 1; i < cancels.size(); ++i) EXPECT_EQ(cancels[i].second(), 0) << cancels[i].first;
    std::string value = "ab";
    // The dialogue must survive them and still write the same table as bvalue apply.
    ASSERT_EQ(h.bvalue("", f.dir + "/out.zt", "", 2, 11, "m", 1, value.data()), 0);
    check_table(f.in, f.dir + "/out.zt",
                R"([{"source":"region","name":"region","values":["a","b","ab"],"feeds":[["a"],["b"],["a","b"]]},
                    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");
}

}  // namespace
