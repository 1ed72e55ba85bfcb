#!/usr/bin/env python3
"""Runs every case of the configuration corpus through the checker.

usage: run_cases.py CASES_DIR CHECKER [ARGS...]

Each NAME.json is given to `CHECKER ARGS... --dump NAME.json`; its standard
output must match NAME.expected: a dump (exit 0) compared as JSON values with
numbers equal after rounding to float32, or an error line (non-zero exit)
compared exactly, except the text of a met string and the number of a met
floating-point value, which are compared by value. Fails when the corpus is
absent: the corpus is the project's own and must be there.
"""
import json
import math
import os
import re
import struct
import subprocess
import sys



def f32(x):
    if math.isinf(x):
        return x
    try:
        return struct.unpack('<f', struct.pack('<f', x))[0]
    except OverflowError:
        # Beyond the largest float: rounds to infinity unless just above it.
        return struct.unpack('<f', struct.pack('<f', math.copysign(3.4028234663852886e38, x)))[0] \
            if abs(x) < 3.4028235677973366e38 else math.copysign(math.inf, x)


def parse_float(text):
    return float(text)  # "1e999" is infinity here, as in the expected files


def same_value(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return a is b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        fa, fb = f32(float(a)), f32(float(b))
        return fa == fb and math.copysign(1, fa) == math.copysign(1, fb)
    if isinstance(a, dict) and isinstance(b, dict):
        return list(a.keys()) == list(b.keys()) and all(same_value(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same_value(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def decode_debug_string(s):
    """Decodes the escapes of a met string's text: \\" \\\\ \\n \\r \\t \\0 \\u{h} \\xhh \\uhhhh."""
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c != '\\':
            out.append(c)
            i += 1
            continue
        n = s[i + 1]
        if n in '"\\\'':
            out.append(n); i += 2
        elif n in 'nrt0':
            out.append({'n': '\n', 'r': '\r', 't': '\t', '0': '\0'}[n]); i += 2
        elif n == 'u' and s[i + 2] == '{':
            j = s.index('}', i)
            out.append(chr(int(s[i + 3:j], 16))); i = j + 1
        elif n == 'u':
            out.append(chr(int(s[i + 2:i + 6], 16))); i += 6
        elif n == 'x':
            out.append(chr(int(s[i + 2:i + 4], 16))); i += 4
        else:
            raise ValueError('unknown escape in ' + s)
    return ''.join(out)


STRING_RE = re.compile(r'^(invalid type: string )"(.*)"(, expected .* at line \d+ column \d+)$', re.S)
FLOAT_RE = re.compile(r'^(invalid type: floating point )`([^`]*)`(, expected .* at line \d+ column \d+)$', re.S)


def same_error(got, want):
    if got == want:
        return True
    for rx, eq in ((STRING_RE, lambda a, b: decode_debug_string(a) == decode_debug_string(b)),
                   (FLOAT_RE, lambda a, b: float(a) == float(b))):
        g, w = rx.match(got), rx.match(want)
        if g and w and g.group(1) == w.group(1) and g.group(3) == w.group(3):
            try:
                return eq(g.group(2), w.group(2))
            except (ValueError, IndexError):
                return False
    return False


def check_case(checker, path, want):
    proc = subprocess.run(checker + ['--dump', path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = proc.stdout.decode('utf-8', 'replace')
    if not out.endswith('\n') or out.count('\n') != 1:
        return 'output is not exactly one line: %r (stderr %r)' % (out, proc.stderr)
    got = out[:-1]
    want = want[:-1] if want.endswith('\n') else want
    if want.startswith('{'):
        if proc.returncode != 0:
            return 'exit %d, expected a dump; got: %s' % (proc.returncode, got)
        try:
            g = json.loads(got, parse_float=parse_float)
        except ValueError as e:
            return 'dump is not JSON (%s): %s' % (e, got)
        w = json.loads(want, parse_float=parse_float)
        if not same_value(g, w):
            return 'dump differs\n  got:  %s\n  want: %s' % (got, want)
        return None
    if proc.returncode == 0:
        return 'exit 0, expected an error; got: %s' % got
    if not same_error(got, want):
        return 'error differs\n  got:  %s\n  want: %s' % (got, want)
    return None


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cases, checker = sys.argv[1], sys.argv[2:]
    if not os.path.isdir(cases):
        print('FAIL: the case corpus %s is absent' % cases)
        return 1
    names = sorted(f[:-5] for f in os.listdir(cases) if f.endswith('.json'))
    failures = []
    for name in names:
        exp_path = os.path.join(cases, name + '.expected')
        if not os.path.exists(exp_path):
            continue
        with open(exp_path, encoding='utf-8') as f:
            want = f.read()
        problem = check_case(checker, os.path.join(cases, name + '.json'), want)
        if problem:
            failures.append((name, problem))
    for name, problem in failures:
        print('FAIL %s: %s' % (name, problem))
    print('%d cases, %d failed' % (len(names), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
