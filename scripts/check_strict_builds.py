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

A warning can also be switched off in the source, where no command line
shows it: the check fails on every product file the compiler may read (the
product's sources and headers, and every file of the product that they
include, whatever its suffix) that holds a pragma doing so, as a directive
or as a _Pragma operator (a macro may hold one):
- `#pragma GCC diagnostic ignored "-W<name>"` and `... warning "-W<name>"`
  (the latter turns an error back into a warning), and the same with
  `clang` (clang honours both spellings, a whole group such as "-Wall" too);
- `#pragma GCC system_header` and `#pragma clang system_header`: the rest of
  the file counts as a system header, whose warnings the compilers keep to
  themselves.
A directive split over lines (a backslash at the line's end) or with a
comment inside is read as the compiler reads it, and so is a _Pragma
operator whose parenthesis or string stands on a later line. A _Pragma
whose operand is not one string literal fails too: in a macro such as
`#define QUIET(x) _Pragma(#x)` what it holds is known only where the macro
is used, and both compilers honour it there. So does an #include whose
file a macro names, since which file it reads cannot be told. push and
pop, which save and restore the state, pass; a pragma inside a comment or
a string literal (a raw one too) is no pragma.

Usage: scripts/check_strict_builds.py <build tree>...
"""

import bisect
import os
import posixpath
import re
import shlex
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
OUTSIDE = ("tests/", "bench/", "fuzz/")
SOURCE_SUFFIXES = (".cpp", ".c")
# The files a pragma may stand in: sources and the headers they include.
CODE_SUFFIXES = SOURCE_SUFFIXES + (".h", ".hpp", ".inl")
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


# A pragma that switches warnings off or down (see the top of the file).
LENIENT_PRAGMA = r"(?:GCC|clang)\s+(?:diagnostic\s+(?:ignored|warning)|system_header)\b"
# Matched where a logical line starts, on its text with literals blanked.
PRAGMA_DIRECTIVE = re.compile(r"\s*#\s*pragma\s+" + LENIENT_PRAGMA)
INCLUDE_DIRECTIVE = re.compile(r"\s*#\s*(?:include|include_next|import)\b")
DIRECTIVE = re.compile(r"\s*#")
PRAGMA_OPERATOR = re.compile(r"(?<![\w$])_Pragma(?![\w$])")
OPERAND_OPEN = re.compile(r"\s*\(\s*")
OPERAND_CLOSE = re.compile(r"\s*\)")
SPLICE = re.compile(r"\\\r?\n")
# What may start a comment, a literal or a line.
SPECIAL = re.compile(r"/\*|//|[\"'\n]")
STRING_REST = re.compile(r'(?:[^"\\\n]|\\.)*"?')
CHARACTER_REST = re.compile(r"(?:[^'\\\n]|\\.)*'?")
RAW_OPEN = re.compile(r'([^()\\\s"]{0,16})\(')
STRING_PREFIXES = ("", "L", "u8", "u", "U", "R", "LR", "u8R", "uR", "UR")
CHARACTER_PREFIXES = ("", "L", "u8", "u", "U")


class Code:
    """A file's text as the preprocessor reads it: a backslash at a line's
    end joins the next line, and a comment, even one over several lines, is
    blank space. String and character literals (raw strings too) are kept
    whole, so that a "/*" or a quote inside one starts nothing.

    `code` is the text with its line splices removed and its comments
    blanked; `blank` is the same with each literal blanked too, but for a
    quote where it starts, so that a pattern run on it finds no word inside
    a literal. `literals` maps the start of each literal (its prefix
    included) to its end."""

    def __init__(self, text):
        # Where each removed splice stood in the text without them.
        self.splices = []
        parts, at, length = [], 0, 0
        for m in SPLICE.finditer(text):
            parts.append(text[at : m.start()])
            length += m.start() - at
            at = m.end()
            self.splices.append(length)
        parts.append(text[at:])
        spliced = "".join(parts)
        self.newlines = [m.start() for m in re.finditer("\n", spliced)]
        code = list(spliced)
        blank = list(spliced)
        self.literals = {}
        i = 0
        while True:
            m = SPECIAL.search(spliced, i)
            if not m:
                break
            c, i = m.group(), m.start()
            if c == "\n":
                i += 1
            elif c in ("/*", "//"):
                end = spliced.find("*/", i + 2) + 2 if c == "/*" else spliced.find("\n", i)
                end = len(spliced) if end < i + 2 else end
                code[i:end] = blank[i:end] = " " * (end - i)
                i = end
            else:
                start, end = self._literal(spliced, i)
                if start is None:
                    i += 1  # a digit separator
                    continue
                self.literals[start] = end
                blank[start:end] = c + " " * (end - start - 1)
                i = end
        self.code = "".join(code)
        self.blank = "".join(blank)

    @staticmethod
    def _literal(text, i):
        """(start, end) of the literal whose quote stands at i, or (None,
        None) for a quote that starts none."""
        prefix = i
        while prefix > 0 and i - prefix < 4 and (text[prefix - 1].isalnum() or text[prefix - 1] == "_"):
            prefix -= 1
        named = text[prefix:i]
        if prefix > 0 and (text[prefix - 1].isalnum() or text[prefix - 1] == "_"):
            named = None  # longer than any prefix
        if text[i] == "'":
            # A quote after a letter or digit that is no prefix is a digit
            # separator (or part of a name), not a character literal.
            if named not in CHARACTER_PREFIXES:
                return None, None
            return prefix, CHARACTER_REST.match(text, i + 1).end()
        if named not in STRING_PREFIXES:
            prefix, named = i, ""  # a string right after a name
        raw = RAW_OPEN.match(text, i + 1) if named.endswith("R") else None
        if raw:
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            return prefix, len(text) if end < 0 else end + len(close)
        # An ordinary literal ends at its unescaped quote or at the line's
        # end.
        return prefix, STRING_REST.match(text, i + 1).end()

    def line(self, at):
        """The line of the file on which the character at `at` stands."""
        return 1 + bisect.bisect_left(self.newlines, at) + bisect.bisect_right(self.splices, at)

    def logical_lines(self):
        """(start, end) of each line as the preprocessor reads it."""
        start = 0
        for part in self.blank.split("\n"):
            yield start, start + len(part)
            start += len(part) + 1

    def text(self, start, end):
        return " ".join(self.code[start:end].split())


def string_contents(literal):
    """What a string literal holds, as _Pragma reads it: the prefix and the
    quotes dropped and, but in a raw string, \\" and \\\\ made " and \\."""
    quote = literal.index('"')
    raw = RAW_OPEN.match(literal, quote + 1) if literal[:quote].endswith("R") else None
    if raw:
        close = ")" + raw.group(1) + '"'
        body = literal[raw.end() :]
        return body[: -len(close)] if body.endswith(close) else body
    body = literal[quote + 1 :]
    body = body[:-1] if body.endswith('"') else body
    return re.sub(r'\\(["\\])', r"\1", body)


def lenient_directive(pragma):
    """Whether the text of a pragma (what follows "#pragma") switches warnings
    off or down; a comment inside it counts as a space, as in a directive."""
    return bool(PRAGMA_DIRECTIVE.match(Code("#pragma " + pragma.replace("\n", " ")).blank))


def operators(code):
    """(start, end, reason) of each _Pragma operator that switches warnings
    off or down, or whose operand is not one string literal (a macro's
    parameter made a string, a macro or nothing: what it holds is known
    only where the macro is used). The operand may stand on later lines,
    after spaces and comments, but not past the end of a directive."""
    lines = list(code.logical_lines())
    starts = [s for s, _ in lines]
    for m in PRAGMA_OPERATOR.finditer(code.blank):
        line_start, line_end = lines[bisect.bisect_right(starts, m.start()) - 1]
        limit = line_end if DIRECTIVE.match(code.blank, line_start, line_end) else len(code.blank)
        opened = OPERAND_OPEN.match(code.blank, m.end(), limit)
        literal = opened.end() if opened else None
        end = code.literals.get(literal) if opened and code.blank.startswith('"', literal) else None
        closed = OPERAND_CLOSE.match(code.blank, end, limit) if end is not None else None
        if closed is None:
            yield m.start(), line_end, "holds a _Pragma whose operand is not a string literal"
        elif lenient_directive(string_contents(code.code[literal:end])):
            last = lines[bisect.bisect_right(starts, closed.end() - 1) - 1][1]
            yield m.start(), last, "switches warnings off in the source"


def lenient_pragmas(root, paths):
    """Error lines for the pragmas in the files (repository paths) that
    switch warnings off or down, or may."""
    errors = []
    for path in paths:
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError as e:
            errors.append(f"{path}: cannot be read ({e.strerror})")
            continue
        # Most files hold no pragma at all: only those that do are read
        # closely.
        if "pragma" not in SPLICE.sub("", text).lower():
            continue
        code = Code(text)
        found = []
        for start, end in code.logical_lines():
            if PRAGMA_DIRECTIVE.match(code.blank, start, end):
                found.append((start, end, "switches warnings off in the source"))
        found.extend(operators(code))
        for start, end, reason in sorted(found):
            line_start = code.blank.rfind("\n", 0, start) + 1
            errors.append(f"{path}:{code.line(start)}: {reason}: {code.text(line_start, end)}")
    return errors


def includes(code):
    """(start, end, name) of each #include in the code, start and end those
    of its line; the name is None where a macro gives it. One with no end
    to its name does not compile, and is left out."""
    for start, end in code.logical_lines():
        m = INCLUDE_DIRECTIVE.match(code.blank, start, end)
        if not m:
            continue
        operand = code.code[m.end() : end].strip()
        close = {'"': '"', "<": ">"}.get(operand[:1])
        if close is None:
            yield start, end, None
        elif operand.find(close, 1) > 0:
            yield start, end, operand[1 : operand.find(close, 1)]


def tracked_product(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True, text=True)
    return sorted(p for p in out.stdout.split("\0") if p and not p.startswith(OUTSIDE))


def product_files(root, suffixes):
    return [p for p in tracked_product(root) if p.endswith(suffixes)]


def named_by(name, tracked):
    """The tracked files (by file name) that an include of `name` may read:
    those whose path and the name's end in the same folders and file, the
    name's leading ".." dropped. This takes in the file whatever folder the
    name is looked up from (the including file's or any include folder)."""
    name = posixpath.normpath(name).lstrip("/")
    while name.startswith("../"):
        name = name[len("../") :]
    same = tracked.get(posixpath.basename(name), ())
    return [p for p in same if p == name or p.endswith("/" + name) or name.endswith("/" + p)]


def product_code(root):
    """The product files the compiler may read, and error lines for the
    includes whose file cannot be told.

    These are the product's sources and headers (by suffix), and every
    tracked file of the product that one of them includes, whatever its
    suffix (.ipp, .inc, .tcc or none), and so on: a pragma there switches
    warnings off in the code that includes it. Following the includes,
    rather than reading every text file of the product's folders, reads
    what the compiler reads and no more: scripts, documents and content
    are not C++, and may well show a pragma in a way the compiler would
    never read. It is sound because an include of a file is taken to name
    every tracked file whose path ends in the same folders and file, so
    no include folder the build adds can hide one; an include that a macro
    names fails instead, since which file it reads is known only to the
    compiler. The product includes nothing of tests/, bench/ or fuzz/
    (scripts/check_layers.py fails on it)."""
    tracked = {}
    for path in tracked_product(root):
        tracked.setdefault(posixpath.basename(path), []).append(path)
    seen = set(p for paths in tracked.values() for p in paths if p.endswith(CODE_SUFFIXES))
    todo = sorted(seen)
    errors = []
    while todo:
        path = todo.pop()
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue  # lenient_pragmas reports it
        if not re.search(r"include|import", SPLICE.sub("", text)):
            continue
        code = Code(text)
        for start, end, name in includes(code):
            if name is None:
                errors.append(
                    f"{path}:{code.line(start)}: includes a file a macro names, so its pragmas cannot be checked: "
                    f"{code.text(start, end)}"
                )
                continue
            for found in named_by(name, tracked):
                if found not in seen:
                    seen.add(found)
                    todo.append(found)
    return sorted(seen), errors


def product_sources(root):
    return product_files(root, SOURCE_SUFFIXES)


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
    files, unknown = product_code(ROOT)
    pragmas = lenient_pragmas(ROOT, files)
    for e in unknown + pragmas:
        print(e, file=sys.stderr)
    if unknown:
        print(f"check_strict_builds: {len(unknown)} include(s) in product code name a file by a macro", file=sys.stderr)
        failed = True
    if pragmas:
        print(f"check_strict_builds: {len(pragmas)} pragma(s) switch warnings off in product code", file=sys.stderr)
        failed = True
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
