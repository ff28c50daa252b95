// The table file header writer: the keyword part of a Zt table file, every
// statement that the table holds in one fixed order from CHARSET= down to
// the KEYS statements. It stops before "DATA="; the data writer follows on
// the same stream.
//
// Only the plain keyword forms are written, every text in one code page:
// as held in memory (ANSI, declared by the leading CHARSET="ANSI"), or with
// no_oem_output 0 converted to OEM, without a CHARSET statement. The writer
// emits "\n": callers open the output in text mode, which stores CR LF.
//
// Every statement written reads back through metain into the same fields:
// a statement that could name nothing (a time list without a time
// variable, a contents record without a name or naming a value the
// contents variable no longer has) is left out, and a table without TITLE
// lines gets one empty line. A text longer than the reader keeps of it
// (read_limit) would come back cut, or name no value: the table is refused.
#pragma once

#include "core/table.h"
#include "core/writer/write_options.h"
#include "platform/stream.h"

// Results of write_header.
enum header_write_code : int {
    header_written = 0,
    // A text that would be written holds a double quote (a cell note also
    // one that the OEM conversion turns into a double quote). A quoted text
    // of a table file cannot hold one, so no valid file can be written:
    // nothing is written and the table is left unchanged. Callers map it to
    // their own write-failure code.
    header_quote_in_text = 250,
    // A text that would be written is longer than the reader keeps of it
    // (a name, CONTENTS or UNITS over 256 characters, a value text over
    // 255, ...): nothing is written and the table is left unchanged.
    // Callers map it to their own code for a text too long.
    header_text_too_long = 251,
};

// Writes the keyword part of `table` to `out` and returns header_written,
// or header_quote_in_text or header_text_too_long without writing
// anything (a text holding a double quote is named first).
//
// It sets the KEYS modes of the table for the data writer: with keys_option
// 0 every variable's mode becomes 0; otherwise every STUB variable without a
// mode gets keys_option. When the first variable is then keyed and a STUB
// variable, one KEYS statement per STUB variable is written.
int write_header(zt_table& table, platform::stream& out, const write_options& options);
