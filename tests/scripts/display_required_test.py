#!/usr/bin/env python3
"""A window test program whose display does not open: under the test command
(VELTRA_REQUIRE_DISPLAY=1) its tests fail, and print no skip that CTest would
count instead; elsewhere they are skipped.

Usage: display_required_test.py <window test program>"""

import os
import subprocess
import sys
import unittest

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else ""
TESTS = ["GameWindow.Opens1024x768", "GameWindow.StartsInFullScreen"]


def dead_display():
    """A display number no X server on this machine serves."""
    for number in range(9871, 9971):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return f":{number}"
    raise RuntimeError("every display number from 9871 to 9970 is taken")


class DisplayRequiredTest(unittest.TestCase):
    def run_program(self, required):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VELTRA_REQUIRE_DISPLAY"):
            env.pop(name, None)
        env["DISPLAY"] = dead_display()
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0"
        if required:
            env["VELTRA_REQUIRE_DISPLAY"] = "1"
        return subprocess.run(
            [PROGRAM, "--gtest_filter=" + ":".join(TESTS)], env=env, capture_output=True, text=True, timeout=300
        )

    def test_a_display_that_does_not_open_fails_the_tests_only_when_one_is_required(self):
        self.assertTrue(os.access(PROGRAM, os.X_OK), f"no window test program at '{PROGRAM}'")
        for required in (True, False):
            with self.subTest(required=required):
                run = self.run_program(required)
                out = run.stdout
                for test in TESTS:
                    if required:
                        self.assertIn(f"[  FAILED  ] {test}", out)
                    else:
                        self.assertIn(f"[  SKIPPED ] {test}", out)
                if required:
                    self.assertNotEqual(run.returncode, 0, out)
                    self.assertNotIn("[  SKIPPED ]", out)
                    self.assertIn("the display did not open, and this run requires one", out)
                else:
                    self.assertEqual(run.returncode, 0, out + run.stderr)
                    self.assertNotIn("FAILED", out)


if __name__ == "__main__":
    unittest.main()
