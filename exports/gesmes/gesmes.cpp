#include "exports/gesmes/gesmes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/format/cellformat.h"
#include "core/reader/datablock.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/gesmes/edifact.h"
#include "platform/clock.h"
#include "platform/decimal.h"
#include "platform/profile.h"

namespace {

// The cells are streamed, a series (a stub row) at a time; the notes are
// re-flowed to 70 columns, the parts of a text element.
constexpr export_road gesmes_road{
    .name = "gesmes2003",
    .input = export_input_kind::path,
    .reflow = notes_reflow::markup_70,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = "w+b",
};

// A text element holds at most this many characters a segment, in parts
// of at most part_limit.
constexpr std::size_t segment_limit = 350;
constexpr std::size_t part_limit = 70;

// The value a CodeFile gives the key of a value of a variable, or none
// when it has no entry (an INI file: section the variable's name, key the
// value's code or text, at most 99 characters). The file is read once for
// the message; one that cannot be read has no entries.
std::optional<std::string> codefile_lookup(const platform::side_ini& code_file, std::string_view variable,
                                           std::string_view key) {
    return code_file.find(variable, key, 100);
}

// The key of a value as the table holds it: its code, its text when it
// has none.
const std::string& own_key(const zt_value& value) {
    return value.code && !value.code->empty() ? *value.code : value.text;
}

// A key of the message: with a CodeFile its entry for `lookup`, else (no
// CodeFile, or no entry) `plain`; released as a text of the table.
std::string coded_key(const gesmes_options& o, const platform::side_ini& code_file, const zt_variable& var,
                      const std::string& lookup, const std::string& plain) {
    if (!o.code_file.empty()) {
        if (std::optional<std::string> found = codefile_lookup(code_file, variable_label(var), lookup)) {
            return unoc_text(*found);
        }
    }
    return unoc_text(plain);
}

// The key of a value in the series: the CodeFile's entry for its own key,
// else that key.
std::string series_key(const gesmes_options& o, const platform::side_ini& code_file, const zt_variable& var,
                       const zt_value& value) {
    return coded_key(o, code_file, var, own_key(value), own_key(value));
}

// The key of a value note: with a CodeFile the entry for the value's text,
// else that text; without one the value's own key.
std::string value_note_key(const gesmes_options& o, const platform::side_ini& code_file, const zt_variable& var,
                           const zt_value& value) {
    return o.code_file.empty() ? unoc_text(own_key(value)) : coded_key(o, code_file, var, value.text, value.text);
}

// The format code of the periods by the time scale of the first TIMEVAL
// entry.
std::string_view time_format_code(const zt_table& table) {
    const std::string& scale = table.time_list.front().scale;
    if (scale == "A1") return ":702";
    if (scale == "M1") return ":710";
    if (scale == "Q1") return ":708";
    if (scale == "W1") return ":716";
    return {};
}

bool digits(std::string_view s) {
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return !s.empty();
}

// The preparation time CCYYMMDDHHMM: CREATION-DATE when it is written
// CCYYMMDD HH:MM or CCYY-MM-DD HH:MM, else the clock's.
std::string preparation_time(const zt_table& table) {
    std::string_view d = table.creation_date;
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    if (d.size() == 14 && digits(d.substr(0, 8)) && d[8] == ' ' && digits(d.substr(9, 2)) && d[11] == ':' &&
        digits(d.substr(12, 2))) {
        return std::string(d.substr(0, 8)) + std::string(d.substr(9, 2)) + std::string(d.substr(12, 2));
    }
    if (d.size() == 16 && digits(d.substr(0, 4)) && d[4] == '-' && digits(d.substr(5, 2)) && d[7] == '-' &&
        digits(d.substr(8, 2)) && d[10] == ' ' && digits(d.substr(11, 2)) && d[13] == ':' && digits(d.substr(14, 2))) {
        return std::string(d.substr(0, 4)) + std::string(d.substr(5, 2)) + std::string(d.substr(8, 2)) +
               std::string(d.substr(11, 2)) + std::string(d.substr(14, 2));
    }
    const platform::local_time t = platform::local_now();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

// A text element (FTX+ACM+++) written from text lists: parts of at most
// 70 characters separated by ':' (a line ending in '#' ends its part
// there), a new segment where the text would pass 350 characters. The
// element holds at most five parts: a sixth begins a new segment too, so
// that no reader refuses the message.
class ftx_writer {
public:
    explicit ftx_writer(edifact_writer& e) : e_(e) {}

    void begin() {
        seg_ = "FTX+ACM+++";
        head_ = seg_.size();
        part_ = 0;
        parts_ = 1;
        hash_ = false;
    }
    void lines(const text_list& list) {
        for (const std::string& line : list) {
            text_.clear();
            append_unoc(line, text_);
            const bool hash = !text_.empty() && text_.back() == '#';
            if (hash) text_.pop_back();
            const std::size_t content = seg_.size() - head_ + (hash_ ? 1 : 0);
            if (content > 0) {
                if (content + text_.size() > segment_limit) {
                    next_segment();
                } else if (hash_ || part_ + text_.size() > part_limit) {
                    next_part();
                }
            }
            seg_ += text_;
            part_ += text_.size();
            hash_ = hash;
        }
    }
    // Between two texts: ':' and a blank.
    void separator() {
        next_part();
        seg_ += ' ';
        part_ = 1;
    }
    void end() {
        // A last line ending in '#' keeps its ':' where the element has room.
        if (hash_ && parts_ < max_parts) seg_ += ':';
        e_.segment(seg_);
    }

private:
    static constexpr int max_parts = 5;

    void next_segment() {
        e_.segment(seg_);
        begin();
    }
    void next_part() {
        hash_ = false;
        if (parts_ == max_parts) {
            next_segment();
            return;
        }
        seg_ += ':';
        ++parts_;
        part_ = 0;
    }

    edifact_writer& e_;
    std::string seg_;
    std::string text_;
    std::size_t head_ = 0;
    std::size_t part_ = 0;
    int parts_ = 1;
    bool hash_ = false;  // the last line ended in '#': a part ends there
};

struct message {
    const gesmes_options& o;
    export_run& run;
    const zt_table& table;
    edifact_writer e;
    std::string periods;  // the first and the last period text, run together
    std::string_view code;
    std::vector<double> cells;  // the cells of one series
    platform::side_ini code_file;  // o.code_file
};

// One ARR segment: the key prefix, the periods, the observations of stub
// row `row` over every period. False when the cells ran out.
bool write_series_row(message& m, std::string& seg, std::int64_t row) {
    const auto columns = static_cast<std::int64_t>(m.cells.size());
    if (next_cells(m.run, m.cells) < m.cells.size()) return false;
    seg += ':';
    seg += m.o.keys2;
    seg += m.periods;
    seg += m.code;
    seg += ':';
    const double* cells = m.cells.data();
    const precision_strings& precision = *m.run.rule.precision;
    std::string& number = m.run.rule.number;
    for (std::int64_t c = 0; c < columns; ++c) {
        if (c > 0) seg += '+';
        const double v = cells[c];
        if (v <= marker_floor) {
            seg += symbol_slot(v) == 1 ? "-:M:" : "-:L:";
        } else {
            // The nil marker is written as the number it is.
            format_cell(precision, row, c, v, number, m.run.rule.decimals, ".", 0);
            seg += number;
            seg += ':';
            seg += m.o.obs_status;
            seg += ':';
        }
        seg += m.o.conf;
    }
    m.e.segment(seg);
    return true;
}

std::string series_prefix(const gesmes_options& o) { return "ARR++" + o.keys1; }

// The one series of a table without STUB variables.
bool gesmes_series_nostub(message& m) {
    std::string seg = series_prefix(m.o);
    return write_series_row(m, seg, 0);
}

// The series of every stub combination, each key after a ':'.
// walk_stub_rows hands over each row with the value of every level, and
// the keys of the levels from the one where the row opens on are written
// anew behind those that stay.
// A loop, not a recursion: the stub rows are counted through as an odometer
// turns, so that a table of many STUB variables needs no deeper stack.
bool gesmes_series_rec(message& m) {
    const int stubs = stub_count(m.table);
    std::vector<std::vector<std::string>> keys(static_cast<std::size_t>(stubs));
    for (int s = 0; s < stubs; ++s) {
        const zt_variable& var = m.table.variables[static_cast<std::size_t>(s)];
        for (const zt_value& value : var.values) {
            keys[static_cast<std::size_t>(s)].push_back(series_key(m.o, m.code_file, var, value));
        }
    }
    std::string seg = series_prefix(m.o);
    const std::size_t base = seg.size();
    // Where the keys up to each level end in seg: a row rewrites the keys
    // from the level where it opens.
    std::vector<std::size_t> ends(static_cast<std::size_t>(stubs), base);
    bool whole = true;
    walk_stub_rows(m.table, [&](const stub_row& row) {
        const auto first = static_cast<std::size_t>(row.first_start);
        seg.resize(first == 0 ? base : ends[first - 1]);
        for (std::size_t l = first; l < row.levels.size(); ++l) {
            seg += ':';
            seg += keys[l][static_cast<std::size_t>(row.levels[l].value)];
            ends[l] = seg.size();
        }
        whole = write_series_row(m, seg, row.row);
        return whole;
    });
    return whole;
}

bool gesmes_has_notes(const zt_table& table) {
    bool notes = !table.notex.empty() || !table.note.empty() || !table.cellnote_texts.empty() ||
                 !table.cellnotex_texts.empty();
    for (const zt_variable& var : table.variables) {
        notes = notes || !var.notex.empty() || !var.note.empty();
        for (const zt_value& value : var.values) notes = notes || !value.valuenotex.empty() || !value.valuenote.empty();
    }
    if (!table.contents_list.empty()) {
        const contents_info& c = table.contents_list.front();
        notes = notes || !c.reference_period.empty() || !c.base_period.empty();
    }
    return notes;
}

// REL, ARR and IDE of a note, then its text: first, ": " and second.
void write_note(message& m, std::string_view rel, std::string_view arr, const text_list& first,
                const text_list& second) {
    m.e.segment(rel);
    m.e.segment(arr);
    m.e.segment("IDE+Z11+FOOTNOTE");
    ftx_writer ftx(m.e);
    ftx.begin();
    ftx.lines(first);
    if (!first.empty() && !second.empty()) ftx.separator();
    ftx.lines(second);
    ftx.end();
}

// The notes of single cells: every CELLNOTE, then every CELLNOTEX, keyed
// by the values they name.
void gesmes_cellnote_attrs(message& m) {
    const zt_table& table = m.table;
    auto notes = [&](const text_list& texts, std::vector<cellnote_link> zt_variable::*links) {
        for (std::size_t k = 0; k < texts.size(); ++k) {
            std::string list;
            int n = 0;
            for (std::size_t v = 0; v < table.variables.size(); ++v) {
                const zt_variable& var = table.variables[v];
                const std::vector<cellnote_link>& l = var.*links;
                const int value = k < l.size() ? l[k].value : no_index;
                if (value != no_index && value < static_cast<int>(var.values.size())) {
                    list += ':';
                    // The value's own key: a cell note is not looked up.
                    list += unoc_text(own_key(var.values[static_cast<std::size_t>(value)]));
                    ++n;
                } else if (v + 1 < table.variables.size()) {
                    list += ':';
                    ++n;
                }
            }
            if (!list.empty() && list.back() == ':') {
                list.pop_back();
                --n;
            }
            write_note(m, "REL+Z01+4", "ARR+" + std::to_string(n) + "+" + m.o.keys1 + list, {texts[k]}, {});
        }
    };
    notes(table.cellnote_texts, &zt_variable::cellnote_links);
    notes(table.cellnotex_texts, &zt_variable::cellnotex_links);
}

void write_attributes(message& m) {
    const zt_table& table = m.table;
    m.e.segment("FNS+Attributes:10");
    m.e.segment("REL+Z01+1");
    m.e.segment("ARR+0");
    m.e.segment("IDE+Z11+TITLE");
    m.e.segment("FTX+ACM+++" + (table.title.empty() ? std::string() : unoc_text(table.title.front())));
    if (!gesmes_has_notes(table)) return;
    if (!table.contents_list.empty() && !table.contents_list.front().reference_period.empty()) {
        m.e.segment("REL+Z01+1");
        m.e.segment("ARR+0");
        m.e.segment("IDE+Z11+REF_PERIOD");
        m.e.segment("FTX+ACM+++" + unoc_text(table.contents_list.front().reference_period.front()));
    }
    if (!table.notex.empty() || !table.note.empty()) write_note(m, "REL+Z01+1", "ARR+0", table.notex, table.note);
    const int stubs = stub_count(table);
    const int arr_var = std::max(m.o.arr_var, 0);
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        const zt_variable& var = table.variables[i];
        if (!var.notex.empty() || !var.note.empty()) write_note(m, "REL+Z01+1", "ARR+0", var.notex, var.note);
        for (const zt_value& value : var.values) {
            if (value.valuenotex.empty() && value.valuenote.empty()) continue;
            std::string arr = "ARR+" + std::to_string(static_cast<std::int64_t>(arr_var) + static_cast<std::int64_t>(i)) + "+";
            if (i == 0) arr.append(static_cast<std::size_t>(arr_var), ':');
            arr += ':';
            for (int s = 0; s < stubs; ++s) {
                if (static_cast<std::size_t>(s) == i) {
                    arr += value_note_key(m.o, m.code_file, var, value);
                } else {
                    arr += ':';
                }
            }
            write_note(m, "REL+Z01+4", arr, value.valuenotex, value.valuenote);
        }
    }
    gesmes_cellnote_attrs(m);
}

// The caller's texts as the message holds them: released and in UNOC, as
// the table's texts are. The key lists stand as given: their ':'s part
// their keys.
gesmes_options message_texts(const gesmes_options& given) {
    gesmes_options o = given;
    for (std::string* text : {&o.sender, &o.receiver, &o.interchange, &o.message_ref, &o.dsn, &o.datastruct, &o.conf,
                              &o.obs_status, &o.code_list_org, &o.contact_name, &o.contact_email}) {
        *text = unoc_text(*text);
    }
    return o;
}

int write_message(const gesmes_options& given, export_run& run) {
    const zt_table& table = *run.table;
    const gesmes_options o = message_texts(given);
    message m{o, run, table, edifact_writer(*run.output), {}, time_format_code(table),
              std::vector<double>(static_cast<std::size_t>(heading_cells(table))), platform::side_ini(o.code_file)};
    append_unoc(table.time_list.front().period, m.periods);
    append_unoc(table.time_list.back().period, m.periods);
    const char include = o.include.empty() ? '\0' : o.include.front();
    const platform::local_time now = platform::local_now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d:%02d%02d", now.year % 100, now.month, now.day, now.hour,
                  now.minute);

