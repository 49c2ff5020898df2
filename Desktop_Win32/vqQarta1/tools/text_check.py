#!/usr/bin/env python3
"""Every text the program shows from its resources and its default repository is Italian.

    text_check.py <source root> <allow list>

Reads the texts of the resource files (string tables, menus, dialogs: *.rc outside tests) and of the
repository sources (repository/**/*.qvrs: page captions, column headers, presets, settings, the values
of items, default names and message texts in scripts; the templates' scripts, repository/**/*.bas), and
fails on
- a text with a word of ENGLISH (common English words that are not Italian), unless the allow list
  holds it: the English texts the program keeps as they were given, each with where it was given;
- an accent written as an apostrophe ("puo'", "e'", "perche'") in a text the allow list does not hold;
  the help pages (repository/help/*.html) and the string literals of the program's sources (outside
  their tests; those with an English word are developers' messages) are read for this too;
- a menu path in the help ("<b>File &gt; Salva</b>") that the program's menus do not have;
- an allow list entry that no text uses any more, or one without the place that gives it.

Allow list lines: "text"  # <where the text is given>   (the text with the escapes of the sources:
\\n, \\t, \\")
"""
import os
import re
import sys

# Common English words that no Italian text uses; words Italian shares or has borrowed (file, menu,
# data, note, fine, box, standard, report, link, default, password, database, script) are not here.
ENGLISH = set("""
about above abort account activities activity add added adds after again all along already always
an and any apply are as ask at attach auto-hide available back background be been before begin below
between blue border bottom browse build but button by calendar calendars can cancel capacity caption
case change changed changes chars chart charts check choose clear clipboard close code colour color
column columns compare complete context continuous copy cost costs create created credits current
custom cut day days delete description details dialog directory disable document does done down
drag driver's duration each edit empty enable enabled end enter error errors every exit expand export folding
failed false field fields find finish first folder font for found from get go green grid grouped
has have help hidden hide histogram histograms hour hours how ignore import insert is it item items
its keep kind kinds label labels lag last latest left length level levels line lines links list load
loaded location locations look magnifier make mark match me missing mode modify modules more move
name names new next none not notes number of off old on only open options or order other output
over overview page pages paste per-hour personalize predecessor predecessors preview print printing
procedure progress project projects properties property range ready red redo release remind remove
rename repositories repository reset resource resources retry right road row rows run save saved search
see select selected set-up settings shift show site six-day size sort start step steps stop
successor switch table template templates text than that the their then there this thousands time
title to today tool toolbar top type types undo unit untitled up update updates use used user uses using
value values version view visible visits was week when where which whole width will window windows
with without word workday working year yes you your
""".split())

STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
WORD = re.compile(r"[^\W\d_]+(?:-[^\W\d_]+)*")
# A vowel and an apostrophe where no word follows: an accent written the typewriter's way; an elision
# ("dell'attività") has its word right after.
APOSTROPHE_ACCENT = re.compile(r"[A-Za-z]*[aeiouAEIOU]'(?![A-Za-z])")


def decode(raw):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), raw)


def shown_words(text):
    """The words a text shows: mnemonics' '&' and a menu item's key (after a tab) left out."""
    shown = text.split("\t")[0].replace("&", "")
    words = []
    for w in WORD.findall(shown):
        words.append(w.lower())
        if "-" in w:
            words.extend(w.lower().split("-"))
    return words


# A file's name, an address or a number is shown as it is.
NOT_WORDS = re.compile(r"^\s*(?:[\w./-]+\.[A-Za-z]{2,4}|https?://\S+|[\d\s.,:;%+-]*)\s*$")


def english_words(text):
    if NOT_WORDS.match(text):
        return []
    return sorted({w for w in shown_words(text) if w in ENGLISH})


def accents(text):
    marks = []
    for m in APOSTROPHE_ACCENT.finditer(text):
        at = m.start()
        # A word in quotes ('to') is no accent.
        if at > 0 and text[at - 1] == "'" and (at < 2 or not text[at - 2].isalpha()):
            continue
        marks.append(m.group(0))
    return marks


def rc_texts(path, lines):
    """The shown texts of a resource file: (line, text)."""
    texts = []
    block = None
    for no, line in enumerate(lines, 1):
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        head = s.split()[0]
        if head in ("STRINGTABLE", "MENU", "DIALOG", "ACCELERATORS", "TOOLBAR"):
            block = head
        if head in ("BITMAP", "CURSOR", "ICON") or block in ("ACCELERATORS", "TOOLBAR"):
            continue
        found = [decode(m) for m in STRING.findall(s)]
        if head == "CONTROL":
            found = found[:1]  # the class name follows the text
        texts.extend((no, t) for t in found)
    return texts


