// Reads TSD time-series files back with a fixed-width reader in python3:
// a series is a line with its name field (16 characters) and its texts, a
// line of 16 blanks, the source field (16), 12 blanks, the first and the
// last period, the scale letter and the decimals, then its values five to
// a line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tool_support.h"

namespace tsd_readers {

struct series {
    std::string name;    // the first 16 characters of the first line: the name field
    std::string texts;   // the rest of the first line (a name longer than 16 goes on here)
    std::string source;  // the source field
    std::string first, last;
    char scale = ' ';
    int decimals = 0;
    std::vector<double> values;
    std::vector<std::string> fields;  // each value as written, its blanks in front
};

namespace detail {

// The number of values a series has follows from its periods (annual and
// quarterly); other scales run to the next line that does not start with
// a blank. Prints one line a series: name, texts, source, first, last,
// scale and decimals, the values (repr) and the fields, separated by 0x1D,
// lists by 0x1F.
inline constexpr const char* reader_script = R"(import sys, re
lines = open(sys.argv[1], 'rb').read().decode('latin1').split('\r\n')
assert lines[-1] == '', 'the file ends with CR LF'
lines.pop()
out = []
i = 0
def count(first, last, scale):
    a, b = int(first[:4]), int(last[:4])
    if scale == 'A':
        return b - a + 1
    if scale == 'Q':
        return (b - a) * 4 + int(last[4:]) - int(first[4:]) + 1
    return None
while i < len(lines):
    one, two = lines[i], lines[i + 1]
    i += 2
    m = re.match(r'^( {16})(.{16})( {12})(\S+)  (\S+)  (\S)(\d+)$', two)
    assert m, 'a second line of the wrong form: %r' % two
    name = one[:16]
    n = count(m.group(4), m.group(5), m.group(6))
    fields = []
    while i < len(lines) and (n is None or len(fields) < n) and lines[i].startswith('  '):
        found = re.findall(r' +\S+', lines[i])
        assert ''.join(found) == lines[i], 'a value line of the wrong form: %r' % lines[i]
        assert len(found) <= 5, 'more than five values a line'
        fields += found
        i += 1
    if n is not None:
        assert len(fields) == n, 'series %r: %d values for %d periods' % (one, len(fields), n)
    values = [repr(float(f)) for f in fields]
    out.append('\x1d'.join([name, one[len(name):], m.group(2), m.group(4), m.group(5), m.group(6), m.group(7),
                            '\x1f'.join(values), '\x1f'.join(fields)]))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('latin1'))
)";

}  // namespace detail

// The series of the file; a file the reader cannot take fails the test.
inline std::vector<series> read(const std::string& path) {
    std::vector<series> all;
    std::string out;
    int rc = testing_support::run_python("tsd", detail::reader_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "the TSD reader failed on " << path << ":\n" << out;
    if (rc != 0) return all;
    for (const std::string& line : testing_support::split_on(out, '\n')) {
        if (line.empty()) continue;
        const std::vector<std::string> f = testing_support::split_on(line, '\x1d');
        if (f.size() != 9) {
            ADD_FAILURE() << "reader line: " << line;
            continue;
        }
        series s;
        s.name = f[0];
        s.texts = f[1];
        s.source = f[2];
        s.first = f[3];
        s.last = f[4];
        s.scale = f[5].empty() ? ' ' : f[5][0];
        s.decimals = std::stoi(f[6]);
        if (!f[7].empty()) {
            for (const std::string& v : testing_support::split_on(f[7], '\x1f')) s.values.push_back(std::stod(v));
            s.fields = testing_support::split_on(f[8], '\x1f');
        }
        all.push_back(std::move(s));
    }
    return all;
}

}  // namespace tsd_readers
