#include "batch/xml_query.h"

#include <algorithm>
#include <new>
#include <span>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/query_file.h"
#include "batch/status.h"
#include "batch/xml_tags.h"
#include "core/codes.h"
#include "core/state.h"
#include "platform/file_failure.h"
#include "platform/paths.h"

namespace {

constexpr int file_error = code::file_error;
// Bounds of the step head, as the INI form has them.
constexpr std::size_t function_size = 100;
constexpr std::size_t path_size = 1000;
constexpr std::size_t language_size = 3;

constexpr std::string_view step_open = "<ztquery step=";

// Where the reading of a query stands, so that a query that ends before
// its steps are through says where and why.
struct reading {
    const std::string& path;
    xml_tags& tags;
    xml_query_end& end;
    std::size_t step_line = 0;  // the line of the step being read
    std::string step_tag = {};

    // Ends the chain with code at line, for what (empty: at the tag there,
    // whose code's sentence says what is wrong). The reader's own fault
    // comes first: it is why the tag went wrong.
    int ended(int code, std::size_t line, const std::string& what = {}) {
        if (tags.malformed()) {
            line = tags.fault_line();
            end.said = path + " line " + std::to_string(line) + ": " + tags.fault();
        } else {
            end.said = path + " line " + std::to_string(line) + ": " + (what.empty() ? quoted_tag(tags.tag()) : what);
        }
        return code;
    }
    int ended_at_tag(int code, const std::string& what = {}) { return ended(code, tags.line(), what); }
    int ended_at_step(int code, const std::string& what = {}) {
        return ended(code, step_line, what.empty() ? "the step " + quoted_tag(step_tag) : what);
    }
    // A tag that opens a step: the step being read from now on.
    bool at_step() {
        if (!tags.is(step_open)) return false;
        step_line = tags.line();
        step_tag = tags.tag();
        return true;
    }
};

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

int step_number_too_large(reading& r) {
    return r.ended_at_tag(batch_code::malformed_xml_query,
                          "the step number of " + quoted_tag(r.tags.tag()) + " is larger than 2147483647");
}

// A tag that a user may have meant as a step: "ztquery" in any letter case.
bool looks_like_step(const std::string& tag) {
    return lower_case(tag).find("<ztquery") != std::string::npos;
}

// Reads the header settings up to the first step. Returns 1 at the first
// step, or a check code: a file that ends before a step runs nothing, and
// says where its steps went.
int read_header(xml_run& run, reading& r) {
    xml_tags& tags = r.tags;
    std::size_t unread_step = 0;
    std::string unread_tag;
    while (tags.next()) {
        if (step_number_overflows(tags)) return step_number_too_large(r);
        if (tags.is("<ztquery step=\"1")) {
            r.at_step();
            return 1;
        }
        if (unread_step == 0 && looks_like_step(tags.tag())) {
            unread_step = tags.line();
            unread_tag = tags.tag();
        }
        if (tags.is("<ztlangsuffix")) {
            std::string v = tags.value();
            if (v.size() >= 2 && v[0] == ' ' && v[1] == ' ') v.clear();
            if (v.size() > language_size) {
                return r.ended_at_tag(batch_code::value_too_long, "the language of <ztlangsuffix> has " +
                                                                      std::to_string(v.size()) +
                                                                      " characters, more than 3");
            }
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
        if (run.title_words.size() >= 100) {
            return r.ended_at_tag(batch_code::title_words_too_long, "the title words reach " +
                                                                         std::to_string(run.title_words.size()) +
                                                                         " characters, more than 99");
        }
    }
    if (tags.malformed()) return r.ended_at_tag(batch_code::malformed_xml_query);
    if (unread_step != 0) {
        return r.ended(batch_code::malformed_xml_query, unread_step,
                       quoted_tag(unread_tag) + " is not read as a step: the first step begins with <ztquery step=\"1\">");
    }
    r.end.said = r.path + ": no step: no line begins with <ztquery step=\"1\">";
    return batch_code::malformed_xml_query;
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
// malformed), or a check code.
int read_step_head(xml_run& run, reading& r) {
    xml_tags& tags = r.tags;
    run.has_errorfile = false;
    auto too_long = [&](std::size_t size) {
        return r.ended_at_tag(batch_code::value_too_long,
                              "the value of " + quoted_tag(tags.tag()) + " is longer than " + std::to_string(size - 1) +
                                  " characters");
    };
    auto bounded = [&](std::string& field, std::size_t size) {
        field = tags.value();
        return field.size() < size;
    };
    while (tags.next()) {
        if (step_number_overflows(tags)) return step_number_too_large(r);
        if (tags.is(step_open)) return 2;
        if (tags.is("<function")) {
            if (!bounded(run.function, function_size)) return too_long(function_size);
        } else if (tags.is("<infile")) {
            if (!bounded(run.in, path_size)) return too_long(path_size);
        } else if (tags.is("<outfile")) {
            if (!bounded(run.out, path_size)) return too_long(path_size);
        } else if (tags.is("<errorfile")) {
            if (!bounded(run.errorfile, path_size)) return too_long(path_size);
            run.has_errorfile = true;
            return 1;
        }
    }
    if (tags.malformed()) return r.ended_at_tag(batch_code::malformed_xml_query);
    // A head that the file ends in is a step without its status file.
    return 2;
}

// Reads the options of a step up to the next step; returns 0 or the check
// code that ends the chain. at_next_step tells whether the next step's tag
// was read.
int read_options(xml_run& run, reading& r, const xml_row* row, bool& at_next_step) {
    xml_tags& tags = r.tags;
    at_next_step = false;
    while (tags.next()) {
        if (step_number_overflows(tags)) return step_number_too_large(r);
        if (tags.is(step_open)) {
            at_next_step = true;
            return 0;
        }
        if (row == nullptr || tags.tag()[0] != '<') continue;
        if (row->element) {
            int taken = row->element(run, tags);
            if (taken < 0) return r.ended_at_tag(-taken);
            if (taken == 1) continue;
        }
        for (const xml_option& o : row->options) {
            if (tags.is(o.element)) {
                run.options[std::string(o.key)] = tags.value();
                break;
            }
        }
    }
    return tags.malformed() ? r.ended_at_tag(batch_code::malformed_xml_query) : 0;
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

// Drops the state of a step however the step ends.
struct step_state_scope {
    xml_run& run;
    explicit step_state_scope(xml_run& r) : run(r) {}
    ~step_state_scope() { run.step_state.reset(); }
    step_state_scope(const step_state_scope&) = delete;
    step_state_scope& operator=(const step_state_scope&) = delete;
};

int run_steps(xml_run& run, reading& r, const xml_rows& rows, std::string& last_errorfile) {
    int at_step = read_header(run, r);
    if (at_step != 1) return at_step;
    core_globals().lang_suffix = run.language;
    read_files files;
    // The step's output, identified once for the step.
    platform::write_target output;
    // A status file that names a file of the step is not written.
    auto check_files = [&](std::vector<std::string> reads, std::vector<std::string> companions) {
        const int code = check_run_files({.query = r.path,
                                          .in = run.in,
                                          .reads = std::move(reads),
                                          .out = output,
                                          .companions = std::move(companions),
                                          .status = run.has_errorfile ? run.errorfile : std::string()});
        if (code == batch_code::status_names_a_file) last_errorfile.clear();
        return code != 0 ? r.ended_at_step(code) : 0;
    };
    // The result of a step that ran is the run's code: a step before it
    // that could not be read is no longer what the run ended with, and is
    // said apart.
    auto step_result = [&](int result) {
        run.code = result;
        if (!r.end.said.empty()) r.end.warnings.push_back(std::move(r.end.said));
        r.end.said.clear();
    };
    while (true) {
        // The file a run's line names is one of the step that gave its code.
        platform::forget_file_failure();
        int head = read_step_head(run, r);
        last_errorfile = run.has_errorfile ? run.errorfile : std::string();
        if (head == 2) {
            // A step without its status file cannot report; it does not run,
            // and the step that follows it is read as a step of its own.
            run.code = r.ended_at_step(batch_code::malformed_xml_query,
                                       "the step " + quoted_tag(r.step_tag) +
                                           " names no <errorfile> before the next step or the end of the file: it did "
                                           "not run");
            if (!r.tags.is(step_open)) return run.code;
            r.at_step();
            continue;
        }
        if (head != 1) return head;
        // The step's checks and the road that creates its output hold to
        // one identity of it.
        output = platform::write_target_of(run.out);
        const platform::scoped_output_target held_output(output);
        if (int code = check_files(files.given, {}); code != 0) return code;

        const xml_row* row = find_row(rows, run.function);
        std::vector<std::string> others;
        bool at_next_step = false;
        int result = 0;
        if (row == nullptr || !row->call) {
            int code = read_options(run, r, nullptr, at_next_step);
            if (code != 0) return code;
            // A function this zenrun does not offer, or whose export it
            // lacks, calls nothing and says so in the step's status file,
            // as an INI query does.
            result = batch_code::no_function;
            report(run, result);
            step_result(result);
        } else if (row->reads_own_options) {
            files.step_reads(run.in, others);
            ++r.end.steps_run;
            result = row->call(run, r.tags);
            files.step_ended(run.out, result);
            report(run, result);
            step_result(result);
            int code = read_options(run, r, nullptr, at_next_step);
            if (code != 0) return code;
        } else {
            // The step's state, made by its begin, lasts until it ends.
            step_state_scope state(run);
            if (row->begin) {
                if (int code = row->begin(run); code != 0) {
                    report(run, code);
                    return r.ended_at_step(code);
                }
            }
            int code = read_options(run, r, row, at_next_step);
            if (code == 0 && row->end && (code = row->end(run)) != 0) r.ended_at_step(code);
            if (code != 0) {
                report(run, code);
                return code;
            }
            if (row->inputs || row->companions) {
                if (row->inputs) others = row->inputs(run);
                std::vector<std::string> reads = files.given;
                reads.insert(reads.end(), others.begin(), others.end());
                const int checked =
                    check_files(std::move(reads), row->companions ? row->companions(run.out) : std::vector<std::string>());
                if (checked != 0) return checked;
            }
            files.step_reads(run.in, others);
            ++r.end.steps_run;
            result = row->call(run, r.tags);
            files.step_ended(run.out, result);
            report(run, result);
            step_result(result);
            if (row->finish) row->finish(run);
        }
        if (!at_next_step) return run.code;
        r.at_step();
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
    xml_rows rows;
    for (const operation_registration& r : operation_registrations()) {
        if (!r.steps.empty()) rows.push_back(registered_step(r));
    }
    for (const export_registration* r : exports) {
        if (!r->steps.empty()) rows.push_back(registered_step(*r));
    }
    return rows;
}

namespace {

// The text of an argument in a step of run, by its step source.
std::string step_text(const xml_run& run, const step_source& from) {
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
    return text;
}

}  // namespace

named_args step_args(const xml_run& run, const export_registration& registration) {
    named_args args;
    for (const export_arg& arg : registration.args) {
        std::string text = step_text(run, arg.step);
        if (arg.type == arg_type::number) {
            args.set(arg.name, c_number(text));
        } else {
            args.set(arg.name, std::move(text));
        }
    }
    return args;
}

operation_values step_values(const xml_run& run, const operation_registration& registration) {
    operation_values values;
    for (const operation_arg& arg : registration.args) {
        if (arg.from_step != nullptr) {
            values.set(arg.name, arg.from_step(run));
        } else if (arg.type == arg_type::number) {
            values.set(arg.name, c_number(step_text(run, arg.step)));
        } else {
            values.set(arg.name, step_text(run, arg.step));
        }
    }
    return values;
}

namespace {

// The option elements of a row's arguments.
template <class Arg>
void add_options(xml_row& row, std::span<const Arg> args) {
    for (const Arg& arg : args) {
        if (arg.step.how == step_read::option && !arg.step.element.empty()) {
            row.options.push_back({arg.step.element, option_key(arg.step)});
        }
    }
}

}  // namespace

xml_row registered_step(const operation_registration& registration) {
    xml_row row;
    row.functions.assign(registration.steps.begin(), registration.steps.end());
    add_options<operation_arg>(row, registration.args);
    for (std::string_view element : registration.step_options) row.options.push_back({element, element.substr(1)});
    row.element = registration.element;
    row.begin = registration.begin;
    row.end = registration.end;
    row.finish = registration.finish;
    const operation_registration* r = &registration;
    if (r->own_step != nullptr) {
        row.call = r->own_step;
        row.reads_own_options = true;
    } else if (r->call != nullptr) {
        row.call = [r](xml_run& run, xml_tags&) { return r->call(step_values(run, *r)); };
    }
    if (r->inputs != nullptr) {
        row.inputs = [r](const xml_run& run) { return r->inputs(step_values(run, *r)); };
    }
    return row;
}

xml_row registered_step(const export_registration& registration) {
    xml_row row;
    row.functions.assign(registration.steps.begin(), registration.steps.end());
    add_options<export_arg>(row, registration.args);
    const export_registration* r = &registration;
    if (r->call != nullptr) {
        row.call = [r](xml_run& run, xml_tags&) { return r->call(step_args(run, *r)); };
    }
    if (r->reads != nullptr) {
        row.inputs = [r](const xml_run& run) { return r->reads(step_args(run, *r)); };
    }
    if (r->companions != nullptr) row.companions = r->companions;
    return row;
}

std::string_view option_key(const step_source& from) {
    return from.key.empty() ? from.element.substr(from.element.empty() ? 0 : 1) : from.key;
}

int run_xml_query(const std::string& path) { return run_xml_query(path, xml_dispatch_table()); }

int run_xml_query(const std::string& path, const xml_rows& rows) {
    xml_query_end end;
    return run_xml_query(path, rows, end);
}

int run_xml_query(const std::string& path, const xml_rows& rows, xml_query_end& end) {
    end = xml_query_end{};
    const query_file_check file = check_query_file(path);
    if (file.kind != query_file_kind::text) {
        end.said = file.said + "; no step ran";
        return file.kind == query_file_kind::not_text ? batch_code::malformed_xml_query : file_error;
    }
    platform::stream_ptr stream = platform::stream::open(path, "r");
    if (!stream) {
        end.said = "the query file " + path + " cannot be read; no step ran";
        return file_error;
    }
    language_scope language;
    xml_run run;
    run.query_path = path;
    xml_tags tags(*stream);
    reading r{path, tags, end};
    std::string last_errorfile;
    int code;
    try {
        code = run_steps(run, r, rows, last_errorfile);
    } catch (const std::bad_alloc&) {
        code = code::no_memory;
    }
    if (code > 700 && !last_errorfile.empty()) write_status_error(last_errorfile, "check", code);
    end.function = run.function.empty() && code > 700 ? std::string("check") : run.function;
    if (!end.said.empty()) {
        end.said += end.steps_run == 0 ? std::string("; no step ran")
                                       : "; " + std::to_string(end.steps_run) +
                                             (end.steps_run == 1 ? " step" : " steps") +
                                             " ran before it: the status files that they name tell their outcome";
    }
    return code;
}