    edifact_writer& e = m.e;
    e.advice();
    e.service("UNB+UNOC:3+" + o.sender + "+" + o.receiver + "+" + stamp + "+" + o.interchange + "++GESMES/TS" +
              (o.test == 1 ? "++++1" : ""));
    e.segment("UNH+" + o.message_ref + "+GESMES:2:1:E6");
    e.segment(include == 'M' ? "BGM+73" : "BGM+74");
    e.segment("NAD+Z02+" + o.code_list_org);
    e.segment("NAD+MR+" + o.receiver);
    e.segment("NAD+MS+" + o.sender);
    e.segment("IDE+10+" + o.dsn);
    e.segment("CTA+CC+:" + o.contact_name);
    e.segment("COM+" + o.contact_email + ":EM");
    e.segment("DSI+" + o.dsn);
    e.segment("STS+3+7");
    e.segment("DTM+242:" + preparation_time(table) + ":203");
    e.segment("DTM+Z02:" + m.periods + std::string(m.code));
    e.segment("IDE+5+" + o.datastruct);
    e.segment("GIS+AR3");
    e.segment("GIS+1:::-");
    const bool whole = stub_count(table) > 0 ? gesmes_series_rec(m) : gesmes_series_nostub(m);
    if (!whole) return export_code::short_input;
    if (include == 'A') write_attributes(m);
    e.segment("UNT+" + std::to_string(e.count() + 1) + "+" + o.message_ref);
    // The interchange holds the one message.
    e.service("UNZ+1+" + o.interchange);
    return export_code::ok;
}

