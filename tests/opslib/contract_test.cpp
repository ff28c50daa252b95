// The promise every zenops export keeps, tested once over the rows of
// zenops_export_rows(): for every call that writes, an output that is a
// file the call reads or lists (its input, the host's INI and message
// file, the value-set and aggregation files, every table file of tabsel's
// folder), by its path, another spelling, a symbolic link or a hard link,
// is refused with the row's code; that file and every other stay byte for
// byte, nothing is written, and the dialogue stays for an output elsewhere,
// which is written. The rows name every export of the library.
//
// The test walks the library's own rows, so it links the static library:
// what it calls is the code the rows name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opslib/export_rows.h"
#include "support/library_names.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;

// region (a, b) with codes, serving the domain of the aggregating value
// set; year without codes, serving the domain of two value sets.
std::string table(const std::string& title_statement) {
    return "MATRIX=\"C1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"C\";\n" + title_statement +
           "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n"
           "VALUES(\"region\")=\"a\",\"b\";\nCODES(\"region\")=\"01\",\"02\";\nVALUES(\"year\")=\"2020\",\"2021\";\n"
           "DOMAIN(\"region\")=\"region\";\nDOMAIN(\"year\")=\"year\";\nDATA=\n1 2 \n3 4;\n";
}

std::string titled(const std::string& title) { return table("TITLE=\"" + title + "\";\n"); }

std::string year_set(const std::string& name, const std::string& text) {
    return "[Descr]\nName=" + name + "\nType=C\n[Domain]\n1=year\n[Valuecode]\n1=2020\n2=2021\n[Valuetext]\n1=" + text +
           " 2020\n2=" + text + " 2021\n";
}

// The files of the calls in a fresh folder: the input, the host's INI and
// its message file, a value-set folder and a folder of tables whose scan of
// titles a bad CHARSET ends after the first two.
struct contract_files {
    std::string dir;
    ops_call call;

    explicit contract_files(const std::string& name) : dir(testing_support::scratch_dir(name)) {
        call.in = dir + "/in.zt";
        call.ini = dir + "/host.ini";
        call.valuesets = dir + "/vs";
        call.tables = dir + "/db";
        call.variable = "region";
        write_bytes(call.in, titled("In"));
        write_bytes(call.ini, "[Global]\nby=by\nand=and\n[Notes]\nLastupdated=Updated\n");
        write_bytes(dir + "/host.MSG", "[general]\nlessreg=left over\n");
        fs::create_directories(call.valuesets);
        write_bytes(call.valuesets + "/r.vs", "[Descr]\nName=R\nType=x\n[Domain]\n1=region\n[Aggreg]\n1=a.ini\n");
        write_bytes(call.valuesets + "/a.ini", "[Aggreg]\nName=Area\n1=N\n[Aggtext]\n1=North\n[N]\n1=a\n2=b\n");
        write_bytes(call.valuesets + "/y1.vs", year_set("Y1", "Year"));
        write_bytes(call.valuesets + "/y2.vs", year_set("Y2", "Annual"));
        fs::create_directories(call.tables);
        write_bytes(call.tables + "/a1.zt", titled("Match"));
        write_bytes(call.tables + "/a2_notitle.zt", table(""));
        write_bytes(call.tables + "/b_bad.zt", "CHARSET=\"X\";\n" + titled("Bad"));
        write_bytes(call.tables + "/c_after.zt", titled("After"));
        write_bytes(call.tables + "/desc.zt", table("DESCRIPTION=\"Described\";\n"));
        fs::create_directories(dir + "/out");
    }

    // Every file below the folder with its bytes; links are not files of
    // their own.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (!e.is_symlink() && e.is_regular_file()) all[e.path().string()] = read_bytes(e.path().string());
        }
        return all;
    }
};

// The spellings of one file an output may take: its path, the path
// through "." and through "..", a symbolic link and a hard link to it in
// the output folder (made here, removed by the caller).
std::vector<std::string> spellings(const contract_files& f, const std::string& file) {
    const fs::path p(file);
    const std::string link = f.dir + "/out/link.txt", hard = f.dir + "/out/hard.txt";
    fs::create_symlink(file, link);
    fs::create_hard_link(file, hard);
    return {file, (p.parent_path() / "." / p.filename()).string(),
            (p.parent_path() / ".." / p.parent_path().filename() / p.filename()).string(), link, hard};
}

// The calls before a way's write: 0 when its dialogue is ready.
int start(const ops_way& way, ops_host& host, const ops_call& call) {
    return way.start == nullptr ? 0 : way.start(host, call);
}

// A way's write with `out` as its output.
int write_to(const ops_way& way, ops_host& host, ops_call call, const std::string& out) {
    call.out = out;
    return way.write(host, call);
}

