#!/usr/bin/env python3
"""Counts faults at exit: starts the launcher RUNS times, each time starts its
one tool with Enter on the menu and on the first row, and judges how the
launcher ended. A fault is an end Wine reports as an unhandled exception (a
"page fault" line on the launcher's standard error) or a status other than 0.
Started by scripts/wine-exit-faults.sh, which sets up Wine.

usage: exit_faults.py --exe PATH [--runner, --target, --wm, --setup, --teardown as for test_e2e.py]
                      [--runs N]

Prints each fault and, at the end, "runs=N faults=F failed=K" (K: runs that
did not launch, for any other reason); exits with 1 unless F and K are 0.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_e2e  # noqa: E402


def one_run(options, display):
    """(fault, failure): texts describing what went wrong, or None."""
    with harness.LauncherRun(display, options.exe, options.runner, options.target) as run:
        marker = run.path("started")
        run.config = test_e2e.make_config(
            tools=[{"name": "marker", "validate_path": "/", "cmd": options.target.marker_cmd(marker)}])
        run.start()
        try:
            run.wait_window(timeout=30)
            display.key("Return", "Return")
        except harness.HarnessError as e:
            return None, str(e)
        result = run.wait(timeout=15)
        if "Unhandled" in result.stderr or result.status not in (0, None):
            return repr(result), None
        if result.status is None or result.stdout != "Launching Tool: marker\n" or not harness.wait_file(marker, 5):
            return None, repr(result)
        return None, None


def main():
    options, rest = harness.launcher_options()
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=300)
    runs = parser.parse_args(rest).runs
    harness.install_signal_handlers()
    faults = failed = 0
    with options.new_display() as display:
        for i in range(1, runs + 1):
            fault, failure = one_run(options, display)
            if fault:
                faults += 1
                print("run %d: fault at exit:\n%s" % (i, fault), flush=True)
            if failure:
                failed += 1
                print("run %d: failed:\n%s" % (i, failure), flush=True)
            if i % 50 == 0:
                print("%d runs, %d faults, %d failed" % (i, faults, failed), flush=True)
    harness.stop_all()
    print("runs=%d faults=%d failed=%d" % (runs, faults, failed))
    return 0 if faults == failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
