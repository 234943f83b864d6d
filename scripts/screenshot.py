#!/usr/bin/env python3
"""Takes a screenshot of the game on a virtual display, with no tool beyond
what scripts/setup.sh installs: the display (Xvfb) keeps its screen in a file
(-fbdir, X window dump form), which this script turns into a PNG.

    scripts/screenshot.py [out.png] [--wait SECONDS] [-- game arguments...]

Builds nothing: run scripts/run.sh (or build build/veltra) first. The game
runs until it has drawn for a while (its log says the main loop started,
then the script waits --wait seconds, 3 by default), the picture is taken,
and the game is stopped.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_xwd(path):
    """(width, height, rows of RGB bytes) of a 24/32-bit X window dump."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _format, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"screenshot: {bits_per_pixel}-bit screens are not read (start Xvfb with 24-bit depth)")
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + width * 4]
        pixels = struct.unpack(f"{order}{width}I", line)
        row = bytearray(width * 3)
        for x, p in enumerate(pixels):
            row[3 * x] = (p >> rs) & 0xFF
            row[3 * x + 1] = (p >> gs) & 0xFF
            row[3 * x + 2] = (p >> bs) & 0xFF
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise SystemExit("screenshot: no free display number")


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", nargs="?", default="shot.png")
    parser.add_argument("--wait", type=float, default=3.0)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "veltra"))
    parser.add_argument("game", nargs="*")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        raise SystemExit(f"screenshot: {args.program} is not built (run scripts/run.sh first)")

    work = tempfile.mkdtemp(prefix="veltra-shot-")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x1024x24", "-fbdir", work, "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    game = None
    try:
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display}"), 10):
            raise SystemExit("screenshot: the virtual display did not start")
        env = dict(os.environ, DISPLAY=f":{display}", LIBGL_ALWAYS_SOFTWARE="1", XDG_DATA_HOME=os.path.join(work, "data"))
        log = os.path.join(work, "data", "Dovang Studio", "Veltra", "log.txt")
        game = subprocess.Popen([args.program, *args.game], env=env)

        def started():
            try:
                with open(log, encoding="utf-8", errors="replace") as f:
                    return "START MAIN LOOP" in f.read()
            except OSError:
                return False

        if not wait_for(started, 120):
            raise SystemExit(f"screenshot: the game did not start its main loop (see {log})")
        time.sleep(args.wait)  # let it draw some frames
        width, height, rows = read_xwd(os.path.join(work, "Xvfb_screen0"))
        write_png(args.out, width, height, rows)
        print(f"screenshot: {args.out} ({width} x {height})")
    finally:
        if game is not None and game.poll() is None:
            game.send_signal(signal.SIGTERM)
            try:
                game.wait(20)
            except subprocess.TimeoutExpired:
                game.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
