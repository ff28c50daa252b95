/*
 * Writes a table as a TAB-separated grid: title lines, heading lines, stub labels and cells, with
 * optional suppression of empty rows, limits on columns and lines, and a footnote file. run_utbild
 * fills an export_request and a grid_request and hands run_export four callbacks: header checks
 * the table's size, prepare sets prestext and symbols, write calls utskriv and then writes the
 * notes file, the info line and the graph files, and placed copies the answer out. utskriv
 * measures widths, splits the heading labels ahead of time and works out hierarchy levels, and
 * write_grid then writes the grid through a grid_page. That page holds the stream, the table and
 * the layout caches shared by every row. The thread's grid_state from grid_globals is reset by
 * each run, filled by utskriv and read afterwards by info_line.
 */
#include "exports/grid/grid.h"

#include <algorithm>
#include <climits>
#include <new>

#include "core/format/cellformat.h"
#include "core/format/notetext.h"
#include "core/format/titles.h"
#include "core/datanotes.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/writer/data_writer.h"
#include "exports/frame/frame.h"
#include "exports/graph/graph.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr std::string_view crlf = "\r\n";
// Stands in for a limit when maxcols or maxlines is 0 or negative.
constexpr std::int64_t no_limit = 2'000'000'000;
// The most stub cells or heading cells grid_table_fits accepts on either side.
constexpr std::int64_t largest_side = 100'000'000;
// utbild2 writes its first graph file only for tables of fewer stub rows.
constexpr std::int64_t graph_row_limit = 20'000;
// Wrap width of a level-0 stub label; each deeper STUB level wraps 2 characters narrower.
constexpr int stub_label_width = 118;
constexpr int footnote_width = 69;
constexpr std::size_t symbol_limit = 10;   // 9 characters
constexpr std::size_t footnote_label_limit = 60;  // 59 characters

// n of 0 or less writes nothing.
void write_tabs(platform::stream& out, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) out.put('\t');
}

// The lines of a label split at width: the first letter of the first line
// a capital, a blank that begins a later line dropped.
void split_label(std::string_view text, int width, std::vector<std::size_t>& ends, std::vector<std::string>& lines) {
    int longest = 0;
    // split_words fills ends with the end offset of each line; longest is not read here.
    split_words(text, width, longest, ends);
    lines.clear();
    std::size_t from = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        // Each line runs from the previous end to this one. With "hello world" and ends {5, 11}
        // the lines are "hello" and " world", which become "Hello" and "world".
        std::string line(text.substr(from, ends[i] - from));
        from = ends[i];
        if (i == 0) {
            if (!line.empty()) line[0] = static_cast<char>(platform::ansi_upper(static_cast<unsigned char>(line[0])));
        } else if (!line.empty() && line[0] == ' ') {
            line.erase(0, 1);
        }
        lines.push_back(std::move(line));
    }
}

// The hierarchy levels of the last variable with a hierarchy: per link
// (one per value) the level of its value.
void hierarchy_levels(const zt_table& table, grid_page& page) {
    page.hierarchy = 0;
    page.levels.clear();
    // Keeps the last variable with a non-empty hierarchy; page.hierarchy is its 1-based index, and
    // 0 means none.
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        if (table.variables[v].has_hierarchies != 0 && !table.variables[v].hierarchy.empty()) {
            page.hierarchy = static_cast<int>(v) + 1;
        }
    }
    if (page.hierarchy == 0) return;
    const auto& links = table.variables[static_cast<std::size_t>(page.hierarchy - 1)].hierarchy;
    std::vector<int>& level = page.levels;
    level.assign(links.size(), 0);
    // Link 0 gets level 1 and link 1 level 2. A link whose parent is the previous link's child
    // goes one level deeper, a link with the previous link's parent keeps its level, and any other
    // link takes the level of the first earlier link with its parent, or 0. Links
    // (A,B),(B,C),(C,D),(C,E),(B,F) get 1, 2, 3, 3, 2.
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i == 0) {
            level[i] = 1;
        } else if (i == 1) {
            level[i] = 2;
        } else if (links[i].parent == links[i - 1].child && links[i].parent != links[i - 1].parent) {
            level[i] = level[i - 1] + 1;
        } else if (links[i].parent == links[i - 1].parent) {
            level[i] = level[i - 1];
        } else {
            level[i] = 0;
            for (std::size_t j = 0; j < i; ++j) {
                if (links[j].parent == links[i].parent) {
                    level[i] = level[j];
                    break;
                }
            }
        }
    }
}

