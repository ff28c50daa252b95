// A run that fails on a file says on standard error which file, as the
// query gave it and as zenrun took it, and the system's reason, after the
// code and its sentence: for every family of functions, through the
// program a user runs, for the mistakes a new user makes. The status line
// stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "batch/status.h"
#include "batch/zenrun.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::write_bytes;

using testing_support::zenrun_program;

// A function of each family with the keys it runs on the examples, the
// input it reads and the code it answers for a file it cannot open.
struct family_function {
    const char* function;
    const char* in;
    std::string keys;
    int file_code;
};

const family_function functions[] = {
    {"text", "population.zt", "[Data]\nrowlength=80\npagelength=60\n", 2},
    {"excel", "population.zt", "", 400},
    {"dbase2", "population.zt", "", 400},
    {"selvalues", "population.zt", "[Data]\nNoOfVar=3\n[Var1]\nValue1=1\n[Var2]\nValue1=1\nValue2=2\n[Var3]\nValue1=3\n",
     400},
    {"aggvalues", "population.zt",
     "[Data]\nNoOfVar=3\n[Var1]\nValue1=A;regions.agg;1\nValue2=2\n[Var2]\nValue1=1\nValue2=2\n[Var3]\nValue1=3\n", 400},
    {"calcvalues", "population.zt",
     "Operation=11\nInclExcl=m\nNewvalue=total\nOrder=1\n[Data]\nNoOfVar=2\n[Var2]\nValue1=1\nValue2=2\n", 400},
    {"pivotauto", "population.zt", "PivotAlt=1\n", 400},
    {"filecalc", "population.zt", "Option=43\nConstant=0.001\nInclExcl=u\n", 400},
    {"decimals", "population.zt", "[Data]\ndecimals=1\n", 400},
    {"ztfile", "population.zt", "[Data]\nkeys=2\n", 1},
    {"splitquarters", "quarters.zt", "VariableName=quarter\nNoOfPeriods=8\nFirstyear=2022\n", 400},
};

// The query of the function from in to out in dir, its status file beside
// it; the keys of [Query] go before the first section of their own.
std::string write_query(const std::string& dir, const std::string& function, const std::string& keys,
                        const std::string& in, const std::string& out) {
    const std::size_t section = keys.find('[');
    const std::string query = dir + "/" + function + ".ini";
    write_bytes(query, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=status.txt\n[Query]\nFunction=" +
                           function + "\n" + keys.substr(0, section) +
                           (section == std::string::npos ? "" : keys.substr(section)));
    return query;
}

// Copies the examples into a fresh folder, with the folder sub beside them.
std::string examples_in(const std::string& dir) {
    for (const fs::directory_entry& e : fs::directory_iterator(ZEN_EXAMPLES)) {
        if (e.is_regular_file()) fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    }
    fs::create_directory(dir + "/sub");
    return dir;
}

// What a run printed on standard error, and its exit code, run in folder.
struct run_said {
    int exit = -1;
    std::string err;
};

run_said run_in(const std::string& folder, const std::string& query) {
    run_said r;
    std::string out;
    r.exit = run_command("cd '" + folder + "' && '" + zenrun_program() + "' '" + query + "' 2>'" + folder + "/err.txt'", out);
    EXPECT_EQ(out, "");
    r.err = read_bytes(folder + "/err.txt");
    return r;
}

// The line of a run of function that ended with code on the file.
std::string expected_line(const std::string& function, int code, const std::string& file) {
    const char* sentence = run_code_message(zenrun_functions(), function, code);
    return "zenrun: " + status_error_line(function, code) + (sentence ? std::string(" (") + sentence + ")" : "") +
           "; " + file + "\n";
}

// The mistakes with an input or output path, in the folder the run works in.
struct path_mistake {
    const char* name;
    std::string in, out;  // empty: the function's own
    std::string file;     // the phrase naming the file, with @ for the run's folder
};

std::string in_folder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

