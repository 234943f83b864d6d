#!/usr/bin/env python3
"""scripts/check_skips.py on planted CTest results and on the results of a
small CTest project: every skip is counted, one that the list of expected
skips does not name fails the run, and unreadable input fails it cleanly."""

import io
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # no cache folder beside the script
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import check_skips  # noqa: E402

PASSED = '<testcase name="Board.Fills" status="run"><system-out>[       OK ] Board.Fills</system-out></testcase>'
GTEST_SKIPPED = (
    '<testcase name="GameWindow.StartsInFullScreen" status="notrun">'
    '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
    "<system-out>[ RUN      ] GameWindow.StartsInFullScreen\n"
    "/src/tests/KWindow_gl_test.cpp:70: Skipped\nno display: x11 not available\n\n"
    "[  SKIPPED ] GameWindow.StartsInFullScreen (0 ms)</system-out></testcase>"
)
DISABLED = '<testcase name="Old.Thing" status="disabled"><system-out>Disabled</system-out></testcase>'
NO_PROGRAM = (
    '<testcase name="Gone.Test" status="notrun"><skipped message="Unable to find executable"/>'
    "<system-out>Unable to find executable: /b/test_gone</system-out></testcase>"
)


def results(*cases):
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="9">'
    return head + "".join(cases) + "</testsuite>"


class CheckSkipsTest(unittest.TestCase):
    def test_every_skip_is_counted_and_an_unlisted_one_fails(self):
        window = "GameWindow.StartsInFullScreen  needs a display"
        cases = [
            # (what, results, expected list, lines, passes)
            ("nothing skipped", results(PASSED), "", ["Skipped: 0 (expected 0, unexpected 0)"], True),
            ("a listed skip", results(PASSED, GTEST_SKIPPED), window, ["Skipped: 1 (expected 1, unexpected 0)"], True),
            (
                "an unlisted skip, with the reason the test gave",
                results(PASSED, GTEST_SKIPPED),
                "# comment\n\nOther.Test  some reason\n",
                [
                    "Skipped: 1 (expected 0, unexpected 1)",
                    "  unexpected skip: GameWindow.StartsInFullScreen (no display: x11 not available)",
                ],
                False,
            ),
            (
                "a disabled test is a skip",
                results(DISABLED),
                "",
                ["Skipped: 1 (expected 0, unexpected 1)", "  unexpected skip: Old.Thing (disabled)"],
                False,
            ),
            (
                "a missing program is ctest's failure, not a skip",
                results(NO_PROGRAM),
                "",
                ["Skipped: 0 (expected 0, unexpected 0)"],
                True,
            ),
        ]
        for what, xml, listed, lines, passes in cases:
            with self.subTest(what):
                out, ok = check_skips.summary(check_skips.skipped_tests(xml), check_skips.expected_skips(listed))
                self.assertEqual(out[: len(lines)], lines)
                self.assertEqual(ok, passes)
                self.assertEqual(len(out), len(lines) + (0 if passes else 1))

    def test_unreadable_input_fails_with_a_line_saying_why(self):
        with tempfile.TemporaryDirectory() as folder:
            listed = os.path.join(folder, "expected.txt")
            with open(listed, "w") as f:
                f.write("")
            xml = os.path.join(folder, "results.xml")
            cases = [
                # (what, results file content or None for no file, list content, words in the line)
                ("no results", None, "", "no test results"),
                ("truncated results", results(PASSED)[:60], "", "not readable XML"),
                ("some other XML", "<html/>", "", "not <testsuite>"),
                ("a listed test without a reason", results(PASSED), "Board.Fills\n", "names Board.Fills but gives no"),
            ]
            for what, content, list_text, words in cases:
                with self.subTest(what):
                    if content is None:
                        if os.path.exists(xml):
                            os.remove(xml)
                    else:
                        with open(xml, "w") as f:
                            f.write(content)
                    with open(listed, "w") as f:
                        f.write(list_text)
                    out = io.StringIO()
                    with redirect_stdout(out):
                        status = check_skips.main(["check_skips.py", xml, listed])
                    self.assertEqual(status, 1)
                    self.assertTrue(out.getvalue().startswith("Skipped: unknown: "), out.getvalue())
                    self.assertIn(words, out.getvalue())

    def test_the_results_of_a_real_ctest_run(self):
        # A test that prints GoogleTest's skip, matched by the expression
        # gtest_discover_tests sets, as the suite's programs are.
        project = textwrap.dedent(
            r"""
            cmake_minimum_required(VERSION 3.20)
            project(skips NONE)
            enable_testing()
            add_test(NAME Plain.Passes COMMAND sh -c "echo '[       OK ] Plain.Passes'")
            add_test(NAME Window.Skips
                     COMMAND sh -c "printf 'a.cpp:3: Skipped\nno display\n[  SKIPPED ] Window.Skips\n'")
            set_tests_properties(Window.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
            """
        )
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "src")
            build = os.path.join(folder, "build")
            os.makedirs(source)
            with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
                f.write(project)
            subprocess.run(["cmake", "-S", source, "-B", build], check=True, capture_output=True)
            xml = os.path.join(build, "results.xml")
            run = subprocess.run(["ctest", "--output-junit", xml], cwd=build, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)  # ctest alone lets the skip pass
            listed = os.path.join(folder, "expected.txt")
            for what, list_text, status, line in [
                ("unlisted", "", 1, "Skipped: 1 (expected 0, unexpected 1)"),
                ("listed", "Window.Skips  no display here\n", 0, "Skipped: 1 (expected 1, unexpected 0)"),
            ]:
                with self.subTest(what):
                    with open(listed, "w") as f:
                        f.write(list_text)
                    out = io.StringIO()
                    with redirect_stdout(out):
                        self.assertEqual(check_skips.main(["check_skips.py", xml, listed]), status)
                    self.assertEqual(out.getvalue().splitlines()[0], line)
                    if status:
                        self.assertIn("unexpected skip: Window.Skips (no display)", out.getvalue())


if __name__ == "__main__":
    unittest.main()
