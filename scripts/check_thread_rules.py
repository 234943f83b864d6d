#!/usr/bin/env python3
"""Fails when a header of game/, services/ or tools/ states a thread rule
that nothing checks.

A header states a thread rule when its comments say "<some> thread only"
("Update thread only.", "Main thread only (the hooks ...)", a rule wrapped
over two comment lines counts too). Such a class checks its rule with
VELTRA_ASSERT in the sanitizer builds, so at least one VELTRA_ASSERT of a
thread (Opal::MayTouchTrees(), KSystem::isMainThread(), or a rule text that
names a thread) must stand in the header itself or in one of its sources:
the .cpp files beside it whose names start with the header's name
(GameplayScreen.h: GameplayScreen.cpp, GameplayScreenBonuses.cpp, ...).

Usage: scripts/check_thread_rules.py [repository root]
"""

import os
import re
import sys

FOLDERS = ("game", "services", "tools")

RULE = re.compile(r"\b[a-z]+ thread only\b")
ASSERT = re.compile(r"\bVELTRA_ASSERT\s*\(([^;]*)\)\s*;", re.S)
THREAD_CHECK = re.compile(r"MayTouchTrees|isMainThread|thread", re.I)


def comment_text(text):
    """The header's // comments, consecutive lines joined into one line."""
    blocks = []
    current = []
    for line in text.splitlines():
        at = line.find("//")
        if at >= 0:
            current.append(line[at + 2 :].strip())
        elif current:
            blocks.append(" ".join(current))
            current = []
    if current:
        blocks.append(" ".join(current))
    return blocks


def stated_rule(text):
    """The first thread rule the header's comments state, or None."""
    for block in comment_text(text):
        found = RULE.search(block.lower())
        if found:
            return found.group(0)
    return None


def asserts_a_thread(text):
    return any(THREAD_CHECK.search(args) for args in ASSERT.findall(text))


def sources_of(header):
    folder, name = os.path.split(header)
    stem = name[: -len(".h")]
    return [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.startswith(stem) and f.endswith(".cpp")]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check(root):
    """The headers under root that state a rule and assert none, as error lines."""
    errors = []
    for top in FOLDERS:
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                if not name.endswith(".h"):
                    continue
                header = os.path.join(folder, name)
                text = read(header)
                rule = stated_rule(text)
                if rule is None:
                    continue
                if asserts_a_thread(text) or any(asserts_a_thread(read(s)) for s in sources_of(header)):
                    continue
                errors.append(
                    f'{os.path.relpath(header, root)}: states "{rule}" but neither it nor its sources '
                    f"({name[:-2]}*.cpp) assert it with VELTRA_ASSERT"
                )
    return errors


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    errors = check(root)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check_thread_rules: {len(errors)} thread rule(s) stated and never asserted", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
