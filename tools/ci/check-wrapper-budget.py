#!/usr/bin/env python3
"""Fails when the plug-in format wrappers outgrow their line budget.

Usage: check-wrapper-budget.py [ROOT]    check the tree at ROOT (default: this checkout)
       check-wrapper-budget.py --self-test

The wrappers (vst3/, lv2/, clap/) only translate their host's calls onto the
host session and the editor host in core/; what grows there is usually
something every format will need again, so it belongs in core/. The budget
counts every C and C++ source line of the three folders except the interface
declarations under abi/, which are as long as the interfaces they declare.
"""
import os
import sys
import tempfile

FORMATS = ["vst3", "lv2", "clap"]
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
FILE_LIMIT = 400
TOTAL_LIMIT = 4000


def wrapper_files(root):
    for fmt in FORMATS:
        top = os.path.join(root, fmt)
        for folder, dirs, files in os.walk(top):
            dirs[:] = sorted(d for d in dirs if d != "abi")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def line_count(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def check(root):
    """Answers (problems, per-format totals, total)."""
    problems, totals = [], {fmt: 0 for fmt in FORMATS}
    for rel in wrapper_files(root):
        lines = line_count(os.path.join(root, rel))
        totals[rel.split(os.sep)[0]] += lines
        if lines > FILE_LIMIT:
            problems.append(f"{rel}: {lines} lines, more than {FILE_LIMIT}")
    total = sum(totals.values())
    if total > TOTAL_LIMIT:
        problems.append(f"the wrappers hold {total} lines together, more than {TOTAL_LIMIT}")
    return problems, totals, total


def self_test():
    """The checker finds a file above its limit and a total above the budget,
    leaves abi/ out, and passes a tree inside both."""

    def tree(files):
        root = tempfile.mkdtemp()
        for rel, lines in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("x\n" * lines)
        return root

    cases = [
        ("inside both limits", {"vst3/a.cpp": 400, "clap/b.h": 300, "lv2/c.cpp": 10}, 0),
        ("abi/ is not counted", {"vst3/abi/big.h": 5000, "clap/abi/x.h": 401}, 0),
        ("one file too long", {"lv2/ui.cpp": 401}, 1),
        ("total too large", {f"clap/f{i}.cpp": 400 for i in range(10)} | {"vst3/g.cpp": 1}, 1),
        ("both", {f"vst3/f{i}.cpp": 399 for i in range(10)} | {"lv2/m/x.c": 500}, 2),
        ("other files do not count", {"clap/CMakeLists.txt": 9000, "lv2/x.ttl": 9000}, 0),
    ]
    failed = 0
    for name, files, expected in cases:
        problems, _, _ = check(tree(files))
        if len(problems) != expected:
            failed += 1
            print(f"self-test '{name}': expected {expected} problems, got {problems}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    problems, totals, total = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    summary = ", ".join(f"{fmt} {n}" for fmt, n in totals.items())
    print(f"wrapper budget: {total} of {TOTAL_LIMIT} lines ({summary}), no file above {FILE_LIMIT}"
          if not problems else f"wrapper budget exceeded: {total} lines ({summary})")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
