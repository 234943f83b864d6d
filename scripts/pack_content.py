#!/usr/bin/env python3
"""Packs the game's content/ folder into the two data packs the game mounts.

  settings.pak  content/properties/ (the application properties, the settings defaults, the fonts list,
                the main library's list and the other property files)
  main.pak      everything else below content/ (layouts, libraries, pictures, strings, levels)

content/generators/, content/level-sources/ and content/particle-sources/ (the sources of generated
files) are left out, and so are files whose names start with a dot. The packs are plain zip files (deflated entries, no password);
their entries are sorted and stamped with a fixed time, so the same content always gives the same
bytes. Each pack is written to a temporary file beside it and renamed over the old one, and its
size in bytes is printed ("main.pak: 5553709 bytes").

Files from outside content/ join main.pak under a name of their own with --add NAME=PATH (the build
adds the DejaVu Sans fonts of the system's fonts-dejavu-core this way).

Usage: pack_content.py CONTENT_DIR OUTPUT_DIR [--add NAME=PATH ...]
"""

import os
import sys
import zipfile

SKIPPED = ("generators", "level-sources", "particle-sources")
SETTINGS = ("properties",)
STAMP = (2020, 1, 1, 0, 0, 0)


def content_files(content):
    for folder, dirs, files in os.walk(content):
        rel = os.path.relpath(folder, content)
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED]
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if name.startswith("."):
                continue
            path = os.path.join(folder, name)
            yield os.path.relpath(path, content).replace(os.sep, "/"), path


def write_pack(path, entries):
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as pack:
        for name, source in sorted(entries):
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(source, "rb") as f:
                pack.writestr(info, f.read())
    os.replace(temporary, path)
    print("%s: %d bytes" % (os.path.basename(path), os.path.getsize(path)))


def main(argv):
    if len(argv) < 3 or (len(argv) - 3) % 2 != 0:
        sys.stderr.write(__doc__)
        return 2
    content, output = argv[1], argv[2]
    extra = []
    for flag, value in zip(argv[3::2], argv[4::2]):
        name, _, path = value.partition("=")
        if flag != "--add" or not name or not path:
            sys.stderr.write(__doc__)
            return 2
        if not os.path.isfile(path):
            sys.stderr.write("pack_content.py: %s is missing (install its package)\n" % path)
            return 1
        extra.append((name, path))
    if not os.path.isdir(content):
        sys.stderr.write("pack_content.py: no content folder %s\n" % content)
        return 1
    os.makedirs(output, exist_ok=True)
    main_entries, settings_entries = [], []
    for name, path in content_files(content):
        (settings_entries if name.split("/", 1)[0] in SETTINGS else main_entries).append((name, path))
    write_pack(os.path.join(output, "main.pak"), main_entries + extra)
    write_pack(os.path.join(output, "settings.pak"), settings_entries)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
