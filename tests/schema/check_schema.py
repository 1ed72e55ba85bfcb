#!/usr/bin/env python3
"""Checks config_zyl_run.schema.json against the example file and the case corpus.

usage: check_schema.py SCHEMA EXAMPLE CASES_DIR

- the schema is a valid draft 2020-12 schema;
- the example file and variants of it (array forms, omitted optionals) are
  valid; broken variants are invalid;
- every corpus case that loads is valid; every refused case of the kinds the
  schema can express (wrong type, missing field, component out of range,
  wrong colour length, array form too short or too long) is invalid.

Exits 77 (skip) when python3-jsonschema is missing; fails when CASES_DIR is absent.
"""
import copy
import json
import os
import sys

SKIP = 77

try:
    from jsonschema import Draft202012Validator
except ImportError:
    print("SKIP: python3-jsonschema (with Draft202012Validator) is not installed")
    sys.exit(SKIP)

# Refused kinds the schema is expected to reject.
REFUSED_PREFIXES = ("type_", "missing_", "value_", "length_", "trailing_",
                    "arrayform_length_", "arrayform_trailing_")

# Refused by the loader, but valid JSON Schema: a colour component written
# 255.0, 2e2 or -0 has no fraction, and JSON Schema's "integer" accepts it.
SCHEMA_CANNOT_SEE = {
    "type_component_float_255_0",
    "type_component_float_exponent",
    "type_component_minus_zero",
}


def load_json(path):
    with open(path, "rb") as f:
        data = f.read()

    def refuse_constant(name):
        raise ValueError("not JSON: " + name)

    return json.loads(data.decode("utf-8"), parse_constant=refuse_constant)


def first_error(validator, doc):
    err = next(iter(validator.iter_errors(doc)), None)
    if err is None:
        return None
    return "%s at /%s" % (err.message[:160], "/".join(str(p) for p in err.absolute_path))


