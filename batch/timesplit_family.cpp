// The time split (batch/timesplit.h) in zenrun: its row, and the readers of
// its settings by the row's keys. Its INI form reads its settings and files
// from the query itself, its XML form from the step's elements: the row
// hands on the query's path, the step its elements, and both forms read the
// settings by the keys of the row, each key with its INI source and its
// element.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/families.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "batch/timesplit.h"
#include "batch/xml_query.h"
#include "batch/xml_tags.h"

namespace {

using key = key_read;

constexpr code_sentence split_rows[] = {
    {code::file_error, "the input, the output or the written output cannot be opened"},
    {code::no_memory, "memory ran out"},
};

std::vector<code_table> split_codes() {
    return {split_rows, reader_code_table(), load_code_table(), shared_code_table()};
}

int split_call(const operation_values& v) { return splittimes(v.text("query").c_str()); }

int split_step(xml_run& run, xml_tags& tags) { return splittimesXml(tags, run.function, run.in, run.out); }

const operation_registration& split_row();

// The settings of a split of the kind, from the value of each key by its
// row's name (n: the number of a numbered key, 0 for the others), read in
// this order.
template <class Named>
time_split_settings settings_by_name(bool quarters, Named named) {
    time_split_settings s;
    s.quarters = quarters;
    s.variable = named("variable", 0);
    s.periods = c_number(named("periods", 0));
    s.first_year = named("firstyear", 0);
    s.year_name = named("yeartext", 0);
    s.period_name = named(quarters ? "quartertext" : "monthtext", 0);
    const int count = quarters ? 4 : 12;
    for (int i = 1; i <= count; ++i) s.period_texts.push_back(named(quarters ? "quarter" : "month", i));
    return s;
}

bool is_quarters(const std::string& function) { return equal_ignoring_case(function, "splitquarters"); }

const operation_key& key_row(std::string_view name) {
    for (const operation_key& k : split_row().keys) {
        if (k.name == name) return k;
    }
    throw std::logic_error("the time split has no key \"" + std::string(name) + "\"");
}

}  // namespace

time_split_settings read_time_split_settings(ini_query& q, const std::string& function) {
    operation_values none;
    row_keys keys(q, split_row(), none);
    return settings_by_name(is_quarters(function), [&](std::string_view name, int n) {
        return n == 0 ? keys.text(name) : keys.numbered_text(name, n);
    });
}

time_split_settings read_time_split_step(xml_tags& tags, const std::string& function) {
    const bool quarters = is_quarters(function);
    // The keys the kind reads, in the order it reads them, and the element
    // of each: a tag is the first of them it begins with.
    std::vector<std::pair<std::string_view, int>> read;
    settings_by_name(quarters, [&](std::string_view name, int n) {
        read.emplace_back(name, n);
        return std::string();
    });
    std::vector<std::string> elements;
    for (const auto& [name, n] : read) elements.push_back(numbered_name(key_row(name).element, n));
    std::map<std::pair<std::string_view, int>, std::string> given;
    while (tags.next() && !tags.is("</ztquery>")) {
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (tags.is(elements[i])) {
                given[read[i]] = tags.value();
                break;
            }
        }
    }
    return settings_by_name(quarters, [&](std::string_view name, int n) {
        auto it = given.find({name, n});
        if (it != given.end()) return it->second;
        const ini_source& from = key_row(name).ini;
        return n == 0 ? std::string(from.default_value) : numbered_default(from, n);
    });
}

std::span<const operation_registration> time_split_family() {
    static const operation_registration rows[] = {
        {
            .export_name = "splittimes",
            .functions = {"splitquarters", "splitmonths"},
            .steps = {"splitquarters", "splitmonths"},
            .args = {{"query", arg_type::text, {key::query_path}}},
            // The settings, which splittimes reads from the query and
            // splittimesXml from the step (read_time_split_settings,
            // read_time_split_step); the kind reads the quarters' or the
            // months'.
            .keys =
                {
                    {"variable", {key::custom, "Query", "VariableName", 250, "Time"}, "<variablename"},
                    {"periods", {key::custom, "Query", "NoOfPeriods", 10, "1"}, "<noofperiods"},
                    {"firstyear", {key::custom, "Query", "Firstyear", 10, "2000"}, "<firstyear"},
                    {"yeartext", {key::custom, "Text", "Yeartext", 250, "Year"}, "<yeartext"},
                    {"quartertext", {key::custom, "Text", "Quartertext", 250, "Quarter"}, "<quartertext"},
                    // Quarter1 .. Quarter4.
                    {"quarter", {key::custom, "Text", "Quarter1", 250, "Quarter 1"}, "<quarter1"},
                    {"monthtext", {key::custom, "Text", "Monthtext", 250, "Month"}, "<monthtext"},
                    // Month1 .. Month12; the element with its '>', so that
                    // month1 does not match month10.
                    {"month", {key::custom, "Text", "Month1", 250, "Month 1"}, "<month1>"},
                },
            .own_step = split_step,
            .call = split_call,
            .codes = split_codes,
        },
    };
    return rows;
}

namespace {

const operation_registration& split_row() { return time_split_family().front(); }

}  // namespace
