// Every writer of table files under the write-fault hook: a write that fails
// after any number of bytes leaves the file that was at the output byte for
// byte, and no temporary file beside it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "batch/edits.h"
#include "batch/selvalues.h"
#include "batch/zenrun.h"
#include "core/writer/data_writer.h"
#include "opslib/zenops.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "support/failure_support.h"
#include "support/test_support.h"
#include "opslib/host_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

// region (codes with a DOMAIN) and sex in the stub, four quarters in the
// heading.
const std::string source =
    "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\nUNITS=\"u\";\n"
    "DECIMALS=0;\nSTUB=\"region\",\"sex\";\nHEADING=\"Time\";\nVALUES(\"region\")=\"01\",\"02\";\n"
    "VALUES(\"sex\")=\"men\",\"women\";\nVALUES(\"Time\")=\"2001Q1\",\"2001Q2\",\"2001Q3\",\"2001Q4\";\n"
    "DOMAIN(\"region\")=\"REG\";\nDATA=\n1 2 3 4 \n5 6 7 8 \n9 10 11 12 \n13 14 15 \"..\";\n";

// A name for the trace and the output folder, and a call that takes the input and output paths and
// returns the writer's result code.
struct writer_case {
    const char* name;
    std::function<int(const std::string& in, const std::string& out)> call;
};

TEST(TableFileFaults, EveryWriterLeavesTheOldFileWhole) {
    // Inputs have their own folder, so each output folder holds only what a writer left in it,
    // temporary files included.
    const std::string inputs = scratch_dir("table_file_faults_in");
    const std::string in = inputs + "/in.zt";
    write_bytes(in, source);
    // An aggregation that groups regions 01 and 02 under "all", and a value set whose domain REG
    // matches the DOMAIN of region in source; aggvalues and ctvaluesweb use them.
    write_bytes(inputs + "/regions.agg", "[Aggreg]\nName=regions\n1=all\n[Aggtext]\n1=All\n[all]\n1=01\n2=02\n");
    write_bytes(inputs + "/regions.vs",
                "[Descr]\nName=regions\nType=C\n[Domain]\n1=REG\n[Valuecode]\n1=01\n2=02\n[Valuetext]\n1=North\n2=South\n");
    // Aggregation argument for aggvalues, naming the file above by its full path.
    const std::string agg = "A;" + inputs + "/regions.agg;1";
    // Every case reads the same in.zt. The lambdas that use inputs or agg capture them by
    // reference, which stays valid because the calls run inside this function.
    const writer_case cases[] = {
        {"ZtReSave", [](const std::string& i, const std::string& o) { return ZtReSave(i.c_str(), o.c_str(), 1); }},
        {"saveztweb",
         [](const std::string& i, const std::string& o) {
             return saveztweb(i.c_str(), o.c_str(), "", "a new description", "", "1", "", "0");
         }},
        {"chgtxtcontdescr",
         [](const std::string& i, const std::string& o) { return chgtxtcontdescr(i.c_str(), o.c_str(), "persons", "", 0); }},
        {"chgtxtweb",
         [](const std::string& i, const std::string& o) {
             return chgtxtweb(i.c_str(), o.c_str(), "area;gender;quarter", "persons", "u", "");
         }},
        {"chgdecweb", [](const std::string& i, const std::string& o) { return chgdecweb(i.c_str(), o.c_str(), "2"); }},
        {"vardeleteweb",
         [](const std::string& i, const std::string& o) {
             return vardeleteweb(i.c_str(), o.c_str(), "1,2", "sex", "", "", 0, "");
         }},
        {"selvalues",
         [](const std::string& i, const std::string& o) {
             return selvalues(i.c_str(), o.c_str(), "", "1,2", "2", "1,2,3,4", nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, "", 0);
         }},
        {"aggvalues",
         [&](const std::string& i, const std::string& o) {
             return aggvalues(i.c_str(), o.c_str(), "", inputs.c_str(), agg.c_str(), "1,2", "1,2,3,4", nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, "", 0);
         }},
        {"calcvalues",
         [](const std::string& i, const std::string& o) {
             return calcvalues(i.c_str(), o.c_str(), "", 18, "m", "1,2", nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, "both", "", "");
         }},
        {"pivot", [](const std::string& i, const std::string& o) { return pivot_table(i, o, 1, "", {}); }},
        {"variableorder",
         [](const std::string& i, const std::string& o) { return variableorder(i.c_str(), o.c_str(), "2,1", "3", "", ""); }},
        {"valueorder",
         [](const std::string& i, const std::string& o) {
             return valueorder(i.c_str(), o.c_str(), "2,1", "sex", "", "");
         }},
        {"ctvaluesweb",
         [&](const std::string& i, const std::string& o) {
             // Zero-filled buffers, of 260 and 257 characters, are handed to ctvaluesweb.
             char vsfile[260] = {};
             char domain[257] = {};
             return ctvaluesweb(i.c_str(), inputs.c_str(), o.c_str(), 0, vsfile, "2", domain);
         }},
        {"tabselweb",
         [](const std::string& i, const std::string& o) {
             return tabselweb(i.c_str(), o.c_str(), 1, "", 43, "", "", "", "", "", "2", "u");
         }},
        {"splitquarters",
         [&](const std::string& i, const std::string& o) {
             const std::string query = inputs + "/split.ini";
             // The query file is written anew on each call, so it always names the paths that this
             // particular call was given.
             write_bytes(query, "[Files]\nInfile=" + i + "\nOutfile=" + o +
                                    "\n[Query]\nFunction=splitquarters\nNoOfPeriods=4\nFirstyear=2001\n");
             return run_query(query);
         }},
        {"getvalue",
         [](const std::string& i, const std::string& o) {
             host_support::host h;
             // Any load result other than 1000 makes the case return -1, which is not the code of
             // a clean run.
             if (h.load(i) != 1000) return -1;
             // Selects from the first two variables and all of the third before apply writes the
             // table to o.
             h.select(0, {0, 1});
             h.select(1, {1});
             h.select_all(2);
             return h.apply(o);
         }},
    };
    for (const writer_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each writer gets its own folder, so files left by one case never count against another.
        const std::string out = scratch_dir(std::string("table_file_faults_") + c.name) + "/out.zt";
        const std::string clean =
            testing_support::expect_whole_or_nothing(out, [&] { return c.call(in, out); });
        // The output of the run without a fault must hold a DATA block, so each writer did write a
        // table there.
        EXPECT_NE(clean.find("DATA="), std::string::npos);
    }
}

}  // namespace
