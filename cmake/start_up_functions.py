#!/usr/bin/env python3
"""Writes the list of the functions of the program and its libraries that a start runs, one symbol a
line, from profiles of starts made by callgrind with its names left mangled, and the program and
libraries they ran. The first profile is the start to the empty window, the next the start on a
project (the generated one of 1,000 activities) to its painted sheet:

    valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file=empty.out \
        build/bin/vqQARTA1        (closed once its window is painted; the same with a project)
    cmake/start_up_functions.py empty.out project.out -- build/bin/vqQARTA1 \
        build/bin/libvq_platform.so build/bin/libvq_base.so build/bin/libVorelGantt.so \
        build/bin/libQartaGraphic.so > cmake/start_up_functions.txt

The profiles and objects of the optimised clang build give cmake/start_up_functions.txt, those of the
GCC one cmake/start_up_functions_gcc.txt. The functions keep the order of the profiles: those of the
empty start come first, together. A name followed by "split" is that of a function whose cold part GCC
split off: the part stays with the rest of the cold code. A profile may come from a build linked with
the list in use: the profiler then leaves the object of a function in the list's section unnamed, so a
function counts when one of the objects defines it.
The build links these functions at the head of the code of each object (see CMakeLists.txt)."""
import re
import subprocess
import sys

# The program's own functions: `main` and those whose names are mangled. What the C and support
# libraries link in statically comes in sections the list cannot name, and static initialisers are
# linked together already, in sections of their own.
SYMBOL = re.compile(r"^(_Z[A-Za-z0-9_.$]*|main)$")
# Not listed: the cold parts GCC splits off a function (linked with the rest of the cold code on
# purpose), GCC's static initialisers (in sections of their own already) and the thunks that adjust
# `this` before a virtual function, which lie in their function's section and come with it.
UNLISTED = re.compile(r"(\.cold(\.[0-9]+)?$)|(^_Z41__static_initialization_and_destruction)|(^_ZT[hvc])")


def defined_functions(objects):
    """The functions the objects define, each with the others at its address: one body under several
    names (GCC folds identical functions into one), whose section takes the name of one of them."""
    names = {}
    for path in objects:
        listing = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True, check=True)
        at = {}
        for line in listing.stdout.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTwW":
                at.setdefault(fields[0], []).append(fields[2])
        for same in at.values():
            for name in same:
                names.setdefault(name, set()).update(same)
    return names


def profiled_functions(profile):
    for line in profile:
        if line.startswith("fn="):
            # A recursion level or a cycle follows the name after a quote or a space.
            name = re.split(r"['\s]", line[3:].strip(), maxsplit=1)[0]
            if SYMBOL.match(name) and not UNLISTED.search(name):
                yield name


# A complete-object constructor or destructor (C1, D1) shares the section of its base-object one (C2,
# D2), which gives the section its name.
STRUCTOR = re.compile(r"(?<=[0-9A-Za-z_])([CD])1(?=[EI])")


def main(profile_paths, objects):
    ours = defined_functions(objects)
    seen = set()
    for path in profile_paths:
        with open(path, encoding="utf-8", errors="replace") as profile:
            for profiled in profiled_functions(profile):
                for name in (profiled, STRUCTOR.sub(r"\g<1>2", profiled, count=1)):
                    if name not in ours:
                        continue
                    for same in [name] + sorted(ours[name] - {name}):
                        if same not in seen and SYMBOL.match(same) and not UNLISTED.search(same):
                            seen.add(same)
                            # A function whose cold part GCC split off shares the name of its section
                            # for cold code with that part: only its own section goes first.
                            print(same + (" split" if same + ".cold" in ours else ""))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") in (0, len(arguments) - 1):
        sys.exit(__doc__)
    split = arguments.index("--")
    main(arguments[:split], arguments[split + 1 :])
