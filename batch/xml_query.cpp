#include "batch/xml_query.h"
#include "core/codes.h"

#include <algorithm>
#include <new>
#include <span>

#include "batch/codes.h"
#include "batch/edits.h"
#include "batch/ini_query.h"
#include "batch/selvalues.h"
#include "batch/status.h"
#include "batch/timesplit.h"
#include "batch/xml_tags.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"
#include "platform/paths.h"
#include "core/op_types.h"
#include "core/reader/reader.h"
#include "core/state.h"

namespace {

constexpr int file_error = code::file_error;
// The chgtexts name list is held in a buffer of this size.
constexpr std::size_t chgtexts_names_size = 5000;
// Bounds of the step head, as the INI form has them.
constexpr std::size_t function_size = 100;
constexpr std::size_t path_size = 1000;
constexpr std::size_t language_size = 3;

// --- Header -----------------------------------------------------------------

// True for a tag that opens a step whose number (the digits after
// step=") is larger than a step number can be: the file is damaged.
bool step_number_overflows(const xml_tags& tags) {
    constexpr std::string_view open = "<ztquery step=\"";
    if (!tags.is(open)) return false;
    const std::string& tag = tags.tag();
    std::size_t end = open.size();
    while (end < tag.size() && tag[end] >= '0' && tag[end] <= '9') ++end;
    const std::string_view digits = std::string_view(tag).substr(open.size(), end - open.size());
    constexpr std::string_view largest = "2147483647";
    std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    return significant.size() > largest.size() || (significant.size() == largest.size() && significant > largest);
}

// Reads the header settings up to the first step. Returns 1 at the first
// step, 0 at the end of the file, or a check code.
int read_header(xml_run& run, xml_tags& tags) {
    while (tags.next()) {
        if (step_number_overflows(tags)) return batch_code::malformed_xml_query;
        if (tags.is("<ztquery step=\"1")) return 1;
        if (tags.is("<ztlangsuffix")) {
            std::string v = tags.value();
            if (v.size() >= 2 && v[0] == ' ' && v[1] == ' ') v.clear();
            if (v.size() > language_size) return batch_code::value_too_long;
            run.language = v;
        } else if (tags.is("<text id=\"and\"")) {
            run.title_words = tags.value() + ";";
        } else if (tags.is("<text id=\"by\"") || tags.is("<text id=\"dist\"")) {
            run.title_words += tags.value() + ";";
        } else if (tags.is("<text id=\"unit\"")) {
            run.unit = tags.value();
            run.title_words += run.unit;
        } else if (tags.is("<rounding")) {
            run.rounding = tags.value().starts_with("1") ? 1 : 0;
        } else if (tags.is("<secrecy")) {
            run.secrecy = tags.value().starts_with("1") ? "1" : "0";
        } else if (tags.is("<symbol1")) {
            run.symbols = tags.value() + ";";
        } else if (tags.is("<symbol")) {
            run.symbols += tags.value() + ";";
        }
        if (run.title_words.size() >= 100) return batch_code::title_words_too_long;
    }
    return tags.malformed() ? batch_code::malformed_xml_query : 0;
}

// --- Variable lists -----------------------------------------------------------

// The name in `<variable order="i" name="X">` or `<variable name="X">`.
std::string attribute(const std::string& tag, std::string_view name) {
    std::size_t at = tag.find(std::string(name) + "=\"");
    if (at == std::string::npos) return {};
    at += name.size() + 2;
    std::size_t close = tag.find('"', at);
    return close == std::string::npos ? std::string() : tag.substr(at, close - at);
}

// The 1-based position of a listed value among the variable's values, by
// code or by text; 0 when the variable has none such.
int value_number(const zt_variable& v, const std::string& listed, bool by_code) {
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        const zt_value& value = v.values[i];
        if (by_code ? (value.code && *value.code == listed) : value.text == listed)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string numbers(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) {
        if (!s.empty()) s += ",";
        s += std::to_string(k);
    }
    return s;
}

struct listed_values {
    std::string selection;
    int first = 0;  // number of the first listed value
    int last = 0;   // number of the last listed value
};

// Reads the values of one variable, from the tag after the variable
// element up to the tag that closes the value list. aggregation: the
// variable's values are group numbers of that aggregation file.
int read_listed_values(xml_tags& tags, const zt_variable& v, bool special, bool allow_aggregation,
                       listed_values& out) {
    if (!tags.next_element()) return batch_code::variable_out_of_order;
    bool by_code = false;
    if (tags.is("<valuespecification")) {
        by_code = tags.value() == "code";
        if (!tags.next_element()) return batch_code::variable_out_of_order;
    }
    std::string aggregation;
    if (allow_aggregation && tags.is("<aggreg")) {
        aggregation = tags.value();
        if (!tags.next_element()) return batch_code::variable_out_of_order;
    }
    // The tag that opens the value list is not examined.
    bool any = false;
    while (tags.next_element() && tags.is("<value order=")) {
        const std::string listed = tags.value();
        if (special && listed == "elimination") {
            out.selection.clear();
            continue;
        }
        if (special && listed == "*") {
            out.selection = numbers(1, static_cast<int>(v.values.size()));
            continue;
        }
        if (!aggregation.empty()) {
            out.selection += out.selection.empty() ? "A;" + aggregation + ";" + listed : "," + listed;
            continue;
        }
        const int p = value_number(v, listed, by_code);
        if (p == 0) return batch_code::value_not_in_variable;
        out.selection += (out.selection.empty() ? "" : ",") + std::to_string(p);
        if (!any) out.first = p;
        out.last = p;
        any = true;
    }
    return tags.malformed() ? batch_code::malformed_xml_query : 0;
}

int open_step_input(xml_run& run) {
    run.table = new_table();
    run.input.reset();
    int code = open_and_read_header(run.in, run.input, run.table);
    if (code != 0) run.input.reset();
    return code;
}

int close_step_input(xml_run& run) {
    run.input.reset();
    run.table = new_table();
    return 0;
}

// Selection and aggregation: the variables one after another, each the
// table's variable at its place.
int read_variable_list(xml_run& run, xml_tags& tags, bool aggregation) {
    const zt_table& t = run.table;
    int time_variable = 0, time_values = 0;
    for (std::size_t i = 0; i < t.variables.size(); ++i) {
        if (t.variables[i].time_flag) {
            time_variable = static_cast<int>(i) + 1;
            time_values = t.variables[i].value_count;
            break;
        }
    }
    int time_option = run.number("timeoption");
    if (time_option > 3 || time_variable == 0) time_option = 0;
    const int count = run.number("noofvar");
    if (count > static_cast<int>(run.slots.size())) return batch_code::variable_out_of_order;
    for (int i = 1; i <= count; ++i) {
        if (i > 1 && !tags.next_element()) return batch_code::variable_out_of_order;
        if (!tags.is("<variable order=\"" + std::to_string(i) + "\" name=")) return batch_code::variable_out_of_order;
        const std::string name = attribute(tags.tag(), "name");
        // The selection of slot i applies to the table's variable i: a
        // name that the table holds at another place would select the
        // values of the wrong variable.
        const int at = find_variable(t, name);
        if (at == no_index) return batch_code::variable_not_in_table;
        if (at != i - 1) return batch_code::variable_out_of_order;
        const zt_variable& v = t.variables[static_cast<std::size_t>(at)];
        listed_values listed;
        if (int code = read_listed_values(tags, v, true, aggregation, listed); code != 0) return code;
        if (i == time_variable) {
            if (time_option == 1) listed.selection = std::to_string(time_values);
            if (time_option == 2) listed.selection = numbers(time_values - listed.last + 1, time_values);
            if (time_option == 3) listed.selection = numbers(listed.first > 0 ? listed.first : 1, time_values);
        }
        // The element that closes the variable.
        if (!tags.next_element()) return batch_code::variable_out_of_order;
        run.slots[static_cast<std::size_t>(i - 1)] = listed.selection;
    }
    return 0;
}

int selection_begin(xml_run& run) {
    // Only the variables this step lists are selected.
    run.slots.fill(std::nullopt);
    return open_step_input(run);
}

int selection_element(xml_run& run, xml_tags& tags, bool aggregation) {
    if (!tags.is("<variable order=")) return 0;
    int code = read_variable_list(run, tags, aggregation);
    return code == 0 ? 1 : -code;
}
int select_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, false); }
int aggregate_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, true); }

