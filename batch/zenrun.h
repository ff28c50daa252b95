// The batch program: runs one query file and returns its result code.
#pragma once

#include <cstdio>
#include <string>

#include "batch/dispatch.h"

// Runs the query file at path: an XML query when its name ends in ".xml"
// (any letter case), else an INI query through the dispatch table. Writes
// the outcome to the query's status file when it names one and returns the
// result code.
int run_query(const std::string& path);
// The same with the given dispatch rows.
int run_query(const std::string& path, const dispatch_rows& rows);

// What ended a run, for the user who reads no status file.
struct run_end {
    std::string status_line;  // the error line written to the status file, if any
    // The function that gave the code: the one the line names, or the one
    // that ran when the line names "check" (empty or "check" for zenrun's
    // own checks before a function ran).
    std::string function;
    // Else what stands in its place: why no status file was written, or
    // where the outcome went.
    std::string no_status;
    // The status file named could not be written: said even for a run that
    // ended OK, whose outcome would otherwise be lost.
    bool status_lost = false;
};
// The same, telling in end what the status file got.
int run_query(const std::string& path, const dispatch_rows& rows, run_end& end);

// Prints on err, in one line, what ended a run that did not end OK: the
// status line written, or the code and what stands in its place, each with
// the sentence of the code where its table has one.
// Prints nothing for a run that ended OK (code 0 or below) unless its
// status file could not be written.
void print_run_end(std::FILE* err, int code, const run_end& end);

// The program entry: the first argument is the query file; 701 without one.
// Standard output stays empty; a run that did not end OK says why in one
// line on standard error.
int zenrun_main(int argc, char** argv);
