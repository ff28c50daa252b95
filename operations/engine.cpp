#include "operations/engine.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_map>

#include "core/cellnotes.h"
#include "core/contents.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "operations/builders.h"
#include "core/cellwalk.h"
#include "operations/kernels.h"

namespace {

// A cell token of a streamed selection holds at most this many
// characters.
constexpr std::size_t token_limit = 29;

// How the notes reach the result of a builder.
enum class carries { standard, new_variable_unless_base };

struct builder_row {
    int code;
    result_builder build;
    carries carry;
};

// The result builders of the calculations, one row per operation code. An
// operation without a row gives no table.
template <table_ptr (*Build)(const zt_table&, const op_record&)>
std::unique_ptr<zt_table> run_builder(zt_table& source, const op_record& op, int& code) {
    table_ptr result = Build(source, op);
    code = result ? engine_ok : engine_no_memory;
    return result;
}

constexpr builder_row builders[] = {
    {op_select, nullptr, carries::standard},  // aggregate_table, which carries itself
    {op_add, run_builder<calc_arith>, carries::standard},
    {op_subtract, run_builder<calc_arith>, carries::standard},
    {op_multiply, run_builder<calc_arith>, carries::standard},
    {op_divide, run_builder<calc_arith>, carries::standard},
    {op_sum, run_builder<calc_sum>, carries::standard},
    {op_percent, run_builder<calc_percent>, carries::new_variable_unless_base},
    {op_per_mille, run_builder<calc_percent>, carries::new_variable_unless_base},
    {op_var_order, run_builder<calc_var_order>, carries::standard},
    {op_value_order, run_builder<calc_value_order>, carries::standard},
    {op_remove, run_builder<calc_remove>, carries::standard},
};

// The role of a source variable in operation 5.
enum class role { aggregated, named, units, whole, eliminated_value, eliminated_sum };

struct member_values {
    zt_variable work;             // one value per matched member, index = group number
    std::vector<int> source_of;   // the source value of each, in the same order
    int unmatched = 0;
};

zt_value plain_value(std::string_view text, int index) {
    zt_value value;
    value.text = std::string(text);
    value.index = index;
    return value;
}

std::optional<member_values> match_members(const zt_variable& variable, const var_spec& spec) {
    const aggreg_def& def = *spec.aggreg;
    member_values m;
    m.work.name = variable.name;
    std::unordered_map<std::string_view, int> first;
    first.reserve(variable.values.size());
    for (std::size_t i = 0; i < variable.values.size(); ++i) first.emplace(variable.values[i].text, static_cast<int>(i));
    const bool by_prefix = def.type == 'N' || def.type == 'H';
    std::vector<int> profile;
    bool profiled = false;
    // The values of each text length, for the prefix search.
    std::vector<std::vector<int>> by_length;
    bool any = false;
    struct found {
        int source, group;
    };
    std::vector<found> matches;
    for (std::size_t g = 0; g < def.groups.size(); ++g) {
        for (const auto& member : def.groups[g].members) {
            auto exact = first.find(member);
            if (exact != first.end()) {
                matches.push_back({exact->second, static_cast<int>(g)});
                any = true;
                continue;
            }
            bool matched = false;
            if (by_prefix) {
                if (!profiled) {
                    profile = code_length_profile(variable);
                    by_length.assign(20, {});
                    for (std::size_t i = 0; i < variable.values.size(); ++i) {
                        const std::size_t n = variable.values[i].text.size();
                        if (n < by_length.size()) by_length[n].push_back(static_cast<int>(i));
                    }
                    profiled = true;
                }
                for (int length : profile) {
                    if (static_cast<std::size_t>(length) <= member.size()) continue;
                    for (int i : by_length[static_cast<std::size_t>(length)]) {
                        if (variable.values[static_cast<std::size_t>(i)].text.compare(0, member.size(), member) == 0) {
                            matches.push_back({i, static_cast<int>(g)});
                            matched = true;
                        }
                    }
                    // The shortest length that matches ends the search.
                    if (matched) break;
                }
            }
            if (matched) {
                any = true;
            } else {
                ++m.unmatched;
            }
        }
    }
    if (!any) return std::nullopt;
    // In the source's value order; members of one value keep group order.
    std::stable_sort(matches.begin(), matches.end(), [](const found& a, const found& b) { return a.source < b.source; });
    m.work.values.reserve(matches.size());
    m.source_of.reserve(matches.size());
    for (const auto& f : matches) {
        m.work.values.push_back(plain_value(variable.values[static_cast<std::size_t>(f.source)].text, f.group));
        m.source_of.push_back(f.source);
    }
    m.work.value_count = static_cast<int>(def.groups.size());
    return m;
}

// The values of the variable that the spec names, in the variable's order;
// a text named twice or held by two values counts once.
std::vector<int> named_positions(const zt_variable& variable, const var_spec& spec) {
    std::unordered_map<std::string_view, bool> wanted;
    wanted.reserve(spec.values.size());
    for (const auto& text : spec.values) wanted.emplace(text, false);
    std::vector<int> out;
    for (std::size_t i = 0; i < variable.values.size(); ++i) {
        auto it = wanted.find(variable.values[i].text);
        if (it == wanted.end() || it->second) continue;
        it->second = true;
        out.push_back(static_cast<int>(i));
    }
    return out;
}

zt_variable with_values(const zt_variable& source, const std::vector<int>& positions) {
    zt_variable copy = variable_shell(source);
    copy.values.reserve(positions.size());
    for (int i : positions) copy.values.push_back(clone_value(source.values[static_cast<std::size_t>(i)]));
    copy.value_count = static_cast<int>(copy.values.size());
    relink_var_elimination(source, copy);
    return copy;
}

zt_variable renumbered(zt_variable v) {
    for (std::size_t i = 0; i < v.values.size(); ++i) v.values[i].index = static_cast<int>(i);
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

zt_variable dummy_of(const zt_variable& source) {
    zt_variable v;
    v.name = source.name;
    v.note = source.note;
    v.notex = source.notex;
    v.values.push_back(plain_value("dummy", 0));
    v.value_count = 1;
    return v;
}

zt_variable aggregated_result(const aggreg_def& def) {
    zt_variable v = group_variable(def);
    v.prestext = 1;
    v.map = def.map;
    return v;
}

int largest_precision(const zt_variable& v) {
    int most = 0;
    for (const auto& value : v.values) most = std::max(most, value.precision);
    return most;
}

bool has_elimination_value(const zt_variable& v) {
    return v.elimination_value >= 0 && static_cast<std::size_t>(v.elimination_value) < v.values.size();
}

bool keyed_input(const zt_table& table) {
    if (table.variables.empty()) return false;
    const zt_variable& first = table.variables.front();
    return first.input_keys_mode > 0 || first.keys_mode > 0;
}

// Where each source cell goes: the pairing of the parallel walk turned
// around, so that the DATA block is read once in file order and every cell
// is added into the accumulators it feeds as it comes. Each accumulator
// then receives its cells in ascending source position, as the walk gives
// them, so the sums are the same to the bit.
class cell_targets {
public:
    // The targets of the map's values in the work table; none when a value
    // other than of the last variable feeds one accumulator twice (its
    // cells would then come to it in another order than the walk's).
    static std::optional<cell_targets> of(const zt_table& map, const zt_table& work) {
        cell_targets t;
        const std::size_t levels = map.variables.size();
        if (levels == 0) return t;
        t.levels_.resize(levels);
        for (std::size_t l = 0; l < levels; ++l) {
            const zt_variable& m = map.variables[l];
            const zt_variable& w = work.variables[l];
            level& out = t.levels_[l];
            out.stride = m.stride;
            // The source's value count: its strides tell it but for the
            // first variable, whose cells after its last mapped value feed
            // nothing.
            std::int64_t count = 0;
            if (l > 0) {
                count = m.stride > 0 ? map.variables[l - 1].stride / m.stride : 0;
            } else {
                for (const zt_value& v : m.values) count = std::max<std::int64_t>(count, v.index + 1);
            }
            std::vector<std::vector<std::int64_t>> lists(static_cast<std::size_t>(count));
            if (!w.values.empty()) {
                for (std::size_t i = 0; i < m.values.size(); ++i) {
                    if (m.values[i].index < 0 || m.values[i].index >= count) return std::nullopt;
                    const zt_value& wv = w.values[std::min(i, w.values.size() - 1)];
                    auto& list = lists[static_cast<std::size_t>(m.values[i].index)];
                    const std::int64_t offset = static_cast<std::int64_t>(w.stride) * wv.index;
                    if (l + 1 < levels && std::find(list.begin(), list.end(), offset) != list.end()) return std::nullopt;
                    list.push_back(offset);
                }
            }
            out.first.push_back(0);
            for (const auto& list : lists) {
                out.offsets.insert(out.offsets.end(), list.begin(), list.end());
                out.first.push_back(static_cast<std::int64_t>(out.offsets.size()));
            }
        }
        t.inner_ = t.merge_inner();
        return t;
    }

    // The number of cells up to the last one that feeds an accumulator.
    std::int64_t needed() const {
        std::int64_t last = 0;
        for (const level& l : levels_) {
            int top = -1;
            for (std::size_t v = 0; v + 1 < l.first.size(); ++v)
                if (l.first[v + 1] > l.first[v]) top = static_cast<int>(v);
            if (top < 0) return 0;
            last += l.stride * top;
        }
        return levels_.empty() ? 0 : last + 1;
    }

    // Walks the source cells in file order.
    class cursor {
    public:
        explicit cursor(const cell_targets& t) : t_(t), at_(t.outer_levels(), 0) { bases(); }
        void add(std::span<const double> cells, double* acc) {
            const level& inner = t_.inner_;
            const std::int64_t block = static_cast<std::int64_t>(inner.first.size()) - 1;
            if (block <= 0) return;
            std::size_t i = 0;
            while (i < cells.size()) {
                const auto run = static_cast<std::size_t>(std::min<std::int64_t>(block - j_, static_cast<std::int64_t>(cells.size() - i)));
                const std::int64_t* first = inner.first.data() + j_;
                const std::int64_t* offsets = inner.offsets.data();
                if (bases_.size() == 1) {
                    // Nearly every block: one accumulator row for its cells.
                    double* const row = acc + bases_.front();
                    for (std::size_t k = 0; k < run; ++k) {
                        const double s = cells[i + k];
                        for (std::int64_t e = first[k]; e < first[k + 1]; ++e) row[offsets[e]] = sum_rule(row[offsets[e]], s);
                    }
                } else if (!bases_.empty()) {
                    for (std::size_t k = 0; k < run; ++k) {
                        const double s = cells[i + k];
                        for (std::int64_t e = first[k]; e < first[k + 1]; ++e) {
                            for (std::int64_t b : bases_) {
                                double& a = acc[b + offsets[e]];
                                a = sum_rule(a, s);
                            }
                        }
                    }
                }
                i += run;
                j_ += static_cast<std::int64_t>(run);
                if (j_ == block) {
                    j_ = 0;
                    if (!past_end_) next_block();
                }
            }
        }

    private:
        // The odometer over the outer variables, last one fastest. Past the
        // last value of the first variable no cell feeds anything.
        void next_block() {
            std::size_t l = at_.size();
            while (l-- > 0) {
                if (++at_[l] < static_cast<std::int64_t>(t_.levels_[l].first.size()) - 1) break;
                at_[l] = 0;
            }
            if (l == static_cast<std::size_t>(-1)) {
                past_end_ = true;
                bases_.clear();
                return;
            }
            bases();
        }
        // The accumulators' bases of the current outer values: every
        // combination of their targets.
        void bases() {
            bases_.assign(1, 0);
            for (std::size_t l = 0; l < at_.size(); ++l) {
                const level& lv = t_.levels_[l];
                const auto from = lv.first[static_cast<std::size_t>(at_[l])];
                const auto to = lv.first[static_cast<std::size_t>(at_[l]) + 1];
                scratch_.clear();
                for (std::int64_t b : bases_)
                    for (std::int64_t e = from; e < to; ++e) scratch_.push_back(b + lv.offsets[static_cast<std::size_t>(e)]);
                bases_.swap(scratch_);
                if (bases_.empty()) return;
            }
        }

        const cell_targets& t_;
        std::vector<std::int64_t> at_;
        bool past_end_ = false;
        std::vector<std::int64_t> bases_, scratch_;
        std::int64_t j_ = 0;
    };

private:
    struct level {
        std::int64_t stride = 1;
        std::vector<std::int64_t> first;    // per source value: where its targets start
        std::vector<std::int64_t> offsets;  // the accumulators' offsets
    };

    std::size_t outer_levels() const { return levels_.size() - merged_; }

    // The last variables as one: their cells follow one another in the
    // block, and a short run of cells per outer value would cost a turn of
    // the odometer each.
    level merge_inner() {
        constexpr std::int64_t most = 1 << 16;
        level inner;
        inner.first = {0, 0};
        merged_ = 0;
        if (levels_.empty()) return inner;
        inner = levels_.back();
        merged_ = 1;
        while (merged_ < levels_.size()) {
            const level& outer = levels_[levels_.size() - 1 - merged_];
            const auto n = static_cast<std::int64_t>(outer.first.size()) - 1;
            const auto inner_n = static_cast<std::int64_t>(inner.first.size()) - 1;
            if (n * inner_n > most) break;
            level both;
            both.first.push_back(0);
            for (std::int64_t v = 0; v < n; ++v) {
                for (std::int64_t u = 0; u < inner_n; ++u) {
                    for (auto e = outer.first[static_cast<std::size_t>(v)]; e < outer.first[static_cast<std::size_t>(v) + 1]; ++e)
                        for (auto f = inner.first[static_cast<std::size_t>(u)]; f < inner.first[static_cast<std::size_t>(u) + 1]; ++f)
                            both.offsets.push_back(outer.offsets[static_cast<std::size_t>(e)] + inner.offsets[static_cast<std::size_t>(f)]);
                    both.first.push_back(static_cast<std::int64_t>(both.offsets.size()));
                }
            }
            inner = std::move(both);
            ++merged_;
        }
        return inner;
    }

    std::vector<level> levels_;
    level inner_;
    std::size_t merged_ = 0;
};

// The sum rule over the pairs of source and work positions, the source
// cells given apart from the map that addresses them.
int sum_from(const zt_table& source_map, zt_table& work, const double* cells) {
    const std::array<const zt_table*, 2> tables{&source_map, &work};
    cellwalk::walker<2> walk(tables);
    if (!walk.fits() || work.data == nullptr) return engine_no_cells;
    double* acc = work.data;
    auto step = [&](const std::array<std::int64_t, 2>& p, std::size_t) { acc[p[1]] = sum_rule(acc[p[1]], cells[p[0]]); };
    walk.run(step);
    return engine_ok;
}

void carry_standard(const zt_table& source, zt_table& result) {
    carry_cellnote(source, result);
    carry_cellnotex(source, result);
    carry_datanotecell(source, result);
}

void carry_new_variable(const zt_table& source, zt_table& result) {
    carry_cellnote_newvar(source, result);
    carry_cellnotex_newvar(source, result);
    carry_datanotecell_newvar(source, result);
}

struct layout {
    zt_table map = new_table();
    zt_table work = new_table();
    zt_table result = new_table();
    std::vector<role> roles;
    std::vector<const var_spec*> specs;  // the spec of each source variable, or null
    bool aggregating = false;
    int units_precision = -1;  // the PRECISION of the value that became UNITS
    std::string units_value;   // the text of that value
};

// Steps through the source variables against the specs in chain order.
int plan(zt_table& table, const op_record& op, layout& out) {
    std::size_t s = 0;
    for (const auto& v : table.variables) {
        const var_spec* spec = nullptr;
        if (s < op.specs.size() && op.specs[s].name == v.name) spec = &op.specs[s++];
        out.specs.push_back(spec);
        if (spec == nullptr) {
            out.roles.push_back(has_elimination_value(v) ? role::eliminated_value : role::eliminated_sum);
        } else if (spec->aggreg) {
            if (spec->aggreg->name.empty()) return engine_unnamed_aggregation;
            out.roles.push_back(role::aggregated);
            out.aggregating = true;
        } else if (spec->values.empty()) {
            out.roles.push_back(role::whole);
        } else if (!v.name) {
            // The result leaves the nameless variable out and its one value
            // becomes UNITS: more values would not fit that layout.
            if (spec->values.size() > 1) return engine_nameless_values;
            out.roles.push_back(role::units);
        } else {
            out.roles.push_back(role::named);
        }
    }
    return engine_ok;
}

int build_structures(zt_table& table, layout& out) {
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        const zt_variable& v = table.variables[k];
        const var_spec* spec = out.specs[k];
        switch (out.roles[k]) {
            case role::aggregated: {
                std::optional<member_values> m = match_members(v, *spec);
                if (!m) return engine_no_member;
                zt_variable groups = aggregated_result(*spec->aggreg);
                // A group's value holds the digits of its members.
                for (std::size_t i = 0; i < m->work.values.size(); ++i) {
                    int& precision = groups.values[static_cast<std::size_t>(m->work.values[i].index)].precision;
                    precision = std::max(precision, v.values[static_cast<std::size_t>(m->source_of[i])].precision);
                }
                out.map.variables.push_back(with_values(v, m->source_of));
                out.work.variables.push_back(std::move(m->work));
                out.result.variables.push_back(std::move(groups));
                break;
            }
            case role::named:
            case role::units: {
                const std::vector<int> positions = named_positions(v, *spec);
                zt_variable kept = with_values(v, positions);
                out.work.variables.push_back(renumbered(with_values(v, positions)));
                if (out.roles[k] == role::named) {
                    out.result.variables.push_back(with_values(v, positions));
                } else {
                    table.units = spec->values.front();
                    out.units_value = spec->values.front();
                    if (!kept.values.empty()) out.units_precision = kept.values.front().precision;
                }
                out.map.variables.push_back(std::move(kept));
                break;
            }
            case role::whole:
                out.map.variables.push_back(clone_variable(v));
                out.work.variables.push_back(renumbered(clone_variable(v)));
                out.result.variables.push_back(clone_variable(v));
                break;
            case role::eliminated_value: {
                zt_variable one = variable_shell(v);
                one.values.push_back(clone_value(v.values[static_cast<std::size_t>(v.elimination_value)]));
                one.value_count = 1;
                one.elimination_value = 0;
                out.map.variables.push_back(std::move(one));
                out.work.variables.push_back(dummy_of(v));
                break;
            }
            case role::eliminated_sum:
                out.map.variables.push_back(clone_variable(v));
                out.work.variables.push_back(dummy_of(v));
                break;
        }
    }
    return engine_ok;
}

// The result's DECIMALS cover the digits that summing out a variable
// brings in.
void raise_decimals(const zt_table& table, const layout& l, zt_table& result) {
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        const zt_variable& v = table.variables[k];
        if (l.roles[k] == role::eliminated_value) {
            result.decimals = std::max(result.decimals, v.values[static_cast<std::size_t>(v.elimination_value)].precision);
        } else if (l.roles[k] == role::eliminated_sum) {
            result.decimals = std::max(result.decimals, largest_precision(v));
        }
    }
    if (l.units_precision >= 0) result.decimals = std::max(result.decimals, l.units_precision);
}

