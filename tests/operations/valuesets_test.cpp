/*
 * Tests the value-set layer, from parsing its files to applying an aggregation. It covers parsing
 * aggregation files, scanning a folder of .vs value sets, and registering, applying and undoing an
 * aggregation on the current table. It also covers looking up value texts by code, and the
 * case-folding and directory-search helpers. The Aggregation fixture works on the shared
 * operations_globals() state. It opens the table into it, stores an aggregation with
 * agg_set_entry, links it with sumreg_adm(…, 0, 0) and then raises registry.count. It then sets
 * the selection marks, builds the operation with sumreg_adm(…, 1, 0) and runs transform_table on
 * the stream left open. TearDown clears the current table, operation and selection, because that
 * state outlives each test.
 */
#include "operations/valuesets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/writer/header_writer.h"
#include "engine_support.h"
#include "operations/engine.h"
#include "platform/dirsearch.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using namespace engine_support;
using testing_support::read_bytes;
using testing_support::write_bytes;

// region (a..d) is the first of three variables; its DOMAIN is REG.
const char* const source_text =
    "CHARSET=\"ANSI\";\nMATRIX=\"A1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Agg\";\n"
    "CONTENTS=\"Count\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\",\"sex\";\nHEADING=\"year\";\n"
    "VALUES(\"region\")=\"a\",\"b\",\"c\",\"d\";\nVALUES(\"sex\")=\"m\",\"f\";\n"
    "VALUES(\"year\")=\"2000\",\"2001\";\nDOMAIN(\"region\")=\"REG\";\n"
    "DATA=\n"
    "1 2 \n3 4 \n"
    "10 20 \n30 \"..\" \n"
    "100 200 \n300 400 \n"
    "1000 2000 \n3000 4000;\n";

// Groups of region: G1 = a, b; G2 = b, c, d (b in both); G3 = a member
// that no value has.
const char* const agg_text =
    "[Aggreg]\nValueset=regions\nName=area\nMap=areas.map\n1=G1\n2=G2\n3=G3\n4=\n"
    "[Aggtext]\n1=West\n2=East\n3=None\n"
    "[G1]\n1=a\n2=b\n[G2]\n1=b\n2=c\n3=d\n[G3]\n1=zz\n";

// Each folder is a fresh scratch directory. file() clears the profile cache after each write, so
// that a later read sees the text just written.
struct folder {
    std::string dir = testing_support::scratch_dir("valuesets");
    std::string file(const std::string& name, const std::string& text) const {
        write_bytes(dir + "/" + name, text);
        platform::profile_cache_clear();
        return dir + "/" + name;
    }
};

// The parse stops at the first empty key. Keys 1 to 3 give G1, G2 and G3; key 4 is empty, so there
// are three groups. Group texts come from [Aggtext] by the same key, so groups[1] is "East".
TEST(AggregationFile, GroupsAndMembersEndAtTheFirstMissingKey) {
    folder f;
    aggreg_def def = sumreg_struct(f.file("regions.agg", agg_text));
    EXPECT_EQ(def.valueset, "regions");
    EXPECT_EQ(def.name, "area");
    EXPECT_EQ(def.map, "areas.map");
    ASSERT_EQ(def.groups.size(), 3u);  // key 4 is empty
    EXPECT_EQ(def.groups[0].code, "G1");
    EXPECT_EQ(def.groups[1].text, "East");
    EXPECT_EQ(def.groups[1].members, (text_list{"b", "c", "d"}));
    // In [A], keys 1 and 2 are read; key 3 is missing, so 4=s is never reached and the group holds
    // only p and q.
    aggreg_def two = sumreg_struct(f.file("two.agg", "[Aggreg]\nName=x\n1=A\n[A]\n1=p\n2=q\n4=s\n"));
    ASSERT_EQ(two.groups.size(), 1u);
    EXPECT_EQ(two.groups[0].members, (text_list{"p", "q"}));
}

