// Whether zenrun can read a query file, INI or XML, as the text it is
// meant to be, and if not, why: said before any key is looked up, so that
// a query file that cannot be read is never taken for one that names
// nothing.
#pragma once

#include <string>

enum class query_file_kind {
    text,        // a regular file zenrun can read, with no NUL byte
    unreadable,  // missing, a folder, no regular file, or not to be opened or read
    not_text,    // a UTF-16 or UTF-32 byte order mark, or a NUL byte
};

struct query_file_check {
    query_file_kind kind = query_file_kind::text;
    // What a user is told: "the query file P cannot be read: <the system's
    // reason>" or "the query file P is not text zenrun reads: <why>".
    std::string said;
    // The line (from 1) that holds the first NUL byte; 0 for none.
    std::size_t line = 0;
};

query_file_check check_query_file(const std::string& path);
