#!/usr/bin/env python3
"""The program's seams stay where the design puts them.

Fails when
- a program folder (app, measure, logger, network, link) gives a symbol a
  weak default (__attribute__((weak)), [[gnu::weak]], #pragma weak): a weak
  definition silently wins over a real one that nothing else pulls in;
- a program source is compiled into anything but the one program target
  (kolvprog), so a test, benchmark or fuzz target cannot carry its own copy
  of the program or a stand-in built from its sources;
- a CMake list or a fuzz libs.txt spells out a link group: consumers link
  kolvprog.

Usage: check_seams.py SOURCE_DIR BUILD_DIR (BUILD_DIR holds compile_commands.json).
"""

import json
import os
import re
import sys

PROGRAM_FOLDERS = ("app", "measure", "logger", "network", "link")
WEAK = re.compile(r"__attribute__\s*\(\(\s*weak\b|\[\[\s*gnu::weak\s*\]\]|#\s*pragma\s+weak\b")


def weak_symbols(src):
    found = []
    for folder in PROGRAM_FOLDERS:
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in files:
                if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        if WEAK.search(line):
                            found.append(f"{os.path.relpath(path, src)}:{n}: weak symbol: {line.strip()}")
    return found


def foreign_program_sources(src, build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    found = []
    for c in commands:
        path = os.path.realpath(os.path.join(c["directory"], c["file"]))
        rel = os.path.relpath(path, os.path.realpath(src))
        if rel.split(os.sep)[0] not in PROGRAM_FOLDERS or rel == os.path.join("app", "main.cpp"):
            continue
        output = c.get("output") or c.get("command", "")
        if "kolvprog.dir" not in output:
            found.append(f"{rel}: compiled outside the program target ({output.split()[-1] if output else '?'})")
    return found


def link_groups(src):
    found = []
    for root, dirs, files in os.walk(src):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for name in files:
            if name != "CMakeLists.txt" and name != "libs.txt" and not name.endswith(".cmake"):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    if "LINK_GROUP" in line:
                        found.append(f"{os.path.relpath(path, src)}:{n}: link group: {line.strip()}")
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    src, build = sys.argv[1], sys.argv[2]
    problems = weak_symbols(src) + foreign_program_sources(src, build) + link_groups(src)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s): program symbols belong to their owners' files and the one program target")
        return 1
    print("no weak symbol, every program source in kolvprog, no link group")
    return 0


if __name__ == "__main__":
    sys.exit(main())