// SetUp writes the source table, the aggregation file and one value set. The value set ties domain
// REG to regions.agg through its [Aggreg] list.
class Aggregation : public ::testing::Test {
protected:
    void SetUp() override {
        source_path = f.file("source.zt", source_text);
        f.file("regions.agg", agg_text);
        f.file("regions.vs", "[Descr]\nName=regions\nType=C\n[Domain]\n1=REG\n[Aggreg]\n1=regions.agg\n");
    }
    void TearDown() override {
        auto& ops = operations_globals();
        ops.current_table.reset();
        ops.current_op.reset();
        ops.selection = selection_state{};
    }

    // Reads the header into the operation state, registers the region
    // aggregation from the value-set folder's registry and returns the open
    // input.
    platform::stream_ptr start(operations_state& ops, agg_registry& registry) {
        opened o = open_table(source_path);
        ops.current_table = std::make_unique<zt_table>(std::move(o.table));
        int code = -1;
        // The scan finds only regions.vs here, so exactly one entry with one aggregation is
        // expected.
        std::vector<varreg_entry> sets = varreg_struct(f.dir, code);
        EXPECT_EQ(code, valueset_ok);
        EXPECT_EQ(sets.size(), 1u);
        std::string path;
        // The domain is looked up in lower case and still matches REG; the path of the matching
        // file is returned through path.
        EXPECT_EQ(count_domain_sets("reg", sets, path), 1);
        EXPECT_FALSE(sets.empty() || sets[0].aggregations.empty());
        // Returning null lets each caller's null check end the test instead of indexing an empty
        // vector.
        if (sets.empty() || sets[0].aggregations.empty()) return nullptr;
        EXPECT_EQ(sets[0].aggregations[0].name, "area");
        // The parsed definition is stored at index 0 and then linked, which replaces variable 0 by
        // the aggregated "area" variable, as the next test checks.
        EXPECT_EQ(agg_set_entry(registry, 0, sumreg_struct(sets[0].aggregations[0].path)), valueset_ok);
        EXPECT_EQ(sumreg_adm(ops, registry, 0, 0, std::nullopt), valueset_ok);
        // The entry counts as registered only after the link; undoing first lowers the count
        // again.
        ++registry.count;
        return std::move(o.in);
    }

    // Aggregates with the given group marks and writes the result.
    std::unique_ptr<zt_table> aggregate(std::vector<int> group_marks, const std::string& out = {}) {
        operations_state& ops = operations_globals();
        agg_registry registry;
        platform::stream_ptr in = start(ops, registry);
        if (!in) return nullptr;
        // One mark per group for region (three groups) and one per value for sex and year, so
        // every cell of those two variables passes through unchanged.
        ops.selection = selection_state{};
        ops.selection.marks[0] = std::move(group_marks);
        ops.selection.marks[1] = {1, 1};
        ops.selection.marks[2] = {1, 1};
        ops.selection.variable_count = 3;
        // Mode 1 turns the marks into current_op; the engine then reads the cells from the stream
        // that start left open.
        EXPECT_EQ(sumreg_adm(ops, registry, 1, 0, std::nullopt), valueset_ok);
        if (!ops.current_op) return nullptr;
        int code = -1;
        auto result = transform_table(*ops.current_table, *ops.current_op, in.get(), code);
        EXPECT_EQ(code, engine_ok) << engine_message(code);
        // The result is saved only when a path was given.
        if (result && !out.empty()) save_table(*result, out);
        return result;
    }

    folder f;
    std::string source_path;
};