// The way started, then refused over each of `files` in each spelling with
// the row's code, nothing changed; then an output elsewhere is written.
void expect_refused(const ops_export_row& row, const ops_way& way, const contract_files& f,
                    const std::vector<std::string>& files) {
    ops_host host;
    ASSERT_EQ(start(way, host, f.call), 0) << "the dialogue is not ready";
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::is_regular_file(file)) << "the contract files hold every file a call reads";
        const std::vector<std::string> outputs = spellings(f, file);
        const auto before = f.files();
        for (const std::string& out : outputs) {
            SCOPED_TRACE("an output over it: " + out);
            EXPECT_EQ(write_to(way, host, f.call, out), row.file_error);
            EXPECT_TRUE(f.files() == before) << "a file changed, or one was written";
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(f.dir + "/out/link.txt")));
            EXPECT_EQ(fs::hard_link_count(file), 2u);
        }
        fs::remove(f.dir + "/out/link.txt");
        fs::remove(f.dir + "/out/hard.txt");
    }
    EXPECT_TRUE(ops_globals().ops.call_files.empty()) << "a call left its files behind";
    const std::string written = f.dir + "/out/written.txt";
    EXPECT_EQ(write_to(way, host, f.call, written), 0) << "the dialogue is lost for an output elsewhere";
    EXPECT_TRUE(fs::is_regular_file(written));
}

std::string trace_of(const ops_export_row& row, const ops_way& way) {
    return std::string(row.name) + " " + std::string(way.name);
}

TEST(ZenopsContract, EveryCallThatWritesRefusesEachFileItReadsOrLists) {
    for (const ops_export_row& row : zenops_export_rows()) {
        for (const ops_way& way : row.ways) {
            SCOPED_TRACE(trace_of(row, way));
            const contract_files f("contract");
            const std::vector<std::string> reads = row.reads(f.call);
            const std::set<std::string> each(reads.begin(), reads.end());
            ASSERT_TRUE(each.count(f.call.in)) << "the row does not name its input";
            expect_refused(row, way, f, std::vector<std::string>(each.begin(), each.end()));
        }
    }
}

// The files that were written over: each a test of its own.
TEST(ZenopsContract, TheFilesOnceWrittenOver) {
    struct listed_case {
        const char* row;
        const char* way;
        const char* file;  // below the contract folder
    };
    const listed_case cases[] = {
        {"tabsel", "constant (phase 4)", "db/desc.zt"},
        {"tabsel", "names applied (phase 1)", "db/a2_notitle.zt"},
        {"tabsel", "link (phase 2)", "db/a2_notitle.zt"},
        {"tabsel", "names applied (phase 1)", "db/c_after.zt"},
        {"tabsel", "link (phase 2)", "db/c_after.zt"},
        {"tabsel", "names applied (phase 1)", "host.ini"},
        {"tabsel", "link (phase 2)", "host.ini"},
        {"tabsel", "constant (phase 4)", "host.ini"},
        {"bvalue", "apply (phase 2)", "host.MSG"},
        {"tabsel", "names applied (phase 1)", "host.MSG"},
        {"tabsel", "link (phase 2)", "host.MSG"},
        {"tabsel", "constant (phase 4)", "host.MSG"},
        {"chgtxtcontents", "one call", "host.MSG"},
        {"vardelete", "apply (phase 4)", "host.MSG"},
    };
    for (const listed_case& c : cases) {
        const ops_export_row& row = zenops_export_row(c.row);
        const ops_way* way = nullptr;
        for (const ops_way& w : row.ways) way = w.name == c.way ? &w : way;
        ASSERT_NE(way, nullptr) << c.row << " has no way " << c.way;
        SCOPED_TRACE(trace_of(row, *way));
        const contract_files f("listed");
        const std::string file = f.dir + "/" + c.file;
        const std::vector<std::string> reads = row.reads(f.call);
        EXPECT_NE(std::find(reads.begin(), reads.end(), file), reads.end()) << "the row does not name " << c.file;
        ops_host host;
        ASSERT_EQ(start(*way, host, f.call), 0);
        const std::string kept = read_bytes(file);
        EXPECT_EQ(write_to(*way, host, f.call, file), row.file_error);
        EXPECT_EQ(read_bytes(file), kept) << c.file << " is written over";
    }
}

// Every export of the library's version script has its row, but the set-up
// calls, the host's side of the list boxes and messages and the count of
// its handlers' calls that zenconv's sets take; each row names the files
// it reads.
TEST(ZenopsContract, EveryExportHasItsRow) {
    const std::set<std::string> exports = library_names::map_names(library_names::map_path(library_names::library::zenops));
    std::set<std::string> rows;
    for (const ops_export_row& row : zenops_export_rows()) {
        EXPECT_TRUE(rows.insert(std::string(row.name)).second) << row.name << " has two rows";
        EXPECT_NE(row.reads, nullptr) << row.name;
        EXPECT_TRUE(exports.count(std::string(row.name))) << row.name << " is no export";
    }
    for (const std::string& name : exports) {
        const bool host_side = library_names::is_not_a_row(library_names::library::zenops, name);
        EXPECT_EQ(rows.count(name), host_side ? 0u : 1u) << name;
    }
}

}  // namespace
