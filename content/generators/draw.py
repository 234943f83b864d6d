"""A small drawing library for the game's generated pictures (Python standard library only).

Every picture of the game is drawn by a generator script in this folder (gen_*.py) with this module, so
the pictures can be remade and checked on any machine. Shapes are painted through signed distance
functions: a pixel's coverage is its distance to the edge clamped to one pixel, which gives smooth,
anti-aliased edges without supersampling. Colours are (r, g, b, a) tuples of 0-255 integers; painting
blends "over" in straight (non-premultiplied) alpha.
"""

import math
import os
import struct
import zlib


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(c1, c2, t):
    """Linear mix of two colours, t in 0..1."""
    t = clamp(t)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def lighter(c, amount):
    """Moves a colour towards white by amount (0..1), keeping its alpha."""
    return mix(c, (255, 255, 255, c[3]), amount)


def darker(c, amount):
    """Moves a colour towards black by amount (0..1), keeping its alpha."""
    return mix(c, (0, 0, 0, c[3]), amount)


# --- signed distance functions: negative inside, positive outside, in pixels


def sd_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def sd_ellipse(cx, cy, rx, ry):
    # An approximation that is exact on the axes and good enough for edges.
    k = min(rx, ry)

    def f(x, y):
        dx, dy = (x - cx) / rx, (y - cy) / ry
        return (math.hypot(dx, dy) - 1.0) * k

    return f


def sd_round_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        inside = min(max(qx, qy), 0.0)
        return outside + inside - r

    return f


def sd_segment(x0, y0, x1, y1, r):
    """A capsule: the segment from (x0, y0) to (x1, y1) grown by r."""
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1.0

    def f(x, y):
        t = clamp(((x - x0) * dx + (y - y0) * dy) / ll)
        return math.hypot(x - (x0 + dx * t), y - (y0 + dy * t)) - r

    return f


