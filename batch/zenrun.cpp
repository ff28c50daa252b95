#include "batch/zenrun.h"

#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/query_file.h"
#include "batch/run_codes.h"
#include "batch/status.h"
#include "batch/xml_query.h"
#include "core/codes.h"
#include "core/reader/datablock.h"
#include "batch/run_codes.h"
#include "exports/frame/export_codes.h"
#include "platform/file_failure.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// The query-file path is taken into a buffer of this size.
constexpr std::size_t query_path_size = 1000;

bool is_xml_query(const std::string& path) {
    return path.size() >= 4 && equal_ignoring_case(std::string_view(path).substr(path.size() - 4), ".xml");
}

// A section the query names twice: the profile rules read the keys under
// its first line alone, which a user who wrote it again for more options
// does not expect.
std::string repeated_section_said(const std::string& path, const platform::repeated_section& section) {
    std::string lines;
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
        if (i > 0) lines += i + 1 == section.lines.size() ? " and " : ", ";
        lines += std::to_string(section.lines[i]);
    }
    return path + ": [" + section.name + "] is written at lines " + lines + ": only the keys under line " +
           std::to_string(section.lines.front()) + " are read";
}

// Writes the outcome line to the query's status file and keeps the error
// line for the run's end.
void report(const ini_query& q, const std::string& function, int code, run_end& end) {
    const int written = code > 0 ? write_status_error(q.errorfile, function, code)
                                 : write_status_ok(q.errorfile, function);
    end.function = function;
    if (written != 0) {
        end.no_status = status_not_written(q.errorfile);
        end.status_lost = true;
        end.status_line.clear();
    } else {
        end.status_lost = false;
        end.status_line = code > 0 ? status_error_line(function, code) : std::string();
    }
}

// Reads the query's files and function and runs the function's row. Sets
// reported when the outcome line is written.
int run_ini_query(ini_query& q, const dispatch_rows& rows, bool& reported, run_end& end) {
    q.infile = read_text(q, "Files", "Infile", 1000);
    if (q.failure != 0) return q.failure;
    if (q.infile.empty()) return batch_code::no_infile;
    q.outfile = read_text(q, "Files", "Outfile", 1000);
    if (q.failure != 0) return q.failure;
    if (q.outfile.empty()) return batch_code::no_outfile;
    // The output is identified once for the run: its checks here and the
    // road that creates it hold to this identity.
    const platform::write_target output = platform::write_target_of(q.outfile);
    const platform::scoped_output_target held_output(output);
    // No file of the run may be written over another, however the paths
    // are spelled.
    auto check_files = [&](std::vector<std::string> reads, std::vector<std::string> companions) {
        const int code = check_run_files({.query = q.path,
                                          .in = q.infile,
                                          .reads = std::move(reads),
                                          .out = output,
                                          .companions = std::move(companions),
                                          .status = q.errorfile});
        if (code == batch_code::status_names_a_file) {
            q.errorfile.clear();
            end.no_status = "no status file written: it would name a file the query reads, the output or its notes file";
        }
        return code;
    };
    if (int code = check_files({}, {}); code != 0) return code;

    q.function = read_text(q, "Query", "Function", 100);
    if (q.failure != 0) return q.failure;
    if (q.function.empty()) return batch_code::no_function;
    const dispatch_row* row = find_dispatch_row(rows, q.function);
    if (row == nullptr) return batch_code::no_function;

    export_args args;
    if (int code = row->read(q, args); code != 0) return code;
    if (row->inputs || row->companions) {
        const int code = check_files(row->inputs ? row->inputs(args) : std::vector<std::string>(),
                                     row->companions ? row->companions(q.outfile) : std::vector<std::string>());
        if (code != 0) return code;
    }
    const int result = row->call(args);
    // The code's sentence is that of the function that gave it, also
    // without a status file.
    end.function = q.function;
    if (!q.errorfile.empty()) {
        report(q, q.function, result, end);
        reported = true;
    }
    return result;
}

}  // namespace