// --- Calculations ---------------------------------------------------------------

int operation_code(const std::string& v, bool file_calculation) {
    struct named {
        const char* name;
        int code;
    };
    static constexpr named calc[] = {{"remove", 33}, {"sum", 18},      {"percent", 21},  {"permille", 23},
                                     {"add", 11},    {"subtract", 12}, {"multiply", 13}, {"divide", 14}};
    static constexpr named file[] = {{"linktab", 61},  {"overlaytab", 71}, {"add", 41},
                                     {"subtract", 42}, {"multiply", 43},   {"divide", 44}};
    for (const named& n : file_calculation ? std::span<const named>(file) : std::span<const named>(calc))
        if (v == n.name) return n.code;
    return c_number(v);
}

int calculation_begin(xml_run& run) {
    // A new value and its code belong to the step that gives them.
    for (const char* key : {"newvalue", "newcode"}) run.options.erase(key);
    int code = open_step_input(run);
    if (code == 0 && run.table.languages.empty()) run.language.clear();
    return code;
}

int calculation_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<operation")) {
        run.operation = operation_code(tags.value(), false);
        run.has_operation = true;
        return 1;
    }
    if (tags.is("<includeexclude")) {
        run.options["includeexclude"] = tags.value().starts_with("i") ? "m" : "u";
        return 1;
    }
    if (!tags.is("<variable name=")) return 0;
    const std::string name = attribute(tags.tag(), "name");
    const int at = find_variable(run.table, name);
    if (at == no_index) return -batch_code::variable_not_in_table;
    if (at >= static_cast<int>(run.slots.size())) return -batch_code::variable_out_of_order;
    listed_values listed;
    int code = read_listed_values(tags, run.table.variables[static_cast<std::size_t>(at)], false, false, listed);
    if (code != 0) return -code;
    for (auto& slot : run.slots) slot = std::string();
    run.slots[static_cast<std::size_t>(at)] = listed.selection;
    return 1;
}