// The engine's code for a loader's code: a damaged block keeps the
// loader's code, a block that cannot be had is the engine's.
int load_engine_code(int load) {
    switch (load) {
        case 0: return engine_ok;
        case load_code::no_keyed_cell_memory: return engine_keys_no_block;
        case load_code::bad_key_row: return engine_bad_keys;
        case load_code::nul_byte: return engine_nul_data;
        case load_code::non_finite: return engine_non_finite_data;
        case load_code::short_block: return engine_short_data;
        default: return engine_no_block;
    }
}

}  // namespace

const char* engine_message(int code) {
    switch (code) {
        case engine_ok: return "done";
        case engine_bad_keys: return "a KEYS row of the table names no value or lacks its keys";
        case engine_no_memory: return "not enough memory";
        case engine_no_block: return "the data block cannot be allocated or locked";
        case engine_keys_no_block: return "the data block of the keyed table cannot be allocated";
        case engine_no_member: return "no member of the aggregation matches a value of the variable";
        case engine_long_token: return "a cell of the DATA block has more than 29 characters";
        case engine_unknown_operation: return "the operation is not carried out by the transform engine";
        case engine_nameless_values: return "more than one value of the nameless variable is chosen";
        case engine_unnamed_aggregation: return "an aggregation gives its variable no name";
        case engine_too_many_cells: return "the result would have too many cells";
        case engine_no_cells: return "the cells of the table are not loaded";
        case engine_short_data: return load_code::short_block_sentence;
        case engine_nul_data: return "a cell of the DATA block holds a NUL byte";
        case engine_non_finite_data: return reader_code_message(load_code::non_finite);
        default: return "unknown code";
    }
}