// The blanks of the hierarchy level before a label at STUB level l.
std::int64_t hierarchy_indent(const grid_page& page, int l) {
    // Only labels at or below the hierarchy variable's STUB level are indented: l is 0-based and
    // page.hierarchy 1-based.
    if (page.hierarchy == 0 || l + 1 < page.hierarchy) return 0;
    const std::size_t h = static_cast<std::size_t>(page.hierarchy - 1);
    if (h >= page.row.levels.size()) return 0;  // a HEADING variable: no stub row has its values
    const int value = page.row.levels[h].value;
    // page.levels is indexed by value. Value 0 and values past the last link get no indent, and
    // level 3 gives 6 blanks.
    if (value < 1 || static_cast<std::size_t>(value) >= page.levels.size()) return 0;
    return 2 * static_cast<std::int64_t>(page.levels[static_cast<std::size_t>(value)]);
}

// The labels of the row in page.row whose levels `shows` picks. Returns the
// extra lines written.
template <class Shows>
int write_stub_levels(grid_page& page, Shows shows) {
    platform::stream& out = *page.out;
    const zt_table& table = *page.table;
    const int stubs = stub_count(table);
    const std::int64_t n = page.written_columns;
    std::vector<std::string> lines;
    int extra = 0;
    // A level's label goes on a line of its own that starts with CR LF. The last STUB level ends
    // in a TAB, and the cells follow on that same line.
    for (const stub_level& level : page.row.levels) {
        const int l = level.variable;
        if (!shows(level)) continue;
        const bool last = l == stubs - 1;
        const zt_variable& var = table.variables[static_cast<std::size_t>(l)];
        const std::string& text = var.values[static_cast<std::size_t>(level.value)].text;
        // A partitioned variable's label is written part by part. For an upper level every part
        // counts as an extra line; for the last level the final part shares the cells' line.
        if (page.layout.variables[static_cast<std::size_t>(l)].partitioned) {
            out.write(crlf);
            write_blanks(out, 2 * l - 1);
            const int parts = std::max(grid_stub_parts(page, l, text, l, last), 1);
            extra += last ? parts - 1 : parts;
            if (last) out.put('\t');
            continue;
        }
        // The wrap width shrinks with depth: level 2 wraps at 114 characters.
        split_label(text, stub_label_width - 2 * l, page.ends, lines);
        out.write(crlf);
        write_blanks(out, 2 * l + hierarchy_indent(page, l));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A continuation line first closes the previous line with n-1 TABs, then starts a new
            // one with 2*l-1 blanks, and counts one extra line.
            if (i > 0) {
                write_tabs(out, n - 1);
                out.write(crlf);
                write_blanks(out, 2 * l - 1);
                ++extra;
            }
            out.write(lines[i]);
        }
        if (last) {
            out.put('\t');
        } else {
            // An upper level's line is closed with empty cells and counted as extra, since no
            // cells follow it. A 2-line label at an upper level therefore adds 2 extra lines, and
            // at the last level 1.
            write_tabs(out, n - 1);
            ++extra;
        }
        // A 2 for the next level makes grid_stub_parts write that level's first part even when it
        // repeats the cached text.
        page.layout.stub_flags[static_cast<std::size_t>(l) + 1] = 2;
    }
    return extra;
}

}  // namespace

grid_state& grid_globals() {
    // One state per thread. run_utbild resets it, utskriv fills it, and info_line reads it back.
    thread_local grid_state state;
    return state;
}

// --- Row suppression ---------------------------------------------------------

void mark_empty_rows(const zt_table& table, std::string& rows, int mode) {
    // Row j's cells start at data + j*columns. rows already has one character per stub row, as
    // sized by build_row_maps.
    const std::int64_t columns = heading_cells(table);
    const std::int64_t n = static_cast<std::int64_t>(rows.size());
    for (std::int64_t j = 0; j < n; ++j) {
        rows[static_cast<std::size_t>(j)] = row_is_empty(table.data + j * columns, columns, mode) ? '0' : '1';
    }
}

