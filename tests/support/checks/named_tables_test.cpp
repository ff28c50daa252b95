// The named tables are what their names say, and their cells are the values
// the tests compare exports with.
#include "support/named_tables.h"

#include <gtest/gtest.h>

#include <bit>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"

using named_tables::named_table;

class NamedTables : public testing::TestWithParam<const named_table*> {};

namespace {

// Comparing bit patterns tells apart values that == treats differently from their bits, such as
// 0.0 against -0.0, or any NaN, which never equals itself.
void expect_cells(const zt_table& t, const named_table& nt) {
    ASSERT_EQ(count_cells(t), static_cast<std::int64_t>(nt.cells.size()));
    ASSERT_NE(t.data, nullptr);
    for (std::size_t i = 0; i < nt.cells.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.data[i]), std::bit_cast<std::uint64_t>(nt.cells[i]))
            << "cell " << i << ": " << t.data[i] << " against " << nt.cells[i];
}

}  // namespace

// From memory and from the file that write() puts down.
TEST_P(NamedTables, ReadWithoutWarningAndHoldTheirCellsAndKinds) {
    const named_table& nt = *GetParam();
    {
        // Writes the table to a scratch file and reads it back through the header reader and then
        // the data reader.
        std::string path = named_tables::write(nt, testing_support::scratch_dir("named_tables"));
        zt_table t;
        platform::stream_ptr in;
        ASSERT_EQ(open_and_read_header(path, in, t), 0);
        bool keyed = false;
        for (const auto& v : t.variables) keyed = keyed || v.keys_mode != 0;
        EXPECT_EQ(keyed, nt.keyed);
        // A keyed table needs read_keys_data; the table's own keyed flag chooses the reader, and
        // the check above confirms the flag matches the variables.
        ASSERT_EQ(nt.keyed ? read_keys_data(t, *in) : read_data(t, *in), 0);
        expect_cells(t, nt);
    }
    zt_table t;
    // The second pass reads the same table from memory, with no file involved.
    ASSERT_EQ(named_tables::read(nt, t), 0);
    expect_cells(t, nt);

    bool nameless = false, partitioned = false, value_notes = false;
    for (const auto& v : t.variables) {
        nameless = nameless || !v.name;
        partitioned = partitioned || !v.partitions.empty();
        for (const auto& value : v.values) value_notes = value_notes || !value.valuenotex.empty() || !value.valuenote.empty();
    }
    EXPECT_EQ(nameless, nt.nameless);
    EXPECT_EQ(partitioned, nt.partitioned);
    EXPECT_EQ(t.contents_list.size() > 1, nt.per_contents);
    EXPECT_EQ(!t.contents_variable.empty(), nt.per_contents);
    // The flag holds only when all five kinds of note are present at once.
    bool notes = !t.notex.empty() && !t.note.empty() && value_notes && !t.cellnotex_texts.empty() &&
                 !t.cellnote_texts.empty();
    EXPECT_EQ(notes, nt.notes);
    bool markers = true;
    // True only if every marker level from 1 to 7 occurs in at least one cell.
    for (int level = 1; level <= 7; ++level) {
        bool found = false;
        for (double c : nt.cells) found = found || marker_level(c) == level;
        markers = markers && found;
    }
    EXPECT_EQ(markers, nt.markers);
}

// One test runs per table from all(), each named by test_name.
INSTANTIATE_TEST_SUITE_P(All, NamedTables, testing::ValuesIn(named_tables::all()), named_tables::test_name);
