// Every writer of table files refuses a text that the reader of the file
// would cut: a text one character longer than the reader keeps is answered
// with the writer's code for a text too long, and the file that was at the
// output stays byte for byte; a text exactly at the limit is written and
// reads back whole. The writers are those of the registration rows: every
// batch function of zenrun, zenconv's re-saves, and the zenops calls that
// write a table file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/edits.h"
#include "batch/operation_registration.h"
#include "batch/selvalues.h"
#include "batch/timesplit.h"
#include "batch/zenrun.h"
#include "convlib/registration.h"
#include "convlib/zenconv.h"
#include "core/reader/reader.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "opslib/export_rows.h"
#include "opslib/host_support.h"
#include "opslib/zenops.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using host_support::host;
using testing_support::read_bytes;
using testing_support::write_bytes;

// A text of `length` characters whose last one differs from the others, so
// that a text cut by one character is told from the whole.
std::string text_of(std::size_t length, char last = '!') {
    std::string text(length, 'a');
    if (length > 0) text.back() = last;
    return text;
}

const std::string contents = "Persons";

// The value text of "women" is as long as a value text can be: a writer
// that takes no text of its own shows that it keeps one at the limit whole.
const std::string long_value = text_of(static_cast<std::size_t>(read_limit::value_text), 'w');

// region (of the domain REG, its values without codes) and sex in the
// stub, four quarters in the heading.
std::string source_table() {
    return "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"" + contents +
           "\";\nUNITS=\"u\";\nDECIMALS=0;\nSTUB=\"region\",\"sex\";\nHEADING=\"Time\";\n"
           "VALUES(\"region\")=\"01\",\"02\";\n"
           "VALUES(\"sex\")=\"men\",\"" + long_value + "\";\n"
           "VALUES(\"Time\")=\"2001Q1\",\"2001Q2\",\"2001Q3\",\"2001Q4\";\n"
           "DOMAIN(\"region\")=\"REG\";\nDATA=\n1 2 3 4 \n5 6 7 8 \n9 10 11 12 \n13 14 15 \"..\";\n";
}

// The inputs of the writers, in a folder of their own: the table, the
// host's INI, a value set of the domain and an aggregation of it, the
// query files and status files of the zenrun runs.
struct inputs {
    std::string dir = testing_support::scratch_dir("table_file_texts_in");
    std::string in = dir + "/in.zt", ini = dir + "/host.ini", status = dir + "/status.txt";
    inputs() {
        write_bytes(in, source_table());
        write_bytes(ini, "[Global]\nby=by\nand=and\n");
    }
    // The value set of REG, its text of 01 the text given, with an
    // aggregation whose group text is the text given.
    void value_set(const std::string& text) const {
        write_bytes(dir + "/regions.vs", "[Descr]\nName=regions\nType=C\n[Domain]\n1=REG\n[Valuecode]\n1=01\n2=02\n"
                                         "[Valuetext]\n1=" + text + "\n2=South\n[Aggreg]\n1=regions.agg\n");
        write_bytes(dir + "/regions.agg",
                    "[Aggreg]\nName=regions\n1=all\n[Aggtext]\n1=" + text + "\n[all]\n1=01\n2=02\n");
    }
    int query(const std::string& name, const std::string& body) const {
        const std::string path = dir + "/" + name;
        write_bytes(path, body);
        int code = 0;
        testing_support::silenced([&] { code = run_query(path); });
        return code;
    }
    // zenrun on an INI query of the function and its keys.
    int ini_query(const std::string& out, const std::string& function, const std::string& keys) const {
        return query("query.ini", "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + status +
                                      "\n[Query]\nFunction=" + function + "\n" + keys);
    }
    // zenrun on an XML query of chgtexts, whose values are not held to the
    // INI keys' limits.
    int chgtexts_query(const std::string& out, const std::string& contents_text, const std::string& region) const {
        return query("query.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ztqueries>\n"
                                  "<ztquery step=\"1\">\n<function>chgtexts</function>\n<infile>" + in +
                                      "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" + status +
                                      "</errorfile>\n<contentstext>" + contents_text + "</contentstext>\n"
                                      "<variable order=\"1\" name=\"region\">" + region + "</variable>\n"
                                      "<variable order=\"2\" name=\"sex\">gender</variable>\n"
                                      "<variable order=\"3\" name=\"Time\">quarter</variable>\n"
                                      "</ztquery>\n</ztqueries>\n");
    }
};

