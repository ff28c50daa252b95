// Aggregation files and value-set files: the groups by which a variable is
// aggregated, the registration of aggregated variables on the table in
// work, the registry of the value-set files of a folder, and the value
// texts a variable of codes takes from a value set.
//
// Both kinds of file are INI files. Every value-set file ("*.vs", any case)
// lies in the value-set folder; the aggregation files it names lie there
// too and are named by their file name only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/op_types.h"
#include "core/table.h"
#include "operations/oprecord.h"
#include "core/codes.h"

// Result codes of this unit.
enum valueset_code : int {
    valueset_ok = 0,
    valueset_name_used = 96,       // sumreg_adm: an earlier aggregated variable has the given name
    valueset_unfinished = code::no_memory,    // sumreg_adm: the record cannot be built, the registry is full,
                                   // or an aggregated variable has no chosen group
    valueset_no_folder = 300,      // varreg_struct: the value-set folder cannot be searched
    valueset_unnamed_file = 301,   // varreg_struct: a file without Descr Name was skipped
    valueset_bad_agg_name = 302,   // varreg_struct: an aggregation name that is not a plain file name
    valueset_no_type = 303,        // varreg_struct: a file serving a domain lacks Descr Type
    // sumreg_adm: the aggregation file names no aggregation (no Aggreg
    // Name), so the aggregated variable would have no name. The same number
    // as zenrun's check for it.
    valueset_unnamed_aggregation = 746,
};

const char* valueset_message(int code);

inline constexpr int agg_registry_capacity = 16;

// One aggregated variable while the user chooses its groups: the
// temporary variable (one value per group) stands in the chain at
// `position` and the source variable waits here.
struct agg_entry {
    int position = no_index;  // chain position of the aggregated variable
    aggreg_def def;
    zt_variable source;       // the source variable while the temporary one is linked in
    bool linked = false;      // the temporary variable stands in the chain
};

// The registry of the aggregations of one call.
struct agg_registry {
    std::vector<agg_entry> entries;  // entries[count] is the one being registered
    int count = 0;                   // the number of registered entries
    std::string map;                 // the current MAP text of the batch aggregation
};

// One aggregation a value-set file offers.
struct varreg_agg {
    std::string name;  // Aggreg Name of the aggregation file
    std::string path;  // the aggregation file
};

// One domain served by a value-set file.
struct varreg_entry {
    std::string name;    // Descr Name
    char type = ' ';     // first character of Descr Type
    std::string domain;
    std::string path;    // the value-set file
    std::vector<varreg_agg> aggregations;
};

// Where a text/code walk stopped for the caller to choose a value set.
struct valueset_walk {
    bool saved = false;
    std::size_t spec = 0;                // the spec to resume at
    int variable = no_index;             // its variable in the table
    std::vector<varreg_entry> registry;  // kept for the resume
};

// The state of the value-set files that calls share: the folder that the
// exports set, the aggregation registry and a stopped walk. One per thread,
// like the operations' state.
struct valueset_state {
    std::string folder;
    agg_registry registry;
    valueset_walk walk;
    // The value sets a caller chose, by domain, for the repeats of a
    // text/code switch that stopped; and the domain it stopped at last.
    std::vector<std::pair<std::string, std::string>> chosen_sets;
    std::string pending_domain;
};

valueset_state& valueset_globals();

// --- Aggregation files -------------------------------------------------------

// Reads an aggregation file into a definition (type ' '): groups in key
// order up to the first missing or empty code, members likewise.
aggreg_def sumreg_struct(const std::string& path);

// Fills the entry at the registry's current index (registry.count): the
// chain position of the variable to aggregate and its definition.
// valueset_ok, or valueset_unfinished when 16 entries are registered.
int agg_set_entry(agg_registry& registry, int position, aggreg_def def);

// Registers, finishes or undoes aggregated variables of `ops.current_table`.
// Phase 0 kind 0 registers entry registry.count (links in the temporary
// variable; with `name`, renames the aggregation), kind 2 undoes that
// entry, kind 1 undoes entries 0 to registry.count. The caller raises
// registry.count after a registration. Phase 1 builds ops.current_op from
// the marks of ops.selection and turns every entry into its spec's
// aggregation, linking the source variables back. valueset_ok,
// valueset_name_used or valueset_unfinished.
int sumreg_adm(operations_state& ops, agg_registry& registry, int phase, int kind,
               const std::optional<std::string>& name);

// --- Value-set files ---------------------------------------------------------

// The registry of every value-set file of the folder, in file-name order,
// one entry per Domain key. `code` receives valueset_ok or the first
// problem met (files skipped go on; a missing Type gives no registry).
std::vector<varreg_entry> varreg_struct(const std::string& folder, int& code);

// Every file of the folder that the value-set functions may read: each
// value-set file, its paired line files and the aggregation files it
// names, those that exist. A run compares its output with them.
std::vector<std::string> valueset_folder_files(const std::string& folder);
// The files read_valuetext reads for `file` (as it takes it): the value-set
// file and those of its paired line files that exist.
std::vector<std::string> valueset_files(const std::string& file, const std::string& folder);

// Reads the texts of the variable's values (into their code fields) from
// the first value-set file of the folder that serves its DOMAIN. 1 when
// texts were read, else 0.
int fetch_valuetext(zt_variable& variable, const std::string& folder);
// Reads them from one value-set file (a path when `file` holds a folder
// separator, else a name in the folder). 1, or 0 with every code cleared.
int read_valuetext(zt_variable& variable, const std::string& file, const std::string& folder);
// Reads them from the paired line files of a value-set file (its path
// with "c" and with "n" appended), values in file order. 1 or 0.
int fetch_valuetext2(const std::string& path, zt_variable& variable);
// The key under which `code` stands in Valuecode, or "****" for the
// continuation row: 1 when found, else 0.
int valuecode_key(const std::string& path, std::string_view code, std::string& key);
// The number of registry entries serving `domain` (without regard to
// case); `path` receives the file of the last one.
int count_domain_sets(std::string_view domain, const std::vector<varreg_entry>& registry, std::string& path);

// The text/code switch of operation 51. step 5 resumes a stopped walk with
// the value-set file `vsfile`; any other step starts one (clearing
// `vsfile`). 0 done; 1 when a domain (copied into `domain`) is served by
// more than one value set and the caller must choose.
int valueset_texts(zt_table& table, const op_record& op, int step, std::string& vsfile, std::string& domain,
                   int digit, valueset_state& state);
// Switches text and code of the values of the op's variables.
void apply_valueset_texts(zt_table& table, const op_record& op, int digit, const std::string& folder);

// --- Small helpers -----------------------------------------------------------

// Lower-cases an ANSI text in place: 0xC0 to 0xDE become 0xE0 to 0xFE.
void fold_lower(std::string& text);
// True when two texts are equal without regard to case (ANSI letters too).
bool equal_folded(std::string_view a, std::string_view b);
// The number of characters after the first '.' (0 without one).
int count_decimals(std::string_view text);
