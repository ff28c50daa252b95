#include <new>

#include "core/writer/data_writer.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/writer/header_writer.h"
#include "platform/atomic_output.h"
#include "platform/paths.h"

extern "C" int ZtReSave(const char* input_path, const char* output_path, int ansi) {
    try {
        if (input_path == nullptr || *input_path == '\0' || output_path == nullptr || *output_path == '\0') return 1;
        // Writing over the input would destroy it before it is read.
        if (platform::same_target(input_path, output_path)) return 1;
        auto in = platform::stream::open(input_path, "r");
        if (!in) return 1;
        zt_table table = new_table();
        int code = metain(*in, table);
        if (code != 0) return code;
        table.data = nullptr;
        // The table appears under its name only once it is written whole:
        // a refused header, a short DATA section or a full disk leave no
        // output, and a file that was there stays as it was.
        auto file = platform::atomic_output::create(output_path, "w");
        if (!file) return 1;
        platform::stream& out = file->out();
        int precision = max_precision(table);
        std::int64_t rows = stub_cells(table);
        std::int64_t row_length = heading_cells(table);
        // The switches of this write go to the writers, never into the
        // process-wide state: a later write does not inherit them.
        write_options options;
        options.copy_data_verbatim = 1;
        options.keys_option = table.variables.empty() ? 0 : table.variables.front().keys_mode;
        options.no_oem_output = ansi == 0 ? 0 : 1;
        options.input_ansi = core_globals().ansi_input;
        int result = write_header(table, out, options);
        if (result == 0) {
            std::int64_t cells = rows * row_length;
            // Keyed rows that are written again leave out only rows of
            // zeros: a row of "-" cells left out would read back as zeros.
            int suppress = options.keys_option > 0 ? 1 : 0;
            result = write_data(in.get(), out, table, cells, 0, 1, precision, row_length, 0, suppress, options);
            result = result == data_no_memory ? 5 : result == data_short_input ? 7 : result > 0 ? 6 : 0;
        } else {
            result = 6;
        }
        if (result == 0 && !file->commit()) result = 6;
        return result;
    } catch (const std::bad_alloc&) {
        return 5;
    }
}