void mark_empty_groups(const zt_table& table, row_maps& maps) {
    // Walks from the innermost level up to level 1. Group g at level l-1 is '1' when any of its
    // children (positions g*children to g*children+children-1 of level l) is '1'. With 3 children,
    // "000110" gives "01".
    for (std::size_t l = maps.size(); l-- > 1;) {
        const std::size_t children = table.variables[l].values.size();
        const std::string& below = maps[l];
        std::string& above = maps[l - 1];
        for (std::size_t g = 0; g < above.size(); ++g) {
            const auto first = below.begin() + static_cast<std::ptrdiff_t>(g * children);
            above[g] = std::find(first, first + static_cast<std::ptrdiff_t>(children), '1') !=
                               first + static_cast<std::ptrdiff_t>(children)
                           ? '1'
                           : '0';
        }
    }
}

void build_row_maps(const zt_table& table, row_maps& maps, int mode) {
    const std::size_t stubs = static_cast<std::size_t>(stub_count(table));
    maps.assign(stubs, std::string());
    // maps[l] holds one character per combination of the values of levels 0 to l. With 2 and 3
    // values the lengths are 2 and 6; every character starts as '1'.
    std::size_t groups = 1;
    for (std::size_t l = 0; l < stubs; ++l) {
        groups *= table.variables[l].values.size();
        maps[l].assign(groups, '1');
    }
    // With no STUB variables there is no last map to mark.
    if (stubs == 0) return;
    mark_empty_rows(table, maps.back(), mode);
    mark_empty_groups(table, maps);
}

void free_row_maps(row_maps& maps) { row_maps().swap(maps); }

int alloc_stub_labels(const zt_table& table, std::vector<stub_label>& list) {
    try {
        // One label per STUB level, carrying its level's index. A failed allocation gives 1.
        list.assign(static_cast<std::size_t>(stub_count(table)), stub_label{});
        for (std::size_t l = 0; l < list.size(); ++l) list[l].variable = static_cast<int>(l);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    return 0;
}

void free_stub_labels(std::vector<stub_label>& list) { std::vector<stub_label>().swap(list); }

// Consumes maps. A group's character is set to '0' at its first written row, so its label is shown
// once, at the first row of the group that is not left out. Groups with only empty rows were
// already '0' and never show.
int write_stub_suppressed(grid_page& page, std::int64_t r, row_maps& maps, std::vector<stub_label>& list) {
    stub_row_at(*page.table, r, page.row);
    const std::size_t last = page.row.levels.size() - 1;
    bool upper = false;
    for (std::size_t l = 0; l < page.row.levels.size(); ++l) {
        const stub_level& level = page.row.levels[l];
        // r / span is the index of the group at this level that holds row r.
        char& group = maps[l][static_cast<std::size_t>(r / level.span)];
        list[l].shown = no_index;
        if (group != '1') continue;
        // The first written row of its group.
        group = '0';
        list[l].shown = level.value;
        upper = upper || l < last;
    }
    int extra = 0;
    // When an upper level shows, those levels are written together with the last level. Otherwise
    // only the levels starting at this row are written, or every level at row 0.
    if (upper) {
        extra = write_stub_levels(page, [&](const stub_level& level) {
            const auto l = static_cast<std::size_t>(level.variable);
            return l == last || list[l].shown != no_index;
        });
    } else {
        extra = write_stub_levels(page, [&](const stub_level& level) { return level.starts || r == 0; });
    }
    // Clears the marks so the next row starts with no level shown.
    for (stub_label& label : list) label.shown = no_index;
    return extra;
}

// --- Labels --------------------------------------------------------------------

void grid_label_line(grid_page& page, int variable, int value, int line) {
    const auto& lines = page.heading_labels[static_cast<std::size_t>(variable)][static_cast<std::size_t>(value)];
    // line is 1-based. A label with fewer lines than the heading level writes nothing, which
    // leaves the cell empty.
    if (line >= 1 && static_cast<std::size_t>(line) <= lines.size()) page.out->write(lines[static_cast<std::size_t>(line - 1)]);
}

void grid_part_label(grid_page& page, int variable, int value, int line, std::int64_t offset) {
    // text_heading_parts writes through the layout, so the layout is pointed at the page's stream
    // first.
    page.layout.out = page.out;
    text_heading_parts(page.layout, *page.table, variable, value, line, offset, 0);
}

int grid_heading_lines(grid_page& page, std::int64_t first, std::int64_t end) {
    platform::stream& out = *page.out;
    const zt_table& table = *page.table;
    int count = 0;
    const std::vector<heading_level> levels = heading_levels(table);
    // Each HEADING level writes measures.lines lines. Each line opens with a TAB for the stub
    // column and then holds one cell per column in [first, end), separated by TABs.
    for (std::size_t h = 0; h < levels.size(); ++h) {
        const heading_level& level = levels[h];
        const int v = level.variable;
        const text_variable_layout& measures = page.layout.variables[static_cast<std::size_t>(v)];
        if (h > 0) out.write(crlf);
        for (int j = 1; j <= measures.lines; ++j) {
            out.put('\t');
            for (std::int64_t c = first; c < end; ++c) {
                // A label stands only at the column where its value starts, or at the range's
                // first column. With stride 3 over columns 0 to 5, labels go in cells 0 and 3.
                if (c % level.stride == 0 || c == first) {
                    const int value = heading_value(level, c);
                    if (measures.partitioned) {
                        grid_part_label(page, v, value, j, c - first);
                    } else {
                        grid_label_line(page, v, value, j);
                    }
                }
                if (c != end - 1) out.put('\t');
            }
            ++count;
            // No line break follows the last heading line; the first stub label opens with CR LF.
            if (j < measures.lines) out.write(crlf);
        }
    }
    // Returns the number of heading lines written.
    return count;
}

int grid_stub_parts(grid_page& page, int variable, const std::string& text, int level, bool last) {
    platform::stream& out = *page.out;
    const zt_variable& var = page.table->variables[static_cast<std::size_t>(variable)];
    const auto l = static_cast<std::size_t>(level);
    std::string& cached = page.layout.stub_texts[l];
    int& flag = page.layout.stub_flags[l];
    const std::int64_t width = page.layout.variables[static_cast<std::size_t>(variable)].width;
    const std::int64_t n = page.written_columns;
    int written = 0;
    for (const partition_item& part : var.partitions) {
        // Leading parts whose text equals the cached previous label's are left out, unless the
        // flag is 2 or nothing is cached. Once a part is written, every later part is written.
        if (written == 0 && flag != 2 && !cached.empty() && part_text(part, text) == part_text(part, cached)) continue;
        if (written > 0) {
            write_tabs(out, n - 1);
            out.write(crlf);
        }
        // A length-0 part, written at the last level after a flag of 1, gets blanks in place of
        // its label.
        if (part.length == 0 && flag == 1 && last) {
            write_blanks(out, static_cast<std::int64_t>(part.label.size()));
        } else {
            out.write(part.label);
        }
        out.put(' ');
        // When the text ends before the part starts, only a length-0 part writes something: a 'T'.
        if (text_shorter_than_start(part, text)) {
            if (part.length == 0) out.put('T');
        } else {
            const std::string_view shown = part_text(part, text);
            // The part's text is cut to the variable's column width; a negative width writes
            // nothing.
            out.write(shown.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(width, 0))));
        }
        flag = part.length > 0 ? 0 : 1;
        ++written;
    }
    if (!last) write_tabs(out, n - 1);
    // Caches this label for the next row's comparison. Returns the parts written, which may be 0.
    cached = text;
    return written;
}

