// The rows of the zenops exports. A row names an export, the files a call
// of it reads or lists by its arguments, and the calls a host makes to
// have it write. The exports of this library run in the scope of their
// row (ops_export_guarded): those files, with the files of the dialogue a
// phase belongs to, are what every output of the call refuses to write
// over. One test walks the rows; a new export joins by its row.
//
// calcvalues, valueorder, variableorder and utgraph are the operations'
// and the exports' own, shared with the other deliverables: they refuse an
// output over their input where those write, and their rows name it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "opslib/codes.h"
#include "opslib/ops_state.h"
#include "opslib/zenops.h"

// What a host gives one call; an empty text gives nothing.
struct ops_call {
    std::string in = {};
    std::string out = {};
    std::string ini = {};        // the host's INI file; its message file comes with it
    std::string valuesets = {};  // the value-set folder (getvalue and srvalues, ctvalues2003)
    std::string tables = {};     // tabsel's folder of tables
    std::string variable = {};   // the variable a way names (vardelete, valorder, valueorder)
};

// The host's side of the calls of one way: sixteen value lists, a list of
// variables, tables or groupings, and the buffers the exports fill. At its
// end the lists are gone and the thread's dialogue is ended.
struct ops_host {
    value_lists lists{};
    platform::window_handle hvars = nullptr;
    char elimout[ZENOPS_ELIMOUT_SIZE] = {};
    char decbuf[ZENOPS_DECBUF_SIZE] = {};
    char contents[ZENOPS_CONTENTS_SIZE] = {};
    char units[ZENOPS_CONTENTS_SIZE] = {};
    char vsfile[host_path_limit + 1] = {};
    char domain[ZENOPS_DOMAIN_SIZE] = {};
    char info[ZENOPS_INFO_SIZE] = {};
    char infofile[ZENOPS_INFOFILE_SIZE] = {};

    ops_host();
    ~ops_host();
    ops_host(const ops_host&) = delete;
    ops_host& operator=(const ops_host&) = delete;
};

// One call that writes, as a host makes it. `start` (none when null) makes
// the calls before it and answers 0 when the dialogue is ready; `write`
// makes it with call.out as the output (for the grid exports the file the
// way names, the others beside it) and may be made again while it fails.
//
// The ways take a table whose first variable, call.variable, is the STUB
// with two values that have codes and a DOMAIN that a value set of
// call.valuesets serves with an aggregation, and whose second is the
// HEADING without codes with a DOMAIN that two value sets serve; its first
// table of call.tables fits it.
struct ops_way {
    std::string_view name;  // the phase, as the export's description names it
    int (*start)(ops_host& host, const ops_call& call) = nullptr;
    int (*write)(ops_host& host, const ops_call& call) = nullptr;
};

struct ops_export_row {
    std::string_view name = {};  // the exported name
    // Its ways write a table file (through the one table-file writer);
    // false for the grid and graph files and for an export that writes
    // nothing.
    bool table_file = false;
    // Its calls are phases of a dialogue: what the dialogue read or listed
    // since its load counts as the call's own.
    bool dialogue = false;
    // The answer to an output over a file the call reads or lists.
    int file_error = ops_file;
    // The files a call with these arguments reads or lists.
    std::vector<std::string> (*reads)(const ops_call& call) = nullptr;
    // Every call that writes; none for an export that writes nothing.
    std::vector<ops_way> ways = {};
};

// Every table file of a folder (its files "*.zt"), in the order of the
// search; none when it cannot be read. tabsel's rows name them, and its
// scan of titles reads them.
std::vector<std::string> table_folder_files(const std::string& folder);

// Every export of zenops.h.
const std::vector<ops_export_row>& zenops_export_rows();
// The row of an export; throws std::out_of_range for a name no row has.
const ops_export_row& zenops_export_row(std::string_view name);

// The edge of an export of the rows: the files that `call()` (the call's
// arguments) names through the row's reads are the call's own while `body`
// runs; no exception leaves it.
template <class Call, class Body>
int ops_export_guarded(std::string_view name, Call call, Body body) {
    return ops_guarded([&]() -> int {
        const ops_export_row& row = zenops_export_row(name);
        const call_scope scope(ops_globals().ops, row.reads(call()), row.dialogue);
        return body();
    });
}
