#!/usr/bin/env python3
"""Counts the tests that CTest reports skipped and fails on any that the list
of expected skips does not name.

Usage: check_skips.py <results.xml> <expected_skips.txt>

<results.xml> is what `ctest --output-junit` wrote. A test counts as skipped
when it did not run for a reason of its own: GoogleTest's skip (matched by the
skip expression gtest_discover_tests sets), a skip return code, or a disabled
test. A test whose program is missing is not a skip: CTest counts it failed.

The list names one test a line, as CTest names it, followed by the reason it
may skip; blank lines and lines starting with '#' are ignored. Prints one line
"Skipped: N (expected E, unexpected U)", then each unexpected skip with the
reason the test gave; exits 1 when there is an unexpected skip or when either
file cannot be read.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

# CTest's message for a test whose program was not found: a failure, not a skip.
MISSING_PROGRAM = "Unable to find executable"
# GoogleTest's text around a skip: "<file>:<line>: Skipped", the reason, then
# "[  SKIPPED ] <test>".
GTEST_SKIP_HEAD = re.compile(r"^.*: Skipped$")
GTEST_SKIP_TAIL = "[  SKIPPED ]"


class InputError(Exception):
    pass


def skip_reason(output):
    """The reason a GoogleTest program printed for its skip, or ''."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if GTEST_SKIP_HEAD.match(line):
            reason = []
            for after in lines[i + 1 :]:
                if after.startswith(GTEST_SKIP_TAIL):
                    break
                reason.append(after.strip())
            return " ".join(r for r in reason if r)
    return ""


def skipped_tests(results_text):
    """(name, reason) of each skipped test in CTest's JUnit results, in order."""
    try:
        root = ElementTree.fromstring(results_text)
    except ElementTree.ParseError as error:
        raise InputError(f"the test results are not readable XML ({error})") from None
    if root.tag != "testsuite":
        raise InputError(f"the test results start with <{root.tag}>, not <testsuite>")
    skipped = []
    for case in root.iter("testcase"):
        name = case.get("name", "")
        status = case.get("status", "")
        output = case.findtext("system-out") or ""
        if status == "disabled":
            skipped.append((name, "disabled"))
        elif status == "notrun":
            marker = case.find("skipped")
            message = marker.get("message", "") if marker is not None else ""
            if message.startswith(MISSING_PROGRAM):
                continue
            skipped.append((name, skip_reason(output) or message))
    return skipped


def expected_skips(list_text):
    """{name: reason} from the list of expected skips."""
    expected = {}
    for number, line in enumerate(list_text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        parts = line.split(None, 1)
        if len(parts) < 2:
            raise InputError(f"line {number} names {parts[0]} but gives no reason it may skip")
        expected[parts[0]] = parts[1]
    return expected


def summary(skipped, expected):
    """The lines to print and whether the run may pass."""
    unexpected = [(name, reason) for name, reason in skipped if name not in expected]
    lines = [f"Skipped: {len(skipped)} (expected {len(skipped) - len(unexpected)}, unexpected {len(unexpected)})"]
    for name, reason in unexpected:
        lines.append(f"  unexpected skip: {name}" + (f" ({reason})" if reason else ""))
    if unexpected:
        lines.append("A test skipped that tests/expected_skips.txt does not name: the run fails.")
    return lines, not unexpected


def main(argv):
    if len(argv) != 3:
        print("usage: check_skips.py <results.xml> <expected_skips.txt>", file=sys.stderr)
        return 2
    try:
        try:
            with open(argv[1], encoding="utf-8") as f:
                results = f.read()
        except OSError as error:
            raise InputError(f"no test results to count skips in ({error.strerror}: {argv[1]})") from None
        try:
            with open(argv[2], encoding="utf-8") as f:
                listed = f.read()
        except OSError as error:
            raise InputError(f"the list of expected skips cannot be read ({error.strerror}: {argv[2]})") from None
        lines, ok = summary(skipped_tests(results), expected_skips(listed))
    except InputError as error:
        print(f"Skipped: unknown: {error}")
        return 1
    print("\n".join(lines))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
