#!/usr/bin/env python3
"""scripts/check_thread_rules.py on planted trees: a header that states a
thread rule fails the check until the header or one of its sources asserts a
thread; the repository itself passes."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check_thread_rules.py")
sys.dont_write_bytecode = True  # no cache folder beside the script
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import check_thread_rules  # noqa: E402

RULE_HEADER = "#pragma once\n\n// A planted class.\n// Update thread only.\n\nclass Planted {};\n"
UPDATE_ASSERT = '    VELTRA_ASSERT(Opal::MayTouchTrees(), "a planted class is used on the update thread only");\n'


class CheckThreadRulesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def plant(self, files):
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def test_a_stated_rule_needs_a_thread_assert_in_the_header_or_its_sources(self):
        cases = [
            # (what, files, failing headers)
            ("no source at all", {"game/planted/Planted.h": RULE_HEADER}, ["game/planted/Planted.h"]),
            (
                "a source without an assert",
                {"services/planted/Planted.h": RULE_HEADER, "services/planted/Planted.cpp": "void f() {}\n"},
                ["services/planted/Planted.h"],
            ),
            (
                "an assert of something else than a thread",
                {
                    "tools/planted/Planted.h": RULE_HEADER,
                    "tools/planted/Planted.cpp": 'void f(int n)\n{\n    VELTRA_ASSERT(n > 0, "positive");\n}\n',
                },
                ["tools/planted/Planted.h"],
            ),
            (
                "an assert in another class's source",
                {
                    "game/planted/Planted.h": RULE_HEADER,
                    "game/planted/Other.cpp": "void f()\n{\n" + UPDATE_ASSERT + "}\n",
                },
                ["game/planted/Planted.h"],
            ),
            (
                "a rule wrapped over two comment lines",
                {"game/planted/Planted.h": "// Planted. Main\n// thread only.\nclass Planted {};\n"},
                ["game/planted/Planted.h"],
            ),
            (
                "asserted in its source",
                {
                    "game/planted/Planted.h": RULE_HEADER,
                    "game/planted/Planted.cpp": "void f()\n{\n" + UPDATE_ASSERT + "}\n",
                },
                [],
            ),
            (
                "asserted in a source named after it",
                {
                    "game/planted/Planted.h": RULE_HEADER,
                    "game/planted/Planted.cpp": "void f() {}\n",
                    "game/planted/PlantedParts.cpp": "void g()\n{\n" + UPDATE_ASSERT + "}\n",
                },
                [],
            ),
            (
                "asserted in the header",
                {"game/planted/Planted.h": RULE_HEADER + "inline void f()\n{\n" + UPDATE_ASSERT + "}\n"},
                [],
            ),
            (
                "a main-thread rule asserted",
                {
                    "services/planted/Planted.h": "// Main thread only.\nclass Planted {};\n",
                    "services/planted/Planted.cpp": 'void f()\n{\n    VELTRA_ASSERT(KSystem::isMainThread(),\n'
                    '                  "a planted class is used on the main thread only");\n}\n',
                },
                [],
            ),
            ("no rule stated", {"game/planted/Planted.h": "// Any thread.\nclass Planted {};\n"}, []),
            ("outside game/, services/ and tools/", {"engine/planted/Planted.h": RULE_HEADER}, []),
        ]
        for what, files, failing in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.plant(files)
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], failing, errors)

    def test_the_command_fails_naming_the_planted_header(self):
        self.plant({"game/planted/Planted.h": RULE_HEADER, "game/planted/Planted.cpp": "void f() {}\n"})
        run = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn('game/planted/Planted.h: states "update thread only"', run.stderr)

    def test_the_repository_passes(self):
        run = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
