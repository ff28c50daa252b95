/*
 * Stub rows are derived arithmetically from a row index and the value counts of a run of chain
 * variables, so a walker can rebuild any row without the ones before it. Heading levels carry each
 * HEADING variable's stride and repeat count for column-to-value lookups. The metadata order
 * starts as the enum's declared order, and each requested move is applied on top of the previous
 * ones.
 */
#include "exports/frame/walkers.h"

void stub_row_at(const zt_table& table, std::int64_t row, stub_row& r) {
    value_row_at(table, 0, stub_count(table), row, r);
}

// An empty or reversed run multiplies nothing and gives 1 row.
std::int64_t value_rows(const zt_table& table, int first, int end) {
    std::int64_t rows = 1;
    for (int v = first; v < end; ++v) rows *= table.variables[static_cast<std::size_t>(v)].value_count;
    return rows;
}

void value_row_at(const zt_table& table, int first, int end, std::int64_t row, stub_row& r) {
    const int count = std::max(end - first, 0);
    r.row = row;
    r.levels.resize(static_cast<std::size_t>(count));
    // The innermost level has span 1 and so starts at every row; this default is then lowered by
    // the loop to the outermost level that starts.
    r.first_start = count > 0 ? count - 1 : 0;
    // The rows under one value of a level: the combinations of the levels
    // inside it (from the value counts: the strides are set only once
    // cells are loaded).
    std::int64_t span = 1;
    // Walks inner to outer so each level's span is the cycle of the levels inside it. With value
    // counts 3 and 2, row 3 gives inner value 1 and outer value (3 % 6) / 2 = 1; the outer level
    // does not start there, so first_start stays 1.
    for (int l = count - 1; l >= 0; --l) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(first + l)];
        stub_level& level = r.levels[static_cast<std::size_t>(l)];
        level.variable = first + l;
        level.span = span;
        // A value count of 0 is taken as 1 so the cycle never collapses to zero and the modulo
        // stays defined.
        const std::int64_t cycle = span * std::max(var.value_count, 1);
        level.value = static_cast<int>((row % cycle) / span);
        level.starts = row % span == 0;
        level.ends = (row + 1) % span == 0;
        if (level.starts) r.first_start = l;
        span = cycle;
    }
}

std::vector<heading_level> heading_levels(const zt_table& table) {
    std::vector<heading_level> levels;
    if (table.first_heading == no_index) return levels;
    // repeat is the product of the value counts of the levels outside this one.
    std::int64_t repeat = 1;
    for (std::size_t v = static_cast<std::size_t>(table.first_heading); v < table.variables.size(); ++v) {
        const zt_variable& var = table.variables[v];
        heading_level level;
        level.variable = static_cast<int>(v);
        level.values = std::max(var.value_count, 1);
        level.stride = std::max(var.stride, 1);
        level.repeat = repeat;
        repeat *= level.values;
        levels.push_back(level);
    }
    return levels;
}

bool held_per_contents(metadata_item item) {
    switch (item) {
        case metadata_item::source:
        case metadata_item::copyright:
        case metadata_item::database:
        // These four are the table's own items. All other items fall through to true.
        case metadata_item::matrix: return false;
        case metadata_item::last_updated:
        case metadata_item::contact:
        case metadata_item::units:
        case metadata_item::data_type:
        case metadata_item::reference_period:
        case metadata_item::base_period:
        case metadata_item::prices:
        case metadata_item::day_adjustment:
        case metadata_item::seasonal_adjustment: break;
    }
    return true;
}

std::array<metadata_item, metadata_item_count> metadata_order(std::span<const metadata_move> moves) {
    std::array<metadata_item, metadata_item_count> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<metadata_item>(i);
    for (const metadata_move& m : moves) {
        const auto from = std::find(order.begin(), order.end(), m.item);
        const auto to = std::find(order.begin(), order.end(), m.before);
        // Each move sees the order left by the earlier ones. With [a,b,c,d], moving d before b
        // rotates [b,d] into [a,d,b,c]. Moving a before c gives [b,a,c,d]. An item moved before
        // itself stays put.
        if (from < to) {
            std::rotate(from, from + 1, to);
        } else if (to < from) {
            std::rotate(to, from, from + 1);
        }
    }
    return order;
}
