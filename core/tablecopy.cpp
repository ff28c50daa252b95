/*
 * Builds independent copies of a table's variables, values and header, and re-derives what a copy
 * cannot take over as it is. References held as indexes are re-pointed by value text. The first
 * HEADING variable is looked up by name among the destination's variables. TIMEVAL entries follow
 * the time values the destination kept. clone_table_struct builds the variables, and
 * copy_table_header must run after it because it searches those variables. konTVALUES decides
 * whether an appended pair's time series join, and set_strides and count_cells give strides and
 * cell products capped at 2^40.
 */
#include "core/tablecopy.h"

#include <algorithm>
#include <utility>

#include "core/contents.h"
#include "core/tablepair.h"
#include "platform/decimal.h"

namespace {

// Each named field of v as a new variable has it.
template <class... Field>
void reset_fields(zt_variable& v, Field zt_variable::*... fields) {
    // Each field takes its value from a default-constructed variable, so the reset follows
    // whatever defaults zt_variable declares; the fold assigns the fields in the order given.
    zt_variable fresh;
    ((v.*fields = std::move(fresh.*fields)), ...);
}

// Position of the first value with exactly this text; a later value with the same text is never
// found.
int value_with_text(const zt_variable& variable, std::string_view text) {
    for (std::size_t i = 0; i < variable.values.size(); ++i) {
        if (variable.values[i].text == text) return static_cast<int>(i);
    }
    return no_index;
}

// A pointer to the ELIMINATION value, or null when the index is no_index or outside the values, so
// callers need not check the index themselves.
const zt_value* elimination_of(const zt_variable& variable) {
    int e = variable.elimination_value;
    if (e < 0 || e >= static_cast<int>(variable.values.size())) return nullptr;
    return &variable.values[static_cast<std::size_t>(e)];
}

// The first variable with a time flag; a later flagged variable is never returned.
int time_variable(const zt_table& table) {
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        if (table.variables[i].time_flag) return static_cast<int>(i);
    }
    return no_index;
}

// The decimal value of the first `count` characters, read the way the C
// library's atoi reads them (a period's few characters always fit).
int number_of_first(std::string_view text, std::size_t count) { return platform::c_number(text.substr(0, count)); }

// Both helpers give an empty result past the end, so a period shorter than expected compares as
// not following rather than reading outside the text.
char char_at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }
std::string_view tail_from(std::string_view text, std::size_t i) {
    return i < text.size() ? text.substr(i) : std::string_view();
}

// Whether period `next` directly follows period `last` on the time scale
// whose code starts with `scale`.
bool period_follows(char scale, std::string_view last, std::string_view next) {
    // Periods are read as digits: last "2023" and next "2024" give 2023 + 1 == 2024, so the years
    // follow.
    const bool years_follow = number_of_first(last, 4) + 1 == number_of_first(next, 4);
    switch (scale) {
        case 'A':
            return years_follow;
        case 'H':
        case 'Q': {
            const char final_part = scale == 'H' ? '2' : '4';
            // Within a year the part number rises, as in "20231" to "20232" (20231 + 1 == 20232);
            // after the final part, such as "20234" on a Q scale, only part 1 of the next year
            // follows, as in "20241".
            if (char_at(last, 4) != final_part) return number_of_first(last, 5) + 1 == number_of_first(next, 5);
            return char_at(next, 4) == '1' && years_follow;
        }
        case 'M':
            // Likewise "202305" to "202306"; after month 12 only month 01 of the next year
            // follows, as in "202312" to "202401".
            if (tail_from(last, 4) != "12") return number_of_first(last, 6) + 1 == number_of_first(next, 6);
            return tail_from(next, 4) == "01" && years_follow;
        case 'W':
            // A year has 52 or 53 weeks: from week 51 on, the next period is
            // either the following week or week 01 of the next year.
            if (number_of_first(last, 6) + 1 == number_of_first(next, 6)) return true;
            // The tail compares as text, so "51", "52" and "53" pass on; "202350" followed by
            // "202401" does not follow.
            if (tail_from(last, 4) <= "50") return false;
            return tail_from(next, 4) == "01" && years_follow;
        default:
            return false;
    }
}