def example_variants(example):
    """(label, document, should_be_valid) built from the example file."""
    def edit(fn):
        doc = copy.deepcopy(example)
        fn(doc)
        return doc

    ri = lambda d: d["run_items"]
    st = lambda d: d["settings"]
    vis = lambda d: d["settings"]["visuals"]

    def set_(get, key, value):
        def fn(d):
            get(d)[key] = value
        return fn

    def delete(get, key):
        def fn(d):
            del get(d)[key]
        return fn

    def as_array(get, keys, drop_tail=0):
        def fn(d):
            obj = get(d)
            values = [obj.get(k) for k in keys]  # absent optional -> null
            obj.clear()
            obj["__array__"] = values[:len(values) - drop_tail]
        return fn

    def unwrap(doc):
        # as_array leaves a marker because a dict cannot become a list in place
        if isinstance(doc, dict):
            if set(doc) == {"__array__"}:
                return [unwrap(v) for v in doc["__array__"]]
            return {k: unwrap(v) for k, v in doc.items()}
        if isinstance(doc, list):
            return [unwrap(v) for v in doc]
        return doc

    tool0 = lambda d: ri(d)["tools"][0]
    game0 = lambda d: ri(d)["games"][0]
    ws0 = lambda d: ri(d)["workspaces"][0]
    colors = lambda d: vis(d)["colors"]
    sizes = lambda d: vis(d)["sizes"]
    size_keys = ["window_width", "window_height", "heading_font_size",
                 "item_font_size", "spacing", "padding"]
    color_keys = ["background", "text", "selected", "available", "missing"]

    table = [
        ("example as written", lambda d: None, True),
        ("unknown key everywhere", set_(tool0, "comment", {"any": [1, None]}), True),
        ("workspaces left out", delete(ri, "workspaces"), True),
        ("steam_appid null", set_(game0, "steam_appid", None), True),
        ("game with name only", lambda d: ri(d)["games"].append({"name": "x"}), True),
        ("negative and fractional sizes", set_(sizes, "padding", -1.5e3), True),
        ("tool as array", as_array(tool0, ["name", "validate_path", "cmd"]), True),
        ("game as [name]", as_array(game0, ["name", "steam_appid", "path"], 2), True),
        ("workspace as array", as_array(ws0, ["name", "cmds"]), True),
        ("run_items as [tools, games]", as_array(ri, ["tools", "games", "workspaces"], 1), True),
        ("colors as array", as_array(colors, color_keys), True),
        ("sizes as array", as_array(sizes, size_keys), True),
        ("paths as array", as_array(lambda d: st(d)["paths"], ["steam"]), True),

        ("settings missing", delete(lambda d: d, "settings"), False),
        ("tool without cmd", delete(tool0, "cmd"), False),
        ("workspace without cmds", delete(ws0, "cmds"), False),
        ("sizes without padding", delete(sizes, "padding"), False),
        ("colors without missing", delete(colors, "missing"), False),
        ("steam_appid as integer", set_(game0, "steam_appid", 620), False),
        ("workspaces null", set_(ri, "workspaces", None), False),
        ("name as integer", set_(tool0, "name", 3), False),
        ("cmds holds a number", set_(ws0, "cmds", ["ok", 1]), False),
        ("size as string", set_(sizes, "spacing", "8"), False),
        ("colour of two", set_(colors, "text", [1, 2]), False),
        ("colour of four", set_(colors, "text", [1, 2, 3, 4]), False),
        ("component 256", set_(colors, "text", [1, 256, 3]), False),
        ("component -1", set_(colors, "text", [-1, 2, 3]), False),
        ("component 1.5", set_(colors, "text", [1, 1.5, 3]), False),
        ("tool as array of two", as_array(tool0, ["name", "validate_path", "cmd"], 1), False),
        ("tool as array of four",
         lambda d: (as_array(tool0, ["name", "validate_path", "cmd"])(d),
                    tool0(d)["__array__"].append("extra")), False),
        ("sizes as array of five", as_array(sizes, size_keys, 1), False),
        ("whole file an empty array", lambda d: (d.clear(), d.update({"__array__": []})), False),
    ]
    for label, fn, valid in table:
        yield label, unwrap(edit(fn)), valid


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    schema_path, example_path, cases_dir = sys.argv[1:]
    schema = load_json(schema_path)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    failures = []

    example = load_json(example_path)
    for label, doc, valid in example_variants(example):
        err = first_error(validator, doc)
        if valid and err:
            failures.append("example, %s: expected valid, got: %s" % (label, err))
        if not valid and not err:
            failures.append("example, %s: expected invalid, schema accepted it" % label)

    if not os.path.isdir(cases_dir):
        print("FAIL: the case corpus %s is absent" % cases_dir)
        return 1

    loadable = refused = 0
    not_json = []
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".json"):
            continue
        stem = name[:-5]
        with open(os.path.join(cases_dir, stem + ".expected"), "rb") as f:
            expected = f.read()
        loads = expected.startswith(b"{")
        if not loads and not stem.startswith(REFUSED_PREFIXES):
            continue
        try:
            doc = load_json(os.path.join(cases_dir, name))
        except ValueError as e:
            if loads:
                failures.append("%s: loads, but Python cannot read it: %s" % (stem, e))
            else:
                not_json.append(stem)  # a syntax fault; nothing for a schema to judge
            continue
        err = first_error(validator, doc)
        if loads:
            loadable += 1
            if err:
                failures.append("%s: loads, but the schema refuses it: %s" % (stem, err))
        elif stem in SCHEMA_CANNOT_SEE:
            if err:
                failures.append("%s: listed as beyond the schema, yet refused: %s" % (stem, err))
        else:
            refused += 1
            if not err:
                failures.append("%s: refused by the loader (%s), but the schema accepts it"
                                % (stem, expected.decode("utf-8", "replace").strip()))

    for f in failures:
        print("FAIL", f)
    print("schema: %d loadable cases valid-checked, %d refused cases invalid-checked, "
          "%d not JSON to Python (%s)" % (loadable, refused, len(not_json), ", ".join(not_json)))
    if loadable == 0 or refused == 0:
        print("FAIL: no corpus cases found in", cases_dir)
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
