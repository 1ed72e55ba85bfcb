#!/usr/bin/env python3
"""Writes src/text/lower_table.inc from the Unicode Character Database.

Usage: scripts/gen_lower_table.py [UCD_DIR] [OUTPUT]
  UCD_DIR defaults to /usr/share/unicode (Debian's unicode-data package),
  OUTPUT to src/text/lower_table.inc beside this script's repo.

The tables hold the full lower-case mapping (UnicodeData.txt simple mappings,
overridden by the unconditional entries of SpecialCasing.txt) and the Cased and
Case_Ignorable properties needed for the final-sigma rule. Before writing, the
tables are read back here exactly as the C++ lookup reads them and compared with
Python's own str.lower() on every code point Python knows, and on final-sigma
contexts, so a wrong table never gets written.
"""

import os
import sys
import unicodedata

MAX_CP = 0x10FFFF
CAPITAL_SIGMA = 0x03A3


def parse_ucd_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def read_simple_lower(ucd):
    lower = {}
    for fields in parse_ucd_lines(os.path.join(ucd, "UnicodeData.txt")):
        if fields[13]:
            lower[int(fields[0], 16)] = [int(fields[13], 16)]
    return lower


def read_special_lower(ucd):
    """Unconditional lower-case entries; those with a condition (Final_Sigma,
    and the tr/az/lt ones) are left out."""
    special = {}
    for fields in parse_ucd_lines(os.path.join(ucd, "SpecialCasing.txt")):
        # code; lower; title; upper; [condition;] -- a trailing ';' leaves an empty field
        conditions = fields[4] if len(fields) > 4 else ""
        if conditions:
            continue
        special[int(fields[0], 16)] = [int(x, 16) for x in fields[1].split()]
    return special


def read_property(ucd, name):
    cps = set()
    for fields in parse_ucd_lines(os.path.join(ucd, "DerivedCoreProperties.txt")):
        if fields[1] != name:
            continue
        if ".." in fields[0]:
            first, last = (int(x, 16) for x in fields[0].split(".."))
        else:
            first = last = int(fields[0], 16)
        cps.update(range(first, last + 1))
    if not cps:
        sys.exit(f"no {name} code points found")
    return cps


def to_ranges(cps):
    ranges = []
    for cp in sorted(cps):
        if ranges and ranges[-1][1] + 1 == cp:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    return ranges


def single_runs(single):
    """Runs of code points with one delta, at stride 1 or 2. Runs never overlap,
    so a binary search on the first code point finds the only candidate."""
    runs = []  # [first, last, delta, stride]
    for cp in sorted(single):
        delta = single[cp] - cp
        if runs:
            run = runs[-1]
            gap = cp - run[1]
            if run[2] == delta:
                if run[0] == run[1] and gap in (1, 2):
                    run[3] = gap
                    run[1] = cp
                    continue
                if gap == run[3]:
                    run[1] = cp
                    continue
        runs.append([cp, cp, delta, 1])
    return runs


# --- the lookups, written as the C++ side does them ---

def find_run(runs, cp):
    lo, hi = 0, len(runs)
    while lo < hi:
        mid = (lo + hi) // 2
        if runs[mid][0] <= cp:
            lo = mid + 1
        else:
            hi = mid
    if lo == 0:
        return None
    return runs[lo - 1]


def in_ranges(ranges, cp):
    run = find_run(ranges, cp)
    return run is not None and cp <= run[1]


def lower_cp(runs, multi, cp):
    if cp in multi:
        return multi[cp]
    run = find_run(runs, cp)
    if run and cp <= run[1] and (cp - run[0]) % run[3] == 0:
        return [cp + run[2]]
    return [cp]


def lower_text(runs, multi, cased, ignorable, text):
    cps = [ord(c) for c in text]
    out = []
    for i, cp in enumerate(cps):
        if cp == CAPITAL_SIGMA:
            j = i - 1
            while j >= 0 and in_ranges(ignorable, cps[j]):
                j -= 1
            before = j >= 0 and in_ranges(cased, cps[j])
            j = i + 1
            while j < len(cps) and in_ranges(ignorable, cps[j]):
                j += 1
            after = j < len(cps) and in_ranges(cased, cps[j])
            out.append(0x03C2 if before and not after else 0x03C3)
        else:
            out.extend(lower_cp(runs, multi, cp))
    return "".join(chr(c) for c in out)


