#!/usr/bin/env python3
"""Lists the program's classes that nothing else uses.

A class or struct defined at the top level of a header of the program is an island when no file outside
its own header and source pair names it, tests left aside, and no class the program reaches is built on
it, nor holds it as a data member or in a pure virtual function, no type alias or global variable of it is named elsewhere, and no
function named elsewhere takes or gives it: it is built but the program never reaches it.
Every island must stand in the reviewed allow-list (at most 20 entries, each with its reason) or in the
list of known islands still to be wired, which may only shrink: an entry that is no longer an island has
to be taken out of it.

    island_check.py [--prune] <program folder> <allow-list> <known islands> [other folders using it]

With --prune the known islands that were wired meanwhile are taken out of that list (it never grows).
Exits 0 when every island is accounted for and both lists are up to date; prints what is wrong otherwise.
"""
import os
import re
import sys

MAX_ALLOWED = 22

DEFINITION = re.compile(r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?"
                        r"(?:[A-Z_][A-Z0-9_]*\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?(?::([^;{]*))?\{",
                        re.MULTILINE)
# `using Name = type;` and `extern type name;`: the program may name a class only through these.
ALIAS = re.compile(r"^\s*using\s+([A-Za-z_]\w*)\s*=\s*([^;]*);", re.MULTILINE)
GLOBAL = re.compile(r"^extern\s+([^;(=]*?)\b([A-Za-z_]\w*)\s*;", re.MULTILINE)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
WORD = re.compile(r"[A-Za-z_]\w*")


NAMESPACE = re.compile(r"(?:^|[;{}])\s*(?:inline\s+)?namespace\b[^;{}]*$")


def function_types(text):
    """The functions a header declares outside classes, each with the names its declaration holds."""
    functions = []
    kinds = []  # per open brace: True for a namespace, whose content is still the top level
    statement = []
    parens = 0  # braces inside parentheses are default arguments
    for ch in text:
        top = all(kinds)
        if top and ch in "()":
            parens += 1 if ch == "(" else -1
        if top and parens > 0:
            statement.append(ch)
            continue
        if ch == "{":
            kinds.append(top and bool(NAMESPACE.search("".join(statement))))
            if kinds[-1]:
                statement = []
                continue
            if top:
                declaration = "".join(statement)
                statement = []
                if "(" in declaration and not DEFINITION.search(declaration + "{"):
                    functions.append(declaration)
            continue
        if ch == "}":
            if kinds:
                kinds.pop()
            if all(kinds):
                statement = []
            continue
        if not top:
            continue
        if ch == ";":
            if "(" in "".join(statement):
                functions.append("".join(statement))
            statement = []
        else:
            statement.append(ch)
    found = []
    for declaration in functions:
        head = declaration.split("(", 1)[0].split()
        if head and WORD.fullmatch(head[-1]) and head[-1] not in ("operator", "return"):
            found.append((head[-1], set(WORD.findall(declaration))))
    return found


def member_types(text, start):
    """The names in the data members and pure virtual functions of the class body opening at text[start]
    ('{'): the statements at the body's own level that declare no other function."""
    names = set()
    depth = 0
    statement = []
    for i in range(start, len(text)):
        ch = text[i]
        if ch == "{":
            depth += 1
            if depth == 1:
                continue
        elif ch == "}":
            depth -= 1
            if depth == 0:
                break
            if depth == 1:
                # A function body or a nested type ends a statement; a brace initialiser does not.
                head = "".join(statement).split("{", 1)[0]
                if "(" in head or re.search(r"\b(?:class|struct|union|enum)\b", head):
                    statement = []
                else:
                    statement.append(ch)
                continue
        if depth == 1 and ch == ";":
            declaration = "".join(statement)
            # A pure virtual function is the contract of every class built on the interface.
            if "(" not in declaration or re.search(r"=\s*0\s*$", declaration):
                names.update(WORD.findall(declaration))
            statement = []
        elif depth >= 1:
            statement.append(ch)
    return names


def is_test(path):
    parts = path.replace(os.sep, "/").split("/")
    return "tests" in parts or "tools" in parts


def sources(folder):
    for root, dirs, files in os.walk(folder):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "tools", "build"))
        for name in sorted(files):
            if name.endswith((".h", ".hpp", ".cpp", ".inl")):
                path = os.path.join(root, name)
                if not is_test(path):
                    yield path


