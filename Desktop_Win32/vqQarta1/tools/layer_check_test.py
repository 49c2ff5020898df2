#!/usr/bin/env python3
"""Tests of layer_check.py: an include that goes up the program's order of folders fails the check.

    layer_check_test.py <program folder>
"""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402
from tree_files import write  # noqa: E402

PROGRAM = None


class Tree:
    """A program folder in a temporary directory, ordered as the real program's LAYERS.txt."""

    def __init__(self, root):
        self.root = root
        shutil.copy(os.path.join(PROGRAM, "LAYERS.txt"), os.path.join(root, "LAYERS.txt"))
        self.layers, _ = layer_check.read_layers(root)
        for _, path in self.layers:
            if path.startswith(root + os.sep):
                os.makedirs(path, exist_ok=True)

    def source(self, folder, name, *includes):
        write(os.path.join(self.root, folder, name), "".join(f'#include "{i}"\n' for i in includes))

    def check(self, allow_text=None):
        argv = ["layer_check.py", self.root]
        if allow_text is not None:
            write(os.path.join(self.root, "tools", "allow.txt"), allow_text)
            argv.append(os.path.join(self.root, "tools", "allow.txt"))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = layer_check.main(argv)
        return code, out.getvalue()


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.tree = Tree(self.tmp)
        self.lowest = self.tree.layers[0][0]
        self.top = next(name for name, path in reversed(self.tree.layers) if path.startswith(self.tmp))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def test_downward_includes_pass(self):
        self.tree.source(self.top, "a.cpp", f"{self.lowest}/a.h", f"{self.top}/b.h", "vqcore/x.h")
        self.tree.source("document", "d.cpp", "controls/c.h", "presentation/p.h")
        code, out = self.tree.check()
        self.assertEqual(code, 0, out)

    def test_an_added_upward_include_fails(self):
        # One upward include among downward ones, in each spelling; tests may go up.
        cases = ["shell/CMainFrame.h", "../shell/CMainFrame.h"]
        for included in cases:
            with self.subTest(included=included):
                self.tree.source("document", "d.cpp", "controls/c.h", included)
                self.tree.source("document", os.path.join("tests", "t.cpp"), "shell/CMainFrame.h")
                code, out = self.tree.check()
                self.assertEqual(code, 1)
                self.assertIn('document/d.cpp: includes "' + included + '"', out)
                self.assertNotIn("tests", out)

    def test_allow_list_only_shrinks(self):
        self.tree.source(self.lowest, "a.h", f"{self.top}/x.h")
        entry = f"{self.lowest}/a.h -> {self.top}/x.h\n"
        self.assertEqual(self.tree.check(entry)[0], 0)
        self.tree.source(self.lowest, "a.h")
        code, out = self.tree.check(entry)
        self.assertEqual(code, 1)
        self.assertIn("no longer occurs", out)

    def test_unplaced_folder_and_private_header_fail(self):
        self.tree.source("newcomer", "n.cpp")
        self.tree.source(self.top, "a.cpp", f"{self.lowest}/inner_p.h")
        code, out = self.tree.check()
        self.assertEqual(code, 1)
        self.assertIn("folder newcomer/ has no place in LAYERS.txt", out)
        self.assertIn("a private header of another folder", out)

    def test_a_detail_header_is_private_to_its_folder(self):
        # Another folder's detail header fails, the platform's too; the folder's own and a test's pass.
        cases = [(f"{self.lowest}/inner_detail.h", 1), ("win32/gdi_detail.h", 1), (f"{self.top}/own_detail.h", 0)]
        for included, code in cases:
            with self.subTest(included=included):
                self.tree.source(self.top, "a.cpp", included)
                self.tree.source(self.top, os.path.join("tests", "t.cpp"), "win32/gdi_detail.h")
                got, out = self.tree.check()
                self.assertEqual(got, code, out)
                if code:
                    self.assertIn(f'{self.top}/a.cpp: includes "{included}", a private header of another folder', out)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