int calculation_end(xml_run& run) {
    close_step_input(run);
    if (!run.has_operation) return batch_code::no_operation;
    if (run.text("includeexclude").empty()) return batch_code::no_inclexcl;
    if (run.text("includeexclude") == "m" && run.text("newvalue").empty()) return batch_code::no_newvalue;
    if (!run.text("newcode").empty()) run.options["newvalue"] += "#" + run.text("newcode");
    if (run.number("order") == 0 && order_matters(run.operation)) return batch_code::no_order;
    return 0;
}

int filecalc_begin(xml_run& run) {
    run.constant_flag = 0;
    run.matchfile_mark = 0;
    for (const char* key : {"newvalue1", "newvalue2", "newvalue3", "newcode1", "newcode2", "newcode3"})
        run.options.erase(key);
    return 0;
}

int filecalc_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<constant")) {
        run.options["constant"] = tags.value();
        run.constant_flag = 1;
        return 1;
    }
    if (tags.is("<matchfile")) {
        run.options["matchfile"] = tags.value();
        run.matchfile_mark = 1;
        return 1;
    }
    if (tags.is("<operation")) {
        run.operation = operation_code(tags.value(), true);
        run.has_operation = true;
        return 1;
    }
    if (tags.is("<includeexclude")) {
        run.options["includeexclude"] = tags.value().starts_with("i") ? "m" : "u";
        return 1;
    }
    return 0;
}

