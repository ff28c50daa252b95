#include "exports/dbase/dbase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string_view>
#include <vector>

#include "core/reader/datablock.h"
#include "core/table.h"
#include "exports/dbase/dbf.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "platform/codepage.h"

namespace {

// A number field is 10 characters wide unless a cell needs more, up to 19,
// the widest number a dBase field holds.
constexpr std::size_t number_width = 10;
constexpr std::size_t widest_number = 19;
// The text fields of the wide forms are at least this wide.
constexpr std::size_t least_wide_text = 15;
// The text field of the long form for a variable whose texts are all empty.
constexpr std::size_t empty_text_width = 6;

// Field names are at most 10 characters: the descriptor holds 11, but
// readers take 10 (dBase itself ends the name with a NUL in the 11th).
constexpr std::size_t field_name_limit = 10;
// The field of the nameless variable when no unit name is given.
constexpr std::string_view nameless_field = "UNIT";
// Put before a name that does not begin with a letter.
constexpr char name_prefix = 'V';

struct dbf_field {
    std::string name;
    char type = 'C';
    std::size_t width = 0;
    int decimals = 0;
    // The name is cut to this many characters before it is made valid.
    std::size_t name_limit = field_name_limit;
};

// What a file holds and where the parts of a record go.
struct dbf_plan {
    std::vector<dbf_field> fields;
    // Per variable whose texts the records carry (every variable in the
    // long form, every STUB variable in the wide forms): the field of its
    // value texts and of its codes (0: none), counted from 1.
    std::vector<int> text_field, code_field;
    int first_number = 1;  // the field of the first number
};

// The texts a variable's values are written with, converted once.
struct value_texts {
    std::vector<std::string> texts, codes;
};

std::size_t longest_text(const zt_variable& v) {
    std::size_t n = 0;
    for (const zt_value& value : v.values) n = std::max(n, value.text.size());
    return std::min<std::size_t>(n, dbf_max_width);
}

std::string field_name(char letter, std::size_t k) { return letter + std::to_string(k); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A field name as readers compare them: in any case.
std::string name_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

// A name that every reader takes as it stands: cut to limit, every
// character but a letter, a digit or '_' (a letter beyond ASCII too, which
// readers do not decode in names) as '_', the prefix before a name that
// does not begin with a letter, at most 10 characters. The empty name
// (the nameless variable without a unit name) is UNIT.
std::string valid_name(std::string name, std::size_t limit) {
    if (name.empty()) return std::string(nameless_field);
    if (name.size() > limit) name.resize(limit);
    for (char& c : name) {
        if (!is_letter(c) && !is_digit(c) && c != '_') c = '_';
    }
    if (!is_letter(name.front())) name.insert(name.begin(), name_prefix);
    if (name.size() > field_name_limit) name.resize(field_name_limit);
    return name;
}

// The valid name made unique among the names already taken: a name taken
// before takes the lowest number from 1 on that makes it unique, in its
// last places within limit ("population" after "population" is
// "populatio1"); a number that leaves no room for the first letter makes
// the name longer, up to 10.
std::string unique_name(const std::string& name, std::size_t limit, std::set<std::string>& taken) {
    limit = std::min(field_name_limit, std::max(limit, name.size()));
    std::string candidate = name;
    for (int n = 1; !taken.insert(name_key(candidate)).second; ++n) {
        const std::string suffix = std::to_string(n);
        const std::size_t room = std::min(field_name_limit, std::max(limit, suffix.size() + 1));
        candidate = name.substr(0, std::min(name.size(), room - suffix.size())) + suffix;
    }
    return candidate;
}

// The names of one file, each valid and no two alike in any case. The
// number fields' names (TABCELL, or N and the field number) are taken
// first, then the others in field order.
void name_fields(std::vector<dbf_field>& fields) {
    std::set<std::string> taken;
    for (bool numbers : {true, false}) {
        for (dbf_field& f : fields) {
            if ((f.type == 'N') != numbers) continue;
            f.name = unique_name(valid_name(std::move(f.name), f.name_limit), f.name_limit, taken);
        }
    }
}

// The long form: per variable in chain order a text field as wide as its
// longest value text (6 when that is empty), named by the variable (the
// nameless one by unit_name) cut to that width; then the number field
// TABCELL.
dbf_plan dbf_fields_long(const zt_table& t, const std::string& unit_name, const dbf_field& number) {
    dbf_plan p;
    for (const zt_variable& v : t.variables) {
        std::size_t width = longest_text(v);
        if (width == 0) width = empty_text_width;
        // The OEM form, in which the names stood before they were made
        // valid: a letter that 850 writes as its ASCII twin stays a letter.
        std::string name = platform::to_oem(v.name ? *v.name : unit_name);
        // The name UNIT stands whole.
        const std::size_t limit = name.empty() ? field_name_limit : std::min(width, field_name_limit);
        p.fields.push_back({std::move(name), 'C', width, 0, limit});
        p.text_field.push_back(static_cast<int>(p.fields.size()));
        p.code_field.push_back(0);
    }
    p.first_number = static_cast<int>(p.fields.size()) + 1;
    p.fields.push_back({"TABCELL", 'N', number.width, number.decimals});
    return p;
}

// The wide forms (dbakonv2, dbakonv3, dbaseConv; a table without STUB
// variables has number fields only): per STUB variable a code field where
// with_code says so, then its text field, each as wide as the longest STUB
// value text but at least 15; then a number field per heading cell. Each
// field is named by its letter and its number.
dbf_plan dbf_fields_wide(const zt_table& t, const std::vector<bool>& with_code, const dbf_field& number) {
    dbf_plan p;
    const int stubs = stub_count(t);
    std::size_t width = least_wide_text;
    for (int d = 0; d < stubs; ++d) width = std::max(width, longest_text(t.variables[static_cast<std::size_t>(d)]));
    auto add = [&p](char type, std::size_t w, int decimals) {
        p.fields.push_back({field_name(type, p.fields.size() + 1), type, w, decimals});
        return static_cast<int>(p.fields.size());
    };
    for (int d = 0; d < stubs; ++d) {
        p.code_field.push_back(with_code[static_cast<std::size_t>(d)] ? add('C', width, 0) : 0);
        p.text_field.push_back(add('C', width, 0));
    }
    p.first_number = static_cast<int>(p.fields.size()) + 1;
    for (std::int64_t k = heading_cells(t); k > 0; --k) add('N', number.width, number.decimals);
    return p;
}

// Which STUB variables get a code field: in dbakonv3 the last one with a
// MAP; in dbaseConv those whose first value has a code, all of them in
// mode 1, those with DOUBLECOLUMN in mode 2.
std::vector<bool> code_fields(const zt_table& t, dbase_form form, int mode) {
    const int stubs = stub_count(t);
    std::vector<bool> with_code(static_cast<std::size_t>(stubs), false);
    if (form == dbase_form::map_code) {
        for (int d = stubs - 1; d >= 0; --d) {
            if (!t.variables[static_cast<std::size_t>(d)].map.empty()) {
                with_code[static_cast<std::size_t>(d)] = true;
                break;
            }
        }
    } else if (form == dbase_form::codes) {
        for (int d = 0; d < stubs; ++d) {
            const zt_variable& v = t.variables[static_cast<std::size_t>(d)];
            const bool coded = !v.values.empty() && v.values.front().code.has_value();
            with_code[static_cast<std::size_t>(d)] = coded && (mode == 1 || (mode == 2 && v.double_column == 1));
        }
    }
    return with_code;
}

// The number a cell is written with: a missing-value cell (a quoted token,
// or a marker in memory) is the marker number.
double cell_number(const export_cell& cell, double marker) {
    const bool missing = cell.missing();
    return missing ? marker : cell.value;
}

// A token that is a plain decimal: an optional sign, digits, and a point
// with more digits, at least one digit in all.
struct plain_decimal {
    bool negative = false;
    std::string_view integer;   // the integer digits after any leading zeros
    std::string_view fraction;  // the digits after the point
};

bool read_plain_decimal(std::string_view t, plain_decimal& d) {
    std::size_t i = 0;
    d.negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) ++i;
    const std::size_t digits_from = i;
    while (i < t.size() && t[i] == '0') ++i;
    const std::size_t first = i;
    while (i < t.size() && is_digit(t[i])) ++i;
    d.integer = t.substr(first, i - first);
    const bool integer_digits = i > digits_from;
    d.fraction = t.substr(i, 0);
    if (i < t.size() && t[i] == '.') {
        const std::size_t from = ++i;
        while (i < t.size() && is_digit(t[i])) ++i;
        d.fraction = t.substr(from, i - from);
    }
    return i == t.size() && (integer_digits || !d.fraction.empty());
}

// The width of a token that is no finite number: none holds it, and the
// road refuses the table.
constexpr std::size_t no_width = SIZE_MAX;

// The widest text of a cell token at places decimals; 0 when it cannot
// be wider than a number field of 10, no_width for a number that is not
// finite. A plain decimal is measured by its text (sign, integer digits, a
// carry of the rounding and the decimals), any other token by its number.
std::size_t token_width(std::string_view t, unsigned places, std::size_t marker_width) {
    if (!t.empty() && t.front() == '"') return marker_width;
    plain_decimal d;
    if (read_plain_decimal(t, d)) {
        const std::size_t most =
            (d.negative ? 1 : 0) + std::max<std::size_t>(d.integer.size(), 1) + 1 + (places > 0 ? places + 1 : 0);
        if (most <= number_width) return 0;
    }
    const double v = cell_value(t);
    return finite_cell(v) ? dbf_number_width(v, places) : no_width;
}

// The widest number text of the streamed cells, scanned in blocks from
// where the input stands: by the token rule of the road (blanks, TABs, ","
// and ";" part the tokens, line ends inside a token are dropped), at most
// total tokens. Returns the number of tokens seen.
std::int64_t scan_token_widths(platform::stream& in, std::int64_t total, unsigned places, std::size_t marker_width,
                               std::size_t& widest) {
    // 0 a character of a token, 1 a separator, 2 a line end.
    static constexpr auto kinds = [] {
        std::array<unsigned char, 256> k{};
        for (unsigned char c : {' ', '\t', ',', ';'}) k[c] = 1;
        for (unsigned char c : {'\r', '\n'}) k[c] = 2;
        return k;
    }();
    auto kind = [](char c) { return kinds[static_cast<unsigned char>(c)]; };
    constexpr std::size_t block_size = std::size_t(1) << 16;
    std::vector<char> block(block_size);
    // A token cut by a line end or by the end of a block is put together
    // here; most lie whole in their block and are measured where they lie.
    std::string pending;
    bool in_token = false;
    line_end_watch watch;  // of a token cut by a line end
    std::int64_t seen = 0;
    note_block_start();
    auto measure = [&](std::string_view t) {
        if (watch.glued()) note_glued_token();
        widest = std::max(widest, token_width(t.substr(0, cell_tokens::token_limit), places, marker_width));
        ++seen;
        in_token = false;
    };
    while (seen < total) {
        const std::size_t n = in.read_bytes(block.data(), block.size());
        if (n == 0) break;
        const char* p = block.data();
        const char* const end = p + n;
        while (p < end && seen < total) {
            if (!in_token) {
                while (p < end && kind(*p) != 0) ++p;
                if (p == end) break;
                in_token = true;
                pending.clear();
                watch = {};
            }
            const char* const from = p;
            while (p < end && kind(*p) == 0) ++p;
            if (p != from) watch.see(*from);
            if (p == end || kind(*p) == 2) {
                if (pending.size() < cell_tokens::token_limit) pending.append(from, p);
                if (p < end) watch.see(*p++);
                continue;
            }
            if (pending.empty()) {
                measure(std::string_view(from, static_cast<std::size_t>(p - from)));
            } else {
                pending.append(from, p);
                measure(pending);
            }
            ++p;
        }
    }
    if (in_token && seen < total) measure(pending);
    return seen;
}

// The width of the number fields: 10 while every cell fits it with its
// decimals, else the widest cell's (found in a pass over the cells before
// the output exists). 0, beyond_format_limits past 19, or the code of a
// block that ends early.
int measure_numbers(export_run& run, double marker, int decimals, std::size_t& width) {
    cell_mark mark;
    if (int code = mark_cells(run, mark); code != export_code::ok) return code;
    const auto places = static_cast<unsigned>(decimals);
    std::size_t widest = 0;
    if (run.input != nullptr) {
        const std::int64_t seen =
            scan_token_widths(*run.input, run.cell_total, places, dbf_number_width(marker, places), widest);
        if (widest == no_width) return load_code::non_finite;
        if (seen < run.cell_total) return export_code::short_input;
        if (!rewind_cells(run, mark)) return export_code::file_error;
    } else {
        // The text of a number is the longer the larger its size: the
        // largest positive and the largest negative number decide.
        double positive = -1, negative = -1;
        for (std::int64_t k = 0; k < run.cell_total && run.cells != nullptr; ++k) {
            double v = run.cells[k];
            if (is_marker_or_nil(v)) v = marker;
            if (!std::isfinite(v)) continue;
            if (std::signbit(v)) {
                negative = std::max(negative, -v);
            } else {
                positive = std::max(positive, v);
            }
        }
        if (positive >= 0) widest = dbf_number_width(positive, places);
        if (negative >= 0) widest = std::max(widest, dbf_number_width(-negative, places));
    }
    width = std::max(number_width, widest);
    return width > widest_number ? export_code::beyond_format_limits : export_code::ok;
}

void put_value(dbf_file& h, const dbf_plan& p, const std::vector<value_texts>& texts, int variable, int value) {
    const auto v = static_cast<std::size_t>(variable);
    const auto i = static_cast<std::size_t>(value);
    dbf_putfield(h, 0, p.text_field[v], std::string_view(texts[v].texts[i]));
    if (p.code_field[v] != 0) dbf_putfield(h, 0, p.code_field[v], std::string_view(texts[v].codes[i]));
}

// A number no field holds (NaN, an infinity) leaves its field empty.
void put_number(dbf_file& h, int field, double v) {
    if (std::isfinite(v)) {
        dbf_putfield(h, 1, field, v);
    } else {
        dbf_putfield(h, 0, field, std::string_view(""));
    }
}

// The text of a number field, right-aligned in width, of a token that is a
// plain decimal with no more decimals than the field and few enough digits
// that its number prints as the same decimal: what the library would
// write for its number, put together from the token's digits. False for
// any other token.
bool decimal_field_text(std::string_view t, std::size_t width, int decimals, char* out) {
    plain_decimal d;
    const auto places = static_cast<std::size_t>(decimals);
    // 15 significant digits print back as the decimal they were read from.
    if (!read_plain_decimal(t, d) || d.fraction.size() > places || d.integer.size() + places > 15) return false;
    const bool negative = d.negative;
    const std::size_t integer = d.integer.size(), fraction_digits = d.fraction.size();
    const std::size_t length = (negative ? 1 : 0) + std::max<std::size_t>(integer, 1) + (places > 0 ? places + 1 : 0);
    if (length > width) return false;
    char* q = out;
    std::memset(q, ' ', width - length);
    q += width - length;
    if (negative) *q++ = '-';
    if (integer == 0) {
        *q++ = '0';
    } else {
        std::memcpy(q, d.integer.data(), integer);
        q += integer;
    }
    if (places > 0) {
        *q++ = '.';
        std::memcpy(q, d.fraction.data(), fraction_digits);
        std::memset(q + fraction_digits, '0', places - fraction_digits);
    }
    return true;
}

// Puts a cell into its number field.
struct number_put {
    double marker = 0;
    std::size_t width = 0;
    int decimals = 0;
    char text[dbf_max_width];  // scratch

