// The files of a run are one set, held apart by one check, for every
// function zenrun runs: every file the run writes (the output, its notes
// index file and the index's text companion, the status file) is refused
// where it names a file the run reads (the query file, the input, a file
// the function reads besides its input) or another file it writes, however
// the path is spelled. Each such pair is put to every row of
// export_registrations() and operation_registrations(), in an INI query
// and in an XML step: the run ends with 713, 727 or 728, and every file
// stays byte for byte (the status file holds the check line where it is
// not the one refused).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "batch/codes.h"
#include "batch/dispatch.h"
#include "batch/operation_registration.h"
#include "batch/zenrun.h"
#include "exports/frame/registration.h"
#include "support/failure_support.h"
#include "support/table_files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;

// A function of a row: its first INI Function value and its first XML
// step (either empty where the row offers none).
struct row_function {
    std::string ini, step;
};

void PrintTo(const row_function& f, std::ostream* os) { *os << "INI " << f.ini << ", XML " << f.step; }

std::vector<row_function> every_row() {
    std::vector<row_function> rows;
    auto add = [&](const auto& functions, const auto& steps) {
        row_function f;
        if (!functions.empty()) f.ini = std::string(functions.front());
        if (!steps.empty()) f.step = std::string(steps.front());
        if (!f.ini.empty() || !f.step.empty()) rows.push_back(f);
    };
    for (const export_registration* r : export_registrations()) add(r->functions, r->steps);
    for (const operation_registration& r : operation_registrations()) add(r.functions, r.steps);
    return rows;
}

