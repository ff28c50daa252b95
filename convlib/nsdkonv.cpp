#include "convlib/nsdkonv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "convlib/registration.h"
#include "core/reader/datablock.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "platform/atomic_output.h"
#include "platform/disk_space.h"
#include "platform/paths.h"

namespace {

constexpr export_road datafile_road{
    .name = "nsdkonv",
    .input = export_input_kind::path_or_table,
    .reflow = notes_reflow::markup_70,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    // The three files are made by the body, and named together.
    .output_mode = nullptr,
    .file_error = export_code::file_error,
};

constexpr std::string_view line_end = "\r\n";
// What a missing-value cell is written as: no value of the data reaches it.
constexpr std::string_view missing_cell = "999999999";
// The longest key: 18 digits always fit a 64-bit number.
constexpr std::size_t longest_key = 18;
// The widths of the code part and the text part of a description line.
constexpr std::size_t code_width = 20;
constexpr std::size_t text_width = 55;

// The free bytes the files need, counted as they are written: the least to
// begin, to go on with the cells, and to begin the notes.
constexpr std::int64_t least_to_begin = 4000;
constexpr std::int64_t least_for_cells = 200;
constexpr std::int64_t least_for_notes = 2000;

bool is_key(std::string_view text) {
    return !text.empty() && text.size() <= longest_key &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view cut(std::string_view text, std::size_t width) { return text.substr(0, width); }

const std::string& name_of(const zt_variable& v, const std::string& noname) { return v.name ? *v.name : noname; }

const std::string& code_or_text(const zt_value& value) {
    return value.code && !value.code->empty() ? *value.code : value.text;
}

// The whole number one unit past a written number, away from zero, cut
// toward zero: "12.5" gives 13, "7" gives 8, "-2.5" gives -3, "0.3" gives
// 1. It is counted on the number's digits, so that the bound of a number
// of any size (a cell of 1e19 is written with all its twenty digits) is
// exact and holds it.
std::string bound_past(std::string_view number) {
    const bool negative = !number.empty() && number.front() == '-';
    std::string_view digits = number.substr(negative ? 1 : 0);
    digits = digits.substr(0, std::min(digits.find('.'), digits.size()));
    std::string whole(digits.empty() ? std::string_view("0") : digits);
    std::size_t i = whole.size();
    while (i > 0 && whole[i - 1] == '9') whole[--i] = '0';
    if (i == 0) {
        whole.insert(whole.begin(), '1');
    } else {
        ++whole[i - 1];
    }
    return negative ? "-" + whole : whole;
}

void append_number(std::string& out, std::int64_t n) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// A line of a text list as the .DOK file shows it: a '#' that ends it
// (a forced line break) becomes a blank.
void append_note_line(std::string& out, std::string_view line) {
    if (!line.empty() && line.back() == '#') {
        out.append(line.substr(0, line.size() - 1));
        out += ' ';
    } else {
        out.append(line);
    }
    out.append(line_end);
}

// A note list after its heading ("name: "): its first line follows the
// heading, every further line stands on its own.
void append_note(std::string& out, std::string_view heading, const text_list& lines) {
    if (lines.empty()) return;
    out.append(heading);
    for (const std::string& line : lines) append_note_line(out, line);
}

struct datafile_job {
    const datafile_options& o;
    datafile_paths paths;
    std::int64_t budget = 0;  // the free bytes left, by the count of what is written
    // The lowest and the highest number written, and their texts.
    double lowest = 0, highest = 0;
    std::string lowest_text = "0", highest_text = "0";
    platform::atomic_output_ptr data, var, dok;
};

// The budget: the free bytes of the files' folder. False when they cannot
// be asked (the folder is not there).
bool ask_space(datafile_job& job) {
    platform::disk_space space;
    if (!platform::folder_space(job.paths.folder, space)) return false;
    job.budget = platform::free_bytes(space);
    return true;
}

int check_table(export_run& run, datafile_job& job) {
    const zt_table& t = *run.table;
    const bool caller = run.table == run.request.table;
    if (t.variables.empty() || stub_count(t) != 1) {
        return caller ? datafile_code::caller_stubs : datafile_code::input_stubs;
    }
    for (const zt_value& value : t.variables.front().values) {
        if (!is_key(value.text)) return caller ? datafile_code::caller_key_text : datafile_code::input_key_text;
    }
    if (!ask_space(job)) return export_code::file_error;
    return job.budget < least_to_begin ? datafile_code::no_space : export_code::ok;
}

void note_bound(datafile_job& job, std::string_view text) {
    double x = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), x).ec != std::errc()) return;
    if (x < job.lowest) {
        job.lowest = x;
        job.lowest_text.assign(text);
    }
    if (x > job.highest) {
        job.highest = x;
        job.highest_text.assign(text);
    }
}

