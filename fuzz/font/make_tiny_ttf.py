#!/usr/bin/env python3
"""Writes a tiny TrueType font (a square for 'A', a composite 'B' made of
'A', an empty space) used as a seed for the font fuzz target (the first byte of a seed is the size):
    (printf "\\x04"; python3 fuzz/font/make_tiny_ttf.py) > fuzz/corpus/font_truetype/tiny.bin
"""
import struct
import sys


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_square(x0, y0, x1, y1):
    # One contour of four on-curve points with 16-bit coordinates.
    header = struct.pack(">hhhhh", 1, x0, y0, x1, y1)
    body = struct.pack(">H", 3) + struct.pack(">H", 0) + bytes([1, 1, 1, 1])
    xs = [x0, x1, x1, x0]
    ys = [y0, y0, y1, y1]
    dx = [xs[0]] + [xs[i] - xs[i - 1] for i in range(1, 4)]
    dy = [ys[0]] + [ys[i] - ys[i - 1] for i in range(1, 4)]
    body += b"".join(struct.pack(">h", v) for v in dx)
    body += b"".join(struct.pack(">h", v) for v in dy)
    return header + body


def composite(child, x0, y0, x1, y1):
    header = struct.pack(">hhhhh", -1, x0, y0, x1, y1)
    # ARG_1_AND_2_ARE_WORDS | ARGS_ARE_XY_VALUES, no more components.
    return header + struct.pack(">HHhh", 0x0003, child, 100, 0)


def build():
    glyphs = [b"", simple_square(100, 0, 900, 1400), composite(1, 100, 0, 1000, 1400), b""]
    glyf = b""
    offsets = []
    for g in glyphs:
        offsets.append(len(glyf))
        g += b"\0" * (-len(g) % 4)
        glyf += g
    offsets.append(len(glyf))
    loca = b"".join(struct.pack(">I", o) for o in offsets)
    n = len(glyphs)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 2048,
                       0, 0, 0, -500, 1000, 1600, 0, 8, 2, 1, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 1600, -500, 100, 1000, 0, 0, 1000, 1, 0, 0,
                       0, 0, 0, 0, 0, n)
    hmtx = b"".join(struct.pack(">Hh", 1000, 100) for _ in range(n))
    maxp = struct.pack(">IH", 0x00005000, n)
    # cmap format 4: ' ' -> 3, 'A' -> 1, 'B' -> 2, and the closing segment.
    segs = [(32, 32, 3 - 32), (65, 66, 1 - 65), (0xFFFF, 0xFFFF, 1)]
    seg_x2 = len(segs) * 2
    sub = struct.pack(">HHHHHHH", 4, 16 + len(segs) * 8, 0, seg_x2, 4, 1, 2)
    sub += b"".join(struct.pack(">H", e) for _, e, _ in segs) + struct.pack(">H", 0)
    sub += b"".join(struct.pack(">H", s) for s, _, _ in segs)
    sub += b"".join(struct.pack(">h", d) for _, _, d in segs)
    sub += b"".join(struct.pack(">H", 0) for _ in segs)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp}
    tags = sorted(tables)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 64, 2, 48)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = tables[tag]
        out += tag + struct.pack(">III", table_checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


if __name__ == "__main__":
    sys.stdout.buffer.write(build())