std::string row_name(const testing::TestParamInfo<row_function>& info) {
    std::string name = info.param.ini.empty() ? info.param.step : info.param.ini;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

const std::string old_status = "old status";

// The folder of one case, laid out afresh: the input (with a data note
// on every cell, so that an export that writes a notes index writes one),
// the files that
// functions read besides it (the label INI, the coordinates of the
// region's MAP, the GESMES code file, the match file, a value set of the
// query's folder and the aggregation file it names), the status file, a
// folder for the links and an empty one to spell a path through.
std::string lay_out(const std::string& dir) {
    // The folder itself stays: a run may have it as its working folder.
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    fs::create_directories(dir + "/coordinates");
    fs::create_directories(dir + "/links");
    fs::create_directories(dir + "/sub");
    const std::string table = "DECIMALS=1;STUB=\"region\";HEADING=\"year\";VALUES(\"region\")=\"1\",\"2\";"
                              "CODES(\"region\")=\"N\",\"S\";DOMAIN(\"region\")=\"reg\";"
                              "VALUES(\"year\")=\"2001\",\"2002\";TIMEVAL(\"year\")=TLIST(A1,\"2001\"-\"2002\");"
                              "MAP(\"region\")=\"m\";DATANOTECELL(\"*\",\"*\")=\"n\";";
    testing_support::small_table_file(dir, "in.zt", table, "1 2 \n3 4");
    testing_support::small_table_file(dir, "m.zt", table, "5 6 \n7 8");
    write_bytes(dir + "/lbl.ini", "[Notes]\r\nLastupdated=Updated on\r\n");
    write_bytes(dir + "/coordinates/m.txt", "[N]\nLon1=10.0\nLat1=50.0\n[S]\nLon1=12.5\nLat1=40.0\n");
    write_bytes(dir + "/codes.ini", "[region]\r\nN=NORTH\r\n");
    write_bytes(dir + "/a.agg", "[Aggreg]\nName=area\n1=N\n[Aggtext]\n1=North\n[N]\n1=1\n2=2\n");
    write_bytes(dir + "/r.vs", "[Descr]\nName=R\nType=x\n[Domain]\n1=reg\n[Aggreg]\n1=a.agg\n"
                               "[Valuecode]\n1=N\n2=S\n[Valuetext]\n1=1\n2=2\n");
    write_bytes(dir + "/s.txt", old_status);
    return dir;
}

// An INI query of function with every key that some row reads a file by.
std::string ini_query_text(const std::string& dir, const std::string& function, const std::string& out,
                           const std::string& status) {
    return "[Files]\r\nInfile=" + dir + "/in.zt\r\nOutfile=" + out + "\r\nErrorfile=" + status +
           "\r\ntextfile=lbl.ini\r\n[Query]\r\nFunction=" + function +
           "\r\nUnitVar=region\r\nMatchfile=" + dir + "/m.zt\r\nOption=41\r\nInclExcl=u\r\nNewvar=n\r\n"
           "textcodeoptions=T\r\n[Data]\r\ncoordinates=" + dir + "/coordinates\r\nNoOfVar=2\r\n"
           "[Var1]\r\nValue1=A;" + dir + "/a.agg;1\r\n[Var2]\r\nValue1=1\r\n"
           "[Gesmes]\r\nSender=SND\r\nReceiver=RCV\r\nInterchangeMsg=IC1\r\nMessageRef=MR1\r\nDSN=DS1\r\n"
           "Datastruct=STR\r\nConf=F\r\nObsStatus=A\r\nCodeListOrg=ORG\r\nCodeFile=" + dir + "/codes.ini\r\n";
}

// An XML query of one step of function.
std::string xml_query_text(const std::string& dir, const std::string& function, const std::string& out,
                           const std::string& status) {
    std::string options;
    if (function == "filecalculation") {
        options = "<matchfile>" + dir + "/m.zt</matchfile>\n<operation>add</operation>\n"
                  "<includeexclude>exclude</includeexclude>\n<newvar>n</newvar>\n";
    }
    return "<?xml version=\"1.0\"?>\n<ztqueries>\n<ztquery step=\"1\">\n<function>" + function +
           "</function>\n<infile>" + dir + "/in.zt</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" + status +
           "</errorfile>\n" + options + "</ztquery>\n</ztqueries>\n";
}

// The files the row of an INI function reads besides its input, by the
// arguments the query gives.
std::vector<std::string> reads_of(const std::string& dir, const std::string& function) {
    const dispatch_rows rows = dispatch_table();
    const dispatch_row* row = find_dispatch_row(rows, function);
    if (row == nullptr || !row->inputs) return {};
    ini_query q;
    q.path = dir + "/q.ini";
    write_bytes(q.path, ini_query_text(dir, function, dir + "/o.out", dir + "/s.txt"));
    q.infile = dir + "/in.zt";
    q.outfile = dir + "/o.out";
    export_args args;
    if (row->read(q, args) != 0) return {};
    std::vector<std::string> reads;
    for (const std::string& read : row->inputs(args)) reads.push_back(fs::absolute(read).lexically_normal().string());
    return reads;
}

enum class written { output, notes, notes_text, status };

const char* written_name(written w) {
    switch (w) {
        case written::output: return "the output";
        case written::notes: return "the notes index";
        case written::notes_text: return "the notes index's companion";
        case written::status: return "the status file";
    }
    return "";
}

// One refused run: the query's name, its output and status file, and the
// code it must end with.
struct clash {
    std::string label;
    std::string query, out, status;
    int code;
};

// The runs that put each file the run writes over each file it reads, and
// over each other file it writes, in the folder laid out by lay_out (the
// links a case spells its path through are made here). query_name: the
// query file as the run names it.
std::vector<clash> clashes(const std::string& dir, const std::string& query_name,
                           const std::vector<std::string>& reads, bool ini) {
    const std::string query = dir + "/" + query_name;
    const std::string links = dir + "/links";
    std::vector<clash> out;
    int link = 0;
    // A symbolic link named name to target, in its own folder.
    auto linked = [&](const std::string& target, const std::string& name) {
        const std::string folder = links + "/" + std::to_string(++link);
        fs::create_directories(folder);
        fs::create_symlink(target, folder + "/" + name);
        return folder + "/" + name;
    };
    auto over = [&](written w, const std::string& target, int read_code, const std::string& what) {
        const std::string label = std::string(written_name(w)) + " over " + what;
        switch (w) {
            case written::output:
                // Spelled through another folder.
                out.push_back({label, query, dir + "/sub/.." + target.substr(dir.size()), dir + "/s.txt", read_code});
                break;
            case written::notes: {
                const std::string notes = linked(target, "xnotes.txt");
                out.push_back({label, query, notes.substr(0, notes.size() - 9) + ".out", dir + "/s.txt", read_code});
                break;
            }
            case written::notes_text: {
                const std::string text = linked(target, "xnotes.txttext.txt");
                out.push_back({label, query, text.substr(0, text.size() - 17) + ".out", dir + "/s.txt", read_code});
                break;
            }
            case written::status:
                out.push_back({label, query, dir + "/o.out", linked(target, "s.txt"),
                               batch_code::status_names_a_file});
                break;
        }
    };
    for (written w : {written::output, written::notes, written::notes_text, written::status}) {
        over(w, query, batch_code::output_names_query, "the query file");
        over(w, dir + "/in.zt", batch_code::same_in_out, "the input");
        for (const std::string& read : reads) over(w, read, batch_code::same_in_out, read);
    }
    // The query file named as the notes index of the output and as its
    // companion, with no link: the way a user meets it (onotes.txt beside
    // o.htm).
    if (ini) {
        out.push_back({"the notes index over the query file, by its name", dir + "/onotes.txt", dir + "/o.htm",
                       dir + "/s.txt", batch_code::output_names_query});
        out.push_back({"the notes index's companion over the query file, by its name", dir + "/onotes.txttext.txt",
                       dir + "/o.htm", dir + "/s.txt", batch_code::output_names_query});
    }
    // The files the run writes over each other.
    const std::string o = dir + "/o.out";
    out.push_back({"the status file over the output", query, o, dir + "/./o.out", batch_code::status_names_a_file});
    out.push_back({"the status file over the notes index", query, o, dir + "/onotes.txt",
                   batch_code::status_names_a_file});
    out.push_back({"the status file over the notes index's companion", query, o, dir + "/onotes.txttext.txt",
                   batch_code::status_names_a_file});
    const std::string x = links + "/x.out";
    fs::create_symlink(x, links + "/xnotes.txt");
    fs::create_symlink(x, links + "/xnotes.txttext.txt");
    out.push_back({"the notes index and its companion over the output", query, x, dir + "/s.txt",
                   batch_code::same_in_out});
    return out;
}

class RunFiles : public testing::TestWithParam<row_function> {};

TEST_P(RunFiles, NoFileTheRunWritesNamesAnotherOfItsFiles) {
    const row_function& row = GetParam();
    const std::string dir = testing_support::scratch_dir("run_files_" + row_name({row, 0}));
    // The label INI is named relative to the folder the run starts in.
    const testing_support::working_folder here(lay_out(dir));
    struct form {
        bool ini;
        std::string function;
    };
    for (const form& f : {form{true, row.ini}, form{false, row.step}}) {
        if (f.function.empty()) continue;
        SCOPED_TRACE(f.ini ? "INI function " + f.function : "XML step " + f.function);
        std::vector<std::string> reads = reads_of(lay_out(dir), row.ini.empty() ? f.function : row.ini);
        // An XML step reads the label INI as "*" and no coordinates or code
        // file (the map and GESMES exports are no steps); a file
        // calculation's match file and the value sets of the query's
        // folder it reads as an INI query does.
        if (!f.ini && f.function != "filecalculation" && f.function != "textcode") reads.clear();
        for (const std::string& read : reads) {
            EXPECT_TRUE(fs::is_regular_file(read)) << read << ": the folder holds every file a row reads";
        }
        lay_out(dir);
        const std::string query_name = f.ini ? "q.ini" : "q.xml";
        const std::vector<clash> cases = clashes(dir, query_name, reads, f.ini);
        for (const clash& c : cases) {
            SCOPED_TRACE(c.label);
            write_bytes(c.query, f.ini ? ini_query_text(dir, f.function, c.out, c.status)
                                       : xml_query_text(dir, f.function, c.out, c.status));
            write_bytes(dir + "/s.txt", old_status);
            const auto kept = testing_support::files_under(dir);
            int code = 0;
            testing_support::silenced([&] { code = run_query(c.query); });
            EXPECT_EQ(code, c.code);
            auto after = testing_support::files_under(dir);
            if (c.code != batch_code::status_names_a_file) {
                EXPECT_EQ(after[dir + "/s.txt"], "Error from check: " + std::to_string(c.code));
                after[dir + "/s.txt"] = old_status;
            }
            EXPECT_EQ(after, kept);
            fs::remove(c.query);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, RunFiles, testing::ValuesIn(every_row()), row_name);

// The rows that read files besides their input read them in the laid-out
// folder: the test above puts the written files over them.
TEST(RunFiles, TheRowsThatReadMoreReadTheFolderFiles) {
    const std::string dir = testing_support::scratch_dir("run_files_reads");
    const testing_support::working_folder here(lay_out(dir));
    std::vector<std::string> reading;
    for (const export_registration* r : export_registrations()) {
        if (r->reads != nullptr && !r->functions.empty()) reading.emplace_back(r->functions.front());
    }
    for (const operation_registration& r : operation_registrations()) {
        if (r.inputs != nullptr && !r.functions.empty()) reading.emplace_back(r.functions.front());
    }
    EXPECT_GE(reading.size(), 7u);
    for (const std::string& function : reading) {
        EXPECT_FALSE(reads_of(dir, function).empty()) << function << " reads no file of the folder";
    }
}

// A file that a row writes beside its output is one of the run's files
// as its notes index is: a probe row that writes "<output>.side" is refused
// where that file names the query file or the input, and not called.
int probe_calls = 0;
int probe_call(const named_args&) {
    ++probe_calls;
    return 0;
}

const export_registration side_probe{
    .export_name = "SideProbe",
    .functions = {"sideprobe"},
    .steps = {"sideprobe"},
    .args = {shared_args::in, shared_args::out},
    .call = probe_call,
    .companions = [](const std::string& out) { return std::vector<std::string>{out + ".side"}; },
};
const export_registration* const with_probe[] = {&side_probe};

TEST(RunFiles, AFileARowWritesBesideItsOutputIsOneOfTheRunsFiles) {
    const std::string dir = lay_out(testing_support::scratch_dir("run_files_companion"));
    const zenrun_table table = zenrun_functions(with_probe);
    struct side_case {
        const char* name;
        std::string query, out;
        int code;
    };
    fs::create_symlink(dir + "/q.xml", dir + "/links/x.side");
    fs::create_symlink(dir + "/in.zt", dir + "/links/i.side");
    const std::vector<side_case> cases = {
        {"over the query file", dir + "/o.side", dir + "/o", batch_code::output_names_query},
        {"over the input", dir + "/q.ini", dir + "/links/i", batch_code::same_in_out},
        {"over the XML query file", dir + "/q.xml", dir + "/links/x", batch_code::output_names_query},
        {"over the input in an XML step", dir + "/q.xml", dir + "/links/i", batch_code::same_in_out},
    };
    for (const side_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool xml = c.query.ends_with(".xml");
        write_bytes(c.query, xml ? xml_query_text(dir, "sideprobe", c.out, dir + "/s.txt")
                                 : ini_query_text(dir, "sideprobe", c.out, dir + "/s.txt"));
        write_bytes(dir + "/s.txt", old_status);
        const auto kept = testing_support::files_under(dir);
        probe_calls = 0;
        run_end end;
        EXPECT_EQ(run_query(c.query, table, end), c.code);
        EXPECT_EQ(probe_calls, 0);
        auto after = testing_support::files_under(dir);
        EXPECT_EQ(after[dir + "/s.txt"], "Error from check: " + std::to_string(c.code));
        after[dir + "/s.txt"] = old_status;
        EXPECT_EQ(after, kept);
        fs::remove(c.query);
    }
    // Apart from every other file, the row runs.
    write_bytes(dir + "/q.ini", ini_query_text(dir, "sideprobe", dir + "/o", dir + "/s.txt"));
    run_end end;
    EXPECT_EQ(run_query(dir + "/q.ini", table, end), 0);
    EXPECT_EQ(probe_calls, 1);
}

}  // namespace
