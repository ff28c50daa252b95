// The road of every export: the notes path and the clean start of each
// export, the symbols variants, the cell rule for cells in memory and for
// streamed tokens, and the input checks (reader warnings, keyed rows, cell
// memory that cannot be had, outputs over their input).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "exports/frame/frame.h"
#include "exports/text/text.h"
#include "platform/globalmem.h"
#include "platform/stream.h"
#include "support/named_tables.h"
#include "support/table_files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string dir() {
    static std::string d = scratch_dir("frame");
    return d;
}

const std::string head =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";";

std::string table_file(const std::string& name, const std::string& statements, const std::string& data) {
    const std::string path = dir() + "/" + name;
    write_bytes(path, head + statements + "DATA=\n" + data + ";\n");
    return path;
}

// Reads a table's header as every export does: opened, checked against the
// output, read up to "DATA=".
void read_table(const std::string& statements, export_input& input, const std::string& data = "0") {
    static int n = 0;
    const std::string path = table_file("t" + std::to_string(n++) + ".zt", statements, data);
    ASSERT_EQ(open_export_input(path, platform::write_target_of(dir() + "/unused.out"), export_code::file_error, input), 0);
}

int text_page(const std::string& in, const std::string& out, const std::string& symbols = ".;..;...") {
    return TextConv(in.c_str(), out.c_str(), 60, 40, 0, 0, ".", symbols.c_str(), 0, 0, "*", 0, 0, 0);
}

TEST(FrameState, NotesPathAndACleanStart) {
    export_state ex;
    ex.cell_index = 7;
    ex.export_symbols[0] = "old";
    ex.notes.datanote_markers = {"x"};
    ex.notes.datanote_cell_notes = {1, 1};
    ex.precision.column_decimals = "11";
    ex.precision.row_decimals = "2";

    ex = export_state_for("/data/tab/t1.htm");
    EXPECT_EQ(ex.notes.datanote_notes_path, "/data/tab/t1notes.txt");
    EXPECT_EQ(ex.cell_index, 0);
    EXPECT_EQ(ex.export_symbols[0], "");
    EXPECT_TRUE(ex.notes.datanote_markers.empty());
    EXPECT_TRUE(ex.notes.datanote_cell_notes.empty());
    EXPECT_EQ(ex.precision.column_decimals, "");
    EXPECT_EQ(ex.precision.row_decimals, "");
    EXPECT_EQ(datanote_marker(ex, 0), "");
}

TEST(FrameSymbols, SlotsReplacedListAndTheCallersString) {
    export_state ex;
    struct slots_case {
        std::string name;
        std::string statements;
        std::string symbols;
        std::vector<std::string> slots;
    };
    const std::string plain = "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\";";
    const std::vector<slots_case> cases = {
        // The fields the string lacks are the default symbols.
        {"two fields", plain, "x;y", {"x", "y", "...", "....", ".....", "......", ".......", "-"}},
        {"no string", plain, "", {".", "..", "...", "....", ".....", "......", ".......", "-"}},
        {"the table's slot 2", plain + "DATASYMBOL2=\"t2\";DATASYMBOLNIL=\"tn\";", "a;b;c;d;e;f;g;h;",
         {"a", "t2", "c", "d", "e", "f", "g", "tn"}},
        {"slots of 20 characters", plain, std::string(25, 'l') + ";;3",
         {std::string(20, 'l'), "", "3", "....", ".....", "......", ".......", "-"}},
    };
    for (const slots_case& c : cases) {
        SCOPED_TRACE(c.name);
        export_input input;
        read_table(c.statements, input);
        ex = export_state_for("x.txt");
        fill_export_symbols(ex, input.table, c.symbols);
        EXPECT_EQ(std::vector<std::string>(ex.export_symbols.begin(), ex.export_symbols.end()),
                  c.slots);
    }

    // The replaced list: the table's whole list replaces the caller's; a table without
    // DATASYMBOLs leaves it.
    export_input own, none;
    read_table(plain + "DATASYMBOL2=\"t2\";", own);
    read_table(plain, none);
    std::string symbols = "a;b;c;d;e;f;g;h";
    replace_export_symbols(symbols, none.table);
    EXPECT_EQ(symbols, "a;b;c;d;e;f;g;h");
    replace_export_symbols(symbols, own.table);
    EXPECT_EQ(symbols, ".;t2;...;....;.....;......;.......;-;");

    // The caller's string: quoted tokens take their text from the caller's string as it is.
    ex = export_state_for("x.txt");
    const std::string out = dir() + "/callers_string.txt";
    {
        platform::stream_ptr s = platform::stream::open(out, "wb");
        cell_rule rule = cell_rule_of(ex);
        for (std::string token : {"\".\"", "\"..\"", "\"-\"", "\"x\""}) {
            write_token_cell(ex, *s, rule, token, "one;two;;;;;;nil");
            s->put('|');
        }
    }
    EXPECT_EQ(read_bytes(out), "one|two|nil|0|");
    EXPECT_EQ(ex.cell_index, 4);
}