int grid_stub_labels(grid_page& page, std::int64_t r, std::int64_t first) {
    stub_row_at(*page.table, r, page.row);
    // Writes the levels that start at row r, or every level at the range's first row.
    return write_stub_levels(page, [&](const stub_level& level) { return level.starts || r == first; });
}

// --- Footnotes ----------------------------------------------------------------

void grid_footnotes(zt_table& table, platform::stream& out, int width, const platform::side_ini& ini) {
    auto line_of = [](std::string_view line) {
        // A trailing '#' is dropped from each note line.
        if (!line.empty() && line.back() == '#') line.remove_suffix(1);
        return line;
    };
    auto lines = [&](const text_list& list) {
        for (const std::string& line : list) {
            out.write(line_of(line));
            // Each line is followed by CR LF TAB, so the next line stands in the second column.
            out.write("\r\n\t");
        }
    };
    auto label = [&](std::string_view key) {
        // The label comes from the INI's Notes section, default "Footnote", read to at most 59
        // characters.
        return ini.get("Notes", key, "Footnote", footnote_label_limit);
    };
    reflow_notes(table, width);
    out.write(crlf);
    bool notex_part_ended = false;
    // The first block that is not a table notex ends the notex part with one blank line.
    auto end_notex_part = [&] {
        if (notex_part_ended) return;
        out.write(crlf);
        notex_part_ended = true;
    };
    std::string nameless;
    int headed = no_index;
    walk_note_blocks(table, [&](const note_block& b) {
        switch (b.kind) {
            case note_block_kind::table_notex:
                out.write(label("FootnoteX"));
                out.put('\t');
                lines(*b.lines);
                return;
            case note_block_kind::table_note:
                end_notex_part();
                out.write(label("Footnote"));
                out.put('\t');
                lines(*b.lines);
                return;
            case note_block_kind::cellnotex:
            // Cell notes are skipped here because the two listings after the walk write them.
            case note_block_kind::cellnote: return;  // listed below with the values they name
            default: break;
        }
        end_notex_part();
        const zt_variable& var = table.variables[static_cast<std::size_t>(b.variable)];
        // A variable's name heads only the first of its consecutive blocks. The label for nameless
        // variables is fetched once.
        if (headed != b.variable) {
            if (!var.name && nameless.empty()) nameless = nameless_label(ini);
            out.write(crlf);
            out.write(var.name ? *var.name : nameless);
            out.write(":\t");
            headed = b.variable;
        }
        if (b.value != no_index) {
            out.write(crlf);
            out.write(var.values[static_cast<std::size_t>(b.value)].text);
            out.write(":\t");
        }
        lines(*b.lines);
    });
    end_notex_part();
    text_cellnotex_listing(table, out, width, 0, ini);
    text_cellnote_listing(table, out, width, 0, ini);
    out.write(crlf);
    write_footnote_block(out, table, 0, ini);
    // Leaves the notes reflowed to width 70 after the call.
    if (width != 70) reflow_notes(table, 70);
}

