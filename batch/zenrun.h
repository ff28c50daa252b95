// The batch program: runs one query file and returns its result code.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/dispatch.h"
#include "batch/xml_query.h"
#include "platform/file_failure.h"

// What zenrun runs: the functions of INI queries and of XML steps, and the
// exports' registration rows that give both their exports and the sentence
// of each code.
struct zenrun_table {
    dispatch_rows ini;
    xml_rows xml;
    std::vector<const export_registration*> exports;
};

// The table of this build, with the exports' rows and those of more.
zenrun_table zenrun_functions(std::span<const export_registration* const> more = {});

// Runs the query file at path: an XML query when its name ends in ".xml"
// (any letter case), else an INI query through the dispatch table. Writes
// the outcome to the query's status file when it names one and returns the
// result code. The messages of the libraries it calls go to standard error.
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
    // The sentence of the code the run ended with, from the table of what
    // gave it; null for none.
    const char* message = nullptr;
    // The file that could not be opened or created, as the run (or the last
    // step of an XML query) noted it; none noted when the failure was no
    // file's.
    platform::file_failure failed_file;
    // What the user should know of a run however it ended (a section named
    // twice, whose later keys are passed over), one line each.
    std::vector<std::string> warnings;
};
// The same, telling in end what the status file got.
int run_query(const std::string& path, const dispatch_rows& rows, run_end& end);
// The same with the whole table (INI rows, XML rows, the exports' rows).
int run_query(const std::string& path, const zenrun_table& table, run_end& end);

// The sentence of a code a run ended with, from the table of what gave it:
// zenrun's checks, the export that function names, the codes the core and
// the exports share; null for none.
const char* run_code_message(const zenrun_table& table, const std::string& function, int code);

// Prints on err the run's warnings, a line each, and then, in one line,
// what ended a run that did not end OK: the status line written, or the
// code and what stands in its place, each with the sentence of the code
// (end.message) where its table has one. Prints no such line for a run
// that ended OK (code 0 or below) unless its status file could not be
// written.
void print_run_end(std::FILE* err, int code, const run_end& end);

// Prints on out the usage line and the functions of the table's INI and
// XML rows (those this build can call), with the pointer to their
// reference, docs/queries.md.
void print_help(std::FILE* out, const zenrun_table& table);

// The program entry: the first argument is the query file; 701 without one.
// "--help" or "-h" prints the help on standard output and answers 0; any
// other argument is a query file. Standard output of a run stays empty; a
// run that did not end OK says why in one line on standard error.
int zenrun_main(int argc, char** argv);