struct writer_case {
    std::string_view library;  // zenrun (its batch functions' rows), zenconv or zenops
    std::string_view writer;   // the export name of its row, or the exported function
    // The reader's limit of the text that the case makes long, and how many
    // characters the writer adds to the argument in it; a limit of 0: the
    // writer takes no text of its own.
    int limit = 0;
    std::size_t added = 0;
    int too_long = 0;  // the writer's code for a text one character too long
    std::function<int(const inputs&, const std::string& out, const std::string& text)> run;
};

const std::vector<writer_case>& writer_cases() {
    static const std::vector<writer_case> cases = {
        // --- zenrun: the rows of operation_registrations() -------------------------------
        {"zenrun", "splittimes", read_limit::text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             time_split_settings s;
             s.periods = 4;
             s.first_year = "2001";
             s.year_name = text;
             s.period_texts = {"Q1", "Q2", "Q3", "Q4"};
             return split_time_file(f.in, out, s);
         }},
        {"zenrun", "chgdecweb", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             return chgdecweb(f.in.c_str(), out.c_str(), "2");
         }},
        {"zenrun", "saveztweb", read_limit::text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return saveztweb(f.in.c_str(), out.c_str(), "", text.c_str(), "", "0", "", "0");
         }},
        {"zenrun", "pivot", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) { return pivot_table(f.in, out, 1, "", {}); }},
        {"zenrun", "variableorder", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             return variableorder(f.in.c_str(), out.c_str(), "2,1", "3", "", "");
         }},
        {"zenrun", "valueorder", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             return valueorder(f.in.c_str(), out.c_str(), "2,1", "sex", "", "");
         }},
        // Titleadd joins CONTENTS after ", " and before a blank.
        {"zenrun", "vardeleteweb", read_limit::text, contents.size() + 3, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return f.ini_query(out, "vardelete",
                                "Variable=region\nTitleadd=" + text + "\n[Use]\nValue1=1\nValue2=2\n");
         }},
        {"zenrun", "ctvaluesweb", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             f.value_set(text);
             char vsfile[260] = {};
             char domain[ZENOPS_DOMAIN_SIZE] = {};
             return ctvaluesweb(f.in.c_str(), f.dir.c_str(), out.c_str(), 0, vsfile, "2", domain);
         }},
        {"zenrun", "chgtxtcontdescr", read_limit::text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return chgtxtcontdescr(f.in.c_str(), out.c_str(), text.c_str(), "", 0);
         }},
        // chgtexts in an XML query: a new name, and a new CONTENTS.
        {"zenrun", "chgtxtweb", read_limit::text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return f.chgtexts_query(out, "People", text);
         }},
        {"zenrun", "chgtxtweb", read_limit::text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return f.chgtexts_query(out, text, "area");
         }},
        // The constant with mode m: a new variable with the input's value and
        // the result's.
        {"zenrun", "tabselweb", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return tabselweb(f.in.c_str(), out.c_str(), 1, "", 43, "", "factor", text.c_str(), "times 2", "", "2",
                              "m");
         }},
        {"zenrun", "selvalues", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             return selvalues(f.in.c_str(), out.c_str(), "", "1,2", "1,2", "1,2,3,4", nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, "", 0);
         }},
        // The group text of the aggregation file becomes a value text.
        {"zenrun", "aggvalues", read_limit::value_text, 0, 722,
         [](const inputs& f, const std::string& out, const std::string& text) {
             f.value_set(text);
             const std::string agg = "A;" + f.dir + "/regions.agg;1";
             return aggvalues(f.in.c_str(), out.c_str(), "", f.dir.c_str(), agg.c_str(), "1,2", "1,2,3,4",
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, 0, "", 0);
         }},
        {"zenrun", "calcvalues", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return f.ini_query(out, "calcvalues", "Operation=18\nInclExcl=m\nNewvalue=" + text +
                                                       "\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n");
         }},
        // The new value's code, after the codes of the values before it (a
        // code longer than an INI query holds: the function itself).
        {"zenrun", "calcvalues", read_limit::code, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             const std::string value = "Both#" + text;
             return calcvalues(f.in.c_str(), out.c_str(), "", 18, "m", "1,2", nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0, value.c_str(), "", "");
         }},

        // --- zenconv: its rows that write table files, and ZtReSave ----------------------
        {"zenconv", "savezt", read_limit::text, 0, 6,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return savezt(f.in.c_str(), out.c_str(), nullptr, nullptr, "", text.c_str(), 1, 1, 0, 0);
         }},
        {"zenconv", "ZtReSave", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) { return ZtReSave(f.in.c_str(), out.c_str(), 1); }},

        // --- zenops ---------------------------------------------------------------------
        {"zenops", "getvalue", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             host h;
             if (const int r = h.load(f.in, "", f.ini); r != 0 && r != 1000) return -1;
             h.select_all(0);
             h.select_all(1);
             h.select_all(2);
             return h.apply(out);
         }},
        // The new name of the aggregated variable.
        {"zenops", "srvalues", read_limit::text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             f.value_set("North and South");
             host h;
             if (h.getvalue(f.in, "", f.dir, f.ini, 0) != 0) return -1;
             h.srvalues(1);
             h.pick("region");
             h.srvalues(2);
             h.srvalues(3);
             h.pick("regions");
             if (h.srvalues(4) != 0 || h.srvalues(6, "", text.c_str()) != 0) return -2;
             h.select_all(0);
             h.select_all(1);
             h.select_all(2);
             return h.srvalues(7, out);
         }},
        {"zenops", "bvalue", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             host h;
             if (h.bvalue(f.in, "", f.ini, 0, 0, "", 0, nullptr) != 0) return -1;
             h.select(0, {0, 1});
             std::string value = text;
             return h.bvalue("", out, "", 2, 11, "m", 1, value.data());
         }},
        {"zenops", "bvalue", read_limit::code, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             host h;
             if (h.bvalue(f.in, "", f.ini, 0, 0, "", 0, nullptr) != 0) return -1;
             h.select(0, {0, 1});
             std::string value = "Both#" + text;
             return h.bvalue("", out, "", 2, 11, "m", 1, value.data());
         }},
        // Two new values that differ only in their last character: cut, they
        // would be one value twice.
        {"zenops", "tabsel", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             host h;
             std::string other = text;
             other.back() = '?';
             return h.tabsel(f.dir, f.in, out, 4, 43, "", "factor", text, other, "", "2", "m");
         }},
        // The text joins CONTENTS after ", " and before ",".
        {"zenops", "chgtxtcontents", read_limit::text, contents.size() + 3, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             return chgtxtcontents(f.in.c_str(), out.c_str(), text.c_str(), f.ini.c_str());
         }},
        {"zenops", "vardelete", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             host h;
             if (vardelete(f.in.c_str(), "", h.hvars, "", 0, "unit", f.ini.c_str(), 0) != 0) return -1;
             zen_send_message(h.hvars, LB_RESETCONTENT, 0, 0);
             vardelete("", "", h.hvars, "region", 2, "unit", "", 0);
             return vardelete("", out.c_str(), h.hvars, "region", 4, "unit", "", 0);
         }},
        {"zenops", "chgdec", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             host h;
             char decbuf[ZENOPS_DECBUF_SIZE] = {};
             if (chgdec(f.in.c_str(), "", decbuf, h.lists[0], h.lists[1], "", 0, "unit") != 0) return -1;
             char one[ZENOPS_DECBUF_SIZE] = "1";
             return chgdec("", out.c_str(), one, h.lists[0], h.lists[1], "", 5, "unit");
         }},
        // The new CONTENTS in a buffer of the host's, however long.
        {"zenops", "chgtxt", read_limit::text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             host h;
             char none[ZENOPS_CONTENTS_SIZE] = {}, units[ZENOPS_CONTENTS_SIZE] = "u";
             if (chgtxt(f.in.c_str(), "", none, none, h.hvars, "", 0, "unit", f.ini.c_str()) != 0) return -1;
             std::string buffer = text;
             return chgtxt("", out.c_str(), buffer.data(), units, h.hvars, "", 5, "unit", "");
         }},
        {"zenops", "ctvalues2003", read_limit::value_text, 0, 98,
         [](const inputs& f, const std::string& out, const std::string& text) {
             f.value_set(text);
             char vsfile[260] = {}, domain[ZENOPS_DOMAIN_SIZE] = {};
             return ctvalues2003(f.in.c_str(), f.dir.c_str(), out.c_str(), 0, vsfile, "2", domain);
         }},
        {"zenops", "varorder", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             host h;
             if (varorder(f.in.c_str(), "", h.lists[0], h.lists[1], 0, "unit", f.ini.c_str()) != 0) return -1;
             return varorder("", out.c_str(), h.lists[0], h.lists[1], 2, "unit", "");
         }},
        {"zenops", "valorder", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             host h;
             if (valorder(f.in.c_str(), "", h.hvars, h.lists[0], "", 0, "unit", f.ini.c_str(), h.lists[1]) != 0) {
                 return -1;
             }
             zen_send_message(h.hvars, LB_RESETCONTENT, 0, 0);
             valorder("", "", h.hvars, h.lists[0], "region", 2, "unit", "", h.lists[1]);
             return valorder("", out.c_str(), h.hvars, h.lists[0], "region", 4, "unit", "", h.lists[1]);
         }},
        {"zenops", "pivot", 0, 0, 0,
         [](const inputs& f, const std::string& out, const std::string&) {
             return pivot(f.in.c_str(), out.c_str(), 1, "", f.ini.c_str());
         }},
        // calcvalues, valueorder and variableorder of zenops are the
        // operations' own functions, run above under their rows.
    };
    return cases;
}