// One line a key: the key as a number, then each of its heading cells
// after a blank. The cells of an input are shown with the decimals of
// their row and column; those of a caller's table with DECIMALS.
int write_rows(export_run& run, datafile_job& job, platform::stream& out) {
    const zt_table& t = *run.table;
    const bool caller = run.table == run.request.table;
    const int decimals = std::clamp(t.decimals, 0, 15);
    const std::int64_t h = heading_cells(t);
    std::string line;
    char number[400];
    export_cell cell;
    std::int64_t k = 0;
    for (const zt_value& key : t.variables.front().values) {
        std::int64_t n = 0;
        std::from_chars(key.text.data(), key.text.data() + key.text.size(), n);
        line.clear();
        append_number(line, n);
        job.budget -= static_cast<std::int64_t>(line.size());
        for (std::int64_t c = 0; c < h; ++c, ++k) {
            if (!next_cell(run, cell)) return export_code::short_input;
            line += ' ';
            job.budget -= 2;
            const double v = cell.value;
            std::string_view text;
            if (v <= marker_floor) {
                text = missing_cell;
            } else if (v == nil_marker || cell.quoted()) {
                text = "0";
            } else {
                if (caller) {
                    const auto r = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, decimals);
                    text = std::string_view(number, static_cast<std::size_t>(r.ptr - number));
                } else {
                    text = cell_text(run.rule, k, v);
                }
                note_bound(job, text);
            }
            line.append(text);
            job.budget -= caller ? 10 : static_cast<std::int64_t>(text.size());
            if (job.budget < least_for_cells) return datafile_code::no_space;
        }
        line.append(line_end);
        out.write(line);
    }
    return export_code::ok;
}

// The codes and the texts of the heading values over one heading column,
// each joined by blanks.
void heading_labels(const zt_table& t, const std::vector<heading_level>& levels, std::int64_t column,
                    std::string& codes, std::string& texts) {
    codes.clear();
    texts.clear();
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const zt_variable& var = t.variables[static_cast<std::size_t>(levels[l].variable)];
        const zt_value& value = var.values[static_cast<std::size_t>(heading_value(levels[l], column))];
        if (l > 0) {
            codes += ' ';
            texts += ' ';
        }
        codes += code_or_text(value);
        texts += value.text;
    }
}