int filecalc_end(xml_run& run) {
    if (run.constant_flag == 0 && run.matchfile_mark == 0) {
        run.constant_flag = 1;
        run.options["constant"] = "1";
    }
    for (const char* n : {"1", "2", "3"}) {
        const std::string value = std::string("newvalue") + n, code = std::string("newcode") + n;
        if (!run.text(value).empty() && !run.text(code).empty()) run.options[value] += "#" + run.text(code);
    }
    return 0;
}

// --- Other steps with lists ---------------------------------------------------------

int valueorder_begin(xml_run& run) {
    run.options["valuelist"].clear();
    return 0;
}

int valueorder_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<variable name=")) {
        run.options["valueorder_variable"] = attribute(tags.tag(), "name");
        return 1;
    }
    if (!tags.is("<value order=")) return 0;
    // The entry is the value of the tag's second attribute.
    const std::string& tag = tags.tag();
    std::size_t first = tag.find('"');
    first = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t open = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t close = open == std::string::npos ? open : tag.find('"', open + 1);
    if (close == std::string::npos) return -batch_code::malformed_xml_query;
    std::string& list = run.options["valuelist"];
    if (!list.empty()) list += ",";
    list += tag.substr(open + 1, close - open - 1);
    return 1;
}

int chgtexts_begin(xml_run& run) {
    run.chgtexts_names.clear();
    return 0;
}

int chgtexts_element(xml_run& run, xml_tags& tags) {
    if (!tags.is("<variable order=")) return 0;
    run.chgtexts_names += tags.value() + ";";
    if (run.chgtexts_names.size() >= chgtexts_names_size) return -batch_code::variable_names_too_long;
    return 1;
}

int textcode_element(xml_run& run, xml_tags& tags) {
    if (!tags.is("<textcodeoptions")) return 0;
    const std::string v = tags.value();
    std::string digits(16, '0');
    for (std::size_t i = 0; i < digits.size() && i < v.size(); ++i)
        digits[i] = v[i] == 'T' ? '1' : v[i] == 'C' ? '2' : v[i] == 'B' ? '3' : '0';
    run.options["textcodeoptions"] = digits;
    run.options["classcat"].clear();
    return 1;
}

// The value list of a vardelete step: <remove> removes the values, <sum>
// sums them.
int vardelete_element(xml_run& run, xml_tags& tags) {
    const bool remove = tags.is("<remove");
    if (!remove && !tags.is("<sum")) return 0;
    run.options["valuelist"] = tags.value();
    run.options["vardelete_mode"] = remove ? "1" : "0";
    return 1;
}

// The arguments of a selection or aggregation step.
template <class Args>
Args selection_args(const xml_run& run) {
    Args a;
    a.in = run.in;
    a.out = run.out;
    a.title_words = run.title_words;
    a.selections = run.slots;
    a.secrecy = c_number(run.secrecy);
    a.lang = run.language;
    a.keepdescr = run.number("keepdescription");
    return a;
}

int selection_call(xml_run& run, xml_tags&) { return select_values(selection_args<selvalues_args>(run)); }

int aggregation_call(xml_run& run, xml_tags&) {
    aggvalues_args a = selection_args<aggvalues_args>(run);
    a.classcat = run.text("classcat");
    return aggregate_values(a);
}

title_source run_title(const xml_run& run) { return {run.title_words, {}}; }

int calculation_call(xml_run& run, xml_tags&) {
    return calc_values({run.in, run.out, run.title_words, run.operation, run.text("includeexclude"), run.slots,
                        run.number("order"), run.text("newvalue"), run.text("betavalue"), run.text("constant")});
}