    void operator()(dbf_file& h, int field, const export_cell& cell) {
        if (cell.streamed && !cell.quoted() && decimal_field_text(cell.token, width, decimals, text)) {
            dbf_putfield(h, 0, field, std::string_view(text, width));
        } else {
            put_number(h, field, cell_number(cell, marker));
        }
    }
};

// The STUB texts of a row that changed since the row before; the record
// keeps the others.
void put_stub_row(dbf_file& h, const dbf_plan& p, const std::vector<value_texts>& texts, const stub_row& row) {
    for (std::size_t d = static_cast<std::size_t>(row.first_start); d < row.levels.size(); ++d) {
        put_value(h, p, texts, row.levels[d].variable, row.levels[d].value);
    }
}

// Long form: a record per data cell, in the data order of the table file,
// with the text of every variable's value at the cell.
int dbf_rows_long(dbf_file& h, export_run& run, const dbf_plan& p, const std::vector<value_texts>& texts,
                  number_put& put) {
    const zt_table& t = *run.table;
    const std::vector<heading_level> levels = heading_levels(t);
    const std::int64_t columns = heading_cells(t);
    export_cell cell;
    bool whole = true;
    walk_stub_rows(t, [&](const stub_row& row) {
        if (!whole) return;
        put_stub_row(h, p, texts, row);
        for (std::int64_t c = 0; c < columns; ++c) {
            for (const heading_level& level : levels) {
                if (c % level.stride == 0) put_value(h, p, texts, level.variable, heading_value(level, c));
            }
            if (!next_cell(run, cell)) {
                whole = false;
                return;
            }
            put(h, p.first_number, cell);
            DBFWREC(h);
        }
    });
    return whole ? export_code::ok : export_code::short_input;
}

// Wide forms: a record per stub row with its texts (and codes) and its
// heading cells; a table without STUB variables is one record of cells.
int dbf_rows_wide(dbf_file& h, export_run& run, const dbf_plan& p, const std::vector<value_texts>& texts,
                  number_put& put) {
    const zt_table& t = *run.table;
    const std::int64_t columns = heading_cells(t);
    export_cell cell;
    bool whole = true;
    walk_stub_rows(t, [&](const stub_row& row) {
        if (!whole) return;
        put_stub_row(h, p, texts, row);
        for (std::int64_t c = 0; c < columns; ++c) {
            if (!next_cell(run, cell)) {
                whole = false;
                return;
            }
            put(h, p.first_number + static_cast<int>(c), cell);
        }
        DBFWREC(h);
    });
    return whole ? export_code::ok : export_code::short_input;
}

struct dbase_job {
    dbf_plan plan;
    std::uint8_t code_page = dbf_driver_cp850;  // the header's language driver
    dbf_field number;  // the form of every number field
    std::vector<value_texts> texts;
    std::size_t record_length = 1;
};

// The code page of a file's texts, as its header's language driver names
// it: 850, in which the exports write their texts, but for a dbakonv3 file
// whose MAP codes hold a character beyond ASCII. Those codes are the keys
// of the map's regions and stand as the table has them, in 1252, and the
// texts of the file are written in 1252 with them, so that the one page
// the header names reads every field.
std::uint8_t file_code_page(const zt_table& t, dbase_form form, const std::vector<bool>& with_code) {
    if (form != dbase_form::map_code) return dbf_driver_cp850;
    for (std::size_t d = 0; d < with_code.size(); ++d) {
        if (!with_code[d]) continue;
        for (const zt_value& value : t.variables[d].values) {
            if (!value.code) continue;
            for (char c : *value.code) {
                if (static_cast<unsigned char>(c) >= 0x80) return dbf_driver_cp1252;
            }
        }
    }
    return dbf_driver_cp850;
}

// Everything the file needs that can be known before it exists: the
// fields, their names and limits, the code page and the texts in it.
int prepare_dbase(export_run& run, const dbase_options& o, dbase_job& job) {
    const zt_table& t = *run.table;
    const bool long_form = o.form == dbase_form::long_form;
    const std::vector<bool> with_code = code_fields(t, o.form, o.mode);
    const auto carried = long_form ? t.variables.size() : static_cast<std::size_t>(stub_count(t));
    const std::int64_t fields = static_cast<std::int64_t>(carried) +
                                std::count(with_code.begin(), with_code.end(), true) +
                                (long_form ? 1 : heading_cells(t));
    if (fields > dbf_max_fields) return export_code::beyond_format_limits;

    const int decimals = std::max(max_precision(t), t.decimals);
    dbf_field number{"", 'N', number_width, 0};
    if (int code = measure_numbers(run, o.marker_number, decimals, number.width); code != export_code::ok) {
        return code;
    }
    number.decimals = std::min(decimals, static_cast<int>(number.width) - 2);
    job.number = number;
    job.plan = long_form ? dbf_fields_long(t, o.unit_name, number) : dbf_fields_wide(t, with_code, number);
    job.record_length = 1;
    for (const dbf_field& f : job.plan.fields) job.record_length += f.width;
    if (job.record_length > dbf_max_record_length) return export_code::beyond_format_limits;

    name_fields(job.plan.fields);

    job.code_page = file_code_page(t, o.form, with_code);
    const bool oem = job.code_page == dbf_driver_cp850;
    auto in_page = [oem](const std::string& text) { return oem ? platform::to_oem(text) : text; };
    // The MAP codes of dbakonv3 stand as the table has them; dbaseConv's
    // codes are texts like the others.
    const bool codes_in_page = o.form == dbase_form::codes;
    job.texts.assign(carried, {});
    for (std::size_t v = 0; v < carried; ++v) {
        value_texts& vt = job.texts[v];
        for (const zt_value& value : t.variables[v].values) {
            vt.texts.push_back(in_page(value.text));
            if (job.plan.code_field[v] == 0) continue;
            const std::string code = value.code.value_or(std::string());
            vt.codes.push_back(codes_in_page ? in_page(code) : code);
        }
    }
    return export_code::ok;
}

int write_dbase(export_run& run, const dbase_options& o, const dbase_job& job) {
    const dbf_plan& p = job.plan;
    std::unique_ptr<dbf_file> h = DBFALLOC(static_cast<int>(p.fields.size()), job.record_length);
    if (!h) return export_code::no_memory;
    h->header_template[dbf_language_driver] = job.code_page;
    for (std::size_t i = 0; i < p.fields.size(); ++i) {
        const dbf_field& f = p.fields[i];
        if (DBFLDSET(*h, static_cast<int>(i + 1), f.name, f.type, static_cast<int>(f.width), f.decimals) != 0) {
            return export_code::beyond_format_limits;
        }
    }
    // The library creates the file where the road writes the output, and
    // the road gives it its name when the export ends with 0.
    if (DBFOPEN(*h, "", run.output_path) == nullptr) return export_code::file_error;
    number_put put{o.marker_number, job.number.width, job.number.decimals, {}};
    const int code = o.form == dbase_form::long_form ? dbf_rows_long(*h, run, p, job.texts, put)
                                                      : dbf_rows_wide(*h, run, p, job.texts, put);
    if (code != export_code::ok) return code;
    return DBFCLOSE(*h) == 0 ? export_code::ok : export_code::file_error;
}

constexpr export_road dbase_road(std::string_view name) {
    return {
        .name = name,
        .input = export_input_kind::path_or_table,
        // The notes are not written: re-flowing them would only change a
        // caller's table.
        .reflow = notes_reflow::none,
        .data = cell_data::streamed,
        .symbols = symbols_source::none,
        .markers = datanote_use::none,
        .table_rounding = false,
        .output_mode = "w+b",
        .file_error = export_code::file_error,
    };
}

constexpr export_road long_road = dbase_road("dbakonv");
constexpr export_road wide_road = dbase_road("dbakonv2");
constexpr export_road map_code_road = dbase_road("dbakonv3");
constexpr export_road codes_road = dbase_road("dbaseConv");

const export_road& road_of(dbase_form form) {
    switch (form) {
        case dbase_form::long_form: return long_road;
        case dbase_form::wide: return wide_road;
        case dbase_form::map_code: return map_code_road;
        case dbase_form::codes: break;
    }
    return codes_road;
}

int run_dbase(const dbase_options& o) {
    const export_request request(o);
    dbase_job job;
    export_body body;
    body.prepare = [&](export_run& r) { return prepare_dbase(r, o, job); };
    body.write = [&](export_run& r) { return write_dbase(r, o, job); };
    return run_export(road_of(o.form), request, body);
}

}  // namespace

