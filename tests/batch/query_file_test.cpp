// What a user sees of a query file zenrun cannot take as written: one it
// cannot read or that is no text it reads (its own code, and why), a
// section named twice (the rule kept, and said), an XML query indented by
// an editor (run as written at the start of its lines) and one that is
// damaged (the line and what is wrong there, and that no step ran). Each
// through the built program: its exit code, the whole of standard error
// and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/codes.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using testing_support::zenrun_program;

struct ran {
    int code = -1;  // the low eight bits, as the shell sees them
    std::string out, err;
};

// Runs the program in dir on the query named as given there.
ran run_in(const std::string& dir, const std::string& query) {
    ran r;
    r.code = run_command("cd '" + dir + "' && '" + zenrun_program() + "' '" + query + "' 2>stderr.txt", r.out);
    r.err = read_bytes(dir + "/stderr.txt");
    fs::remove(dir + "/stderr.txt");
    return r;
}

std::string said(int code) { return " (" + std::string(batch_code_message(code)) + ")"; }

// The text as a file saved as UTF-16 (little-endian) holds it, with or
// without its byte order mark.
std::string utf16(const std::string& text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

TEST(QueryFile, OneZenrunCannotReadSaysSoWithItsOwnCode) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("query_file_unread");
    fs::copy_file(testing_support::example("population.zt"), dir + "/population.zt");
    const std::string query = "[Files]\r\nInfile=population.zt\r\nOutfile=population.txt\r\nErrorfile=status.txt\r\n"
                              "[Query]\r\nFunction=text\r\n";
    fs::create_directories(dir + "/folder.ini");
    write_bytes(dir + "/utf16.ini", utf16(query, true));
    write_bytes(dir + "/utf16-unmarked.ini", utf16(query, false));
    write_bytes(dir + "/nul.ini",
                "[Files]\r\nInfile=population.zt\r\nOutfile=population.txt\r\n" + std::string(1, '\0') + "[Query]\r\n");
    struct unread_case {
        std::string query;
        std::string why;
    };
    const std::vector<unread_case> cases = {
        {"none.ini", "cannot be read: No such file or directory"},
        {"folder.ini", "cannot be read: Is a directory"},
        {"utf16.ini", "is not text zenrun reads: it begins with a UTF-16 or UTF-32 byte order mark"},
        {"utf16-unmarked.ini", "is not text zenrun reads: line 1 holds a NUL byte"},
        {"nul.ini", "is not text zenrun reads: line 4 holds a NUL byte"},
    };
    for (const unread_case& c : cases) {
        SCOPED_TRACE(c.query);
        const ran r = run_in(dir, c.query);
        EXPECT_EQ(r.code, batch_code::query_file_unreadable % 256);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zenrun: ended with 729" + said(batch_code::query_file_unreadable) +
                             "; no status file written: the query file " + c.query + " " + c.why + "\n");
        EXPECT_FALSE(fs::exists(dir + "/status.txt"));
        EXPECT_FALSE(fs::exists(dir + "/population.txt"));
    }
}

// A section written again further down is passed over, as the profile
// rules have it: the XMLC query writes its default type, as one without
// the second [Query]; standard error says which section and its lines.
TEST(QueryFile, ASectionNamedTwiceIsSaid) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("query_file_twice");
    fs::copy_file(testing_support::example("population.zt"), dir + "/population.zt");
    const std::string head = "[Files]\nInfile=population.zt\nOutfile=twice.xml\nErrorfile=status.txt\n[Query]\n"
                             "Function=XMLC\n";
    write_bytes(dir + "/twice.ini", head + "[Data]\nrounding=0\n[query]\nXMLtype=1\n[Data]\n");
    ASSERT_EQ(run_in(dir, "twice.ini").code, 0);
    const std::string twice = read_bytes(dir + "/twice.xml");
    write_bytes(dir + "/once.ini", head);
    const ran once = run_in(dir, "once.ini");
    EXPECT_EQ(once.code, 0);
    EXPECT_EQ(once.err, "");
    EXPECT_EQ(read_bytes(dir + "/twice.xml"), twice);
    // The type the second section would have given is another document.
    write_bytes(dir + "/typed.ini", head + "XMLtype=1\n");
    ASSERT_EQ(run_in(dir, "typed.ini").code, 0);
    EXPECT_NE(read_bytes(dir + "/twice.xml"), twice);

    const ran r = run_in(dir, "twice.ini");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zenrun: twice.ini: [Query] is written at lines 5 and 9: only the keys under line 5 are read\n"
              "zenrun: twice.ini: [Data] is written at lines 7 and 11: only the keys under line 7 are read\n");
    EXPECT_EQ(read_bytes(dir + "/status.txt"), "XMLC ended OK ");
    EXPECT_EQ(read_bytes(dir + "/twice.xml"), twice);
}

