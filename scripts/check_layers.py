#!/usr/bin/env python3
"""Fails when an include crosses a layer upwards or reaches a component that
is not linked.

Rules, checked on every tracked C++ file:
- The layers, from the bottom: platform/ and engine/; sources/opal/; game/,
  services/, tools/ and registration/; app/. A file never includes a header
  of a higher layer, and no file of the product includes tests/, bench/ or
  fuzz/.
- Within the layer of game/, services/ and tools/ the folders build on one
  another in one direction only: tools/ on game/ and services/, game/ on
  services/. So a file of services/ never includes game/ (the game answers
  the services through the interfaces of services/gamedata, which the
  program installs), and a file of game/ never includes tools/ (the program,
  app/, adds the tools to the game).
- A component (a folder whose CMakeLists.txt calls veltra_component) names in
  DEPS no component of a higher layer nor of a folder it may not include,
  and the DEPS form no cycle.
- A file includes headers only of its own component and of the components
  its target links: the DEPS and, since veltra_component links them PUBLIC,
  their DEPS in turn. The same holds for the test, benchmark and fuzz
  programs (veltra_tests, veltra_bench, veltra_fuzz and the support
  libraries under tests/support). A program includes freely its own folder
  and the header-only helpers of tests/support; the helpers beside one
  component's tests (tests/<component folder>/) only when it links that
  component.
The repository root stays a public include path of every component, so this
check is what keeps a crossing include from compiling unnoticed.

Usage: scripts/check_layers.py [repository root]
"""

import os
import re
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

# Rank of each top folder; a file may include only ranks at or below its own.
RANKS = [
    ("platform/", 0),
    ("engine/", 0),
    ("sources/", 1),
    ("game/", 2),
    ("services/", 2),
    ("tools/", 2),
    ("registration/", 2),
    ("app/", 3),
]
# Folders of one rank that one of them may not reach: (from, to).
APART = [
    ("services/", "game/"),
    ("game/", "tools/"),
]
# Folders whose programs may include anything they link, but which nothing of
# the product may include.
OUTSIDE = ("tests/", "bench/", "fuzz/")

