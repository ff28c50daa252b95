// The table file header reader: the keyword part of a Zt table file, from
// the start of the stream up to and including "DATA=", into a zt_table.
#pragma once

#include <string>

#include "core/codes.h"
#include "core/reader/read_limits.h"
#include "core/table.h"
#include "platform/file_failure.h"
#include "platform/stream.h"

// Reader result codes that callers test by name.
enum reader_code : int {
    reader_ok = code::ok,
    reader_no_memory = code::no_memory,
    reader_no_data = reader_codes::no_data,
};

// Reads the header into `table`, which must be new (new_table()). Returns
// 0 when the header is complete without warning, else the first warning
// recorded, or an error code. On success the stream stands right after
// "DATA=". Every caller treats any non-zero result as failure.
int metain(platform::stream& file, zt_table& table);
// The same for a caller that lives with some of the reader's errors: an
// error that `lives_with` maps to 0 ends only its own statement, which
// leaves nothing in the table; it is recorded in its place among the
// warnings and the reading goes on. A null `lives_with` is metain.
int metain_living_with(platform::stream& file, zt_table& table, int (*lives_with)(int));

// Opens a table file in text mode and reads its header; the code of metain,
// or 400 when the file cannot be opened (then `file` stays null, and the
// failure is noted as the run's file in its role: platform/file_failure.h).
int open_and_read_header(const std::string& path, platform::stream_ptr& file, zt_table& table,
                         std::string_view role = platform::file_role::input);

// Token readers of the statements (the codes of read_quoted and the
// reader's own 100 and 200); read_text_list stands with the quoted-text
// readers (core/reader/keywords.h).
int read_string(platform::stream& file, int n, std::string& target);
int read_var_names(platform::stream& file, std::vector<zt_variable>& target, int& count);
int read_values(platform::stream& file, int& count, int& longest, std::vector<zt_value>& target);
// A variable reference after "(": 0 found (variable set), 100 syntax error,
// reader_codes::no_such_variable (110).
int read_var_ref(platform::stream& file, const zt_table& table, int& variable, int nvars);
// 0 when the TIMEVAL list fits the variable's values and runs on without
// gaps, else reader_codes::bad_timeval (153).
int check_timeval(const zt_table& table, int variable);