// The example query indented by an editor, with blanks or TABs, runs as
// the example does: the same files, byte for byte, and nothing said.
TEST(QueryFile, AnIndentedXmlQueryRunsAsWritten) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string example = read_bytes(testing_support::example("two-steps.xml"));
    const std::vector<std::string> written = {"regions-2023.zt", "regions-2023.csv", "step1.status", "step2.status"};
    auto run_example = [&](const std::string& name, const std::string& indent) {
        const std::string dir = scratch_dir("query_file_indent_" + name);
        fs::copy_file(testing_support::example("population.zt"), dir + "/population.zt");
        std::string query;
        std::size_t depth = 0;
        for (std::size_t at = 0; at < example.size();) {
            const std::size_t end = example.find('\n', at);
            const std::string line = example.substr(at, end - at + 1);
            at = end + 1;
            if (line.starts_with("</") && depth > 0) --depth;
            for (std::size_t i = 0; i < depth; ++i) query += indent;
            query += line;
            // An element that opens a block, not closed on its own line.
            if (line.starts_with("<") && !line.starts_with("</") && !line.starts_with("<?") &&
                line.find("</") == std::string::npos) {
                ++depth;
            }
        }
        write_bytes(dir + "/q.xml", query);
        const ran r = run_in(dir, "q.xml");
        EXPECT_EQ(r.code, 0) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err, "") << name;
        std::map<std::string, std::string> files;
        for (const std::string& f : written) files[f] = read_bytes(dir + "/" + f);
        return std::make_pair(query, files);
    };
    const auto plain = run_example("plain", "");
    EXPECT_EQ(plain.first, example);
    EXPECT_EQ(plain.second.at("step1.status"), "selection ended OK ");
    EXPECT_EQ(plain.second.at("step2.status"), "prnmatrix ended OK ");
    for (const auto& [name, indent] : {std::pair{"blanks", "  "}, std::pair{"tabs", "\t"}, std::pair{"mixed", " \t "}}) {
        SCOPED_TRACE(name);
        const auto indented = run_example(name, indent);
        ASSERT_NE(indented.first.find(std::string("\n") + indent + "<ztquery step=\"1\">"), std::string::npos);
        EXPECT_EQ(indented.second, plain.second);
    }
}

// A damaged XML query says on which line and what is wrong there, and
// that no step ran.
TEST(QueryFile, ADamagedXmlQuerySaysWhere) {
    ASSERT_FALSE(zenrun_program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("query_file_damaged");
    fs::copy_file(testing_support::example("population.zt"), dir + "/population.zt");
    const std::string step = "<ztquery step=\"1\">\n<function>text</function>\n<infile>population.zt</infile>\n"
                             "<outfile>population.txt</outfile>\n<errorfile>status.txt</errorfile>\n"
                             "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n</ztquery>\n";
    struct damaged_case {
        std::string name, body;
        int code;
        std::string where;
    };
    const std::vector<damaged_case> cases = {
        {"nul.xml", "<ztqueries>\n<rounding>1</rounding>\n" + std::string(1, '\0') + step, 733,
         "the query file nul.xml is not text zenrun reads: line 3 holds a NUL byte"},
        {"open.xml", "<ztqueries>\n<text id=\"and\"\n" + step, 733,
         "open.xml line 2: <text id=\"and\" is not closed by '>' before its line ends"},
        {"lang.xml", "<ztqueries>\n<ztlangsuffix>english</ztlangsuffix>\n" + step, 722,
         "lang.xml line 2: the language of <ztlangsuffix> has 7 characters, more than 3"},
        {"steps.xml", "<ztqueries>\n<ztquery step='1'>\n</ztqueries>\n", 733,
         "steps.xml line 2: <ztquery step='1'> is not read as a step: the first step begins with <ztquery step=\"1\">"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir + "/" + c.name, c.body);
        const ran r = run_in(dir, c.name);
        EXPECT_EQ(r.code, c.code % 256);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zenrun: ended with " + std::to_string(c.code) + said(c.code) + "; " + c.where +
                             "; no step ran\n");
        EXPECT_FALSE(fs::exists(dir + "/status.txt"));
        EXPECT_FALSE(fs::exists(dir + "/population.txt"));
    }
}

}  // namespace