zenrun_table zenrun_functions(std::span<const export_registration* const> more) {
    zenrun_table table;
    for (const export_registration* r : export_registrations()) table.exports.push_back(r);
    for (const export_registration* r : more) table.exports.push_back(r);
    table.ini = dispatch_table(table.exports);
    table.xml = xml_dispatch_table(table.exports);
    return table;
}

int run_query(const std::string& path) {
    run_end end;
    return run_query(path, zenrun_functions(), end);
}

int run_query(const std::string& path, const dispatch_rows& rows) {
    run_end end;
    return run_query(path, rows, end);
}

int run_query(const std::string& path, const dispatch_rows& rows, run_end& end) {
    zenrun_table table = zenrun_functions();
    table.ini = rows;
    return run_query(path, table, end);
}

namespace {

int run_any_query(const std::string& path, const zenrun_table& table, run_end& end);

}  // namespace

int run_query(const std::string& path, const zenrun_table& table, run_end& end) {
    // What the libraries have to say goes to standard error while the query
    // runs: standard output stays empty.
    platform::scoped_message_file messages(stderr);
    // Which file failed, and why, as the roads note it where they open it.
    platform::scoped_file_failure files(end.failed_file);
    // A block short of its cells says why when a line end inside a token
    // joined two of them.
    const block_note blocks;
    const int code = run_any_query(path, table, end);
    end.message = code > 0 ? blocks.said(run_code_message(table, end.function, code)) : nullptr;
    return code;
}

namespace {

int run_any_query(const std::string& path, const zenrun_table& table, run_end& end) {
    const dispatch_rows& rows = table.ini;
    if (path.size() >= query_path_size) {
        end.no_status = "no status file written: the query file path is 1000 characters or longer";
        return batch_code::query_path_too_long;
    }
    if (is_xml_query(path)) {
        // Every step of an XML query reports in the status file it names;
        // a query that ended before its steps were through says where.
        forget_lost_status();
        xml_query_end xml_end;
        const int code = run_xml_query(path, table.xml, xml_end);
        end.function = xml_end.function;
        end.warnings = std::move(xml_end.warnings);
        end.no_status = xml_end.said.empty() ? "the status files that its steps name tell the outcome" : xml_end.said;
        if (!lost_status_file().empty()) {
            end.no_status = (xml_end.said.empty() ? "" : xml_end.said + "; ") + status_not_written(lost_status_file());
            end.status_lost = true;
        }
        return code;
    }

    // A query file that cannot be read is said as such, never taken for
    // one that names nothing.
    if (const query_file_check file = check_query_file(path); file.kind != query_file_kind::text) {
        end.no_status = "no status file written: " + file.said;
        return batch_code::query_file_unreadable;
    }
    for (const platform::repeated_section& section : platform::profile_repeated_sections(path)) {
        end.warnings.push_back(repeated_section_said(path, section));
    }

    ini_query q;
    q.path = path;
    // The status file is known first, so that every later failure of the
    // run, the missing input and output included, can be reported in it.
    q.errorfile = read_text(q, "Files", "Errorfile", 1000);
    if (q.failure != 0) {
        end.no_status = "no status file written: its path ([Files] Errorfile) is too long";
        return q.failure;
    }
    if (check_run_files({.query = path, .status = q.errorfile}) != 0) {
        end.no_status = "no status file written: it would name the query file";
        return batch_code::status_names_a_file;
    }
    if (q.errorfile.empty()) end.no_status = "no status file written: the query names none ([Files] Errorfile)";

    bool reported = false;
    int code;
    try {
        code = run_ini_query(q, rows, reported, end);
    } catch (const std::bad_alloc&) {
        code = batch_code::no_memory;
    }

    if (!q.errorfile.empty()) {
        // The status file ends the run holding this run's outcome, never a
        // line that an earlier run left.
        if (code > 700) {
            report(q, "check", code, end);
            // The code's sentence is looked up with the function that gave
            // it, when one ran.
            if (!q.function.empty()) end.function = q.failed_function.empty() ? q.function : q.failed_function;
        } else if (!reported) {
            report(q, q.failed_function.empty() ? q.function : q.failed_function, code, end);
        }
    }
    return code;
}

}  // namespace

