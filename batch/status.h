// The status file of a batch run: one line without a line end, replaced by
// every report, so that after the run it holds the last outcome.
#pragma once

#include <string>

// The line of a failed run: "Error from ", the function name, ": " and the
// code.
std::string status_error_line(const std::string& function, int code);

// Writes the status_error_line. Returns 0, or
// 400 when the file cannot be created (nothing is written then).
int write_status_error(const std::string& path, const std::string& function, int code);

// Writes the function name followed by " ended OK ". The code is not
// written. Returns 0 or 400.
int write_status_ok(const std::string& path, const std::string& function, int code);