CALL = re.compile(r"\b(veltra_component|veltra_tests|veltra_bench|veltra_fuzz)\s*\(([^)]*)\)", re.S)
LIBRARY = re.compile(r"\badd_library\s*\(\s*(\w+)\s+STATIC\b")
LINKS = re.compile(r"\btarget_link_libraries\s*\(\s*(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)\s+([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]', re.M)


def rank(path):
    for prefix, r in RANKS:
        if path.startswith(prefix):
            return r
    return None


def apart(path, target):
    """True when a file or component at `path` may not reach `target`."""
    return any(path.startswith(a) and target.startswith(b) for a, b in APART)


def tracked(patterns):
    out = subprocess.run(["git", "-C", ROOT, "ls-files", *patterns], check=True, capture_output=True, text=True)
    return out.stdout.split()


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_targets():
    """Folder -> (target name, kind, [linked names]) for every target we build."""
    folders = {}
    for cmake in tracked(["CMakeLists.txt", "*/CMakeLists.txt"]):
        folder = os.path.dirname(cmake)
        text = strip_comments(open(os.path.join(ROOT, cmake), encoding="utf-8").read())
        for call, args in CALL.findall(text):
            words = args.split()
            deps = words[words.index("DEPS") + 1 :] if "DEPS" in words else []
            if call == "veltra_component":
                folders[folder] = (f"{words[0]}_{words[1]}", "component", deps)
            elif call == "veltra_bench":
                folders.setdefault(folder, (f"bench_{words[0]}", "program", []))[2].extend(deps + ["engine_os"])
            else:
                folders.setdefault(folder, (f"{call}:{folder}", "program", []))[2].extend(deps)
        for name in LIBRARY.findall(text):
            deps = []
            for target, linked in LINKS.findall(text):
                if target == name:
                    deps += linked.split()
            folders[folder] = (name, "support", deps)
    return folders


def main():
    folders = read_targets()
    by_name = {name: folder for folder, (name, kind, _) in folders.items() if kind != "program"}
    errors = []

    # DEPS of the product's components: no upward edge, no cycle.
    for folder, (name, kind, deps) in sorted(folders.items()):
        if kind != "component":
            continue
        for dep in deps:
            if dep in by_name and rank(by_name[dep] + "/") > rank(folder + "/"):
                errors.append(f"{folder}/CMakeLists.txt: {name} links {dep} of a higher layer")
            elif dep in by_name and apart(folder + "/", by_name[dep] + "/"):
                errors.append(f"{folder}/CMakeLists.txt: {name} links {dep} of {by_name[dep].split('/')[0]}/")

    def closure(deps):
        seen = set()
        stack = [d for d in deps if d in by_name]
        while stack:
            d = stack.pop()
            if d not in seen:
                seen.add(d)
                stack += [x for x in folders[by_name[d]][2] if x in by_name]
        return seen

    for folder, (name, kind, deps) in sorted(folders.items()):
        if kind == "component" and name in closure(deps):
            errors.append(f"{folder}/CMakeLists.txt: {name} depends on itself through its DEPS")

    reach = {folder: closure(deps) for folder, (name, kind, deps) in folders.items()}

    def owner(path):
        """The folder of the nearest target that holds the file."""
        folder = os.path.dirname(path)
        while folder and folder not in folders:
            folder = os.path.dirname(folder)
        return folder if folder in folders else None

    for path in tracked(["*.cpp", "*.h", "*.c", "*.hpp", "*.inc"]):
        if path.startswith("tests/fixtures/") or path.startswith("fuzz/corpus/"):
            continue
        own_rank = rank(path)
        text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
        home = owner(path)
        for line_no, (quote, header) in enumerate_includes(text):
            target = resolve(path, header, quote)
            if target is None:
                continue
            close = '"' if quote == '"' else ">"
            where = f"{path}:{line_no}: #include {quote}{header}{close}"
            if target.startswith(OUTSIDE) and not path.startswith(OUTSIDE):
                errors.append(f"{where}: the product includes {target.split('/')[0]}/")
                continue
            target_rank = rank(target)
            if own_rank is not None and target_rank is not None and target_rank > own_rank:
                errors.append(f"{where}: crosses a layer upwards")
                continue
            if apart(path, target):
                errors.append(f"{where}: {path.split('/')[0]}/ never includes {target.split('/')[0]}/")
                continue
            target_home = owner(target)
            if target_home is None and target.rsplit("/", 1)[0] == path.rsplit("/", 1)[0]:
                # A program's own folder (app/) is no component; its headers
                # serve its own sources.
                continue
            if target_home is None:
                # Header-only helpers under tests/support serve every program,
                # and those under bench/support every benchmark.
                shared = target.startswith("tests/support/") and path.startswith(OUTSIDE)
                shared = shared or (target.startswith("bench/support/") and path.startswith("bench/"))
                if not shared:
                    errors.append(f"{where}: {target} belongs to no component")
                continue
            if home is None or target_home == home:
                continue
            if folders[target_home][1] == "program":
                # The helpers beside one component's tests serve the tests of
                # the components that link it.
                tested = target_home[len("tests/") :] if target_home.startswith("tests/") else ""
                if not path.startswith(OUTSIDE) or tested not in folders:
                    errors.append(f"{where}: {target} belongs to another program")
                    continue
                target_home = tested
            target_name = folders[target_home][0]
            if target_name not in reach[home]:
                errors.append(f"{where}: {target_name} is not in the DEPS of {folders[home][0]}")

    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"check_layers: {len(errors)} include(s) or DEPS break the layers", file=sys.stderr)
        return 1
    return 0


def enumerate_includes(text):
    for m in INCLUDE.finditer(text):
        yield text.count("\n", 0, m.start()) + 1, (m.group(1), m.group(2))


def resolve(path, header, quote):
    """The repository path an include names, or None for an outside header."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
    if quote == '"' and os.path.isfile(os.path.join(ROOT, beside)):
        return beside
    if os.path.isfile(os.path.join(ROOT, header)):
        return os.path.normpath(header)
    return None


if __name__ == "__main__":
    sys.exit(main())
