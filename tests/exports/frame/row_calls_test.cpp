// An export's argument rows are the one place its arguments are named: the
// registration's arguments, its call, its C entry and the body of its C
// function all come from them, and a call that asks for a name no row gave
// fails where a test sees it.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/frame/registration.h"
#include "exports/frame/row_calls.h"

namespace {

TEST(NamedArgs, ANameOrTypeNoRowGaveIsAFailure) {
    named_args a;
    a.set("in", std::string("t.zt"));
    a.set("width", 7);
    EXPECT_EQ(a.text("in"), "t.zt");
    EXPECT_EQ(a.number("width"), 7);
    EXPECT_THROW(a.text("In"), std::logic_error);
    EXPECT_THROW(a.text("width"), std::logic_error) << "a number asked for as a text";
    EXPECT_THROW(a.number("in"), std::logic_error) << "a text asked for as a number";
    try {
        a.number("widht");
        ADD_FAILURE() << "a misspelt name passed";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("widht"), std::string::npos) << e.what();
    }
}

struct probe_options {
    std::string in;
    int width = 0;
    std::string label = "kept";  // no row fills it
};

// What the probe's C function was last called with.
struct c_call {
    std::string in, unused;
    const zt_table* table = reinterpret_cast<const zt_table*>(1);
    int width = -1;
    bool null_text = false;
};
c_call last_c;
probe_options last_options;

int probe_c(const char* in, zt_table* table, int width, const char* unused, const char* none) {
    last_c = {in, unused, table, width, none == nullptr};
    return width;
}

int probe_export(const probe_options& o) {
    last_options = o;
    return o.width + 1;
}

constexpr option_row<probe_options> probe_rows[] = {
    {{"in", arg_type::text, {key_read::infile}}, &probe_options::in},
    c_only,
    {{"width", arg_type::number, {key_read::number, "Query", "Width", 10}}, &probe_options::width},
    {{"unused", arg_type::text, {key_read::text, "Query", "Unused", 10}}},
    c_only,
};

TEST(RowCalls, TheRowsNameTheArgumentsFillTheOptionsAndCallTheCFunctionInOrder) {
    std::vector<std::string> names;
    for (const export_arg& arg : row_args(probe_rows)) names.emplace_back(arg.name);
    EXPECT_EQ(names, (std::vector<std::string>{"in", "width", "unused"})) << "no argument for a C parameter alone";

    named_args a;
    a.set("in", std::string("t.zt"));
    a.set("width", 12);
    a.set("unused", std::string("u"));

    EXPECT_EQ((row_call<probe_rows, probe_export>(a)), 13);
    EXPECT_EQ(last_options.in, "t.zt");
    EXPECT_EQ(last_options.width, 12);
    EXPECT_EQ(last_options.label, "kept");

    EXPECT_EQ((c_row_call<probe_rows, probe_c>(a)), 12);
    EXPECT_EQ(last_c.in, "t.zt");
    EXPECT_EQ(last_c.table, nullptr);
    EXPECT_EQ(last_c.width, 12);
    EXPECT_EQ(last_c.unused, "u");
    EXPECT_TRUE(last_c.null_text) << "a text parameter of no row is null";
}

// The options of an export whose C function the rows also give its body.
struct entry_options : export_options {
    int width = 0;
    int oem = 0;
    std::string label = "kept";  // no row fills it
};

entry_options last_entry;
int entry_calls = 0;

int entry_export(const entry_options& o) {
    last_entry = o;
    ++entry_calls;
    if (o.width < 0) throw std::bad_alloc();
    return o.width + 1;
}

// The C function's parameters: in, out, a caller's table, width, an OEM
// option no query gives, and a text the export does not use.
constexpr option_row<entry_options> entry_rows[] = {
    {{"in", arg_type::text, {key_read::infile}}, &entry_options::in},
    {{"out", arg_type::text, {key_read::outfile}}, &entry_options::out},
    {c_only, &entry_options::table},
    {{"width", arg_type::number, {key_read::number, "Query", "Width", 10}}, &entry_options::width},
    {c_only, &entry_options::oem},
    {{"unused", arg_type::text, {key_read::text, "Query", "Unused", 10}}},
};
// The same without a caller's table.
constexpr option_row<entry_options> path_rows[] = {
    entry_rows[0], entry_rows[1], entry_rows[3],
};

TEST(RowCalls, TheRowsMakeTheBodyOfTheCFunction) {
    zt_table* const table = reinterpret_cast<zt_table*>(8);
    EXPECT_EQ((c_entry<entry_rows, entry_export>("t.zt", "t.out", table, 4, 1, "u")), 5);
    EXPECT_EQ(last_entry.in, "t.zt");
    EXPECT_EQ(last_entry.out, "t.out");
    EXPECT_EQ(last_entry.table, table);
    EXPECT_EQ(last_entry.width, 4);
    EXPECT_EQ(last_entry.oem, 1) << "a c_only row fills its field from the C parameter";
    EXPECT_EQ(last_entry.label, "kept");

    // A null text is the empty text; the input may be null where the
    // function takes a table, the output never.
    const char* const none = nullptr;
    zt_table* const no_table = nullptr;
    EXPECT_EQ((c_entry<entry_rows, entry_export>(none, "t.out", no_table, 2, 0, none)), 3);
    EXPECT_EQ(last_entry.in, "");
    EXPECT_EQ(last_entry.table, nullptr);
    const int calls = entry_calls;
    EXPECT_EQ((c_entry<entry_rows, entry_export>("t.zt", none, table, 2, 0, "u")), export_code::file_error);
    EXPECT_EQ((c_entry<path_rows, entry_export, 2>(none, "t.out", 2)), 2) << "the export's own file code";
    EXPECT_EQ(entry_calls, calls) << "a missing path calls no export";
    EXPECT_EQ((c_entry<path_rows, entry_export>("t.zt", "t.out", 2)), 3);

    // Nothing thrown crosses into the C caller.
    EXPECT_EQ((c_entry<path_rows, entry_export>("t.zt", "t.out", -1)), export_code::no_memory);
}

}  // namespace
