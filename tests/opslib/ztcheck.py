#!/usr/bin/python3
"""Reads a written table file on its own and checks it against its source.

usage: ztcheck.py SOURCE OUTPUT EXPECT.json

EXPECT holds one entry per source variable in chain order:
  {"source": name, "name": result name, "values": [texts], "feeds": [[source texts]]}
    a variable of the result; each result value sums the source values named
    (a text written "-t" that is no value of the variable subtracts value t);
    with "codes": [codes] the result's CODES of the variable; with "part"
    ("stub" or "heading") and "at" (its place in the result's chain) where
    the result moved it;
  {"source": name, "sum": [source texts]}
    a variable the result leaves out, summed over the values named;
and, between them where the result has it, for a variable the result adds:
  {"new": name, "part": "stub" or "heading", "values": [texts], "scales": [numbers]}
    each of its values holds the source's cells times its scale;
  {"scale": number}
    every cell is the source's times the number.

The output must be cp1252 text with CR LF line ends, a sequence of
KEYWORD[("...")]=value; statements ending in DATA, its variables and their
VALUES in the expected order, and every DATA number equal to the sum of the
source cells it stands for. Prints OK, or what differs, and exits 1.
"""
import itertools
import json
import math
import re
import sys

KEYWORD = re.compile(r'[A-Z][A-Z0-9-]*(\("[^"]*"(,"[^"]*")*\))?$')


def statements(text):
    """(keyword, value) pairs in file order; the value of DATA is its raw text."""
    out = []
    i, n = 0, len(text)
    while i < n:
        while i < n and text[i] in ' \t\r\n':
            i += 1
        if i >= n:
            break
        eq = text.find('=', i)
        if eq < 0:
            raise ValueError('text after the last statement: %r' % text[i:i + 40])
        key = text[i:eq].strip()
        if not KEYWORD.match(key):
            raise ValueError('not a keyword: %r' % key)
        j = eq + 1
        quoted = False
        while j < n and (quoted or text[j] != ';'):
            if text[j] == '"':
                quoted = not quoted
            j += 1
        if j >= n:
            raise ValueError('statement %s does not end with ;' % key)
        out.append((key, text[eq + 1:j]))
        i = j + 1
        if key == 'DATA':
            rest = text[i:].strip()
            if rest:
                raise ValueError('text after DATA: %r' % rest[:40])
            break
    return out


def quoted_list(value):
    items = re.findall(r'"([^"]*)"', value)
    left = re.sub(r'"[^"]*"', '', value)
    if left.replace(',', '').strip():
        raise ValueError('not a list of texts: %r' % value)
    return items


class Table:
    def __init__(self, path, strict):
        raw = open(path, 'rb').read()
        text = raw.decode('cp1252')
        if strict:
            if re.search(r'(?<!\r)\n', text) or re.search(r'\r(?!\n)', text):
                raise ValueError('%s: a line does not end with CR LF' % path)
        self.stmts = statements(text)
        keys = [k for k, _ in self.stmts]
        if strict and keys[0] != 'CHARSET':
            raise ValueError('%s: the first statement is %s, not CHARSET' % (path, keys[0]))
        if keys[-1] != 'DATA':
            raise ValueError('%s: no DATA statement' % path)
        d = dict(self.stmts)
        if strict and d.get('CHARSET') != '"ANSI"':
            raise ValueError('%s: CHARSET is %s' % (path, d.get('CHARSET')))
        self.stub = quoted_list(d.get('STUB', ''))
        self.heading = quoted_list(d.get('HEADING', ''))
        self.values = {}
        self.codes = {}
        for k, v in self.stmts:
            m = re.match(r'(VALUES|CODES)\("([^"]*)"\)$', k)
            if m:
                (self.values if m.group(1) == 'VALUES' else self.codes)[m.group(2)] = quoted_list(v)
        self.data = []
        for token in re.split(r'[\s,]+', d['DATA'].strip()):
            if not token:
                continue
            if token.startswith('"'):
                self.data.append(token.strip('"'))
            else:
                self.data.append(float(token))
        self.decimals = int(d.get('DECIMALS', '0'))

    def chain(self):
        return self.stub + self.heading


