// Generated tables through ZtReSave in both code pages: the fuzzer's bytes
// drive the table generator, and the output must read back with the same
// fields and cells as the input, and re-save to the same bytes.
#include "core/writer/data_writer.h"
#include "fuzz_support.h"
#include "tests/support/table_generator.h"
#include "tests/support/table_text.h"

namespace {

// Choices taken from the input bytes; 0 once they run out.
struct byte_picker {
    const std::uint8_t* data;
    std::size_t size;
    int operator()(int n) {
        if (size == 0 || n <= 1) return 0;
        --size;
        return *data++ % n;
    }
};

std::string bytes_of(const std::string& path) {
    std::string b;
    platform::read_file(path, b);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    byte_picker pick{data, size};
    const std::string text = testing_support::generate_table(pick);
    const std::string once = fuzz_dir() + "/roundtrip_once.zt", twice = fuzz_dir() + "/roundtrip_twice.zt";
    // Written afresh, never truncated: a truncated file may be flushed to
    // the disk on close, which slows every run down.
    for (const std::string& path : {fuzz_dir() + "/roundtrip_in.zt", once, twice}) platform::remove_file(path);
    const std::string in = fuzz_file("roundtrip_in.zt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto original = testing_support::read_table_file(in);
    if (original.code != 0 || original.data_code != 0) __builtin_trap();
    for (int ansi : {1, 0}) {
        platform::remove_file(once);
        if (ZtReSave(in.c_str(), once.c_str(), ansi) != 0) __builtin_trap();
        auto back = testing_support::read_table_file(once);
        if (back.code != 0 || back.data_code != 0) __builtin_trap();
        if (back.text != original.text || back.cells != original.cells) __builtin_trap();
        platform::remove_file(twice);
        if (ZtReSave(once.c_str(), twice.c_str(), ansi) != 0) __builtin_trap();
        if (bytes_of(twice) != bytes_of(once)) __builtin_trap();
    }
    return 0;
}
