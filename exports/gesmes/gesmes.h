// The GESMES/TS export: a table whose one HEADING variable is its time
// variable as a GESMES/TS message in UN/EDIFACT syntax (UNOC): the
// interchange and message headers, one ARR segment a time series (a stub
// combination with its observations over every period), an optional block
// of attributes (title, reference period, notes) and the trailers with the
// segment count. Every text, the caller's and the table's, is released and
// held to ISO 8859-1; the caller's key lists stand as given.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// The checks of the GESMES/TS export, made before the output exists.
namespace gesmes_code {
inline constexpr int no_timeval = 605;        // the table has no TIMEVAL list
inline constexpr int two_headings = 606;      // more than one HEADING variable
inline constexpr int no_heading = 607;        // no HEADING variable
inline constexpr int heading_not_time = 608;  // the HEADING variable is not the time variable
// The checks of a gesmes query's [Gesmes] settings, which end the run
// before the export (zenrun's check codes, whose sentences are zenrun's).
inline constexpr int key_missing = 720;     // a required key is missing
inline constexpr int keys_too_long = 726;   // a key list exceeds 99 characters
}  // namespace gesmes_code

// The arguments of gesmes2003; of the shared part the table file and the
// message file.
struct gesmes_options : export_options {
    std::string unit_var;        // not used
    std::string sender;          // UNB sender, NAD+MS
    std::string receiver;        // UNB recipient, NAD+MR
    std::string interchange;     // UNB interchange reference, UNZ
    std::string message_ref;     // UNH and UNT message reference
    std::string dsn;             // IDE+10 and DSI data set
    std::string datastruct;      // IDE+5
    std::string conf;            // the confidentiality of every observation
    std::string obs_status;      // the status of every number observation
    std::string include;         // first character: 'M' BGM+73; 'A' the attributes
    std::string code_list_org;   // NAD+Z02
    int test = 0;                // 1 adds the test indicator to UNB
    std::string code_file;       // INI file translating value keys; empty: none
    int arr_var = 0;             // key parts in the first key list
    // The key lists: key parts joined by ':', each released by the caller
    // (a key "a:1" as "a?:1").
    std::string keys1;           // key parts before the table's keys ("a:b"); empty: none
    std::string keys2;           // key parts after them, before the periods ("c:d:"); empty: none
    std::string contact_name;    // CTA
    std::string contact_email;   // COM
};

// Writes the message. Returns 0; 400 (no input, a file that cannot be
// opened or created, an output over the input); the reader's code; the
// loader's (100 a short DATA block, 201, 801, 121); gesmes_code 605 to 608.
// Nothing is written but on 0.
int gesmes_message(const gesmes_options& o);

// The sentence of a GESMES/TS code; null for none.
const char* gesmes_code_message(int code);
// The GESMES/TS export's own codes with their sentences.
code_table gesmes_code_table();

// zenrun's row: the function "gesmes" of INI queries.
extern const export_registration gesmes_registration;

extern "C" int gesmes2003(const char* in, const char* out, const char* UnitVar, const char* Sender,
                          const char* Receiver, const char* InterchangeMsg, const char* MessageRef, const char* DSN,
                          const char* Datastruct, const char* Conf, const char* ObsStatus, const char* Include,
                          const char* CodeListOrg, int Test, const char* CodeFile, int ARRvar, const char* ARRlist1,
                          const char* ARRlist2, const char* ContactName, const char* ContactEmail);