# Values of repository items that the program shows; other properties hold names it looks things up
# by, expressions or settings. Item types whose Name is such a name are listed apart.
QVRS_SHOWN_PROPERTIES = {"Caption", "Title", "Name", "Text", "Value", "Label", "Message", "Prompt", "Hint",
                         "Tooltip", "Description", "Header"}
QVRS_NAMED_BY_NAME = {"GridColumn", "s_PageInstance", "s_Module", "SensorTemplate", "TemplateField", "s_Report"}
QVRS_SCRIPT_PROPERTIES = {"Expression", "PreCondition", "Source", "ExpressionDest", "Script", "Condition"}
# In scripts: message boxes, prompts, tray notes, hints, lessons and the names and texts a script gives
# new items ("element.Name = ""X""", "o.Value = ""X""").
SCRIPT_TEXT = re.compile(
    r'\b(?:MsgBox|InputBox|AddTrayMessage|ShowHint|PushButton|RunLesson|MessageBox)\s*\(?[^"\n]*?"((?:[^"]|"")*)"'
    r'|\.(?:Name|Value|Text|Caption)\s*=\s*"((?:[^"]|"")*)"')
# A report definition's title and column captions.
REPORT_TEXT = re.compile(r'^\s*(?:title|column)\s+"((?:[^"\\]|\\.)*)"', re.MULTILINE)


def script_texts(script):
    texts = []
    # A script inside a script's text has its quotes doubled.
    for text in (script, script.replace('""', '"')):
        for m in SCRIPT_TEXT.finditer(text):
            t = m.group(1) if m.group(1) is not None else m.group(2)
            if t and t.replace('""', '"') not in texts:
                texts.append(t.replace('""', '"'))
    return texts


def qvrs_texts(path, lines):
    """The shown texts of a repository source: (line, text)."""
    texts = []
    item_type = None
    for no, line in enumerate(lines, 1):
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        words = s.split()
        if words[0] in ("item", "type"):
            item_type = words[1] if words[0] == "item" else None
        elif words[0] == "end":
            continue
        found = [decode(m) for m in STRING.findall(s)]
        if not found:
            continue
        prop = re.match(r"^(\w+)\s*=", s)
        if prop and item_type:
            name = prop.group(1)
            if name in QVRS_SCRIPT_PROPERTIES:
                texts.extend((no, t) for f in found for t in script_texts(f))
            elif name == "Definition":
                texts.extend((no, decode(t)) for f in found for t in REPORT_TEXT.findall(f))
            elif name in QVRS_SHOWN_PROPERTIES and not (name == "Name" and item_type in QVRS_NAMED_BY_NAME):
                texts.append((no, found[0]))
            continue
        # Presentations: page captions, column headers, presets, text settings; dialogs: a control's
        # caption, right after its id (a dialog's own name is how scripts and pages name it).
        if re.match(r'^(page\s+"|column\s+\d+\s+"|preset\s+"|setting\s+\d+\s*=\s*")', s) and \
                not found[0].startswith("_pp"):
            texts.append((no, found[0]))
        elif re.match(r'^control\s+\w+\s+\d+\s+"', s):
            texts.append((no, found[0]))
    return texts


CODE_STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def code_texts(path, lines):
    """The string literals of a source file outside comments: (line, text)."""
    texts = []
    for no, line in enumerate(lines, 1):
        if line.strip().startswith("//"):
            continue
        texts.extend((no, decode(m)) for m in CODE_STRING.findall(line.split(" // ")[0]))
    return texts


def menu_paths(lines):
    """The paths of a resource file's menus, as they read: ("File", "Salva con nome"), ..."""
    paths = set()
    stack = []
    depth = 0
    in_menu = False
    pending = None
    for line in lines:
        s = line.strip()
        if not s or s.startswith("#"):
            continue
        head = s.split()[0]
        if head in ("STRINGTABLE", "MENU", "DIALOG", "ACCELERATORS", "TOOLBAR"):
            in_menu = head == "MENU"
            stack, depth = [], 0
            continue
        if not in_menu:
            continue
        if s == "{":
            depth += 1
            if pending is not None:
                stack.append(pending)
                pending = None
            continue
        if s == "}":
            depth -= 1
            if len(stack) > max(depth - 1, 0):
                stack.pop()
            continue
        found = [menu_words(decode(m)) for m in STRING.findall(s)]
        if head == "POPUP" and found:
            pending = found[0]
            paths.add(tuple(stack + [found[0]]))
        elif head == "MENUITEM" and found:
            paths.add(tuple(stack + [found[0]]))
    return paths


def menu_words(text):
    """A menu entry as a help page names it: without its mnemonic, its key and a closing ellipsis."""
    return text.split("\t")[0].replace("&", "").strip().rstrip(".").strip()


