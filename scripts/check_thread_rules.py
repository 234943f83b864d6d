#!/usr/bin/env python3
"""Fails when a header of game/, services/ or tools/ states a thread rule
that nothing checks.

A header states a thread rule when one of its comments (// lines, a rule
wrapped over several lines counts too, or a /* */ block) gives a class or
a set of functions to one named thread, in any of the wordings the tree uses:

  "Update thread only."              "<name> thread only"
  "Main thread, before ..."          a sentence that opens with the thread
  "The update thread (the ...)"
  "The thread that runs the game logic, as ..."
  "... belong to the update thread"  "belongs to one thread (the main thread)"
  "One thread: the screens' update and input handling."

Such a class checks its rule with VELTRA_ASSERT in the sanitizer builds, so
for every thread its header names, a VELTRA_ASSERT of that thread must stand
in the header itself or in one of its sources: the .cpp files beside it whose
names start with the header's name (GameplayScreen.h: GameplayScreen.cpp,
GameplayScreenBonuses.cpp, ...), or, for an interface whose header says
"Who implements it: ...", in the header or sources of an implementation
beside it that the sentence names. An assert holds a rule when its condition
asks for the rule's thread:
  the update thread       Opal::MayTouchTrees()
  the main thread, the    KSystem::isMainThread() (the thread that pumps the
  pumping thread          main-thread tasks)
  the thread that runs    either: the logic step runs in the frame's update
  the game logic (the     and pumps the main-thread tasks
  logic thread)
A main-thread assert does not hold an update-thread rule, nor the other way.

Usage: scripts/check_thread_rules.py [repository root]
"""

import os
import re
import sys

FOLDERS = ("game", "services", "tools")

# The check each named thread asks for, in an assert's condition.
THREAD_CHECKS = {
    "update": ("MayTouchTrees",),
    "main": ("isMainThread",),
    "pumping": ("isMainThread",),
    "logic": ("MayTouchTrees", "isMainThread"),
}
KNOWN_CHECKS = ("MayTouchTrees", "isMainThread")

LOGIC = r"thread that runs the game logic"
# Where a sentence (or a "Threads:" heading's text) opens, or a comment line
# that starts with a capital letter.
OPENS = r"(?:^|[.:;] |\n(?-i:(?=[A-Z])))"
# Each wording, with the thread's name as its group (None: the logic thread).
WORDINGS = (
    r"\b([a-z]+) thread only\b",
    OPENS + r"(?:the )?([a-z]+) thread(?=\s*[,;(.]|$)",
    OPENS + r"(?:the )?" + LOGIC + r"\b()",
    r"\bbelongs? to (?:one thread \()?the (?:([a-z]+) thread\b|" + LOGIC + r"\b)",
    OPENS + r"one thread: [^.]*\b(update)\b",
)
WORDINGS = tuple(re.compile(w.replace(" ", r"\s+"), re.I) for w in WORDINGS)
ASSERT = re.compile(r"\bVELTRA_ASSERT\s*\(\s*([^,;]*),")


def comment_text(text):
    """The header's comments, one text per run of // lines or per /* */ block,
    its lines kept apart by newlines."""
    blocks = []
    current = []
    in_block = False
    for line in text.splitlines():
        if in_block:
            end = line.find("*/")
            current.append(line[: end if end >= 0 else len(line)].strip().lstrip("*").strip())
            if end >= 0:
                in_block = False
                blocks.append(current)
                current = []
            continue
        at = line.find("//")
        start = line.find("/*")
        if start >= 0 and (at < 0 or start < at):
            if current:
                blocks.append(current)
                current = []
            end = line.find("*/", start + 2)
            current.append(line[start + 2 : end if end >= 0 else len(line)].strip().lstrip("*").strip())
            if end >= 0:
                blocks.append(current)
                current = []
            else:
                in_block = True
        elif at >= 0:
            current.append(line[at + 2 :].strip())
        elif current:
            blocks.append(current)
            current = []
    if current:
        blocks.append(current)
    return ["\n".join(" ".join(line.split()) for line in b) for b in blocks]


def stated_rules(text):
    """(thread, the words that state it) for each thread rule of the header's
    comments, the first statement of each thread only; "any thread" is no rule."""
    rules = {}
    for block in comment_text(text):
        for wording in WORDINGS:
            for found in wording.finditer(block):
                thread = (found.group(1) or "logic").lower()
                if thread != "any" and thread not in rules:
                    rules[thread] = " ".join(found.group(0).lstrip(".:;").split())
    return sorted(rules.items())


def asserted_checks(text):
    """The thread checks the VELTRA_ASSERT conditions of a file ask for."""
    found = set()
    for condition in ASSERT.findall(text):
        found.update(check for check in KNOWN_CHECKS if check in condition)
    return found


IMPLEMENTERS = re.compile(r"Who\s+implements\s+it:([^.]*)")


def sources_of(header):
    folder, name = os.path.split(header)
    stem = name[: -len(".h")]
    return [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.startswith(stem) and f.endswith(".cpp")]


def implementers_of(header, text):
    """The headers beside an interface's header that its "Who implements it:"
    sentence names: their sources hold the interface's rule too."""
    folder = os.path.dirname(header)
    named = set()
    for block in comment_text(text):
        for found in IMPLEMENTERS.finditer(block):
            named.update(re.findall(r"\b[A-Za-z_]\w*\b", found.group(1)))
    return [os.path.join(folder, n + ".h") for n in sorted(named) if os.path.isfile(os.path.join(folder, n + ".h"))]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check(root):
    """The rules under root that no assert holds, as error lines."""
    errors = []
    for top in FOLDERS:
        for folder, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                if not name.endswith(".h"):
                    continue
                header = os.path.join(folder, name)
                text = read(header)
                rules = stated_rules(text)
                if not rules:
                    continue
                checks = asserted_checks(text)
                for s in sources_of(header):
                    checks |= asserted_checks(read(s))
                for implementer in implementers_of(header, text):
                    for s in [implementer] + sources_of(implementer):
                        checks |= asserted_checks(read(s))
                where = os.path.relpath(header, root)
                for thread, words in rules:
                    wanted = THREAD_CHECKS.get(thread)
                    if wanted is None:
                        errors.append(f'{where}: states "{words}", a thread the check knows no assert for')
                    elif not checks.intersection(wanted):
                        errors.append(
                            f'{where}: states "{words}" but neither it nor its sources '
                            f"({name[:-2]}*.cpp) assert it with VELTRA_ASSERT({' or '.join(wanted)}...)"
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
