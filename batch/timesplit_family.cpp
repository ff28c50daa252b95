// The time split (batch/timesplit.h) in zenrun. Its INI form reads its
// settings and files from the query itself, its XML form from the step's
// elements: the row hands on the query's path, the step its elements.
#include <string>

#include "batch/families.h"
#include "batch/operation_registration.h"
#include "batch/timesplit.h"
#include "batch/xml_query.h"

namespace {

constexpr code_sentence split_rows[] = {
    {code::file_error, "the input, the output or the written output cannot be opened"},
    {code::no_memory, "memory ran out"},
};

std::vector<code_table> split_codes() {
    return {split_rows, reader_code_table(), load_code_table(), shared_code_table()};
}

int split_call(const operation_values& v) { return splittimes(v.text("query").c_str()); }

int split_step(xml_run& run, xml_tags& tags) { return splittimesXml(tags, run.function, run.in, run.out); }

}  // namespace

std::span<const operation_registration> time_split_family() {
    static const operation_registration rows[] = {
        {
            .export_name = "splittimes",
            .functions = {"splitquarters", "splitmonths"},
            .steps = {"splitquarters", "splitmonths"},
            .args = {{"query", arg_type::text, {key_read::query_path}}},
            .own_step = split_step,
            .call = split_call,
            .codes = split_codes,
        },
    };
    return rows;
}
