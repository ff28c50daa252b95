// The batch program: runs one query file and returns its result code.
#pragma once

#include <string>

#include "batch/dispatch.h"

// Runs the query file at path: an XML query when its name ends in ".xml"
// (any letter case), else an INI query through the dispatch table. Writes
// the outcome to the query's status file when it names one and returns the
// result code.
int run_query(const std::string& path);
// The same with the given dispatch rows.
int run_query(const std::string& path, const dispatch_rows& rows);

// The program entry: the first argument is the query file; 701 without one.
int zenrun_main(int argc, char** argv);
