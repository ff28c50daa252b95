// An export joins zenrun through its registration row alone: the INI
// dispatch, the XML dispatch and the standard-error line all read it; a row
// without Function values and steps (an export of zenconv alone) is not
// offered by either.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "batch/zenrun.h"
#include "exports/frame/registration.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// What the probe export was last called with.
named_args probe_args;
// Counts calls to probe_call; it is reset before the INI run so that the later counts of 2 show
// whether the XML step and the run without the row reached the export.
int probe_calls = 0;

int probe_call(const named_args& a) {
    probe_args = a;
    ++probe_calls;
    // Returns 613 only when width is 13, so the INI query with Width=13 ends with 613 and the XML
    // step with width 7 ends with 0.
    return a.number("width") == 13 ? 613 : 0;
}

// The probe's only code row; print_run_end puts this sentence in parentheses after the status line
// for code 613.
constexpr code_sentence probe_rows[] = {{613, "the probe found thirteen"}};
code_table probe_codes() { return probe_rows; }

using k = key_read;
using s = step_read;

// Each args row gives the argument's name, its type, how an INI query reads it (key_read) and how
// an XML step reads it (step_read). "place" is read as zero in INI and fixed at "2" in XML, which
// is why the two expected named_args differ there.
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

// The extra rows handed to zenrun_functions, which adds them to the built-in table.
const export_registration* const extra[] = {&probe};

TEST(Registration, OneRowReachesTheIniQueryTheXmlStepAndTheMessage) {
    const std::string dir = scratch_dir("registration");
    const zenrun_table table = zenrun_functions(extra);
    // The expected "symbols" value in both forms, because neither query sets symbols.
    const std::string dots = ".;..;...;....;.....;......;.......;-";

    // An INI query.
    write_bytes(dir + "/q.ini",
                "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + dir + "/out.txt\nErrorfile=" + dir +
                    "/status.txt\n[Query]\nFunction=Probe\nWidth=13\n[Data]\ndelim=tab\n");
    run_end end;
    probe_calls = 0;
    // The query says Function=Probe while the row offers "probe", and the probe is still called,
    // so the match ignores case.
    EXPECT_EQ(run_query(dir + "/q.ini", table, end), 613);
    EXPECT_EQ(probe_calls, 1);
    // The [Data] delim=tab key arrives as a real tab character in "delimiter".
    EXPECT_EQ(probe_args, (named_args{{{"in", dir + "/in.zt"}, {"out", dir + "/out.txt"}, {"width", 13},
                                       {"delimiter", "\t"}, {"symbols", dots}, {"place", 0}}}));
    EXPECT_EQ(read_bytes(dir + "/status.txt"), "Error from Probe: 613");

    // Its line on standard error carries the export's own sentence.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    // print_run_end relies on the run_end that run_query filled: its function, status line and
    // message.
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
    // The XML step gives width 7, so probe_call returns 0 and the step ends OK.
    EXPECT_EQ(run_query(dir + "/q.xml", table, xml_end), 0);
    EXPECT_EQ(probe_calls, 2);
    EXPECT_EQ(probe_args, (named_args{{{"in", dir + "/in.zt"}, {"out", dir + "/out2.txt"}, {"width", 7},
                                       {"delimiter", "\t"}, {"symbols", dots}, {"place", 2}}}));
    EXPECT_EQ(read_bytes(dir + "/status2.txt"), "probe ended OK ");

    // Without the row, zenrun offers no such function.
    run_end without;
    // The same INI query against the table without the probe row ends with 704, the
    // unknown-function code, and the export is not called.
    EXPECT_EQ(run_query(dir + "/q.ini", zenrun_functions(), without), 704);
    EXPECT_EQ(probe_calls, 2);
}

// The status file and the standard-error line of a query naming function,
// as an INI query or an XML step.
struct outcome {
    int code = 0;
    std::string status, line;
};

// Runs one query against the built-in table only and captures its exit code, the status file and
// the first standard-error line.
outcome run_named(const std::string& dir, const std::string& function, bool xml) {
    const std::string query = dir + (xml ? "/named.xml" : "/named.ini");
    const std::string status = dir + "/named-status.txt";
    // The status file is removed first so that one left by an earlier call cannot pass for this
    // run's output.
    std::remove(status.c_str());
    if (xml) {
        write_bytes(query, "<ztqueries>\n<ztquery step=\"1\">\n<function>" + function + "</function>\n<infile>" + dir +
                               "/in.zt</infile>\n<outfile>" + dir + "/out.txt</outfile>\n<errorfile>" + status +
                               "</errorfile>\n</ztquery>\n</ztqueries>\n");
    } else {
        write_bytes(query, "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + dir + "/out.txt\nErrorfile=" + status +
                               "\n[Query]\nFunction=" + function + "\n");
    }
    outcome o;
    run_end end;
    o.code = run_query(query, zenrun_functions(), end);
    o.status = read_bytes(status);
    std::FILE* err = std::tmpfile();
    // If no temporary file can be made, the outcome's line stays empty.
    if (err == nullptr) return o;
    print_run_end(err, o.code, end);
    std::rewind(err);
    char line[512] = {};
    if (std::fgets(line, sizeof line, err) != nullptr) o.line = line;
    std::fclose(err);
    return o;
}

TEST(Registration, ARowWithoutFunctionsIsAnUnknownFunctionToZenrun) {
    const std::string dir = scratch_dir("registration_unoffered");
    write_bytes(dir + "/in.zt", "MATRIX=\"T\";\nDATA=\n1;\n");
    // These rows exist in export_registrations() but have empty functions and steps, so zenrun
    // must treat their names as unknown.
    for (const char* name : {"cellkonv", "arekonv"}) {
        SCOPED_TRACE(name);
        const export_registration* row = nullptr;
        for (const export_registration* r : export_registrations()) {
            if (r->export_name == name) row = r;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->functions.empty() && row->steps.empty());
        for (bool xml : {false, true}) {
            outcome unknown = run_named(dir, "nosuch", xml);
            const outcome named = run_named(dir, name, xml);
            EXPECT_EQ(named.code, 704);
            EXPECT_EQ(named.code, unknown.code);
            // An XML step's status line names its function.
            for (std::string* text : {&unknown.status, &unknown.line}) {
                // Only the first "nosuch" is swapped for the row's name, because its six
                // characters are replaced in place. After the swap, the named run's texts must
                // equal the unknown run's texts exactly.
                if (const std::size_t at = text->find("nosuch"); at != std::string::npos) text->replace(at, 6, name);
            }
            EXPECT_EQ(named.status, unknown.status);
            EXPECT_EQ(named.line, unknown.line);
            // A refused function never creates the output file.
            EXPECT_FALSE(std::filesystem::exists(dir + "/out.txt"));
        }
    }
}

}  // namespace