int filecalc_call(xml_run& run, xml_tags&) {
    return file_calculation({run.in, run.out, run.constant_flag, run.text("matchfile"), run.operation,
                             run.title_words, run.text("newvar"), run.text("newvalue1"), run.text("newvalue2"),
                             run.text("newvalue3"), run.text("constant"), run.text("includeexclude")});
}

// The value sets lie in the query file's folder: the step names none, and
// an empty folder would be the root.
int textcode_call(xml_run& run, xml_tags&) {
    std::string folder(platform::folder_part(run.query_path));
    if (folder.empty()) folder = ".";
    std::string domain;
    return switch_text_codes(run.in, folder, run.out, 0, {}, run.text("textcodeoptions"), domain);
}

int split_call(xml_run& run, xml_tags& tags) { return splittimesXml(tags, run.function, run.in, run.out); }

// --- The files a step reads besides its input ---------------------------------------

std::vector<std::string> match_file(const xml_run& run) {
    if (run.constant_flag == 1) return {};
    return {run.text("matchfile")};
}

std::vector<std::string> aggregation_inputs(const xml_run& run) { return aggregation_files(run.slots); }

std::vector<std::string> value_set_inputs(const xml_run& run) {
    std::string folder(platform::folder_part(run.query_path));
    return valueset_folder_files(folder.empty() ? "." : folder);
}

// --- The run --------------------------------------------------------------------------

const xml_row* find_row(const xml_rows& rows, const std::string& function) {
    for (const xml_row& row : rows)
        for (std::string_view f : row.functions)
            if (equal_ignoring_case(f, function)) return &row;
    return nullptr;
}

void report(const xml_run& run, int result) {
    if (!run.has_errorfile) return;
    if (result > 0) {
        write_status_error(run.errorfile, run.function, result);
    } else {
        write_status_ok(run.errorfile, run.function);
    }
}

// Reads a step head. Returns 1 when the head ended with its status file,
// 2 when the next step began or the file ended first (the head is
// malformed), 0 at the end of the file, or a check code.
int read_step_head(xml_run& run, xml_tags& tags) {
    run.has_errorfile = false;
    auto bounded = [&](std::string& field, std::size_t size) {
        field = tags.value();
        return field.size() < size;
    };
    bool any = false;
    while (tags.next()) {
        if (step_number_overflows(tags)) return batch_code::malformed_xml_query;
        if (tags.is("<ztquery step=")) return 2;
        if (tags.tag()[0] == '<') any = true;
        bool fits = true;
        if (tags.is("<function")) fits = bounded(run.function, function_size);
        else if (tags.is("<infile")) fits = bounded(run.in, path_size);
        else if (tags.is("<outfile")) fits = bounded(run.out, path_size);
        else if (tags.is("<errorfile")) {
            if (!bounded(run.errorfile, path_size)) return batch_code::value_too_long;
            run.has_errorfile = true;
            return 1;
        }
        if (!fits) return batch_code::value_too_long;
    }
    if (tags.malformed()) return batch_code::malformed_xml_query;
    // A head that the file ends in is a step without its status file.
    return any ? 2 : 0;
}

// Reads the options of a step up to the next step; returns 0 or the check
// code that ends the chain. at_next_step tells whether the next step's tag
// was read.
int read_options(xml_run& run, xml_tags& tags, const xml_row* row, bool& at_next_step) {
    at_next_step = false;
    while (tags.next()) {
        if (step_number_overflows(tags)) return batch_code::malformed_xml_query;
        if (tags.is("<ztquery step=")) {
            at_next_step = true;
            return 0;
        }
        if (row == nullptr || tags.tag()[0] != '<') continue;
        if (row->element) {
            int taken = row->element(run, tags);
            if (taken < 0) return -taken;
            if (taken == 1) continue;
        }
        for (const xml_option& o : row->options) {
            if (tags.is(o.element)) {
                run.options[std::string(o.key)] = tags.value();
                break;
            }
        }
    }
    return tags.malformed() ? batch_code::malformed_xml_query : 0;
}

