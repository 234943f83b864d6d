#!/usr/bin/env python3
"""Every name the game asks its libraries for is in the content.

The names asked for are gathered from two places:
- the content documents (layouts, libraries, dialogs, mutator lists): the attributes that name a picture
  ("image", "currency"), a font ("font"), a mutator list ("mutator", "mutator_show", "mutator_hide"), a
  string ("text_id", "hint_text"), a particle library ("pyro" of effect layers, "library" of particle
  objects) or a particle effect ("particles");
- the code under game/, services/ and registration/: the literal names given to the calls that look up a
  picture, a sound, a music stream, a prototype object, a string, a window's dialog or a mutator list,
  the name tables the code builds names from (the bonuses' pictures), and the numbered families
  (bomb sounds 1-4); and the particle effects the code starts by name (on effect layers, through particle
  bursts and round flights), the level editor's under tools/ included.

The films a layout plays ("VideoMovie": its "video" and "audio" files, and its "language" track as the
game chooses it: the path as written, else its English form "<name>_en.<ext>") must exist below content/
too; they are counted with the names asked for.

The names found are what the library documents export (any "export" attribute, "String" ids of string maps,
"export" entries of .xjsn documents), the mutator lists and objects named in screen layouts, and the effects
of the particle files each particle library loads (the emitter names of content/particle-sources/NAME.json
for content/particles/NAME.pyro). Each
exported file ("path") must exist below content/ (fonts come from the system's DejaVu package). Names compare
case-insensitively, as the library compares them.

The background sets are checked by what asks for them rather than by an attribute: a BackgroundLayer's
"background" attribute names set NN ("BackgroundsInfoNN"); one without it shows the selected island's set,
so every island of the main menu's carousel needs its set. The sets must be in the main library (the layer
looks there), and every picture a set lists must exist and be a PNG picture. The screens that show a
background set (SCREENS_WITH_BACKGROUND) must hold the layer and its bubbles or motes. The screens whose
windows blur what lies behind them hold their blur "BlurShader", and those with distortion ripples their
render target "GameRTT" (SCREEN_OBJECTS); the libraries of the screens whose windows switch that blur hold
the lists that switch it (WINDOW_BLUR_SCREENS). Every shipped language file (content/language/language_*.xml)
gives the same strings: a player of one language never sees another's text, or none.

Every island of the carousel has its town: the library screens/town/NN/town.xml (opened below the town
screen's layout) with the town's "TownLayer" and "PreviewLayer", and the price table "TownPriceNN" in the main
library. An island without them would show another island's town.

Run: python3 tests/content/content_names.py [--list]   (--list prints every name asked for, by kind)
Exit code 0 when every name is found, 1 otherwise (the missing ones are printed).
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
CODE_FOLDERS = ("game", "services", "registration")
FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"

# Attributes of content documents that name a library entry, by kind.
ASKING_ATTRIBUTES = {
    "image": "picture",
    "currency": "picture",
    "font": "font",
    "mutator": "mutator list",
    "mutator_show": "mutator list",
    "mutator_hide": "mutator list",
    "text_id": "string",
    "hint_text": "string",
    "pyro": "particle library",
    "library": "particle library",
    "particles": "particle effect",
}

# Calls of the code whose first literal argument is a library name, by kind.
ASKING_CALLS = {
    "GetImage": "picture",
    "PlaySound": "sound",
    "Sound": "sound",
    "SoundLater": "sound",
    "QueueSound": "sound",
    "PlaySample": "sound",
    "GetSample": "sound",
    "GetStream": "music",
    "ResumeMusic": "music",
    "SwitchMusic": "music",
    "GetDisplayObject": "prototype",
    "CloneDisplayObject": "prototype",
    "GetString": "string",
    "OpenWindow": "dialog",
    "ShowHint": "dialog",
    "ShowWindow": "dialog",
    "AddMutatorListByName": "mutator list",
    "GetMutatorList": "mutator list",
}

# Names the code builds: (file, regular expression of the literals that are names, kind).
NAME_TABLES = [
    ("game/bonuses/BonusNames.cpp", r'"(UI_BONUS_[A-Z0-9_]+)"', "picture"),
    ("game/gameplay/GameplayMusicList.h", r'"((?:GAMEPLAY|AMBIENT)[A-Z0-9_]*)"', "music"),
    # The level's first-time hints: {id, "dialog", applies}.
    ("game/gameplay/GameplayScreen.cpp", r'\{\d+,\s*"(Window[A-Za-z0-9_]+)"', "dialog"),
    # The bonus panel's first-time hints: {{id, "dialog"}, bonus, rule}.
    ("game/gameplay/BonusPanelHints.cpp", r'\{\{\d+,\s*"(Window[A-Za-z0-9_]+)"', "dialog"),
]
# Numbered families: Numbered("BONUS_BOMB", size) with the bombs' sizes 1-4, and the bombs' bursts and
# ripples.
NUMBERED = [("BONUS_BOMB", range(1, 5), "sound", "game/bonuses/GameBonusBomb.cpp"),
            ("bomb_explode", range(1, 5), "particle effect", "game/bonuses/GameBonusBomb.cpp"),
            ("wave_distortion", range(1, 5), "particle effect", "game/bonuses/GameBonusBomb.cpp")]

# Particle effects the code starts by name: AddPyro("name", ...), KeepPyro, a GfxPyroSystem or GfxRoundFly
# made with the name, the explosions' QueueParticles("name"), Pyro("name", ...) of the top panel; AddPyroToLayer("Layer", "name"), KeepPyroOnLayer and
# the bonuses' Pyro("Layer" or nullptr, "name"); either of two literals chosen by "?:". Effect names are lower
# case, layer names not.
PARTICLE_FOLDERS = CODE_FOLDERS + ("tools",)
PARTICLE_CALL = re.compile(
    r'\b(?:AddPyro|KeepPyro|Pyro|QueueParticles|GfxPyroSystem>?|GfxRoundFly>?)\(\s*"([a-z][a-z0-9_]*)"')
PARTICLE_ON_LAYER = re.compile(
    r'\b(?:AddPyroToLayer|KeepPyroOnLayer|Pyro)\(\s*(?:"[A-Za-z0-9_]+"|nullptr)\s*,\s*"([a-z][a-z0-9_]*)"')
PARTICLE_CHOICE = re.compile(r'\b(?:AddPyro|Pyro)\([^;"]*\?\s*"([a-z][a-z0-9_]*)"\s*:\s*"([a-z][a-z0-9_]*)"')
PARTICLE_SOURCES = os.path.join(CONTENT, "particle-sources")

# Screens' own mutator lists played by Play("Name") are asked of the screen's library, and
# PlayMutatorListOn("Object", "List") plays a list of the library on a named object of the screen.
# Files whose own Play(...) is no screen's (the shaman's Play starts an animation of its movie).
OWN_PLAY = {"game/controls/Shaman.cpp"}
PLAY_CALL = re.compile(r'\bPlay\("([A-Za-z0-9_]+)"\s*[),]')
# Hints::Show(screen, "Dialog", id, ...) opens a hint's dialog from the screen's library.
HINT_CALL = re.compile(r'\bHints::Show\([^,;]+,\s*"([A-Za-z0-9_]+)"')
PLAY_ON_CALL = re.compile(r'\bPlayMutatorListOn\("[^"]*",\s*(?:[^;]*\?\s*)?"([A-Za-z0-9_]+)"(?:\s*:\s*"([A-Za-z0-9_]+)")?')
# A sound or music call's argument may choose between literal names ("A" : "B").
CHOICE = re.compile(r'"([A-Z][A-Z0-9_]*)"\s*:\s*"([A-Z][A-Z0-9_]*)"')


def documents():
    for folder, _, files in os.walk(CONTENT):
        if os.path.basename(folder) == "generators":
            continue
        for name in sorted(files):
            if name.endswith((".xml", ".xjsn")):
                yield os.path.join(folder, name)


def resolve(path, document, group_dir):
    """The content file a library path names: "~/" is the document's folder; a group's "dir" goes first."""
    if group_dir and not path.startswith("~/"):
        path = group_dir.rstrip("/") + "/" + path
    if path.startswith("~/"):
        return os.path.join(os.path.dirname(document), path[2:])
    return os.path.join(CONTENT, path)


def file_exists(path):
    if os.path.exists(path):
        return True
    rel = os.path.relpath(path, CONTENT)
    if rel.startswith("fonts/"):
        return os.path.exists(os.path.join(FONT_FOLDER, os.path.basename(rel)))
    # Libraries name documents with or without their extension.
    return any(os.path.exists(path + ext) for ext in (".xml", ".xjsn", ".json", ".wav", ".png"))


# What an exporting element holds, by its tag; any other tag exports a prototype object.
EXPORT_KINDS = {
    "Image": "picture",
    "ImageFrame": "picture",
    "Sample": "sound",
    "Music": "music",
    "Font": "font",
    "DialogData": "dialog",
    "HintData": "dialog",
    "MutatorList": "mutator list",
    "PyroLibrary": "particles",
}
# The kinds each asked kind accepts.
ACCEPTS = {
    "picture": {"picture"},
    "sound": {"sound"},
    "music": {"music"},
    "font": {"font"},
    "string": {"string"},
    "dialog": {"dialog"},
    "mutator list": {"mutator list"},
    "prototype": {"prototype", "picture", "dialog", "particles"},
    "particle library": {"particles"},
    "particle effect": {"particle effect"},
    "film file": {"film file"},
}

# The background sets of BackgroundLayer objects.
EXPORT_KINDS["BackgroundsInfo"] = "background set"
ACCEPTS["background set"] = {"background set"}
# The main menu's carousel: one island per item, each with its background set.
ISLANDS_LAYOUT = "screens/mainmenu/layout.xml"
# The towns: one per island of the carousel, each with its price table in the main library.
TOWN_LAYOUT = "screens/town/layout.xml"
TOWN_CONTENT = "screens/town/%02d/town.xml"
TOWN_CONTENT_PATTERN = re.compile(r"screens/town/\d\d/town\.xml$")
TOWN_OBJECTS = ("TownLayer", "PreviewLayer")
EXPORT_KINDS["TownPrice"] = "price table"
ACCEPTS["price table"] = {"price table"}
# The screens that show a background set (an island's sea floor, the menu's sky and sea), and what they
# hold for it.
SCREENS_WITH_BACKGROUND = {
    "screens/gameplay/layout.xml": ("BackgroundLayer", "BubbleEmitter", "FlyingDust"),
    "screens/editor/layout.xml": ("BackgroundLayer", "BubbleEmitter"),
    "screens/mainmenu/layout.xml": ("BackgroundLayer", "FlyingDust"),
}

# Named objects the code looks up in a screen's layout: the blur that the screen's windows switch on behind
# them ("BlurShader"), and the render target the distortion ripples of "GfxWaves" sample ("GameRTT").
SCREEN_OBJECTS = {
    "screens/mainmenu/layout.xml": (("BlurVFX", "BlurShader"), ("RenderTarget", "GameRTT")),
    "screens/gameplay/layout.xml": (("BlurVFX", "BlurShader"), ("RenderTarget", "GameRTT")),
    "screens/town/layout.xml": (("BlurVFX", "BlurShader"), ("RenderTarget", "GameRTT")),
    "screens/loader/layout.xml": (("BlurVFX", "BlurShader"),),
    "screens/editor/layout.xml": (("BlurVFX", "BlurShader"),),
}
# The screens whose windows switch their "BlurShader" on and off with the lists of screens/windows/blur.xml:
# a list the screen's own library lacks is looked up in vain, and the dialog shows over a sharp screen.
WINDOW_BLUR_SCREENS = ("screens/mainmenu/layout.xml", "screens/gameplay/layout.xml", "screens/town/layout.xml",
                       "screens/editor/layout.xml")
WINDOW_BLUR_LISTS = ("EnableBlurVFX", "DisableBlurVFX")

# The language library and the main library every screen's library has as parents.
LANGUAGE_LIBRARY = ["language/country.xml", "language/language_en.xml", "properties/fonts_en.xml",
                    "music/music.xml"]
MAIN_LIBRARY = ["properties/resources.xml"]


class Document:
    """One content document: what it exports, what it asks for, what it imports."""

    def __init__(self, path):
        self.path = path
        self.where = os.path.relpath(path, ROOT)
        self.exports = set()  # (kind, lower-case name)
        self.asks = {}  # (kind, name) -> where
        self.imports = []  # absolute paths
        self.islands = 0  # the island items of the layout
        self.object_tags = set()  # the element names of the layout's objects (outside library elements)
        self.background_layers = []  # the set each BackgroundLayer names; None: the selected island's
        # The same in document order: ("export", kind, name), ("ask", kind, name, where) (inside a
        # library element only), ("import", path).
        self.events = []
        self.errors = []


def is_png(path):
    if not os.path.isfile(path):
        return False
    with open(path, "rb") as f:
        return f.read(8) == b"\x89PNG\r\n\x1a\n"


def find_document(path):
    for candidate in (path, path + ".xml", path + ".xjsn"):
        if os.path.isfile(candidate):
            return candidate
    return None


class Content:
    def __init__(self):
        self.documents = {}
        self.code_asks = {}  # (kind, name) -> where
        self.errors = []

    def document(self, path):
        path = os.path.normpath(path)
        if path not in self.documents:
            doc = Document(path)
            self.documents[path] = doc
            if path.endswith(".xjsn"):
                self.read_xjsn(doc)
            else:
                self.read_xml(doc)
            self.errors.extend(doc.errors)
        return self.documents[path]

    def read_xml(self, doc):
        try:
            tree = ET.parse(doc.path)
        except ET.ParseError as error:
            doc.errors.append("%s: does not parse (%s)" % (doc.where, error))
            return
        self.walk(doc, tree.getroot(), "", False)

    def walk(self, doc, element, group_dir, in_library):
        in_library = in_library or element.tag == "Library"
        if element.tag == "Group" and "dir" in element.attrib:
            group_dir = element.attrib["dir"]
        export = element.attrib.get("export")
        if export:
            doc.exports.add((EXPORT_KINDS.get(element.tag, "prototype"), export.lower()))
            doc.events.append(("export", EXPORT_KINDS.get(element.tag, "prototype"), export.lower()))
            file = element.attrib.get("path")
            if file and not file_exists(resolve(file, doc.path, group_dir)):
                doc.errors.append("%s: %s '%s' names the missing file %s" % (
                    doc.where, element.tag, export, os.path.relpath(resolve(file, doc.path, group_dir), ROOT)))
        if element.tag == "VideoMovie":
            self.check_film(doc, element)
        if element.tag == "Import" and "path" in element.attrib:
            target = find_document(resolve(element.attrib["path"], doc.path, ""))
            if target is None:
                doc.errors.append("%s: imports the missing document %s" % (doc.where, element.attrib["path"]))
            else:
                doc.imports.append(target)
                doc.events.append(("import", target))
        if element.tag == "PyroLibrary":
            self.read_particle_files(doc, element, group_dir)
        if element.tag == "GfxLayer" and "pyro" not in element.attrib:
            doc.errors.append("%s: the effect layer '%s' names no particle library (pyro=)" % (
                doc.where, element.attrib.get("name", "")))
        if element.tag == "String" and "id" in element.attrib:
            doc.exports.add(("string", element.attrib["id"].lower()))
            doc.events.append(("export", "string", element.attrib["id"].lower()))
        if element.tag == "MutatorObject":
            self.check_mutate_orders(doc, element)
        for attribute, kind in ASKING_ATTRIBUTES.items():
            if element.tag == "Mutate":
                break  # asks its MutatorObject, checked above
            value = element.attrib.get(attribute)
            if value and not value.startswith("~") and "%" not in value:
                doc.asks.setdefault((kind, value), doc.where)
                if in_library:
                    doc.events.append(("ask", kind, value, doc.where))
        if not in_library:
            doc.object_tags.add(element.tag)
            doc.islands += element.tag == "IslandItem"
        if element.tag == "BackgroundLayer":
            wanted = element.attrib.get("background", "").replace(";", ",").split(",")[0].strip()
            doc.background_layers.append(int(wanted) if wanted.isdigit() else None)
        if element.tag == "BackgroundsInfo":
            self.check_background_set(doc, element)
        for child in element:
            self.walk(doc, child, group_dir, in_library)

    def read_particle_files(self, doc, element, group_dir):
        """A particle library exports the effects of every file it loads ("path" on it and on its "file"
        children); each file is made from the description of the same name in content/particle-sources."""
        paths = [element.attrib["path"]] if "path" in element.attrib else []
        paths += [f.attrib["path"] for f in element if f.tag == "file" and "path" in f.attrib]
        for path in paths:
            file = resolve(path, doc.path, group_dir)
            if not os.path.isfile(file):
                doc.errors.append("%s: PyroLibrary '%s' names the missing file %s" % (
                    doc.where, element.attrib.get("export", ""), os.path.relpath(file, ROOT)))
                continue
            source = os.path.join(PARTICLE_SOURCES, os.path.splitext(os.path.basename(file))[0] + ".json")
            if not os.path.isfile(source):
                doc.errors.append("%s: %s has no description %s" % (
                    doc.where, os.path.relpath(file, ROOT), os.path.relpath(source, ROOT)))
                continue
            with open(source, encoding="utf-8") as f:
                emitters = json.load(f).get("emitters", [])
            for emitter in emitters:
                # Effect names compare exactly (case-sensitive) in the particle kit; kept as they are.
                doc.exports.add(("particle effect", emitter["name"].lower()))
                doc.events.append(("export", "particle effect", emitter["name"].lower()))

    @staticmethod
    def check_background_set(doc, element):
        """Every picture of a set is its folder ("dir", joined as is) and the picture's "path"."""
        pictures = [image.attrib.get("path", "") for image in element if image.tag == "Image"]
        if not any(pictures):
            doc.errors.append("%s: background set '%s' lists no picture" % (doc.where, element.attrib.get("export")))
        for picture in filter(None, pictures):
            file = os.path.join(CONTENT, element.attrib.get("dir", "") + picture)
            if not is_png(file):
                doc.errors.append("%s: background set '%s' names the missing or unreadable picture %s" % (
                    doc.where, element.attrib.get("export"), os.path.relpath(file, ROOT)))

    def check_film(self, doc, element):
        """A film's files are resource paths below content/."""
        for attribute in ("video", "audio", "language"):
            value = element.attrib.get(attribute)
            if not value:
                continue
            doc.asks.setdefault(("film file", value), doc.where)
            candidates = [value]
            if attribute == "language":
                base, ext = os.path.splitext(value)
                candidates.append("%s_en%s" % (base, ext))
            if any(os.path.isfile(os.path.join(CONTENT, c)) for c in candidates):
                # Found where the layout stands: the file is its own answer.
                doc.exports.add(("film file", value.lower()))
            else:
                doc.errors.append("%s: VideoMovie '%s' plays the missing %s file %s" % (
                    doc.where, element.attrib.get("name", ""), attribute, value))

    @staticmethod
    def check_mutate_orders(doc, element):
        """A MutatorObject's "Mutate" orders name the lists written inside it."""
        own = {child.attrib.get("name", child.tag).lower() for child in element if child.tag != "Mutate"}
        for order in element:
            if order.tag == "Mutate" and order.attrib.get("mutator", "").lower() not in own:
                doc.errors.append("%s: a Mutate order names '%s', which its MutatorObject does not hold" % (
                    doc.where, order.attrib.get("mutator", "")))

    def read_xjsn(self, doc):
        text = open(doc.path, encoding="utf-8").read()
        for tag, name in re.findall(r'\b([A-Za-z]+)\s*:\s*\{[^{}]*?\bexport\s*:\s*"([^"]+)"', text):
            doc.exports.add((EXPORT_KINDS.get(tag, "prototype"), name.lower()))
        for attribute, kind in ASKING_ATTRIBUTES.items():
            for value in re.findall(r'\b%s\s*:\s*"([^"]+)"' % attribute, text):
                doc.asks.setdefault((kind, value), doc.where)

    def closure(self, roots):
        """The documents a library is made of: the roots and everything they import."""
        seen = []
        stack = [os.path.join(CONTENT, r) for r in roots]
        while stack:
            path = os.path.normpath(stack.pop())
            if path in seen:
                continue
            seen.append(path)
            stack.extend(self.document(path).imports)
        return seen

    def read_code(self):
        calls = re.compile(r'\b(%s)\("([A-Za-z0-9_]+)"\s*[),]' % "|".join(ASKING_CALLS))
        chosen = re.compile(r'\b(%s)\([^;"]*\?\s*' % "|".join(ASKING_CALLS) + CHOICE.pattern)
        for folder in CODE_FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                for name in sorted(files):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(base, name)
                    text = open(path, encoding="utf-8").read()
                    where = os.path.relpath(path, ROOT)
                    for call, value in calls.findall(text):
                        self.code_asks.setdefault((ASKING_CALLS[call], value), where)
                    for call, first, second in chosen.findall(text):
                        for value in (first, second):
                            self.code_asks.setdefault((ASKING_CALLS[call], value), where)
                    for value in PLAY_CALL.findall(text) if where not in OWN_PLAY else []:
                        self.code_asks.setdefault(("mutator list", value), where)
                    for value in HINT_CALL.findall(text):
                        self.code_asks.setdefault(("dialog", value), where)
                    for values in PLAY_ON_CALL.findall(text):
                        for value in filter(None, values):
                            self.code_asks.setdefault(("mutator list", value), where)
        for folder in PARTICLE_FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                for name in sorted(files):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(base, name)
                    text = open(path, encoding="utf-8").read()
                    where = os.path.relpath(path, ROOT)
                    for value in PARTICLE_CALL.findall(text) + PARTICLE_ON_LAYER.findall(text):
                        self.code_asks.setdefault(("particle effect", value), where)
                    for values in PARTICLE_CHOICE.findall(text):
                        for value in values:
                            self.code_asks.setdefault(("particle effect", value), where)
        for file, pattern, kind in NAME_TABLES:
            text = open(os.path.join(ROOT, file), encoding="utf-8").read()
            for value in re.findall(pattern, text):
                self.code_asks.setdefault((kind, value), file)
        for base, numbers, kind, file in NUMBERED:
            for n in numbers:
                self.code_asks.setdefault((kind, "%s%d" % (base, n)), file)