zt_variable group_variable(const aggreg_def& def) {
    zt_variable v;
    v.name = def.name;
    v.values.reserve(def.groups.size());
    for (const auto& group : def.groups) {
        zt_value& value = v.values.emplace_back();
        value.text = group.text;
        value.index = static_cast<int>(v.values.size()) - 1;
        if (!group.code.empty()) value.code = group.code;
    }
    v.value_count = static_cast<int>(v.values.size());
    return v;
}

std::vector<int> code_length_profile(const zt_variable& variable) {
    bool seen[21] = {};
    for (const auto& value : variable.values) {
        const std::size_t n = value.text.size();
        if (n >= 21) return {};
        seen[n] = true;
    }
    // An empty text puts length 0 first, which ends the profile at once.
    if (seen[0]) return {};
    std::vector<int> profile;
    for (int n = 1; n < 20; ++n) {
        if (seen[n]) profile.push_back(n);
    }
    return profile;
}

std::optional<zt_variable> build_agg_variable(const zt_variable& variable, const var_spec& spec, int* unmatched) {
    if (!spec.aggreg) return std::nullopt;
    std::optional<member_values> m = match_members(variable, spec);
    if (unmatched != nullptr) {
        int all = 0;
        for (const auto& g : spec.aggreg->groups) all += static_cast<int>(g.members.size());
        *unmatched = m ? m->unmatched : all;
    }
    if (!m) return std::nullopt;
    return std::move(m->work);
}