// The language of the run is the reader's language for the run, and only
// for it.
struct language_scope {
    std::string saved = core_globals().lang_suffix;
    ~language_scope() { core_globals().lang_suffix = saved; }
};

// The files the steps of a run have read that no earlier step wrote: the
// user's own files, which no later step may write over.
struct read_files {
    std::vector<std::string> given;
    std::vector<std::string> written;

    bool was_written(const std::string& path) const {
        for (const std::string& w : written) {
            if (names_one_file(w, path)) return true;
        }
        return false;
    }
    void step_reads(const std::string& in, const std::vector<std::string>& others) {
        if (!was_written(in)) given.push_back(in);
        for (const std::string& other : others) {
            if (!other.empty() && !was_written(other)) given.push_back(other);
        }
    }
    // A step that failed wrote nothing: its output stays what it was.
    void step_ended(const std::string& out, int result) {
        if (result == 0) written.push_back(out);
    }
};

int run_steps(const std::string& query, xml_run& run, xml_tags& tags, const xml_rows& rows,
              std::string& last_errorfile) {
    int at_step = read_header(run, tags);
    if (at_step != 1) return at_step;
    core_globals().lang_suffix = run.language;
    read_files files;
    // A status file that names a file of the step is not written.
    auto check_files = [&](const std::vector<std::string>& reads) {
        const int code = check_run_files(query, run.in, run.out, run.has_errorfile ? run.errorfile : "", reads);
        if (code == batch_code::status_names_a_file) last_errorfile.clear();
        return code;
    };
    while (true) {
        int head = read_step_head(run, tags);
        last_errorfile = run.has_errorfile ? run.errorfile : std::string();
        if (head == 0) return run.code;  // the file ends inside the head: nothing to run
        if (head == 2) {
            // A step without its status file cannot report; it does not run,
            // and the step that follows it is read as a step of its own.
            run.code = batch_code::malformed_xml_query;
            continue;
        }
        if (head != 1) return head;
        if (int code = check_files(files.given); code != 0) return code;

        const xml_row* row = find_row(rows, run.function);
        std::vector<std::string> others;
        bool at_next_step = false;
        int result = 0;
        if (row == nullptr || !row->call) {
            int code = read_options(run, tags, nullptr, at_next_step);
            if (code != 0) return code;
            // A function this zenrun does not offer, or whose export it
            // lacks, calls nothing and says so in the step's status file,
            // as an INI query does.
            result = batch_code::no_function;
            report(run, result);
            run.code = result;
        } else if (row->reads_own_options) {
            files.step_reads(run.in, others);
            result = row->call(run, tags);
            files.step_ended(run.out, result);
            report(run, result);
            run.code = result;
            int code = read_options(run, tags, nullptr, at_next_step);
            if (code != 0) return code;
        } else {
            if (row->begin) {
                if (int code = row->begin(run); code != 0) {
                    report(run, code);
                    return code;
                }
            }
            int code = read_options(run, tags, row, at_next_step);
            if (code == 0 && row->end) code = row->end(run);
            close_step_input(run);
            if (code != 0) {
                report(run, code);
                return code;
            }
            if (row->inputs) {
                others = row->inputs(run);
                std::vector<std::string> reads = files.given;
                reads.insert(reads.end(), others.begin(), others.end());
                if (int checked = check_files(reads); checked != 0) return checked;
            }
            files.step_reads(run.in, others);
            result = row->call(run, tags);
            files.step_ended(run.out, result);
            report(run, result);
            run.code = result;
            if (row->functions.front() == "selection") {
                run.language.clear();
                core_globals().lang_suffix.clear();
            }
        }
        if (!at_next_step) return run.code;
    }
}

}  // namespace

std::string xml_run::text(std::string_view key) const {
    auto it = options.find(key);
    return it == options.end() ? std::string() : it->second;
}

