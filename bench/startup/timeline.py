"""The start-up timeline of one program over several starts: for each thread
and stage, the median of its start and end, beside what firstframe.c saw
from outside (the window mapped, the first frame on screen).

    timeline.py WORK RUNS PROGRAM [exec|creation]

Reads WORK/PROGRAM-outside-N (firstframe.c's line) and WORK/PROGRAM-inside-N
(the program's standard error, "trace\\tTHREAD\\tSTAGE\\tBEGIN\\tEND" in ns) for
N = 1..RUNS. With "exec" (the default) the program's times are on the
benchmark's clock and are given from the exec; with "creation" (Windows)
they count from the process's creation already, while the outside figures
count from the exec: the gap between the two is the start of the process
itself (under Wine, its loader)."""
import os
import statistics
import sys

work, runs, program = sys.argv[1], int(sys.argv[2]), sys.argv[3]
origin = sys.argv[4] if len(sys.argv) > 4 else "exec"
stages = {}   # (thread, stage, occurrence) -> [(begin, end)]
outside = {"window mapped": [], "first frame on screen": []}
for i in range(1, runs + 1):
    fields = dict(f.split("=") for f in open(os.path.join(work, f"{program}-outside-{i}")).read().split())
    shift = float(fields["exec_at_ms"]) if origin == "exec" else 0.0
    outside["window mapped"].append(float(fields["map_ms"]))
    outside["first frame on screen"].append(float(fields["frame_ms"]))
    seen = {}
    for line in open(os.path.join(work, f"{program}-inside-{i}"), encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("\t")
        if len(parts) != 5 or parts[0] != "trace":
            continue
        _, thread, stage, begin, end = parts
        n = seen[(thread, stage)] = seen.get((thread, stage), 0) + 1
        key = (thread, stage if n == 1 else f"{stage} #{n}")
        stages.setdefault(key, []).append((int(begin) / 1e6 - shift, int(end) / 1e6 - shift))
if not stages:
    sys.exit("no timeline: the program wrote none (built without ZYL_TRACE_STARTUP?)")
rows = []
for (thread, stage), spans in stages.items():
    begin = statistics.median(b for b, _ in spans)
    end = statistics.median(e for _, e in spans)
    rows.append((begin, end, thread, stage, len(spans)))
label = "(outside)" if origin == "exec" else "(from exec)"
for name, values in outside.items():
    v = statistics.median(values)
    rows.append((v, v, label, name, len(values)))
rows.sort(key=lambda r: (r[0], r[1]))
print(f"{program}: median of {runs} starts, ms from the " +
      ("exec" if origin == "exec" else "process's creation (the outside figures from the exec)"))
print("%-11s %-52s %8s %8s %8s" % ("thread", "stage", "begin", "end", "took"))
for begin, end, thread, stage, n in rows:
    took = "" if end == begin else "%8.1f" % (end - begin)
    note = "" if n == runs else f"  (in {n} runs)"
    print("%-11s %-52s %8.1f %8.1f %8s%s" % (thread, stage, begin, end, took, note))
print()
