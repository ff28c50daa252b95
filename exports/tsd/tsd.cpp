#include "exports/tsd/tsd.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/reader/datablock.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr export_road tsd_road{
    .name = "arekonv",
    .input = export_input_kind::path_or_table,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = "w+b",
};

// The name field of a series line: a name shorter than this is padded
// with blanks to it.
constexpr std::size_t name_field = 16;
// Observations a line.
constexpr int values_a_line = 5;

// One run of the TIMEVAL list: the entries of one time scale.
struct time_run {
    std::int64_t count = 0;
    std::string first, last;  // the period texts of its first and last entry, as TSD writes them
    char scale = ' ';         // the first character of its scale
};

// A period text as TSD writes it: a year followed by "01", a quarter as
// CCYY0Q; other scales as they stand. False for a quarter shorter than 5
// characters.
bool tsd_period(const time_value& tv, std::string& out) {
    if (tv.scale == "A1") {
        out = tv.period + "01";
    } else if (tv.scale == "Q1") {
        if (tv.period.size() < 5) return false;
        out = tv.period.substr(0, 4) + "0" + tv.period[4];
    } else {
        out = tv.period;
    }
    return true;
}

// The runs of the time scales: 0, short_quarter or third_scale.
int time_runs(const zt_table& table, time_run runs[2]) {
    const auto& list = table.time_list;
    std::size_t i = 0;
    for (int r = 0; r < 2 && i < list.size(); ++r) {
        const std::string& scale = list[i].scale;
        const std::size_t start = i;
        while (i < list.size() && list[i].scale == scale) ++i;
        runs[r].count = static_cast<std::int64_t>(i - start);
        runs[r].scale = scale.empty() ? ' ' : scale.front();
        if (!tsd_period(list[start], runs[r].first) || !tsd_period(list[i - 1], runs[r].last)) {
            return tsd_code::short_quarter;
        }
    }
    for (const time_value& tv : list) {
        std::string ignored;
        if (!tsd_period(tv, ignored)) return tsd_code::short_quarter;
    }
    return i < list.size() ? tsd_code::third_scale : export_code::ok;
}

// The series names of the series INI for this input: the first section of
// "series1", "series2", ... (up to the first without ztfile) whose ztfile
// is the input's file name, by its TSDSelection; both compared without
// regard to case.
struct series_names {
    bool used = false;
    std::unordered_map<std::string, std::string> by_selection;

    const std::string* find(const std::string& selection) const {
        const auto it = by_selection.find(platform::to_upper_ansi(selection));
        return it == by_selection.end() ? nullptr : &it->second;
    }
};

series_names read_series_names(const tsd_options& o) {
    series_names names;
    const std::string path = series_ini_path(o);
    if (path.empty()) return names;
    names.used = true;
    const std::string file = platform::to_upper_ansi(platform::file_name(o.in));
    const platform::side_ini series(path);
    for (int n = 1;; ++n) {
        const std::string section = "series" + std::to_string(n);
        const std::optional<std::string> ztfile = series.find(section, "ztfile", 120);
        if (!ztfile) break;
        if (platform::to_upper_ansi(*ztfile) != file) continue;
        std::string selection = series.get(section, "TSDSelection", "", 800);
        names.by_selection.emplace(platform::to_upper_ansi(selection),
                                   series.get(section, "SeriesName", "MISSING", 80));
    }
    return names;
}

struct tsd_writer {
    const tsd_options& o;
    export_run& run;
    const zt_table& table;
    platform::stream& out;
    time_run runs[2];
    series_names names;
    std::string source;       // the source field of every series: SOURCE's first line cut or padded to 16
    std::int64_t number = 0;  // the series number of the last series
    std::string line;
    char value[64];

    std::string oem(std::string_view text) const {
        return o.oem == 1 ? platform::to_oem(text) : std::string(text);
    }
};

// The name field: the INI's name, or MATRIX and the series number.
std::string default_name(tsd_writer& w) {
    const std::string digits = std::to_string(w.number);
    std::string name = w.oem(w.table.matrix);
    const std::size_t room = name_field > digits.size() ? name_field - digits.size() : 0;
    name += digits;
    if (w.table.matrix.size() < room) name.append(room - w.table.matrix.size(), ' ');
    return name;
}