const char* run_code_message(const zenrun_table& table, const std::string& function, int code) {
    const export_registration* r = nullptr;
    for (const export_registration* candidate : table.exports) {
        for (const auto* list : {&candidate->functions, &candidate->steps}) {
            for (std::string_view f : *list) {
                if (equal_ignoring_case(f, function)) r = candidate;
            }
        }
    }
    // zenrun's own functions and its checks.
    if (r == nullptr || function == "check") return run_code_message(function, code);
    // The export's own codes first, also those above 700 (the map exports'
    // 701 and 702), whose line is the check line; then zenrun's checks.
    const code_table own = r->codes != nullptr ? r->codes() : code_table();
    for (code_table t : {own, export_code_table()}) {
        if (const char* m = sentence_of(t, code)) return m;
    }
    if (code > 700) {
        if (const char* m = batch_code_message(code)) return m;
    }
    for (code_table t : {shared_code_table(), load_code_table(), reader_code_table()}) {
        if (const char* m = sentence_of(t, code)) return m;
    }
    return nullptr;
}

void print_run_end(std::FILE* err, int code, const run_end& end) {
    for (const std::string& warning : end.warnings) std::fprintf(err, "zenrun: %s\n", warning.c_str());
    if (code <= 0 && !end.status_lost) return;
    const char* message = nullptr;
    if (code > 0) message = end.message != nullptr ? end.message : run_code_message(zenrun_functions(), end.function, code);
    std::string said = message != nullptr ? std::string(" (") + message + ")" : std::string();
    // The file the code is about, for the person to mend.
    if (code > 0 && end.failed_file.noted()) said += "; " + platform::file_failure_text(end.failed_file);
    if (!end.status_line.empty()) {
        std::fprintf(err, "zenrun: %s%s\n", end.status_line.c_str(), said.c_str());
    } else {
        std::fprintf(err, "zenrun: ended with %d%s; %s\n", code, said.c_str(),
                     end.no_status.empty() ? "no status file written" : end.no_status.c_str());
    }
}

namespace {

constexpr const char* usage_line =
    "usage: zenrun QUERYFILE  (QUERYFILE: the INI or XML query file to run; zenrun --help lists the functions)\n";

// Writes the names as lines of at most 100 characters after the indent.
void print_names(std::FILE* out, const std::vector<std::string_view>& names) {
    std::string line = "   ";
    for (std::string_view name : names) {
        if (line.size() > 3 && line.size() + 1 + name.size() > 100) {
            std::fprintf(out, "%s\n", line.c_str());
            line = "   ";
        }
        line += ' ';
        line += name;
    }
    if (line.size() > 3) std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

void print_help(std::FILE* out, const zenrun_table& table) {
    std::vector<std::string_view> ini, xml;
    for (const dispatch_row& row : table.ini) {
        if (!row.call) continue;
        for (const std::string& f : row.functions) ini.push_back(f);
    }
    for (const xml_row& row : table.xml) {
        if (!row.call) continue;
        for (std::string_view f : row.functions) xml.push_back(f);
    }
    std::fputs(usage_line, out);
    std::fputs("A query file whose name ends in .xml is an XML query of steps; any other is an INI query.\n", out);
    std::fputs("INI queries ([Query] Function=):\n", out);
    print_names(out, ini);
    std::fputs("XML steps (<function>):\n", out);
    print_names(out, xml);
    std::fputs("Each function's keys, their defaults and its codes: docs/queries.md\n", out);
}

int zenrun_main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(usage_line, stderr);
        return batch_code::no_query_file;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        print_help(stdout, zenrun_functions());
        return 0;
    }
    run_end end;
    int code;
    try {
        code = run_query(argv[1], zenrun_functions(), end);
    } catch (const std::bad_alloc&) {
        code = batch_code::no_memory;
        end.no_status = "out of memory";
    }
    print_run_end(stderr, code, end);
    return code;
}