HELP_MENU_PATH = re.compile(r"<b>([^<>]*?&gt;[^<>]*)</b>")


def help_menu_paths(lines):
    """The menu paths a help page names ("<b>File &gt; Salva</b>"): (line, path)."""
    out = []
    page = "\n".join(lines)
    for m in HELP_MENU_PATH.finditer(page):
        parts = (" ".join(part.replace("&amp;", "&").split()) for part in m.group(1).split("&gt;"))
        out.append((page.count("\n", 0, m.start()) + 1, tuple(menu_words(part) for part in parts)))
    return out


def help_texts(lines):
    texts = []
    for no, line in enumerate(lines, 1):
        text = re.sub(r"<[^>]*>", " ", line)
        if text.strip():
            texts.append((no, text))
    return texts


# The folders whose sources hold the program's own texts (messages, titles); their tests are left out.
CODE_FOLDERS = {"Desktop_Win32", "platform", "VorelGantt", "Graphics"}


def source_files(root):
    skip = {".git", "tests", "build", "build-check", "fuzz", "bench"}
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in skip and not d.startswith("build"))
        for f in sorted(files):
            yield os.path.join(folder, f)


def read_allow(path):
    allow = {}
    problems = []
    with open(path, encoding="utf-8") as f:
        for no, line in enumerate(f, 1):
            s = line.strip()
            if not s or s.startswith("#"):
                continue
            m = re.match(r'^"((?:[^"\\]|\\.)*)"\s+#\s*(\S.*)$', s)
            if not m:
                problems.append(f'{path}:{no}: allow list lines are "text"  # <where it is given>: {s}')
                continue
            allow[decode(m.group(1))] = (no, m.group(2))
    return allow, problems


def collect(root):
    """(file, line, text, kind) of every shown text; kind 'text', 'help' (accents only) or 'code' (a
    string literal of the program's sources: accents only, in those with no English word)."""
    out = []
    for path in source_files(root):
        rel = os.path.relpath(path, root)
        if path.endswith(".rc"):
            kind, reader = "text", rc_texts
        elif path.endswith(".qvrs") and rel.startswith("repository" + os.sep):
            kind, reader = "text", qvrs_texts
        elif path.endswith(".html") and rel.startswith(os.path.join("repository", "help")):
            kind, reader = "help", lambda p, ls: help_texts(ls)
        elif path.endswith(".bas") and rel.startswith("repository" + os.sep):
            kind, reader = "text", lambda p, ls: [(no, t) for no, line in enumerate(ls, 1)
                                                  if not line.strip().startswith("'") for t in script_texts(line)]
        elif path.endswith((".cpp", ".h")) and rel.split(os.sep)[0] in CODE_FOLDERS:
            kind, reader = "code", code_texts
        else:
            continue
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for no, text in reader(path, lines):
            out.append((rel, no, text, kind))
    return out


def check(root, allow_path):
    allow, problems = read_allow(allow_path)
    used = set()
    for rel, no, text, kind in collect(root):
        if text in allow:
            used.add(text)
            continue
        shown = text.replace("\n", "\\n").replace("\t", "\\t")
        if kind == "text":
            words = english_words(text)
            if words:
                problems.append(f'{rel}:{no}: English ({", ".join(words)}): "{shown}"')
        marks = accents(text) if kind != "code" or not english_words(text) else []
        if marks:
            problems.append(f'{rel}:{no}: accent written as an apostrophe ({", ".join(marks)}): "{shown.strip()}"')
    problems.extend(check_help_menus(root))
    for text, (no, _) in sorted(allow.items(), key=lambda kv: kv[1][0]):
        if text not in used:
            problems.append(f'{allow_path}:{no}: no text uses this entry any more: "{text}"')
    return problems


def check_help_menus(root):
    """Every path of the program's menus that the help names is in the menus as the program shows them;
    a path that starts elsewhere (an item's operations) is the repository's to give."""
    menus = set()
    helps = []
    for path in source_files(root):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8", errors="replace") as f:
            if path.endswith(".rc"):
                menus |= menu_paths(f.read().split("\n"))
            elif path.endswith(".html") and rel.startswith(os.path.join("repository", "help")):
                helps.append((rel, f.read().split("\n")))
    tops = {p[0] for p in menus if len(p) == 1}
    problems = []
    for rel, lines in helps:
        for no, wanted in help_menu_paths(lines):
            if wanted[0] in tops and wanted not in menus:
                problems.append(f'{rel}:{no}: no such menu entry: {" > ".join(wanted)}')
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    problems = check(argv[1], argv[2])
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} text(s) not in Italian as the program's own")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
