// A batch function joins zenrun through its registration row alone: every
// INI Function value and XML step name zenrun offers is a row's, and what
// the dispatches hand a call are the row's arguments by name, each from
// the key or element its row names.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>

#include "batch/dispatch.h"
#include "batch/operation_registration.h"
#include "batch/xml_query.h"
#include "batch/zenrun.h"
#include "support/test_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string lower(std::string_view s) { return lower_case(s); }

// The names of every row, operations' and exports', by the list they come
// from: each name belongs to one row only.
std::set<std::string> row_names(bool steps) {
    std::set<std::string> names;
    auto add = [&names](std::string_view n) { EXPECT_TRUE(names.insert(lower(n)).second) << n; };
    for (const operation_registration& r : operation_registrations()) {
        for (std::string_view n : steps ? r.steps : r.functions) add(n);
    }
    for (const export_registration* r : export_registrations()) {
        for (std::string_view n : steps ? r->steps : r->functions) add(n);
    }
    return names;
}

TEST(OperationRegistration, EveryNameOfBothDispatchesIsARow) {
    std::set<std::string> ini, xml;
    for (const dispatch_row& row : dispatch_table()) {
        for (const std::string& f : row.functions) ini.insert(lower(f));
    }
    for (const xml_row& row : xml_dispatch_table()) {
        for (std::string_view f : row.functions) xml.insert(lower(f));
    }
    EXPECT_EQ(ini, row_names(false));
    EXPECT_EQ(xml, row_names(true));
    for (const operation_registration& r : operation_registrations()) {
        SCOPED_TRACE(r.export_name);
        EXPECT_FALSE(r.functions.empty());
        EXPECT_NE(r.call, nullptr);
        ASSERT_NE(r.codes, nullptr);
        EXPECT_FALSE(r.codes().empty());
        for (std::string_view n : r.functions) EXPECT_EQ(find_operation(n), &r);
        for (std::string_view n : r.steps) EXPECT_EQ(find_operation(n), &r);
        // An argument has a name of its own, and one the reference can
        // point to: a key row names its key.
        std::set<std::string_view> names;
        for (const export_arg& arg : r.args) {
            EXPECT_TRUE(names.insert(arg.name).second) << arg.name;
            if (arg.ini.how == key_read::text || arg.ini.how == key_read::number) {
                EXPECT_FALSE(arg.ini.section.empty() || arg.ini.key.empty()) << arg.name;
            }
        }
    }
}

std::string write_query(const std::string& dir, const std::string& body) {
    static int count = 0;
    const std::string path = dir + "/query" + std::to_string(++count) + ".ini";
    write_bytes(path, body);
    return path;
}

// The value the query gives the key row at place i.
std::string given(std::size_t i) { return std::to_string(100 + i); }

// An INI query gives every key row of a row a value of its own: the call
// gets it under the row's name for it, and gets the row's arguments, in
// their order, and no others. The custom keys a row's reader checks are
// given so that no check ends the run.
TEST(OperationRegistration, TheIniDispatchHandsTheCallTheRowsArguments) {
    const std::string dir = scratch_dir("operation_rows_ini");
    for (const operation_registration& r : operation_registrations()) {
        SCOPED_TRACE(r.export_name);
        std::map<std::string, std::map<std::string, std::string>> sections = {
            {"Files", {{"Infile", "in.zt"}, {"Outfile", "out.zt"}}},
            {"Query", {{"Function", std::string(r.functions.front())}, {"Operation", "11"}, {"InclExcl", "u"}}},
            {"Data", {{"NoOfVar", "1"}}},
        };
        for (std::size_t i = 0; i < r.args.size(); ++i) {
            const ini_source& from = r.args[i].ini;
            if (from.how != key_read::text && from.how != key_read::number) continue;
            sections[std::string(from.section)][std::string(from.key)] = given(i);
        }
        std::string body;
        for (const auto& [section, keys] : sections) {
            body += "[" + section + "]\n";
            for (const auto& [key, value] : keys) body += key + "=" + value + "\n";
        }

        dispatch_rows rows = dispatch_table();
        dispatch_row* row = find_export_row(rows, r.export_name);
        ASSERT_NE(row, nullptr);
        operation_values seen;
        int calls = 0;
        row->call = [&](const export_args& pack) {
            seen = std::get<operation_values>(pack);
            ++calls;
            return 0;
        };
        ASSERT_EQ(run_query(write_query(dir, body), rows), 0);
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(seen.values.size(), r.args.size());
        for (std::size_t i = 0; i < r.args.size(); ++i) {
            const export_arg& arg = r.args[i];
            EXPECT_EQ(seen.values[i].name, arg.name);
            if (arg.ini.how == key_read::text) {
                EXPECT_EQ(seen.text(arg.name), given(i)) << arg.name;
            } else if (arg.ini.how == key_read::number) {
                EXPECT_EQ(seen.number(arg.name), 100 + static_cast<int>(i)) << arg.name;
            }
        }
    }
}