int xml_run::number(std::string_view key) const { return c_number(text(key)); }

std::string xml_run::export_symbols() const {
    return symbols.empty() ? std::string(".;..;...;....;.....;......;.......;-") : symbols;
}

xml_rows xml_dispatch_table(std::span<const export_registration* const> exports) {
    auto plain_options = [](std::initializer_list<std::string_view> names) {
        std::vector<xml_option> out;
        for (std::string_view n : names) out.push_back({n, n.substr(1)});
        return out;
    };
    xml_rows rows;
    rows.push_back({{"selection"},
                    plain_options({"<keepdescription", "<timeoption", "<noofvar"}),
                    select_element,
                    selection_begin,
                    nullptr,
                    selection_call});
    rows.push_back({{"aggregation"},
                    plain_options({"<keepdescription", "<timeoption", "<noofvar", "<classcat"}),
                    aggregate_element,
                    selection_begin,
                    nullptr,
                    aggregation_call,
                    false,
                    aggregation_inputs});
    rows.push_back({{"pivotmanual"},
                    plain_options({"<stuborder", "<headorder"}),
                    nullptr,
                    nullptr,
                    nullptr,
                    [](xml_run& run, xml_tags&) {
                        return order_variables(run.in, run.out, run.text("stuborder"), run.text("headorder"),
                                               run.unit, run_title(run));
                    }});
    rows.push_back({{"pivotauto"},
                    plain_options({"<pivotoption"}),
                    nullptr,
                    nullptr,
                    nullptr,
                    [](xml_run& run, xml_tags&) {
                        return pivot_table(run.in, run.out, run.number("pivotoption"), run.unit, run_title(run));
                    }});
    rows.push_back({{"calculation"},
                    plain_options({"<newvalue", "<newcode", "<betavalue", "<constant", "<order"}),
                    calculation_element,
                    calculation_begin,
                    calculation_end,
                    calculation_call});
    rows.push_back({{"valueorder"}, {}, valueorder_element, valueorder_begin, nullptr, [](xml_run& run, xml_tags&) {
                        return order_values(run.in, run.out, run.text("valuelist"), run.text("valueorder_variable"),
                                            run.unit, run_title(run));
                    }});
    rows.push_back({{"splitquarters", "splitmonths"}, {}, nullptr, nullptr, nullptr, split_call, true});
    rows.push_back({{"decimals"}, plain_options({"<decimals"}), nullptr, nullptr, nullptr,
                    [](xml_run& run, xml_tags&) {
                        return chgdecweb(run.in.c_str(), run.out.c_str(), run.text("decimals").c_str());
                    }});
    rows.push_back({{"chgtexts"},
                    {{"<contentstext", "contents"}, {"<unittext", "unittext"}},
                    chgtexts_element,
                    chgtexts_begin,
                    nullptr,
                    [](xml_run& run, xml_tags&) {
                        return chgtxtweb(run.in.c_str(), run.out.c_str(), run.chgtexts_names.c_str(),
                                         run.text("contents").c_str(), run.text("unittext").c_str(),
                                         run.title_words.c_str());
                    }});
    rows.push_back({{"ztfile"},
                    {{"<keys", "keys"},
                     {"<descript", "descript"},
                     {"<subject", "subject"},
                     {"<contents", "contents"},
                     {"<descdefault", "descdefault"}},
                    nullptr,
                    nullptr,
                    nullptr,
                    [](xml_run& run, xml_tags&) {
                        return saveztweb(run.in.c_str(), run.out.c_str(), run.title_words.c_str(),
                                         run.text("descript").c_str(), run.text("subject").c_str(),
                                         run.text("keys").c_str(), run.text("contents").c_str(),
                                         run.text("descdefault").c_str());
                    }});
    rows.push_back({{"vardelete"},
                    {{"<variable", "vardelete_variable"}, {"<titleadd", "titleadd"}},
                    vardelete_element,
                    nullptr,
                    nullptr,
                    [](xml_run& run, xml_tags&) {
                        return vardeleteweb(run.in.c_str(), run.out.c_str(), run.text("valuelist").c_str(),
                                            run.text("vardelete_variable").c_str(), run.unit.c_str(),
                                            run.title_words.c_str(), run.number("vardelete_mode"),
                                            run.text("titleadd").c_str());
                    }});
    rows.push_back({{"textcode"}, {}, textcode_element, nullptr, nullptr, textcode_call, false, value_set_inputs});
    rows.push_back({{"filecalculation"},
                    plain_options({"<newvalue1", "<newvalue2", "<newvalue3", "<newcode1", "<newcode2", "<newcode3",
                                "<newvar"}),
                    filecalc_element,
                    filecalc_begin,
                    filecalc_end,
                    filecalc_call,
                    false,
                    match_file});
    for (const export_registration* r : exports) {
        if (!r->steps.empty()) rows.push_back(registered_step(*r));
    }
    return rows;
}

