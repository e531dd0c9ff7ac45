#!/usr/bin/env python3
"""Reads korva's files for programs back as a program would.

  check_results.py schema SCHEMA JSON     JSON validates against SCHEMA (2020-12)
  check_results.py csv FILE ROWS COLUMNS  FILE reads with the csv module: a
                                          header of COLUMNS plain names, ROWS
                                          rows of COLUMNS numbers each

Ends with 0 when the file is as said, 1 (with the reason) when it is not,
and 77 when a module it needs is missing.
"""
import csv
import json
import sys


def check_schema(schema_path, json_path):
    try:
        import jsonschema
    except ImportError:
        print("python3 has no jsonschema module")
        return 77
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(json_path, encoding="utf-8") as f:
        document = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    errors = list(jsonschema.Draft202012Validator(schema).iter_errors(document))
    for e in errors[:10]:
        print("/".join(str(p) for p in e.absolute_path), ":", e.message)
    return 1 if errors else 0


def check_csv(path, rows, columns):
    with open(path, newline="", encoding="utf-8") as f:
        table = list(csv.reader(f))
    header, body = table[0], table[1:]
    if len(header) != columns:
        print(f"header has {len(header)} columns, not {columns}: {header}")
        return 1
    for name in header:
        if not name or name != name.strip() or not name.replace("_", "").isalnum():
            print(f"column name {name!r} is not a plain name")
            return 1
    if len(body) != rows:
        print(f"{len(body)} rows, not {rows}")
        return 1
    for i, row in enumerate(body, start=1):
        if len(row) != columns:
            print(f"row {i} has {len(row)} fields")
            return 1
        try:
            [float(v) for v in row]
        except ValueError as e:
            print(f"row {i}: {e}")
            return 1
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "schema":
        return check_schema(argv[2], argv[3])
    if len(argv) == 5 and argv[1] == "csv":
        return check_csv(argv[2], int(argv[3]), int(argv[4]))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