// An XML step gives every option element of a row a value of its own: the
// call gets it under the row's name for it. (The steps that open their
// input to read its variables are left to the XML query tests.)
TEST(OperationRegistration, TheXmlDispatchHandsTheCallTheRowsArguments) {
    const std::string dir = scratch_dir("operation_rows_xml");
    for (const operation_registration& r : operation_registrations()) {
        if (r.steps.empty() || r.own_step != nullptr) continue;
        const bool opens_input = r.steps.front() == "selection" || r.steps.front() == "aggregation" ||
                                 r.steps.front() == "calculation";
        if (opens_input) continue;
        SCOPED_TRACE(r.export_name);
        std::string options;
        for (std::size_t i = 0; i < r.args.size(); ++i) {
            const step_source& from = r.args[i].step;
            if (from.how != step_read::option || from.element.empty()) continue;
            options += std::string(from.element) + ">" + given(i) + "</" + std::string(from.element.substr(1)) + ">\n";
        }
        xml_rows rows = xml_dispatch_table();
        operation_values seen;
        int calls = 0;
        for (xml_row& row : rows) {
            if (row.functions.front() != r.steps.front()) continue;
            row.call = [&](xml_run& run, xml_tags&) {
                seen = step_values(run, r);
                ++calls;
                return 0;
            };
        }
        const std::string query = dir + "/" + std::string(r.export_name) + ".xml";
        write_bytes(query, "<ztqueries>\n<ztquery step=\"1\">\n<function>" + std::string(r.steps.front()) +
                               "</function>\n<infile>in.zt</infile>\n<outfile>out.zt</outfile>\n<errorfile>" + dir +
                               "/status.txt</errorfile>\n" + options + "</ztquery>\n</ztqueries>\n");
        ASSERT_EQ(run_xml_query(query, rows), 0);
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(seen.values.size(), r.args.size());
        for (std::size_t i = 0; i < r.args.size(); ++i) {
            const export_arg& arg = r.args[i];
            EXPECT_EQ(seen.values[i].name, arg.name);
            if (arg.step.how != step_read::option || arg.step.element.empty()) continue;
            if (arg.type == arg_type::number) {
                EXPECT_EQ(seen.number(arg.name), 100 + static_cast<int>(i)) << arg.name;
            } else {
                EXPECT_EQ(seen.text(arg.name), given(i)) << arg.name;
            }
        }
    }
}

// The arguments that a row's own reader sets (key_read::custom) are all
// set by it: an export's (the GESMES settings) as a batch function's.
TEST(OperationRegistration, ARowsOwnReaderSetsEveryArgumentItStandsFor) {
    const std::string dir = scratch_dir("operation_rows_custom");
    const std::string path = write_query(
        dir, "[Files]\nInfile=in.zt\nOutfile=out.zt\n[Query]\nOperation=11\nInclExcl=u\n[Data]\nNoOfVar=1\n"
             "[Gesmes]\nSender=S\nReceiver=R\nInterchangeMsg=I\nMessageRef=M\nDSN=D\nDatastruct=DS\nConf=F\n"
             "ObsStatus=A\nCodeListOrg=O\n");
    for (const operation_registration& r : operation_registrations()) {
        SCOPED_TRACE(r.export_name);
        ini_query q;
        q.path = path;
        operation_values values;
        ASSERT_EQ(read_operation_args(q, r, values), 0);
        for (const export_arg& arg : r.args) EXPECT_NE(values.find(arg.name), nullptr) << arg.name;
    }
    for (const export_registration* r : export_registrations()) {
        if (r->read_ini == nullptr) continue;
        SCOPED_TRACE(r->export_name);
        ini_query q;
        q.path = path;
        named_args args;
        ASSERT_EQ(read_named_args(q, *r, args), 0);
        ASSERT_EQ(args.values.size(), r->args.size());
        for (std::size_t i = 0; i < r->args.size(); ++i) EXPECT_EQ(args.values[i].name, r->args[i].name);
    }
}

// A name that a row does not have is a failure, not an empty value: a
// misspelt name in a call or a reader throws, and so does a value asked
// for as the other kind. Every row's call and input list, handed the
// values the INI dispatch builds, looks up names of its row only, each as
// its kind.
TEST(OperationRegistration, ANameTheRowDoesNotHaveIsAFailure) {
    const std::string dir = scratch_dir("operation_rows_names");
    const std::string path = write_query(dir, "[Query]\nOperation=11\nInclExcl=u\n[Data]\nNoOfVar=1\n");
    for (const operation_registration& r : operation_registrations()) {
        SCOPED_TRACE(r.export_name);
        ini_query q;
        q.path = path;
        q.infile = dir + "/none.zt";
        q.outfile = dir + "/out.zt";
        operation_values values;
        ASSERT_EQ(read_operation_args(q, r, values), 0);
        EXPECT_NO_THROW(r.call(values));
        if (r.inputs != nullptr) {
            EXPECT_NO_THROW(r.inputs(values));
        }
        EXPECT_THROW(values.text("no such name"), std::logic_error);
        EXPECT_THROW(values.number("no such name"), std::logic_error);
        EXPECT_THROW(values.selections("no such name"), std::logic_error);
        // The text of a number, or the number of a text, is asked for by a
        // call that took one argument for another.
        for (const operation_values::entry& e : values.values) {
            if (std::holds_alternative<int>(e.value)) {
                EXPECT_THROW(values.text(e.name), std::logic_error) << e.name;
            } else {
                EXPECT_THROW(values.number(e.name), std::logic_error) << e.name;
            }
        }
        row_keys keys(q, r, values);
        EXPECT_THROW(keys.text("no such name"), std::logic_error);
        EXPECT_THROW(keys.set("no such name", 0), std::logic_error);
    }
}

}  // namespace