# The kinds a prototype looks up while its document is read.
READ_AT_ONCE = ("picture", "font")


def asked_early(content, roots, exports):
    """The pictures and fonts a library's documents name before the library has read their export: a
    prototype inside a library element looks them up while the document is read, so an import or element
    that brings them must come first (a layout's own objects are made after its libraries are read).
    `roots` are read in order, each import where it stands; `exports` is what the parents hold."""
    seen = set(exports)
    early = []
    reading = set()

    def read(path):
        path = os.path.normpath(path)
        if path in reading:
            return
        reading.add(path)
        for event in content.document(path).events:
            if event[0] == "export":
                seen.add((event[1], event[2]))
            elif event[0] == "import":
                read(event[1])
            elif event[1] in READ_AT_ONCE and not found(seen, event[1], event[2]):
                early.append((event[1], event[2], event[3]))
        reading.discard(path)

    for root in roots:
        read(os.path.join(CONTENT, root))
    return early


def found(exports, kind, name):
    return any((k, name.lower()) in exports for k in ACCEPTS[kind])


# Documents the code opens as libraries whose parent is another screen's library (a window's own library
# below the screen that opens it; a town below the town screen), and documents opened together with a
# layout into one library (the loader's title in the player's language).
OPENED_BELOW = {
    "screens/other/window_profiles.xml": ["screens/mainmenu/layout.xml"],
    "screens/other/window_rate.xml": ["screens/mainmenu/layout.xml", "screens/town/layout.xml"],
    "screens/other/window_sale.xml": ["screens/mainmenu/layout.xml", "screens/town/layout.xml",
                                      "screens/gameplay/layout.xml"],
    "screens/dialog_test.xml": ["screens/mainmenu/layout.xml"],
    "screens/other/window_facebook.xml": ["screens/mainmenu/layout.xml"],
    "screens/store_test.xjsn": ["screens/mainmenu/layout.xml"],
}
OPENED_WITH = {"screens/loader/layout.xml": ["screens/loader/title_en.xml"]}