// The key variable with its values, then (when the space allows) an entry
// a heading cell.
int write_var(const zt_table& t, datafile_job& job, platform::stream& out) {
    const zt_variable& key = t.variables.front();
    const std::string& name = name_of(key, job.o.noname);
    std::string text = "+\r\nD";
    text.append(cut(name, code_width)).append(": ").append(cut(name, text_width)).append(line_end);
    job.budget -= 5 + static_cast<std::int64_t>(cut(name, code_width).size() + cut(name, text_width).size()) + 3 + 2;
    out.write(text);
    for (const zt_value& value : key.values) {
        const std::string_view own = cut(value.text, code_width), code = cut(code_or_text(value), text_width);
        text.assign(own).append(" ").append(code).append(line_end);
        job.budget -= static_cast<std::int64_t>(own.size() + 2 + code.size());
        out.write(text);
    }
    out.write("9999 #\r\n");
    job.budget -= 7;

    const std::int64_t n = key.value_count, h = heading_cells(t);
    if (job.budget < 20 * n + 95 * h) return datafile_code::no_space;
    // Every heading cell has the bounds of all the numbers written: below
    // the lowest when it is below 0 (else 0), above the highest.
    std::string bounds = job.lowest < 0 ? bound_past(job.lowest_text) : std::string("0");
    bounds.append(line_end);
    bounds.append(bound_past(job.highest_text));
    bounds.append(line_end);
    append_number(bounds, t.decimals);
    bounds.append(line_end).append("999999999 #\r\n");
    const std::vector<heading_level> levels = heading_levels(t);
    std::string codes, texts;
    for (std::int64_t c = 0; c < h; ++c) {
        heading_labels(t, levels, c, codes, texts);
        texts.insert(0, 1, ' ');
        text.assign("+\r\n").append(cut("K" + codes, code_width)).append(":").append(cut(texts, text_width));
        text.append(line_end).append(bounds);
        out.write(text);
    }
    return export_code::ok;
}

// What the .DOK file shows under every heading cell: the title, the
// table's notes, each variable's notes and its values' notes, the units.
std::string notes_block(const zt_table& t, const std::string& noname) {
    std::string out;
    for (const text_list* list : {&t.title, &t.notex, &t.note}) {
        for (const std::string& line : *list) append_note_line(out, line);
    }
    for (const zt_variable& var : t.variables) {
        const std::string& name = name_of(var, noname);
        append_note(out, name + ": ", var.notex);
        append_note(out, name + ": ", var.note);
        for (const zt_value& value : var.values) append_note(out, name + "=" + value.text + ": ", value.valuenote);
    }
    if (has_units(t)) out.append(t.units).append(line_end);
    return out;
}

int write_dok(const zt_table& t, datafile_job& job, platform::stream& out) {
    const std::string& name = name_of(t.variables.front(), job.o.noname);
    std::string text = "+\r\n";
    text.append(cut(name, code_width)).append(": ").append(cut(name, text_width)).append(line_end);
    job.budget -= static_cast<std::int64_t>(cut(name, code_width).size() + 2 + cut(name, text_width).size() + 2);
    out.write(text);
    if (job.budget < least_for_notes) return datafile_code::no_space;
    const std::string notes = notes_block(t, job.o.noname);
    const std::vector<heading_level> levels = heading_levels(t);
    std::string codes, texts;
    for (std::int64_t c = 0, h = heading_cells(t); c < h; ++c) {
        heading_labels(t, levels, c, codes, texts);
        text.assign("+\r\n").append(cut(texts, text_width)).append(line_end).append(notes);
        out.write(text);
    }
    return export_code::ok;
}

int write_datafile(export_run& run, datafile_job& job) {
    const zt_table& t = *run.table;
    job.data = platform::atomic_output::create(job.paths.data, "w+b");
    if (!job.data) return export_code::file_error;
    if (int code = write_rows(run, job, job.data->out()); code != export_code::ok) return code;

    job.var = platform::atomic_output::create(job.paths.var, "w+b");
    if (!job.var) return export_code::file_error;
    if (int code = write_var(t, job, job.var->out()); code != export_code::ok) return code;

    // Asked again: the files written so far take their room.
    if (!ask_space(job)) return export_code::file_error;
    const std::int64_t n = t.variables.front().value_count;
    if (job.budget < 200 * (n + heading_cells(t))) return datafile_code::no_space;

    job.dok = platform::atomic_output::create(job.paths.dok, "w+b");
    if (!job.dok) return export_code::file_error;
    if (int code = write_dok(t, job, job.dok->out()); code != export_code::ok) return code;

    // All three written whole before any takes its name. A write that
    // found the disk full is the lack of space that the count of free
    // bytes could not foresee.
    for (platform::atomic_output_ptr* file : {&job.data, &job.var, &job.dok}) {
        if (!(*file)->seal()) {
            return (*file)->out().out_of_space() ? datafile_code::no_space : export_code::file_error;
        }
    }
    for (platform::atomic_output_ptr* file : {&job.data, &job.var, &job.dok}) {
        if (!(*file)->commit()) return export_code::file_error;
    }
    return export_code::ok;
}

