/*
 * Reads the value-set files (*.vs) of a folder and the aggregation files they name. It uses them
 * to give a variable's values their texts, taken from a value set's Valuecode and Valuetext
 * sections, or from the paired "c"/"n" line files once the continuation row is reached. An
 * aggregation registry can swap a table variable for a temporary group variable; finish then moves
 * each aggregation into the spec of the operation record built from the selection and puts the
 * original variables back. valueset_texts walks the record's specs and may stop when a domain has
 * several value sets, keeping its place in valueset_state until a step-5 call resumes it.
 */
#include "operations/valuesets.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/contents.h"
#include "operations/engine.h"
#include "platform/dirsearch.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

// Buffer sizes of the two kinds of file: a value holds one character less.
constexpr std::size_t agg_limit = 257;
constexpr std::size_t vs_limit = 60;
constexpr std::size_t text_limit = 257;
// The Valuecode key that says the codes go on in the paired line files.
constexpr int continuation_key = 1000;
// Counts only as the value of key 1000; the same text under any other key is an ordinary code.
constexpr std::string_view continuation = "****";
constexpr std::string_view value_set_pattern = "*.vs";

// Numbered ini keys are decimal text: 1 gives "1", 1000 gives "1000".
std::string key_of(int n) { return std::to_string(n); }