def scopes(content):
    """Each library as the game builds it: (name, its documents, every export it and its parents hold).

    The language library is the root; the main library is below it; each screen's layout (with what it
    imports) is a library below the main one, and so is every other document the code opens on its own,
    below the screens that open it (OPENED_BELOW). Documents that others import are checked as part of
    their importers."""
    language = content.closure(LANGUAGE_LIBRARY)
    main = content.closure(MAIN_LIBRARY)
    parents = set()
    for path in language + main:
        parents |= content.document(path).exports
    result = [("language library", language, parents, [], parents), ("main library", main, parents, [], parents)]
    covered = set(language + main)
    roots = []
    for path in documents():
        rel = os.path.relpath(path, CONTENT)
        if rel.startswith("screens/") and path not in covered:
            content.document(path)
            roots.append(rel)
    imported = set()
    for doc in list(content.documents.values()):
        imported.update(doc.imports)
    for extra in OPENED_WITH.values():
        imported.update(os.path.join(CONTENT, e) for e in extra)
    for rel in roots:
        if os.path.join(CONTENT, rel) in imported:
            continue
        owners = [TOWN_LAYOUT] if TOWN_CONTENT_PATTERN.match(rel) else OPENED_BELOW.get(rel, [None])
        for owner in owners:
            roots = [rel] + OPENED_WITH.get(rel, [])
            own = content.closure(roots)
            below = set(parents)
            for member in content.closure([owner] + OPENED_WITH.get(owner, [])) if owner else []:
                below |= content.document(member).exports
            exports = set(below)
            for member in own:
                exports |= content.document(member).exports
            result.append((rel + (" below " + owner if owner else ""), own, exports, roots, below))
    return result, parents