// --- The grid ---------------------------------------------------------------------

namespace {

// What utskriv writes the rows with.
struct grid_rows {
    grid_page& page;
    export_state& ex;
    cell_rule& rule;
    std::int64_t columns = 0;

    // Writes written_columns cells of the row, TAB-separated. cell_index counts over all heading
    // cells: with 10 columns, 4 written and row 2, the indexes are 20 to 23.
    void cells(std::int64_t row) {
        platform::stream& out = *page.out;
        const double* cells = page.table->data + row * columns;
        for (std::int64_t c = 0; c < page.written_columns; ++c) {
            if (c > 0) out.put('\t');
            ex.cell_index = static_cast<int>(row * columns + c);
            write_memory_cell(ex, out, rule, cells[c]);
        }
    }
};

// The grid file, written to out. Returns 0, 8 or 9 (or 310).
int write_grid(zt_table& table, const grid_request& r, grid_state& state, grid_page& page, export_state& ex,
               cell_rule& rule, std::int64_t line_limit) {
    platform::stream& out = *page.out;
    const int stubs = stub_count(table);
    const bool has_heading = table.first_heading != no_index;
    const std::int64_t rows = state.rows;
    const std::int64_t columns = state.columns;
    // Without STUB variables no row is left out.
    const int suppress = stubs == 0 ? 0 : r.suppress;
    int result = 0;
    // 8 for too many columns; a 9 for too many lines set below replaces it.
    if (columns > state.column_limit) result = grid_code::columns_cut;
    if (rows > line_limit) result = grid_code::lines_cut;

    // The title, wrapped to the grid's width.
    const std::int64_t w = (state.column_width + 1) * columns + state.stub_width + 1;
    // Example: column width 9, 5 columns and stub width 20 give w = 71, and the title wraps at 61.
    // Above 80 it wraps at 70, and up to 30 at w.
    const int title_width = w > 80 ? 70 : w > 30 ? static_cast<int>(w - 10) : static_cast<int>(w);
    state.title_lines = make_title_ini(table, title_width, r.ini);
    for (std::size_t i = 0; i < table.title.size(); ++i) {
        out.write(table.title[i]);
        // The last title line gets a line break only when heading lines follow.
        if (i + 1 < table.title.size() || has_heading) out.write(crlf);
    }
    clear_part_memory(page.layout, table);
    state.heading_lines = has_heading ? grid_heading_lines(page, 0, page.written_columns) : 0;

    row_maps maps;
    std::vector<stub_label> labels;
    if (suppress > 0) {
        try {
            build_row_maps(table, maps, suppress);
        } catch (const std::bad_alloc&) {
            return grid_code::no_memory;
        }
        if (alloc_stub_labels(table, labels) != 0) return grid_code::no_memory;
    }
    // lines counts the lines written; running also counts left-out rows.
    std::int64_t lines = state.title_lines + state.heading_lines;
    std::int64_t running = lines;
    // Without STUB variables, "\r\n\t" opens the one row line, and it is counted only in running.
    if (stubs == 0) {
        out.write("\r\n\t");
        ++running;
    }
    grid_rows body{page, ex, rule, columns};
    // A left-out row counts the extra lines of the row before it (before the
    // first one: one per STUB level) in the running count.
    std::int64_t extra = stubs;
    std::int64_t row = 0;
    bool wrote_row = false;
    // Stops at the line limit. Example: limit 10, 2 title lines and 1 heading line, with rows of
    // no extra lines: 7 rows are written. Without suppression, running also stops the loop.
    for (; row < rows && lines < line_limit && (suppress > 0 || running <= line_limit); ++row) {
        const bool skipped = suppress > 0 && maps.back()[static_cast<std::size_t>(row)] == '0';
        if (!skipped) {
            // With rows left out a group's upper labels stand at its first
            // written row, whichever mode leaves them out.
            if (stubs > 0) extra = suppress > 0 ? write_stub_suppressed(page, row, maps, labels) : grid_stub_labels(page, row, 0);
            lines += extra + 1;
            state.extra_stub_lines += extra;
            body.cells(row);
            wrote_row = true;
        }
        running += extra + 1;
        if (running > line_limit) result = grid_code::lines_cut;
    }
    // The line limit (title and heading lines counted) stopped the grid
    // before a row it would have shown: the grid is cut short.
    const bool cut =
        row < rows && (suppress == 0 || maps.back().find('1', static_cast<std::size_t>(row)) != std::string::npos);
    if (cut) result = grid_code::lines_cut;
    if (suppress > 0) {
        if (!wrote_row && rows > 0) {
            // Every row left out: the last one stands for them, without markers.
            const int markers = rule.markers;
            rule.markers = 0;
            extra = write_stub_suppressed(page, rows - 1, maps, labels);
            lines += extra + 1;
            body.cells(rows - 1);
            rule.markers = markers;
        }
        free_row_maps(maps);
        free_stub_labels(labels);
        // With rows left out, rows left unvisited while running is at or over the limit also give
        // 9.
        if (row < rows && running >= line_limit) result = grid_code::lines_cut;
    }
    out.write(crlf);
    // Mode 1 takes back a 9 of the running count, which counts left-out rows,
    // when the table's rows fit the limit; never the 9 of a grid cut short.
    if (r.suppress == 1 && rows < line_limit && result == grid_code::lines_cut && !cut) result = 0;
    // state.rows now holds the lines written, which info_line reports; run_utbild later sets it
    // back to the stub cell count.
    state.rows = lines;
    return result;
}

}  // namespace