// The TIMEVAL rule of copy_table_header: the destination keeps the entries
// of the time values it kept, when they are one consecutive run.
void copy_header_timeval(const zt_table& source, zt_table& destination) {
    // With no source TIMEVAL, or no named time variable with a namesake in the destination, the
    // destination's list and flag are left as they are; only the last step clears them.
    if (source.time_list.empty()) return;
    int st = time_variable(source);
    if (st == no_index) return;
    const zt_variable& sv = source.variables[static_cast<std::size_t>(st)];
    if (!sv.name) return;
    int dt = find_variable(destination, sv.name);
    if (dt == no_index) return;
    zt_variable& dv = destination.variables[static_cast<std::size_t>(dt)];

    const std::size_t s_count = sv.values.size();
    const std::size_t d_count = dv.values.size();
    // The same values in the same order keep the whole list.
    if (s_count == d_count) {
        bool same = true;
        for (std::size_t i = 0; i < s_count && same; ++i) same = sv.values[i].text == dv.values[i].text;
        if (same) {
            destination.time_list = source.time_list;
            dv.time_flag = 1;
            return;
        }
    } else if (s_count > d_count && d_count > 0) {
        // Each destination value is matched by scanning the source forward from just after the
        // previous match, so the matches keep source order; mask marks them, and copy_timeval
        // takes its marks as positions in time_list.
        std::vector<int> mask(s_count, 0);
        std::size_t j = 0;
        std::size_t first = s_count;
        std::size_t last = 0;
        bool found_all = true;
        for (const auto& value : dv.values) {
            while (j < s_count && sv.values[j].text != value.text) ++j;
            if (j == s_count) {
                found_all = false;
                break;
            }
            mask[j] = 1;
            first = std::min(first, j);
            last = j;
            ++j;
        }
        // The matches rise strictly, so a span equal to the count means one consecutive run.
        // Example: source 2019, 2020, 2021, 2022 and destination 2020, 2021 match positions 1 and
        // 2, a span of 2, so entries 1 and 2 are kept; destination 2019, 2021 spans 3 and loses
        // the list.
        if (found_all && last - first + 1 == d_count) {
            destination.time_list = copy_timeval(source.time_list, &mask);
            dv.time_flag = 1;
            return;
        }
    }
    // Also reached when the destination has more time values than the source, or none.
    destination.time_list.clear();
    dv.time_flag = 0;
}

// The destination index of the first source HEADING variable, from the first one on, that has a
// namesake in the destination.
int first_heading_for(const zt_table& source, const zt_table& destination) {
    if (source.first_heading == no_index) return no_index;
    const int count = static_cast<int>(source.variables.size());
    for (int i = source.first_heading; i < count; ++i) {
        int match = find_variable(destination, source.variables[static_cast<std::size_t>(i)].name);
        if (match != no_index) return match;
    }
    // Used when no HEADING variable is found by name: a source with exactly one HEADING variable
    // keeps the same position when the destination has a variable there.
    if (count - source.first_heading == 1 &&
        source.first_heading < static_cast<int>(destination.variables.size())) {
        return source.first_heading;
    }
    return no_index;
}

}  // namespace

zt_value clone_value(const zt_value& value) {
    zt_value copy = value;
    // Reset to a new value's default, so the copy starts unmarked by any data-note statement.
    copy.datanote_mark = zt_value{}.datanote_mark;
    return copy;
}

zt_variable variable_shell(const zt_variable& variable) {
    // The whole variable, then what a shell leaves out as a new variable
    // has it: a field added to zt_variable is carried by every derivation
    // unless it is named here.
    zt_variable copy = variable;
    reset_fields(copy, &zt_variable::value_count, &zt_variable::time_flag, &zt_variable::elimination,
                 &zt_variable::elimination_value, &zt_variable::values, &zt_variable::cellnotex_links,
                 &zt_variable::cellnote_links, &zt_variable::keys_mode, &zt_variable::input_keys_mode,
                 &zt_variable::datanote_links, &zt_variable::has_hierarchies, &zt_variable::levels_open,
                 &zt_variable::levels, &zt_variable::level_names, &zt_variable::hierarchy);
    return copy;
}

zt_variable clone_variable(const zt_variable& variable) {
    zt_variable copy = variable_shell(variable);
    // The value count and hierarchy flag return after the shell cleared them; the level fields and
    // hierarchy links return only when the variable has hierarchies, and otherwise stay empty.
    copy.value_count = variable.value_count;
    copy.has_hierarchies = variable.has_hierarchies;
    if (variable.has_hierarchies) {
        copy.levels_open = variable.levels_open;
        copy.levels = variable.levels;
        copy.level_names = variable.level_names;
        copy.hierarchy = variable.hierarchy;
    }
    copy.values.reserve(variable.values.size());
    // Values keep their order, so the ELIMINATION text found next points at the same position
    // unless an earlier value shares that text.
    for (const auto& value : variable.values) copy.values.push_back(clone_value(value));
    relink_var_elimination(variable, copy);
    return copy;
}