def screen_objects(path):
    """The (element, lower-case name) pairs of a layout's objects, outside its library elements."""
    objects = set()

    def walk(element):
        for child in element:
            if child.tag == "Library":
                continue
            objects.add((child.tag, child.get("name", "").lower()))
            walk(child)

    try:
        walk(ET.parse(path).getroot())
    except (OSError, ET.ParseError):
        pass
    return objects


def background_asks(content):
    """The background sets asked for and not in the main library: (kind, name, library) -> where."""
    missing = {}
    main_exports = set()
    for path in content.closure(MAIN_LIBRARY):
        main_exports |= content.document(path).exports
    islands = content.document(os.path.join(CONTENT, ISLANDS_LAYOUT)).islands
    for rel, wanted in SCREENS_WITH_BACKGROUND.items():
        for tag in wanted:
            if tag not in content.document(os.path.join(CONTENT, rel)).object_tags:
                missing[("background object", tag, rel)] = "the background of " + rel
    for rel, wanted in SCREEN_OBJECTS.items():
        objects = screen_objects(os.path.join(CONTENT, rel))
        for tag, name in wanted:
            if (tag, name.lower()) not in objects:
                missing[("screen object", "%s %s" % (tag, name), rel)] = "the code's look-up in " + rel
    for rel in WINDOW_BLUR_SCREENS:
        exports = set(main_exports)
        for member in content.closure([rel]):
            exports |= content.document(member).exports
        for name in WINDOW_BLUR_LISTS:
            if not found(exports, "mutator list", name):
                missing[("mutator list", name, rel)] = "the windows' blur on " + rel
    for doc in list(content.documents.values()):
        for wanted in doc.background_layers:
            for number in [wanted] if wanted is not None else range(1, islands + 1):
                name = "BackgroundsInfo%02d" % number
                if not found(main_exports, "background set", name):
                    missing[("background set", name, "main library")] = doc.where
    return missing