// After native_path, a '/' is added unless the path is empty or already ends in one, so "vs" and
// "vs/" both give "vs/a.agg", and an empty folder gives the bare name.
std::string in_folder(const std::string& folder, std::string_view name) {
    std::string path = platform::native_path(folder);
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// A file name that stays in the folder: no folder separator, no "..".
bool plain_file_name(std::string_view name) {
    // Example: "a.agg" passes; "sub/a.agg", "sub\\a.agg", "..a" and the empty name fail.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// `readable` reports whether the search itself succeeded, which an empty list alone cannot tell
// apart from a folder with no value sets.
std::vector<std::string> value_set_files(const std::string& folder, bool& readable) {
    std::vector<std::string> paths;
    readable = platform::find_files(platform::native_path(folder), value_set_pattern, paths);
    return paths;
}

// Each function reads a value-set or aggregation file as one side_ini:
// once, however many keys it looks up.

// The domains of a value-set file, up to the first missing key.
std::vector<std::string> domains_of(const platform::side_ini& file) {
    std::vector<std::string> out;
    // Keys 1, 2, 4 yield only the first two domains: a gap ends the list.
    for (int n = 1;; ++n) {
        std::optional<std::string> d = file.find("Domain", key_of(n), vs_limit);
        if (!d) break;
        out.push_back(std::move(*d));
    }
    return out;
}

// A file counts as named when [Descr] Name reads non-empty.
bool has_name(const platform::side_ini& file) { return !file.get("Descr", "Name", "", vs_limit).empty(); }

// Used so that a failed read leaves no value with a partial text.
void clear_codes(zt_variable& variable) {
    for (auto& value : variable.values) value.code.reset();
}

// The key of every code of Valuecode, read once: the first key of each
// code, and whether the continuation row comes after them.
struct code_keys {
    // Maps each code to its key; emplace keeps the first key when a code repeats.
    std::unordered_map<std::string, int> first;
    int continuation_at = 0;  // 0: none
};

// Stops at the first missing key or at the continuation row; codes after that row live only in the
// line files.
code_keys read_code_keys(const platform::side_ini& file) {
    code_keys keys;
    for (int k = 1;; ++k) {
        std::optional<std::string> v = file.find("Valuecode", key_of(k), vs_limit);
        if (!v) break;
        if (k == continuation_key && *v == continuation) {
            keys.continuation_at = k;
            break;
        }
        keys.first.emplace(std::move(*v), k);
    }
    return keys;
}

// Reads one line whole (however long), without its line end, cut to what
// a line holds; false at the end of the file.
bool read_line(platform::stream& in, std::string& line) {
    // Characters beyond 256 are consumed but dropped, so the next call starts at the next line; a
    // last line without a newline still returns true, and only an immediate end of file returns
    // false.
    line.clear();
    int c = in.get();
    if (c == platform::end_of_file) return false;
    while (c != platform::end_of_file && c != '\n') {
        if (line.size() < text_limit - 1) line.push_back(static_cast<char>(c));
        c = in.get();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A position indexes table.variables; a negative one or one past the end never touches the table.
bool entry_fits(const zt_table& table, const agg_entry& e) {
    return e.position >= 0 && static_cast<std::size_t>(e.position) < table.variables.size();
}

// Puts the source back into its slot, replacing the group variable, and empties e.source; without
// a link or a valid position nothing moves.
void unlink(zt_table& table, agg_entry& e) {
    if (!e.linked || !entry_fits(table, e)) return;
    table.variables[static_cast<std::size_t>(e.position)] = std::move(e.source);
    e.source = zt_variable{};
    e.linked = false;
}

// The source variable of an entry, wherever it stands now.
zt_variable& source_of(zt_table& table, agg_entry& e) {
    // While linked, the slot holds the temporary group variable and the original waits in
    // e.source.
    return e.linked ? e.source : table.variables[static_cast<std::size_t>(e.position)];
}

// Works on entry registry.count, which agg_set_entry filled. With a name, the source is marked and
// def renamed without linking; without one, the group variable takes the source's slot. The result
// is valueset_ok or the first failing code.
int register_entry(zt_table& table, agg_registry& registry, const std::optional<std::string>& name) {
    const std::size_t i = static_cast<std::size_t>(registry.count);
    agg_entry& e = registry.entries[i];
    if (!entry_fits(table, e)) return valueset_unfinished;
    // True when earlier entry j's temporary variable is named `text`.
    auto temporary_named = [&](std::size_t j, const std::string& text) {
        const agg_entry& earlier = registry.entries[j];
        if (!earlier.linked || !entry_fits(table, earlier)) return false;
        const zt_variable& t = table.variables[static_cast<std::size_t>(earlier.position)];
        return t.name.has_value() && *t.name == text;
    };
    if (name) {
        for (std::size_t j = 0; j < i; ++j) {
            if (temporary_named(j, *name)) return valueset_name_used;
        }
        // previous_name keeps the name from before the rename, and the source is marked with it.
        zt_variable& source = source_of(table, e);
        source.aggregation_name = e.def.name;
        e.def.previous_name = e.def.name;
        e.def.name = *name;
    } else {
        // Without a name the aggregated variable would be written as a
        // nameless STUB entry that no table file can hold.
        if (e.def.name.empty()) return valueset_unnamed_aggregation;
        if (!e.linked) {
            e.source = std::move(table.variables[static_cast<std::size_t>(e.position)]);
            table.variables[static_cast<std::size_t>(e.position)] = group_variable(e.def);
            e.linked = true;
        }
        const std::string original = e.def.name;
        for (std::size_t j = 0; j < i; ++j) {
            if (temporary_named(j, original)) {
                // Example: def "Age" and entry 0's temporary also named "Age" give "Age_1"; the
                // loop tests the original name each time, so when several earlier entries match,
                // the last one's number wins.
                e.def.name = original + "_" + std::to_string(j + 1);
                e.source.aggregation_name = original;
                e.def.previous_name = original;
            }
        }
    }
    zt_variable& source = source_of(table, e);
    // Keeps an aggregation name set above; otherwise the (possibly renamed) def name marks the
    // source.
    if (!source.aggregation_name) source.aggregation_name = e.def.name;
    // An empty Map leaves the source's map as it was.
    if (!e.def.map.empty()) source.map = e.def.map;
    return valueset_ok;
}

// Builds the record from the selection, with `positions` giving the chain position of each spec,
// then hands every linked entry's definition to its spec. On every path all entries end unlinked
// and the registry empty; an entry without a chosen group drops the whole record.
int finish(operations_state& ops, agg_registry& registry) {
    zt_table& table = *ops.current_table;
    std::vector<int> positions;
    const int built = op_from_selection(ops, ops.selection, ops.selection.variable_count, &positions);
    auto undo_all = [&] {
        for (auto& e : registry.entries) unlink(table, e);
    };
    if (built == 0 || !ops.current_op) {
        ops.current_op.reset();
        undo_all();
        return valueset_unfinished;
    }
    op_record& op = *ops.current_op;
    int result = valueset_ok;
    for (int i = 0; i < registry.count && static_cast<std::size_t>(i) < registry.entries.size(); ++i) {
        agg_entry& e = registry.entries[static_cast<std::size_t>(i)];
        if (!e.linked || !entry_fits(table, e)) continue;
        // An entry never renamed gets its own name as previous_name.
        if (e.def.previous_name.empty()) e.def.previous_name = e.def.name;
        // The temporary variables may share a name: the spec is found by the
        // chain position it was built from.
        auto at = std::find(positions.begin(), positions.end(), e.position);
        if (at == positions.end()) {
            // No group of this aggregation is chosen.
            result = valueset_unfinished;
            continue;
        }
        // positions runs parallel to op.specs, so the index of the entry's position picks its
        // spec.
        var_spec& spec = op.specs[static_cast<std::size_t>(at - positions.begin())];
        const std::vector<int>& marks = ops.selection.marks[static_cast<std::size_t>(e.position)];
        std::vector<aggreg_group> kept;
        for (std::size_t g = 0; g < e.def.groups.size(); ++g) {
            // Example: three groups with marks {1,0,1} keep groups 0 and 2; groups past the end of
            // marks are dropped.
            if (g < marks.size() && marks[g] != 0) kept.push_back(std::move(e.def.groups[g]));
        }
        e.def.groups = std::move(kept);
        // The spec names the original variable, not the temporary one, and the moved definition
        // leaves e.def empty before unlink restores the source.
        spec.name = e.source.name;
        spec.values.clear();
        spec.aggreg = std::move(e.def);
        unlink(table, e);
    }
    // Also restores entries that were skipped above or lie beyond count.
    undo_all();
    registry.entries.clear();
    registry.count = 0;
    if (result != valueset_ok) ops.current_op.reset();
    return result;
}

}  // namespace

// Each thread gets its own state, created on first use.
valueset_state& valueset_globals() {
    thread_local valueset_state state;
    return state;
}

const char* valueset_message(int code) {
    switch (code) {
        case valueset_ok: return "done";
        case valueset_name_used: return "an earlier aggregated variable already has this name";
        case valueset_unnamed_aggregation: return "the aggregation file names no aggregation ([Aggreg] Name)";
        case valueset_unfinished:
            return "the aggregation cannot be finished: no record, more than 16 aggregations, or no group chosen";
        case valueset_no_folder: return "the value-set folder cannot be searched";
        case valueset_unnamed_file: return "a value-set file without Descr Name was skipped";
        case valueset_bad_agg_name: return "an aggregation file name that leaves the value-set folder was refused";
        case valueset_no_type: return "a value-set file lacks Descr Type";
        default: return "unknown code";
    }
}

// Reads the aggregation file once: each group code under [Aggreg] 1, 2, … has its text under
// [Aggtext] with the same key and its members in a section named by the code itself, keys 1, 2, …;
// an empty value ends each list.
aggreg_def sumreg_struct(const std::string& path) {
    const platform::side_ini file(path);
    aggreg_def def;
    def.valueset = file.get("Aggreg", "Valueset", "", agg_limit);
    def.name = file.get("Aggreg", "Name", "", agg_limit);
    def.map = file.get("Aggreg", "Map", "", agg_limit);
    for (int n = 1;; ++n) {
        std::string code = file.get("Aggreg", key_of(n), "", agg_limit);
        if (code.empty()) break;
        aggreg_group group;
        group.text = file.get("Aggtext", key_of(n), "", agg_limit);
        for (int m = 1;; ++m) {
            std::string member = file.get(code, key_of(m), "", agg_limit);
            if (member.empty()) break;
            group.members.push_back(std::move(member));
        }
        group.code = std::move(code);
        def.groups.push_back(std::move(group));
    }
    return def;
}

// Resets and fills the slot at count, growing entries to reach it; the capacity check keeps count
// below agg_registry_capacity, and count itself is not changed here.
int agg_set_entry(agg_registry& registry, int position, aggreg_def def) {
    if (registry.count < 0 || registry.count >= agg_registry_capacity) return valueset_unfinished;
    const std::size_t i = static_cast<std::size_t>(registry.count);
    if (registry.entries.size() <= i) registry.entries.resize(i + 1);
    agg_entry& e = registry.entries[i];
    e = agg_entry{};
    e.position = position;
    e.def = std::move(def);
    return valueset_ok;
}

// Phase 1 finishes the record; otherwise kind 0 registers the entry at count, kind 2 drops one
// entry and any other kind drops all of them. Lack of memory yields valueset_unfinished.
int sumreg_adm(operations_state& ops, agg_registry& registry, int phase, int kind,
               const std::optional<std::string>& name) {
    if (!ops.current_table) return valueset_unfinished;
    zt_table& table = *ops.current_table;
    try {
        if (phase == 1) return finish(ops, registry);
        if (kind == 0) {
            if (registry.count < 0 || static_cast<std::size_t>(registry.count) >= registry.entries.size()) {
                return valueset_unfinished;
            }
            return register_entry(table, registry, name);
        }
        if (kind == 2) {
            // The entry being registered, or the last one counted.
            std::size_t i = static_cast<std::size_t>(std::max(registry.count, 0));
            if (i >= registry.entries.size() || !registry.entries[i].linked) {
                if (i == 0) return valueset_ok;
                --i;
            }
            if (i < registry.entries.size()) {
                unlink(table, registry.entries[i]);
                registry.entries.resize(i);
                registry.count = std::min(registry.count, static_cast<int>(i));
            }
            return valueset_ok;
        }
        for (auto& e : registry.entries) unlink(table, e);
        registry.entries.clear();
        registry.count = 0;
        return valueset_ok;
    } catch (const std::bad_alloc&) {
        return valueset_unfinished;
    }
}

// One entry per domain of each named value-set file, each carrying that file's aggregations.
// `code` keeps the first soft problem, while an unsearchable folder or a missing type ends the
// read with an empty registry.
std::vector<varreg_entry> varreg_struct(const std::string& folder, int& code) {
    code = valueset_ok;
    // Only the first soft problem is kept; the hard failures below overwrite it.
    auto note = [&code](int c) {
        if (code == valueset_ok) code = c;
    };
    bool readable = false;
    const std::vector<std::string> files = value_set_files(folder, readable);
    if (!readable) {
        code = valueset_no_folder;
        return {};
    }
    std::vector<varreg_entry> registry;
    for (const auto& path : files) {
        const platform::side_ini file(path);
        const std::string name = file.get("Descr", "Name", "", vs_limit);
        if (name.empty()) {
            note(valueset_unnamed_file);
            continue;
        }
        const std::string type = file.get("Descr", "Type", "", vs_limit);
        const std::vector<std::string> domains = domains_of(file);
        // A file without domains is skipped before the type check, so a missing type fails the
        // read only for files that do have domains.
        if (domains.empty()) continue;
        if (type.empty()) {
            code = valueset_no_type;
            return {};
        }
        std::vector<varreg_agg> aggregations;
        for (int m = 1;; ++m) {
            std::optional<std::string> agg_file = file.find("Aggreg", key_of(m), vs_limit);
            if (!agg_file) break;
            if (!plain_file_name(*agg_file)) {
                note(valueset_bad_agg_name);
                continue;
            }
            const std::string agg_path = in_folder(folder, *agg_file);
            // The aggregation file is read only for its name; one whose [Aggreg] Name reads empty
            // is left out.
            std::string agg_name = platform::side_ini(agg_path).get("Aggreg", "Name", "", agg_limit);
            if (!agg_name.empty()) aggregations.push_back({std::move(agg_name), agg_path});
        }
        for (const auto& domain : domains) {
            varreg_entry e;
            e.name = name;
            // Only the first character of the type is kept; the check above makes it non-empty.
            e.type = type.front();
            e.domain = domain;
            e.path = path;
            e.aggregations = aggregations;
            registry.push_back(std::move(e));
        }
    }
    return registry;
}

namespace {

// The value-set file at path and its paired line files that exist.
void add_valueset_file(std::vector<std::string>& files, const std::string& path) {
    // Example: "a.vs" adds "a.vsc" and "a.vsn" after it when they exist.
    files.push_back(path);
    for (const char* suffix : {"c", "n"}) {
        if (platform::file_exists(path + suffix)) files.push_back(path + suffix);
    }
}

// The path of a value-set file as read_valuetext takes `file`.
std::string valueset_path(const std::string& file, const std::string& folder) {
    // A name holding either separator is taken as a path as it stands; a bare name is looked for
    // in the folder.
    const bool is_path = file.find('\\') != std::string::npos || file.find('/') != std::string::npos;
    return is_path ? platform::native_path(file) : in_folder(folder, file);
}

}  // namespace

// An empty file name gives an empty list.
std::vector<std::string> valueset_files(const std::string& file, const std::string& folder) {
    std::vector<std::string> files;
    if (!file.empty()) add_valueset_file(files, valueset_path(file, folder));
    return files;
}

std::vector<std::string> valueset_folder_files(const std::string& folder) {
    bool readable = false;
    std::vector<std::string> files;
    for (const auto& path : value_set_files(folder, readable)) {
        add_valueset_file(files, path);
        const platform::side_ini file(path);
        for (int m = 1;; ++m) {
            std::optional<std::string> agg_file = file.find("Aggreg", key_of(m), vs_limit);
            if (!agg_file) break;
            // Aggregation files that would leave the folder, or that do not exist, are left out.
            if (plain_file_name(*agg_file) && platform::file_exists(in_folder(folder, *agg_file))) {
                files.push_back(in_folder(folder, *agg_file));
            }
        }
    }
    return files;
}

// Uses the first named value-set file, in search order, whose domain matches after case folding; 0
// when none does, otherwise read_valuetext's result.
int fetch_valuetext(zt_variable& variable, const std::string& folder) {
    bool readable = false;
    for (const auto& path : value_set_files(folder, readable)) {
        const platform::side_ini file(path);
        if (!has_name(file)) continue;
        for (const auto& domain : domains_of(file)) {
            if (equal_folded(domain, variable.domain)) return read_valuetext(variable, path, folder);
        }
    }
    return 0;
}

// A value's text is looked up among the codes and the Valuetext under the same key becomes its
// code. Example: Valuecode 3="M" and Valuetext 3="Male" give value "M" the code "Male". Any
// failure clears every code and returns 0; a variable without values returns 1.
int read_valuetext(zt_variable& variable, const std::string& file, const std::string& folder) {
    if (variable.values.empty()) return 1;
    const std::string path = valueset_path(file, folder);
    const platform::side_ini valueset(path);
    const code_keys keys = read_code_keys(valueset);
    bool ok = true;
    for (auto& value : variable.values) {
        auto found = keys.first.find(value.text);
        if (found == keys.first.end()) {
            if (keys.continuation_at != 0) {
                // The line files then serve the whole variable, starting again from its first
                // value.
                ok = fetch_valuetext2(path, variable) == 1;
                break;
            }
            ok = false;
            break;
        }
        std::string text = valueset.get("Valuetext", key_of(found->second), "", text_limit);
        // An empty text counts as missing.
        if (text.empty()) {
            ok = false;
            break;
        }
        value.code = std::move(text);
    }
    if (!ok) {
        clear_codes(variable);
        return 0;
    }
    return 1;
}

int fetch_valuetext2(const std::string& path, zt_variable& variable) {
    // Both files close with their streams on every return.
    platform::stream_ptr codes = platform::stream::open(path + "c", "r");
    platform::stream_ptr texts = platform::stream::open(path + "n", "r");
    if (!codes || !texts) return 0;
    std::string code, text;
    auto next = [&] {
        const bool a = read_line(*codes, code);
        const bool b = read_line(*texts, text);
        // Both files are always read, so they stay aligned even when one ends first.
        return a && b;
    };
    bool have = next();
    for (auto& value : variable.values) {
        while (true) {
            if (!have) return 0;
            if (code == value.text) break;
            have = next();
        }
        value.code = text;
        have = next();
    }
    return 1;
}

// Gives the key of the first Valuecode equal to `code`, or "****" when the scan reaches the
// continuation row first; 0 when a missing key comes first.
int valuecode_key(const std::string& path, std::string_view code, std::string& key) {
    const platform::side_ini valueset(path);
    for (int k = 1;; ++k) {
        std::optional<std::string> v = valueset.find("Valuecode", key_of(k), vs_limit);
        if (!v) return 0;
        if (k == continuation_key && *v == continuation) {
            key = continuation;
            return 1;
        }
        if (*v == code) {
            key = key_of(k);
            return 1;
        }
    }
}

// Counts the entries whose domain matches after folding; `path` ends as the last match's path, so
// with two matches n is 2 and path is the second one's.
int count_domain_sets(std::string_view domain, const std::vector<varreg_entry>& registry, std::string& path) {
    int n = 0;
    for (const auto& e : registry) {
        if (!equal_folded(e.domain, domain)) continue;
        ++n;
        path = e.path;
    }
    return n;
}

// Returns 1 after stopping at a domain with several value sets, filling `domain` for the caller,
// who then calls again with step 5 and the chosen `vsfile`. It returns 0 once every spec is done
// and the texts are applied.
int valueset_texts(zt_table& table, const op_record& op, int step, std::string& vsfile, std::string& domain,
                   int digit, valueset_state& state) {
    valueset_walk& walk = state.walk;
    std::size_t start = 0;
    bool go_on = true;
    if (step == 5 && walk.saved) {
        // The caller chose the value set of the domain the walk stopped at.
        if (walk.variable >= 0 && static_cast<std::size_t>(walk.variable) < table.variables.size()) {
            // A failed read of the chosen file ends the walk, but the texts read so far are still
            // applied.
            go_on = read_valuetext(table.variables[static_cast<std::size_t>(walk.variable)], vsfile, state.folder) == 1;
        }
        start = walk.spec + 1;
    } else {
        // A resume without a stopped walk is a start.
        vsfile.clear();
        int code = valueset_ok;
        walk = valueset_walk{};
        // The registry is read afresh at each start, and its code is not used.
        walk.registry = varreg_struct(state.folder, code);
    }
    for (std::size_t s = start; go_on && s < op.specs.size(); ++s) {
        const int at = find_variable(table, op.specs[s].name);
        if (at == no_index) continue;
        zt_variable& v = table.variables[static_cast<std::size_t>(at)];
        // A variable with any text already present is skipped.
        if (std::any_of(v.values.begin(), v.values.end(), [](const zt_value& x) { return x.code.has_value(); })) continue;
        std::string path;
        if (!v.domain.empty()) {
            for (const auto& e : walk.registry) {
                for (const auto& a : e.aggregations) {
                    // The first aggregation whose name matches the variable's aggregation name or
                    // its own name supplies a path.
                    if (path.empty() && ((v.aggregation_name && a.name == *v.aggregation_name) || (v.name && a.name == *v.name))) {
                        path = a.path;
                    }
                }
            }
            std::string last;
            const int n = count_domain_sets(v.domain, walk.registry, last);
            if (n > 1) {
                walk.saved = true;
                walk.spec = s;
                walk.variable = at;
                domain = v.domain;
                return 1;
            }
            // A single value set of the domain takes the place of an aggregation path.
            if (n == 1) path = last;
        }
        if (path.empty()) continue;
        go_on = read_valuetext(v, path, state.folder) == 1;
    }
    walk = valueset_walk{};
    apply_valueset_texts(table, op, digit, state.folder);
    return 0;
}

// The variable of each spec without explicit values gets its value texts and codes swapped. If the
// first value has no code, texts are first fetched by domain, and the variable is skipped when
// that fails. prestext and keys_mode are then updated.
void apply_valueset_texts(zt_table& table, const op_record& op, int digit, const std::string& folder) {
    std::size_t from = 0;
    for (const auto& spec : op.specs) {
        // The specs follow the chain: the search goes on from the last find.
        std::size_t at = from;
        while (at < table.variables.size() && table.variables[at].name != spec.name) ++at;
        if (at == table.variables.size()) continue;
        // from is not moved past the match, so two specs with the same name reach the same
        // variable.
        from = at;
        if (!spec.values.empty()) continue;
        zt_variable& v = table.variables[at];
        bool fetched = false;
        if (!v.values.empty() && !v.values.front().code) {
            if (v.domain.empty() || fetch_valuetext(v, folder) == 0) continue;
            fetched = true;
        }
        // The texts are gathered before any swap. A code equal to an existing text stays
        // unswapped, so values "1" and "2" with codes "2" and "Two" leave "1" as it is and turn
        // "2" into "Two".
        std::unordered_set<std::string> texts;
        for (const auto& value : v.values) texts.insert(value.text);
        const bool contents = is_contents_variable(table, v.name);
        for (auto& value : v.values) {
            if (!value.code || texts.count(*value.code)) continue;
            if (contents) rename_contents_value(table, v.name, value.text, *value.code);
            std::swap(value.text, *value.code);
        }
        // 0 always becomes 1. When the texts were already present, 1 becomes 0, 3 becomes 1, and 2
        // becomes 0 for digit 2 or 1 for digit 1; every other case stays.
        if (v.prestext == 0) {
            v.prestext = 1;
        } else if (!fetched) {
            if (v.prestext == 1) {
                v.prestext = 0;
            } else if (v.prestext == 3) {
                v.prestext = 1;
            } else if (v.prestext == 2 && (digit == 1 || digit == 2)) {
                v.prestext = digit == 2 ? 0 : 1;
            }
        }
        // 1 and 2 trade places on each call; other values stay.
        if (v.keys_mode == 1) {
            v.keys_mode = 2;
        } else if (v.keys_mode == 2) {
            v.keys_mode = 1;
        }
    }
}

// Works byte by byte, so multibyte sequences are never treated as one character: 'Q' (81) becomes
// 'q' (113), the listed high bytes move by the offsets shown and every other byte stays.
void fold_lower(std::string& text) {
    for (char& ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        unsigned char lower = c;
        if (c >= 'A' && c <= 'Z') {
            lower = static_cast<unsigned char>(c + 32);
        } else if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
            lower = static_cast<unsigned char>(c + 32);
        } else if (c == 0x8A || c == 0x8C || c == 0x8E) {
            lower = static_cast<unsigned char>(c + 16);
        } else if (c == 0x9F) {
            lower = 0xFF;
        }
        ch = static_cast<char>(lower);
    }
}

bool equal_folded(std::string_view a, std::string_view b) {
    // Folding keeps the length, so texts of different sizes can never match.
    if (a.size() != b.size()) return false;
    std::string x(a), y(b);
    fold_lower(x);
    fold_lower(y);
    return x == y;
}

int count_decimals(std::string_view text) {
    const std::size_t dot = text.find('.');
    // Counts the characters after the first dot: "3.140" gives 3, "12" and "5." give 0, and
    // "1.2.3" gives 3.
    return dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}