int utskriv(export_run& run, const grid_request& r, grid_state& state) {
    zt_table& table = *run.table;
    // Resets the state, so nothing from an earlier call survives into this one.
    state = grid_state{};
    // A limit of 0 or less means no limit.
    state.column_limit = r.maxcols > 0 ? r.maxcols : no_limit;
    const std::int64_t line_limit = r.maxlines > 0 ? r.maxlines : no_limit;
    state.rows = stub_cells(table);
    state.columns = heading_cells(table);
    state.cell_count = state.rows * state.columns;

    export_state& ex = run.state;
    grid_page page;
    page.out = run.output;
    page.table = &table;
    label_widths(page.layout, table);
    page.layout.columns = state.columns;
    page.written_columns = std::min(state.columns, state.column_limit);
    hierarchy_levels(table, page);
    page.heading_labels.resize(table.variables.size());
    // Only HEADING variables' labels are split ahead of time, at heading_label_width.
    for (std::size_t v = static_cast<std::size_t>(stub_count(table)); v < table.variables.size(); ++v) {
        auto& values = page.heading_labels[v];
        values.resize(table.variables[v].values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            split_label(table.variables[v].values[i].text, heading_label_width, page.ends, values[i]);
        }
    }

    cell_rule& rule = run.rule;
    state.stub_width = stub_width(page.layout, table);
    std::int64_t number_width = max_digits(table, state.cell_count);
    // Decimals widen each number by their count plus one for the decimal point.
    if (rule.decimals > 0) number_width += rule.decimals + 1;
    state.column_width = column_width(page.layout, table, number_width);

    const int result = write_grid(table, r, state, page, ex, rule, line_limit);
    // Out of memory ends the call with no footnote file. A result of 8 or 9 still writes it.
    if (result == grid_code::no_memory) return result;
    if (!r.footfile.empty()) {
        platform::atomic_output* foot = create_set_output(run, r.footfile, "wb");
        // A footnote file that cannot be created gives 2.
        if (foot == nullptr) return grid_code::not_written;
        grid_footnotes(table, foot->out(), footnote_width, r.ini);
    }
    return result;
}

