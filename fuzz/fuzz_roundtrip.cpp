// ZtReSave in both code pages, and the two readings compared: the output
// must read back with the same fields and cells as the input, and re-save
// to the same bytes. Input bytes that read as a table are that table;
// any other bytes drive the table generator.
#include "core/state.h"
#include "core/writer/data_writer.h"
#include "fuzz_support.h"
#include "tests/support/table_generator.h"
#include "tests/support/table_text.h"

namespace {

std::string bytes_of(const std::string& path) {
    std::string b;
    platform::read_file(path, b);
    return b;
}

// `generated`: the table came from the generator and must re-save; a table
// from the input may be refused (a text that cannot be written), and one
// in ANSI may hold texts that the OEM page lacks.
void round_trip(const std::string& in, const testing_support::table_reading& original, bool ansi_input,
                bool generated) {
    for (int ansi : {1, 0}) {
        const std::string once = fresh("roundtrip_once.zt");
        int r = ZtReSave(in.c_str(), once.c_str(), ansi);
        if (r != 0) {
            if (generated) __builtin_trap();
            continue;
        }
        auto back = testing_support::read_table_file(once);
        if (back.code != 0 || back.data_code != 0) __builtin_trap();
        if (back.cells != original.cells) __builtin_trap();
        bool exact_texts = generated || ansi == 1 || !ansi_input;
        if (exact_texts && back.text != original.text) __builtin_trap();
        const std::string twice = fresh("roundtrip_twice.zt");
        if (ZtReSave(once.c_str(), twice.c_str(), ansi) != 0) __builtin_trap();
        if (bytes_of(twice) != bytes_of(once)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fresh("roundtrip_in.zt");
    std::string in = fuzz_file("roundtrip_in.zt", data, size);
    auto original = testing_support::read_table_file(in);
    if (original.code == 0 && original.data_code == 0) {
        round_trip(in, original, original.table.ansi == 1, false);
        return 0;
    }
    byte_picker pick{data, size};
    const std::string text = testing_support::generate_table(pick);
    fresh("roundtrip_in.zt");
    in = fuzz_file("roundtrip_in.zt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    original = testing_support::read_table_file(in);
    if (original.code != 0 || original.data_code != 0) __builtin_trap();
    round_trip(in, original, original.table.ansi == 1, true);
    return 0;
}