def town_asks(content):
    """The towns and price tables the carousel's islands need and the content lacks: (kind, name, library) ->
    where."""
    missing = {}
    main_exports = set()
    for path in content.closure(MAIN_LIBRARY):
        main_exports |= content.document(path).exports
    islands = content.document(os.path.join(CONTENT, ISLANDS_LAYOUT)).islands
    for number in range(1, islands + 1):
        where = "island %d of %s" % (number, ISLANDS_LAYOUT)
        rel = TOWN_CONTENT % number
        path = os.path.join(CONTENT, rel)
        if not os.path.isfile(path):
            missing[("town", rel, "content")] = where
        else:
            exports = content.document(path).exports
            for name in TOWN_OBJECTS:
                if not found(exports, "prototype", name):
                    missing[("prototype", name, rel)] = where
        name = "TownPrice%02d" % number
        if not found(main_exports, "price table", name):
            missing[("price table", name, "main library")] = where
    return missing


def language_gaps():
    """Lines for the strings one shipped language has and another lacks: the player of that language would see
    the layout's own English text, or none."""
    folder = os.path.join(CONTENT, "language")
    ids = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith("language_") and name.endswith(".xml"):
            tree = ET.parse(os.path.join(folder, name))
            ids[name] = {e.attrib["id"] for e in tree.iter("String") if "id" in e.attrib}
    every = set().union(*ids.values()) if ids else set()
    return ["language/%s lacks the string '%s' that another language has" % (name, missing)
            for name, have in sorted(ids.items()) for missing in sorted(every - have)]