// The zenops calls that write a table file, by the library's rows.
std::vector<std::string_view> zenops_table_writers() {
    std::vector<std::string_view> names;
    for (const ops_export_row& row : zenops_export_rows()) {
        if (row.table_file) names.push_back(row.name);
    }
    return names;
}

// zenconv's writers of table files: ZtReSave, which has no row, and the
// rows of the conversion library that have a case here.
const std::vector<std::string_view> zenconv_without_row = {"ZtReSave"};

bool has_case(std::string_view library, std::string_view writer) {
    for (const writer_case& c : writer_cases()) {
        if (c.library == library && c.writer == writer) return true;
    }
    return false;
}

// Every text of the table that a statement of the header writes.
std::vector<std::string> texts_of(const zt_table& t) {
    std::vector<std::string> texts = {t.contents, t.units, t.subject_area};
    texts.insert(texts.end(), t.description.begin(), t.description.end());
    for (const zt_variable& v : t.variables) {
        texts.push_back(v.name.value_or(""));
        for (const zt_value& value : v.values) {
            texts.push_back(value.text);
            texts.push_back(value.code.value_or(""));
        }
    }
    return texts;
}

bool holds(const zt_table& t, const std::string& text) {
    for (const std::string& s : texts_of(t)) {
        if (s.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(TableFileTexts, EveryWriterOfTheRowsHasItsCase) {
    for (const operation_registration& row : operation_registrations()) {
        EXPECT_TRUE(has_case("zenrun", row.export_name)) << row.export_name << " writes table files without a case";
    }
    // zenconv's rows are its exports of every format: those that write
    // table files have a case, and every case of zenconv names a row.
    std::set<std::string_view> zenconv_names(zenconv_without_row.begin(), zenconv_without_row.end());
    for (const export_registration* row : zenconv_registrations()) zenconv_names.insert(row->export_name);
    const std::vector<std::string_view> zenops_writers = zenops_table_writers();
    for (std::string_view writer : zenops_writers) {
        const bool operation = writer == "calcvalues" || writer == "valueorder" || writer == "variableorder";
        EXPECT_TRUE(has_case(operation ? "zenrun" : "zenops", writer)) << writer;
    }
    for (const writer_case& c : writer_cases()) {
        if (c.library == "zenconv") {
            EXPECT_TRUE(zenconv_names.contains(c.writer)) << c.writer;
        } else if (c.library == "zenops") {
            EXPECT_NE(std::find(zenops_writers.begin(), zenops_writers.end(), c.writer), zenops_writers.end())
                << c.writer;
        }
    }
    EXPECT_TRUE(has_case("zenconv", "savezt"));
    EXPECT_TRUE(has_case("zenconv", "ZtReSave"));
}

TEST(TableFileTexts, EveryWriterRefusesATextTheReaderWouldCut) {
    const inputs f;
    int n = 0;
    for (const writer_case& c : writer_cases()) {
        const std::string name =
            std::string(c.library) + " " + std::string(c.writer) + ", a text of " + std::to_string(c.limit);
        SCOPED_TRACE(name);
        const std::string outputs = testing_support::scratch_dir("table_file_texts_" + std::to_string(n++));
        const std::string out = outputs + "/out.zt";

        // At the limit: written, every text read back whole.
        const std::size_t length = c.limit == 0 ? 0 : static_cast<std::size_t>(c.limit) - c.added;
        const std::string whole = text_of(length);
        ASSERT_EQ(c.run(f, out, whole), 0);
        ASSERT_EQ(read_bytes(f.in), source_table()) << "the input changed";
        zt_table written = new_table();
        platform::stream_ptr file;
        ASSERT_EQ(open_and_read_header(out, file, written), 0);
        file.reset();
        EXPECT_TRUE(holds(written, long_value)) << "the value text at the limit did not come back whole";
        if (c.limit == 0) continue;
        EXPECT_TRUE(holds(written, whole)) << "the text at the limit did not come back whole";

        // One character more: the writer's code, and the old output as it
        // was, with nothing beside it.
        const std::string old = "the old output\r\n";
        write_bytes(out, old);
        const auto files = std::distance(fs::directory_iterator(outputs), fs::directory_iterator());
        EXPECT_EQ(c.run(f, out, text_of(length + 1)), c.too_long);
        EXPECT_EQ(read_bytes(out), old);
        EXPECT_EQ(std::distance(fs::directory_iterator(outputs), fs::directory_iterator()), files);
    }
}

}  // namespace