int sum_file_cells(const zt_table& source_map, zt_table& work, platform::stream& input, std::int64_t block_cells,
                   bool selecting) {
    if (work.data == nullptr || source_map.variables.size() != work.variables.size()) return engine_no_cells;
    const std::optional<cell_targets> targets = cell_targets::of(source_map, work);
    if (!targets) return engine_no_cells;
    // The block is read to its end, as a load of it would be: one cut
    // short is no table, even where the cells it lacks feed nothing. Only
    // the cells up to the last that feeds one are added.
    const std::int64_t needed = targets->needed();
    if (block_cells <= 0) return engine_ok;
    cell_reader cells(input, block_cells, selecting ? token_limit : 0, needed);
    cell_targets::cursor at(*targets);
    double* acc = work.data;
    std::int64_t added = 0;
    for (std::span<const double> part; !(part = cells.next()).empty();) {
        if (added >= needed) continue;
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(needed - added, static_cast<std::int64_t>(part.size())));
        at.add(part.first(n), acc);
        added += static_cast<std::int64_t>(n);
    }
    switch (cells.status()) {
        case cells_status::complete: return engine_ok;
        case cells_status::long_token: return engine_long_token;
        default: return load_engine_code(load_status_code(cells.status()));
    }
}

int sum_mem_cells(const zt_table& source_map, zt_table& work, const zt_table& table) {
    if (table.data == nullptr) return engine_no_cells;
    return sum_from(source_map, work, table.data);
}