def python_knows(cp):
    return unicodedata.category(chr(cp)) != "Cn"


def cross_check(runs, multi, cased, ignorable, ucd_assigned):
    mismatches = []
    checked = 0
    for cp in range(MAX_CP + 1):
        if 0xD800 <= cp <= 0xDFFF or not python_knows(cp) or cp not in ucd_assigned:
            continue
        checked += 1
        c = chr(cp)
        mine = "".join(chr(x) for x in lower_cp(runs, multi, cp))
        if cp != CAPITAL_SIGMA and mine != c.lower():
            mismatches.append(f"U+{cp:04X}: table {mine!r}, python {c.lower()!r}")
        # Final sigma: each code point as the context before and after a sigma
        # tests the Cased and Case_Ignorable tables.
        for text in ("A" + c + "\u03a3", "A\u03a3" + c + "a", "A\u03a3" + c, c + "\u03a3"):
            mine = lower_text(runs, multi, cased, ignorable, text)
            if mine != text.lower():
                mismatches.append(f"{text!r}: table {mine!r}, python {text.lower()!r}")
    return checked, mismatches


def emit_runs(out, name, runs):
    out.append(f"static const LowerRun {name}[] = {{")
    for first, last, delta, stride in runs:
        out.append(f"    {{0x{first:04X}, 0x{last:04X}, {delta}, {stride}}},")
    out.append("};")


def emit_ranges(out, name, ranges):
    out.append(f"static const CodeRange {name}[] = {{")
    for first, last in ranges:
        out.append(f"    {{0x{first:04X}, 0x{last:04X}}},")
    out.append("};")


def read_version(ucd):
    with open(os.path.join(ucd, "DerivedCoreProperties.txt"), encoding="utf-8") as f:
        return f.readline().lstrip("# ").strip()


def read_assigned(ucd):
    assigned = set()
    first = None
    for fields in parse_ucd_lines(os.path.join(ucd, "UnicodeData.txt")):
        cp = int(fields[0], 16)
        if fields[1].endswith(", First>"):
            first = cp
        elif fields[1].endswith(", Last>"):
            assigned.update(range(first, cp + 1))
        else:
            assigned.add(cp)
    return assigned


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        here, "..", "src", "text", "lower_table.inc")

    full = read_simple_lower(ucd)
    full.update(read_special_lower(ucd))
    full = {cp: to for cp, to in full.items() if to != [cp]}
    single = {cp: to[0] for cp, to in full.items() if len(to) == 1}
    multi = {cp: to for cp, to in full.items() if len(to) > 1}
    if any(len(to) > 3 for to in multi.values()):
        sys.exit("a lower-case mapping longer than 3 code points does not fit LowerMulti")
    runs = single_runs(single)
    cased = to_ranges(read_property(ucd, "Cased"))
    ignorable = to_ranges(read_property(ucd, "Case_Ignorable"))

    checked, mismatches = cross_check(runs, multi, cased, ignorable, read_assigned(ucd))
    if mismatches:
        print("\n".join(mismatches[:50]), file=sys.stderr)
        sys.exit(f"{len(mismatches)} differences from Python {unicodedata.unidata_version}")
    print(f"checked {checked} code points against Python's str.lower() "
          f"(Unicode {unicodedata.unidata_version}): no difference")

    out = [
        "// Generated by scripts/gen_lower_table.py from " + read_version(ucd) + ";",
        "// do not edit. Included by lower.cpp only.",
        "",
        "// Single code point lower-case mappings: code points first..last, every",
        "// stride-th one, map to cp + delta.",
    ]
    emit_runs(out, "k_lower_runs", runs)
    out += ["", "// Lower-case mappings to more than one code point."]
    out.append("static const LowerMulti k_lower_multi[] = {")
    for cp, to in sorted(multi.items()):
        padded = to + [0] * (3 - len(to))
        out.append(f"    {{0x{cp:04X}, {len(to)}, {{" +
                   ", ".join(f"0x{x:04X}" for x in padded) + "}},")
    out.append("};")
    out += ["", "// Derived property Cased."]
    emit_ranges(out, "k_cased", cased)
    out += ["", "// Derived property Case_Ignorable."]
    emit_ranges(out, "k_case_ignorable", ignorable)
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print(f"wrote {output}: {len(runs)} runs, {len(multi)} multi, "
          f"{len(cased)} cased ranges, {len(ignorable)} case-ignorable ranges")


if __name__ == "__main__":
    main()
