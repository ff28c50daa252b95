// The shared readers read what they promise: a reader that garbles what it
// reads would let a wrong export pass.
#include "support/csv_readers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using testing_support::scratch_dir;
using testing_support::write_bytes;

TEST(CsvReaders, PythonCsvKeepsQuotedDelimitersLineEndsAndTheCodePage) {
    std::string dir = scratch_dir("csv_readers");
    std::string path = dir + "/t.csv";
    // 0x80 is the euro sign in code page 1252.
    write_bytes(path, "a;\"b;c\";\"say \"\"hi\"\"\"\r\n\"two\r\nlines\";\x80;'q'\r\n;;\r\n");
    csv_readers::rows rows = csv_readers::python_csv(path, ";", "cp1252");
    csv_readers::rows expected = {
        {"a", "b;c", "say \"hi\""},
        {"two\r\nlines", "\xE2\x82\xAC", "'q'"},
        {"", "", ""},
    };
    EXPECT_EQ(rows, expected);

    write_bytes(path, "x\ty z\t1\n");
    EXPECT_EQ(csv_readers::python_csv(path, "TAB", "ascii"), (csv_readers::rows{{"x", "y z", "1"}}));
}

TEST(CsvReaders, ParseCsvDropsTrailingEmptyFieldsAndReadsTheTypographicMinus) {
    EXPECT_EQ(csv_readers::parse_csv("a,\"b,\"\"c\"\"\",,\n\xE2\x88\x92" "1,2\n"),
              (csv_readers::rows{{"a", "b,\"c\""}, {"-1", "2"}}));
}