zt_table clone_table_struct(const zt_table& table) {
    zt_table copy = new_table();
    copy.variables.reserve(table.variables.size());
    for (const auto& variable : table.variables) {
        zt_variable v = clone_variable(variable);
        // The ELIMINATION flag and keys mode, which clone_variable leaves out, are kept here; the
        // input keys mode and time flag are not, and copy_table_header later sets the time flag
        // where the values allow.
        v.elimination = variable.elimination;
        v.keys_mode = variable.keys_mode;
        copy.variables.push_back(std::move(v));
    }
    return copy;
}

int copy_table_header(const zt_table& s, zt_table& d) {
    d.subject_area = s.subject_area;
    d.subject_code = s.subject_code;
    d.language = s.language;
    d.matrix = s.matrix;
    d.synonyms = s.synonyms;
    d.codepage = s.codepage;
    d.confidential = s.confidential;
    d.contents = s.contents;
    d.version = s.version;
    d.creation_date = s.creation_date;
    d.units = s.units;
    d.data_symbols = s.data_symbols;
    d.sum_symbol = s.sum_symbol;
    d.nil_symbol = s.nil_symbol;
    d.datanote_sum = s.datanote_sum;
    d.next_update = s.next_update;
    d.server = s.server;
    d.directory_path = s.directory_path;
    d.update_frequency = s.update_frequency;
    d.link = s.link;
    d.survey = s.survey;
    d.table_id = s.table_id;

    d.copyright = s.copyright;
    d.decimals = s.decimals;
    d.show_decimals = s.show_decimals;
    d.aggregation_allowed = s.aggregation_allowed;
    d.autopen = s.autopen;
    d.description_default = s.description_default;
    d.default_graph = s.default_graph;
    d.rounding = s.rounding;
    d.ansi = s.ansi;

    // Needs the destination's variables to be in place already, since the HEADING variable is
    // found by name among them.
    d.first_heading = first_heading_for(s, d);

    d.title = s.title;
    d.auxiliary = s.auxiliary;
    d.info = s.info;
    d.note = s.note;
    d.notex = s.notex;
    d.description = s.description;
    d.source = s.source;
    d.database = s.database;
    d.infofile = s.infofile;
    copy_contents(s, d);

    // Runs last so that the destination's time variable, found by name, already exists; it may
    // clear the destination's list and flag.
    copy_header_timeval(s, d);
    return 0;
}

void relink_var_elimination(const zt_variable& source, zt_variable& copy) {
    const zt_value* e = elimination_of(source);
    // Matching by text rather than by index keeps the reference right when the copy has fewer or
    // reordered values; a text the copy lacks gives no_index.
    copy.elimination_value = e ? value_with_text(copy, e->text) : no_index;
}

int relink_elimination(const zt_table& first, const zt_table* second, zt_table& result) {
    for (auto& r : result.variables) {
        int i1 = find_variable(first, r.name);
        const zt_value* e1 = i1 == no_index ? nullptr : elimination_of(first.variables[static_cast<std::size_t>(i1)]);
        // No namesake in first, or no ELIMINATION value there, clears the result's value; with a
        // single source it is found by text.
        if (e1 == nullptr) {
            r.elimination_value = no_index;
            continue;
        }
        if (second == nullptr) {
            r.elimination_value = value_with_text(r, e1->text);
            continue;
        }
        int i2 = find_variable(*second, r.name);
        if (i2 == no_index) continue;  // the second source cannot say: keep what the result has
        const zt_value* e2 = elimination_of(second->variables[static_cast<std::size_t>(i2)]);
        // Both sources must name the same text. For example, first eliminating to "Total" and
        // second to "All" gives no_index; both "Total" gives the result's "Total" value, or
        // no_index when the result lacks it.
        r.elimination_value = (e2 == nullptr || e2->text != e1->text) ? no_index : value_with_text(r, e1->text);
    }
    return 0;
}

std::vector<time_value> copy_timeval(const std::vector<time_value>& list, const std::vector<int>* mask) {
    // Without a mask the whole list is copied; with one, entries past the shorter of list and mask
    // are dropped.
    if (mask == nullptr) return list;
    std::vector<time_value> copy;
    for (std::size_t i = 0; i < list.size() && i < mask->size(); ++i) {
        if ((*mask)[i] == 1) copy.push_back(list[i]);
    }
    return copy;
}

