#!/usr/bin/env python3
"""Checks that the program's folders include one another downwards only.

LAYERS.txt in the program folder names the folders lowest first, one a line (`#` starts a comment; a
second word gives the folder's path from the program folder when it lives elsewhere, as the plug-ins
do). A source of a folder may include headers of its own folder and of folders on lower lines; an include
of a folder on a higher line goes up the order and fails the check. So does a folder of the program that
the order does not name, and an include of another folder's private header (`_p.h` or `_detail.h`, a
folder of the order or of the platform below it). Tests and tools are
left aside: a test may drive its folder through the folders above it.

    layer_check.py <program folder> [<allow-list>]
    layer_check.py --table <program folder>     counts of upward includes per folder pair

The allow-list holds known upward includes still to be taken out, `<file> -> <include>` a line; it may
only shrink: an entry that no longer occurs has to be taken out of it.
Exits 0 when every include goes down the order; prints what is wrong otherwise.
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">]', re.MULTILINE)
SOURCE = (".h", ".hpp", ".cpp", ".inl")
SKIPPED = ("tests", "tools", "build")
# The endings of a folder's private headers, which only the folder's own sources include.
PRIVATE = ("_p.h", "_detail.h")


def read_layers(program):
    """The folders in order, lowest first, as (name, path) pairs."""
    layers = []
    problems = []
    path = os.path.join(program, "LAYERS.txt")
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.partition("#")[0].split()
            if not words:
                continue
            if len(words) > 2 or any(name == words[0] for name, _ in layers):
                problems.append(f"{path}:{number}: '{line.strip()}' is not one new folder")
                continue
            layers.append((words[0], os.path.normpath(os.path.join(program, words[-1]))))
    return layers, problems


def sources(folder):
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED)
        for name in sorted(files):
            if name.endswith(SOURCE):
                yield os.path.join(root, name)


def includes(program, layers):
    """Every include of a folder of the order, and of another folder's private header: (file, included
    text, from folder, to folder)."""
    folder_of_path = {path: name for name, path in layers}
    names = {name for name, _ in layers}
    for name, folder in layers:
        if not os.path.isdir(folder):
            continue  # a place kept for a folder still to come
        for path in sources(folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if included.startswith("."):
                    target = os.path.normpath(os.path.join(os.path.dirname(path), included))
                    to = next((n for p, n in folder_of_path.items()
                               if target.startswith(p + os.sep)), None)
                else:
                    head = included.split("/")[0]
                    named = "/" in included and (head in names or included.endswith(PRIVATE))
                    to = head if named else None
                if to is not None:
                    yield os.path.relpath(path, program), included, name, to


def read_allowed(path):
    allowed = collections.Counter()
    if path and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                text = line.partition("#")[0].strip()
                if text:
                    source, _, included = text.partition("->")
                    allowed[(source.strip(), included.strip())] += 1
    return allowed


def upward(program, layers):
    rank = {name: i for i, (name, _) in enumerate(layers)}
    found = []
    private = []
    for source, included, frm, to in includes(program, layers):
        if to == frm:
            continue
        if to in rank and rank[to] > rank[frm]:
            found.append((source, included, frm, to))
        elif included.endswith(PRIVATE):
            private.append((source, included))
    return found, private


def main(argv):
    table = "--table" in argv
    argv = [a for a in argv if a != "--table"]
    if len(argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(argv[1])
    layers, problems = read_layers(program)
    listed = {path for _, path in layers}
    for entry in sorted(os.listdir(program)):
        path = os.path.normpath(os.path.join(program, entry))
        if os.path.isdir(path) and entry not in SKIPPED and not entry.startswith(".") and path not in listed:
            problems.append(f"folder {entry}/ has no place in LAYERS.txt")
    found, private = upward(program, layers)

    if table:
        pairs = collections.Counter((frm, to) for _, _, frm, to in found)
        for (frm, to), count in sorted(pairs.items()):
            print(f"{frm:>18} -> {to:<18} {count}")
        print(f"{sum(pairs.values())} upward includes in {len(pairs)} folder pairs")
        return 0

    allowed = read_allowed(argv[2] if len(argv) > 2 else None)
    seen = collections.Counter((source, included) for source, included, _, _ in found)
    for source, included, frm, to in found:
        if (source, included) not in allowed:
            problems.append(f"{source}: includes \"{included}\", but {to}/ stands above {frm}/ in LAYERS.txt; "
                            f"ask through an interface {frm}/ owns, or move the piece down")
    for key in sorted(set(allowed) - set(seen)):
        problems.append(f"{key[0]} -> {key[1]} no longer occurs: take it out of the allow-list")
    for source, included in private:
        problems.append(f"{source}: includes \"{included}\", a private header of another folder")

    print(f"{len(layers)} folders in order, {len(found)} upward includes "
          f"({sum(min(n, allowed[k]) for k, n in seen.items())} on the allow-list)")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
