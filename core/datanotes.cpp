/*
 * Derives the notes file paths of an export, writes the notes index and its companion text file
 * through whole-or-nothing outputs, and hands both to a commit. write_datanote_index gathers the
 * distinct statement symbols as markers and writes them as escaped INI keys of the companion. It
 * then gives each covered cell its marker number and writes one [cellK] section per noted cell.
 * Both files wait in the datanote_index until stage_datanote_index or commit_datanote_index moves
 * them into an output set, or drop_datanote_index discards them. The per-cell numbers stay in
 * memory for datanote_of_cell.
 */
#include "core/datanotes.h"

#include <cerrno>
#include <charconv>

#include "platform/file_failure.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/stream.h"

std::string notes_path_for(std::string_view output_path) {
    std::string_view folder = platform::folder_part(output_path);
    std::string_view name = platform::file_name(output_path);
    // The dot is searched in the file name alone, so a dot in a folder name is never taken, and a
    // name without one keeps its full length before "notes.txt".
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    std::string path(folder);
    path += name;
    path += "notes.txt";
    return path;
}

std::string notes_text_path(std::string_view notes_path) { return std::string(notes_path) + "text.txt"; }

bool notes_path_conflicts(const std::string& notes_path, const std::string& input_path,
                          const platform::write_target& output) {
    // Each of the two files is tested against the export's output target and, as a write target of
    // its own, against the input path.
    for (const std::string& p : {notes_path, notes_text_path(notes_path)}) {
        if (platform::writes_over(output, p) || platform::writes_over(platform::write_target_of(p), input_path)) {
            return true;
        }
    }
    return false;
}

std::string encode_ini_key(std::string_view symbol) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(symbol[i]);
        // Blanks count only at either end of the symbol, where an INI reader may drop them: " x"
        // becomes "%20x", while "a b" stays as it is.
        bool edge_blank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == symbol.size());
        if (c == '=' || c == '[' || c == ']' || c == '\r' || c == '\n' || c == '%' || c == ';' || c == '\0' ||
            edge_blank) {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::string decode_ini_key(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        unsigned v = 0;
        // A '%' counts only when two more characters follow and from_chars consumes exactly those
        // two as hex. Otherwise the '%' is copied literally, so "%4" and "%zz" come back
        // unchanged.
        if (key[i] == '%' && i + 2 < key.size() &&
            std::from_chars(key.data() + i + 1, key.data() + i + 3, v, 16).ptr == key.data() + i + 3) {
            out.push_back(static_cast<char>(v));
            i += 2;
        } else {
            out.push_back(key[i]);
        }
    }
    return out;
}

