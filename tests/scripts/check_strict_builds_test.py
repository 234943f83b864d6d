#!/usr/bin/env python3
"""scripts/check_strict_builds.py on planted build commands: a product source
that no command compiles, or one compiled without -Wall, -Wextra or -Werror,
or with a flag that turns warnings off or down (on the line, handed on to the
preprocessor or the compiler proper, or in a response file), is reported, and
so is a pragma in a product file that switches warnings off in the source
(or a _Pragma whose operand no one can read there), in any file the product
includes whatever its suffix; the tests', benchmarks' and fuzz targets' own
files are not the product."""

import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.dont_write_bytecode = True  # no cache folder beside the script
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import check_strict_builds  # noqa: E402

STRICT = "/usr/bin/ccache /usr/bin/clang++ -I/repo -O2 -Wall -Wextra -Werror -o x.o -c /repo/{}"
SOURCES = ["app/main.cpp", "game/a/A.cpp", "engine/b/b.c"]
PLANTED = SOURCES[1]


def with_planted(command):
    """Strict commands for every source but the planted one, which `command`
    compiles."""
    return [STRICT.format(s) for s in SOURCES if s != PLANTED] + [command]


class CheckStrictBuildsTest(unittest.TestCase):
    def test_every_product_source_is_compiled_with_warnings_as_errors(self):
        cases = [
            # (what, commands, errors)
            ("all strict", [STRICT.format(s) for s in SOURCES] + ["/usr/bin/ar qc liba.a x.o"], []),
            (
                "one never compiled",
                [STRICT.format(s) for s in SOURCES[1:]],
                ["app/main.cpp: never compiled"],
            ),
            (
                "one without -Werror",
                [STRICT.format(s) for s in SOURCES[:2]] + [STRICT.format(SOURCES[2]).replace(" -Werror", "")],
                ["engine/b/b.c: compiled without -Werror"],
            ),
            (
                "one strict and once more without warnings",
                [STRICT.format(s) for s in SOURCES] + ["/usr/bin/clang++ -I/repo -O2 -o y.o -c /repo/game/a/A.cpp"],
                ["game/a/A.cpp: compiled without -Wall -Wextra -Werror"],
            ),
        ]
        # A strict command that also carries a flag turning warnings off or
        # down, anywhere on it: (flag as written, as reported).
        for written, reported in (
            ("-w", "-w"),
            ("--no-warnings", "--no-warnings"),
            ("--no-warn", "--no-warn"),  # GCC takes the abbreviation
            ("-Wno-all", "-Wno-all"),
            ("-Wno-extra", "-Wno-extra"),
            ("-Wno-everything", "-Wno-everything"),
            ("-Wno-pedantic", "-Wno-pedantic"),
            ("-Wno-error", "-Wno-error"),
            ("-Wno-error=unused-variable", "-Wno-error=unused-variable"),
            ("-Wno-unused-parameter", "-Wno-unused-parameter"),  # one warning, not one the build allows
            ("--warn-no-all", "--warn-no-all"),
            ("-fpermissive", "-fpermissive"),
            ("-Wp,-DX,-w", "-w"),
            ("-Xpreprocessor -w", "-w"),
            ("-Xclang -Wno-everything", "-Wno-everything"),
            ("-isystem /repo/engine", "-isystem /repo/engine"),  # our headers as system headers
            ("-isystem/repo", "-isystem /repo"),
            ("-idirafter /repo/game/../game", "-idirafter /repo/game/../game"),
            ("--system-header-prefix=engine/", "--system-header-prefix=engine/"),
        ):
            for where, command in (
                ("after", STRICT.format(PLANTED).replace(" -Werror", " -Werror " + written)),
                ("before", STRICT.format(PLANTED).replace(" -Wall", f" {written} -Wall")),
            ):
                cases.append(
                    (f"{written} {where} -Werror", with_planted(command), [f"{PLANTED}: compiled with {reported}"])
                )
        # Flags that look close but turn nothing down.
        cases.append(
            (
                "more warnings and errors, a system folder outside the repository",
                [
                    STRICT.format(s).replace(" -Werror", " -Werror -Wpedantic -Werror=vla -Weverything")
                    + " -isystem /usr/include/SDL2"
                    for s in SOURCES
                ],
                [],
            )
        )
        for what, commands, errors in cases:
            with self.subTest(what):
                self.assertEqual(check_strict_builds.problems(SOURCES, commands, "/repo"), errors)

    def test_a_narrow_flag_the_build_allows_passes(self):
        command = STRICT.format(PLANTED).replace(" -Werror", " -Werror -Wno-unused-parameter")
        with mock.patch.object(check_strict_builds, "ALLOWED", ("-Wno-unused-parameter",)):
            self.assertEqual(check_strict_builds.problems(SOURCES, with_planted(command), "/repo"), [])

    def test_response_files_count_as_the_flags_they_hold(self):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "rsp"))

            def write(name, text):
                with open(os.path.join(tree, name), "w") as f:
                    f.write(text)

            write("strict.rsp", "-Wall -Wextra\n-Werror\n")
            write("quiet.rsp", "-O2 '-w'\n")
            write("outer.rsp", "-DA @rsp/inner.rsp\n")
            write("rsp/inner.rsp", "-DB @deepest.rsp\n")  # beside itself
            write("rsp/deepest.rsp", "-Wno-everything\n")
            write("loop.rsp", "@loop.rsp\n")
            write("all.rsp", "-Wall -Wextra -Werror -o x.o -c /repo/game/a/A.cpp -Wno-extra\n")
            plain = "/usr/bin/clang++ -I/repo -O2 {} -o x.o -c /repo/" + PLANTED
            depth = check_strict_builds.MAX_NESTING
            cases = [
                # (what, the planted command, errors)
                ("strict flags in a response file", plain.format("@strict.rsp"), []),
                (
                    "-w in a response file",
                    plain.format("-Wall -Wextra -Werror @quiet.rsp"),
                    [f"{PLANTED}: compiled with -w"],
                ),
                (
                    "-Wno-everything two files deep, by an absolute name",
                    plain.format(f"@strict.rsp @{tree}/outer.rsp"),
                    [f"{PLANTED}: compiled with -Wno-everything"],
                ),
                (
                    "the source and its flags all in a response file",
                    "/usr/bin/clang++ @all.rsp",
                    [f"{PLANTED}: compiled with -Wno-extra"],
                ),
                (
                    "a response file that names itself",
                    plain.format("@strict.rsp @loop.rsp"),
                    [
                        f"{PLANTED}: response file loop.rsp is nested more than {depth} deep",
                        f"{PLANTED}: never compiled",
                    ],
                ),
                (
                    "a missing response file",
                    plain.format("@strict.rsp @gone.rsp"),
                    [
                        f"{PLANTED}: response file gone.rsp cannot be read (No such file or directory)",
                        f"{PLANTED}: never compiled",
                    ],
                ),
            ]
            for what, command, errors in cases:
                with self.subTest(what):
                    commands = with_planted(command) + ["/usr/bin/clang++ @gone-link.rsp -o veltra"]
                    self.assertEqual(check_strict_builds.problems(SOURCES, commands, "/repo", tree), errors)

    def test_a_pragma_that_switches_warnings_off_in_the_source_is_reported(self):
        cases = [
            # (what, the file's text, the lines reported)
            ("GCC ignores one warning", '#pragma GCC diagnostic ignored "-Wunused-parameter"\n', [1]),
            ("GCC turns an error back into a warning", '#pragma GCC diagnostic warning "-Wshadow"\n', [1]),
            ("clang ignores a whole group", 'int x;\n#pragma clang diagnostic ignored "-Wall"\n', [2]),
            ("clang's warning", '#pragma clang diagnostic warning "-Wextra"\n', [1]),
            ("GCC's system header", "#pragma once\n#pragma GCC system_header\n", [2]),
            ("clang's system header", "#pragma clang system_header\n", [1]),
            ("spaces and tabs", '  #  pragma\tGCC  diagnostic   ignored "-Wall"\n', [1]),
            ("split over lines", '#pragma GCC \\\ndiagnostic ignored "-Wall"\n', [1]),
            ("a comment inside", '#pragma GCC /* over\nlines */ diagnostic ignored "-Wall"\nint y;\n', [1]),
            ("an operator in a macro", '#define QUIET _Pragma("GCC diagnostic ignored \\"-Wall\\"")\n', [1]),
            ("an operator with spaces", 'int z; _Pragma ( "clang system_header" )\n', [1]),
            ("after a string and a character with quotes", 'auto s = "/*"; char q = \'"\';\n'
             '#pragma GCC diagnostic ignored "-Wall"\n', [2]),
            # What saves, restores, or only mentions a pragma passes.
            ("push and pop", "#pragma GCC diagnostic push\n#pragma GCC diagnostic pop\n#pragma once\n", []),
            ("a pragma that makes a warning an error", '#pragma GCC diagnostic error "-Wshadow"\n', []),
            ("in a line comment", '// #pragma GCC diagnostic ignored "-Wall"\n', []),
            ("in a block comment", '/*\n#pragma GCC system_header\n*/\n', []),
            ("in a string", 'const char* s = "#pragma GCC system_header";\n', []),
            ("after digit separators", "int n = 1'000'000;\n// '\n", []),
            # A _Pragma whose operand is not one string literal: what it
            # holds shows only where the macro is used.
            ("a macro's parameter made a string", '#define QUIET(x) _Pragma(#x)\n'
             'QUIET(GCC diagnostic ignored "-Wall")\n', [1]),
            ("a macro for the operand", '#define OFF "GCC system_header"\n_Pragma(OFF)\n', [2]),
            ("a macro for the operator", "#define P _Pragma\nP(\"clang system_header\")\n", [1]),
            ("an operand past the directive's end", '#define P _Pragma\n("GCC diagnostic push")\n', [1]),
            ("two strings", '_Pragma("GCC diagnostic " "push")\n', [1]),
            # The operand on later lines, after spaces and comments.
            ("the parenthesis on the next line", 'int w;\n_Pragma\n("GCC diagnostic ignored \\"-Wall\\"")\n', [2]),
            ("the string on the next line", '_Pragma(\n"GCC diagnostic ignored \\"-Wall\\"")\n', [1]),
            ("comments between the tokens", '_Pragma /* a */ ( // b\n  u8"clang system_header" /* c\n */ )\n', [1]),
            ("a raw string", '_Pragma(R"x(GCC diagnostic ignored "-Wall")x")\n', [1]),
            ("a comment in the string", '_Pragma("GCC /* a */ diagnostic warning \\"-Wshadow\\"")\n', [1]),
            ("after a raw string that holds a quote", 'auto r = R"(")"; _Pragma(OFF)\n', [1]),
            ("push over lines", '_Pragma\n(\n"GCC diagnostic push")\n_Pragma(R"(GCC diagnostic pop)")\n', []),
            ("in a raw string over lines", 'auto r = R"x(\n#pragma GCC system_header\n_Pragma(OFF) )"\n)x";\n', []),
            ("an operator in a string", 'const char* s = "_Pragma(OFF)";\n', []),
            ("in names", "int my_Pragma(int); int _Pragmas;\n", []),
        ]
        with tempfile.TemporaryDirectory() as root:
            for what, text, lines in cases:
                with self.subTest(what):
                    with open(os.path.join(root, "planted.h"), "w") as f:
                        f.write(text)
                    reported = check_strict_builds.lenient_pragmas(root, ["planted.h"])
                    self.assertEqual([e.split(":")[1] for e in reported], [str(n) for n in lines], reported)
                    for e in reported:
                        self.assertTrue(e.startswith("planted.h:"), e)
                        self.assertTrue(
                            "switches warnings off in the source" in e or "operand is not a string literal" in e, e
                        )

    def test_a_file_the_product_includes_is_read_whatever_its_suffix(self):
        files = {
            "engine/x/A.cpp": '#include "A.h"\n#include "detail/A.ipp"\n#/* a */include \\\n"../x/B.tcc"\nint a;\n',
            "engine/x/A.h": "#pragma once\n#include <engine/x/detail/quiet>\n",
            "engine/x/detail/A.ipp": '#pragma GCC diagnostic ignored "-Wall"\n',
            "engine/x/B.tcc": '_Pragma("GCC system_header")\n#include "C.inc"\n',  # found from a found file
            "engine/x/detail/quiet": "#define QUIET(x) _Pragma(#x)\n",
            "engine/x/detail/C.inc": '#pragma clang diagnostic warning "-Wshadow"\n',
            "engine/x/M.cpp": "#define NAME(x) #x\n#include NAME(x.inc)\n",
            # Not included by the product: not read.
            "engine/x/notes.txt": "#pragma GCC system_header\n",
            "docs/pragmas.md": "Write `_Pragma` with a string.\n",
            "tests/x/T.cpp": '#include "T.inc"\n',
            "tests/x/T.inc": "#pragma GCC system_header\n",
        }
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            for command in (["init", "-q"], ["add", "."]):
                subprocess.run(["git", "-C", root, *command], check=True, capture_output=True)
            code, unknown = check_strict_builds.product_code(root)
            self.assertEqual(
                code,
                [
                    "engine/x/A.cpp",
                    "engine/x/A.h",
                    "engine/x/B.tcc",
                    "engine/x/M.cpp",
                    "engine/x/detail/A.ipp",
                    "engine/x/detail/C.inc",
                    "engine/x/detail/quiet",
                ],
            )
            self.assertEqual(
                unknown,
                ["engine/x/M.cpp:2: includes a file a macro names, so its pragmas cannot be checked: "
                 "#include NAME(x.inc)"],
            )
            self.assertEqual(
                [e.split(": ")[0] for e in check_strict_builds.lenient_pragmas(root, code)],
                ["engine/x/B.tcc:1", "engine/x/detail/A.ipp:1", "engine/x/detail/C.inc:1", "engine/x/detail/quiet:1"],
            )

    def test_the_product_holds_no_pragma_that_switches_warnings_off(self):
        files, unknown = check_strict_builds.product_code(ROOT)
        self.assertIn("engine/render/model/TinyObjLoader.cpp", files)
        self.assertIn("engine/render/KGraphic.h", files)
        self.assertFalse([f for f in files if f.startswith(("tests/", "bench/", "fuzz/"))])
        self.assertEqual(unknown, [])
        self.assertEqual(check_strict_builds.lenient_pragmas(ROOT, files), [])

    def test_the_product_leaves_out_tests_benchmarks_and_fuzz_targets(self):
        sources = check_strict_builds.product_sources(ROOT)
        self.assertIn("app/main.cpp", sources)
        self.assertFalse([s for s in sources if s.startswith(("tests/", "bench/", "fuzz/"))])


if __name__ == "__main__":
    unittest.main()
