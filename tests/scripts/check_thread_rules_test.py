#!/usr/bin/env python3
"""scripts/check_thread_rules.py on planted trees: a header of any product
folder that states a thread rule, in any of the wordings the tree uses, fails
the check until the header or one of its sources asserts that thread with an
assert that compiles and checks it; the repository itself passes."""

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
# Names a thread in its text, but checks none.
OTHER_ASSERT = '    VELTRA_ASSERT(n > 0, "the thread is named");\n'
MAIN_ASSERT = '    VELTRA_ASSERT(KSystem::isMainThread(), "a planted class is used on the main thread only");\n'
WINDOW_ASSERT = '    VELTRA_ASSERT(isWindowThread(), "a planted window is called on its thread only");\n'


def with_source(header, assertion):
    """A planted header with a source beside it that makes the given assert."""
    return {
        "game/planted/Planted.h": header,
        "game/planted/Planted.cpp": "void f()\n{\n" + assertion + "}\n",
    }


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
            (
                "a thread named in passing is no rule",
                {
                    "game/planted/Planted.h": "// Reads on the calling\n// thread, or on a loader thread; no state.\n"
                    "// Update thread or a loader thread.\nclass Planted {};\n"
                },
                [],
            ),
            ("outside the product folders", {"bench/planted/Planted.h": RULE_HEADER}, []),
        ]
        for what, files, failing in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.plant(files)
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], failing, errors)

    def test_every_product_folder_is_read(self):
        for folder in ("engine", "platform", "sources", "registration", "services", "game", "tools", "app"):
            with self.subTest(folder):
                self.tearDown()
                self.setUp()
                header = folder + "/planted/Planted.h"
                self.plant({header: RULE_HEADER, folder + "/planted/Planted.cpp": "void f() {}\n"})
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], [header], errors)

    def test_every_wording_of_the_tree_needs_an_assert_of_its_thread(self):
        # (wording, the assert that holds it)
        wordings = [
            ("// A planted class. Update thread only.\n", UPDATE_ASSERT),
            ("// Main thread, before the services run.\n", MAIN_ASSERT),
            ("// A planted class.\n// Main thread; read anywhere on it.\n", MAIN_ASSERT),
            ("// A planted class.\n//\n// The update thread (the planted events: any thread).\n", UPDATE_ASSERT),
            ("// One thread: the screens' update and input handling.\n", UPDATE_ASSERT),
            ("// Registration at start-up; both operations belong to the update\n// thread.\n", UPDATE_ASSERT),
            ("// It has no lock: it belongs to one thread (the main thread).\n", MAIN_ASSERT),
            ("// The pumping thread only.\n", MAIN_ASSERT),
            ("// The thread that runs the game logic, as the manager.\n", MAIN_ASSERT),
            ("// Threads: every operation belongs to the thread that runs the game logic.\n", UPDATE_ASSERT),
            ("// Installed at start-up. The logic thread, where the game reads it.\n", UPDATE_ASSERT),
            ("/* A planted class.\n * Update thread only.\n */\n", UPDATE_ASSERT),
            ("/* Main thread only. */\n", MAIN_ASSERT),
            ("// A planted class. Call it only from the update thread.\n", UPDATE_ASSERT),
            ("// Must be called on the thread that runs the game logic.\n", MAIN_ASSERT),
            ("// Reads the board and must be called on the thread that runs the game\n// logic.\n", UPDATE_ASSERT),
            ("// Call only on the main thread.\n", MAIN_ASSERT),
            ("// Not thread-safe: use it from the main thread.\n", MAIN_ASSERT),
            ("// Call on the main thread before the workers start.\n", MAIN_ASSERT),
            ("// Threads: records arrive on a worker; the constructor and Save\n// run on the main thread.\n", MAIN_ASSERT),
            ("// Threads: open and close belong to the logic thread.\n", MAIN_ASSERT),
            ("// Should be used only by the update thread.\n", UPDATE_ASSERT),
            ("// Main (update) thread only.\n", MAIN_ASSERT),
            ("// Main thread: hands the result back.\n", MAIN_ASSERT),
            ("// Fills the table; changed only in the main thread.\n", MAIN_ASSERT),
            ("// Plain globals without a lock, meant for the logic thread.\n", MAIN_ASSERT),
            ("// The hooks are plain pointers: set them from the update thread.\n", UPDATE_ASSERT),
            ("// Posts first, since the observable is used on the main thread alone.\n", MAIN_ASSERT),
            ("// The clipboard is the main thread's: other threads queue for it.\n", MAIN_ASSERT),
            ("// The update thread owns every tree; nothing is locked.\n", UPDATE_ASSERT),
            ("// Every operation must be called on the window's thread only.\n", WINDOW_ASSERT),
            (
                "// Every operation must be called on the window's thread only.\n",
                '    VELTRA_ASSERT(onDeviceThread(), "made the window");\n',
            ),
        ]
        for wording, holds in wordings:
            header = "#pragma once\n\n" + wording + "class Planted {};\n"
            for what, assertion, failing in [
                ("no assert", "", ["game/planted/Planted.h"]),
                ("an assert of something else", OTHER_ASSERT, ["game/planted/Planted.h"]),
                ("its thread asserted", holds, []),
            ]:
                with self.subTest(wording=wording, case=what):
                    self.tearDown()
                    self.setUp()
                    self.plant(with_source(header, assertion))
                    errors = check_thread_rules.check(self.root)
                    self.assertEqual([e.split(":", 1)[0] for e in errors], failing, errors)

    def test_an_assert_of_another_thread_does_not_hold_a_rule(self):
        cases = [
            # (what, header, the assert made)
            ("update rule, main-thread assert", "// Update thread only.\n", MAIN_ASSERT),
            ("main rule, update-thread assert", "// Main thread only.\n", UPDATE_ASSERT),
            ("update rule in a block comment, main-thread assert", "/*\n * Update thread only.\n */\n", MAIN_ASSERT),
            (
                "two threads named, one asserted",
                "// Update thread only (the records: main thread only).\n",
                UPDATE_ASSERT,
            ),
            ("a thread no assert checks", "// Loader thread only.\n", UPDATE_ASSERT + MAIN_ASSERT),
            ("a thread named with 's", "// Used on the library's thread only.\n", UPDATE_ASSERT + MAIN_ASSERT),
            (
                "update rule, device-thread assert",
                "// Update thread only.\n",
                '    VELTRA_ASSERT(onDeviceThread(), "made the window");\n',
            ),
            ("window rule, main-thread assert", "// Call it only on the window's thread.\n", MAIN_ASSERT),
        ]
        for what, header, assertion in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.plant(with_source(header + "class Planted {};\n", assertion))
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], ["game/planted/Planted.h"], errors)

    def test_an_assert_that_checks_nothing_does_not_hold_a_rule(self):
        main_rule = "// Main thread only.\nclass Planted {};\n"
        hollow = [
            # (what, the source's text)
            ("negated", 'void f()\n{\n    VELTRA_ASSERT(!KSystem::isMainThread(), "off the main thread");\n}\n'),
            ("negated in parentheses", 'void f()\n{\n    VELTRA_ASSERT((!KSystem::isMainThread()), "x");\n}\n'),
            ("compared with false", 'void f()\n{\n    VELTRA_ASSERT(KSystem::isMainThread() == false, "x");\n}\n'),
            ("or true", 'void f()\n{\n    VELTRA_ASSERT(KSystem::isMainThread() || true, "x");\n}\n'),
            ("or another condition", 'void f(bool b)\n{\n    VELTRA_ASSERT(b || KSystem::isMainThread(), "x");\n}\n'),
            ("in a // comment", "void f()\n{\n    // " + MAIN_ASSERT.strip() + "\n}\n"),
            ("in a /* */ comment", "void f()\n{\n    /*\n" + MAIN_ASSERT + "    */\n}\n"),
            ("under #if 0", "void f()\n{\n#if 0\n" + MAIN_ASSERT + "#endif\n}\n"),
            ("under a nested #if inside #if 0", "#if 0\n#ifdef X\n#endif\n" + MAIN_ASSERT + "#endif\n"),
            ("in the #if 0 branch of an #else", "#if 0\n" + MAIN_ASSERT + "#else\nvoid f() {}\n#endif\n"),
            ("in a string", 'const char* text = "VELTRA_ASSERT(KSystem::isMainThread(), x)";\n'),
            ("the check not called", 'void f()\n{\n    VELTRA_ASSERT(&KSystem::isMainThread != nullptr, "x");\n}\n'),
            ("another thread's check", "void f()\n{\n" + UPDATE_ASSERT + "}\n"),
        ]
        holding = [
            ("a bare call", "void f()\n{\n" + MAIN_ASSERT + "}\n"),
            ("joined with &&", 'void f(int n)\n{\n    VELTRA_ASSERT(n > 0 && KSystem::isMainThread(), "x");\n}\n'),
            ("in parentheses", 'void f()\n{\n    VELTRA_ASSERT((KSystem::isMainThread()), "x");\n}\n'),
            ("in the #else of #if 0", "#if 0\nvoid g() {}\n#else\n" + MAIN_ASSERT + "#endif\n"),
            ("after a block that #if 0 closed", "#if 0\nvoid g() {}\n#endif\n" + MAIN_ASSERT),
            ("the render back end's check", '    VELTRA_ASSERT(onDeviceThread(), "made the window");\n'),
            ("the OpenGL context's check", '    VELTRA_ASSERT(KGLContext::isCurrentOnThisThread(), "x");\n'),
            ("through a pointer", '    VELTRA_ASSERT(m_renderer->onDeviceThread(), "x");\n'),
        ]
        cases = [(what, text, ["game/planted/Planted.h"]) for what, text in hollow]
        cases += [(what, text, []) for what, text in holding]
        for what, source, failing in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                self.plant({"game/planted/Planted.h": main_rule, "game/planted/Planted.cpp": source})
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], failing, errors)

    def test_words_that_give_nothing_to_one_thread_are_no_rule(self):
        for text in [
            "// Any thread.\n",
            "// Call it from the calling thread.\n",
            "// The logic may run on the game thread, where a box must not open.\n",
            "// Decoders run on the feeder thread or inside a call here.\n",
            '// The headers say "update thread only".\n',
            "// Reads on the calling\n// thread, or on a loader thread; no state.\n",
            "// Runs on the pumping thread after Execute.\n",
            "// One thread at a time; the caller's lock.\n",
            "// Set by the decode thread once the sound is all queued.\n",
        ]:
            with self.subTest(text):
                self.tearDown()
                self.setUp()
                self.plant({"game/planted/Planted.h": text + "class Planted {};\n"})
                self.assertEqual(check_thread_rules.check(self.root), [])

    def test_an_interface_rule_is_held_by_the_implementations_it_names(self):
        interface = (
            "// Who implements it: PlantedImpl, on this platform.\n"
            "// Threads: every operation belongs to the thread that runs the game logic.\n"
            "class Planted {};\n"
        )
        cases = [
            # (what, files, failing headers)
            (
                "asserted by the named implementation",
                {"game/planted/PlantedImpl.cpp": "void f()\n{\n" + MAIN_ASSERT + "}\n"},
                [],
            ),
            (
                "asserted by the named implementation in a folder below",
                {
                    "game/planted/gl/PlantedImpl.h": "class PlantedImpl {};\n",
                    "game/planted/gl/PlantedImpl.cpp": "void f()\n{\n" + MAIN_ASSERT + "}\n",
                },
                [],
            ),
            (
                "asserted by a class the sentence does not name",
                {
                    "game/planted/Other.h": "class Other {};\n",
                    "game/planted/Other.cpp": "void f()\n{\n" + MAIN_ASSERT + "}\n",
                },
                ["game/planted/Planted.h"],
            ),
        ]
        for what, files, failing in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                implementation = {"game/planted/PlantedImpl.h": "class PlantedImpl {};\n"}
                self.plant({"game/planted/Planted.h": interface, **implementation, **files})
                errors = check_thread_rules.check(self.root)
                self.assertEqual([e.split(":", 1)[0] for e in errors], failing, errors)

    def test_the_command_fails_naming_the_planted_header(self):
        self.plant({"game/planted/Planted.h": RULE_HEADER, "game/planted/Planted.cpp": "void f() {}\n"})
        run = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn('game/planted/Planted.h: states "Update thread only"', run.stderr)

    def test_the_command_prints_how_many_rules_it_read(self):
        self.plant(
            {
                "game/planted/Planted.h": RULE_HEADER,
                "game/planted/Planted.cpp": "void f()\n{\n" + UPDATE_ASSERT + "}\n",
                "engine/planted/Other.h": "// Main thread only. Update thread only.\nclass Other {};\n",
                "engine/planted/Other.cpp": "void f()\n{\n" + UPDATE_ASSERT + MAIN_ASSERT + "}\n",
            }
        )
        run = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("check_thread_rules: 3 thread rule(s) read", run.stdout)

    def test_the_repository_passes(self):
        run = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(run.stdout, r"check_thread_rules: \d+ thread rule\(s\) read")


if __name__ == "__main__":
    unittest.main()
