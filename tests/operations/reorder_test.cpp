// Reordering values and variables in place, and operation 31 on the
// current table from the order lists.
#include "operations/reorder.h"

#include <gtest/gtest.h>

#include "core/tablepair.h"
#include "operations/opexports.h"
#include "operations/oprecord.h"
#include "tests/operations/op_tables.h"

namespace {

using namespace op_tables;

// Builds a value-order record with one var_spec per pair. The pair holds an optional name and its
// value texts, and the middle field stays empty. A nullopt name stands for the nameless variable:
// the position test below finds no difference between {nullopt, r} and a table whose nameless
// variable comes first.
op_record order_of(std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> specs) {
    op_record op;
    op.code = op_value_order;
    for (auto& [name, values] : specs) op.specs.push_back(var_spec{name, std::nullopt, values});
    return op;
}

// Notes are keyed by value text, not by index, so they must follow their values. The elimination
// index must follow "c" from index 2 to its new index 0.
TEST(Reorder, ValuesMoveWithTheirLinksAndTheEliminationValue) {
    zt_table t = loaded({make_var("r", {"a", "b", "c"}), make_var("y", {"1"})}, 1, {1, 2, 3});
    t.variables[0].elimination_value = 2;  // "c"
    add_note(t, note_list::datanote, {"a", "*"}, "on a");
    add_note(t, note_list::cellnote, {"c", "1"}, "on c");
    ASSERT_EQ(reorder_values_by_spec(t, order_of({{"r", {"c", "a", "b"}}})), reorder_ok);
    EXPECT_EQ(texts(t, "r"), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(t.variables[0].values[static_cast<std::size_t>(t.variables[0].elimination_value)].text, "c");
    // "a" moved from index 0 to 1 and "c" from 2 to 0, yet both entries read back with the same
    // texts as before.
    EXPECT_EQ(notes(t, note_list::datanote), (std::vector<std::string>{"a|*=on a"}));
    EXPECT_EQ(notes(t, note_list::cellnote), (std::vector<std::string>{"c|1=on c"}));
    // Counts and lists stay one: every value is still there once.
    EXPECT_EQ(t.variables[0].value_count, 3);
}

TEST(Reorder, AnOrderThatIsNoPermutationMovesNothing) {
    zt_table t = loaded({make_var("r", {"a", "b", "c"}), make_var("y", {"1", "2"})}, 1, {1, 2, 3, 4, 5, 6});
    const std::vector<std::string> before = texts(t, "r");
    // These orders are all refused: one too short, one with a duplicate "a", one naming an unknown
    // "x", and one with four entries for three values.
    for (const auto& values : std::vector<std::vector<std::string>>{{"c", "a"}, {"c", "a", "a"}, {"c", "a", "x"},
                                                                     {"c", "a", "b", "a"}}) {
        // The first spec would be fine; the refusal of the second must leave it too.
        EXPECT_EQ(reorder_values_by_spec(t, order_of({{"y", {"2", "1"}}, {"r", values}})), reorder_not_permutation);
        EXPECT_EQ(texts(t, "r"), before);
        EXPECT_EQ(texts(t, "y"), (std::vector<std::string>{"1", "2"}));
    }
    // An unknown variable name gives its own code, reorder_no_variable, not the permutation
    // refusal.
    EXPECT_EQ(reorder_values_by_spec(t, order_of({{"z", {"1"}}})), reorder_no_variable);

    // Naming y twice and r never is no permutation of the two variables, so the order stays r, y.
    // Once each name appears exactly once, the variables swap.
    op_record vars = order_of({{"y", {}}, {"y", {}}});
    EXPECT_EQ(reorder_vars_by_spec(t, vars), reorder_not_permutation);
    EXPECT_EQ(names(t), (std::vector<std::string>{"r", "y"}));
    ASSERT_EQ(reorder_vars_by_spec(t, order_of({{"y", {}}, {"r", {}}})), reorder_ok);
    EXPECT_EQ(names(t), (std::vector<std::string>{"y", "r"}));
}

// The order lists drive the change through operations_globals. The replaced table comes back
// through the out-parameter, so its cells can still be read for comparison after the swap.
TEST(Reorder, VariablesFromTheOrderListsReplaceTheCurrentTable) {
    operations_state& g = operations_globals();
    g.current_table = std::make_unique<zt_table>(
        loaded({make_var(std::nullopt, {"persons"}), make_var("r", {"a", "b"}), make_var("y", {"1", "2", "3"})}, 2,
               {1, 2, 3, 4, 5, 6}, ""));
    const zt_table* source = g.current_table.get();
    // The order lists are global, so they are cleared first to keep entries left over from another
    // test out of this order.
    free_order_lists();
    add_stub_name("y");
    add_head_name("unitvar");  // the nameless variable, whatever the case
    add_head_name("r");
    std::unique_ptr<zt_table> replaced;
    // The name passed here is the one the list entries are matched against for the nameless
    // variable. Stub y and heading (nameless), r should give first_heading 1.
    ASSERT_EQ(reorder_variables("UnitVar", replaced), 0);
    // The very object that was current is handed back, not a copy, so ownership moves to the
    // caller.
    ASSERT_EQ(replaced.get(), source);
    const zt_table& t = *g.current_table;
    EXPECT_EQ(names(t), (std::vector<std::string>{"y", "(nameless)", "r"}));
    EXPECT_EQ(t.first_heading, 1);
    // Each new cell must equal the old cell at the same value texts; the nameless variable is
    // looked up under the empty name.
    each_cell(t, [&](const std::vector<std::string>& at, double v) {
        EXPECT_EQ(v, cell_by_name(*replaced, {{"y", at[0]}, {"", at[1]}, {"r", at[2]}})) << joined(at);
    });

    // The same order again: nothing to replace; the HEADING split still moves.
    free_order_lists();
    add_stub_name("y");
    add_stub_name("UNITVAR");
    add_head_name("r");
    std::unique_ptr<zt_table> again;
    // The variables already stand as y, nameless, r, so no table is replaced and the out-pointer
    // stays empty. first_heading still moves from 1 to 2, because two names now stand in the stub.
    ASSERT_EQ(reorder_variables("UnitVar", again), 0);
    EXPECT_FALSE(again);
    EXPECT_EQ(g.current_table->first_heading, 2);

    // An order that leaves a variable out is refused and changes nothing.
    free_order_lists();
    add_stub_name("y");
    add_head_name("r");
    std::unique_ptr<zt_table> refused;
    // Leaving out the nameless variable gives a nonzero code and no replaced table, and it keeps
    // the earlier order and split.
    EXPECT_NE(reorder_variables("UnitVar", refused), 0);
    EXPECT_FALSE(refused);
    EXPECT_EQ(names(*g.current_table), (std::vector<std::string>{"y", "(nameless)", "r"}));
    EXPECT_EQ(g.current_table->first_heading, 2);
    // Emptying the lists and the current table leaves the shared state clear for any test that
    // runs next.
    free_order_lists();
    g.current_table.reset();
}

// The result is 0 only when each spec names the variable at its own position. A swap, an unknown
// name or fewer specs than variables each give 1.
TEST(Reorder, VarOrderDiffersAtAnyPosition) {
    const zt_table t = loaded({make_var(std::nullopt, {"p"}), make_var("r", {"a"})}, 1, {1});
    EXPECT_EQ(var_order_differs(t, order_of({{std::nullopt, {}}, {"r", {}}}).specs), 0);
    EXPECT_EQ(var_order_differs(t, order_of({{"r", {}}, {std::nullopt, {}}}).specs), 1);
    EXPECT_EQ(var_order_differs(t, order_of({{"x", {}}, {"r", {}}}).specs), 1);
    EXPECT_EQ(var_order_differs(t, order_of({{std::nullopt, {}}}).specs), 1);
}

}  // namespace
