#!/usr/bin/env python3
"""Fails when a C or C++ file includes one of ours across the layering.

Usage: check-layering.py [ROOT]    check the tree at ROOT (default: this checkout)
       check-layering.py --self-test

Each file belongs to the first layer whose pattern matches its path (a folder
"name/" or a glob). A layer may include its own files and those of the layers
it names; ANY means anything of ours. A file in no layer is an error too, so a
new folder has to be placed in the table before it builds.
"""
import fnmatch
import os
import re
import subprocess
import sys
import tempfile

ANY = None
FORMATS = ["vst3", "lv2", "clap"]

# (layer, path patterns, layers it may include)
LAYERS = [
    ("core", ["core/"], []),
    ("dsp", ["dsp/"], ["core"]),
    ("editor", ["editor/"], ["core"]),
    # The effect builds without the editor (headless builds, the LV2 DSP
    # binary); the module's entry file hands it one.
    ("effect", ["effect/"], ["core", "dsp"]),
    # The modules are the only places where a format meets the effect.
    ("module", ["vst3/module/", "lv2/module/", "clap/module/"], ANY),
    # A format sees the effect only through core's neutral interface.
    ("vst3", ["vst3/"], ["core"]),
    ("lv2", ["lv2/"], ["core"]),
    ("clap", ["clap/"], ["core"]),
    ("tools", ["tools/"], ANY),
    ("tests", ["tests/"], ANY),
    ("bench", ["bench/"], ANY),
]

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    for name, patterns, _ in LAYERS:
        for pattern in patterns:
            if pattern.endswith("/") and path.startswith(pattern):
                return name
            if fnmatch.fnmatchcase(path, pattern):
                return name
    return None


def allowed(name):
    for layer, _, may_include in LAYERS:
        if layer == name:
            return may_include
    raise KeyError(name)


def source_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             check=True, capture_output=True).stdout.decode()
        files = [f for f in out.split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        # Not a git checkout: every file but hidden folders and build trees.
        files = []
        for base, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(base, n), root) for n in names]
    return sorted(f.replace(os.sep, "/") for f in files
                  if f.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(root, f)))


def resolve(root, path, bracket, target):
    """The repository path an include names, or None when it is not one of ours."""
    candidates = [os.path.join(os.path.dirname(path), target)] if bracket == '"' else []
    candidates.append(target)
    for candidate in candidates:
        normal = os.path.normpath(candidate).replace(os.sep, "/")
        if not normal.startswith("../") and os.path.isfile(os.path.join(root, normal)):
            return normal
    return None


def violations(root):
    found = []
    for path in source_files(root):
        layer = layer_of(path)
        if layer is None:
            found.append(f"{path}: in no layer (add its folder to the table in {os.path.basename(__file__)})")
            continue
        may_include = allowed(layer)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(root, path, match.group(1), match.group(2))
                if target is None or may_include is ANY:
                    continue
                target_layer = layer_of(target)
                if target_layer == layer or target_layer in may_include:
                    continue
                found.append(f"{path}:{number}: {layer} includes {target} ({target_layer}); "
                             f"{layer} may include {', '.join(may_include) or 'nothing of ours'}")
    return found


def self_test():
    # (including file, included file, crosses the layering)
    cases = [
        ("core/a.h", "core/b.h", False),
        ("core/a.h", "dsp/b.h", True),
        ("dsp/a.h", "core/b.h", False),
        ("dsp/a.h", "editor/b.h", True),
        ("editor/raster/a.cpp", "core/b.h", False),
        ("editor/a.h", "effect/b.h", True),
        ("effect/a.cpp", "dsp/b.h", False),
        ("effect/a.cpp", "editor/raster/b.h", True),
        ("effect/a.h", "vst3/b.h", True),
        ("vst3/a.cpp", "vst3/abi/b.h", False),
        ("vst3/a.cpp", "core/plugin_base.h", False),
        ("vst3/a.cpp", "effect/b.h", True),
        ("vst3/a.cpp", "editor/b.h", True),
        ("lv2/a.cpp", "vst3/b.h", True),
        ("clap/a.cpp", "lv2/b.h", True),
        ("vst3/module/a.cpp", "effect/b.h", False),
        ("lv2/module/lv2_module.cpp", "effect/b.h", False),
        ("clap/clap_module.cpp", "clap/b.h", False),
        ("tests/a.cpp", "vst3/b.h", False),
    ]
    failures = 0
    for source, target, crosses in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in [(target, "int b;\n"), (source, f'#include "{target}"\n#include <vector>\n')]:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            found = violations(root)
            if bool(found) != crosses:
                failures += 1
                print(f"FAIL {source} -> {target}: expected {'a' if crosses else 'no'} violation, got {found}")
    # Relative includes resolve from the including file; a file in no layer is reported.
    with tempfile.TemporaryDirectory() as root:
        for path, text in [("effect/b.h", ""), ("dsp/a.cpp", '#include "../effect/b.h"\n'), ("misc/c.cpp", "")]:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = violations(root)
        if len(found) != 2 or not found[0].startswith("dsp/a.cpp:1:") or "in no layer" not in found[1]:
            failures += 1
            print(f"FAIL relative include and unplaced file: got {found}")
    print(f"layering self-test: {len(cases) + 1 - failures} of {len(cases) + 1} cases as expected")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"layering: {len(found)} include(s) cross the layering")
        return 1
    print(f"layering: {len(source_files(root))} files keep to the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
