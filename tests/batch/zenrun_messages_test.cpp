// What the libraries have to say during a zenrun query goes to standard
// error: standard output stays empty, and no library waits for a key.
#include <gtest/gtest.h>

#include <string>

#include "batch/dispatch.h"
#include "batch/zenrun.h"
#include "core/table.h"
#include "exports/dbase/dbf.h"
#include "exports/lotus/wks.h"
#include "operations/kernels.h"
#include "platform/messages.h"
#include "support/failure_support.h"
#include "support/table_builders.h"
#include "support/test_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

// The text row calls, in place of the text export, the libraries on
// inputs they report errors for: a missing dBase file, a missing
// worksheet, and a precision update of a variable the table lacks.
dispatch_rows failing_library_rows(const std::string& dir) {
    dispatch_rows rows = dispatch_table();
    find_export_row(rows, "TextConv")->call = [dir](const export_args&) {
        dbf_file dbf;
        DBFALLOC(dbf, 1, 10);
        if (DBFOPEN(dbf, dir + "/none.dbf", "") != nullptr) return 0;
        wks_file wks;
        if (WKSOPEN(wks, dir + "/none.wk1", "") != nullptr) return 0;
        zt_table t = new_table();
        t.variables.push_back(testing_support::make_var("region", {"North"}));
        set_value_precision(t, nullptr, "North", 2);
        return 400;
    };
    return rows;
}

TEST(ZenrunMessages, LibraryErrorsGoToStandardErrorAndNothingWaits) {
    const std::string dir = scratch_dir("zenrun_messages");
    const std::string query = dir + "/q.ini";
    write_bytes(query, "[Files]\r\nInfile=" + dir + "/in.zt\r\nOutfile=" + dir + "/out.txt\r\nErrorfile=" + dir +
                           "/status.txt\r\n[Query]\r\nFunction=text\r\n");
    const dispatch_rows rows = failing_library_rows(dir);
    platform::take_messages();
    std::string out, err;
    int code = 0;
    EXPECT_TRUE(testing_support::returns_without_a_key([&] {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        code = run_query(query, rows);
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }));
    EXPECT_EQ(code, 400);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "\n*** DBF error 13 - DBFOPEN: Error opening file\n"
              "\n*** WKS error 38 - WKSOPEN: Error opening file\n"
              "\n\n ERROR in system. Update of precision ");
    EXPECT_EQ(platform::take_messages(), "");

    // Outside the query the thread's sink keeps its messages again.
    platform::send_message("after");
    EXPECT_EQ(platform::take_messages(), "after");
}

}  // namespace
