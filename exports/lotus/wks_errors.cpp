/*
 * Holds the text of every worksheet library error number and serves it through the shared
 * library-error helpers. wkser looks a text up and wks_error reports a number, both through the
 * wks_errors descriptor that pairs the library name "WKS" with this table. Nothing here keeps
 * state beyond the constant table.
 */
#include "exports/lotus/wks_errors.h"

#include <iterator>

namespace {

// Indexed by error number: position N holds the text of error N. A new error constant therefore
// needs its text inserted at the same position, and entry 0 is the text for a number that has no
// entry.
constexpr const char* error_texts[] = {
    "wkser: invalid error value",
    "Duplicate range name",
    "No space for new symbol entry (malloc)",
    "No space for range name (malloc)",
    "Bad character in formula",
    "Bad column specified in formula",
    "Bad row specified in formula",
    "Invalid range name",
    "Internal error 1: range symbol table error",
    "Internal error 2: range symbol table error",
    "No room to malloc string",
    "String is too long",
    "Real is too long, or has invalid format",
    "Output buffer exhausted",
    "Syntax error",
    "Bad function name",
    "Out of space in output buffer",
    "Function has wrong number of arguments",
    "No room in decode output buffer",
    "Out of reconstruct string stack space",
    "Evaluation stack overflow",
    "Bad evaluation stack entry",
    "Unimplemented operator or function",
    "WKSACOL: Column out of range",
    "WKSAROW: Row out of range",
    "WKSCLOSE: Error closing file",
    "WKSFORM: Encoded formula too long",
    "WKSNEXTR: Read Error",
    "WKSRANG: lseek Error",
    "WKSSUMT: exceeded maximum formula size",
    "WKSSUMT: column out of range",
    "WKSSUMT: row out of range",
    "WKSWREC: Write Error",
    "WPARM11: column out of range",
    "WPARM11: width out of range",
    "WSCANF: lseek Error",
    "WKSNEXTC: Lotus Worksheet Unsorted",
    "WKSOPEN: Both worksheet names are empty",
    "WKSOPEN: Error opening file",
    "WKSOPEN: Not WKS or WK1 file",
    "WKSOPEN: Error closing file",
    "WKSOPEN: lseek Error",
    "Cell column out of range",
    "Cell row out of range",
    "wks_printf: argument missing or of wrong type",
    "wks_window1: value out of range",
};
// Fails the build when the table and wks_err_last disagree in length, so numbers and texts cannot
// drift apart.
static_assert(std::size(error_texts) == wks_err_last + 1);

}  // namespace

const library_errors wks_errors{"WKS", error_texts};

const char* wkser(int n) { return library_error_text(wks_errors, n); }

int wks_error(int n) { return report_library_error(wks_errors, n); }
