#!/usr/bin/env python3
"""Makes the README's screenshots: the logo, the intro film, the main menu, a level, a level window, the town, a
level's background with its bubbles, particles on the board, a window over the blurred gameplay screen and the
town's purchase wave in flight.

Each picture comes from its own run of the built program under Xvfb (xvfb-run, software OpenGL, no sound
device), started from a temporary folder with links to the program and its packs, a config.xml that sets
the run up, and a temporary user-data folder; the program's --screenshot option saves a few frames near
the chosen one (a shot with no frames of its own is taken by the game, as its config asks), and the first of
them that shows more than a black screen is kept. The shots named in PLAYED are taken as a player sees them
instead: a player's config.xml (no developer mode, no cheat keys), the program on a virtual display of the
script's own, xdotool's presses once the log says the screen or window takes input, and F11, the player's
screenshot key (for a shot named in
BRIGHTEST, the one with the most near-white pixels: the frame where the most particles glow). The pictures are
halved (to 512 x 384; CROP names the ones cut out at full size instead) and written as RGB PNGs into
docs/screenshots/.

    scripts/screenshots.py [--build DIR] [--out DIR] [--only NAME ...]

DIR defaults to build-test (any build with veltra, main.pak and settings.pak). Frame numbers assume the
game's 60 frames a second; a shot that stays black is reported and the script exits 1.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

# name -> (config.xml attributes, frames to run, frames to save). The first start of a user shows the
# intro film (4 s) and runs the loader's two 2 s frame-rate probes, so the menu comes at about frame 730.
# A shot named in PREPARE has a run before it, in the same user-data folder, that sets the profile up.
SHOTS = {
    # The maker's logo, shown first.
    "logo": ({}, 60, [30, 40, 50]),
    # The intro film of a new player, after the logo (see ON_SCREEN): the islands risen, the logo popped in.
    "film": ({}, 700, list(range(30, 700, 6))),
    # The town's first purchase: its wave (a glowing orb with its tail) on the way from the screen's middle to the
    # new stage, the island at full size (see CROP). The purchase comes at the town's 90th tick, on whatever frame
    # the load lets that be, and the wave flies for a quarter second of game time, so the game itself takes the
    # picture from the first frame shown 0.1 s of game time after the purchase starts ("town_buy_shot_ms"): no
    # frame number would catch the wave in flight on every machine.
    "town_wave": ({"cheat_keys": "true", "start_screen": "Town", "town_buy": "true", "town_buy_shot_ms": "100"},
                  600, []),
}
# Shots kept at full size, cut to (x, y, width, height) of the 1024 x 768 frame instead of halved.
CROP = {"background": (0, 0, 512, 384), "town_wave": (200, 150, 512, 384)}
# A shot named here is kept from the frames saved while that screen showed (as the log tells), the one at
# three quarters of them: the film's time in frames depends on the machine's speed.
ON_SCREEN = {"film": "Video"}
# Shots that keep the frame with the most glowing particles rather than the first one drawn.
BRIGHTEST = {"particles"}
# The town shows the islands the main menu has counted into the profile: a visit to the menu first.
PREPARE = {"town_wave": ({"developer": "true"}, 780)}
# Shots a player takes: name -> the steps, each a log line to wait for (written after the step before) and
# then what the player does: a press at (x, y) of the 1024 x 768 window, SHOOT for the screenshot key, or SWAP
# for swaps tried across the board until one is a move, then the screenshot key pressed a few times while its
# bricks break (the shot named in BRIGHTEST keeps the brightest of those frames). The program runs with
# --menu-frames, so nobody needs to press a key on the loader.
SHOOT, SWAP = "shoot", "swap"
# Level 1 reached from the menu as a new player reaches it: Play (which also puts the start hint away), the
# swap tutorial's OK, Normal play in the relaxed-mode window, the cells hint's OK; then its start window.
TO_LEVEL_1 = [("GAME: window ready: WindowHint_Start", (512, 646)),
              ("GAME: window ready: WindowTutorialSwap", (512, 500)),
              ("GAME: window ready: WindowRelaxedMode", (681, 500)),
              ("GAME: window ready: WindowHintCells", (512, 500))]
# Level 1 in play: its start window's Play pressed.
IN_LEVEL_1 = TO_LEVEL_1 + [("GAME: window ready: WindowStart", (512, 500))]
PLAYED = {
    # The menu of a new player resting on the first island, with the first visit's hint pointing at Play.
    "menu": [("GAME: window ready: WindowHint_Start", SHOOT)],
    # The first island's town, entered as a player does: a press on the island in the menu's carousel (which
    # also puts the start hint away).
    "town": [("GAME: window ready: WindowHint_Start", (512, 330)),
             ("Opal::GameScreenManager: Screen ready: Town", SHOOT)],
    # Level 1's start window with the island guide.
    "window": TO_LEVEL_1 + [("GAME: window ready: WindowStart", SHOOT)],
    # The swap tutorial of level 1 over the blurred gameplay screen (stored settings allow the blur).
    "blur": TO_LEVEL_1[:1] + [("GAME: window ready: WindowTutorialSwap", SHOOT)],
    # Level 1 in play, the board at rest before the first move, once the top panel (level, moves, targets) and
    # the bonus panel have slid in after the start window: they are off the screen when the window closes.
    "level": IN_LEVEL_1 + [("GAME: level 1 ready: its panels are in", SHOOT)],
    # Level 1's first move: the bricks it lines up break in sparkles and bursts.
    "particles": IN_LEVEL_1 + [("GAME: window closed: WindowStart", SWAP)],
    # The first island's sea floor behind level 1, with its bubbles and motes, as the level above shows it: the
    # top left quarter of the screen at full size (see CROP).
    "background": IN_LEVEL_1 + [("GAME: level 1 ready: its panels are in", SHOOT)],
}
# Level 1's cells (x, y) in the 1024 x 768 window for SWAP: a band of the board's middle rows, each cell
# swapped with its right-hand neighbour.
SWAP_CELLS = [(229 + 61 * column, 178 + 61 * row) for row in (7, 6, 5, 4, 3, 2) for column in range(12)]
# Screenshot key presses after a move, and the seconds between them.
SWAP_SHOTS, SWAP_SHOT_GAP = 8, 0.1
# How long a played shot may wait for each of its log lines, in seconds.
PLAYED_DEADLINE = 120
# Settings stored in the user-data folder before a shot's run: the loader's probe taken, with the blur
# allowed (as the "Best" graphics level stores it).
SETTINGS = {
    "blur": '<Properties><Boolean id="PerfTest">true</Boolean><Boolean id="PerfTestBlur">true</Boolean>'
            '<Boolean id="PerfTestRTT">true</Boolean></Properties>',
}


def read_png(data):
    """(width, height, channels, rows of bytes) of an 8-bit RGB or RGBA PNG; None for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            channels = {2: 3, 6: 4}.get(colour, 0)
            if depth != 8 or not channels or interlace:
                return None
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def halve_rgb(width, height, channels, rows):
    """The picture at half size (2 x 2 averages), RGB rows."""
    out = []
    for y in range(0, height - 1, 2):
        top, bottom = rows[y], rows[y + 1]
        line = bytearray()
        for x in range(0, width - 1, 2):
            i, j = x * channels, (x + 1) * channels
            for k in range(3):
                line.append((top[i + k] + top[j + k] + bottom[i + k] + bottom[j + k] + 2) // 4)
        out.append(line)
    return width // 2, height // 2, out


def crop_rgb(picture, box):
    """The box (x, y, width, height) of the picture, RGB rows."""
    _, _, channels, rows = picture
    x, y, width, height = box
    out = []
    for line in rows[y:y + height]:
        cut = bytearray()
        for i in range(x, x + width):
            cut += line[i * channels:i * channels + 3]
        out.append(cut)
    return width, height, out


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    # Filter "up" on every row: it suits pictures with large smooth areas.
    raw, previous = bytearray(), bytearray(width * 3)
    for line in rows:
        raw.append(2)
        raw += bytes((line[i] - previous[i]) & 255 for i in range(len(line)))
        previous = line
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def is_black(picture):
    _, _, channels, rows = picture
    return all(max(line[i] for i in range(0, len(line), channels * 16)) < 16 for line in rows[::16])


def glow(picture):
    """How many near-white pixels the picture has (every 4th pixel of every 4th row)."""
    _, _, channels, rows = picture
    return sum(1 for line in rows[::4] for i in range(0, len(line), channels * 4)
               if line[i] >= 240 and line[i + 1] >= 240 and line[i + 2] >= 240)


def run(game, data, root, config, frames, saves):
    """One run of the program from `game` with that config.xml, saving those frames."""
    attributes = "".join(' %s="%s"' % item for item in config.items())
    with open(os.path.join(game, "config.xml"), "w") as f:
        f.write("<config%s/>\n" % attributes)
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", os.path.join(game, "veltra"), "--frames", str(frames)]
    for frame in saves:
        command += ["--screenshot", str(frame)]
    env = dict(os.environ, XDG_DATA_HOME=data, ALSOFT_DRIVERS="null", LIBGL_ALWAYS_SOFTWARE="1",
               ASAN_OPTIONS="detect_leaks=0")
    subprocess.run(command, env=env, cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                   check=False)


def shown_on(log, screen):
    """The screenshot saved at three quarters of those the log shows while `screen` was entered last."""
    current, taken = None, []
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            if "Screen enter: " in line:
                current = line.split("Screen enter: ", 1)[1].strip()
            elif "OPAL: Screenshot '" in line and current == screen:
                taken.append(os.path.basename(line.split("'")[1]))
    return taken[len(taken) * 3 // 4:len(taken) * 3 // 4 + 1]


def shoot(build, name, config, frames, saves, out):
    with tempfile.TemporaryDirectory(prefix="veltra-shot-") as root:
        game = os.path.join(root, "game")
        data = os.path.join(root, "data")
        os.makedirs(game)
        os.makedirs(os.path.join(data, "Dovang Studio", "Veltra"))
        for file in ("veltra", "main.pak", "settings.pak"):
            try:
                os.link(os.path.join(build, file), os.path.join(game, file))
            except OSError:
                shutil.copy2(os.path.join(build, file), os.path.join(game, file))
        if name in PREPARE:
            run(game, data, root, PREPARE[name][0], PREPARE[name][1], [])
        if name in SETTINGS:
            with open(os.path.join(data, "Dovang Studio", "Veltra", "settings.xml"), "w") as f:
                f.write(SETTINGS[name])
        run(game, data, root, config, frames, saves)
        folder = os.path.join(data, "Dovang Studio", "Veltra", "screenshots")
        shots = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if name in ON_SCREEN:
            shots = shown_on(os.path.join(data, "Dovang Studio", "Veltra", "log.txt"), ON_SCREEN[name])
        kept = None
        for shot in shots:
            with open(os.path.join(folder, shot), "rb") as f:
                picture = read_png(f.read())
            if picture is None or is_black(picture):
                continue
            if name not in BRIGHTEST:
                kept = picture
                break
            if kept is None or glow(picture) > glow(kept):
                kept = picture
        if kept is not None:
            path = os.path.join(out, name + ".png")
            write_png(path, *(crop_rgb(kept, CROP[name]) if name in CROP else halve_rgb(*kept)))
            print("%s: %s (%d bytes)" % (name, os.path.relpath(path, ROOT), os.path.getsize(path)))
            return True
    print("%s: every shot was black or missing" % name, file=sys.stderr)
    return False


def wait_for_log(path, text, start, deadline):
    """The byte offset just past the first line holding `text` written after offset `start`; None when no such
    line comes within `deadline` seconds."""
    end, needle = time.monotonic() + deadline, text.encode()
    while time.monotonic() < end:
        try:
            with open(path, "rb") as f:
                f.seek(start)
                body = f.read()
        except OSError:
            body = b""
        at = body.find(needle)
        if at >= 0:
            line_end = body.find(b"\n", at)
            return start + (len(body) if line_end < 0 else line_end + 1)
        time.sleep(0.2)
    return None


def xdotool(env, action):
    """The action sent to the game's window once it is there."""
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Veltra$"] + action, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)


def swap_until_moved(env, log, mark):
    """Drags each cell of SWAP_CELLS onto its right-hand neighbour until the log says the level's first move was
    made (a swap that lines nothing up springs back); the log offset past that line, or None."""
    for x, y in SWAP_CELLS:
        xdotool(env, ["mousemove", "--window", "%1", str(x), str(y), "mousedown", "1",
                      "mousemove", "--window", "%1", str(x + 30), str(y),
                      "mousemove", "--window", "%1", str(x + 61), str(y), "mouseup", "1"])
        moved = wait_for_log(log, ": first move", mark, 1.0)
        if moved is not None:
            return moved
    return None


def game_folders(root, build, config):
    """The program and its packs from `build` copied into root/game with that config.xml text, and an empty
    user-data folder below root/data: (game, data, user)."""
    game = os.path.join(root, "game")
    data = os.path.join(root, "data")
    user = os.path.join(data, "Dovang Studio", "Veltra")
    os.makedirs(game)
    os.makedirs(user)
    for file in ("veltra", "main.pak", "settings.pak"):
        shutil.copy2(os.path.join(build, file), os.path.join(game, file))
    with open(os.path.join(game, "config.xml"), "w") as f:
        f.write(config)
    return game, data, user


def start_display():
    """A virtual display of the script's own: (its Xvfb process, its name ":N")."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        return server, ":" + f.readline().strip()


def stop(program, server):
    """Ends the program (SIGTERM, then SIGKILL after a minute) and then its display."""
    program.terminate()
    try:
        program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    server.terminate()
    server.wait()


def played(build, name, steps, out):
    """A shot taken as a player sees it: see PLAYED."""
    with tempfile.TemporaryDirectory(prefix="veltra-shot-") as root:
        game, data, user = game_folders(root, build, "<config/>\n")
        if name in SETTINGS:
            with open(os.path.join(user, "settings.xml"), "w") as f:
                f.write(SETTINGS[name])
        server, display = start_display()
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, ALSOFT_DRIVERS="null", LIBGL_ALWAYS_SOFTWARE="1",
                   ASAN_OPTIONS="detect_leaks=0")
        program = subprocess.Popen([os.path.join(game, "veltra"), "--menu-frames", "1000000"], env=env, cwd=root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log = os.path.join(user, "log.txt")
        ok, mark = True, 0
        try:
            for text, action in steps:
                mark = wait_for_log(log, text, mark, PLAYED_DEADLINE)
                if mark is None:
                    print("%s: the log never said '%s'" % (name, text), file=sys.stderr)
                    ok = False
                    break
                if action == SWAP:
                    mark = swap_until_moved(env, log, mark)
                    if mark is None:
                        print("%s: no swap of SWAP_CELLS was a move" % name, file=sys.stderr)
                        ok = False
                        break
                    for _ in range(SWAP_SHOTS):
                        xdotool(env, ["key", "--window", "%1", "F11"])
                        time.sleep(SWAP_SHOT_GAP)
                elif action == SHOOT:
                    xdotool(env, ["key", "--window", "%1", "F11"])
                else:
                    xdotool(env, ["mousemove", "--window", "%1", str(action[0]), str(action[1]), "click", "1"])
            if ok and wait_for_log(log, "OPAL: Screenshot '", mark, PLAYED_DEADLINE) is None:
                print("%s: the screenshot key saved nothing" % name, file=sys.stderr)
                ok = False
        finally:
            stop(program, server)
        folder = os.path.join(user, "screenshots")
        shots = sorted(os.listdir(folder)) if ok and os.path.isdir(folder) else []
        kept = None
        for shot in shots if name in BRIGHTEST else shots[-1:]:
            with open(os.path.join(folder, shot), "rb") as f:
                picture = read_png(f.read())
            if picture is not None and not is_black(picture) and (kept is None or glow(picture) > glow(kept)):
                kept = picture
        if kept is not None:
            path = os.path.join(out, name + ".png")
            write_png(path, *(crop_rgb(kept, CROP[name]) if name in CROP else halve_rgb(*kept)))
            print("%s: %s (%d bytes)" % (name, os.path.relpath(path, ROOT), os.path.getsize(path)))
            return True
    print("%s: no screenshot was taken" % name, file=sys.stderr)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    parser.add_argument("--only", nargs="*")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    ok = True
    for name, (config, frames, saves) in SHOTS.items():
        if not args.only or name in args.only:
            ok = shoot(os.path.abspath(args.build), name, config, frames, saves, args.out) and ok
    for name, steps in PLAYED.items():
        if not args.only or name in args.only:
            ok = played(os.path.abspath(args.build), name, steps, args.out) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
