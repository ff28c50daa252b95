#include "batch/zenrun.h"

#include <new>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/status.h"
#include "batch/xml_query.h"
#include "platform/stream.h"

namespace {

// The query-file path is taken into a buffer of this size.
constexpr std::size_t query_path_size = 1000;
// Lack of memory, as the table reader reports it.
constexpr int out_of_memory = 200;

bool same_path(const std::string& a, const std::string& b) {
    return equal_ignoring_case(a, b) || platform::same_file(a, b);
}

bool is_xml_query(const std::string& path) {
    return path.size() >= 4 && equal_ignoring_case(std::string_view(path).substr(path.size() - 4), ".xml");
}

// Reads the query's files and function and runs the function's row. Sets
// reported when the outcome line is written.
int run_ini_query(ini_query& q, const dispatch_rows& rows, bool& reported) {
    q.infile = read_text(q, "Files", "Infile", 1000);
    if (q.failure != 0) return q.failure;
    if (q.infile.empty()) return batch_code::no_infile;
    q.outfile = read_text(q, "Files", "Outfile", 1000);
    if (q.failure != 0) return q.failure;
    if (q.outfile.empty()) return batch_code::no_outfile;
    // Writing the output over the input would destroy the input, however
    // the two paths are spelled.
    if (same_path(q.infile, q.outfile)) return batch_code::same_in_out;
    if (!q.errorfile.empty() && (same_path(q.errorfile, q.infile) || same_path(q.errorfile, q.outfile))) {
        q.errorfile.clear();
        return batch_code::status_names_a_file;
    }

    q.function = read_text(q, "Query", "Function", 100);
    if (q.failure != 0) return q.failure;
    if (q.function.empty()) return batch_code::no_function;
    const dispatch_row* row = find_dispatch_row(rows, q.function);
    if (row == nullptr) return batch_code::no_function;

    export_args args;
    if (int code = row->read(q, args); code != 0) return code;
    const int result = row->call(args);
    if (!q.errorfile.empty()) {
        if (result > 0) {
            write_status_error(q.errorfile, q.function, result);
        } else {
            write_status_ok(q.errorfile, q.function, result);
        }
        reported = true;
    }
    return result;
}

}  // namespace

int run_query(const std::string& path) { return run_query(path, dispatch_table()); }

int run_query(const std::string& path, const dispatch_rows& rows) {
    if (path.size() >= query_path_size) return batch_code::query_path_too_long;
    if (is_xml_query(path)) return run_xml_query(path);

    ini_query q;
    q.path = path;
    // The status file is known first, so that every later failure of the
    // run, the missing input and output included, can be reported in it.
    q.errorfile = read_text(q, "Files", "Errorfile", 1000);
    if (q.failure != 0) return q.failure;
    if (!q.errorfile.empty() && same_path(q.errorfile, path)) return batch_code::status_names_a_file;

    bool reported = false;
    int code;
    try {
        code = run_ini_query(q, rows, reported);
    } catch (const std::bad_alloc&) {
        code = out_of_memory;
    }

    if (!q.errorfile.empty()) {
        // The status file ends the run holding this run's outcome, never a
        // line that an earlier run left.
        if (code > 700) {
            write_status_error(q.errorfile, "check", code);
        } else if (!reported) {
            if (code > 0) {
                write_status_error(q.errorfile, q.failed_function.empty() ? q.function : q.failed_function,
                                   code);
            } else {
                write_status_ok(q.errorfile, q.function, code);
            }
        }
    }
    return code;
}

int zenrun_main(int argc, char** argv) {
    if (argc < 2) return batch_code::no_query_file;
    try {
        return run_query(argv[1]);
    } catch (const std::bad_alloc&) {
        return out_of_memory;
    }
}
