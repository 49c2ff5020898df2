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

The functions keep the order of the profiles: those of the empty start come first, together. A profile
may come from a build linked with the list in use: the profiler then leaves the object of a function
in the list's section unnamed, so a function counts when one of the objects defines it.
The build links these functions at the head of the code of each object (see CMakeLists.txt)."""
import re
import subprocess
import sys

# The program's own functions: `main` and those whose names are mangled. What the C and support
# libraries link in statically comes in sections the list cannot name, and static initialisers are
# linked together already, in sections of their own.
SYMBOL = re.compile(r"^(_Z[A-Za-z0-9_.$]*|main)$")


def defined_functions(objects):
    names = set()
    for path in objects:
        listing = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True, check=True)
        for line in listing.stdout.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTwW":
                names.add(fields[2])
    return names


def profiled_functions(profile):
    for line in profile:
        if line.startswith("fn="):
            # A recursion level or a cycle follows the name after a quote or a space.
            name = re.split(r"['\s]", line[3:].strip(), maxsplit=1)[0]
            if SYMBOL.match(name):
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
                    if name in ours and name not in seen:
                        seen.add(name)
                        print(name)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") in (0, len(arguments) - 1):
        sys.exit(__doc__)
    split = arguments.index("--")
    main(arguments[:split], arguments[split + 1 :])
