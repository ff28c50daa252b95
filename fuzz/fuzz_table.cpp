// A table file through the header reader and the cell loading.
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/tablecopy.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = fuzz_file("table.zt", data, size);
    auto in = platform::stream::open(path, "r");
    if (!in) return 0;
    zt_table table = new_table();
    if (metain(*in, table) != 0) return 0;
    // Tables that would need more than 64 MiB of cells are not loaded here:
    // the loader allocates what the header announces.
    if (count_cells(table) > (1 << 23)) return 0;
    read_data_block(table, *in);
    return 0;
}
