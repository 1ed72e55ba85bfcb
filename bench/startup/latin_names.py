#!/usr/bin/env python3
"""Writes a configuration with N tools named in Latin letters (the example
configuration's settings), for bench/startup/run.sh:

    python3 bench/startup/latin_names.py 100000 > /tmp/latin/config_zyl_run.json
"""
import json
import os
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "config_zyl_run.json")
config = json.load(open(example))
words = ["alpha", "bravo", "office", "studio", "viewer", "file", "editor", "player", "tracker", "finder"]
config["run_items"] = {
    "tools": [{"name": "%s %s %d" % (words[i % 10].title(), words[(i // 10) % 10], i), "validate_path": "/",
               "cmd": "true"} for i in range(n)],
    "games": [], "workspaces": []}
json.dump(config, sys.stdout)
