// The data file with its .VAR and .DOK files read back by python3, which
// knows nothing of our writer: the keys by int(), the cells by float(), the
// six-line entry of every heading cell of the .VAR file, the entries of the
// .DOK file. It refuses a line that does not end in CR LF and a layout
// other than the files'. A missing python3 fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_support.h"

namespace datafile_readers {

inline const char* const reader_script = R"(
import sys

def emit(*parts):
    sys.stdout.buffer.write('|'.join(str(p) for p in parts).encode('latin-1') + b'\n')

def lines_of(path):
    text = open(path, 'rb').read().decode('latin-1')
    assert text.endswith('\r\n'), path + ': the last line does not end in CR LF'
    lines = text[:-2].split('\r\n')
    for line in lines:
        assert '\r' not in line and '\n' not in line, path + ': a line end other than CR LF'
    return lines

data, var, dok = sys.argv[1:4]
for line in lines_of(data):
    fields = line.split(' ')
    emit('row', ' '.join([str(int(fields[0]))] + [repr(float(f)) for f in fields[1:]]))

v = lines_of(var)
assert v[0] == '+' and v[1].startswith('D'), 'the .VAR file does not start with its key variable'
emit('var', *v[1][1:].split(': ', 1))
i = 2
while v[i] != '9999 #':
    emit('value', *v[i].split(' ', 1))
    i += 1
i += 1
while i < len(v):
    assert v[i] == '+' and v[i + 1].startswith('K'), 'a heading cell entry does not start with + and K'
    codes, texts = v[i + 1][1:].split(':', 1)
    assert texts == '' or texts.startswith(' '), 'no blank after the colon'
    assert v[i + 5] == '999999999 #', 'a heading cell entry does not end with 999999999 #'
    emit('cell', codes, texts[1:], int(v[i + 2]), int(v[i + 3]), int(v[i + 4]))
    i += 6

d = lines_of(dok)
assert d[0] == '+', 'the .DOK file does not start with +'
emit('dok', *d[1].split(': ', 1))
i = 2
while i < len(d):
    assert d[i] == '+', 'a heading cell entry does not start with +'
    emit('dokcell', d[i + 1])
    i += 2
    while i < len(d) and d[i] != '+':
        emit('line', d[i])
        i += 1
)";

struct var_cell {
    std::string codes, texts;
    std::int64_t lower = 0, upper = 0, decimals = 0;  // the bounds held to 64 bits
    std::string lower_text, upper_text;               // the bounds as python's int() reads them, whole
};

struct dok_cell {
    std::string texts;
    std::vector<std::string> lines;
};

struct reading {
    bool ok = false;
    std::string output;  // what the reader printed (or its complaint)
    std::vector<std::int64_t> keys;
    std::vector<std::vector<double>> rows;
    std::string var_code_part, var_text_part;  // the key variable's line of the .VAR file
    std::vector<std::pair<std::string, std::string>> values;  // text part, code part
    std::vector<var_cell> cells;
    std::string dok_code_part, dok_text_part;
    std::vector<dok_cell> dok;
};

// Reads the data file and the .VAR and .DOK files beside it.
inline reading read(const std::string& data, const std::string& var, const std::string& dok) {
    reading r;
    const int code = testing_support::run_python(
        "datafile", reader_script,
        testing_support::quoted(data) + " " + testing_support::quoted(var) + " " + testing_support::quoted(dok),
        r.output);
    EXPECT_EQ(code, 0) << "python3 is missing or refused the files: " << r.output;
    if (code != 0) return r;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = testing_support::split_on(line, '|');
        const std::string& kind = f[0];
        if (kind == "row") {
            // int() and repr(float()) joined by blanks in one field.
            std::istringstream row(f[1]);
            std::string word;
            row >> word;
            r.keys.push_back(std::stoll(word));
            r.rows.emplace_back();
            while (row >> word) r.rows.back().push_back(std::strtod(word.c_str(), nullptr));
        } else if (kind == "var") {
            r.var_code_part = f.at(1);
            r.var_text_part = f.at(2);
        } else if (kind == "value") {
            r.values.emplace_back(f.at(1), f.at(2));
        } else if (kind == "cell") {
            r.cells.push_back({f.at(1), f.at(2), std::strtoll(f.at(3).c_str(), nullptr, 10),
                               std::strtoll(f.at(4).c_str(), nullptr, 10), std::stoll(f.at(5)), f.at(3), f.at(4)});
        } else if (kind == "dok") {
            r.dok_code_part = f.at(1);
            r.dok_text_part = f.at(2);
        } else if (kind == "dokcell") {
            r.dok.push_back({f.at(1), {}});
        } else if (kind == "line" && !r.dok.empty()) {
            r.dok.back().lines.push_back(f.size() > 1 ? f[1] : "");
        }
    }
    r.ok = true;
    return r;
}

}  // namespace datafile_readers
