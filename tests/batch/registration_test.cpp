// An export joins zenrun through its registration row alone: the INI
// dispatch, the XML dispatch and the standard-error line all read it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/zenrun.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// What the probe export was last called with.
named_args probe_args;
int probe_calls = 0;

int probe_call(const named_args& a) {
    probe_args = a;
    ++probe_calls;
    return a.number("width") == 13 ? 613 : 0;
}

constexpr code_sentence probe_rows[] = {{613, "the probe found thirteen"}};
code_table probe_codes() { return probe_rows; }

using k = key_read;
using s = step_read;

const export_registration probe{
    .export_name = "ProbeConv",
    .functions = {"probe"},
    .steps = {"probe"},
    .args =
        {
            {"in", arg_type::text, {k::infile}, {s::infile}},
            {"out", arg_type::text, {k::outfile}, {s::outfile}},
            {"width", arg_type::number, {k::number, "Query", "Width", 10}, {s::option, "<width"}},
            {"delimiter", arg_type::text, {k::delimiter}, {s::option, "<delimiter", "delimiter_probe", {}, true}},
            {"symbols", arg_type::text, {k::symbols}, {s::symbols}},
            {"place", arg_type::number, {k::zero}, {s::fixed, {}, {}, "2"}},
        },
    .call = probe_call,
    .codes = probe_codes,
};

const export_registration* const extra[] = {&probe};

TEST(Registration, OneRowReachesTheIniQueryTheXmlStepAndTheMessage) {
    const std::string dir = scratch_dir("registration");
    const zenrun_table table = zenrun_functions(extra);
    const std::string dots = ".;..;...;....;.....;......;.......;-";

    // An INI query.
    write_bytes(dir + "/q.ini",
                "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + dir + "/out.txt\nErrorfile=" + dir +
                    "/status.txt\n[Query]\nFunction=Probe\nWidth=13\n[Data]\ndelim=tab\n");
    run_end end;
    probe_calls = 0;
    EXPECT_EQ(run_query(dir + "/q.ini", table, end), 613);
    EXPECT_EQ(probe_calls, 1);
    EXPECT_EQ(probe_args, (named_args{{{"in", dir + "/in.zt"}, {"out", dir + "/out.txt"}, {"width", 13},
                                       {"delimiter", "\t"}, {"symbols", dots}, {"place", 0}}}));
    EXPECT_EQ(read_bytes(dir + "/status.txt"), "Error from Probe: 613");

    // Its line on standard error carries the export's own sentence.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    print_run_end(err, 613, end);
    std::rewind(err);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    std::fclose(err);
    EXPECT_EQ(std::string(line), "zenrun: Error from Probe: 613 (the probe found thirteen)\n");

    // An XML step: its option element, a held option, the fixed argument.
    write_bytes(dir + "/q.xml", "<ztqueries>\n<ztquery step=\"1\">\n<function>probe</function>\n<infile>" + dir +
                                    "/in.zt</infile>\n<outfile>" + dir + "/out2.txt</outfile>\n<errorfile>" + dir +
                                    "/status2.txt</errorfile>\n<width>7</width>\n<delimiter>tab</delimiter>\n"
                                    "</ztquery>\n</ztqueries>\n");
    run_end xml_end;
    EXPECT_EQ(run_query(dir + "/q.xml", table, xml_end), 0);
    EXPECT_EQ(probe_calls, 2);
    EXPECT_EQ(probe_args, (named_args{{{"in", dir + "/in.zt"}, {"out", dir + "/out2.txt"}, {"width", 7},
                                       {"delimiter", "\t"}, {"symbols", dots}, {"place", 2}}}));
    EXPECT_EQ(read_bytes(dir + "/status2.txt"), "probe ended OK ");

    // Without the row, zenrun offers no such function.
    run_end without;
    EXPECT_EQ(run_query(dir + "/q.ini", zenrun_functions(), without), 704);
    EXPECT_EQ(probe_calls, 2);
}

}  // namespace