// The checks before the output exists.
int check_table(export_run& run) {
    const zt_table& table = *run.table;
    if (table.time_list.empty()) return gesmes_code::no_timeval;
    if (table.first_heading == no_index) return gesmes_code::no_heading;
    if (table.first_heading + 1 < static_cast<int>(table.variables.size())) return gesmes_code::two_headings;
    if (table.variables[static_cast<std::size_t>(table.first_heading)].time_flag == 0) {
        return gesmes_code::heading_not_time;
    }
    return export_code::ok;
}

}  // namespace

int gesmes_message(const gesmes_options& o) {
    return export_guarded([&] {
        export_request request(o);
        request.reads = {o.code_file};
        export_body body;
        body.prepare = check_table;
        body.write = [&o](export_run& r) { return write_message(o, r); };
        return run_export(gesmes_road, request, body);
    });
}

namespace {
constexpr code_sentence gesmes_rows[] = {
    {gesmes_code::no_timeval, "the table has no TIMEVAL list"},
    {gesmes_code::two_headings, "the table has more than one HEADING variable"},
    {gesmes_code::no_heading, "the table has no HEADING variable"},
    {gesmes_code::heading_not_time, "the HEADING variable is not the time variable"},
};
}  // namespace

code_table gesmes_code_table() { return gesmes_rows; }