TEST_F(Aggregation, RegisteredThenUndoneLeavesTheTableAsItWas) {
    operations_state& ops = operations_globals();
    agg_registry registry;
    platform::stream_ptr in = start(ops, registry);
    ASSERT_TRUE(in);
    // After the link, variable 0 is the temporary aggregated variable whose values are the group
    // texts.
    const zt_variable& temporary = ops.current_table->variables[0];
    EXPECT_EQ(temporary.name, "area");
    EXPECT_EQ(texts(temporary), (std::vector<std::string>{"West", "East", "None"}));
    --registry.count;  // undo the entry being registered
    // Undo (mode 2) restores the region values but keeps the aggregation name and map recorded on
    // the variable, and empties the registry.
    EXPECT_EQ(sumreg_adm(ops, registry, 0, 2, std::nullopt), valueset_ok);
    const zt_variable& back = ops.current_table->variables[0];
    EXPECT_EQ(back.name, "region");
    EXPECT_EQ(texts(back), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(back.aggregation_name, "area");
    EXPECT_EQ(back.map, "areas.map");
    EXPECT_TRUE(registry.entries.empty());
}

TEST_F(Aggregation, OverlappingGroupsOfAVariableThatIsNotTheLast) {
    // The source layout is region × sex rows by year columns. Each region owns four cells: a 1 2 3
    // 4, b 10 20 30 "..", c 100 200 300 400, d 1000 2000 3000 4000.
    zt_table source = load_table(source_path);
    auto result = aggregate({1, 1, 1});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->variables.size(), 3u);
    const zt_variable& area = result->variables[0];
    EXPECT_EQ(area.name, "area");
    EXPECT_EQ(texts(area), (std::vector<std::string>{"West", "East", "None"}));
    EXPECT_EQ(area.values[1].code, "G2");
    EXPECT_EQ(area.map, "areas.map");
    // b feeds West and East; None has no member and holds 0.
    std::vector<feeds> by = {{{0, 1}, {1, 2, 3}, {}}, each_of({0, 1}), each_of({0, 1})};
    EXPECT_EQ(cells_of(*result), expected_cells(source, by));
    // East is group 1 with four cells, so index 1·4+3 is its f, 2001 cell, which includes b's ".."
    // and therefore holds the marker.
    EXPECT_EQ(result->data[1 * 4 + 3], marker_values[1]);  // East, f, 2001 meets ".."
}

TEST_F(Aggregation, UnchosenGroupsAreLeftOutAndNoGroupIsRefused) {
    zt_table source = load_table(source_path);
    // Only East is marked, so the result has one region value fed by b, c and d.
    auto result = aggregate({0, 1, 0});
    ASSERT_TRUE(result);
    EXPECT_EQ(texts(result->variables[0]), (std::vector<std::string>{"East"}));
    EXPECT_EQ(cells_of(*result), expected_cells(source, {{{1, 2, 3}}, each_of({0, 1}), each_of({0, 1})}));

    operations_state& ops = operations_globals();
    agg_registry registry;
    // A fresh start relinks the aggregation on a newly opened table before the empty selection is
    // tried.
    platform::stream_ptr in = start(ops, registry);
    ops.selection = selection_state{};
    ops.selection.marks[0] = {0, 0, 0};
    ops.selection.marks[1] = {1, 1};
    ops.selection.marks[2] = {1, 1};
    ops.selection.variable_count = 3;
    // With no group marked, no operation is built and the aggregation is linked back.
    EXPECT_EQ(sumreg_adm(ops, registry, 1, 0, std::nullopt), valueset_unfinished);
    EXPECT_FALSE(ops.current_op);
    EXPECT_EQ(ops.current_table->variables[0].name, "region");  // linked back
}

TEST_F(Aggregation, SameTableTwiceGivesTheSameBytes) {
    const std::string one = f.dir + "/one.zt", two = f.dir + "/two.zt";
    // Two runs from the same source must write identical files, so nothing in the written bytes
    // varies between runs.
    ASSERT_TRUE(aggregate({1, 1, 1}, one));
    ASSERT_TRUE(aggregate({1, 1, 1}, two));
    EXPECT_FALSE(read_bytes(one).empty());
    EXPECT_EQ(read_bytes(one), read_bytes(two));
    // The written result reads back with its groups and cells.
    zt_table back = load_table(one);
    ASSERT_EQ(back.variables.size(), 3u);
    EXPECT_EQ(texts(back.variables[0]), (std::vector<std::string>{"West", "East", "None"}));
    // The first cell is West for m, 2000: a's 1 plus b's 10.
    EXPECT_EQ(back.data[0], 1 + 10);
}

