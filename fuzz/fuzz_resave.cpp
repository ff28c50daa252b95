// A table file through ZtReSave to a scratch output, and the output read
// back.
#include "core/writer/data_writer.h"
#include "core/reader/reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string in = fuzz_file("resave_in.zt", data, size);
    std::string out = fuzz_dir() + "/resave_out.zt";
    platform::remove_file(out);
    if (ZtReSave(in.c_str(), out.c_str(), size % 2) == 0) {
        // What the re-save wrote reads again.
        auto back = platform::stream::open(out, "r");
        zt_table table = new_table();
        int code = metain(*back, table);
        if (code != 0 && code != 180) __builtin_trap();
    }
    return 0;
}
