"""Pictures of the board effects: the fluid ribbon and its head, the lightning bolts (the magnet's path and
the two bonus bricks' bolt) with their dots, and the row and column rockets, one per direction.

The glows are drawn for additive drawing: bright cores fading to clear edges. The lightning sheets hold
four cels each, side by side, that the effects step through. Written below content/effects/ under the names
the library document content/effects/effects.xml gives them.
"""

import math
import os
import random

import draw

CYAN = (90, 210, 255, 255)
WHITE = (255, 255, 255, 255)
OUTLINE = (40, 30, 60, 255)


def glow_band(width, height, core, edge):
    """A horizontal band, brightest along its middle line, clear at top and bottom."""
    c = draw.Canvas(width, height)
    for y in range(height):
        d = abs((y + 0.5) - height / 2.0) / (height / 2.0)
        a = max(0.0, 1.0 - d) ** 1.6
        col = draw.mix(core, edge, d)
        for x in range(width):
            c.blend(x, y, (col[0], col[1], col[2], int(round(255 * a))))
    return c


def glow_dot(size, core, edge):
    c = draw.Canvas(size, size)
    r = size / 2.0
    c.shape(draw.sd_circle(r, r, r - 0.5), lambda x, y: glow_colour(x, y, r, core, edge))
    return c


def glow_colour(x, y, r, core, edge):
    d = min(1.0, math.hypot(x - r, y - r) / r)
    col = draw.mix(core, edge, d)
    return (col[0], col[1], col[2], int(round(255 * (1.0 - d) ** 1.5)))


def bolt_cel(canvas, ox, oy, width, height, seed, horizontal):
    """One jagged bolt across a cel: a soft blue halo under a white core."""
    rnd = random.Random(seed)
    steps = 6
    points = []
    for i in range(steps + 1):
        t = i / steps
        jitter = 0.0 if i in (0, steps) else rnd.uniform(-0.3, 0.3)
        if horizontal:
            points.append((ox + t * width, oy + height / 2.0 + jitter * height))
        else:
            points.append((ox + width / 2.0 + jitter * width, oy + t * height))
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for radius, colour in ((3.2, (120, 190, 255, 110)), (1.3, WHITE)):
            canvas.shape(draw.sd_segment(x0, y0, x1, y1, radius), draw.solid(colour),
                         (min(x0, x1) - 5, min(y0, y1) - 5, max(x0, x1) + 5, max(y0, y1) + 5))


def bolt_sheet(cel_w, cel_h, cels, horizontal, seed):
    c = draw.Canvas(cel_w * cels, cel_h)
    for k in range(cels):
        bolt_cel(c, k * cel_w, 0, cel_w, cel_h, seed + k, horizontal)
    return c


def rocket(direction):
    """A rocket flying towards `direction` ("up", "down", "left", "right"): nose, body, fins and a flame."""
    w, h = 32, 48
    c = draw.Canvas(w, h)
    body = (255, 120, 40, 255)
    # Drawn pointing up, then turned.
    flame = draw.sd_ellipse(16, 41, 5, 7)
    c.shape(flame, draw.radial_gradient(16, 38, 9, (255, 250, 170, 255), (255, 140, 20, 0)))
    fins = draw.sd_polygon([(6, 38), (12, 28), (20, 28), (26, 38), (20, 35), (12, 35)])
    c.shape(draw.sd_ring(fins, 1.5), draw.solid(OUTLINE))
    c.shape(fins, draw.solid((220, 50, 70, 255)))
    hull = draw.sd_union(draw.sd_round_rect(10, 12, 22, 36, 5), draw.sd_ellipse(16, 13, 6, 10))
    c.shape(draw.sd_ring(hull, 1.5), draw.solid(OUTLINE))
    c.shape(hull, draw.linear_gradient(10, 0, draw.lighter(body, 0.4), 22, 0, draw.darker(body, 0.2)))
    window = draw.sd_circle(16, 20, 3)
    c.shape(draw.sd_ring(window, 1.0), draw.solid(OUTLINE))
    c.shape(window, draw.radial_gradient(15, 19, 4, (220, 250, 255, 255), (80, 160, 230, 255)))
    return turned(c, direction)


def turned(c, direction):
    if direction == "up":
        return c
    if direction == "down":
        out = draw.Canvas(c.width, c.height)
        for y in range(c.height):
            for x in range(c.width):
                out.px[((c.height - 1 - y) * c.width + x) * 4:((c.height - 1 - y) * c.width + x) * 4 + 4] = \
                    bytes(c.get(x, y))
        return out
    out = draw.Canvas(c.height, c.width)
    for y in range(c.height):
        for x in range(c.width):
            # left: (x, y) -> (y, w - 1 - x); right: (x, y) -> (h - 1 - y, x)
            tx, ty = (y, c.width - 1 - x) if direction == "left" else (c.height - 1 - y, x)
            i = (ty * out.width + tx) * 4
            out.px[i:i + 4] = bytes(c.get(x, y))
    return out


def generate(content_dir):
    folder = os.path.join(content_dir, "effects")
    os.makedirs(folder, exist_ok=True)
    glow_band(64, 32, WHITE, CYAN).save(os.path.join(folder, "gfx_fluid.png"))
    glow_dot(24, WHITE, CYAN).save(os.path.join(folder, "gfx_fluid_dot.png"))
    bolt_sheet(64, 24, 4, True, 11).save(os.path.join(folder, "gfx_lightning_animation.png"))
    glow_dot(16, WHITE, (140, 200, 255, 255)).save(os.path.join(folder, "gfx_lightning_dot.png"))
    bolt_sheet(24, 64, 4, False, 31).save(os.path.join(folder, "gfx_lightning_anim.png"))
    for direction, name in (("up", "top"), ("down", "bottom"), ("left", "left"), ("right", "right")):
        rocket(direction).save(os.path.join(folder, "gfx_row_%s.png" % name))
