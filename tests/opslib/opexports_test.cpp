// The operation exports of the zenops library, called through the built
// shared library as a host calls them: pivot with the host's INI file for
// its title words, and calcvalues, valueorder and variableorder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "batch/op_queries.h"
#include "support/test_support.h"

namespace {

using namespace op_queries;
using testing_support::scratch_dir;
using testing_support::write_bytes;
using strings = std::vector<std::string>;

using pivot_fn = int (*)(const char*, const char*, int, const char*, const char*);
using calcvalues_fn = int (*)(const char*, const char*, const char*, int, const char*, const char*, const char*,
                              const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, const char*, int, const char*, const char*, const char*);
using order_fn = int (*)(const char*, const char*, const char*, const char*, const char*, const char*);

// Opens the built library with RTLD_NOW, so every symbol is bound at open, and closes it only if
// the open succeeded. get returns nullptr when the library did not open or the name is not
// exported, so one assertion on all four pointers catches either case.
struct library {
    void* handle = dlopen(ZEN_BINARY_DIR "/libzenops.so", RTLD_NOW | RTLD_LOCAL);
    ~library() {
        if (handle != nullptr) dlclose(handle);
    }
    template <class F>
    F get(const char* name) {
        return handle == nullptr ? nullptr : reinterpret_cast<F>(dlsym(handle, name));
    }
};

TEST(ZenopsOperations, PivotTitledFromTheIniAndTheOtherExports) {
    library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    auto pivot = lib.get<pivot_fn>("pivot");
    auto calc = lib.get<calcvalues_fn>("calcvalues");
    auto values = lib.get<order_fn>("valueorder");
    auto variables = lib.get<order_fn>("variableorder");
    ASSERT_TRUE(pivot && calc && values && variables);

    const std::string dir = scratch_dir("zenops_ops");
    table_desc d;
    // Three variables of two values each; every cell comes from counting_cells, and source_cell
    // looks a cell up by its value texts.
    d.vars = {{"region", {"r1", "r2"}, false}, {"sex", {"men", "women"}, false}, {"year", {"2001", "2002"}, true}};
    d.cells = counting_cells(d.vars);
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_text(d));
    const std::string ini = dir + "/host.ini";
    // The host's INI gives title words under [Global]. The title check below looks for the word
    // given for "by".
    write_bytes(ini, "[Global]\nby=per\nand=plus\n");

    const std::string pivoted = dir + "/pivoted.zt";
    // Phase 1 moves region from first to last, so the order reads sex, year, region with two stub
    // variables. Every cell must still equal the source cell of the same values.
    ASSERT_EQ(pivot(in.c_str(), pivoted.c_str(), 1, "unit", ini.c_str()), 0);
    read_back back = read_table(pivoted);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(names_of(back.table), (strings{"sex", "year", "region"}));
    EXPECT_EQ(stub_count(back.table), 2);
    ASSERT_FALSE(back.table.title.empty());
    EXPECT_NE(back.table.title.front().find(" per "), std::string::npos) << back.table.title.front();
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });
    // The same call with phase 3 is refused with 97.
    EXPECT_EQ(pivot(in.c_str(), pivoted.c_str(), 3, "unit", ini.c_str()), 97);

    const std::string added = dir + "/added.zt";
    // Operation 11 on selection "1,2" with the new name "both" adds a third region value. As the
    // expectation below traces, its cell for men in 2001 is r1's cell plus r2's.
    ASSERT_EQ(calc(in.c_str(), added.c_str(), "and;by;;", 11, "m", "1,2", nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, "both",
                   "", ""),
              0);
    back = read_table(added);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(texts_of(back.table.variables[0]), (strings{"r1", "r2", "both"}));
    expect_cells(back.table, [&](const cell_at& at) {
        if (at.at("region") != "both") return source_cell(d, at);
        cell_at a = at, b = at;
        a["region"] = "r1";
        b["region"] = "r2";
        return source_cell(d, a) + source_cell(d, b);
    });

    // Every chosen value an operand, in either order, as in zenrun.
    const table_desc operands = operand_table();
    const std::string operands_in = dir + "/operands.zt";
    write_bytes(operands_in, table_text(operands));
    // Each case writes its own file named after it, passing its operation, selection and order.
    // expect_combined checks the result against the operand table.
    for (const operand_case& c : operand_cases()) {
        SCOPED_TRACE(c.name());
        const std::string out = dir + "/" + c.name() + ".zt";
        ASSERT_EQ(calc(operands_in.c_str(), out.c_str(), "", c.operation, "m", c.selection().c_str(), nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, c.order, "new", "", ""),
                  0);
        back = read_table(out);
        ASSERT_EQ(back.code, 0);
        expect_combined(back.table, operands, c);
    }

    const std::string reordered = dir + "/reordered.zt";
    // Order "2,1" on year reverses its values to 2002, 2001. The cells follow their value texts,
    // so source_cell still matches.
    ASSERT_EQ(values(in.c_str(), reordered.c_str(), "2,1", "year", "unit", ""), 0);
    back = read_table(reordered);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(texts_of(back.table.variables[2]), (strings{"2002", "2001"}));
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });
    // The arguments "3" and "1" are refused with 98. With "3" and "2,1" the variables come out
    // year, sex, region.
    EXPECT_EQ(variables(in.c_str(), reordered.c_str(), "3", "1", "unit", ""), 98);
    ASSERT_EQ(variables(in.c_str(), reordered.c_str(), "3", "2,1", "unit", ""), 0);
    back = read_table(reordered);
    ASSERT_EQ(back.code, 0);
    EXPECT_EQ(names_of(back.table), (strings{"year", "sex", "region"}));
    expect_cells(back.table, [&](const cell_at& at) { return source_cell(d, at); });
}

}  // namespace
