#!/usr/bin/env python3
"""Fails when a build tree leaves a source of the product uncompiled, or
compiles one without warnings as errors.

The product is every tracked .cpp and .c file outside tests/, bench/ and
fuzz/. For each build tree given, the commands its default target runs (what
`cmake --build <tree>` builds, as `ninja -t commands` lists them) must
compile every product source, each with -Wall, -Wextra and -Werror and with
no flag that turns warnings off or down:
- -w and --no-warnings (no warnings at all; GCC also takes an abbreviation
  such as --no-warn);
- every -Wno-<name>: a whole group (-Wno-all, -Wno-extra, clang's
  -Wno-everything, -Wno-pedantic), warnings as errors (-Wno-error,
  -Wno-error=<name>) or one warning. The build itself switches no warning
  off (cmake/Veltra.cmake gives -Wall -Wextra and -Werror only), so none is
  needed; one that the build comes to need on purpose goes into ALLOWED
  below, with its reason;
- -fpermissive (some errors become warnings);
- a folder of the repository given as a system include folder (-isystem,
  -idirafter and their kin): the compilers report no warning in a system
  header, so our own headers would go unchecked; and clang's
  --system-header-prefix, which the build does not use.
GCC's long spelling --warn-<name> counts as -W<name>, and a flag handed on to
the preprocessor or the compiler proper (-Wp,<flags>, -Xpreprocessor <flag>,
-Xclang <flag>) counts as given. A response file (@file) counts as the flags
it holds, read the way the compilers read them: nested ones too (at most
MAX_NESTING deep), a relative name from the folder of the file that names it,
else the build tree's folder. A response file that cannot be read on a
command that compiles fails the check, since what it would add is unknown.
Such a flag fails the check wherever it stands on the line, even before a
-Werror that would turn it on again for part of it: the check stays simple,
and the build has no reason to carry one. The test command runs it on the
GCC test build and the clang fuzz build, so both compilers see the whole
product and neither lets a warning through.

Usage: scripts/check_strict_builds.py <build tree>...
"""

import os
import shlex
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUTSIDE = ("tests/", "bench/", "fuzz/")
SOURCE_SUFFIXES = (".cpp", ".c")
REQUIRED = ("-Wall", "-Wextra", "-Werror")
# The -Wno-<name> flags the build sets on purpose: none. An entry names the
# flag exactly, with a comment saying which code needs it and why.
ALLOWED = ()
# Flags that make the headers of a folder (the flag's value) system headers.
SYSTEM_FOLDERS = ("-isystem", "-idirafter", "-isystem-after", "-cxx-isystem")
# How deep response files may name further response files; deeper counts as
# a loop.
MAX_NESTING = 8


def lenient(flag):
    """Whether a compiler flag turns warnings off or down (or errors into
    warnings)."""
    if flag.startswith("--warn-"):
        flag = "-W" + flag[len("--warn-") :]
    if flag in ("-w", "-fpermissive"):
        return True
    if len(flag) >= len("--no-w") and "--no-warnings".startswith(flag):
        return True
    return flag.startswith("-Wno-") and flag not in ALLOWED


def system_folders(words, root, cwd):
    """The flags (as "flag folder") that make a folder of the repository, or
    any header by its name's prefix, a system header."""
    found = []
    for i, word in enumerate(words):
        if word.startswith("--system-header-prefix"):
            found.append(word if "=" in word or i + 1 >= len(words) else f"{word} {words[i + 1]}")
            continue
        for flag in SYSTEM_FOLDERS:
            if word == flag and i + 1 < len(words):
                folder = words[i + 1]
            elif word.startswith(flag) and word != flag and not word[len(flag) :].startswith("-"):
                folder = word[len(flag) :]
            else:
                continue
            inside = os.path.relpath(os.path.normpath(os.path.join(cwd, folder)), root)
            if inside == "." or not inside.startswith(".."):
                found.append(f"{flag} {folder}")
            break
    return found


def given_flags(words):
    """The words of a command with the flags that -Wp, hands on to the
    preprocessor as words of their own (-Xpreprocessor and -Xclang already
    give theirs as the next word)."""
    flags = []
    for word in words:
        if word.startswith("-Wp,"):
            flags.extend(f for f in word[len("-Wp,") :].split(",") if f)
        else:
            flags.append(word)
    return flags


class ResponseFileError(Exception):
    pass


def expand(words, cwd, within=None, depth=0):
    """The words with each @file replaced by the words it holds, nested ones
    too. Raises ResponseFileError for a file that cannot be read or nests
    too deep."""
    out = []
    for word in words:
        if not word.startswith("@") or len(word) == 1:
            out.append(word)
            continue
        name = word[1:]
        if depth >= MAX_NESTING:
            raise ResponseFileError(f"response file {name} is nested more than {MAX_NESTING} deep")
        path = name
        if not os.path.isabs(name):
            path = os.path.join(within or cwd, name)
            if within is not None and not os.path.exists(path):
                path = os.path.join(cwd, name)
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                held = shlex.split(f.read())
        except OSError as e:
            raise ResponseFileError(f"response file {name} cannot be read ({e.strerror})") from None
        except ValueError as e:
            raise ResponseFileError(f"response file {name} cannot be read ({e})") from None
        out.extend(expand(held, cwd, os.path.dirname(os.path.abspath(path)), depth + 1))
    return out


def product_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.c"], check=True, capture_output=True, text=True)
    return sorted(p for p in out.stdout.split() if not p.startswith(OUTSIDE))


def compiled(commands, root, cwd):
    """Repository path -> the flags of each command that compiles it, and the
    error lines of compile commands whose response files cannot be read."""
    flags = {}
    errors = []
    for line in commands:
        words = shlex.split(line)
        try:
            words = expand(words, cwd)
        except ResponseFileError as e:
            # A command that shows no sign of compiling (a link or archive
            # step, whose response file the build deletes after use) is not
            # the check's business.
            named = [w for w in words if w.endswith(SOURCE_SUFFIXES)]
            if "-c" in words or named:
                what = os.path.relpath(os.path.normpath(os.path.join(cwd, named[0])), root) if named else line
                errors.append(f"{what}: {e}")
            continue
        if "-c" not in words:
            continue
        at = words.index("-c") + 1
        if at >= len(words):
            continue
        path = os.path.relpath(os.path.normpath(os.path.join(cwd, words[at])), root)
        flags.setdefault(path, []).append((given_flags(words), system_folders(words, root, cwd)))
    return flags, errors


def problems(sources, commands, root, cwd=None):
    """Error lines for the sources the commands never compile or compile
    leniently. The commands run in `cwd` (the build tree; the root when not
    given)."""
    flags, errors = compiled(commands, root, cwd or root)
    for source in sources:
        if source not in flags:
            errors.append(f"{source}: never compiled")
            continue
        for words, system in flags[source]:
            missing = [f for f in REQUIRED if f not in words]
            if missing:
                errors.append(f"{source}: compiled without {' '.join(missing)}")
                break
            loose = [f for f in words if lenient(f)] + system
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
        path = os.path.join(ROOT, tree)
        errors = problems(sources, tree_commands(path), ROOT, path)
        for e in errors:
            print(f"{tree}: {e}", file=sys.stderr)
        if errors:
            print(f"check_strict_builds: {tree} leaves {len(errors)} product source(s) unchecked", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