def sd_polygon(points):
    """Signed distance to a closed polygon given as [(x, y), ...]."""
    n = len(points)

    def f(x, y):
        d = float("inf")
        sign = 1.0
        j = n - 1
        for i in range(n):
            xi, yi = points[i]
            xj, yj = points[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            ll = ex * ex + ey * ey
            t = clamp((wx * ex + wy * ey) / ll) if ll > 0 else 0.0
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= yi
            c2 = y < yj
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
            j = i
        return sign * math.sqrt(d)

    return f


def star_points(cx, cy, r_outer, r_inner, count=5, rotation=-math.pi / 2):
    pts = []
    for i in range(count * 2):
        r = r_outer if i % 2 == 0 else r_inner
        a = rotation + i * math.pi / count
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def regular_polygon_points(cx, cy, r, count, rotation=0.0):
    return [(cx + r * math.cos(rotation + i * 2 * math.pi / count),
             cy + r * math.sin(rotation + i * 2 * math.pi / count)) for i in range(count)]


def sd_union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def sd_subtract(a, b):
    """a without b."""
    return lambda x, y: max(a(x, y), -b(x, y))


def sd_ring(f, width):
    """The band of the given width around f's edge (an outline)."""
    return lambda x, y: abs(f(x, y)) - width / 2.0


# --- paints: colour at a point


def solid(c):
    return lambda x, y: c


def linear_gradient(x0, y0, c0, x1, y1, c1):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1.0

    def p(x, y):
        return mix(c0, c1, ((x - x0) * dx + (y - y0) * dy) / ll)

    return p


def radial_gradient(cx, cy, r, c_inner, c_outer):
    def p(x, y):
        return mix(c_inner, c_outer, math.hypot(x - cx, y - cy) / r)

    return p


class Canvas:
    """An RGBA picture, transparent when made."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = bytearray(bytes(fill) * (width * height))

    def get(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.px[i:i + 4])

    def blend(self, x, y, c, coverage=1.0):
        """Paints colour c over pixel (x, y) with the given coverage."""
        a = c[3] / 255.0 * coverage
        if a <= 0.0:
            return
        i = (y * self.width + x) * 4
        p = self.px
        da = p[i + 3] / 255.0
        out_a = a + da * (1.0 - a)
        if out_a <= 0.0:
            return
        for k in range(3):
            p[i + k] = int(round((c[k] * a + p[i + k] * da * (1.0 - a)) / out_a))
        p[i + 3] = int(round(out_a * 255.0))

    def shape(self, sdf, paint, bounds=None):
        """Paints every pixel inside sdf (anti-aliased edge) with paint(x, y)."""
        x0, y0, x1, y1 = bounds if bounds else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1)))
        for y in range(y0, y1):
            fy = y + 0.5
            for x in range(x0, x1):
                fx = x + 0.5
                cov = clamp(0.5 - sdf(fx, fy))
                if cov > 0.0:
                    self.blend(x, y, paint(fx, fy), cov)

    def fill(self, paint):
        for y in range(self.height):
            for x in range(self.width):
                c = paint(x + 0.5, y + 0.5)
                i = (y * self.width + x) * 4
                self.px[i:i + 4] = bytes(c)

    def paste(self, other, ox, oy):
        """Paints another canvas over this one at (ox, oy)."""
        for y in range(other.height):
            ty = y + oy
            if ty < 0 or ty >= self.height:
                continue
            for x in range(other.width):
                tx = x + ox
                if 0 <= tx < self.width:
                    c = other.get(x, y)
                    if c[3]:
                        self.blend(tx, ty, c)

    def shrink(self, factor):
        """A copy made smaller by a whole factor: each pixel averages a factor x factor block, weighted by
        alpha, so that transparent pixels lend no colour to the edges."""
        out = Canvas(self.width // factor, self.height // factor)
        area = float(factor * factor)
        for y in range(out.height):
            for x in range(out.width):
                sums = [0.0, 0.0, 0.0, 0.0]
                for by in range(y * factor, (y + 1) * factor):
                    for bx in range(x * factor, (x + 1) * factor):
                        r, g, b, a = self.get(bx, by)
                        sums[0] += r * a
                        sums[1] += g * a
                        sums[2] += b * a
                        sums[3] += a
                if sums[3] > 0.0:
                    i = (y * out.width + x) * 4
                    out.px[i:i + 4] = bytes([int(round(s / sums[3])) for s in sums[:3]] +
                                            [int(round(sums[3] / area))])
        return out

    def png_bytes(self):
        raw = bytearray()
        stride = self.width * 4
        for y in range(self.height):
            raw.append(0)  # filter: none
            raw += self.px[y * stride:(y + 1) * stride]

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.png_bytes())


def png_pixels(data):
    """(width, height, RGBA bytes) of a PNG this module wrote (8-bit RGBA, filter 0); None for others."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, width, height, idat = 8, 0, 0, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype != 6:
                return None
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4 + 1
    if any(raw[y * stride] != 0 for y in range(height)):
        return None
    return width, height, b"".join(raw[y * stride + 1:(y + 1) * stride] for y in range(height))


def outlined(canvas, sdf, paint, outline, width=3.0, bounds=None):
    """A shape painted with paint inside a dark outline of the given width."""
    canvas.shape(lambda x, y: sdf(x, y) - width, solid(outline), bounds)
    canvas.shape(sdf, paint, bounds)


def gloss(canvas, sdf, top, bottom, alpha, bounds=None):
    """A soft white highlight fading out from top to bottom over a shape."""
    highlight = linear_gradient(0, top, (255, 255, 255, alpha), 0, bottom, (255, 255, 255, 0))
    canvas.shape(lambda x, y: sdf(x, y) + 3.0, highlight, bounds)


def save_pictures(folder, pictures):
    """Draws pictures ({file name: function returning a Canvas}) into folder, which is made if missing."""
    os.makedirs(folder, exist_ok=True)
    for name, make in pictures.items():
        make().save(os.path.join(folder, name))
