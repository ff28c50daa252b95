#include "batch/selvalues.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "batch/codes.h"
#include "core/codes.h"
#include "core/format/titles.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "operations/engine.h"
#include "operations/opexports.h"
#include "operations/oprecord.h"
#include "operations/valuesets.h"
#include "platform/c_text.h"
#include "platform/file_failure.h"

namespace {

// What the exports answer besides the selection checks: the shared codes,
// and for a result that cannot be built 1 (selvalues) or 92 (aggvalues).
constexpr int file_error = code::file_error;
constexpr int no_memory = code::no_memory;
constexpr int select_failed = 1;
constexpr int aggregate_failed = 92;
// The language code is held in 4 bytes.
constexpr std::size_t lang_limit = 3;
constexpr int title_width = 72;

// Empties the operations' state on every return: no table, record or source
// is left behind for the next call.
struct operations_scope {
    operations_state& ops;
    explicit operations_scope(operations_state& o) : ops(o) {}
    ~operations_scope() {
        ops.current_op.reset();
        ops.current_table.reset();
        ops.previous_table.reset();
        ops.selection = {};
    }
    operations_scope(const operations_scope&) = delete;
    operations_scope& operator=(const operations_scope&) = delete;
};

// Opens the input and reads its header into the operations' current table;
// the input stays open for the engine. 0, 400, or the reader's code.
int read_source(const std::string& in, const std::string& out, const std::string& lang, int keepdescr,
                platform::stream_ptr& input, operations_state& ops) {
    if (lang.size() > lang_limit) return batch_code::language_too_long;
    if (!lang.empty()) core_globals().lang_suffix = lang;
    if (in.empty() || out.empty() || platform::same_file(in, out)) return file_error;
    auto table = std::make_unique<zt_table>(new_table());
    if (int code = open_and_read_header(in, input, *table); code != 0) return code;
    if (table->description_default == 0 && keepdescr == 0) table->description.clear();
    if (table->variables.size() > static_cast<std::size_t>(selection_capacity)) {
        return batch_code::too_many_variables;
    }
    ops.current_table = std::move(table);
    return 0;
}

// One zeroed mark array per variable of the chain.
void set_up_marks(const zt_table& table, selection_state& selection) {
    selection = {};
    selection.variable_count = static_cast<int>(table.variables.size());
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        selection.marks[v].assign(table.variables[v].values.size(), 0);
    }
}

// Marks the string of one position. A position past the table's variables
// has nothing to mark: a string that chooses anything there is refused.
int mark_position(selection_state& selection, std::size_t position, const std::string& text) {
    if (static_cast<int>(position) < selection.variable_count) {
        return mark_selection(text, selection.marks[position]);
    }
    std::vector<int> none;
    return mark_selection(text, none);
}

bool anything_marked(const selection_state& selection) {
    for (int v = 0; v < selection.variable_count; ++v) {
        const auto& marks = selection.marks[static_cast<std::size_t>(v)];
        if (std::find(marks.begin(), marks.end(), 1) != marks.end()) return true;
    }
    return false;
}

// Gives the result its title and writes it to out as the operations write
// theirs. Nothing is created before the result exists, and the output
// takes its name only once it is whole. 0, 400, 94 (a text of the result,
// from an aggregation file, holds a double quote), 722 (one is longer than
// a table file holds), or the data writer's code.
int write_result(zt_table& result, const std::string& out, const std::string& title_words, int secrecy) {
    make_title(result, title_width, title_words);
    const int code = write_table_file(result, out, secrecy);
    return code == opexport_too_long ? batch_code::value_too_long : code;
}

static_assert(valueset_unnamed_aggregation == batch_code::aggregation_without_name);

// The engine's table for the current record and table; null when it builds
// none. The callers answer with their own code, whatever the reason, but
// for a damaged DATA block (the loader's code for it: a block short of its
// last cell, a NUL byte in a cell, a cell that is no finite number) and an
// aggregation without a name.
std::unique_ptr<zt_table> build_result(operations_state& ops, platform::stream& input, int& refused,
                                       int own_code) {
    int code = engine_ok;
    std::unique_ptr<zt_table> result = transform_table(*ops.current_table, *ops.current_op, &input, code);
    refused = damaged_block(code)                  ? code
              : code == engine_unnamed_aggregation ? batch_code::aggregation_without_name
                                                   : own_code;
    return result;
}

// Frees the record, the input and the source before the result is written,
// so that only the result is held while it is.
template <class Args>
int release_and_write(operations_state& ops, platform::stream_ptr& input, zt_table& result, const Args& args) {
    ops.current_op.reset();
    input.reset();
    ops.current_table.reset();
    return write_result(result, args.out, args.title_words, args.secrecy);
}

}  // namespace

