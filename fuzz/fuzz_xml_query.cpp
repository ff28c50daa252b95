// An XML query file through zenrun's XML runner. The files of its steps
// stay in the scratch folder: the value of every element that names a file
// or folder is replaced by one of the folder's own (chosen by the value's
// first byte), so that no fuzzed path reaches the file system.
#include <array>
#include <string_view>
#include <utility>

#include "batch/zenrun.h"
#include "fuzz_support.h"

namespace {

// A table whose heading variable holds eight quarters, with a DOMAIN served
// by a value set, an aggregation file of its regions and a match file.
void write_inputs(const std::string& dir) {
    const std::string head =
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=1;"
        "STUB=\"region\";HEADING=\"Time\";VALUES(\"region\")=\"01\",\"02\",\"03\";"
        "VALUES(\"Time\")=\"2001Q1\",\"2001Q2\",\"2001Q3\",\"2001Q4\",\"2002Q1\",\"2002Q2\",\"2002Q3\",\"2002Q4\";"
        "DOMAIN(\"region\")=\"REG\";";
    platform::write_file(dir + "/in.zt", head + "DATANOTECELL(\"01\",\"*\")=\"e\";DATA=\n1 2 3 4 5 6 7 8 \n"
                                               "9 10 \"..\" 12 13 14 15 16 \n17 18 19 20 \"-\" 22 23 24;");
    platform::write_file(dir + "/match.zt", head + "DATA=\n2 2 2 2 2 2 2 2 \n3 3 3 3 3 3 3 3 \n4 4 4 4 4 4 4 4;");
    platform::write_file(dir + "/regions.agg",
                         "[Aggreg]\nName=area\n1=N\n2=S\n[Aggtext]\n1=North\n2=South\n[N]\n1=01\n2=02\n[S]\n1=03\n");
    platform::write_file(dir + "/regions.vs", "[Descr]\nName=regions\nType=C\n[Domain]\n1=REG\n[Aggreg]\n"
                                              "1=regions.agg\n[Valuecode]\n1=01\n2=02\n3=03\n[Valuetext]\n"
                                              "1=North\n2=Mid\n3=South\n");
}

// The elements whose values are paths, and the paths they may take.
constexpr std::array<std::string_view, 6> path_elements = {"<infile", "<outfile", "<errorfile",
                                                           "<matchfile", "<aggreg", "<classcat"};
// The seeds name them by their first letters: i, o, p, s, m, r, and f for
// the folder itself; any other byte picks one by its number.
constexpr std::array<std::pair<char, std::string_view>, 7> own_files = {{{'i', "in.zt"},
                                                                         {'o', "out.zt"},
                                                                         {'p', "second.zt"},
                                                                         {'s', "status.txt"},
                                                                         {'m', "match.zt"},
                                                                         {'r', "regions.agg"},
                                                                         {'f', ""}}};

std::string_view own_file(unsigned char pick) {
    for (const auto& [letter, file] : own_files) {
        if (pick == static_cast<unsigned char>(letter)) return file;
    }
    return own_files[pick % own_files.size()].second;
}

std::string kept_in(const std::string& dir, std::string_view query) {
    std::string out;
    std::size_t i = 0;
    while (i < query.size()) {
        std::string_view element;
        for (std::string_view e : path_elements) {
            if (query.substr(i, e.size()) == e) element = e;
        }
        if (element.empty()) {
            out.push_back(query[i++]);
            continue;
        }
        // The tag up to its '>' (a tag that a line end ends has no value).
        std::size_t end = i;
        while (end < query.size() && query[end] != '>' && query[end] != '\n' && query[end] != '\r') ++end;
        if (end == query.size() || query[end] != '>') {
            out.append(query.substr(i, end - i));
            i = end;
            continue;
        }
        out.append(query.substr(i, end + 1 - i));
        i = end + 1;
        std::size_t value = i;
        while (i < query.size() && query[i] != '<' && query[i] != '\n' && query[i] != '\r') ++i;
        const unsigned char pick = value < i ? static_cast<unsigned char>(query[value]) : 0;
        out += dir + "/" + std::string(own_file(pick));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzz_dir();
    static const bool written = (write_inputs(dir), true);
    (void)written;
    const std::string path = dir + "/query.xml";
    platform::write_file(path, kept_in(dir, std::string_view(reinterpret_cast<const char*>(data), size)));
    run_query(path);
    return 0;
}
