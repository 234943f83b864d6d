#!/usr/bin/env python3
"""Every class registered by name is reached: a shipped document names it or the code creates it by name.

The registered classes are the program's own list (`veltra --list-registrations`: display objects, mutators,
transitions, library objects). A class counts as reached when
- a content document names it: an element of that name in an XML document, or a key of that name in an
  .xjsn document (layouts, libraries, dialogs, mutator lists);
- or the code (game/, services/, tools/, app/, registration/, sources/) passes its name as a literal to the
  factory calls (CreateDisplayObject, CreateMutator, CreateTransition, CreateLibraryObject), or picks it by a
  name listed in CODE_CHOOSERS below.

Each class is sorted by the file that registers it: the game's own (game/, tools/) and the engine's
(sources/, platform/). The README section "Offered to layout authors" lists, one line each with the reason,
the classes that no shipped document needs yet ("- `Name`, `Name`: why"):
- every unreached engine class must stand there;
- at most five game classes may stand there, and only while they are unreached.
Any other unreached class must be in EXPECTED_UNREACHED (which only shrinks), and a class in that list that
has become reached must leave it.

The mesh effects are chosen by name rather than registered: every name MeshEffect::Create knows (read from
game/effects/MeshEffects.cpp, with "Default", the name of its fallback) must be reached too, named by a
"mesh_effect" attribute of a shipped content document or passed as a literal to MeshEffect::Create by the code
(names compare without regard to ASCII case, as Create compares them).

Run: python3 tests/registration/unreached_classes.py [--program build/veltra] [--list]
Without --program the names come from tests/registration/startup/RegistrationTables.h (the slow registration
test checks that the program lists exactly those).
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CODE_FOLDERS = ("game", "services", "tools", "app", "registration", "sources")
GAME_FOLDERS = ("game", "tools")
MAX_OFFERED_GAME_CLASSES = 5

# Classes that nothing reaches yet, each to be placed where it serves the player; the list only shrinks.
EXPECTED_UNREACHED = set()

# Names the code chooses at run time and hands to a factory through a variable: (file, literal).
CODE_CHOOSERS = [
    # The screen transition between the three main screens.
    ("game/screens/ScreenWidgetStretch.cpp", "Plant"),
]

FACTORY_CALL = re.compile(
    r'\b(?:CreateDisplayObject|CreateMutator|CreateTransition|CreateLibraryObject)\(\s*"([A-Za-z0-9_]+)"')
CREATOR = re.compile(r'Creator<[^;>]+>\s+\w+\s*\(\s*"([A-Za-z0-9_]+)"')
# A creator given the class's own constant: Creator<T> k(T::kTypeName, ...).
CREATOR_CONSTANT = re.compile(r'Creator<[^;>]+>\s+\w+\s*\(\s*(\w+)::kTypeName')
MESH_EFFECTS_SOURCE = "game/effects/MeshEffects.cpp"
# The fallback of MeshEffect::Create, for any name it does not know.
MESH_EFFECT_FALLBACK = "Default"
MESH_EFFECT_KNOWN = re.compile(r'GfxNameIs\(\s*n\s*,\s*"([A-Za-z0-9_]+)"\s*\)')
MESH_EFFECT_ATTRIBUTE = re.compile(r'\bmesh_effect\s*=\s*"([^"]*)"', re.IGNORECASE)
MESH_EFFECT_CREATE = re.compile(r'\bMeshEffect::Create\(\s*"([A-Za-z0-9_]+)"')
OFFERED_HEADING = re.compile(r'^#+\s+Offered to layout authors\s*$', re.IGNORECASE)
OFFERED_LINE = re.compile(r'^- `([A-Za-z0-9_]+)`')


def registered_from_program(program):
    out = subprocess.run([program, "--list-registrations"], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            names.add(parts[1])
    return names


def registered_from_table():
    text = open(os.path.join(ROOT, "tests/registration/startup/RegistrationTables.h"), encoding="utf-8").read()
    body = text[text.index("ExpectedRegistrations"):]
    return set(re.findall(r'"([A-Za-z0-9_]+)"', body))


def code_files():
    for folder in CODE_FOLDERS:
        for base, _dirs, files in os.walk(os.path.join(ROOT, folder)):
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(base, name)


def registering_files():
    """Registered name -> the file (relative) whose static creator registers it."""
    where = {}
    for path in code_files():
        text = open(path, encoding="utf-8", errors="replace").read()
        names = CREATOR.findall(text)
        for cls in CREATOR_CONSTANT.findall(text):
            constant = re.search(r'\bclass\s+%s\b[^;{]*\{.*?\bkTypeName\s*=\s*"([A-Za-z0-9_]+)"' % cls, text, re.DOTALL)
            if constant:
                names.append(constant.group(1))
        for name in names:
            where.setdefault(name, os.path.relpath(path, ROOT))
    return where


def named_by_documents():
    names = set()
    for base, _dirs, files in os.walk(os.path.join(ROOT, "content")):
        for name in files:
            path = os.path.join(base, name)
            if name.endswith(".xml"):
                text = open(path, encoding="utf-8", errors="replace").read()
                names.update(re.findall(r'<([A-Za-z_][A-Za-z0-9_]*)', text))
            elif name.endswith(".xjsn"):
                text = open(path, encoding="utf-8", errors="replace").read()
                names.update(re.findall(r'^\s*([A-Za-z_][A-Za-z0-9_]*)\s*:', text, re.MULTILINE))
    return names


def created_by_code(errors):
    names = set()
    for path in code_files():
        names.update(FACTORY_CALL.findall(open(path, encoding="utf-8", errors="replace").read()))
    for rel, literal in CODE_CHOOSERS:
        path = os.path.join(ROOT, rel)
        if os.path.isfile(path) and '"%s"' % literal in open(path, encoding="utf-8").read():
            names.add(literal)
        else:
            errors.append("%s no longer chooses \"%s\": update CODE_CHOOSERS" % (rel, literal))
    return names


def mesh_effect_names(errors):
    """The names MeshEffect::Create knows, its fallback first."""
    text = open(os.path.join(ROOT, MESH_EFFECTS_SOURCE), encoding="utf-8").read()
    start = text.find("MeshEffect::Create(")
    body = text[start:text.find("\n}", start)] if start >= 0 else ""
    names = MESH_EFFECT_KNOWN.findall(body)
    if not names:
        errors.append("%s: no MeshEffect::Create that compares names: update MESH_EFFECT_KNOWN" % MESH_EFFECTS_SOURCE)
    return [MESH_EFFECT_FALLBACK] + names


def mesh_effects_reached():
    """The mesh effect names (lower case) that content documents name or the code creates by a literal."""
    names = set()
    for base, _dirs, files in os.walk(os.path.join(ROOT, "content")):
        for name in files:
            if name.endswith(".xml"):
                text = open(os.path.join(base, name), encoding="utf-8", errors="replace").read()
                names.update(n.lower() for n in MESH_EFFECT_ATTRIBUTE.findall(text))
    for path in code_files():
        names.update(n.lower() for n in MESH_EFFECT_CREATE.findall(open(path, encoding="utf-8", errors="replace").read()))
    return names


def offered_in_readme():
    offered = set()
    inside = False
    for line in open(os.path.join(ROOT, "README.md"), encoding="utf-8"):
        if line.startswith("#"):
            inside = bool(OFFERED_HEADING.match(line.strip()))
            continue
        # "- `A`, `B`: why": the names before the colon.
        if inside and OFFERED_LINE.match(line) and "`:" in line:
            offered.update(re.findall(r'`([A-Za-z0-9_]+)`', line[:line.index("`:") + 1]))
    return offered


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--list", action="store_true", help="print every unreached class")
    args = parser.parse_args()

    registered = registered_from_program(args.program) if args.program else registered_from_table()
    errors = []
    where = registering_files()
    reached = named_by_documents() | created_by_code(errors)
    offered = offered_in_readme()

    unreached_game, unreached_engine = set(), set()
    for name in sorted(registered):
        rel = where.get(name)
        if rel is None:
            errors.append("%s: no static creator registers it in the code folders" % name)
            continue
        if name in reached:
            continue
        (unreached_game if rel.split(os.sep)[0] in GAME_FOLDERS else unreached_engine).add(name)

    if args.list:
        for name in sorted(unreached_game):
            print("game   %-18s %s" % (name, where[name]))
        for name in sorted(unreached_engine):
            print("engine %-18s %s" % (name, where[name]))

    offered_game = {n for n in offered if where.get(n, "").split(os.sep)[0] in GAME_FOLDERS}
    if len(offered_game) > MAX_OFFERED_GAME_CLASSES:
        errors.append("the README offers %d game classes to layout authors (at most %d): %s" % (
            len(offered_game), MAX_OFFERED_GAME_CLASSES, ", ".join(sorted(offered_game))))
    for name in sorted(offered_game - unreached_game):
        errors.append("%s is reached now: take it off the README's \"Offered to layout authors\"" % name)
    for name in sorted(unreached_game - offered_game - EXPECTED_UNREACHED):
        errors.append("%s (%s) is registered but no shipped document names it and no code creates it" % (
            name, where[name]))
    for name in sorted(EXPECTED_UNREACHED - unreached_game - unreached_engine):
        errors.append("%s is reached now (or no longer registered): take it out of EXPECTED_UNREACHED" % name)
    for name in sorted(unreached_engine - offered - EXPECTED_UNREACHED):
        errors.append("%s (%s) is an engine class nothing reaches: offer it in the README's \"Offered to layout "
                      "authors\"" % (name, where[name]))

    effects = mesh_effect_names(errors)
    reached_effects = mesh_effects_reached()
    unreached_effects = [name for name in effects if name.lower() not in reached_effects]
    if args.list:
        for name in unreached_effects:
            print("mesh   %-18s %s" % (name, MESH_EFFECTS_SOURCE))
    for name in unreached_effects:
        errors.append("mesh effect %s: no shipped document names it (mesh_effect) and no code creates it" % name)

    left = sorted(unreached_game - offered_game)
    print("%d registered classes; %d game classes unreached (%s); %d offered in the README; %d of %d mesh effects "
          "reached" % (len(registered), len(left), ", ".join(left) or "none", len(offered),
                       len(effects) - len(unreached_effects), len(effects)))
    for error in errors:
        print(error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