int dbase_export(const dbase_options& o) {
    return export_guarded([&] { return run_dbase(o); });
}

namespace {

using k = key_read;
using s = step_read;
constexpr arg_type text = arg_type::text;
constexpr arg_type number = arg_type::number;

template <dbase_form form>
int export_of(dbase_options o) {
    o.form = form;
    return dbase_export(o);
}

constexpr option_row<dbase_options> dbakonv_args[] = {
    {shared_args::in, &dbase_options::in},
    {shared_args::out, &dbase_options::out},
    {{"unitname", text, {k::text, "Query", "UnitVar", 260}, {s::unit}}, &dbase_options::unit_name},
    c_only,                           // the int it ignores
    {c_only, &dbase_options::table},  // no caller's table in a query
};

// The rows of an export that takes the input and the output alone.
constexpr option_row<dbase_options> files_args[] = {
    {shared_args::in, &dbase_options::in},
    {shared_args::out, &dbase_options::out},
    c_only,                           // the int it ignores
    {c_only, &dbase_options::table},  // no caller's table in a query
};

// dbaseConv takes the symbols, completeinfo and the label file as well,
// and uses none of them.
constexpr option_row<dbase_options> dbaseconv_args[] = {
    {shared_args::in, &dbase_options::in},
    {shared_args::out, &dbase_options::out},
    c_only,                           // the int it ignores
    {c_only, &dbase_options::table},  // no caller's table in a query
    {{"symbols", text, {k::symbols}, {s::symbols}}},
    {{"mode", number, {k::setting, "Data", "doublecolumn"}, {s::option, "<doublecolumn"}}, &dbase_options::mode},
    {{"completeinfo", number, {k::setting, "Data", "completeinfo"}, {s::option, "<completeinfo"}}},
    {{"textfile", text, {k::label_ini}, {s::label_ini}}},
};

}  // namespace