def main():
    content = Content()
    content.read_code()
    libraries, parents = scopes(content)
    missing = {}  # (kind, name) -> (where, library)
    early = {}  # (kind, name, library) -> where
    for library, members, exports, roots, below in libraries:
        for member in members:
            for (kind, name), where in content.document(member).asks.items():
                if not found(exports, kind, name):
                    missing.setdefault((kind, name, library), where)
        for kind, name, where in asked_early(content, roots, below):
            if found(exports, kind, name):
                early.setdefault((kind, name, library), where)
    # Names asked by code: any library of the game may be the one asked, so the name must be exported by
    # one of them with the kind asked for.
    everything = set()
    for doc in list(content.documents.values()):
        everything |= doc.exports
    for (kind, name), where in content.code_asks.items():
        if not found(everything, kind, name):
            missing.setdefault((kind, name, "any library"), where)
    for (kind, name, library), where in background_asks(content).items():
        missing.setdefault((kind, name, library), where)
    for (kind, name, library), where in town_asks(content).items():
        missing.setdefault((kind, name, library), where)
    if "--list" in sys.argv:
        asked = dict(content.code_asks)
        for doc in content.documents.values():
            for key, where in doc.asks.items():
                asked.setdefault(key, where)
        for (kind, name), where in sorted(asked.items()):
            print("%-13s %-36s %s" % (kind, name, where))
    for (kind, name, library), where in sorted(missing.items()):
        print("not in the content: %s '%s' asked by %s, looked up in %s" % (kind, name, where, library))
    for (kind, name, library), where in sorted(early.items()):
        print("%s '%s' asked by %s before %s reads its export (move it earlier)" % (kind, name, where, library))
    for line in content.errors:
        print(line)
    gaps = language_gaps()
    for line in gaps:
        print(line)
    asked_count = len(content.code_asks) + sum(len(d.asks) for d in content.documents.values())
    print("%d names asked for in %d documents and the code; %d missing; %d file errors" % (
        asked_count, len(content.documents), len(missing), len(content.errors)))
    return 1 if missing or early or content.errors or gaps else 0


if __name__ == "__main__":
    sys.exit(main())
