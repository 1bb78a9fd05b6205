#!/usr/bin/env python3
"""Parses a JSON file strictly and prints every value as one line
path=value (value in JSON), in document order, for the generator's tests."""
import json
import sys


def reject_constant(name):
    raise ValueError("not JSON: %s" % name)


def flat(value, path):
    if isinstance(value, dict):
        for key, item in value.items():
            yield from flat(item, "%s.%s" % (path, key) if path else key)
    elif isinstance(value, list) and value and isinstance(value[0], dict):
        for index, item in enumerate(value):
            yield from flat(item, "%s[%d]" % (path, index))
    else:
        yield "%s=%s" % (path, json.dumps(value, ensure_ascii=False))


def main(path):
    with open(path, encoding="utf-8") as source:
        document = json.load(source, parse_constant=reject_constant)
    for line in flat(document, ""):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
