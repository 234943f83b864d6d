#!/usr/bin/env python3
"""Fails when a build tree leaves a source of the product uncompiled, or
compiles one without warnings as errors.

The product is every tracked .cpp and .c file outside tests/, bench/ and
fuzz/. For each build tree given, the commands its default target runs (what
`cmake --build <tree>` builds, as `ninja -t commands` lists them) must
compile every product source, each with -Wall, -Wextra and -Werror and with
none of the flags that take them back: -Wno-error (whole or for one warning,
-Wno-error=<name>), -w (no warnings at all) and -fpermissive (some errors
become warnings). Such a flag fails the check wherever it stands on the line,
even before a -Werror that would turn it on again for part of it: the check
stays simple, and the build has no reason to carry one. The test command runs
it on the GCC test build and the clang fuzz build, so both compilers see the
whole product and neither lets a warning through.

Usage: scripts/check_strict_builds.py <build tree>...
"""

import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUTSIDE = ("tests/", "bench/", "fuzz/")
REQUIRED = ("-Wall", "-Wextra", "-Werror")


def lenient(flag):
    """Whether a compiler flag lets a warning or an error through."""
    return flag in ("-Wno-error", "-w", "-fpermissive") or flag.startswith("-Wno-error=")


def product_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.c"], check=True, capture_output=True, text=True)
    return sorted(p for p in out.stdout.split() if not p.startswith(OUTSIDE))


def compiled(commands, root):
    """Repository path -> the flags of each command that compiles it."""
    flags = {}
    for line in commands:
        words = shlex.split(line)
        if "-c" not in words:
            continue
        at = words.index("-c") + 1
        if at >= len(words):
            continue
        path = os.path.relpath(os.path.normpath(words[at]), root)
        flags.setdefault(path, []).append(words)
    return flags


def problems(sources, commands, root):
    """Error lines for the sources the commands never compile or compile leniently."""
    flags = compiled(commands, root)
    errors = []
    for source in sources:
        if source not in flags:
            errors.append(f"{source}: never compiled")
            continue
        for words in flags[source]:
            missing = [f for f in REQUIRED if f not in words]
            if missing:
                errors.append(f"{source}: compiled without {' '.join(missing)}")
                break
            loose = [f for f in words if lenient(f)]
            if loose:
                errors.append(f"{source}: compiled with {' '.join(loose)}")
                break
    return errors


def tree_commands(tree):
    out = subprocess.run(["ninja", "-C", tree, "-t", "commands"], check=True, capture_output=True, text=True)
    return out.stdout.splitlines()


def main():
    trees = sys.argv[1:]
    if not trees:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    sources = product_sources(ROOT)
    failed = False
    for tree in trees:
        errors = problems(sources, tree_commands(os.path.join(ROOT, tree)), ROOT)
        for e in errors:
            print(f"{tree}: {e}", file=sys.stderr)
        if errors:
            print(f"check_strict_builds: {tree} leaves {len(errors)} product source(s) unchecked", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
