// One function of zenrun run on an input and an output through an INI
// query and through an XML step, for the tests of the exports: the result
// code and the status line each leaves.
#pragma once

#include <cstdio>
#include <string>

#include "batch/zenrun.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace export_queries {

// The status line of a run; empty when none was written.
inline std::string status_of(const std::string& status) {
    return platform::file_exists(status) ? testing_support::read_bytes(status) : std::string();
}

struct outcome {
    int code = -1;
    std::string status;
    bool operator==(const outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const outcome& o) {
    return os << o.code << " \"" << o.status << "\"";
}

// An INI query of function in dir; query_keys go into [Query], data_keys
// into [Data].
inline outcome run_ini(const std::string& dir, const std::string& function, const std::string& in,
                       const std::string& out, const std::string& query_keys = {},
                       const std::string& data_keys = {}) {
    const std::string status = dir + "/ini-status.txt";
    const std::string path = dir + "/query.ini";
    testing_support::write_bytes(path, "[Files]\r\nInfile=" + in + "\r\nOutfile=" + out + "\r\nErrorfile=" + status +
                                           "\r\n[Query]\r\nFunction=" + function + "\r\n" + query_keys +
                                           "[Data]\r\n" + data_keys);
    platform::remove_file(status);
    outcome o;
    o.code = run_query(path);
    o.status = status_of(status);
    return o;
}

// An XML query of one step; header elements before the step, options in
// it.
inline outcome run_xml(const std::string& dir, const std::string& function, const std::string& in,
                       const std::string& out, const std::string& options = {}, const std::string& header = {}) {
    const std::string status = dir + "/xml-status.txt";
    const std::string path = dir + "/query.xml";
    testing_support::write_bytes(path, "<ztqueries>\n" + header + "<ztquery step=\"1\">\n<function>" + function +
                                           "</function>\n<infile>" + in + "</infile>\n<outfile>" + out +
                                           "</outfile>\n<errorfile>" + status + "</errorfile>\n" + options +
                                           "</ztquery>\n</ztqueries>\n");
    platform::remove_file(status);
    outcome o;
    o.code = run_query(path);
    o.status = status_of(status);
    return o;
}

// The line zenrun says on standard error at the end of a run that ended
// with code.
inline std::string said_line(int code, const run_end& end) {
    std::FILE* err = std::tmpfile();
    print_run_end(err, code, end);
    std::rewind(err);
    std::string said;
    for (int c = std::fgetc(err); c != EOF; c = std::fgetc(err)) said.push_back(static_cast<char>(c));
    std::fclose(err);
    return said;
}

}  // namespace export_queries
