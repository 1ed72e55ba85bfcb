"""The start-up benchmarks' results: firstframe.c's lines per program, in
WORK/res-NAME (the timed starts) and WORK/res-NAME.idle (the idle one),
summed up as medians and printed as one table (run.sh, wine.sh)."""
import os
import statistics


def _rows(path):
    with open(path) as lines:
        return [{k: float(v) for k, v in (f.split("=") for f in line.split())} for line in lines]


def results(work, programs):
    """For each program: runs, median exec->frame with its range, median
    exec->mapped, median RSS in MiB, idle CPU in % of a core."""
    res = {}
    for p in programs:
        r = _rows(os.path.join(work, "res-" + p))
        idle = _rows(os.path.join(work, "res-" + p + ".idle"))[0]
        res[p] = {
            "n": len(r),
            "frame": statistics.median(x["frame_ms"] for x in r),
            "fmin": min(x["frame_ms"] for x in r), "fmax": max(x["frame_ms"] for x in r),
            "map": statistics.median(x["map_ms"] for x in r),
            "rss": statistics.median(x["rss_kb"] for x in r) / 1024,
            "idle": idle["idle_cpu_pct"],
        }
    return res


def print_table(res):
    width = max(8, max(len(p) for p in res))
    print()
    print("%-*s %4s %16s %18s %16s %10s %14s" % (width, "program", "runs", "exec->frame ms", "(min..max)",
          "exec->mapped ms", "RSS MiB", "idle CPU %core"))
    for p, v in res.items():
        print("%-*s %4d %16.0f %18s %16.0f %10.1f %14.2f" % (width, p, v["n"], v["frame"],
              "(%.0f..%.0f)" % (v["fmin"], v["fmax"]), v["map"], v["rss"], v["idle"]))


def print_load():
    try:
        print("load average: %s" % open("/proc/loadavg").read().split()[:3])
    except OSError:
        pass
