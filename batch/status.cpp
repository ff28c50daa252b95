/*
 * Writes a batch run's one-line status file through an atomic output and remembers, per thread,
 * the last status path that could not be written. It also checks a run's files: each file it
 * writes (output, notes index, notes text, companions, status) is compared with every other file
 * of the run, by case-blind text or by platform file identity. Of all clashes found, the one
 * ranked first by first_of is returned.
 */
#include "batch/status.h"

#include <string_view>
#include <vector>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "core/datanotes.h"
#include "platform/atomic_output.h"
#include "platform/paths.h"

namespace {

// Thread-local, so each thread reports only its own lost status; it stays set until
// forget_lost_status clears it.
thread_local std::string lost_status;

int write_status_line(const std::string& path, std::string_view line) {
    auto file = platform::atomic_output::create(path, "w");
    if (file) file->out().write(line);
    // A failed create and a failed commit both end here: the path is kept for lost_status_file and
    // file_not_opened is returned.
    if (file && file->commit()) return 0;
    lost_status = path;
    return batch_code::file_not_opened;
}

}  // namespace

std::string status_error_line(const std::string& function, int code) {
    // For example, ("aggvalues", 92) gives "Error from aggvalues: 92".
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
    // Texts equal without regard to case match first; otherwise the platform decides whether
    // writing the target would write over path.
    return equal_ignoring_case(written.path, path) || platform::writes_over(written, path);
}

}  // namespace

bool names_one_file(const std::string& a, const std::string& b) {
    return names_written(platform::write_target_of(a), b);
}

namespace {

enum class file_role { query, read, written, status };

struct run_file {
    const std::string* path;
    file_role role;
    // Its identity when the run took it already (the output).
    const platform::write_target* identified = nullptr;
};

// The code of a written file that names another file of the run.
int clash_code(file_role written, file_role other) {
    if (written == file_role::status || other == file_role::status) return batch_code::status_names_a_file;
    if (other == file_role::query) return batch_code::output_names_query;
    return batch_code::same_in_out;
}

// Of two clashes, the one said: a file read or written over (713) before
// a status file that would destroy one (727) before the query file (728).
int first_of(int a, int b) {
    // The accumulator starts at 0, which is in no slot, so the first clash replaces it; after
    // that, 713 beats 727 and 727 beats 728.
    constexpr int order[] = {batch_code::same_in_out, batch_code::status_names_a_file, batch_code::output_names_query};
    for (int code : order) {
        if (a == code || b == code) return code;
    }
    return 0;
}

}  // namespace

int check_run_files(const run_files& f) {
    std::vector<run_file> files;
    auto add = [&](const std::string& path, file_role role, const platform::write_target* identified = nullptr) {
        if (!path.empty()) files.push_back({&path, role, identified});
    };
    add(f.query, file_role::query);
    add(f.in, file_role::read);
    for (const std::string& read : f.reads) add(read, file_role::read);
    std::string notes, notes_text;
    // The notes files get paths only when there is an output; otherwise they stay empty and add
    // skips them.
    if (!f.out.path.empty()) {
        notes = notes_path_for(f.out.path);
        notes_text = notes_text_path(notes);
    }
    // The output passes its already-taken identity, so it is not worked out again from its path.
    add(f.out.path, file_role::written, &f.out);
    add(notes, file_role::written);
    add(notes_text, file_role::written);
    for (const std::string& companion : f.companions) add(companion, file_role::written);
    add(f.status, file_role::status);

    int code = 0;
    for (const run_file& written : files) {
        // Only written and status files are held against the others; two read files may name one
        // file.
        if (written.role != file_role::written && written.role != file_role::status) continue;
        const platform::write_target target =
            written.identified != nullptr ? *written.identified : platform::write_target_of(*written.path);
        for (const run_file& other : files) {
            // An entry is skipped only by address, so the same path listed twice as written
            // entries clashes with itself.
            if (&other == &written || !names_written(target, *other.path)) continue;
            code = first_of(code, clash_code(written.role, other.role));
        }
    }
    return code;
}
