// savezt: a table file written again with a new DESCRIPTION and, on
// request, a new SUBJECT-AREA, in the code page, KEYS form and data copy
// the caller asks for; SpaceSpec: the space of the current folder.
#include <cstdint>
#include <string>

#include "convlib/registration.h"
#include "convlib/zenconv.h"
#include "core/reader/reader.h"
#include "core/writer/table_file.h"
#include "exports/frame/row_calls.h"
#include "platform/c_text.h"
#include "platform/disk_space.h"
#include "platform/paths.h"

namespace {

// savezt's codes besides the reader's and the writer's 121: those of
// ZtReSave, and 200 for no memory.
constexpr int file_error = 1;       // no input path, a file that cannot be opened, an output over the input
constexpr int not_written = 6;      // a header that would not read back, or a failed write
constexpr int short_input = 7;      // the DATA section holds fewer cells than the header announces
constexpr int no_memory = code::no_memory;

int savezt_code(int written) {
    switch (written) {
        case table_file_written: return 0;
        case table_file_not_created: return file_error;
        case table_file_quote_in_text:
        case table_file_text_too_long: return not_written;
        case data_short_input: return short_input;
        case data_bad_keys: return data_bad_keys;
        case data_nul_byte: return data_nul_byte;
        case data_non_finite: return data_non_finite;
        case data_no_memory:
        case load_code::no_cell_memory:
        case load_code::no_keyed_cell_memory: return no_memory;
        default: return not_written;
    }
}

}  // namespace

extern "C" int savezt(const char* in, const char* out, const char*, const char*, const char* description,
                      const char* subject, int setsubject, int ansi, int keys, int verbatim) {
    // A failure to get memory is savezt's 200; anything else thrown leaves
    // the output unwritten.
    return c_guarded(no_memory, not_written, [&]() -> int {
        const std::string input_path = c_text(in), output_path = c_text(out);
        // Without an input there is no table to write.
        if (input_path.empty() || output_path.empty()) return file_error;
        // Writing over the input would destroy it before it is read.
        if (platform::same_target(input_path, output_path)) return file_error;
        auto input = platform::stream::open(input_path, "r");
        if (!input) return file_error;
        zt_table table = new_table();
        if (int code = metain(*input, table); code != 0) return code;
        table.data = nullptr;
        table.description.clear();
        if (std::string text = c_text(description); text.size() > 2) table.description = {std::move(text)};
        // A null subject leaves the table's own.
        if (setsubject == 1 && subject != nullptr) table.subject_area = c_text(subject);

        // The switches of this write go to the writers alone: nothing of
        // them stays for a later write.
        table_file_layout layout;
        layout.cells_from = input.get();
        layout.row_length = heading_cells(table);
        write_options& o = layout.options;
        o.keys_option = keys;
        o.copy_data_verbatim = verbatim;
        // A copied section is refused as a loaded one is: no file that does
        // not read back.
        o.check_copied_keys = 1;
        if (verbatim == 1 && !table.variables.empty() && table.variables.front().keys_mode == 1) o.keys_option = 1;
        o.no_oem_output = ansi == 0 ? 0 : 1;
        o.input_ansi = table.ansi;
        // Keyed rows written again leave out only rows of zeros: a row of
        // "-" cells left out would read back as zeros.
        layout.suppress = o.keys_option > 0 ? 1 : 0;
        return savezt_code(write_table_file(table, output_path, layout));
    });
}

namespace {

constexpr code_sentence savezt_rows[] = {
    {file_error,
     "the input or the output cannot be opened, or both name one file (the header reader's 1, a quoted text "
     "followed by the wrong character, has this number too)"},
    {not_written, "the header would not read back (a double quote in a new text, or a new text longer than a "
                  "table file holds), or the output could not be written"},
    {short_input, load_code::short_block_sentence},
};

code_table savezt_codes() { return savezt_rows; }

using k = key_read;
constexpr arg_type text = arg_type::text;
constexpr arg_type number = arg_type::number;

// The new texts are read as the batch re-save (ztfile) reads them; the
// call is the C function's.
constexpr option_row<no_options> savezt_args[] = {
    shared_args::in,
    shared_args::out,
    c_only,
    c_only,  // the two texts it ignores
    {{"description", text, {k::text, "Query", "descript", 256}}},
    {{"subject", text, {k::text, "Query", "subject", 256}}},
    {{"setsubject", number, {k::number, "Query", "setsubject", 10}}},
    {{"ansi", number, {k::number, "Query", "ansi", 10}}},
    {{"keys", number, {k::number, "Data", "keys", 10}}},
    {{"verbatim", number, {k::number, "Query", "verbatim", 10}}},
};

}  // namespace

const export_registration savezt_registration = c_row_registration<savezt_args, savezt>({
    .export_name = "savezt",
    .codes = savezt_codes,
    .file_error = file_error,
    .short_input = short_input,
});

extern "C" uint64_t SpaceSpec(int which) {
    return c_guarded(std::uint64_t(0), std::uint64_t(0), [&]() -> std::uint64_t {
        platform::disk_space space;
        if (!platform::folder_space(".", space)) return 0;
        // Each count modulo 2^32, as a 32-bit host reads it.
        const auto total = static_cast<std::uint32_t>(space.total_blocks * space.block_size);
        const auto free = static_cast<std::uint32_t>(space.free_blocks * space.block_size);
        return static_cast<std::uint64_t>(total) << 32 | (which == 1 ? total : free);
    });
}
