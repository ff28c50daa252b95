// The TSD time-series export: a table whose one HEADING variable is its
// time variable as a TSD text file, one series a stub combination (one in
// all without STUB variables; two a combination when the TIMEVAL list
// holds two time scales), each as two header lines and its observations
// five to a line in exponent form. A series INI file beside the input may
// name the series and leave out those it does not list.
#pragma once

#include <string>

#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// The checks of the TSD export, made before the output exists.
namespace tsd_code {
inline constexpr int no_timeval = 600;       // the table has no TIMEVAL list
inline constexpr int two_headings = 601;     // more than one HEADING variable
inline constexpr int no_time_heading = 602;  // no HEADING variable, or it is not the time variable
inline constexpr int short_quarter = 603;    // a "Q1" period text shorter than 5 characters
inline constexpr int third_scale = 604;      // the TIMEVAL list holds a third time scale
}  // namespace tsd_code

// The arguments of arekonv; of the shared part the table file (its folder
// also holds the series INI), or the caller's table for an empty in (see
// tsd_series), and the TSD file.
struct tsd_options : export_options {
    int oem = 0;             // 1: names, texts, MATRIX, CONTENTS and series names in the OEM code page
    std::string series_ini;  // file name of the series INI in the input's folder; used when longer than one character
    int write_unmatched = 0; // with a series INI and STUB variables: non-zero writes an unlisted series
                             // under its default name, 0 leaves it out
};

// Writes the series. Returns 0; 400 (a file that cannot be opened or
// created, an output over the input); the reader's or the loader's code
// (100 a DATA block that ends before the last series is whole); the checks
// of tsd_code 600 to 604, all made before the output exists. Nothing is
// written but on 0.
//
// With an empty o.in the series are those of o.table, a table the caller
// read with its cells (it stays the caller's; a series INI is then looked
// for in the current folder). A TIMEVAL list of two time scales comes only
// this way: the table reader takes a list of one scale.
int tsd_series(const tsd_options& o);

// The series INI that tsd_series reads: series_ini in the input's folder;
// empty when it reads none.
std::string series_ini_path(const tsd_options& o);

// The sentence of a TSD code; null for none.
const char* tsd_code_message(int code);
// The TSD export's own codes with their sentences.
code_table tsd_code_table();

// arekonv's row: zenrun does not offer it, so the row has no function.
extern const export_registration arekonv_registration;

extern "C" int arekonv(const char* in, const char* out, int oem, const char* seriesini, int writeUnmatched);
