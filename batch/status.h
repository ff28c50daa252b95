// The status file of a batch run: one line without a line end, replaced by
// every report, so that after the run it holds the last outcome.
#pragma once

#include <span>
#include <string>

// The line of a failed run: "Error from ", the function name, ": " and the
// code.
std::string status_error_line(const std::string& function, int code);

// Writes the status_error_line. Returns 0, or 400 when the file cannot be
// created or written (nothing is written then: a status file is replaced
// whole or not at all).
int write_status_error(const std::string& path, const std::string& function, int code);

// Writes the function name followed by " ended OK ". The code is not
// written. Returns 0 or 400.
int write_status_ok(const std::string& path, const std::string& function, int code);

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

// The check code of the files one run (or one step of an XML query) names,
// compared by names_one_file: 713 when the output is the input or one of
// the other files the run reads (`reads`: a match file, aggregation and
// value-set files, the inputs of earlier steps); 727 when the status file
// is the query file, one of those files, the output or the notes index
// file (or its text side file) that an export writes beside the output;
// 728 when the output is the query file; 0 when they are all apart. An
// empty status path names no file.
int check_run_files(const std::string& query, const std::string& in, const std::string& out,
                    const std::string& status, std::span<const std::string> reads = {});