// True when two of the files, or a file and the input, are one file.
bool paths_collide(const std::string& in, const datafile_paths& p) {
    const std::string* files[] = {&p.data, &p.var, &p.dok};
    for (std::size_t i = 0; i < 3; ++i) {
        const platform::write_target file = platform::write_target_of(*files[i]);
        if (!in.empty() && platform::writes_over(file, in)) return true;
        for (std::size_t j = i + 1; j < 3; ++j) {
            if (platform::writes_over(file, *files[j])) return true;
        }
    }
    return false;
}

}  // namespace

bool datafile_paths_of(const std::string& out, datafile_paths& paths) {
    const std::size_t separator = platform::last_separator(out);
    const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = out.rfind('.');
    if (dot == std::string::npos || dot < name) return false;
    paths.data = out;
    paths.var = out.substr(0, dot) + ".VAR";
    paths.dok = out.substr(0, dot) + ".DOK";
    // The files are made where the file system puts them: "\" is part of a
    // name there.
    const std::size_t slash = out.rfind('/');
    paths.folder = slash == std::string::npos ? std::string(".") : out.substr(0, slash + 1);
    return true;
}

int datafile_export(const datafile_options& o) {
    return export_guarded([&] {
        datafile_job job{o, {}, 0, 0, 0, "0", "0", {}, {}, {}};
        if (!datafile_paths_of(o.out, job.paths) || paths_collide(o.in, job.paths)) return export_code::file_error;
        const export_request request(o);
        export_body body;
        body.prepare = [&](export_run& r) { return check_table(r, job); };
        body.write = [&](export_run& r) { return write_datafile(r, job); };
        return run_export(datafile_road, request, body);
    });
}

namespace {
constexpr code_sentence datafile_rows[] = {
    {datafile_code::caller_stubs, "the caller's table does not have exactly one STUB variable (data file)"},
    {datafile_code::input_stubs, "the input table does not have exactly one STUB variable (data file)"},
    {datafile_code::caller_key_text,
     "a value text of the caller's table's STUB variable is empty, longer than 18 characters or holds a character "
     "other than 0 to 9 (data file)"},
    {datafile_code::input_key_text,
     "a value text of the input table's STUB variable is empty, longer than 18 characters or holds a character "
     "other than 0 to 9 (data file)"},
    {datafile_code::no_space, "the output's folder has not enough free space (data file)"},
};
}  // namespace

code_table datafile_code_table() { return datafile_rows; }

const char* datafile_code_message(int code) { return export_code_message(datafile_rows, code); }

namespace {

constexpr option_row<datafile_options> nsdkonv_args[] = {
    {shared_args::in, &datafile_options::in},
    {shared_args::out, &datafile_options::out},
    {{"noname", arg_type::text, {key_read::text, "Query", "UnitVar", 260}}, &datafile_options::noname},
    {c_only, &datafile_options::table},  // no caller's table in a query
};

}  // namespace

extern "C" int nsdkonv(const char* in, const char* out, const char* noname, zt_table* table) {
    return c_entry<nsdkonv_args, datafile_export>(in, out, noname, table);
}

const export_registration nsdkonv_registration = row_registration<nsdkonv_args, datafile_export, nsdkonv>({
    .export_name = "nsdkonv",
    .codes = datafile_code_table,
    .companions = [](const std::string& out) {
        datafile_paths paths;
        if (!datafile_paths_of(out, paths)) return std::vector<std::string>{};
        return std::vector<std::string>{paths.var, paths.dok};
    },
});
