#include "core/writer/data_writer.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/writer/table_file.h"
#include "platform/c_text.h"
#include "platform/paths.h"

extern "C" int ZtReSave(const char* input, const char* output, int ansi) {
    // ZtReSave's code for a failure to get memory is 5; so is anything else
    // thrown (lengths beyond what a string can hold).
    return c_guarded(5, 5, [&]() -> int {
        const std::string input_path = c_text(input), output_path = c_text(output);
        if (input_path.empty() || output_path.empty()) return 1;
        // Writing over the input would destroy it before it is read.
        if (platform::same_target(input_path, output_path)) return 1;
        auto in = platform::stream::open(input_path, "r");
        if (!in) return 1;
        zt_table table = new_table();
        int code = metain(*in, table);
        if (code != 0) return code;
        table.data = nullptr;
        // The switches of this write go to the writers, never into the
        // process-wide state: a later write does not inherit them.
        table_file_layout layout;
        layout.cells_from = in.get();
        layout.row_length = heading_cells(table);
        layout.options.copy_data_verbatim = 1;
        layout.options.keys_option = table.variables.empty() ? 0 : table.variables.front().keys_mode;
        layout.options.no_oem_output = ansi == 0 ? 0 : 1;
        layout.options.input_ansi = table.ansi;
        // Keyed rows that are written again leave out only rows of zeros: a
        // row of "-" cells left out would read back as zeros.
        layout.suppress = layout.options.keys_option > 0 ? 1 : 0;
        // The table appears under its name only once it is written whole:
        // a refused header, a short DATA section or a full disk leave no
        // output, and a file that was there stays as it was.
        switch (write_table_file(table, output_path, layout)) {
            case table_file_written: return 0;
            case table_file_not_created: return 1;
            case data_no_memory: return 5;
            case data_short_input: return 7;
            case data_nul_byte: return data_nul_byte;
            case data_non_finite: return data_non_finite;
            default: return 6;
        }
    });
}
