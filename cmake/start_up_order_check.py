#!/usr/bin/env python3
"""Checks that each object linked with the start-up list (cmake/start_up_functions.txt) holds every
listed function it defines in its start-up section: a name the linker's patterns missed would leave its
function among the rest of the code, and a start would bring that code into memory again.

    cmake/start_up_order_check.py LIST OBJECT...

A listed name an object does not define (no longer in the program, or in another object) is no fault."""
import subprocess
import sys

SECTION = ".text.start_up"


def section_range(path):
    headers = subprocess.run(["readelf", "-S", "-W", path], capture_output=True, text=True, check=True).stdout
    for line in headers.splitlines():
        fields = line.replace("[ ", "[").split()
        if SECTION in fields:
            at = fields.index(SECTION)
            start, size = int(fields[at + 2], 16), int(fields[at + 4], 16)
            return start, start + size
    return None


def functions(path):
    listing = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        # The program's own functions (see start_up_functions.py): what the C and support libraries
        # link in statically is in no section of its own.
        if len(fields) == 3 and fields[1] in "tTwW" and (fields[2].startswith("_Z") or fields[2] == "main"):
            yield fields[2], int(fields[0], 16)


def main(list_path, objects):
    with open(list_path, encoding="utf-8") as names:
        listed = {line.split()[0] for line in names if line.strip()}
    faults = 0
    for path in objects:
        span = section_range(path)
        if span is None:
            print(f"{path}: no {SECTION} section")
            faults += 1
            continue
        outside = sorted(name for name, at in functions(path) if name in listed and not span[0] <= at < span[1])
        for name in outside:
            print(f"{path}: {name} lies outside {SECTION}")
        faults += len(outside)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