TEST_F(Aggregation, SecondAggregationOfOneNameIsNumbered) {
    operations_state& ops = operations_globals();
    opened o = open_table(source_path);
    ops.current_table = std::make_unique<zt_table>(std::move(o.table));
    agg_registry registry;
    const std::string agg = f.dir + "/regions.agg";
    // The first aggregation links as in start and is counted.
    ASSERT_EQ(agg_set_entry(registry, 0, sumreg_struct(agg)), valueset_ok);
    ASSERT_EQ(sumreg_adm(ops, registry, 0, 0, std::nullopt), valueset_ok);
    ++registry.count;
    // This second file also names itself "area"; its members m and f are values of sex.
    aggreg_def sexes = sumreg_struct(f.file("sex.agg", "[Aggreg]\nName=area\n1=S\n[S]\n1=m\n2=f\n"));
    ASSERT_EQ(agg_set_entry(registry, 1, sexes), valueset_ok);
    ASSERT_EQ(sumreg_adm(ops, registry, 0, 0, std::nullopt), valueset_ok);
    // The clashing name gets the suffix _1, and the name it came with is kept as previous_name.
    EXPECT_EQ(registry.entries[1].def.name, "area_1");
    EXPECT_EQ(registry.entries[1].def.previous_name, "area");
    // A given name that an earlier aggregated variable has is refused.
    EXPECT_EQ(sumreg_adm(ops, registry, 0, 0, std::string("area")), valueset_name_used);
    ++registry.count;
    // Mode 1 with both entries counted undoes every link: both variables get their own names back
    // and the count returns to 0.
    EXPECT_EQ(sumreg_adm(ops, registry, 0, 1, std::nullopt), valueset_ok);
    EXPECT_EQ(ops.current_table->variables[0].name, "region");
    EXPECT_EQ(ops.current_table->variables[1].name, "sex");
    EXPECT_EQ(registry.count, 0);
}

// An aggregation file without a Name gives no aggregated variable: its
// registration is refused and the table keeps its own variable; the engine
// refuses such a definition as well.
TEST_F(Aggregation, AFileWithoutANameIsRefused) {
    operations_state& ops = operations_globals();
    opened o = open_table(source_path);
    ops.current_table = std::make_unique<zt_table>(std::move(o.table));
    agg_registry registry;
    // The file has no Name key, so the parsed name is empty.
    aggreg_def unnamed = sumreg_struct(f.file("unnamed.agg", "[Aggreg]\n1=G1\n[Aggtext]\n1=All\n[G1]\n1=a\n2=b\n"));
    EXPECT_TRUE(unnamed.name.empty());
    ASSERT_EQ(agg_set_entry(registry, 0, unnamed), valueset_ok);
    EXPECT_EQ(sumreg_adm(ops, registry, 0, 0, std::nullopt), valueset_unnamed_aggregation);
    EXPECT_EQ(ops.current_table->variables[0].name, "region");
    // The refused entry stays in the registry but is not linked.
    EXPECT_FALSE(registry.entries[0].linked);

    // The same definition is put straight into an operation, bypassing the registry, to show the
    // engine refuses it on its own and returns null.
    op_record op;
    op.code = op_select;
    var_spec spec;
    spec.name = "region";
    spec.aggreg = unnamed;
    op.specs = {spec};
    int code = 0;
    EXPECT_EQ(transform_table(*ops.current_table, op, o.in.get(), code), nullptr);
    EXPECT_EQ(code, engine_unnamed_aggregation);
}