// --- utbild and utbild2 ----------------------------------------------------------

namespace {

std::string info_line(const zt_table& table, const grid_state& state, int doublecol) {
    const int stubs = stub_count(table);
    int stub_columns = stubs;
    if (doublecol == 1) {
        // With doublecol 1, each STUB variable with DOUBLECOLUMN adds a column.
        for (int v = 0; v < stubs; ++v) stub_columns += table.variables[static_cast<std::size_t>(v)].double_column == 1;
    }
    int heading_variables = table.first_heading == no_index ? 0 : static_cast<int>(table.variables.size()) - stubs;
    int time_variable = 0;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        if (table.variables[v].time_flag != 0) time_variable = static_cast<int>(v) + 1;
    }
    // Nine TAB-separated numbers: columns, rows (the lines write_grid wrote), stub columns, title
    // lines, heading lines, HEADING variables (0 without a heading), stub cells, heading cells,
    // and the 1-based index of the last time variable (or 0).
    const std::int64_t numbers[9] = {state.columns,      state.rows,          stub_columns,
                                     state.title_lines,  state.heading_lines, heading_variables,
                                     stub_cells(table),  heading_cells(table), time_variable};
    std::string line;
    for (std::size_t i = 0; i < 9; ++i) {
        if (i > 0) line += '\t';
        line += std::to_string(numbers[i]);
    }
    return line;
}

// The road of the grid: the table read from its path (for utbild '*' is
// none), living with the reader's codes of the call's filter; its cells
// loaded and the input closed; its own symbols (the table's, else the host
// INI's); the table's ROUNDING; the data-note markers with their notes
// index; the grid created in binary. Every file failure but the input's is
// the call's 2.
export_road grid_road(const utbild_request& r) {
    return export_road{
        .name = r.second_form ? "utbild2" : "utbild",
        .input = r.second_form ? export_input_kind::path : export_input_kind::path_or_none,
        .reflow = notes_reflow::none,
        .data = cell_data::loaded_closed,
        .symbols = symbols_source::none,
        .markers = datanote_use::always,
        .table_rounding = true,
        .output_mode = "wb",
        .file_error = grid_code::not_written,
        .input_error = grid_code::no_input,
        .reader_filter = r.lives_with,
    };
}

// A table the grid can hold, refused before its cells are read: the
// reader refuses a table of more cells than it takes as memory, which for
// the grid is a table too large, whose sides may each fit.
int grid_table_fits(const zt_table& table, int code) {
    // A no_memory from the reader becomes too_many_cells only when the cell count is over INT_MAX.
    // Any other non-zero code passes unchanged. Example: 200,000,000 stub cells and 1 heading cell
    // stay under INT_MAX, so the table can be read but is refused as too_many_rows.
    if (code == code::no_memory && count_cells(table) > INT_MAX) return grid_code::too_many_cells;
    if (code != 0) return code;
    if (stub_cells(table) > largest_side) return grid_code::too_many_rows;
    if (heading_cells(table) > largest_side) return grid_code::too_many_columns;
    return 0;
}

// The graph files of the call as files of its set. A graph path whose name
// chooses no file (neither a graph file nor a matrix) writes nothing, but
// is still refused over a file of the call. 0, or 2 when one cannot be
// written.
int write_utbild_graphs(export_run& run, const utbild_request& r, const platform::side_ini& ini) {
    zt_table& table = *run.table;
    // utbild2 writes the first graph only for fewer than 20,000 stub cells; utbild writes it
    // unless its path contains '*'. The second is written only with doublecol 1.
    const bool first = r.second_form ? stub_cells(table) < graph_row_limit : r.graph.find('*') == std::string::npos;
    const bool second = r.doublecol == 1;
    if (!first && !second) return 0;
    std::string symbols;
    symbol_list_ini(ini, symbols, table);
    graph_options o;
    o.decimalpoint = r.decsep;
    o.textdelim = r.textdelim;
    o.iteration = r.iteration;
    o.symbols = symbols;
    o.rounding = run.rule.rounding;
    // Each file on the graph files' own road, a run of its own inside the
    // grid's.
    auto write = [&](const std::string& out, int codecolumn, int noteplace) {
        // A name that chooses no graph file writes nothing. It still gives 2 when the call's set
        // refuses its target.
        if (!names_graph_file(out)) {
            return set_refuses(run.files, platform::write_target_of(out)) ? grid_code::not_written : 0;
        }
        o.out = out;
        o.codecolumn = codecolumn;
        o.noteplace = noteplace;
        // Any failure code of the graph write becomes 2.
        return write_graph_matrix(table, o, &run.files) == graph_code::ok ? 0 : grid_code::not_written;
    };
    if (first) {
        // The first graph is written without code columns or note place. When it fails, the second
        // is not tried.
        if (const int code = write(r.graph, 0, 0); code != 0) return code;
    }
    return second ? write(r.graph2, 1, r.noteplace) : 0;
}