TEST(ZenrunFiles, TheLineNamesTheFileAndWhy) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::vector<path_mistake> mistakes = {
        {"misspelt input", "popluation.zt", "", "input 'popluation.zt' (taken as '@/popluation.zt'): No such file or directory"},
        {"a comment after the input", "population.zt ; the table", "",
         "input 'population.zt ; the table' (taken as '@/population.zt ; the table'): No such file or directory"},
        {"output in a folder that does not exist", "", "none/out.x",
         "output 'none/out.x' (taken as '@/none/out.x'): No such file or directory"},
        {"output naming a folder", "", "sub/", "output 'sub/' (taken as '@/sub/'): Is a directory"},
        {"output that is a folder", "", "sub", "output 'sub' (taken as '@/sub'): Is a directory"},
    };
    const std::string dir = examples_in(testing_support::scratch_dir("zenrun_files"));
    for (const family_function& f : functions) {
        for (const path_mistake& m : mistakes) {
            SCOPED_TRACE(std::string(f.function) + ": " + m.name);
            const std::string in = m.in.empty() ? f.in : m.in;
            const std::string out = m.out.empty() ? std::string("written.out") : m.out;
            const std::string query = write_query(dir, f.function, f.keys, in, out);
            fs::remove(dir + "/status.txt");
            const run_said r = run_in(dir, query);
            EXPECT_EQ(r.exit, f.file_code % 256);
            EXPECT_EQ(r.err, expected_line(f.function, f.file_code, in_folder(m.file, dir)));
            // The status line is the function's, as before.
            EXPECT_EQ(read_bytes(dir + "/status.txt"), status_error_line(f.function, f.file_code));
        }
    }
}

// Paths in a query are taken from the folder zenrun runs in, not the
// query's: the line shows where the input was looked for.
TEST(ZenrunFiles, AQueryRunFromAnotherFolderShowsWhereItsPathsWereTaken) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = testing_support::scratch_dir("zenrun_files_elsewhere");
    fs::create_directory(dir + "/queries");
    examples_in(dir + "/queries");
    fs::create_directory(dir + "/elsewhere");
    for (const family_function& f : functions) {
        SCOPED_TRACE(f.function);
        const std::string query = write_query(dir + "/queries", f.function, f.keys, f.in, "written.out");
        const run_said r = run_in(dir + "/elsewhere", query);
        EXPECT_EQ(r.exit, f.file_code % 256);
        EXPECT_EQ(r.err, expected_line(f.function, f.file_code,
                                       "input '" + std::string(f.in) + "' (taken as '" + dir + "/elsewhere/" + f.in +
                                           "'): No such file or directory"));
    }
}

// An input the user may not read says so. Run as a plain user: root reads
// every file.
TEST(ZenrunFiles, AnInputThatMayNotBeReadSaysPermissionDenied) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = examples_in(testing_support::shared_scratch_dir("zenrun_files_denied"));
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir + "/population.zt").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir + "/quarters.zt").c_str(), 0), 0);
    for (const family_function& f : functions) {
        SCOPED_TRACE(f.function);
        const std::string query = write_query(dir, f.function, f.keys, f.in, "written.out");
        ::chmod(query.c_str(), 0644);
        fs::remove(dir + "/err.txt");
        const std::string command =
            "cd '" + dir + "' && '" + zenrun_program() + "' '" + query + "' 2>'" + dir + "/err.txt' >/dev/null";
        std::string out;
        const int exit = ::geteuid() == 0
                             ? testing_support::run_as(testing_support::plain_user,
                                                       [&] { return run_command(command, out); })
                             : run_command(command, out);
        EXPECT_EQ(exit, f.file_code % 256);
        EXPECT_EQ(read_bytes(dir + "/err.txt"),
                  expected_line(f.function, f.file_code,
                                "input '" + std::string(f.in) + "' (taken as '" + dir + "/" + f.in +
                                    "'): Permission denied"));
    }
}

