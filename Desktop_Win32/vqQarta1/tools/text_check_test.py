#!/usr/bin/env python3
"""Tests of text_check.py: on a small tree of its own, an English text, an accent written as an
apostrophe and a stale allow entry fail the check; Italian texts and the allowed English ones pass.

    text_check_test.py
"""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_check  # noqa: E402
from tree_files import write  # noqa: E402


RC = """# comment "Open the file" is no text
STRINGTABLE
{
    1 "Pronto"
    2 "Build impossible in RealTypes mode!"
}
ACCELERATORS 1
{
    "N", 0xE100, VIRTKEY, CONTROL
}
MENU 1
{
    POPUP "&File"
    {
        MENUITEM "&Apri...\\tCtrl+O", 0xE101
    }
}
DIALOG 2 0, 0, 10, 10
{
    CAPTION "Proprietà"
    CONTROL "", 1, "msctls_progress32", 0, 0, 0, 1, 1
}
"""

QVRS = """item Calendar 1
  Name = "Settimana lavorativa"
end
item GridColumn 1
  Name = "Name"
  Caption = "Nome"
  Expression = "self.Name"
end
presentation "Activities"
  preset "Standard" default active
    column 1 "Codice" width 1200 cell TEXT
  end
end
item Operation 1
  Caption = "Aggiungi attività"
  Expression = "self.Activities.CreateNewElement(\\"element.Name = \\"\\"Nuova attività\\"\\"\\")"
end
"""

ALLOW = '# given texts\n"Build impossible in RealTypes mode!"  # document/build_commands.cpp\n'


class TextCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        write(os.path.join(self.root, "prog", "prog.rc"), RC)
        write(os.path.join(self.root, "prog", "tests", "data", "test.rc"), '1 "Not shown: test data"\n')
        write(os.path.join(self.root, "repository", "Model", "10_model.qvrs"), QVRS)
        write(os.path.join(self.root, "repository", "help", "Guida.html"), "<p>La guida è qui.</p>\n<p><b>File &gt; Apri</b> apre un\nprogetto.</p>\n")
        write(os.path.join(self.root, "Desktop_Win32", "prog", "messages.cpp"),
              '// a comment may say "e\' vero"\nconst char* a = "Il modulo non è più nel progetto";\n'
              'const char* b = "\'exit while\' or \'exit do\' expected";\n')
        write(os.path.join(self.root, "Desktop_Win32", "prog", "tests", "t.cpp"), 'const char* t = "e\' vero";\n')
        write(os.path.join(self.root, "repository", "templates", "example.bas"),
              "' The example's project (a comment is no text)\nself.Name = \"Strada di esempio\"\n")
        self.allow = os.path.join(self.root, "allow.txt")
        write(self.allow, ALLOW)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = text_check.main(["text_check.py", self.root, self.allow])
        return code, out.getvalue()

    def plant(self, rel, old, new):
        path = os.path.join(self.root, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text)
        write(path, text.replace(old, new))

    def test_italian_texts_and_allowed_english_pass(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_a_planted_text_fails_with_where_it_stands(self):
        cases = [
            ("menu item", "prog/prog.rc", '"&Apri...\\tCtrl+O"', '"&Open...\\tCtrl+O"', "prog/prog.rc:15: English (open)"),
            ("dialog caption", "prog/prog.rc", '"Proprietà"', '"Properties"', "English (properties)"),
            ("column header", "repository/Model/10_model.qvrs", '"Codice"', '"Code"', "10_model.qvrs:11: English (code)"),
            ("item name", "repository/Model/10_model.qvrs", '"Settimana lavorativa"', '"Six-day week"', "English (day, six-day, week)"),
            ("default name in a script", "repository/Model/10_model.qvrs", "Nuova attività", "New activity",
             "English (activity, new)"),
            ("accent as apostrophe", "prog/prog.rc", '"Pronto"', '"Non si puo\' aprire"', "accent written as an apostrophe (puo')"),
            ("accent in the help", "repository/help/Guida.html", "è qui", "e' qui", "Guida.html:1: accent"),
            ("help naming a menu entry the menus lack", "repository/help/Guida.html", "File &gt; Apri",
             "File &gt; Apri\nprogetto", "Guida.html:2: no such menu entry: File > Apri progetto"),
            ("name a template's script gives", "repository/templates/example.bas", "Strada di esempio",
             "Example road", "example.bas:2: English (road)"),
            ("accent in a message of the sources", "Desktop_Win32/prog/messages.cpp", "è più", "e' piu'",
             "messages.cpp:2: accent written as an apostrophe (e', piu')"),
        ]
        for what, rel, old, new, said in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.plant(rel, old, new)
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(said, out)

    def test_names_expressions_and_test_data_are_not_read_as_texts(self):
        texts = [t for _, _, t, _ in text_check.collect(self.root)]
        for name in ("Name", "self.Name", "Activities", "msctls_progress32", "N", "Not shown: test data",
                     "Open the file"):
            self.assertNotIn(name, texts)
        self.assertIn("Nuova attività", texts)

    def test_the_allow_list_must_be_used_and_placed(self):
        cases = [
            ("stale entry", ALLOW + '"Nothing uses this"  # nowhere\n', "no text uses this entry any more"),
            ("entry without its place", '"Build impossible in RealTypes mode!"\n', 'allow list lines are "text"  # <where it is given>'),
        ]
        for what, allow, said in cases:
            with self.subTest(what):
                write(self.allow, allow)
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(said, out)


if __name__ == "__main__":
    unittest.main()
