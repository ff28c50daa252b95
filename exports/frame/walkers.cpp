#include "exports/frame/walkers.h"

void stub_row_at(const zt_table& table, std::int64_t row, stub_row& r) {
    const int stubs = stub_count(table);
    const std::int64_t columns = std::max<std::int64_t>(heading_cells(table), 1);
    r.row = row;
    r.levels.resize(static_cast<std::size_t>(stubs));
    r.first_start = stubs > 0 ? stubs - 1 : 0;
    for (int l = stubs - 1; l >= 0; --l) {
        const zt_variable& var = table.variables[static_cast<std::size_t>(l)];
        stub_level& level = r.levels[static_cast<std::size_t>(l)];
        // A variable's stride counts cells; the rows under one of its
        // values are that many cells over the heading columns.
        level.variable = l;
        level.span = std::max<std::int64_t>(var.stride / columns, 1);
        const std::int64_t cycle = level.span * std::max(var.value_count, 1);
        level.value = static_cast<int>((row % cycle) / level.span);
        level.starts = row % level.span == 0;
        level.ends = (row + 1) % level.span == 0;
        if (level.starts) r.first_start = l;
    }
}

std::vector<heading_level> heading_levels(const zt_table& table) {
    std::vector<heading_level> levels;
    if (table.first_heading == no_index) return levels;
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