void join_timeval(const zt_table& first, const zt_table& second, zt_table& result) {
    std::vector<time_value> joined;
    joined.reserve(first.time_list.size() + second.time_list.size());
    joined.insert(joined.end(), first.time_list.begin(), first.time_list.end());
    joined.insert(joined.end(), second.time_list.begin(), second.time_list.end());
    result.time_list = std::move(joined);
    // The list is joined even when first has no time variable, and then no flag is set.
    int t = time_variable(first);
    if (t == no_index) return;
    int r = find_variable(result, first.variables[static_cast<std::size_t>(t)].name);
    if (r != no_index) result.variables[static_cast<std::size_t>(r)].time_flag = 1;
}

int konTVALUES(const zt_table& first, const zt_table& second, zt_table& result) {
    // Joins only when both tables have TIMEVAL lists and time variables of the same name, and when
    // that variable is the first, in first's order, whose values differ between the tables;
    // otherwise the result is left untouched.
    if (first.time_list.empty() || second.time_list.empty()) return 0;
    const int ta = time_variable(first);
    const int tb = time_variable(second);
    if (ta == no_index || tb == no_index) return 0;
    const auto& time_name = first.variables[static_cast<std::size_t>(ta)].name;
    if (second.variables[static_cast<std::size_t>(tb)].name != time_name) return 0;
    std::optional<std::string> differing;
    if (!differing_var_name(first, second, differing) || differing != time_name) return 0;

    // Cleared before the period check, so when the series do not continue the result ends with no
    // TIMEVAL list.
    result.time_list.clear();
    // last becomes the final entry of the leading run that shares the first entry's scale.
    const time_value* last = &first.time_list.front();
    for (const auto& entry : first.time_list) {
        if (entry.scale != first.time_list.front().scale) break;
        last = &entry;
    }
    const time_value& next = second.time_list.front();
    if (next.scale != last->scale || last->scale.empty()) return 0;
    // Example: first's periods "2020" and "2021" on scale "A1" and second's first period "2022" on
    // "A1": 2021 + 1 == 2022, so the lists are joined.
    if (period_follows(last->scale[0], last->period, next.period)) join_timeval(first, second, result);
    return 0;
}

// Assigning a default record empties every list; for a table it also leaves data null.
void free_variable(zt_variable& variable) { variable = zt_variable{}; }

void free_table(zt_table& table) { table = zt_table{}; }

std::int64_t set_strides(zt_table& table, int from) {
    std::int64_t product = 1;
    // Walks back from the last variable, so each stride is the product of the value counts after
    // it. Example: counts 2, 3, 4 give strides 12, 4, 1 and a return of 24. A from past the end
    // returns 1, and a negative from acts as 0.
    for (int i = static_cast<int>(table.variables.size()) - 1; i >= from && i >= 0; --i) {
        auto& v = table.variables[static_cast<std::size_t>(i)];
        v.stride = static_cast<int>(product);
        product *= v.value_count;
        // Beyond this the product no longer fits a cell position; callers
        // refuse such tables, and saturating keeps the product meaningful.
        if (product > INT64_C(1) << 40) product = INT64_C(1) << 40;
    }
    return product;
}

std::int64_t count_cells(const zt_table& table, int from) {
    std::int64_t product = 1;
    // A negative from counts from the first variable.
    for (std::size_t i = from < 0 ? 0 : static_cast<std::size_t>(from); i < table.variables.size(); ++i) {
        product *= table.variables[i].value_count;
        if (product > INT64_C(1) << 40) product = INT64_C(1) << 40;
    }
    return product;
}

int number_values(zt_table& table) {
    for (auto& v : table.variables) {
        for (std::size_t i = 0; i < v.values.size(); ++i) v.values[i].index = static_cast<int>(i);
    }
    return 0;
}

int rename_value(zt_table& table, const std::optional<std::string>& variable_name, std::string_view old_text,
                 std::string_view new_text) {
    int v = find_variable(table, variable_name);
    if (v == no_index) return 0;
    auto& variable = table.variables[static_cast<std::size_t>(v)];
    // Only the first value carrying old_text is renamed.
    int i = value_with_text(variable, old_text);
    if (i != no_index) variable.values[static_cast<std::size_t>(i)].text = std::string(new_text);
    return 0;
}
