// The status file of a batch run: one line without a line end, replaced by
// every report, so that after the run it holds the last outcome.
#pragma once

#include <string>
#include <vector>

#include "platform/paths.h"

// The line of a failed run: "Error from ", the function name, ": " and the
// code.
std::string status_error_line(const std::string& function, int code);

// Writes the status_error_line. Returns 0, or 400 when the file cannot be
// created or written (nothing is written then: a status file is replaced
// whole or not at all).
int write_status_error(const std::string& path, const std::string& function, int code);

// Writes the function name followed by " ended OK ". Returns 0 or 400.
int write_status_ok(const std::string& path, const std::string& function);

// What stands in place of a status line that could not be written to
// path, as zenrun says it on standard error.
std::string status_not_written(const std::string& path);

// The last status file of this thread that could not be written since
// forget_lost_status ("" for none), so that a run can say that its outcome
// was lost, whichever of its steps lost it.
const std::string& lost_status_file();
void forget_lost_status();

// True when two paths of a run name one file: the same file however it is
// spelled, or texts equal without regard to case (as the query files of
// drive-letter systems name their files).
bool names_one_file(const std::string& a, const std::string& b);

// The files of one run, or of one step of an XML query: those it reads
// and those it writes. An empty path names no file.
struct run_files {
    std::string query = {};               // the query file
    std::string in = {};                  // the input
    std::vector<std::string> reads = {};  // what else it reads: a match, aggregation or value-set file, a side
                                          // INI file, the inputs of the earlier steps of an XML query
    // The output, identified once for the run; the notes index file and
    // its text companion stand beside it.
    platform::write_target out = {};
    std::vector<std::string> companions = {};  // what else the function writes beside its output
    std::string status = {};                   // the status file
};

// The one check of a run's files: every file it writes (the output, the
// notes index file and its text companion, the companions, the status
// file) is held against every file it reads and every other file it
// writes, by names_one_file. 727 when the status file names another of
// them; else 713 when a file written beside or as the output names the
// input, another file the run reads, or another file it writes; else 728
// when one of them names the query file; 0 when they are all apart.
int check_run_files(const run_files& files);
