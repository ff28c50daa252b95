// The export frame under faults, through the text page export: an export
// that fails at any point leaves no output, and a DATA block cut short is a
// failure, not a page of zeros.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "exports/frame/frame.h"
#include "exports/text/text.h"
#include "platform/stream.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

int text_page(const std::string& in, const std::string& out, int completeinfo = 0) {
    return TextConv(in.c_str(), out.c_str(), 80, 40, 0, 0, ".", ".;..;...;....;.....;......;.......;-", 0,
                    completeinfo, "*", 0, 0, 0);
}

TEST(ExportFaults, EveryFailedWriteLeavesTheOldFile) {
    const std::string out = scratch_dir("export_faults") + "/out.txt";
    for (const char* table : {"text/notes.zt", "text/oem.zt"}) {
        SCOPED_TRACE(table);
        const std::string page =
            testing_support::expect_whole_or_nothing(out, [&] { return text_page(fixture(table), out, 3); });
        EXPECT_GT(page.size(), 100u);
    }
    EXPECT_EQ(text_page(fixture("text/notes.zt"), "/dev/full"), 2);
}

TEST(ExportFaults, ADataBlockCutShortIsRefused) {
    const std::string dir = scratch_dir("export_short");
    const std::string in = dir + "/in.zt";
    const std::string out = dir + "/out.txt";
    const std::string head =
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
        "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";
    // A header that announces rows x columns cells on a file of a few bytes.
    auto announced = [](int rows, int columns) {
        std::string t = "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                        "UNITS=\"u\";DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=";
        for (int i = 0; i < rows; ++i) t += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        t += ";VALUES(\"c\")=";
        for (int i = 0; i < columns; ++i) t += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        return t + ";DATA=1 2 3;";
    };
    const std::string huge = announced(4000, 5000);
    struct short_case {
        const char* name;
        std::string input;
        int code;
    };
    const short_case cases[] = {
        {"closed early by its ;", head + "DATA=1 2 3;", 100},
        {"file ends inside the block", head + "DATA=1 2", 100},
        {"nothing after DATA=", head + "DATA=", 100},
        {"keyed rows, file ends inside a row", head + "KEYS(\"r\")=VALUES;DATA=\n\"a\",1 2\n\"b\",3", 100},
        {"20 million cells announced", huge, 100},
        {"complete", head + "DATA=1 2 3 4;", 0},
        {"keyed rows, one left out", head + "KEYS(\"r\")=VALUES;DATA=\n\"b\",3 4;", 0},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(in, c.input);
        fs::remove(out);
        EXPECT_EQ(text_page(in, out), c.code);
        EXPECT_EQ(fs::exists(out), c.code == 0);
    }
    // What is missing costs nothing: 20 million cells announced cost about
    // what 200,000 do (whose header is half as long), not a hundred times
    // as much.
    const std::string fewer_in = dir + "/fewer.zt", huge_in = dir + "/huge.zt";
    write_bytes(fewer_in, announced(4000, 50));
    write_bytes(huge_in, huge);
    testing_support::expect_cost_within([&] { EXPECT_EQ(text_page(fewer_in, out), 100); },
                                        [&] { EXPECT_EQ(text_page(huge_in, out), 100); }, 10);
}

// The notes index file that an export writes beside its output must not be
// the output or the input under another name.
TEST(ExportFaults, TheNotesIndexNeverNamesTheOutputOrTheInput) {
    const std::string dir = scratch_dir("export_notes_pairs");
    const std::string noted = read_bytes(fixture("text/notes.zt"));  // a table with data notes
    struct notes_case {
        const char* name;
        std::string link_to;  // what t's notes file (tnotes.txt) points to
        bool output_exists;
    };
    const notes_case cases[] = {
        {"notes file a link to the output", "t.txt", true},
        {"notes file a link to the output not yet made", "t.txt", false},
        {"notes file a link to the input", "in.zt", true},
        {"notes file a link into a folder spelled otherwise", "sub/../t.txt", true},
    };
    for (const notes_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir + "/sub");
        write_bytes(dir + "/in.zt", noted);
        if (c.output_exists) write_bytes(dir + "/t.txt", "old page");
        fs::create_symlink(c.link_to, dir + "/tnotes.txt");
        EXPECT_EQ(text_page(dir + "/in.zt", dir + "/t.txt"), 2);
        EXPECT_EQ(read_bytes(dir + "/in.zt"), noted);
        EXPECT_EQ(fs::exists(dir + "/t.txt"), c.output_exists);
        if (c.output_exists) {
            EXPECT_EQ(read_bytes(dir + "/t.txt"), "old page");
        }
    }
}

// Neither the notes index file nor its companion may be a file the export
// reads besides its input: the label INI stays as it was.
TEST(ExportFaults, TheNotesIndexNeverNamesAFileTheExportReads) {
    const std::string dir = scratch_dir("export_notes_reads");
    const std::string labels = "[Notes]\r\nLastupdated=Updated on\r\n";
    for (const std::string& label : {dir + "/tnotes.txt", dir + "/tnotes.txttext.txt"}) {
        SCOPED_TRACE(label);
        write_bytes(label, labels);
        EXPECT_EQ(TextConv(fixture("text/notes.zt").c_str(), (dir + "/t.txt").c_str(), 80, 40, 0, 0, ".",
                           ".;..;...;....;.....;......;.......;-", 0, 3, label.c_str(), 0, 0, 0),
                  2);
        EXPECT_EQ(read_bytes(label), labels);
        EXPECT_FALSE(fs::exists(dir + "/t.txt"));
        fs::remove(label);
    }
}

