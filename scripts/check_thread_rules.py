#!/usr/bin/env python3
"""Fails when a header of a product folder (engine/, platform/, sources/,
registration/, services/, game/, tools/, app/) states a thread rule that
nothing checks. Prints how many rules it read.

A header states a thread rule when one of its comments (// lines, a rule
wrapped over several lines counts too, or a /* */ block) gives a class or
a set of functions to one named thread, in any of these wordings (the
thread is "the <name> thread" or "the thread that runs the game logic"):

  "Update thread only."              "<name> thread only"
  "Main thread, before ..."          a sentence that opens with the thread
  "The update thread (the ...)"
  "The thread that runs the game logic, as ..."
  "... belong to the update thread"  "belongs to one thread (the main thread)"
  "One thread: the screens' update and input handling."
  "Call it only from the update thread."   "... only on/from/by/in the thread"
  "Must be called on the thread ..."       "must/should be called/used/run ..."
  "Call on the main thread."               a sentence that opens with call,
                                           use, run, touch, set, make, ...
                                           on/from/in the thread
  "... used on the main thread alone"      "on/from/by/in the thread alone/only"
  "Plain globals, meant for the logic thread."
  "The clipboard is the main thread's."    "The update thread owns every tree."
  "Not thread-safe: use it from the main thread."
  "... and Save run on the main thread."   "run/are called/are used on ..."

"Any thread", "the calling thread" and their like are no rule.

Such a class checks its rule with VELTRA_ASSERT in the sanitizer builds, so
for every thread its header names, a VELTRA_ASSERT of that thread must stand
in the header itself or in one of its sources: the .cpp files beside it whose
names start with the header's name (GameplayScreen.h: GameplayScreen.cpp,
GameplayScreenBonuses.cpp, ...), or, for an interface whose header says
"Who implements it: ...", in the header or sources of an implementation
the sentence names, in the interface's folder or below it. An assert holds a rule when one of the
terms its condition joins with && is a bare call of a check of the rule's
thread (an assert that checks nothing does not count: a negated call, a call
joined with ||, an assert inside a comment or under #if 0):
  the update thread       Opal::MayTouchTrees()
  the main thread, the    KSystem::isMainThread() (the thread that pumps the
  pumping thread          main-thread tasks), or for a render back end and
                          the objects it serves onDeviceThread() (the thread
                          that made the window)
  the window's thread     onDeviceThread() or isWindowThread() (the thread
                          that made the window)
  the thread that runs    either of the first two: the logic step runs in
  the game logic (the     the frame's update and pumps the main-thread tasks
  logic thread)
A main-thread assert does not hold an update-thread rule, nor the other way.

Usage: scripts/check_thread_rules.py [repository root]
"""

import os
import re
import sys

FOLDERS = ("engine", "platform", "sources", "registration", "services", "game", "tools", "app")

# The threads each check holds, as a bare call in an assert's condition.
CHECKS = {
    "MayTouchTrees": ("update", "logic"),
    "isMainThread": ("main", "pumping", "logic"),
    "onDeviceThread": ("main", "window"),
    "isWindowThread": ("window",),
    "isCurrentOnThisThread": ("main",),
}
# The checks that hold each named thread.
THREAD_CHECKS = {}
for _check, _threads in CHECKS.items():
    for _thread in _threads:
        THREAD_CHECKS.setdefault(_thread, []).append(_check)
# Named threads that give nothing to one thread.
NO_RULE = {"any", "calling", "caller", "callers", "same", "current", "other", "another", "one", "each", "this"}

LOGIC = r"thread that runs the game logic"
# "the <name> thread" (the name is the group) or the logic thread (no group).
# A thread followed by "or" names one of several: no rule.
THREAD = r"the (?:([a-z]+)(?:'s)? thread\b|" + LOGIC + r"\b)(?! or\b)"
# Where a sentence (or a "Threads:" heading's text) opens, or a comment line
# that starts with a capital letter.
OPENS = r"(?:^|[.:;] |\n(?-i:(?=[A-Z])))"
# Where a call is placed on a thread.
ON = r"(?:on|from|by|in) "
# Each wording, with the thread's name as its only group (None or empty: the
# logic thread).
WORDINGS = (
    r"\b([a-z]+)(?:'s)?(?: \([a-z]+\))? thread only\b",
    OPENS + r"(?:the )?([a-z]+) thread(?=\s*[,;:(.]|$)",
    OPENS + r"(?:the )?" + LOGIC + r"\b()",
    r"\bbelongs? to (?:one thread \()?" + THREAD,
    OPENS + r"one thread: [^.]*\b(update)s?\b",
    r"\bonly " + ON + THREAD,
    r"\b(?:must|should) (?:only )?be (?:called|used|run|made|created|destroyed|touched|changed)(?: only)? " + ON + THREAD,
    OPENS
    + r"(?:call|use|run|touch|set|make|create|change|install|delete|destroy)"
    + r"(?: it| them| this| these| each| every \w+)?(?: only)? (?:on|from|in) "
    + THREAD,
    r"\b" + ON + THREAD + r" (?:alone|only)\b",
    r"\bmeant for " + THREAD,
    r"\b(?:is|are) the ([a-z]+) thread's\b",
    OPENS + r"(?:the )?([a-z]+) thread owns\b",
    r"\bnot thread-safe\b[^.]*?\b" + ON + THREAD,
    r"\b(?:run|are called|are used) (?:only )?on " + THREAD,
)
WORDINGS = tuple(re.compile(w.replace(" ", r"\s+"), re.I) for w in WORDINGS)
ASSERT = re.compile(r"\bVELTRA_ASSERT\s*\(")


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


