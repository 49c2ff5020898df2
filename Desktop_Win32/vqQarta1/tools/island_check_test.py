#!/usr/bin/env python3
"""Tests of island_check.py: which ways of reaching a class count, and which leave it an island.

    island_check_test.py
"""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import island_check  # noqa: E402
from tree_files import write  # noqa: E402


def islands(files):
    """The islands the check reports for a program made of `files` (path -> text)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            write(os.path.join(root, "program", path), text)
        write(os.path.join(root, "allow.txt"), "")
        write(os.path.join(root, "known.txt"), "")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            island_check.main(["island_check.py", os.path.join(root, "program"), os.path.join(root, "allow.txt"),
                               os.path.join(root, "known.txt")])
        return {line.split(": ", 1)[1].split(" ", 1)[0] for line in out.getvalue().splitlines()
                if line.startswith("new island: ")}


# The program's window names `Frame` from a file of its own, so Frame is reached.
MAIN = {"main/app.cpp": '#include "view/frame.h"\nint main() { Frame frame; }\n'}


class Reaching(unittest.TestCase):
    def test_the_ways_a_class_is_reached(self):
        cases = [
            ("a data member of a reached class", "struct Part { int a; };\n"
             "class Frame { Part m_part; };\n", set()),
            ("a member in a container, with a default", "struct Part { int a; };\n"
             "class Frame { std::vector<Part> m_parts{}; int count() const { return 0; } };\n", set()),
            ("the contract of a reached interface", "struct Part { int a; };\n"
             "class Frame { public: virtual Part part() const = 0; };\n", set()),
            ("only in a function of a reached class", "struct Part { int a; };\n"
             "class Frame { public: void take(Part& part); };\n", {"Part"}),
            ("held by a class that is itself an island", "struct Part { int a; };\n"
             "class Holder { Part m_part; };\nclass Frame {};\n", {"Part", "Holder"}),
            ("held by a nested class, not a member", "struct Part { int a; };\n"
             "class Frame { struct Inner { Part p; }; };\n", {"Part"}),
        ]
        for name, header, expected in cases:
            with self.subTest(name):
                self.assertEqual(islands({**MAIN, "view/frame.h": header}), expected)

    def test_names_declared_beside_the_class(self):
        header = ("struct Part { int a; };\nusing Parts = std::vector<Part>;\n"
                  "struct Setting { int b; };\nextern Setting current_setting;\n"
                  "struct Request { int c; };\nint answer(const Request& r = {});\n"
                  "namespace n {\nvoid send(Request r);\n}\n")
        cases = [
            ("nothing names them", "", {"Part", "Setting", "Request"}),
            ("an alias named elsewhere", "Parts parts;\n", {"Setting", "Request"}),
            ("a global variable named elsewhere", "int x = current_setting.b;\n", {"Part", "Request"}),
            ("a function called elsewhere", "int y = answer();\n", {"Part", "Setting"}),
            ("a function of a namespace", "void f() { n::send({}); }\n", {"Part", "Setting"}),
        ]
        for name, user, expected in cases:
            with self.subTest(name):
                files = {**MAIN, "view/frame.h": "class Frame {};\n", "view/parts.h": header,
                         "main/user.cpp": '#include "view/parts.h"\n' + user}
                self.assertEqual(islands(files), expected)


if __name__ == "__main__":
    unittest.main()
