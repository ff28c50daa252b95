// The SDMX structure export: an SDMX-ML 2.0 structure message that
// describes one table, its header, the fixed code lists, one code list per
// variable with its values, the fixed concepts and a key family named after
// the table's MATRIX. It writes no cells.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

namespace sdmx_code {
// A message type other than 0, the structure message (the other types
// would be no more than a header left open): nothing is written.
inline constexpr int message_type = 609;
}  // namespace sdmx_code

// Of the shared part: the table file and the message.
struct sdmx_options : export_options {
    int xmltype = 0;       // 0, the structure message; any other value 609
    std::string language;  // the xml:lang of the header names and the variables' code lists
};

// Writes the structure message of the table file o.in to o.out. Returns 0,
// 400 (an input or output that cannot be opened or created), the reader's
// code or 609 (sdmx_code::message_type); nothing is written unless the result is 0.
int sdmx_save(const sdmx_options& o);

// The SDMX export's own codes with their sentences.
code_table sdmx_code_table();
// The sentence of an SDMX code; null for none.
const char* sdmx_code_message(int code);

// zenrun's row: the INI function and the XML step "SDMX".
extern const export_registration sdmx_registration;

extern "C" int sdmxsave(const char* in, const char* out, int XMLtype, const char* language);
