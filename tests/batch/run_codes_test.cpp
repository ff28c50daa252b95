// The sentence zenrun says on standard error for each code a run can end
// with: every code of every code table of every function zenrun runs is
// said with the sentence of the first table of that function that has it,
// and every function zenrun offers has its tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "batch/codes.h"
#include "batch/dispatch.h"
#include "batch/run_codes.h"
#include "batch/status.h"
#include "batch/xml_query.h"
#include "batch/zenrun.h"
#include "core/codes.h"
#include "exports/frame/export_codes.h"
#include "support/export_queries.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

// What zenrun prints on standard error when a run of `function` ended with
// `code` after writing its status line.
std::string line_for(const std::string& function, int code) {
    run_end end;
    end.function = function;
    end.status_line = status_error_line(code > 700 ? "check" : function, code);
    return export_queries::said_line(code, end);
}

TEST(RunCodes, EveryCodeOfEveryTableIsSaidWithItsSentence) {
    int walked = 0;
    for (const function_codes& f : run_code_tables()) {
        for (std::string_view name : f.functions) {
            std::set<int> seen;
            for (code_table table : f.tables) {
                for (const code_sentence& row : table) {
                    ASSERT_NE(row.sentence, nullptr);
                    EXPECT_NE(*row.sentence, '\0') << name << " " << row.code;
                    // A code the function's earlier table has keeps that
                    // table's sentence; 0 ends a run OK and says nothing.
                    if (!seen.insert(row.code).second || row.code <= 0) continue;
                    const std::string fn(name);
                    // A code above 700 is reported as a check whatever gave
                    // it; zenrun's checks have their own sentences.
                    const char* check = row.code > 700 ? batch_code_message(row.code) : nullptr;
                    const char* expected = check != nullptr ? check : row.sentence;
                    EXPECT_EQ(line_for(fn, row.code),
                              "zenrun: " + status_error_line(row.code > 700 ? "check" : fn, row.code) + " (" +
                                  expected + ")\n")
                        << name << " " << row.code;
                    ++walked;
                }
            }
        }
    }
    // Every export's own codes and those it shares, by its registration.
    for (const export_registration* r : export_registrations()) {
        const code_table own = r->codes != nullptr ? r->codes() : code_table();
        for (std::string_view name : r->functions) {
            std::set<int> seen;
            // An export's own codes, those above 700 too, come before
            // zenrun's checks.
            for (code_table table : {own, export_code_table(), batch_code_table(), shared_code_table(),
                                     load_code_table(), reader_code_table()}) {
                for (const code_sentence& row : table) {
                    if (!seen.insert(row.code).second || row.code <= 0) continue;
                    const std::string fn(name);
                    EXPECT_EQ(line_for(fn, row.code),
                              "zenrun: " + status_error_line(row.code > 700 ? "check" : fn, row.code) + " (" +
                                  row.sentence + ")\n")
                        << name << " " << row.code;
                    ++walked;
                }
            }
        }
    }
    EXPECT_GT(walked, 100);
}

TEST(RunCodes, EveryFunctionZenrunRunsHasItsTables) {
    auto has_tables = [](std::string_view function) {
        for (const function_codes& f : run_code_tables()) {
            for (std::string_view n : f.functions) {
                if (equal_ignoring_case(n, function)) return true;
            }
        }
        for (const export_registration* r : export_registrations()) {
            for (const auto* list : {&r->functions, &r->steps}) {
                for (std::string_view n : *list) {
                    if (equal_ignoring_case(n, function)) return true;
                }
            }
        }
        return false;
    };
    for (const dispatch_row& row : dispatch_table()) {
        if (!row.call) continue;
        for (const std::string& function : row.functions) EXPECT_TRUE(has_tables(function)) << function;
    }
    for (const xml_row& row : xml_dispatch_table()) {
        if (!row.call) continue;
        for (std::string_view function : row.functions) EXPECT_TRUE(has_tables(function)) << function;
    }
    for (std::string_view function : {"check", "metain"}) EXPECT_TRUE(has_tables(function)) << function;
}