named_args step_args(const xml_run& run, const export_registration& registration) {
    named_args args;
    for (const export_arg& arg : registration.args) {
        const step_source& from = arg.step;
        std::string text;
        switch (from.how) {
            case step_read::fixed: text = from.fixed; break;
            case step_read::option: text = run.text(option_key(from)); break;
            case step_read::infile: text = run.in; break;
            case step_read::outfile: text = run.out; break;
            case step_read::symbols: text = run.export_symbols(); break;
            case step_read::rounding: text = std::to_string(run.rounding); break;
            case step_read::language: text = run.language; break;
            case step_read::unit: text = run.unit; break;
            case step_read::title_words: text = run.title_words; break;
            case step_read::label_ini: text = run.label_ini; break;
            case step_read::function_digit:
                text = run.function.empty() ? std::string() : run.function.substr(run.function.size() - 1);
                break;
        }
        if (from.tab_word && text == "tab") text = "\t";
        if (arg.type == arg_type::number) {
            args.set(arg.name, c_number(text));
        } else {
            args.set(arg.name, std::move(text));
        }
    }
    return args;
}

xml_row registered_step(const export_registration& registration) {
    xml_row row;
    row.functions.assign(registration.steps.begin(), registration.steps.end());
    for (const export_arg& arg : registration.args) {
        if (arg.step.how == step_read::option) row.options.push_back({arg.step.element, option_key(arg.step)});
    }
    const export_registration* r = &registration;
    if (r->call != nullptr) {
        row.call = [r](xml_run& run, xml_tags&) { return r->call(step_args(run, *r)); };
    }
    if (r->reads != nullptr) {
        row.inputs = [r](const xml_run& run) { return r->reads(step_args(run, *r)); };
    }
    return row;
}

std::string_view option_key(const step_source& from) {
    return from.key.empty() ? from.element.substr(from.element.empty() ? 0 : 1) : from.key;
}

int run_xml_query(const std::string& path) { return run_xml_query(path, xml_dispatch_table()); }

int run_xml_query(const std::string& path, const xml_rows& rows) {
    std::string function;
    return run_xml_query(path, rows, function);
}

int run_xml_query(const std::string& path, const xml_rows& rows, std::string& function) {
    function.clear();
    platform::stream_ptr file = platform::stream::open(path, "r");
    if (!file) return file_error;
    language_scope language;
    xml_run run;
    run.query_path = path;
    xml_tags tags(*file);
    std::string last_errorfile;
    int code;
    try {
        code = run_steps(path, run, tags, rows, last_errorfile);
    } catch (const std::bad_alloc&) {
        code = code::no_memory;
    }
    if (code > 700 && !last_errorfile.empty()) write_status_error(last_errorfile, "check", code);
    function = run.function.empty() && code > 700 ? std::string("check") : run.function;
    return code;
}