// The notes index file and its companion take their place with the output
// and never without it: a write that fails anywhere in the three files
// leaves all three as they were, and no temporary file.
TEST(ExportFaults, TheNotesIndexIsWrittenWithItsOutputOrNotAtAll) {
    const std::string dir = scratch_dir("export_notes_whole");
    const std::string in = scratch_dir("export_notes_whole_in") + "/in.zt";
    write_bytes(in, read_bytes(fixture("text/notes.zt")));
    const std::string out = dir + "/t.txt", notes = dir + "/tnotes.txt", text = dir + "/tnotes.txttext.txt";
    ASSERT_EQ(text_page(in, out), 0);
    const std::size_t total = read_bytes(out).size() + read_bytes(notes).size() + read_bytes(text).size();
    ASSERT_GT(read_bytes(notes).size(), 0u);
    for (const std::string& f : {out, notes, text}) write_bytes(f, "old " + f);
    const auto before = testing_support::names_in(dir);
    for (std::size_t n = 0; n < total; n += 7) {
        platform::fail_writes_after(static_cast<std::int64_t>(n));
        const int code = text_page(in, out);
        platform::fail_writes_after(-1);
        ASSERT_EQ(code, 2) << "writes failing after " << n << " bytes";
        for (const std::string& f : {out, notes, text}) ASSERT_EQ(read_bytes(f), "old " + f) << n;
        ASSERT_EQ(testing_support::names_in(dir), before) << n;
    }
}

// A notes index path that is a folder fails the export and leaves the
// output; one that is, or links to, a character device is written where it
// is and stays a device.
TEST(ExportFaults, ANotesIndexThatIsNoFileIsNotReplaced) {
    const std::string dir = scratch_dir("export_notes_odd");
    const std::string in = dir + "/in.zt";
    write_bytes(in, read_bytes(fixture("text/notes.zt")));
    const std::string out = dir + "/t.txt", notes = dir + "/tnotes.txt";
    fs::create_directory(notes);
    write_bytes(out, "old page");
    EXPECT_EQ(text_page(in, out), 2);
    EXPECT_EQ(read_bytes(out), "old page");
    EXPECT_TRUE(fs::is_directory(notes));
    fs::remove(notes);

    fs::create_symlink("/dev/null", notes);
    EXPECT_EQ(text_page(in, out), 0);
    EXPECT_TRUE(fs::is_symlink(notes));
    EXPECT_NE(read_bytes(out), "old page");
    fs::remove(notes);
    if (::geteuid() == 0) {
        // A device node of its own (the null device's numbers).
        ASSERT_EQ(::mknod(notes.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        write_bytes(out, "old page");
        EXPECT_EQ(text_page(in, out), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(notes.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
    }
}

// A streaming export takes its cells token by token; the road counts them,
// and fewer than the table's cells is the same failure: no output.
TEST(ExportFaults, StreamedCellsCutShortAreRefused) {
    const std::string dir = scratch_dir("export_streamed");
    const std::string head =
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
        "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\",\"c\";DATA=";
    export_road road;
    road.name = "streamed";
    road.data = cell_data::streamed;
    road.symbols = symbols_source::as_given;
    export_body body;
    body.write = [](export_run& run) {
        export_cell cell;
        while (next_cell(run, cell)) write_cell(run, *run.output, cell);
        return 0;
    };
    struct streamed_case {
        std::string data;
        int code;
    };
    // A NUL byte inside a cell refuses the block as the loader does; after
    // the last cell it is no cell.
    const std::string nul_inside = std::string("1 1") + '\0' + "3 2 3;";
    const std::string nul_between = std::string("1 ") + '\0' + " 2 3;";
    const std::string nul_after = std::string("1 2 3;") + '\0';
    // Nor is a cell that is no finite number, but after the last cell.
    for (const streamed_case& c : {streamed_case{"1 2 3;", 0}, {"1 \".\" 3", 0}, {"1 2;", 100}, {"", 100},
                                   {nul_inside, 180}, {nul_between, 180}, {nul_after, 0}, {"1 1e999 3;", 190},
                                   {"nan 2 3;", 190}, {"1 2 3; inf", 0}}) {
        SCOPED_TRACE(c.data);
        write_bytes(dir + "/in.zt", head + c.data);
        write_bytes(dir + "/out.txt", "old");
        export_request run;
        run.in = dir + "/in.zt";
        run.out = dir + "/out.txt";
        run.symbols = ".;..;...;....;.....;......;.......;-";
        EXPECT_EQ(run_export(road, run, body), c.code);
        EXPECT_EQ(read_bytes(dir + "/out.txt") == "old", c.code != 0);
    }
}

}  // namespace