TEST(ValueSetFolder, HostileFilesEachWithTheirCode) {
    folder f;
    const std::string outside = testing_support::scratch_dir("valuesets-outside");
    // This aggregation file lies outside the scanned folder; the .vs file below reaches for it by
    // relative paths.
    write_bytes(outside + "/secret.agg", "[Aggreg]\nName=stolen\n1=A\n");
    const std::string long_text(10000, 'x');
    // The files are read in case-insensitive name order: a-, b-, c-, then D-.
    f.file("a-unnamed.vs", "[Descr]\nType=C\n[Domain]\n1=REG\n");
    f.file("b-long.vs", "[Descr]\nName=long\nType=C\n[Domain]\n1=LONG\n[Valuecode]\n1=k1\n2=k2\n"
                        "[Valuetext]\n1=" + long_text + "\n2=second\n");
    // Only ok.agg, a plain file name in the folder, yields an aggregation; entries with ../ or a
    // backslash give none.
    f.file("c-escape.vs", "[Descr]\nName=escape\nType=C\n[Domain]\n1=ESC\n[Aggreg]\n1=../valuesets-outside/secret.agg\n"
                          "2=..\\secret.agg\n3=ok.agg\n");
    f.file("ok.agg", "[Aggreg]\nName=fine\n1=A\n");
    f.file("D-LATIN.VS", "[Descr]\nName=latin\nType=C\n[Domain]\n1=\xC5LAND\xDE\n");
    int code = -1;
    // The scan keeps the last problem code but goes on past the unnamed file, so three sets are
    // still returned.
    std::vector<varreg_entry> sets = varreg_struct(f.dir, code);
    // The unnamed file is skipped, not the end of the scan.
    EXPECT_EQ(code, valueset_unnamed_file);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].name, "long");
    EXPECT_EQ(sets[1].name, "escape");
    EXPECT_EQ(sets[2].name, "latin");
    // Only the plain file name is read; nothing outside the folder.
    ASSERT_EQ(sets[1].aggregations.size(), 1u);
    EXPECT_EQ(sets[1].aggregations[0].name, "fine");
    std::string path;
    // The domain is matched with the Latin-1 case folding tested below, not only ASCII folding.
    EXPECT_EQ(count_domain_sets("\xE5land\xFE", sets, path), 1);  // upper-case Latin-1 on one side
    EXPECT_EQ(path, f.dir + "/D-LATIN.VS");

    // The long text is read whole, cut to what a text holds.
    zt_variable v;
    // Each value's text holds the code looked up in the value set of the domain; on success the
    // found text is stored in the value's code, and 1 means every value was found.
    v.domain = "long";
    v.values = {zt_value{}, zt_value{}};
    v.values[0].text = "k1";
    v.values[1].text = "k2";
    ASSERT_EQ(fetch_valuetext(v, f.dir), 1);
    // The 10,000-character text is stored cut to 256 characters, and the next key still reads
    // "second".
    EXPECT_EQ(v.values[0].code, std::string(256, 'x'));
    EXPECT_EQ(v.values[1].code, "second");

    // Seventeen aggregations: the registry holds sixteen.
    agg_registry registry;
    // Each pass stores at index 0 and then raises the count, filling the registry to
    // agg_registry_capacity.
    for (int i = 0; i < agg_registry_capacity; ++i) {
        ASSERT_EQ(agg_set_entry(registry, 0, aggreg_def{}), valueset_ok) << i;
        ++registry.count;
    }
    // One more entry beyond capacity is refused with valueset_unfinished.
    EXPECT_EQ(agg_set_entry(registry, 0, aggreg_def{}), valueset_unfinished);

    int none = -1;
    // A folder that does not exist gives an empty list and its own code.
    EXPECT_TRUE(varreg_struct(f.dir + "/missing", none).empty());
    EXPECT_EQ(none, valueset_no_folder);
}

TEST(ValueSetFolder, NoTypeGivesNoRegistry) {
    folder f;
    f.file("a.vs", "[Descr]\nName=a\nType=C\n[Domain]\n1=A\n");
    f.file("b.vs", "[Descr]\nName=b\n[Domain]\n1=B\n");
    int code = -1;
    // A single value set without Type empties the whole result, even though a.vs is complete.
    EXPECT_TRUE(varreg_struct(f.dir, code).empty());
    EXPECT_EQ(code, valueset_no_type);
}