int swap_text_code(zt_table& table, int variable) {
    zt_variable& v = table.variables[static_cast<std::size_t>(variable)];
    for (zt_value& value : v.values) {
        if (!value.code) continue;
        std::swap(value.text, *value.code);
    }
    v.prestext = v.prestext == 0 ? 1 : 0;
    return 0;
}

int select_values(const selvalues_args& args) {
    try {
        operations_state& ops = operations_globals();
        operations_scope scope(ops);
        platform::stream_ptr input;
        if (int code = read_source(args.in, args.out, args.lang, args.keepdescr, input, ops); code != 0) return code;

        set_up_marks(*ops.current_table, ops.selection);
        ops.op_code = op_whole_table;
        for (std::size_t p = 0; p < args.selections.size(); ++p) {
            const auto& text = args.selections[p];
            // An aggregation string chooses nothing here: only aggvalues
            // groups values.
            if (!text || (!text->empty() && (*text)[0] == 'A')) continue;
            if (int code = mark_position(ops.selection, p, *text); code != 0) return code;
        }
        if (!anything_marked(ops.selection)) return batch_code::nothing_selected;
        if (!op_from_selection(ops.selection, ops.selection.variable_count)) return no_memory;

        int refused = 0;
        std::unique_ptr<zt_table> result = build_result(ops, *input, refused, select_failed);
        if (!result) return refused;
        return release_and_write(ops, input, *result, args);
    } catch (const std::bad_alloc&) {
        return no_memory;
    }
}

namespace {

// Leaves the aggregation registry empty on every return; the value-set
// folder stays for the steps that follow.
struct registry_scope {
    agg_registry& registry;
    explicit registry_scope(agg_registry& r) : registry(r) { registry = {}; }
    ~registry_scope() { registry = {}; }
    registry_scope(const registry_scope&) = delete;
    registry_scope& operator=(const registry_scope&) = delete;
};

// The last variable of the chain with a MAP, or no_index.
int last_map_variable(const zt_table& table) {
    for (std::size_t v = table.variables.size(); v-- > 0;) {
        if (!table.variables[v].map.empty()) return static_cast<int>(v);
    }
    return no_index;
}

// An aggregation string: "A;", the aggregation file, ";" and the numbers of
// the chosen groups.
struct aggregation_choice {
    std::string path;
    std::string groups;
};

aggregation_choice split_aggregation(const std::string& text) {
    aggregation_choice choice;
    const std::size_t start = std::min<std::size_t>(2, text.size());
    const std::size_t end = text.find(';', start);
    choice.path = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos) choice.groups = text.substr(end + 1);
    return choice;
}

// Registers the variable at `position` as aggregated by the file of the
// string and marks the chosen groups against the temporary variable that
// now stands in its place. 0 or the code that ends the call.
int register_aggregation(operations_state& ops, agg_registry& registry, std::size_t position,
                         const std::string& text, const std::string& out) {
    const aggregation_choice choice = split_aggregation(text);
    if (static_cast<int>(position) >= ops.selection.variable_count) return batch_code::selection_outside_values;
    // A file that cannot be read (missing, a folder, not the user's to
    // read) is one that cannot be opened, not one that names nothing.
    if (!platform::stream::open(choice.path, "rb")) {
        platform::note_file_failure(platform::file_role::aggregation_file, choice.path, errno);
        return file_error;
    }
    // Writing over the aggregation file would destroy it.
    if (platform::same_file(choice.path, out)) return file_error;
    zt_table& table = *ops.current_table;
    const int v = static_cast<int>(position);
    // Members are matched against the texts the user sees.
    zt_variable& variable = table.variables[position];
    if (variable.prestext != 0 && has_codes(variable)) swap_text_code(table, v);
    aggreg_def def = sumreg_struct(choice.path);
    def.type = 'V';
    if (agg_set_entry(registry, v, std::move(def)) != valueset_ok) return aggregate_failed;
    const int registered = sumreg_adm(ops, registry, 0, 0, std::nullopt);
    if (registered == valueset_unnamed_aggregation) return registered;
    if (registered != valueset_ok) return aggregate_failed;
    ++registry.count;
    std::vector<int>& marks = ops.selection.marks[position];
    marks.assign(table.variables[position].values.size(), 0);
    return mark_selection(choice.groups, marks);
}

}  // namespace

std::vector<std::string> aggregation_files(const value_selections& selections) {
    std::vector<std::string> files;
    for (const auto& text : selections) {
        if (text && !text->empty() && (*text)[0] == 'A') files.push_back(split_aggregation(*text).path);
    }
    return files;
}

