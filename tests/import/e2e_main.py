"""The start of the import's end-to-end scripts: the harness's options (see
harness.launcher_options) plus the script's own path options, then its tests."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


def main(module, path_options):
    """Takes each of `path_options` (e.g. "--import-exe") and its value out of
    the command line into module.EXTRA, as absolute paths; the rest sets
    module.OPTIONS. Runs the module's tests; returns the exit status (77 when
    the X tools are missing)."""
    rest = sys.argv[1:]
    module.EXTRA = {}
    for option in path_options:
        i = rest.index(option)
        module.EXTRA[option] = os.path.abspath(rest[i + 1])
        del rest[i:i + 2]
    sys.argv = sys.argv[:1] + rest
    module.OPTIONS, rest = harness.launcher_options()
    missing = harness.missing_tools(module.OPTIONS.wm)
    if missing:
        print("SKIP: end-to-end tests need %s" % ", ".join(missing))
        return harness.SKIP
    return harness.run_tests(module.__name__, rest)