int write_datanote_index(const zt_table& table, datanote_index& st) {
    // Earlier markers, cell numbers and pending files are cleared first, so a failure below leaves
    // no part of a previous export's index.
    st.datanote_markers.clear();
    st.datanote_cell_notes.clear();
    drop_datanote_index(st);
    const std::string& notes_path = st.datanote_notes_path;
    const std::string text_path = notes_text_path(notes_path);

    const std::size_t nvars = table.variables.size();
    // Each statement owns nvars consecutive records, one per variable, and its symbol sits in the
    // last of them.
    const std::size_t statements = nvars == 0 ? 0 : table.datanote_cells.size() / nvars;

    // The distinct symbols in the order of their first appearance.
    std::vector<int> note_of(statements, 0);
    int counted = 0;
    for (std::size_t s = 0; s < statements; ++s) {
        const std::string& symbol = table.datanote_cells[s * nvars + nvars - 1].symbol;
        if (symbol.empty()) continue;
        ++counted;
        std::size_t entry = 0;
        while (entry < st.datanote_markers.size() && st.datanote_markers[entry] != symbol) ++entry;
        if (entry == st.datanote_markers.size()) st.datanote_markers.push_back(symbol);
        note_of[s] = static_cast<int>(entry) + 1;
    }
    if (st.datanote_markers.size() == 1) {
        for (int& n : note_of) n = n > 0 ? 1 : 0;
    }

    // Both files, or an old one that this table does not have, take their
    // place at the commit.
    st.pending = true;
    auto failed = [&] {
        drop_datanote_index(st);
        return -1;
    };
    if (!st.datanote_markers.empty()) {
        platform::profile_builder text;
        for (const auto& symbol : st.datanote_markers) text.set("text", encode_ini_key(symbol), "1");
        st.text_file = platform::atomic_output::create(text_path, "wb");
        if (!st.text_file) {
            platform::note_file_failure(platform::file_role::notes_index, text_path, errno);
            return failed();
        }
        text.write_to(st.text_file->out());
        if (!st.text_file->seal()) return failed();
    }

    // The cells each statement covers, a later statement overwriting an
    // earlier one: the covered combinations are walked directly, so the
    // cost is the number of covered cells, not cells times statements.
    std::int64_t cells = 1;
    for (const auto& v : table.variables) cells *= v.value_count;
    // With no markers, or a variable without values (cells 0), no index file is created, and the
    // old index goes at the commit.
    if (st.datanote_markers.empty() || cells <= 0) return counted;
    st.datanote_cell_notes.assign(static_cast<std::size_t>(cells), 0);
    std::vector<std::vector<int>> chosen(nvars);
    for (std::size_t s = 0; s < statements; ++s) {
        if (note_of[s] == 0) continue;
        bool empty = false;
        for (std::size_t i = 0; i < nvars; ++i) {
            const datanote_cell& rec = table.datanote_cells[s * nvars + i];
            chosen[i].clear();
            // Only flags within the variable's value count are read; a statement that selects no
            // value of some variable covers no cell.
            for (std::size_t j = 0; j < rec.flags.size() && j < static_cast<std::size_t>(table.variables[i].value_count); ++j) {
                if (rec.flags[j] == 1) chosen[i].push_back(static_cast<int>(j));
            }
            empty = empty || chosen[i].empty();
        }
        if (empty) continue;
        std::vector<std::size_t> at(nvars, 0);
        // An odometer over the chosen positions, the last variable turning fastest. With positions
        // {1} and {0,2} and strides 3 and 1, the cells are 3 and 5.
        for (;;) {
            std::int64_t k = 0;
            for (std::size_t i = 0; i < nvars; ++i) k += static_cast<std::int64_t>(chosen[i][at[i]]) * table.variables[i].stride;
            st.datanote_cell_notes[static_cast<std::size_t>(k)] = note_of[s];
            bool done = true;
            for (std::size_t i = nvars; i-- > 0;) {
                if (++at[i] < chosen[i].size()) {
                    done = false;
                    break;
                }
                at[i] = 0;
            }
            if (done) break;
        }
    }

    // The index file in one pass, as the INI layer writes sections.
    st.index_file = platform::atomic_output::create(notes_path, "wb");
    if (!st.index_file) {
        platform::note_file_failure(platform::file_role::notes_index, notes_path, errno);
        return failed();
    }
    platform::stream& out = st.index_file->out();
    std::string line;
    char num[24];
    for (std::size_t k = 0; k < st.datanote_cell_notes.size(); ++k) {
        int n = st.datanote_cell_notes[k];
        if (n == 0) continue;
        line.assign("[cell");
        // Cell indexes are zero-based. 24 characters hold any 64-bit number, so to_chars always
        // finds room.
        line.append(num, std::to_chars(num, num + sizeof num, k).ptr);
        line.append("]\r\nnote=");
        line.append(num, std::to_chars(num, num + sizeof num, n).ptr);
        line.append("\r\n");
        out.write(line);
    }
    // A sealing failure drops both files, including a companion text file that sealed
    // successfully.
    return st.index_file->seal() ? counted : failed();
}

bool stage_datanote_index(datanote_index& st, platform::atomic_output_set& set) {
    // Without a pending write there is nothing to stage, and the set is left untouched.
    if (!st.pending) return false;
    // A file the table does not write goes: it would name markers or cells
    // that are not the table's.
    auto stage = [&set](platform::atomic_output_ptr& file, const std::string& path) {
        if (file) {
            set.add(std::move(file));
        } else {
            set.remove(path);
        }
    };
    stage(st.text_file, notes_text_path(st.datanote_notes_path));
    stage(st.index_file, st.datanote_notes_path);
    drop_datanote_index(st);
    return true;
}

bool commit_datanote_index(datanote_index& st) {
    platform::atomic_output_set set;
    // Nothing pending counts as success and leaves the profile cache alone.
    if (!stage_datanote_index(st, set)) return true;
    const bool ok = set.commit();
    // The INI layer reads these files again by path.
    platform::profile_cache_clear();
    return ok;
}

void drop_datanote_index(datanote_index& st) {
    st.pending = false;
    st.index_file.reset();
    st.text_file.reset();
}

int datanote_of_cell(const datanote_index& index, long long cell_index) {
    const auto& notes = index.datanote_cell_notes;
    // Negative or out-of-range indexes, and every cell when no marker was written, give 0.
    if (cell_index < 0 || static_cast<std::size_t>(cell_index) >= notes.size()) return 0;
    return notes[static_cast<std::size_t>(cell_index)];
}