// The export symbols of the grid: the table's DATASYMBOLs, else the host
// INI's Global keys (the sum symbol six dots by default).
void grid_symbols(export_state& ex, const zt_table& table, const platform::side_ini& ini) {
    static constexpr std::string_view keys[8] = {"Datasymbol1", "Datasymbol2", "Datasymbol3",   "Datasymbol4",
                                                 "Datasymbol5", "Datasymbol6", "Datasymbolsum", "Datasymbolnil"};
    static constexpr std::string_view defaults[8] = {".", "..", "...", "....", ".....", "......", "......", "-"};
    for (std::size_t k = 0; k < 8; ++k) {
        const std::string& own = k < 6 ? table.data_symbols[k] : (k == 6 ? table.sum_symbol : table.nil_symbol);
        // The table's own symbols are cut to 20 characters. INI values are read to at most 9
        // characters.
        ex.export_symbols[k] = !own.empty() ? own.substr(0, 20)
                                            : ini.get("Global", keys[k], defaults[k], symbol_limit);
    }
}

}  // namespace

int run_utbild(const utbild_request& r, utbild_answer& answer) {
    grid_state& state = grid_globals();
    state = grid_state{};
    // utbild2 needs only a path. utbild also treats a leading '*' as no input; then the call
    // writes nothing and gives 0, after the state is reset.
    const bool no_input = r.second_form ? r.in == nullptr : (r.in == nullptr || r.in[0] == '*');
    if (no_input) return 0;

    export_request request;
    request.in = platform::native_path(r.in);
    request.out = r.grid;
    // The notes index sits in the grid's folder as notes.txt.
    request.notes_path = std::string(platform::folder_part(r.grid)) + "notes.txt";
    request.reads = r.reads;
    request.decimalpoint = r.decsep;
    request.rounding = r.rounding;
    request.thousand = r.thousands;
    request.noteplace = r.noteplace;
    request.form = {.groups_every_number = true, .marks_symbols = true, .symbols_from = symbol_cells::below_numbers};

    const grid_request g{.footfile = r.footfile,
                         .ini = platform::side_ini(r.ini),
                         .suppress = r.suppress,
                         .maxcols = r.maxcols,
                         .maxlines = r.maxlines};
    int written = 0;
    utbild_answer told;
    export_body body;
    // The size check comes before the cells are read.
    body.header = [](export_run& run, int code) { return grid_table_fits(*run.table, code); };
    body.prepare = [&](export_run& run) {
        // Prestext is applied before the symbols are chosen.
        apply_prestext(*run.table);
        grid_symbols(run.state, *run.table, g.ini);
        return 0;
    };
    body.write = [&](export_run& run) {
        zt_table& table = *run.table;
        written = utskriv(run, g, state);
        // Only 2 and out of memory stop the write; a grid cut with 8 or 9 goes on to the notes,
        // the info line and the graphs.
        if (written == grid_code::not_written || written == grid_code::no_memory) return written;
        if (!r.second_form) {
            if (!r.notesfile.empty()) {
                platform::atomic_output* notes = create_set_output(run, r.notesfile, "wb");
                if (notes == nullptr) return grid_code::not_written;
                write_notes_text(table, notes->out(), g.ini);
            }
            // "*" when the table names no info file.
            told.infofile = table.infofile.empty() ? "*" : table.infofile.front();
            told.infofile_set = true;
        }
        told.info = info_line(table, state, r.doublecol);
        told.info_set = true;
        // Set back to the table's cell counts after the info line has read the written line count.
        state.rows = stub_cells(table);
        state.columns = heading_cells(table);
        return write_utbild_graphs(run, r, g.ini);
    };
    // utbild2 answers the grid's result; utbild the reader's code it lived
    // with.
    body.placed = [&](export_run& run) {
        // answer is filled only here, in placed; write only fills told.
        answer = told;
        return r.second_form ? written : run.reader_code;
    };
    return run_export(grid_road(r), request, body);
}