extern "C" int dbakonv(const char* in, const char* out, const char* unitName, int ignored, zt_table* table) {
    return c_entry<dbakonv_args, export_of<dbase_form::long_form>>(in, out, unitName, ignored, table);
}

extern "C" int dbakonv2(const char* in, const char* out, int ignored, zt_table* table) {
    return c_entry<files_args, export_of<dbase_form::wide>>(in, out, ignored, table);
}

extern "C" int dbakonv3(const char* in, const char* out, int ignored, zt_table* table) {
    return c_entry<files_args, export_of<dbase_form::map_code>>(in, out, ignored, table);
}

extern "C" int dbaseConv(const char* in, const char* out, int ignored, zt_table* table, const char* symbols, int mode,
                         int completeinfo, const char* textfile) {
    return c_entry<dbaseconv_args, export_of<dbase_form::codes>>(in, out, ignored, table, symbols, mode, completeinfo,
                                                                 textfile);
}

namespace {

// The row of a form: its rows are those of its C function.
template <const auto& args, dbase_form form, auto c_function>
export_registration dbase_row(std::string_view export_name, std::string_view function) {
    return row_registration<args, export_of<form>, c_function>(
        {.export_name = export_name, .functions = {function}, .steps = {function}});
}

}  // namespace

const export_registration dbase1_registration =
    dbase_row<dbakonv_args, dbase_form::long_form, dbakonv>("dbakonv", "dbase1");
const export_registration dbase2_registration = dbase_row<files_args, dbase_form::wide, dbakonv2>("dbakonv2", "dbase2");
const export_registration dbase3_registration =
    dbase_row<files_args, dbase_form::map_code, dbakonv3>("dbakonv3", "dbase3");
const export_registration dbase4_registration =
    dbase_row<dbaseconv_args, dbase_form::codes, dbaseConv>("dbaseConv", "dbase4");
