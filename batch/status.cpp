#include "batch/status.h"

#include <string_view>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "core/datanotes.h"
#include "platform/atomic_output.h"
#include "platform/paths.h"

namespace {

thread_local std::string lost_status;

int write_status_line(const std::string& path, std::string_view line) {
    auto file = platform::atomic_output::create(path, "w");
    if (file) file->out().write(line);
    if (file && file->commit()) return 0;
    lost_status = path;
    return batch_code::file_not_opened;
}

}  // namespace

std::string status_error_line(const std::string& function, int code) {
    return "Error from " + function + ": " + std::to_string(code);
}

int write_status_error(const std::string& path, const std::string& function, int code) {
    return write_status_line(path, status_error_line(function, code));
}

int write_status_ok(const std::string& path, const std::string& function) {
    return write_status_line(path, function + " ended OK ");
}

std::string status_not_written(const std::string& path) {
    return "no status file written: " + path + " cannot be written";
}

const std::string& lost_status_file() { return lost_status; }
void forget_lost_status() { lost_status.clear(); }

namespace {

// As names_one_file, with the written file identified once for all that
// it is held to.
bool names_written(const platform::write_target& written, const std::string& path) {
    return equal_ignoring_case(written.path, path) || platform::writes_over(written, path);
}

}  // namespace

bool names_one_file(const std::string& a, const std::string& b) {
    return names_written(platform::write_target_of(a), b);
}

int check_run_files(const std::string& query, const std::string& in, const std::string& out,
                    const std::string& status, std::span<const std::string> reads) {
    const platform::write_target output = platform::write_target_of(out);
    if (names_written(output, in)) return batch_code::same_in_out;
    for (const std::string& read : reads) {
        if (names_written(output, read)) return batch_code::same_in_out;
    }
    if (!status.empty()) {
        const platform::write_target status_file = platform::write_target_of(status);
        const std::string notes = notes_path_for(out);
        for (const std::string& other : {query, in, out, notes, notes_text_path(notes)}) {
            if (names_written(status_file, other)) return batch_code::status_names_a_file;
        }
        for (const std::string& read : reads) {
            if (names_written(status_file, read)) return batch_code::status_names_a_file;
        }
    }
    if (names_written(output, query)) return batch_code::output_names_query;
    return 0;
}