# "may run on the game thread" permits; it gives nothing to one thread.
PERMITS = re.compile(r"\bmay\s+$", re.I)
# Words in double quotes are quoted, not stated.
QUOTED = re.compile(r'"[^"\n]*"')


def stated_rules(text):
    """(thread, the words that state it) for each thread rule of the header's
    comments, the first statement of each thread only; "any thread" and its
    like are no rule."""
    rules = {}
    for block in comment_text(text):
        block = QUOTED.sub('""', block)
        for wording in WORDINGS:
            for found in wording.finditer(block):
                if PERMITS.search(block, 0, found.start()):
                    continue
                thread = (found.group(1) or "logic").lower()
                if thread not in NO_RULE and thread not in rules:
                    rules[thread] = " ".join(found.group(0).lstrip(".:;").split())
    return sorted(rules.items())


def code_only(text):
    """The text with its comments and the insides of its string and character
    literals blanked, lines kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end) or " ")
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


IF_OPENS = re.compile(r"^\s*#\s*if(?:n?def)?\b")
DEAD_IF = re.compile(r"^\s*#\s*if\s+(?:0|false)\s*$")
ELSE = re.compile(r"^\s*#\s*(?:else|elif)\b")
ENDIF = re.compile(r"^\s*#\s*endif\b")


def compiled_code(text):
    """The code the compiler sees: no comments, and nothing under #if 0 (up
    to its #else, #elif or #endif)."""
    lines = []
    dead = 0  # the depth of the #if 0 being skipped, 0 while compiling
    depth = 0
    for line in code_only(text).splitlines():
        if IF_OPENS.match(line):
            depth += 1
            if not dead and DEAD_IF.match(line):
                dead = depth
                continue
        elif ELSE.match(line) and dead == depth:
            dead = 0
            continue
        elif ENDIF.match(line):
            depth -= 1
            if dead and dead > depth:
                dead = 0
                continue
        if not dead:
            lines.append(line)
    return "\n".join(lines)


def first_argument(text, start):
    """The text from start up to the first comma or closing parenthesis
    outside parentheses."""
    level = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in "([{":
            level += 1
        elif c in ")]}":
            if level == 0:
                return text[start:i]
            level -= 1
        elif c == "," and level == 0:
            return text[start:i]
    return text[start:]


def split_top(condition, operator):
    """The condition's terms joined by operator outside parentheses."""
    terms = []
    level = 0
    last = 0
    i = 0
    while i < len(condition):
        c = condition[i]
        if c in "([{":
            level += 1
        elif c in ")]}":
            level -= 1
        elif level == 0 and condition.startswith(operator, i):
            terms.append(condition[last:i])
            i += len(operator)
            last = i
            continue
        i += 1
    terms.append(condition[last:])
    return terms


def unwrap(term):
    """The term without whitespace and without parentheses around all of it."""
    term = term.strip()
    while term.startswith("(") and term.endswith(")") and first_argument(term, 1) == term[1:-1]:
        term = term[1:-1].strip()
    return term


CALL = re.compile(r"^(?:[A-Za-z_]\w*\s*(?:::|->|\.)\s*)*([A-Za-z_]\w*)\s*\(\s*\)$")


def condition_checks(condition):
    """The thread checks a condition holds: the bare calls among the terms it
    joins with && (a negated call, or one joined with ||, checks nothing)."""
    found = set()
    condition = unwrap(condition)
    if len(split_top(condition, "||")) > 1:
        return found
    for term in split_top(condition, "&&"):
        call = CALL.match(unwrap(term))
        if call and call.group(1) in CHECKS:
            found.add(call.group(1))
    return found


def asserted_checks(text):
    """The thread checks the compiled VELTRA_ASSERT conditions of a file hold."""
    code = compiled_code(text)
    found = set()
    for at in ASSERT.finditer(code):
        found |= condition_checks(first_argument(code, at.end()))
    return found


IMPLEMENTERS = re.compile(r"Who\s+implements\s+it:([^.]*)")


def sources_of(header):
    folder, name = os.path.split(header)
    stem = name[: -len(".h")]
    return [os.path.join(folder, f) for f in sorted(os.listdir(folder)) if f.startswith(stem) and f.endswith(".cpp")]


def implementers_of(header, text):
    """The headers in an interface's folder or below it that its "Who
    implements it:" sentence names: their sources hold the interface's rule
    too."""
    top = os.path.dirname(header)
    named = set()
    for block in comment_text(text):
        for found in IMPLEMENTERS.finditer(block):
            named.update(n + ".h" for n in re.findall(r"\b[A-Za-z_]\w*\b", found.group(1)))
    found = []
    for folder, _, files in sorted(os.walk(top)):
        found += [os.path.join(folder, f) for f in sorted(files) if f in named]
    return found


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def check(root):
    """The rules under root that no assert holds, as error lines."""
    return scan(root)[1]


def scan(root):
    """How many rules the headers under root state, and those no assert holds
    as error lines."""
    errors = []
    read_rules = 0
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
                read_rules += len(rules)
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
    return read_rules, errors


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    read_rules, errors = scan(root)
    for e in errors:
        print(e, file=sys.stderr)
    print(f"check_thread_rules: {read_rules} thread rule(s) read in {', '.join(f + '/' for f in FOLDERS)}")
    if errors:
        print(f"check_thread_rules: {len(errors)} thread rule(s) stated and never asserted", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