def main():
    source = Table(sys.argv[1], strict=False)
    output = Table(sys.argv[2], strict=True)
    expect = json.load(open(sys.argv[3]))
    problems = []
    chain = source.chain()
    sources = [e for e in expect if 'source' in e]
    if [e['source'] for e in sources] != chain:
        problems.append('expectation names %s, the source has %s' % ([e['source'] for e in sources], chain))

    def part(e):
        if 'part' in e:
            return e['part']
        return 'stub' if e['source'] in source.stub else 'heading'

    def name(e):
        return e['new'] if 'new' in e else e['name']

    kept = [e for e in expect if 'new' in e or 'name' in e]
    if any('at' in e for e in kept):
        kept.sort(key=lambda e: e['at'])
    overall = 1.0
    for e in expect:
        overall *= e.get('scale', 1.0) if 'source' not in e and 'new' not in e else 1.0
    want_stub = [name(e) for e in kept if part(e) == 'stub']
    want_heading = [name(e) for e in kept if part(e) == 'heading']
    if output.stub != want_stub or output.heading != want_heading:
        problems.append('STUB %s HEADING %s, expected %s %s' % (output.stub, output.heading, want_stub, want_heading))
    for e in kept:
        got = output.values.get(name(e))
        if got != e['values']:
            problems.append('VALUES("%s") are %s, expected %s' % (name(e), got, e['values']))
        if 'codes' in e and output.codes.get(name(e)) != e['codes']:
            problems.append('CODES("%s") are %s, expected %s' % (name(e), output.codes.get(name(e)), e['codes']))
    counts = [len(source.values[v]) for v in chain]
    total = 1
    for c in counts:
        total *= c
    if len(source.data) != total:
        problems.append('the source holds %d cells, its variables %d' % (len(source.data), total))
    strides = []
    s = 1
    for c in reversed(counts):
        strides.insert(0, s)
        s *= c
    # Source positions (with their signs) feeding each result position, per
    # source variable in chain order.
    axes = []
    for e in sources:
        index = {t: i for i, t in enumerate(source.values[e['source']])}

        def position(t):
            if t in index:
                return (index[t], 1.0)
            if t.startswith('-') and t[1:] in index:
                return (index[t[1:]], -1.0)
            raise KeyError(t)
        groups = e['feeds'] if 'name' in e else [e['sum']]
        axes.append([[position(t) for t in g] for g in groups])
    # The result's layout: its STUB variables, then its HEADING variables.
    layout = [e for e in kept if part(e) == 'stub'] + [e for e in kept if part(e) == 'heading']
    source_at = {id(e): i for i, e in enumerate(sources)}

    def choices(e):
        return range(len(e['values']))
    expected = []
    for combo in itertools.product(*[choices(e) for e in layout]):
        factor = 1.0
        lists = [axes[i][0] for i in range(len(sources))]
        for e, c in zip(layout, combo):
            if 'new' in e:
                factor *= e['scales'][c]
            else:
                lists[source_at[id(e)]] = axes[source_at[id(e)]][c]
        cell_total = 0.0
        marker = None
        for pos in itertools.product(*lists):
            cell = source.data[sum(p * strides[k] for k, (p, _) in enumerate(pos))]
            sign = 1.0
            for _, g in pos:
                sign *= g
            if isinstance(cell, str):
                marker = cell
            else:
                cell_total += sign * cell
        expected.append(marker if marker is not None else overall * factor * cell_total)
    if len(output.data) != len(expected):
        problems.append('DATA holds %d cells, expected %d' % (len(output.data), len(expected)))
    tolerance = 0.5 * 10 ** -output.decimals + 1e-9
    for i, (got, want) in enumerate(zip(output.data, expected)):
        if isinstance(want, str) or isinstance(got, str):
            if not (isinstance(want, str) and isinstance(got, str)):
                problems.append('cell %d is %r, expected %r' % (i, got, want))
        elif not math.isclose(got, want, abs_tol=tolerance):
            problems.append('cell %d is %r, expected %r' % (i, got, want))
    if problems:
        print('\n'.join(problems[:20]))
        return 1
    print('OK')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except (ValueError, KeyError, UnicodeDecodeError) as e:
        print('unreadable: %s' % e)
        sys.exit(1)
