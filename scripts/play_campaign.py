#!/usr/bin/env python3
"""Plays the whole campaign in the built game, unattended, from a fresh profile: the script presses the main
menu's Play as a player does (xdotool), then the computer player makes every move of every level ("autoplay")
and every town visit ("autoplay_town": the stars go on the cheapest offers, then "Play"), in the program's own
window on a virtual display of the script's own (Xvfb, software OpenGL, no sound
device), with a temporary user-data folder. It prints each level won, each town finished and each island opened
as the game's log says them, and ends when the game comes back to the main menu (no level left, or no heart) or
the time runs out.

    scripts/play_campaign.py [--build DIR] [--hours H] [--log FILE]

DIR defaults to build (veltra, main.pak and settings.pak). The game's log is copied to FILE when given. Exits 0
when every island after the first opened by play, in order, and 1 otherwise.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from screenshots import game_folders, start_display, stop, xdotool

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
CONFIG = '<config cheat_keys="true" start_screen="MainMenu" autoplay="true" autoplay_town="true"/>\n'
WON = re.compile(r"GAME: level (\d+) won: .*the profile holds (\d+) coins, (\d+) stars")
FINISHED = re.compile(r"GAME: TownScreen: town (\d+) finished after level (\d+): (\d+) coins paid(?:, island (\d+) opens)?")
MENU = "Screen ready: MainMenu"
# The main menu's Play in the 1024 x 768 window.
MENU_PLAY = (512, 646)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--hours", type=float, default=4.0)
    parser.add_argument("--log")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="veltra-campaign-") as root:
        game, data, user = game_folders(root, args.build, CONFIG)
        server, display = start_display()
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, ALSOFT_DRIVERS="null", LIBGL_ALWAYS_SOFTWARE="1")
        program = subprocess.Popen([os.path.join(game, "veltra")], env=env, cwd=root, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        log = os.path.join(user, "log.txt")
        opened, won, start, menu_at = [], 0, time.monotonic(), None
        offset, rest = 0, b""
        try:
            while time.monotonic() - start < args.hours * 3600 and program.poll() is None:
                time.sleep(1.0)
                try:
                    with open(log, "rb") as f:
                        f.seek(offset)
                        body = f.read()
                except OSError:
                    continue
                offset += len(body)
                lines = (rest + body).split(b"\n")
                rest = lines.pop()
                done = False
                for raw in lines:
                    line = raw.decode("utf-8", "replace")
                    minutes = (time.monotonic() - start) / 60.0
                    if m := WON.search(line):
                        won = int(m.group(1))
                        print("%6.1f min  level %d won: %s coins, %s stars" % (minutes, won, m.group(2), m.group(3)),
                              flush=True)
                    elif m := FINISHED.search(line):
                        island = m.group(4)
                        print("%6.1f min  town %s finished after level %s: %s coins%s" % (
                            minutes, m.group(1), m.group(2), m.group(3),
                            ", island %s opens" % island if island else ""), flush=True)
                        if island:
                            opened.append(int(island))
                    elif "Screen ready: Gameplay" in line:
                        menu_at = None
                    elif MENU in line and won == 0:
                        menu_at = time.monotonic()
                    elif MENU in line:
                        print("%6.1f min  back at the main menu after level %d" % (minutes, won), flush=True)
                        done = True
                if done:
                    break
                # The first menu: Play, pressed again until a level starts.
                if won == 0 and menu_at is not None and time.monotonic() - menu_at > 3.0:
                    xdotool(env, ["mousemove", "--window", "%1", str(MENU_PLAY[0]), str(MENU_PLAY[1]), "click", "1"])
                    menu_at = time.monotonic()
        finally:
            stop(program, server)
            if args.log and os.path.exists(log):
                shutil.copy2(log, args.log)
    islands = os.listdir(os.path.join(ROOT, "content", "screens", "town"))
    expected = list(range(2, 1 + sum(1 for name in islands if re.fullmatch(r"\d\d", name))))
    print("islands opened by play, in order: %s (expected %s); last level won: %d" % (opened, expected, won))
    return 0 if opened == expected else 1


if __name__ == "__main__":
    sys.exit(main())