std::string listed_name(tsd_writer& w, const std::string& name) {
    std::string field = w.oem(name);
    if (field.size() < name_field) field.append(name_field - field.size(), ' ');
    return field;
}

// Takes the next observations of a series; writes them when `write`.
int write_values(tsd_writer& w, std::int64_t count, bool write, bool signed_room) {
    export_cell cell;
    for (std::int64_t k = 0; k < count; ++k) {
        if (!next_cell(w.run, cell)) return export_code::short_input;
        if (!write) continue;
        // A missing value (a quoted marker) is written as 0.
        const bool missing = cell.missing();
        const double v = missing ? 0.0 : cell.value;
        if (k > 0 && k % values_a_line == 0) w.out.write("\r\n");
        w.out.write(signed_room && v < 0 ? "  " : "   ");
        const auto r = std::to_chars(w.value, w.value + sizeof w.value, v, std::chars_format::scientific, 6);
        w.out.write(std::string_view(w.value, static_cast<std::size_t>(r.ptr - w.value)));
    }
    if (write) w.out.write("\r\n");
    return export_code::ok;
}

// The series of one stub combination (or of the table without STUB
// variables): a scale-1 series and, with a second run, a scale-2 one.
int write_combination(tsd_writer& w, const std::string& head, const std::string& selection, int d, bool stubs) {
    for (int r = 0; r < 2 && w.runs[r].count > 0; ++r) {
        const time_run& run = w.runs[r];
        ++w.number;
        std::string name;
        bool write = true;
        const std::string* listed = w.names.used ? w.names.find(selection) : nullptr;
        if (listed != nullptr) {
            name = listed_name(w, *listed);
        } else if (w.names.used && stubs && w.o.write_unmatched == 0) {
            write = false;
        } else {
            name = default_name(w);
        }
        if (write) {
            w.line = name;
            w.line += head;
            w.line += "\r\n";
            w.line.append(name_field, ' ');
            w.line += w.source;
            w.line.append(12, ' ');
            w.line += run.first + "  " + run.last + "  " + run.scale + std::to_string(d) + "\r\n";
            w.out.write(w.line);
        }
        // Negative values of the first scale's series take the blank of
        // the sign.
        if (int code = write_values(w, run.count, write, stubs && r == 0); code != export_code::ok) return code;
    }
    return export_code::ok;
}

int tsd_series_nostub(tsd_writer& w) {
    return write_combination(w, w.oem(w.table.contents.substr(0, 64)), std::string(), w.table.decimals, false);
}

// Every stub combination, its description ("name=text " a level, cut by
// the number of STUB variables), its selection ("name=code," a level) and
// its decimals (the largest of DECIMALS and the PRECISION of the values
// walked so far at each level). walk_stub_rows hands over each row with
// the value of every level, and the pieces of the levels from the one
// where the row opens on are written anew behind those that stay.
// A loop, not a recursion: the stub rows are counted through as an odometer
// turns, so that a table of many STUB variables needs no deeper stack.
int tsd_series_rec(tsd_writer& w) {
    const zt_table& table = w.table;
    const int s = stub_count(table);
    const auto levels = static_cast<std::size_t>(s);
    std::vector<std::vector<std::string>> pieces(levels), selections(levels);
    std::vector<std::vector<int>> decimals(levels);
    for (std::size_t l = 0; l < levels; ++l) {
        const zt_variable& var = table.variables[l];
        const std::string name = w.oem(variable_label(var));
        int running = 0;
        for (const zt_value& value : var.values) {
            std::string n = name, t = w.oem(value.text);
            if (s == 3) {
                n = n.substr(0, 10);
                t = t.substr(0, 10);
            } else if (s >= 4) {
                n = n.substr(0, 6);
                t = t.substr(0, 7);
            }
            pieces[l].push_back(n + "=" + t + " ");
            const std::string& code = value.code && !value.code->empty() ? *value.code : value.text;
            selections[l].push_back(std::string(variable_label(var)) + "=" + code + ",");
            running = std::max(running, value.precision);
            decimals[l].push_back(running);
        }
    }
    const std::string contents = w.oem(table.contents.substr(0, s <= 2 ? 21 : 11));
    std::string description, selection, head;
    std::vector<std::size_t> description_ends(levels), selection_ends(levels);
    int code = export_code::ok;
    walk_stub_rows(table, [&](const stub_row& row) {
        if (code != export_code::ok) return;
        const auto first = static_cast<std::size_t>(row.first_start);
        description.resize(first == 0 ? 0 : description_ends[first - 1]);
        selection.resize(first == 0 ? 0 : selection_ends[first - 1]);
        int d = table.decimals;
        for (std::size_t l = 0; l < levels; ++l) {
            const auto j = static_cast<std::size_t>(row.levels[l].value);
            d = std::max(d, decimals[l][j]);
            if (l < first) continue;
            description += pieces[l][j];
            description_ends[l] = description.size();
            if (w.names.used) selection += selections[l][j];
            selection_ends[l] = selection.size();
        }
        head = contents + " ";
        if (contents.size() + 1 + description.size() > 64) {
            head.append(description, 0, 63 - contents.size());
        } else {
            head += description;
        }
        code = write_combination(w, head, selection, d, true);
    });
    return code;
}