// A file that a function reads or writes besides its input and output,
// missing or in a folder that is not there: the line names it by its
// role, whatever the code the function answers for it.
TEST(ZenrunFiles, AFileBesideTheInputAndOutputIsNamed) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = examples_in(testing_support::scratch_dir("zenrun_files_side"));
    std::string regions = read_bytes(dir + "/population.zt");
    regions.insert(regions.find("VALUES(\"sex\")"), "MAP(\"region\")=\"regions\";\n");
    write_bytes(dir + "/regions.zt", regions);
    std::string noted = read_bytes(dir + "/population.zt");
    noted.insert(noted.find("DATA="), "DATANOTECELL(\"*\",\"*\",\"*\")=\"n\";\n");
    write_bytes(dir + "/noted.zt", noted);
    struct side_case {
        family_function f;
        std::string file;
    };
    const side_case cases[] = {
        {{"filecalc", "population.zt", "Option=41\nMatchfile=nomatch.zt\nInclExcl=u\n", 91},
         "match file 'nomatch.zt' (taken as '" + dir + "/nomatch.zt'): No such file or directory"},
        {{"aggvalues", "population.zt",
          "[Data]\nNoOfVar=3\n[Var1]\nValue1=A;areas.agg;1\n[Var2]\nValue1=1\n[Var3]\nValue1=3\n", 400},
         "aggregation file 'areas.agg' (taken as '" + dir + "/areas.agg'): No such file or directory"},
        {{"aggvalues", "population.zt",
          "[Data]\nNoOfVar=3\n[Var1]\nValue1=A;sub;1\n[Var2]\nValue1=1\n[Var3]\nValue1=3\n", 400},
         "aggregation file 'sub' (taken as '" + dir + "/sub'): Is a directory"},
        {{"kml2", "regions.zt", "[Data]\ncoordinates=maps\n", 700},
         "coordinates file 'maps/regions.txt' (taken as '" + dir + "/maps/regions.txt'): No such file or directory"},
        // The notes index (and its text file) beside the output is made
        // before the output.
        {{"html2", "noted.zt", "", 400},
         "notes index 'none/pnotes.txttext.txt' (taken as '" + dir +
             "/none/pnotes.txttext.txt'): No such file or directory"},
    };
    for (const side_case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = c.f.function == std::string("html2") ? "none/p.html" : "written.out";
        const std::string query = write_query(dir, c.f.function, c.f.keys, c.f.in, out);
        const run_said r = run_in(dir, query);
        EXPECT_EQ(r.exit, c.f.file_code % 256);
        EXPECT_EQ(r.err, expected_line(c.f.function, c.f.file_code, c.file));
    }
}

// In an XML query the line names the file of the step that gave the
// run's code: a failed step's file is not named for a later step that
// ended otherwise.
TEST(ZenrunFiles, AnXmlQueryNamesTheFileOfItsLastStep) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = examples_in(testing_support::scratch_dir("zenrun_files_xml"));
    auto step = [](int n, const std::string& function, const std::string& in, const std::string& options) {
        return "<ztquery step=\"" + std::to_string(n) + "\">\n<function>" + function + "</function>\n<infile>" + in +
               "</infile>\n<outfile>out" + std::to_string(n) + "</outfile>\n<errorfile>s" + std::to_string(n) +
               ".txt</errorfile>\n" + options + "</ztquery>\n";
    };
    const std::string text_options = "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n";
    auto query = [&](const std::string& name, const std::string& steps) {
        write_bytes(dir + "/" + name, "<?xml version=\"1.0\"?>\n<ztqueries>\n" + steps + "</ztqueries>\n");
        return dir + "/" + name;
    };
    auto ended = [](const std::string& function, int code, const std::string& file) {
        const char* sentence = run_code_message(zenrun_functions(), function, code);
        return "zenrun: ended with " + std::to_string(code) + " (" + sentence + ")" + file +
               "; the status files that its steps name tell the outcome\n";
    };
    run_said r = run_in(dir, query("failing.xml", step(1, "text", "population.zt", text_options) +
                                                      step(2, "text", "popluation.zt", text_options)));
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, ended("text", 2, "; input 'popluation.zt' (taken as '" + dir +
                                          "/popluation.zt'): No such file or directory"));
    // The last step fails on no file: the line names none.
    r = run_in(dir, query("later.xml", step(1, "text", "popluation.zt", text_options) +
                                           step(2, "decimals", "population.zt", "<decimals>99</decimals>\n")));
    EXPECT_EQ(r.exit, 93);
    EXPECT_EQ(r.err, ended("decimals", 93, ""));
}

}  // namespace
