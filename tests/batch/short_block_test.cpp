// A DATA block one cell short is no table for any batch function: every
// row of operation_registrations(), through each of its INI functions,
// answers 100 for it (ztfile its re-save's 7) with the sentence that names
// the cause, writes nothing and leaves the old output byte for byte. A
// table written one row a line without a blank before each line end is
// such a block (a line end alone separates no cells), and the line zenrun
// says names that. Each query ends OK on the complete table, and a row
// without a case here is a failure, so a new row joins the promise with
// its query.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/operation_registration.h"
#include "batch/zenrun.h"
#include "core/codes.h"
#include "support/export_queries.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;
using export_queries::said_line;

// A table of two regions (with codes, for the aggregation) by a time
// variable of `periods` values; `short_by` of its last cells left out, or
// with `glued` its rows without a blank before their line ends.
std::string sales_table(const std::string& time, int periods, int short_by, bool glued = false) {
    std::string t = "MATRIX=\"SB01\";\nSUBJECT-AREA=\"Sales\";\nSUBJECT-CODE=\"SB\";\nTITLE=\"Sales by region\";\n"
                    "CONTENTS=\"Sales\";\nUNITS=\"units\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"" +
                    time + "\";\nVALUES(\"region\")=\"North\",\"South\";\nCODES(\"region\")=\"01\",\"02\";\nVALUES(\"" +
                    time + "\")=";
    for (int p = 1; p <= periods; ++p) t += (p > 1 ? ",\"" : "\"") + time + std::to_string(p) + "\"";
    t += ";\nDATA=\n";
    const int cells = 2 * periods - short_by;
    // A row ends in a blank before its line end: a number broken over a
    // line end is one number.
    for (int c = 1; c <= cells; ++c) {
        t += std::to_string(c) + (c == cells ? ";\n" : c % periods != 0 ? " " : glued ? "\n" : " \n");
    }
    return t;
}

struct row_case {
    const char* function;
    std::string keys;     // the query after [Files]
    bool months = false;  // the table's time variable has 12 months
};

std::vector<row_case> cases(const std::string& dir) {
    return {
        {"splitquarters", "[Query]\nFunction=splitquarters\nVariableName=quarter\nNoOfPeriods=8\nFirstyear=2001\n"},
        {"splitmonths", "[Query]\nFunction=splitmonths\nVariableName=month\nNoOfPeriods=12\nFirstyear=2001\n", true},
        {"decimals", "[Query]\nFunction=decimals\n[Data]\ndecimals=1\n"},
        {"ztfile", "[Query]\nFunction=ztfile\n"},
        {"pivotauto", "[Query]\nFunction=pivotauto\nPivotAlt=1\n"},
        {"pivotmanual", "[Query]\nFunction=pivotmanual\nStubOrder=2\nHeadOrder=1\n"},
        {"valueorder", "[Query]\nFunction=valueorder\nVariableValues=region\n[ValueList]\nValue1=2\nValue2=1\n"},
        {"vardelete", "[Query]\nFunction=vardelete\nVariable=region\n[Use]\nValue1=1\nValue2=2\n"},
        {"textcode", "[Query]\nFunction=textcode\ntextcodeoptions=2\n"},
        {"chgtextcontents", "[Query]\nFunction=chgtextcontents\ncontentstext=Income\n"},
        {"chgtexts", "[Query]\nFunction=chgtexts\ncontentstext=Income\nunittext=euro\n[Data]\nNoOfVar=2\n"
                     "[Variables]\nVar1=area\nVar2=period\n"},
        {"filecalc", "[Query]\nFunction=filecalc\nOption=43\nConstant=2\nInclExcl=u\n"},
        // The first cell alone: the cell the block lacks feeds nothing.
        {"selvalues", "[Query]\nFunction=selvalues\n[Data]\nNoOfVar=2\n[Var1]\nValue1=1\n[Var2]\nValue1=1\n"},
        {"aggvalues", "[Query]\nFunction=aggvalues\n[Data]\nNoOfVar=2\n[Var1]\nValue1=A;" + dir +
                          "/regions.agg;1\n[Var2]\nValue1=1\n"},
        {"calcvalues", "[Query]\nFunction=calcvalues\nOperation=11\nInclExcl=m\nNewvalue=both\nOrder=1\n[Data]\n"
                       "NoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n"},
    };
}

const std::string old_output = "the old output\r\n";

TEST(ShortBlock, EveryBatchRowAnswersOneCodeAndWritesNothing) {
    const std::string dir = testing_support::scratch_dir("short_block");
    write_bytes(dir + "/regions.agg", "[Aggreg]\nName=area\n1=A\n[Aggtext]\n1=All regions\n[A]\n1=01\n2=02\n");
    for (bool months : {false, true}) {
        const std::string stem = dir + (months ? "/months" : "/quarters");
        write_bytes(stem + ".zt", sales_table(months ? "month" : "quarter", months ? 12 : 8, 0));
        write_bytes(stem + "-short.zt", sales_table(months ? "month" : "quarter", months ? 12 : 8, 1));
        write_bytes(stem + "-glued.zt", sales_table(months ? "month" : "quarter", months ? 12 : 8, 0, true));
    }
    const std::vector<row_case> all = cases(dir);
    for (const operation_registration& row : operation_registrations()) {
        for (std::string_view function : row.functions) {
            SCOPED_TRACE(std::string(function));
            const row_case* c = nullptr;
            for (const row_case& each : all) {
                if (function == each.function) c = &each;
            }
            if (c == nullptr) {
                ADD_FAILURE() << "no query for the function";
                continue;
            }
            const std::string folder = dir + "/out";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const std::string out = folder + "/o.zt";
            const std::string stem = dir + (c->months ? "/months" : "/quarters");
            run_end end;
            auto run = [&](const std::string& in) {
                const std::string query = dir + "/query.ini";
                write_bytes(query, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + dir +
                                       "/status.txt\n" + c->keys);
                int code = -1;
                end = run_end{};
                testing_support::silenced([&] { code = run_query(query, zenrun_functions(), end); });
                return code;
            };
            ASSERT_EQ(run(stem + ".zt"), 0) << "the complete table";
            ASSERT_NE(read_bytes(out), old_output);

            write_bytes(out, old_output);
            const int expected = function == "ztfile" ? 7 : load_code::short_block;
            EXPECT_EQ(run(stem + "-short.zt"), expected);
            EXPECT_EQ(read_bytes(out), old_output) << "the old output is not kept";
            EXPECT_EQ(testing_support::names_in(folder), std::vector<std::string>{"o.zt"});
            EXPECT_EQ(read_bytes(dir + "/status.txt"), "Error from " + std::string(function) + ": " +
                                                           std::to_string(expected));
            const char* sentence = run_code_message(zenrun_functions(), std::string(function), expected);
            ASSERT_NE(sentence, nullptr);
            EXPECT_STREQ(sentence, load_code::short_block_sentence);
            const std::string status_line = "Error from " + std::string(function) + ": " + std::to_string(expected);
            EXPECT_EQ(said_line(expected, end), "zenrun: " + status_line + " (" + sentence + ")\n");

            // Rows glued by their line ends: the same code, and the line
            // says that a line end alone separates no cells.
            EXPECT_EQ(run(stem + "-glued.zt"), expected);
            EXPECT_EQ(read_bytes(out), old_output) << "the old output is not kept";
            EXPECT_EQ(read_bytes(dir + "/status.txt"), status_line);
            EXPECT_EQ(said_line(expected, end),
                      "zenrun: " + status_line + " (" + load_code::short_glued_block_sentence + ")\n");
        }
    }
}

}  // namespace