// The checks, all before the output exists.
int check_table(const zt_table& table, time_run runs[2]) {
    if (table.time_list.empty()) return tsd_code::no_timeval;
    if (table.first_heading == no_index) return tsd_code::no_time_heading;
    if (table.first_heading + 1 < static_cast<int>(table.variables.size())) return tsd_code::two_headings;
    if (table.variables[static_cast<std::size_t>(table.first_heading)].time_flag == 0) {
        return tsd_code::no_time_heading;
    }
    return time_runs(table, runs);
}

}  // namespace

std::string series_ini_path(const tsd_options& o) {
    if (o.series_ini.size() <= 1) return {};
    // The INI lies in the input's folder; an input without one: the
    // current folder.
    return std::string(platform::folder_part(o.in)) + o.series_ini;
}

int tsd_series(const tsd_options& o) {
    return export_guarded([&] {
        export_request request(o);
        request.reads = {series_ini_path(o)};
        time_run runs[2];
        series_names names;
        export_body body;
        body.prepare = [&](export_run& r) {
            const int code = check_table(*r.table, runs);
            if (code == export_code::ok) names = read_series_names(o);
            return code;
        };
        body.write = [&](export_run& r) {
            const zt_table& t = *r.table;
            std::string source = t.source.empty() ? std::string() : t.source.front().substr(0, 16);
            source.resize(16, ' ');
            tsd_writer w{o, r, t, *r.output, {runs[0], runs[1]}, std::move(names), std::move(source), 0, {}, {}};
            return stub_count(*r.table) > 0 ? tsd_series_rec(w) : tsd_series_nostub(w);
        };
        return run_export(tsd_road, request, body);
    });
}

namespace {
constexpr code_sentence tsd_rows[] = {
    {tsd_code::no_timeval, "the table has no TIMEVAL list"},
    {tsd_code::two_headings, "the table has more than one HEADING variable"},
    {tsd_code::no_time_heading, "the table has no HEADING variable, or it is not the time variable"},
    {tsd_code::short_quarter, "a quarterly (Q1) period text is shorter than 5 characters"},
    {tsd_code::third_scale, "the TIMEVAL list holds a third time scale"},
};
}  // namespace

code_table tsd_code_table() { return tsd_rows; }

const char* tsd_code_message(int code) { return export_code_message(tsd_rows, code); }

namespace {

using k = key_read;
constexpr arg_type text = arg_type::text;
constexpr arg_type number = arg_type::number;

constexpr option_row<tsd_options> arekonv_args[] = {
    {shared_args::in, &tsd_options::in},
    {shared_args::out, &tsd_options::out},
    {{"oem", number, {k::zero}}, &tsd_options::oem},
    {{"seriesini", text, {k::text, "Query", "seriesini", 120}}, &tsd_options::series_ini},
    {{"writeUnmatched", number, {k::number, "Query", "writeUnmatched", 10}}, &tsd_options::write_unmatched},
};

}  // namespace

extern "C" int arekonv(const char* in, const char* out, int oem, const char* seriesini, int writeUnmatched) {
    return c_entry<arekonv_args, tsd_series>(in, out, oem, seriesini, writeUnmatched);
}

const export_registration arekonv_registration = row_registration<arekonv_args, tsd_series, arekonv>({
    .export_name = "arekonv",
    .codes = tsd_code_table,
    .reads = [](const named_args& a) {
        return std::vector<std::string>{series_ini_path(row_options(arekonv_args, a))};
    },
});
