#!/usr/bin/env python3
"""scripts/check_strict_builds.py on planted build commands: a product source
that no command compiles, or one compiled without -Wall, -Wextra or -Werror,
or with a flag that takes them back, is reported; the tests', benchmarks' and fuzz targets' own files are not the
product."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # no cache folder beside the script
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import check_strict_builds  # noqa: E402

STRICT = "/usr/bin/ccache /usr/bin/clang++ -I/repo -O2 -Wall -Wextra -Werror -o x.o -c /repo/{}"


class CheckStrictBuildsTest(unittest.TestCase):
    def test_every_product_source_is_compiled_with_warnings_as_errors(self):
        sources = ["app/main.cpp", "game/a/A.cpp", "engine/b/b.c"]
        cases = [
            # (what, commands, errors)
            ("all strict", [STRICT.format(s) for s in sources] + ["/usr/bin/ar qc liba.a x.o"], []),
            (
                "one never compiled",
                [STRICT.format(s) for s in sources[1:]],
                ["app/main.cpp: never compiled"],
            ),
            (
                "one without -Werror",
                [STRICT.format(s) for s in sources[:2]] + [STRICT.format(sources[2]).replace(" -Werror", "")],
                ["engine/b/b.c: compiled without -Werror"],
            ),
            (
                "one strict and once more without warnings",
                [STRICT.format(s) for s in sources]
                + ["/usr/bin/clang++ -I/repo -O2 -o y.o -c /repo/game/a/A.cpp"],
                ["game/a/A.cpp: compiled without -Wall -Wextra -Werror"],
            ),
        ]
        # A strict command that also carries a lenient flag, anywhere on it.
        for flag in ("-Wno-error", "-Wno-error=unused-variable", "-w", "-fpermissive"):
            for where, command in (
                ("after", STRICT.format(sources[1]).replace(" -Werror", " -Werror " + flag)),
                ("before", STRICT.format(sources[1]).replace(" -Wall", f" {flag} -Wall")),
            ):
                cases.append(
                    (
                        f"{flag} {where} -Werror",
                        [STRICT.format(s) for s in sources if s != sources[1]] + [command],
                        [f"game/a/A.cpp: compiled with {flag}"],
                    )
                )
        # Switching one warning off is not lenient: what is left still stops the build.
        cases.append(
            (
                "one warning switched off",
                [STRICT.format(s).replace(" -Werror", " -Werror -Wno-unused-parameter") for s in sources],
                [],
            )
        )
        for what, commands, errors in cases:
            with self.subTest(what):
                self.assertEqual(check_strict_builds.problems(sources, commands, "/repo"), errors)

    def test_the_product_leaves_out_tests_benchmarks_and_fuzz_targets(self):
        sources = check_strict_builds.product_sources(ROOT)
        self.assertIn("app/main.cpp", sources)
        self.assertFalse([s for s in sources if s.startswith(("tests/", "bench/", "fuzz/"))])


if __name__ == "__main__":
    unittest.main()