// The cells of a table written one after another with "|" between them.
std::string memory_cells(const export_input& input, const std::string& out, int noteplace, bool marks_symbols,
                         int thousand) {
    export_state ex = export_state_for(out);
    fill_export_symbols(ex, input.table, "s1;s2;s3;s4;s5;s6;sum;nil");
    cell_rule rule = cell_rule_of(ex);
    rule.decimals = prepare_precision(ex, input.table);
    EXPECT_EQ(write_export_datanotes(ex, input.table, "in", platform::write_target_of(out), export_code::file_error, rule.markers), 0);
    rule.noteplace = noteplace;
    rule.marks_symbols = marks_symbols;
    rule.thousand = thousand;
    rule.cells_per_row = heading_cells(input.table);
    {
        platform::atomic_output_ptr file = create_export_output(out, "wb");
        platform::stream& s = file->out();
        for (std::int64_t k = 0; k < count_cells(input.table); ++k) {
            write_memory_cell(ex, s, rule, input.table.data[k]);
            s.put('|');
        }
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(ex.cell_index, count_cells(input.table));
    return read_bytes(out);
}

TEST(FrameCells, CellRuleForCellsInMemory) {
    export_input input;
    read_table("DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\",\"z\";"
               "DATANOTECELL(\"b\",\"*\")=\"n1\";",
               input, "0 0 0 0 0 0");
    ASSERT_EQ(read_data_block(input.table, *input.file), 0);
    const double cells[6] = {1234.5, -1e19, -9.99e18, nil_marker, 999.96, 0};
    std::copy(std::begin(cells), std::end(cells), input.table.data);

    struct rule_case {
        int noteplace;
        bool marks_symbols;
        int thousand;
        std::string written;
    };
    // -1e19 is the first marker; -9.99e18 is a number. A value below 1000
    // is not grouped even where its text has four digits.
    const std::vector<rule_case> cases = {
        {0, false, 0, "1234.5|s1|-9990000000000000000.0|nil|1000.0n1|0.0n1|"},
        {0, false, 3, "1,234.5|s1|-9,990,000,000,000,000,000.0|nil|1000.0n1|0.0n1|"},
        {1, false, 0, "1234.5|s1|-9990000000000000000.0|nil|n11000.0|n10.0|"},
        {0, true, 0, "1234.5|s1|-9990000000000000000.0|niln1|1000.0n1|0.0n1|"},
        {1, true, 0, "1234.5|s1|-9990000000000000000.0|n1nil|n11000.0|n10.0|"},
        // The marker alone: a cell without one is written as nothing.
        {2, false, 0, "|s1||nil|n1|n1|"},
        {2, true, 0, "|||n1|n1|n1|"},
    };
    for (const rule_case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(memory_cells(input, dir() + "/cells.txt", c.noteplace, c.marks_symbols, c.thousand), c.written);
    }
}

TEST(FrameCells, TokenRuleForStreamedCells) {
    const std::string path = dir() + "/tokens.txt";
    write_bytes(path, " 1,2;\r\n3\r\n4 \"..\"\t,; 1234.25");
    platform::stream_ptr in = platform::stream::open(path, "rb");
    std::vector<std::string> tokens;
    std::string token;
    cell_token_reader reader;
    reader.reset(in.get());
    while (reader.next(token)) tokens.push_back(token);
    // Line ends inside a token are dropped: 3 and 4 make one number.
    EXPECT_EQ(tokens, (std::vector<std::string>{"1", "2", "34", "\"..\"", "1234.25"}));

    export_state ex = export_state_for(dir() + "/streamed.txt");
    const std::string out = dir() + "/streamed.txt";
    {
        platform::stream_ptr s = platform::stream::open(out, "wb");
        cell_rule rule = cell_rule_of(ex);
        rule.decimals = 1;
        rule.decimal_point = ",";
        rule.thousand = 1;
        ex.precision.column_decimals = "1";
        for (std::string t : tokens) {
            write_token_cell(ex, *s, rule, t, ".;dots");
            s->put('|');
        }
    }
    EXPECT_EQ(read_bytes(out), "1,0|2,0|34,0|dots|1 234,2|");
}

TEST(FrameInput, AReaderWarningCreatesAndTruncatesNoOutput) {
    // SHOWDECIMALS above DECIMALS is a warning of the reader (138).
    const std::string in = table_file("warning.zt", "DECIMALS=0;SHOWDECIMALS=2;STUB=\"r\";VALUES(\"r\")=\"a\";", "1");
    const std::string absent = dir() + "/absent.txt";
    const std::string kept = dir() + "/kept.txt";
    write_bytes(kept, "earlier output");
    EXPECT_EQ(text_page(in, absent), 138);
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(text_page(in, kept), 138);
    EXPECT_EQ(read_bytes(kept), "earlier output");

    export_input input;
    EXPECT_EQ(open_export_input(in, platform::write_target_of(kept), export_code::file_error, input), 138);
    EXPECT_EQ(input.file, nullptr) << "the input is closed";
    EXPECT_EQ(open_export_input(dir() + "/missing.zt", platform::write_target_of(kept), 2, input), 2);
}

TEST(FrameInput, KeyedInputIsReadByItsKeys) {
    const std::string statements =
        "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";"
        "KEYS(\"r\")=VALUES;";
    const std::string rows = "\"b\",3 4\n\"a\",1 2";
    export_input input;
    read_table(statements, input, rows);
    ASSERT_TRUE(keyed_input(input.table));
    ASSERT_EQ(read_data_block(input.table, *input.file), 0);
    EXPECT_EQ(std::vector<double>(input.table.data, input.table.data + 4), (std::vector<double>{1, 2, 3, 4}));

    const std::string in = table_file("keyed.zt", statements, rows);
    const std::string out = dir() + "/keyed.txt";
    ASSERT_EQ(text_page(in, out), 0);
    const std::string page = read_bytes(out);
    EXPECT_NE(page.find("\r\nA  1 2\r\nB  3 4\f"), std::string::npos) << page;

    // A key that names no value is the loader's 121.
    EXPECT_EQ(text_page(table_file("badkey.zt", statements, "\"q\",1 2"), out), 121);
}

TEST(FrameInput, CellMemoryThatCannotBeHad) {
    const std::string plain = table_file("plain.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\";", "1");
    const std::string keyed = table_file(
        "keyed201.zt", "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\";VALUES(\"c\")=\"x\";KEYS(\"r\")=VALUES;",
        "\"a\",1");
    const std::string out = dir() + "/nomemory.txt";
    // A plain block loaded into memory. (The text page reads a plain block
    // of a file twice and holds no block of it.)
    export_input input;
    read_table("DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\";", input, "1");
    platform::fail_next_global_lock();
    EXPECT_EQ(read_data_block(input.table, *input.file), 201);
    platform::fail_next_global_lock();
    EXPECT_EQ(text_page(keyed, out), 801);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(text_page(plain, out), 0);
}

TEST(FrameInput, NoOutputOverItsInput) {
    const std::string table = read_bytes(fixture("text/notes.zt"));
    const std::string in = dir() + "/own.zt";
    write_bytes(in, table);
    fs::create_hard_link(in, dir() + "/hard.zt");
    fs::create_symlink(in, dir() + "/soft.zt");
    for (const std::string& out : {in, dir() + "/hard.zt", dir() + "/soft.zt", dir() + "/./own.zt"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(text_page(in, out), 2);
        EXPECT_EQ(read_bytes(in), table);
    }

    // The notes file of t1.txt is t1notes.txt: the input itself. The table
    // has DATANOTECELL entries, so the notes file would be written.
    const std::string named_like_notes = dir() + "/t1notes.txt";
    write_bytes(named_like_notes, table);
    EXPECT_EQ(text_page(named_like_notes, dir() + "/t1.txt"), 2);
    EXPECT_EQ(read_bytes(named_like_notes), table);
    EXPECT_FALSE(fs::exists(dir() + "/t1.txt"));
    // Without DATANOTECELL entries no notes file is written: no conflict.
    write_bytes(named_like_notes, read_bytes(fixture("text/pages.zt")));
    EXPECT_EQ(text_page(named_like_notes, dir() + "/t1.txt"), 0);
}

TEST(FrameState, TwoExportsInOneProcess) {
    // The first export leaves markers, note numbers and a running cell
    // number behind; the second starts from none of them.
    export_input input;
    read_table("DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";DATANOTECELL(\"*\")=\"m\";", input, "1 2");
    ASSERT_EQ(read_data_block(input.table, *input.file), 0);
    EXPECT_EQ(memory_cells(input, dir() + "/first.txt", 0, false, 0), "1m|2m|");
    export_state ex = export_state_for(dir() + "/second.txt");
    EXPECT_EQ(ex.cell_index, 0);
    EXPECT_TRUE(ex.notes.datanote_markers.empty());
    EXPECT_EQ(datanote_marker(ex, 1), "");

    // Two text exports into one folder: each reads its own notes file and
    // shows its own markers only; a third without DATANOTECELL shows none.
    const std::string table = read_bytes(fixture("text/notes.zt"));
    std::string other = table;
    other.replace(other.find("DATANOTECELL(\"W\",\"*\",\"2023\")=\"a)\";"),
                  std::string("DATANOTECELL(\"W\",\"*\",\"2023\")=\"a)\";").size(),
                  "DATANOTECELL(\"E\",\"men\",\"2022\")=\"z)\";");
    write_bytes(dir() + "/one.zt", table);
    write_bytes(dir() + "/two.zt", other);
    ASSERT_EQ(text_page(dir() + "/one.zt", dir() + "/one.txt"), 0);
    ASSERT_EQ(text_page(dir() + "/two.zt", dir() + "/two.txt"), 0);
    ASSERT_EQ(text_page(fixture("text/pages.zt"), dir() + "/three.txt"), 0);
    const std::string one = read_bytes(dir() + "/one.txt");
    const std::string two = read_bytes(dir() + "/two.txt");
    EXPECT_NE(one.find("a)"), std::string::npos);
    EXPECT_EQ(one.find("z)"), std::string::npos);
    EXPECT_NE(two.find("1250z)"), std::string::npos);
    EXPECT_EQ(two.find("a)"), std::string::npos);
    EXPECT_NE(two.find("b)"), std::string::npos);
    const std::string three = read_bytes(dir() + "/three.txt");
    EXPECT_EQ(three.find(')'), std::string::npos) << "no marker, no marker room";
}

}  // namespace

namespace {

// The body, keeping what its run counted as taken once it has written.
export_body counting(export_body body, std::int64_t& taken) {
    body.write = [write = body.write, &taken](export_run& run) {
        const int code = write(run);
        taken = run.cells_taken;
        return code;
    };
    return body;
}

// Writes the run's next cells by the road's rule, at most `most` of them,
// "|" after each.
void write_cells(export_run& run, std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
    export_cell cell;
    for (std::int64_t k = 0; k < most && next_cell(run, cell); ++k) {
        write_cell(run, *run.output, cell);
        run.output->put('|');
    }
}

// A body that writes every cell by the road's rule, "|" after each,
// whichever source the road gives it.
export_body cell_body(int& prepared) {
    export_body body;
    body.prepare = [&prepared](export_run&) {
        ++prepared;
        return 0;
    };
    body.write = [](export_run& run) {
        write_cells(run);
        return 0;
    };
    return body;
}

TEST(FrameRoad, TheRoadsColumnsDecideTheSteps) {
    const std::string in = table_file(
        "road.zt",
        "DECIMALS=2;SHOWDECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";"
        "DATASYMBOL2=\"t2\";ROUNDING=1;DATANOTECELL(\"b\",\"*\")=\"n\";",
        "1.25 \"..\" 2 3");
    struct road_case {
        std::string name;
        export_road road;
        int datanote;
        std::string written;
        bool notes_file;
    };
    const export_road memory{.name = "memory", .data = cell_data::in_memory, .symbols = symbols_source::slots,
                             .markers = datanote_use::always, .table_rounding = true};
    export_road streamed = memory;
    streamed.data = cell_data::streamed;
    streamed.symbols = symbols_source::replaced;
    export_road by_argument = memory;
    by_argument.markers = datanote_use::by_argument;
    export_road half_even = memory;
    half_even.table_rounding = false;
    const std::vector<road_case> cases = {
        // The table's ROUNDING takes a half away from zero; its DATASYMBOL2
        // fills slot 2; row b carries the marker.
        {"in memory", memory, 1, "1.3|t2|2.0n|3.0n|", true},
        {"the caller's rounding", half_even, 1, "1.2|t2|2.0n|3.0n|", true},
        // Quoted tokens take the table's list that replaced the caller's.
        {"streamed", streamed, 1, "1.3|t2|2.0n|3.0n|", true},
        {"markers by argument, off", by_argument, 0, "1.3|t2|2.0|3.0|", false},
    };
    for (const road_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir() + "/road.txt";
        fs::remove(dir() + "/roadnotes.txt");
        export_request run;
        run.in = in;
        run.out = out;
        run.symbols = "s1;s2;s3;s4;s5;s6;s7;s8";
        run.datanote = c.datanote;
        int prepared = 0;
        EXPECT_EQ(run_export(c.road, run, cell_body(prepared)), 0);
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(read_bytes(out), c.written);
        EXPECT_EQ(fs::exists(dir() + "/roadnotes.txt"), c.notes_file);
    }
}

// The files of a run, those it creates beside its output and those of a
// run that joins its set, take their places together once the run has
// written them all, and none does when it fails; no file of the set is
// made over another of it or over a file one of its runs reads. A reader
// code the road lives with is the run's to answer once its files are in
// place; a header the body refuses writes nothing.
TEST(FrameRoad, TheFilesOfASetTakeTheirPlacesTogether) {
    const std::string in = table_file("set.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";", "4 5");
    const std::string read = dir() + "/set_read.ini", out = dir() + "/set_out.txt";
    const std::string extra = dir() + "/set_extra.txt", joined = dir() + "/set_joined.txt";
    write_bytes(read, "[a]\n");
    const export_road road{.name = "set"};
    const export_road caller_road{.name = "joined", .input = export_input_kind::path_or_table};
    int prepared = 0;
    // The outer body: its cells, a file beside them, and a run on its table
    // that joins its set, writing to `joins_to`.
    auto outer = [&](std::string joins_to, int fails_with) {
        export_body body = cell_body(prepared);
        body.write = [&, joins_to, fails_with](export_run& run) {
            export_cell cell;
            while (next_cell(run, cell)) write_cell(run, *run.output, cell);
            for (const std::string& refused : {in, read, out}) EXPECT_EQ(create_set_output(run, refused, "wb"), nullptr);
            platform::atomic_output* beside = create_set_output(run, extra, "wb");
            if (beside == nullptr) return export_code::file_error;
            beside->out().write("extra");
            export_request inner;
            inner.out = joins_to;
            inner.table = run.table;
            inner.joins = &run.files;
            const int code = run_export(caller_road, inner, cell_body(prepared));
            EXPECT_FALSE(fs::exists(joined)) << "a joined run's file stands before its owner's";
            if (code != 0) return code;
            EXPECT_EQ(create_set_output(run, joined, "wb"), nullptr);
            return fails_with;
        };
        return body;
    };
    export_request request;
    request.in = in;
    request.out = out;
    request.reads = {read};
    auto none_written = [&] {
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(extra));
        EXPECT_FALSE(fs::exists(joined));
    };

    EXPECT_EQ(run_export(road, request, outer(joined, 605)), 605);
    none_written();
    for (const std::string& over : {in, read, out, extra}) {
        SCOPED_TRACE("the joined run over " + over);
        EXPECT_EQ(run_export(road, request, outer(over, 0)), export_code::file_error);
        none_written();
    }
    EXPECT_EQ(read_bytes(in), head + "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";DATA=\n4 5;\n");
    EXPECT_EQ(read_bytes(read), "[a]\n");
    EXPECT_EQ(run_export(road, request, outer(joined, 0)), 0);
    EXPECT_EQ(read_bytes(out), "45");
    EXPECT_EQ(read_bytes(extra), "extra");
    EXPECT_EQ(read_bytes(joined), "4|5|");

    // A reader warning the road lives with (a second DESCRIPTION), answered
    // once the output stands; a header refused by the body writes nothing.
    const std::string warned = table_file(
        "set_warned.zt", "DESCRIPTION=\"d\";DESCRIPTION=\"e\";DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\";", "7");
    fs::remove(out);
    export_road living = road;
    living.reader_filter = [](int code) { return code == 105 ? 0 : code; };
    export_request w;
    w.in = warned;
    w.out = out;
    export_body answering = cell_body(prepared);
    answering.placed = [&](export_run& run) {
        EXPECT_TRUE(fs::exists(out));
        return run.reader_code;
    };
    EXPECT_EQ(run_export(road, w, answering), 105);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(run_export(living, w, answering), 105);
    EXPECT_EQ(read_bytes(out), "7|");
    fs::remove(out);
    answering.header = [](export_run&, int code) { return code == 0 ? 901 : code; };
    EXPECT_EQ(run_export(living, w, answering), 901);
    EXPECT_FALSE(fs::exists(out));
}

TEST(FrameRoad, InputsAndFailures) {
    const std::string in = table_file("road_inputs.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";", "4 5");
    const std::string out = dir() + "/road_inputs.txt";
    const export_road road{.name = "inputs", .input = export_input_kind::path_or_table};
    int prepared = 0;

    // The caller's table stands for an empty input path and stays the
    // caller's.
    export_input caller;
    read_table("DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\";", caller, "7");
    ASSERT_EQ(read_data_block(caller.table, *caller.file), 0);
    export_request with_table;
    with_table.out = out;
    with_table.table = &caller.table;
    EXPECT_EQ(run_export(road, with_table, cell_body(prepared)), 0);
    EXPECT_EQ(read_bytes(out), "7|");
    EXPECT_EQ(caller.table.data[0], 7);

    // A '*' input is no input at all where the road allows it: 0, and no
    // output is written.
    export_road no_input = road;
    no_input.input = export_input_kind::path_or_none;
    export_request star;
    star.in = "*";
    star.out = dir() + "/road_star.txt";
    const int before = prepared;
    EXPECT_EQ(run_export(no_input, star, cell_body(prepared)), 0);
    EXPECT_FALSE(fs::exists(star.out));
    EXPECT_EQ(prepared, before);

    // A failed preparation, a missing input and an output that cannot be
    // created: the road's code, and no output written.
    fs::remove(out);
    export_body refused = cell_body(prepared);
    refused.prepare = [](export_run&) { return 605; };
    export_request run;
    run.in = in;
    run.out = out;
    EXPECT_EQ(run_export(road, run, refused), 605);
    EXPECT_FALSE(fs::exists(out));
    export_road text_like = road;
    text_like.file_error = 2;
    run.in = dir() + "/missing.zt";
    EXPECT_EQ(run_export(text_like, run, cell_body(prepared)), 2);
    run.in = in;
    run.out = dir() + "/no/such/folder/out.txt";
    EXPECT_EQ(run_export(road, run, cell_body(prepared)), export_code::file_error);
}

// Every run has an export state of its own, fresh for it: a run made inside
// another's body (as the grid writes its graph files) starts from none of
// the cell number, symbols and markers of the run around it, and leaves
// them as they were.
TEST(FrameRoad, EveryRunHasAStateOfItsOwn) {
    const std::string outer_in =
        table_file("own_outer.zt",
                   "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\",\"c\",\"d\";DATASYMBOL1=\"o1\";"
                   "DATANOTECELL(\"c\")=\"m\";",
                   "1 \".\" 3 4");
    const std::string inner_in = table_file(
        "own_inner.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";DATASYMBOL1=\"i1\";DATANOTECELL(\"b\")=\"n\";",
        "\".\" 6");
    const export_road road{.name = "own", .data = cell_data::in_memory, .symbols = symbols_source::slots,
                           .markers = datanote_use::always};
    int prepared = 0;
    export_request inner;
    inner.in = inner_in;
    inner.out = dir() + "/own_inner.txt";
    export_body outer_body = cell_body(prepared);
    outer_body.write = [&](export_run& run) {
        write_cells(run, 2);
        if (const int code = run_export(road, inner, cell_body(prepared)); code != 0) return code;
        write_cells(run);
        return 0;
    };
    export_request outer;
    outer.in = outer_in;
    outer.out = dir() + "/own_outer.txt";
    ASSERT_EQ(run_export(road, outer, outer_body), 0);
    EXPECT_EQ(read_bytes(outer.out), "1|o1|3m|4|");
    EXPECT_EQ(read_bytes(inner.out), "i1|6n|");
    // Run again, after both: the same bytes.
    ASSERT_EQ(run_export(road, inner, cell_body(prepared)), 0);
    EXPECT_EQ(read_bytes(inner.out), "i1|6n|");
}

}  // namespace

namespace {

// Every cell source gives a body the same cells: the input's tokens, the
// cells the road loads, and a caller's table in memory, on a streaming and
// on a loading road alike; keyed rows are loaded whatever the road.
class CellSources : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(CellSources, EverySourceWritesTheSameBytes) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, dir());
    zt_table caller;
    ASSERT_EQ(named_tables::read(nt, caller), 0);

    struct source_case {
        std::string name;
        cell_data data;
        bool callers_table;
    };
    std::string first;
    for (const source_case& c : {source_case{"streamed", cell_data::streamed, false},
                                 {"loaded", cell_data::in_memory, false},
                                 {"caller's table, streaming road", cell_data::streamed, true},
                                 {"caller's table, loading road", cell_data::in_memory, true}}) {
        SCOPED_TRACE(c.name);
        const export_road road{.name = "sources",
                               .input = export_input_kind::path_or_table,
                               .data = c.data,
                               .symbols = symbols_source::replaced,
                               .markers = datanote_use::always};
        const std::string out = dir() + "/" + nt.name + ".cells";
        export_request run;
        run.in = c.callers_table ? std::string() : in;
        run.table = c.callers_table ? &caller : nullptr;
        run.out = out;
        run.symbols = "s1;s2;s3;s4;s5;s6;s7;s8";
        int prepared = 0;
        std::int64_t taken = -1;
        ASSERT_EQ(run_export(road, run, counting(cell_body(prepared), taken)), 0);
        EXPECT_EQ(taken, static_cast<std::int64_t>(nt.cells.size()));
        const std::string written = read_bytes(out);
        if (first.empty()) {
            first = written;
        } else {
            EXPECT_EQ(written, first);
        }
    }
    // One field a cell.
    EXPECT_EQ(static_cast<std::size_t>(std::count(first.begin(), first.end(), '|')), nt.cells.size());
}

// A body that takes the cells in runs of run_length (next_cells) into got.
export_body runs_body(std::size_t run_length, std::vector<double>& got) {
    export_body body;
    body.write = [run_length, &got](export_run& run) {
        std::vector<double> part(run_length);
        while (const std::size_t n = next_cells(run, part)) got.insert(got.end(), part.begin(), part.begin() + n);
        return 0;
    };
    return body;
}

// Runs of cells are the table's cells in cell order, from every source
// and in runs of any length.
TEST_P(CellSources, RunsOfCellsAreTheTablesCells) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, dir());
    zt_table caller;
    ASSERT_EQ(named_tables::read(nt, caller), 0);
    for (const bool callers_table : {false, true}) {
        for (cell_data data : {cell_data::streamed, cell_data::in_memory}) {
            for (std::size_t run_length : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
                SCOPED_TRACE(testing::Message() << callers_table << " " << static_cast<int>(data) << " " << run_length);
                const export_road road{.name = "runs", .input = export_input_kind::path_or_table, .data = data};
                export_request run;
                run.in = callers_table ? std::string() : in;
                run.table = callers_table ? &caller : nullptr;
                run.out = dir() + "/" + nt.name + ".runs";
                std::vector<double> got;
                std::int64_t taken = -1;
                ASSERT_EQ(run_export(road, run, counting(runs_body(run_length, got), taken)), 0);
                EXPECT_EQ(taken, static_cast<std::int64_t>(nt.cells.size()));
                EXPECT_EQ(got, nt.cells);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NamedTables, CellSources, testing::ValuesIn(named_tables::all()), named_tables::test_name);

// A streamed block of many slices, parsed on several threads, comes whole
// and in order; cut short, or holding a NUL byte, it is no table and
// leaves no output.
TEST(CellSources, RunsOfABlockOfManySlices) {
    constexpr int rows = 400, columns = 1000;
    const std::string statements = testing_support::grid_statements(rows, columns);
    std::string block;
    std::vector<double> cells;
    for (int i = 0; i < rows * columns; ++i) {
        const std::string token = std::to_string(i % 99991) + "." + std::to_string(i % 10);
        block += token + ((i + 1) % columns == 0 ? " \r\n" : " ");
        cells.push_back(std::strtod(token.c_str(), nullptr));
    }
    ASSERT_GT(block.size(), std::size_t{3} << 20);
    const export_road road{.name = "slices", .data = cell_data::streamed};
    const std::string out = dir() + "/slices.out";
    struct block_case {
        std::string name;
        std::string data;
        int code;
    };
    std::string nul = block;
    nul[block.size() / 2] = '\0';
    for (const block_case& c : {block_case{"whole", block, 0},
                                {"one cell short", block.substr(0, block.rfind(' ', block.size() - 4)), export_code::short_input},
                                {"a NUL byte", nul, load_code::nul_byte}}) {
        SCOPED_TRACE(c.name);
        fs::remove(out);
        export_request run;
        run.in = table_file("slices.zt", statements, c.data);
        run.out = out;
        std::vector<double> got;
        EXPECT_EQ(run_export(road, run, runs_body(4096, got)), c.code);
        EXPECT_EQ(fs::exists(out), c.code == 0);
        if (c.code == 0) {
            EXPECT_EQ(got, cells);
        }
    }
}

// A block short of its last cell is no table through any source: 100 and
// no output, an old one left as it was.
TEST(CellSources, AShortBlockIsRefusedByEverySource) {
    const std::string plain = table_file("short_plain.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\",\"c\";", "1 2");
    const std::string keyed = table_file(
        "short_keyed.zt",
        "DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";KEYS(\"r\")=VALUES;",
        "\"a\",1 2\n\"b\",3");
    const std::string out = dir() + "/short.out";
    for (cell_data data : {cell_data::streamed, cell_data::in_memory}) {
        for (const std::string& in : {plain, keyed}) {
            SCOPED_TRACE(in);
            write_bytes(out, "old");
            const export_road road{.name = "short", .data = data, .symbols = symbols_source::as_given};
            export_request run;
            run.in = in;
            run.out = out;
            int prepared = 0;
            EXPECT_EQ(run_export(road, run, cell_body(prepared)), export_code::short_input);
            EXPECT_EQ(read_bytes(out), "old");
        }
    }
}

// A body that copies the block itself reports what it copied; one that
// needs every cell first loads the rest of the stream.
TEST(CellSources, CopiedAndLoadedCellsCount) {
    const std::string in = table_file("copied.zt", "DECIMALS=0;STUB=\"r\";VALUES(\"r\")=\"a\",\"b\";", "4 5");
    const std::string out = dir() + "/copied.out";
    const export_road road{.name = "copy", .data = cell_data::streamed, .symbols = symbols_source::as_given};
    struct copy_case {
        std::int64_t reported;
        int code;
    };
    for (const copy_case& c : {copy_case{2, 0}, {1, export_code::short_input}}) {
        export_body body;
        body.write = [&c](export_run& run) {
            note_cells_copied(run, c.reported);
            return 0;
        };
        export_request run;
        run.in = in;
        run.out = out;
        EXPECT_EQ(run_export(road, run, body), c.code);
    }
    export_body loading;
    loading.write = [](export_run& run) {
        if (int code = load_streamed_cells(run); code != 0) return code;
        export_cell cell;
        while (next_cell(run, cell)) {
            write_cell(run, *run.output, cell);
            run.output->put('|');
        }
        return 0;
    };
    export_request run;
    run.in = in;
    run.out = out;
    EXPECT_EQ(run_export(road, run, loading), 0);
    EXPECT_EQ(read_bytes(out), "4|5|");
}

}  // namespace
