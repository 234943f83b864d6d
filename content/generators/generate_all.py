#!/usr/bin/env python3
"""Makes the game's generated pictures, or checks that the committed ones are what the generators draw.

Each gen_*.py module in this folder has `generate(content_dir)`: it draws its pictures with draw.py and
writes them below content_dir (the repository's content/ folder) at the paths the layouts and libraries
name. The pictures are committed, so building the game needs no generator run.

  generate_all.py                 rewrite every generated picture in content/
  generate_all.py --check         draw them into a temporary folder and compare pixels with content/;
                                  exits 1 naming each picture that differs or is missing
  generate_all.py --only gen_x    limit either mode to one generator
"""

import argparse
import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import draw  # noqa: E402


def generators(only):
    names = sorted(f[:-3] for f in os.listdir(HERE) if f.startswith("gen_") and f.endswith(".py"))
    if only:
        names = [n for n in names if n == only]
    for name in names:
        spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, name + ".py"))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        yield name, module


def written_files(root):
    for folder, _, files in os.walk(root):
        for f in files:
            yield os.path.relpath(os.path.join(folder, f), root)


def same_picture(a_path, b_path):
    with open(a_path, "rb") as a, open(b_path, "rb") as b:
        da, db = a.read(), b.read()
    if da == db:
        return True
    pa, pb = draw.png_pixels(da), draw.png_pixels(db)
    return pa is not None and pa == pb


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--only")
    args = parser.parse_args()
    if not args.check:
        for name, module in generators(args.only):
            module.generate(CONTENT)
            print("generated", name)
        return 0
    bad = []
    for name, module in generators(args.only):
        with tempfile.TemporaryDirectory() as tmp:
            module.generate(tmp)
            for rel in written_files(tmp):
                committed = os.path.join(CONTENT, rel)
                if not os.path.exists(committed):
                    bad.append("%s: %s is not committed" % (name, rel))
                elif not same_picture(os.path.join(tmp, rel), committed):
                    bad.append("%s: %s differs from what the generator draws" % (name, rel))
    for line in bad:
        print(line)
    print("%d generated files differ" % len(bad) if bad else "every generated file agrees")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