int sum_keyed_cells(const zt_table& source_map, zt_table& work, const zt_table& table) {
    // The keyed rows are loaded into an ordinary block by position, so a
    // cell that several groups need is read as often as they need it.
    return sum_mem_cells(source_map, work, table);
}

std::unique_ptr<zt_table> aggregate_table(zt_table& table, const op_record& op, platform::stream* input, int& code) {
    try {
        layout l;
        code = plan(table, op, l);
        if (code != engine_ok) return nullptr;
        number_values(table);
        set_strides(table);
        code = build_structures(table, l);
        if (code != engine_ok) return nullptr;
        const std::int64_t cells = set_strides(l.work);
        if (cells > (INT64_C(1) << 31)) {
            code = engine_too_many_cells;
            return nullptr;
        }
        l.work.data_handle = platform::global_alloc(static_cast<std::size_t>(cells) * sizeof(double));
        void* block = platform::global_lock(l.work.data_handle.get());
        if (block == nullptr) {
            code = engine_no_block;
            return nullptr;
        }
        l.work.data = static_cast<double*>(block);

        if (table.data != nullptr) {
            // Cells the caller loaded stay the caller's.
            code = sum_mem_cells(l.map, l.work, table);
        } else if (input == nullptr) {
            code = engine_no_cells;
        } else if (keyed_input(table)) {
            code = load_engine_code(read_keys_data(table, *input));
            if (code == engine_ok) code = sum_keyed_cells(l.map, l.work, table);
            table.data = nullptr;
            table.data_handle.reset();
        } else {
            // Every cell is read once, in file order, and added where it
            // goes: only the result's cells are held.
            code = sum_file_cells(l.map, l.work, *input, count_cells(table), !l.aggregating);
            if (code == engine_no_cells) {
                // A value that feeds one group twice (nothing of the input
                // was read): its cells are held by position and summed in
                // the walk's order.
                code = load_engine_code(read_data(table, *input));
                if (code == engine_ok) code = sum_mem_cells(l.map, l.work, table);
                table.data = nullptr;
                table.data_handle.reset();
            }
        }
        if (code != engine_ok) return nullptr;

        auto result = std::make_unique<zt_table>(std::move(l.result));
        number_values(*result);
        set_strides(*result);
        result->data_handle = std::move(l.work.data_handle);
        result->data = l.work.data;
        l.work.data = nullptr;
        copy_table_header(table, *result);
        raise_decimals(table, l, *result);
        if (l.aggregating) rename_vars_by_spec(table, op);
        carry_standard(table, *result);
        rebuild_contents(*result);
        // The nameless contents variable left the result with one value:
        // that value's contents stay, as they do for a named one.
        if (l.units_precision >= 0) keep_contents_of_value(table, l.units_value, *result);
        for (std::size_t k = 0; k < table.variables.size(); ++k) {
            if (l.roles[k] != role::whole || !table.variables[k].elimination || !table.variables[k].name) continue;
            const int r = find_variable(*result, table.variables[k].name);
            if (r != no_index) result->variables[static_cast<std::size_t>(r)].elimination = 1;
        }
        return result;
    } catch (const std::bad_alloc&) {
        code = engine_no_memory;
        return nullptr;
    }
}

std::unique_ptr<zt_table> transform_table(zt_table& table, const op_record& op, platform::stream* input, int& code) {
    if (op.code == op_select) return aggregate_table(table, op, input, code);
    for (const auto& row : builders) {
        if (row.code != op.code || row.build == nullptr) continue;
        try {
            std::unique_ptr<zt_table> result = row.build(table, op, code);
            if (!result) return nullptr;
            if (row.carry == carries::new_variable_unless_base && !op.base) {
                carry_new_variable(table, *result);
            } else {
                carry_standard(table, *result);
            }
            rebuild_contents(*result);
            code = engine_ok;
            return result;
        } catch (const std::bad_alloc&) {
            code = engine_no_memory;
            return nullptr;
        }
    }
    code = engine_unknown_operation;
    return nullptr;
}