const char* gesmes_code_message(int code) { return export_code_message(gesmes_rows, code); }

namespace {

using k = key_read;
constexpr arg_type text = arg_type::text;
constexpr arg_type number = arg_type::number;

// A [Gesmes] key that read_gesmes_settings reads into the argument name.
constexpr export_arg setting(std::string_view name, arg_type type, std::string_view key, std::size_t limit,
                             std::string_view default_value = {}) {
    return {name, type, {.how = k::custom, .section = "Gesmes", .key = key, .limit = limit,
                         .default_value = default_value}};
}
// One the query must give.
constexpr export_arg required(std::string_view name, std::string_view key) {
    export_arg arg = setting(name, text, key, 100);
    arg.ini.required = true;
    return arg;
}

constexpr option_row<gesmes_options> gesmes_args[] = {
    {{"in", text, {k::infile}}, &gesmes_options::in},
    {{"out", text, {k::outfile}}, &gesmes_options::out},
    {{"unitvar", text, {k::text, "Query", "UnitVar", 260}}, &gesmes_options::unit_var},
    {required("sender", "Sender"), &gesmes_options::sender},
    {required("receiver", "Receiver"), &gesmes_options::receiver},
    {required("interchangemsg", "InterchangeMsg"), &gesmes_options::interchange},
    {required("messageref", "MessageRef"), &gesmes_options::message_ref},
    {required("dsn", "DSN"), &gesmes_options::dsn},
    {required("datastruct", "Datastruct"), &gesmes_options::datastruct},
    {required("conf", "Conf"), &gesmes_options::conf},
    {required("obsstatus", "ObsStatus"), &gesmes_options::obs_status},
    {setting("include", text, "Include", 10, "D"), &gesmes_options::include},
    {required("codelistorg", "CodeListOrg"), &gesmes_options::code_list_org},
    {setting("test", number, "Test", 10), &gesmes_options::test},
    // Read only where it can be read.
    {setting("codefile", text, "CodeFile", 1000), &gesmes_options::code_file},
    {setting("arrvar", number, "ARRvar", 100), &gesmes_options::arr_var},
    // ARR1 .. ARRn and ARRn+1 .. ARR16, n the ARRvar: the first list's key
    // names the family and its first number, the second's its last.
    {setting("keys1", text, "ARR1", 100), &gesmes_options::keys1},
    {setting("keys2", text, "ARR16", 100), &gesmes_options::keys2},
    {setting("contactname", text, "ContactName", 100, "missing"), &gesmes_options::contact_name},
    {setting("contactemail", text, "ContactEmail", 100, "missing"), &gesmes_options::contact_email},
};

// The key lists are built in buffers of this size: a list holds one
// character less.
constexpr std::size_t gesmes_keys_size = 100;

// A key of a numbered family ("ARR16") as its family and number.
struct numbered_key {
    std::string_view family;
    int number = 0;
};

numbered_key numbered(std::string_view key) {
    const std::size_t digits = key.find_first_of("0123456789");
    return {key.substr(0, digits), platform::c_number(key.substr(digits))};
}

// The highest n for which the section has a key of the family with the
// number n; 0 for none. The key lists need not look further, however large
// ARRvar is.
int highest_key(ini_keys& q, std::string_view section, std::string_view family) {
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    int highest = 0;
    for (const std::string& key : q.section_keys(section)) {
        if (key.size() <= family.size() || key.size() > family.size() + 9 ||
            !std::equal(family.begin(), family.end(), key.begin(),
                        [&](char a, char b) { return lower(a) == lower(b); })) {
            continue;
        }
        std::string_view digits = std::string_view(key).substr(family.size());
        if (digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        highest = std::max(highest, platform::c_number(digits));
    }
    return highest;
}

// The present values of the keys first .. last of the family, each
// released as a key of the message (a ':' of its own as "?:") and followed
// by ":". `given` counts the characters of the list as the query holds
// them: the list's limit is on those.
std::string family_keys(ini_keys& q, const ini_source& from, std::string_view family, int first, int last,
                        std::size_t& given) {
    std::string list;
    given = 0;
    for (int i = first; i <= last; ++i) {
        std::string value = q.text(from.section, std::string(family) + std::to_string(i), from.limit);
        if (value.empty()) continue;
        append_unoc(value, list);
        list += ':';
        given += value.size() + 1;
        if (given > gesmes_keys_size) break;  // refused below
    }
    return list;
}

// The key lists of the rows first (its family's keys from its number to the
// ARRvar n) and second (those after the first list's, to its number).
int read_key_lists(ini_keys& q, const export_arg& first, const export_arg& second, int n, named_args& a) {
    const numbered_key from = numbered(first.ini.key), to = numbered(second.ini.key);
    const int highest = highest_key(q, first.ini.section, from.family);
    std::size_t given1 = 0, given2 = 0;
    std::string list1 = family_keys(q, first.ini, from.family, from.number, std::min(n, highest), given1);
    if (!list1.empty()) {
        list1.pop_back();
        --given1;
    }
    const int after = n < to.number ? std::max(n, from.number - 1) + 1 : to.number + 1;
    std::string list2 = family_keys(q, second.ini, to.family, after, std::min(to.number, highest), given2);
    if (given1 >= gesmes_keys_size || given2 >= gesmes_keys_size) return q.fail(gesmes_code::keys_too_long);
    a.set(first.name, std::move(list1));
    a.set(second.name, std::move(list2));
    return 0;
}

// The [Gesmes] settings, in the order of their rows, each by its row: a
// number as it stands, a text that is empty refused where the row requires
// it and else its default; the code file only where it can be read; the
// key lists from the numbered keys.
int read_gesmes_settings(ini_keys& q, named_args& a) {
    int arr_var = 0;
    const export_arg* first_list = nullptr;
    for (const option_row<gesmes_options>& row : gesmes_args) {
        const export_arg& arg = row.arg;
        const ini_source& from = arg.ini;
        if (from.how != k::custom) continue;
        if (row.number != nullptr) {
            const int n = q.number(from.section, from.key, from.limit);
            if (row.number == &gesmes_options::arr_var) arr_var = n;
            a.set(arg.name, n);
        } else if (row.text == &gesmes_options::keys1) {
            first_list = &arg;
        } else if (row.text == &gesmes_options::keys2) {
            if (int code = read_key_lists(q, *first_list, arg, arr_var, a); code != 0) return code;
        } else {
            std::string value = q.text(from.section, from.key, from.limit);
            if (value.empty() && from.required) return q.fail(gesmes_code::key_missing);
            if (row.text == &gesmes_options::code_file) {
                // A code file that cannot be read is no code file.
                if (!value.empty() && !platform::profile_file_readable(value)) value.clear();
            } else if (value.empty()) {
                value = from.default_value;
            }
            a.set(arg.name, std::move(value));
        }
    }
    return 0;
}

}  // namespace

// Not offered in XML queries.
const export_registration gesmes_registration = row_registration<gesmes_args, gesmes_message, gesmes2003>({
    .export_name = "gesmes2003",
    .functions = {"gesmes"},
    .read_ini = read_gesmes_settings,
    .codes = gesmes_code_table,
    .reads = [](const named_args& a) {
        return std::vector<std::string>{row_options(gesmes_args, a).code_file};
    },
});

extern "C" int gesmes2003(const char* in, const char* out, const char* UnitVar, const char* Sender,
                          const char* Receiver, const char* InterchangeMsg, const char* MessageRef, const char* DSN,
                          const char* Datastruct, const char* Conf, const char* ObsStatus, const char* Include,
                          const char* CodeListOrg, int Test, const char* CodeFile, int ARRvar, const char* ARRlist1,
                          const char* ARRlist2, const char* ContactName, const char* ContactEmail) {
    return c_entry<gesmes_args, gesmes_message>(in, out, UnitVar, Sender, Receiver, InterchangeMsg, MessageRef, DSN,
                                                Datastruct, Conf, ObsStatus, Include, CodeListOrg, Test, CodeFile,
                                                ARRvar, ARRlist1, ARRlist2, ContactName, ContactEmail);
}