int aggregate_values(const aggvalues_args& args) {
    try {
        operations_state& ops = operations_globals();
        valueset_state& sets = valueset_globals();
        operations_scope scope(ops);
        registry_scope registry_guard(sets.registry);
        agg_registry& registry = sets.registry;
        sets.folder = args.classcat;
        platform::stream_ptr input;
        if (int code = read_source(args.in, args.out, args.lang, args.keepdescr, input, ops); code != 0) return code;

        set_up_marks(*ops.current_table, ops.selection);
        // This call's own code: an earlier operation's must not reach the
        // record builders.
        ops.op_code = op_whole_table;
        const int map_variable = last_map_variable(*ops.current_table);
        if (map_variable != no_index) {
            registry.map = ops.current_table->variables[static_cast<std::size_t>(map_variable)].map;
        }
        for (std::size_t p = 0; p < args.selections.size(); ++p) {
            const auto& text = args.selections[p];
            if (!text) continue;
            const bool aggregated = !text->empty() && (*text)[0] == 'A';
            const int code = aggregated ? register_aggregation(ops, registry, p, *text, args.out)
                                        : mark_position(ops.selection, p, *text);
            if (code != 0) return code;
        }
        if (!anything_marked(ops.selection)) return batch_code::nothing_selected;
        if (sumreg_adm(ops, registry, 1, 0, std::nullopt) != valueset_ok || !ops.current_op) return aggregate_failed;
        ops.selection = {};
        // An aggregation file's Map replaces the MAP of the variable it
        // aggregates.
        if (map_variable != no_index) {
            registry.map = ops.current_table->variables[static_cast<std::size_t>(map_variable)].map;
        }

        int refused = 0;
        std::unique_ptr<zt_table> result = build_result(ops, *input, refused, aggregate_failed);
        if (!result) return refused;
        const std::string map = registry.map;
        registry = {};

        // The MAP goes back to the variable it came from, found by its name
        // in the result (an aggregated variable by its new name).
        if (map_variable != no_index) {
            const zt_variable& source = ops.current_table->variables[static_cast<std::size_t>(map_variable)];
            const int target = find_variable(*result, source.name);
            if (target != no_index) result->variables[static_cast<std::size_t>(target)].map = map;
        }
        return release_and_write(ops, input, *result, args);
    } catch (const std::bad_alloc&) {
        return no_memory;
    }
}

namespace {

value_selections selections_of(std::initializer_list<const char*> texts) {
    value_selections selections;
    std::size_t p = 0;
    for (const char* text : texts) {
        if (text != nullptr) selections[p] = text;
        ++p;
    }
    return selections;
}

// The arguments both exports share, from their C form.
template <class Args>
void fill_args(Args& args, const char* in, const char* out, const char* title_words,
               std::initializer_list<const char*> selections, int secrecy, const char* lang, int keepdescr) {
    args.in = c_text(in);
    args.out = c_text(out);
    args.title_words = c_text(title_words);
    args.selections = selections_of(selections);
    args.secrecy = secrecy;
    args.lang = c_text(lang);
    args.keepdescr = keepdescr;
}

}  // namespace

extern "C" int selvalues(const char* in, const char* out, const char* title_words, const char* sel1,
                         const char* sel2, const char* sel3, const char* sel4, const char* sel5,
                         const char* sel6, const char* sel7, const char* sel8, const char* sel9,
                         const char* sel10, const char* sel11, const char* sel12, const char* sel13,
                         const char* sel14, const char* sel15, const char* sel16, int secrecy, const char* lang,
                         int keepdescr) {
    return c_guarded(no_memory, no_memory, [&] {
        selvalues_args args;
        fill_args(args, in, out, title_words,
                  {sel1, sel2, sel3, sel4, sel5, sel6, sel7, sel8, sel9, sel10, sel11, sel12, sel13, sel14, sel15, sel16},
                  secrecy, lang, keepdescr);
        return select_values(args);
    });
}

extern "C" int aggvalues(const char* in, const char* out, const char* title_words, const char* classcat,
                         const char* sel1, const char* sel2, const char* sel3, const char* sel4,
                         const char* sel5, const char* sel6, const char* sel7, const char* sel8,
                         const char* sel9, const char* sel10, const char* sel11, const char* sel12,
                         const char* sel13, const char* sel14, const char* sel15, const char* sel16,
                         int secrecy, const char* lang, int keepdescr) {
    return c_guarded(no_memory, no_memory, [&] {
        aggvalues_args args;
        fill_args(args, in, out, title_words,
                  {sel1, sel2, sel3, sel4, sel5, sel6, sel7, sel8, sel9, sel10, sel11, sel12, sel13, sel14, sel15, sel16},
                  secrecy, lang, keepdescr);
        args.classcat = c_text(classcat);
        return aggregate_values(args);
    });
}