// Builds a region variable whose value texts hold the codes to look up; value_count is kept equal
// to the number of values.
zt_variable coded_var(std::vector<std::string> texts_in, const char* domain) {
    zt_variable v;
    v.name = "region";
    v.domain = domain;
    for (auto& t : texts_in) {
        zt_value& value = v.values.emplace_back();
        value.text = t;
    }
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

TEST(ValueTexts, FromKeysFromLineFilesAndAllOrNothing) {
    folder f;
    // Code 02 is Valuecode key 2, and Valuetext key 2 is South.
    f.file("plain.vs", "[Descr]\nName=p\nType=C\n[Domain]\n1=PLAIN\n[Valuecode]\n1=01\n2=02\n[Valuetext]\n1=North\n2=South\n");
    // gap.vs has no Valuetext for key 2.
    f.file("gap.vs", "[Descr]\nName=g\nType=C\n[Domain]\n1=GAP\n[Valuecode]\n1=01\n2=02\n[Valuetext]\n1=North\n");
    // Codes 1 to 999 in the file, then the continuation row.
    std::string many = "[Descr]\nName=l\nType=C\n[Domain]\n1=LINES\n[Valuecode]\n";
    for (int k = 1; k < 1000; ++k) many += std::to_string(k) + "=v" + std::to_string(k) + "\n";
    // Key 1000 holds "****" and sends lookups on to the line files lines.vsc (codes) and lines.vsn
    // (texts), read in step line by line.
    const std::string lines = f.file("lines.vs", many + "1000=****\n");
    // A line of 10,000 characters does not put the two files out of step.
    write_bytes(lines + "c", "00\n" + std::string(10000, '9') + "\n01\n03\n04\n");
    write_bytes(lines + "n", "Zero\nLong\nNorth\nThird\nFourth\n");

    zt_variable plain = coded_var({"02", "01"}, "plain");
    // The domain "plain" matches PLAIN regardless of case, and the values are found in any order
    // from keys.
    ASSERT_EQ(fetch_valuetext(plain, f.dir), 1);
    EXPECT_EQ(plain.values[0].code, "South");
    EXPECT_EQ(plain.values[1].code, "North");

    zt_variable gap = coded_var({"01", "02"}, "GAP");
    // One missing text fails the whole variable: not even 01, which has a text, receives a code.
    EXPECT_EQ(fetch_valuetext(gap, f.dir), 0);
    EXPECT_FALSE(gap.values[0].code);

    zt_variable cont = coded_var({"01", "04"}, "LINES");
    ASSERT_EQ(fetch_valuetext(cont, f.dir), 1);
    EXPECT_EQ(cont.values[0].code, "North");
    EXPECT_EQ(cont.values[1].code, "Fourth");
    // Out of file order a value is not found.
    zt_variable backwards = coded_var({"04", "01"}, "LINES");
    // The line files are walked forward once, so 01 after 04 is never reached and the lookup
    // fails.
    EXPECT_EQ(fetch_valuetext(backwards, f.dir), 0);
    EXPECT_FALSE(backwards.values[0].code);

    std::string key;
    EXPECT_EQ(valuecode_key(f.dir + "/plain.vs", "02", key), 1);
    EXPECT_EQ(key, "2");
    // A code that none of the numbered keys holds falls to the continuation key "****"; plain.vs
    // has no such key, so 77 is not found there.
    EXPECT_EQ(valuecode_key(lines, "77", key), 1);
    EXPECT_EQ(key, "****");
    EXPECT_EQ(valuecode_key(f.dir + "/plain.vs", "77", key), 0);
}

TEST(ValueTexts, TwoValueSetsForADomainAskTheCaller) {
    folder f;
    f.file("one.vs", "[Descr]\nName=one\nType=C\n[Domain]\n1=REG\n[Valuecode]\n1=01\n[Valuetext]\n1=First\n");
    // The domain matches in both files once case is ignored, so two value sets are candidates.
    f.file("two.vs", "[Descr]\nName=two\nType=C\n[Domain]\n1=reg\n[Valuecode]\n1=01\n[Valuetext]\n1=Second\n");
    zt_table t = new_table();
    t.variables.push_back(coded_var({"01"}, "REG"));
    t.variables[0].prestext = 0;
    t.variables[0].keys_mode = 1;
    op_record op;
    op.code = op_text_code;
    var_spec spec;
    spec.name = "region";
    op.specs.push_back(spec);
    valueset_state state;
    state.folder = f.dir;
    std::string vsfile = "stale", domain;
    // Phase 1 finds two candidates, clears vsfile, returns the domain and saves the walk, asking
    // the caller to choose.
    EXPECT_EQ(valueset_texts(t, op, 0, vsfile, domain, 1, state), 1);
    EXPECT_EQ(vsfile, "");
    EXPECT_EQ(domain, "REG");
    EXPECT_TRUE(state.walk.saved);
    vsfile = "two.vs";
    // Resuming with phase 5 and the chosen file finishes the walk. It returns 0, drops the saved
    // state, and sets prestext 1 and keys_mode 2.
    EXPECT_EQ(valueset_texts(t, op, 5, vsfile, domain, 1, state), 0);
    EXPECT_FALSE(state.walk.saved);
    // Texts and codes changed places.
    EXPECT_EQ(t.variables[0].values[0].text, "Second");
    EXPECT_EQ(t.variables[0].values[0].code, "01");
    EXPECT_EQ(t.variables[0].prestext, 1);
    EXPECT_EQ(t.variables[0].keys_mode, 2);
    // A resume with nothing saved starts a walk.
    zt_table u = new_table();
    u.variables.push_back(coded_var({"01"}, "REG"));
    // With no saved walk, phase 5 begins again, finds the same two files and asks once more.
    EXPECT_EQ(valueset_texts(u, op, 5, vsfile, domain, 1, state), 1);
    EXPECT_EQ(vsfile, "");
}

TEST(ValueSetHelpers, FoldingAndDecimals) {
    std::string s = "AB\xC0\xD6\xD7\xDE\xDF\x8A";
    // Folding lowers ASCII and the high bytes listed in the expected string; 0xD7 and 0xDF stay as
    // they are.
    fold_lower(s);
    EXPECT_EQ(s, "ab\xE0\xF6\xD7\xFE\xDF\x9A");
    EXPECT_TRUE(equal_folded("\xC9t\xC9", "\xE9T\xE9"));
    // 0xD7 and 0xF7 are not a case pair under this folding.
    EXPECT_FALSE(equal_folded("\xD7", "\xF7"));
    // Digits after the point are counted as written, trailing zero included: "12.50" gives 2.
    EXPECT_EQ(count_decimals("12.50"), 2);
    EXPECT_EQ(count_decimals("12"), 0);
}

TEST(DirectorySearch, CaseInsensitiveSortedFilesOnly) {
    const std::string dir = testing_support::scratch_dir("dirsearch");
    for (const char* name : {"b.vs", "A.VS", "c.Vs", "d.vsx", "e.txt"}) write_bytes(dir + "/" + name, "x");
    // A read-only file is still listed.
    ASSERT_EQ(chmod((dir + "/c.Vs").c_str(), 0444), 0);
    // A directory whose name matches the pattern is not listed.
    ASSERT_EQ(mkdir((dir + "/folder.vs").c_str(), 0755), 0);
    std::vector<std::string> paths;
    ASSERT_TRUE(platform::find_files(dir, "*.vs", paths));
    // Only the three *.vs names are kept, matched without regard to case and sorted A, b, c
    // without regard to case.
    EXPECT_EQ(paths, (std::vector<std::string>{dir + "/A.VS", dir + "/b.vs", dir + "/c.Vs"}));
    EXPECT_TRUE(platform::name_matches("x.VS", "*.vs"));
    EXPECT_TRUE(platform::name_matches("a.b.vs", "*.vs"));
    // The "*.vs" pattern needs the dot, so a bare "vs" does not match, while "a.b.vs" does.
    EXPECT_FALSE(platform::name_matches("vs", "*.vs"));
    EXPECT_TRUE(platform::name_matches("ab", "a?"));
    // A missing directory returns false and leaves paths empty, though it held three entries
    // before the call.
    EXPECT_FALSE(platform::find_files(dir + "/none", "*.vs", paths));
    EXPECT_TRUE(paths.empty());
}

}  // namespace
