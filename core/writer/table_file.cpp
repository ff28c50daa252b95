#include "core/writer/table_file.h"

#include <cerrno>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "platform/file_failure.h"

int write_table_file(zt_table& table, platform::atomic_output& file, const table_file_layout& layout) {
    platform::stream& out = file.out();
    // The header is checked whole before its first byte is written: a
    // refused table leaves the output empty, and it is never committed.
    if (const int header = write_header(table, out, layout.options); header != header_written) return header;
    std::int64_t cells = count_cells(table);
    // Cells in memory (a calculated result, a table a caller built) are
    // refused as the reader would refuse them: an overflow written as
    // "inf" would make a file that no longer reads back.
    if (table.data != nullptr && !all_cells_finite(table.data, cells)) return data_non_finite;
    const int code = write_data(layout.cells_from, out, table, cells, 1, max_precision(table), layout.row_length,
                                layout.secrecy, layout.suppress, layout.options);
    // Without a commit the temporary file goes with `file`.
    if (code != data_ok) return code;
    return file.commit() ? table_file_written : table_file_not_written;
}

int write_table_file(zt_table& table, const std::string& out, const table_file_layout& layout) {
    platform::atomic_output_ptr file = platform::atomic_output::create(out, "w");
    if (!file) {
        platform::note_file_failure(platform::file_role::output, out, errno);
        return table_file_not_created;
    }
    return write_table_file(table, *file, layout);
}