// A number that means one thing to a function and another to the reader or
// the shared table is said with the function's meaning.
TEST(RunCodes, AFunctionsOwnMeaningComesFirst) {
    struct own_case {
        const char* function;
        int code;
        const char* part;  // a piece of the sentence
    };
    const own_case cases[] = {
        {"ztfile", 1, "cannot be opened"},
        {"selvalues", 1, "no result table"},
        {"selection", 1, "no result table"},
        {"calcvalues", 200, "no result table"},
        {"filecalc", 200, "a mode other than m and u"},
        {"vardelete", 200, "no result table"},
        {"aggvalues", 92, "no member of an aggregation"},
        {"filecalc", 91, "no UNITS"},
        {"calculation", 93, "constant"},
        {"calcvalues", 94, "double quote"},
        {"calcvalues", 95, "already a value"},
        {"chgtexts", 96, "another variable"},
        {"pivotauto", 97, "outside those offered"},
        {"valueorder", 98, "each member once"},
        {"textcode", 99, "more than one value set"},
        {"decimals", 93, "SHOWDECIMALS"},
        {"splitquarters", 735, "contents variable"},
        {"text", 2, "the input cannot be opened"},
        {"ztfile", 160, "malformed"},
    };
    for (const own_case& c : cases) {
        const char* sentence = run_code_message(zenrun_functions(), c.function, c.code);
        ASSERT_NE(sentence, nullptr) << c.function << " " << c.code;
        EXPECT_NE(std::string(sentence).find(c.part), std::string::npos)
            << c.function << " " << c.code << ": " << sentence;
    }
    // Without a function only the checks and the shared codes have one
    // meaning.
    const zenrun_table table = zenrun_functions();
    EXPECT_STREQ(run_code_message(table, "", 400), shared_code_message(400));
    EXPECT_STREQ(run_code_message(table, "", 713), batch_code_message(713));
    EXPECT_EQ(run_code_message(table, "", 92), nullptr);
}

// A warning of the header reader stops the run although the reader read
// on: the function answers the warning's code and writes nothing, and the
// sentence said for it tells that the run stopped.
TEST(RunCodes, AWarningStopsTheRunAndItsSentenceSaysSo) {
    const std::string dir = testing_support::scratch_dir("run_codes_warnings");
    struct warning_case {
        int code;
        const char* statement;
    };
    const warning_case warnings[] = {
        {reader_codes::bad_cellnote, "CELLNOTE(\"nosuch\",\"2001\")=\"a\";\n"},
        {reader_codes::bad_precision, "PRECISION(\"region\",\"North\")=12;\n"},
        {reader_codes::bad_contvariable, "CONTVARIABLE=\"nosuch\";\n"},
    };
    const std::string out = dir + "/out.txt", status = dir + "/status.txt", old_output = "the old output\r\n";
    for (const warning_case& w : warnings) {
        const std::string in = dir + "/in" + std::to_string(w.code) + ".zt";
        testing_support::write_bytes(
            in, "MATRIX=\"W1\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\n"
                "UNITS=\"u\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n"
                "VALUES(\"region\")=\"North\",\"South\";\nVALUES(\"year\")=\"2001\",\"2002\";\n" +
                    std::string(w.statement) + "DATA=\n1 2 \n3 4;\n");
        for (const char* function : {"text", "selvalues", "calcvalues"}) {
            SCOPED_TRACE(std::to_string(w.code) + " " + function);
            const std::string query = dir + "/query.ini";
            testing_support::write_bytes(
                query, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + status +
                           "\n[Query]\nFunction=" + function +
                           "\nOperation=11\nInclExcl=m\nNewvalue=both\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n");
            testing_support::write_bytes(out, old_output);
            run_end end;
            int code = -1;
            testing_support::silenced([&] { code = run_query(query, zenrun_functions(), end); });
            EXPECT_EQ(code, w.code);
            EXPECT_EQ(testing_support::read_bytes(out), old_output);
            EXPECT_EQ(testing_support::read_bytes(status), status_error_line(function, w.code));
            ASSERT_NE(end.message, nullptr);
            EXPECT_NE(std::string(end.message).find("the run stopped"), std::string::npos) << end.message;
        }
    }
}

}  // namespace