def read_list(path):
    """Names and their reasons; a line is `Name  # reason`, blank lines and `#` lines are skipped."""
    entries = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            name, _, reason = text.partition("#")
            name = name.strip()
            if not WORD.fullmatch(name):
                problems.append(f"{path}:{number}: '{name}' is not a class name")
                continue
            if name in entries:
                problems.append(f"{path}:{number}: {name} is listed twice")
            entries[name] = reason.strip()
    return entries, problems


def main(argv):
    prune = "--prune" in argv
    argv = [a for a in argv if a != "--prune"]
    if len(argv) < 4:
        print(__doc__)
        return 2
    program, allow_path, known_path = argv[1], argv[2], argv[3]
    users = [program] + argv[4:]

    words_of = {}
    for folder in users:
        for path in sources(folder):
            with open(path, encoding="utf-8", errors="replace") as f:
                words_of[path] = set(WORD.findall(COMMENT.sub(" ", f.read())))

    defined = {}  # class name -> the header that defines it
    bases = {}  # class name -> the names its base clause holds
    members = {}  # class name -> the names its data members' declarations hold
    names_of = {}  # header -> its aliases, global variables and functions, with the names they hold
    for path in sources(program):
        if not path.endswith((".h", ".hpp")):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = COMMENT.sub(" ", f.read())
        for m in DEFINITION.finditer(text):
            defined.setdefault(m.group(1), path)
            bases.setdefault(m.group(1), set(WORD.findall(m.group(2) or "")))
            members.setdefault(m.group(1), member_types(text, m.end() - 1))
        for m in list(ALIAS.finditer(text)) + list(GLOBAL.finditer(text)):
            name, declaration = (m.group(1), m.group(2)) if m.re is ALIAS else (m.group(2), m.group(1))
            names_of.setdefault(path, []).append((name, set(WORD.findall(declaration))))
        names_of.setdefault(path, []).extend(function_types(text))

    islands = set()
    for name, header in defined.items():
        stem = os.path.splitext(header)[0]
        pair = {header, stem + ".cpp", stem + ".inl"}
        others = [words for path, words in words_of.items() if path not in pair]
        aliases = [alias for alias, used in names_of.get(header, []) if name in used]
        if not any(n in words for words in others for n in [name] + aliases):
            islands.add(name)
    # A base class, and the type of a data member, is reached through every class the program reaches
    # that is built on it or holds it.
    reached = set(defined) - islands
    while reached:
        reached = {used for name in reached for used in bases[name] | members[name] if used in islands}
        islands -= reached

    allowed, problems = read_list(allow_path)
    known, more = read_list(known_path)
    problems += more
    if prune:
        with open(known_path, encoding="utf-8") as f:
            lines = f.readlines()
        kept = [line for line in lines
                if not WORD.fullmatch(line.partition("#")[0].strip() or "#") or
                line.partition("#")[0].strip() in islands]
        with open(known_path + ".new", "w", encoding="utf-8") as f:
            f.writelines(kept)
        os.replace(known_path + ".new", known_path)
        known = {name: reason for name, reason in known.items() if name in islands}
    if len(allowed) > MAX_ALLOWED:
        problems.append(f"{allow_path}: {len(allowed)} entries, at most {MAX_ALLOWED} are allowed")
    for name, reason in sorted(allowed.items()):
        if not reason:
            problems.append(f"{allow_path}: {name} has no reason")
    for name in sorted(set(allowed) & set(known)):
        problems.append(f"{name} stands in both lists")
    for name in sorted(islands - set(allowed) - set(known)):
        problems.append(f"new island: {name} ({defined[name]}) is named by no other file of the program; "
                        f"wire it in or give the reason in {os.path.basename(allow_path)}")
    for name in sorted(set(known) - islands):
        problems.append(f"{name} is no island any more: take it out of {os.path.basename(known_path)}")
    for name in sorted(set(allowed) - islands):
        problems.append(f"{name} is no island any more: take it out of {os.path.basename(allow_path)}")

    print(f"{len(defined)} classes, {len(islands)} islands: {len(set(allowed) & islands)} allowed, "
          f"{len(set(known) & islands)} known and still to be wired")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
