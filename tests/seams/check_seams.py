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
  kolvprog;
- an object file of a test, benchmark or fuzz target defines a symbol that
  the program target defines too (nm, strong definitions only): linked
  against the archive, the test's copy would win and the program's would
  silently never be used.

Usage: check_seams.py SOURCE_DIR BUILD_DIR (BUILD_DIR holds compile_commands.json).
       check_seams.py --self-test BUILD_DIR: the symbol check, against the
       program target's objects in BUILD_DIR, flags a test object that defines
       a program global and a program function, and leaves alone one that only
       uses them or has inline copies of them.
"""

import json
import os
import re
import shlex
import subprocess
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
    found = []
    for c in compile_commands(build):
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


STRONG = set("TDBRG")  # text, data, bss, read-only, small data: one definition only


def defined_symbols(objects):
    """{symbol: [object, ...]} of the strong global definitions in objects."""
    found = {}
    for i in range(0, len(objects), 200):
        chunk = objects[i:i + 200]
        out = subprocess.run(["nm", "-P", "-g", "--defined-only", "-A"] + chunk,
                             capture_output=True, text=True, check=False).stdout
        for line in out.splitlines():
            # "file.o: symbol T value size" (or "lib.a[file.o]: ...")
            where, _, rest = line.partition(": ")
            fields = rest.split()
            if len(fields) >= 2 and fields[1] in STRONG:
                found.setdefault(fields[0], []).append(where)
    return found


def compile_commands(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def built_objects(build):
    """The object files the current build produces, as compile_commands.json
    names them: objects of sources since deleted, left in an old build
    folder, are no part of any target and are not looked at."""
    objects = []
    for c in compile_commands(build):
        output = c.get("output")
        if not output:
            args = c.get("arguments") or shlex.split(c.get("command", ""))
            output = args[args.index("-o") + 1] if "-o" in args[:-1] else None
        if output:
            objects.append(os.path.normpath(os.path.join(c["directory"], output)))
    return objects


def object_files(build):
    program, others = [], []
    for path in built_objects(build):
        if not path.endswith(".o") or not os.path.isfile(path):
            continue
        parts = os.path.relpath(path, build).split(os.sep)
        if "kolvprog.dir" in parts:
            program.append(path)
        elif parts[0] in ("tests", "bench", "fuzz"):
            others.append(path)
    return program, others


def test_defined_program_symbols(build, others=None):
    program, ours_others = object_files(build)
    others = ours_others if others is None else others
    if not program:
        return [f"{build}: no object file of the program target (kolvprog) to compare with"]
    ours = defined_symbols(program)
    found = []
    for symbol, where in sorted(defined_symbols(others).items()):
        if symbol in ours:
            demangled = subprocess.run(["c++filt", symbol], capture_output=True, text=True,
                                       check=False).stdout.strip() or symbol
            for w in where:
                name = os.path.basename(w) if others is not ours_others else os.path.relpath(w, build)
                found.append(f"{name}: defines the program symbol {demangled}")
    return found


SELF_TEST_OBJECTS = {
    # The two definitions a stand-in brings: a global and a function.
    "standin": "namespace kolv { int CommType = 0; int InitInterface(int) { return 1; } }\n",
    # Uses and inline functions of its own are no definitions of program symbols.
    "user": "namespace kolv { extern int CommType; int InitInterface(int); }\n"
            "inline int twice(int x) { return 2 * x; }\n"
            "int useIt() { return twice(kolv::CommType) + kolv::InitInterface(1); }\n",
}


def self_test(build):
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        objects = []
        for name, code in SELF_TEST_OBJECTS.items():
            src = os.path.join(tmp, name + ".cpp")
            with open(src, "w", encoding="utf-8") as f:
                f.write(code)
            cxx = os.environ.get("CXX", "c++")
            objects.append(os.path.join(tmp, name + ".o"))
            subprocess.run([cxx, "-std=c++20", "-c", src, "-o", objects[-1]], check=True)
        found = test_defined_program_symbols(build, objects)
    expected = sorted(["standin.o: defines the program symbol kolv::CommType",
                       "standin.o: defines the program symbol kolv::InitInterface(int)"])
    if sorted(found) != expected:
        print("the symbol check found:\n  " + "\n  ".join(found or ["nothing"]))
        print("expected:\n  " + "\n  ".join(expected))
        return 1
    print("the symbol check flags the stand-in's two definitions and nothing of the user")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        return self_test(sys.argv[2])
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    src, build = sys.argv[1], sys.argv[2]
    problems = (weak_symbols(src) + foreign_program_sources(src, build) + link_groups(src) +
                test_defined_program_symbols(build))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} problem(s): program symbols belong to their owners' files and the one program target")
        return 1
    print("no weak symbol, every program source in kolvprog, no link group, no program symbol defined by a test")
    return 0


if __name__ == "__main__":
    sys.exit(main())
