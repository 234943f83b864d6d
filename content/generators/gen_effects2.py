"""Pictures of the board's breaking blockers and remaining effects: the pieces every blocker bursts into
(boxes, lockers, stones, lava, cell covers, chains, ground, ice, bamboo walls and bomb shells), the
no-moves laser beam and the energy burst at its foot, and the opening sack in two layers (its back behind
the brick, its front before it, both pale so the sack's colour matrix tints them).

The debris sheets hold four pieces side by side (cels of 20 x 20 pixels, bamboo 28 x 12) that the library
document content/effects/effects2.xml arranges into the burst objects; the animated sheets hold their
frames side by side. Written below content/effects/ under the names that document gives them.
"""

import math
import os
import random

import draw

OUTLINE = (40, 30, 60, 255)
CEL = 20


def shard_points(seed, cx, cy, r, corners):
    """An irregular polygon round (cx, cy): a broken piece."""
    rnd = random.Random(seed)
    points = []
    for k in range(corners):
        a = 2.0 * math.pi * (k + rnd.uniform(-0.25, 0.25)) / corners
        rr = r * rnd.uniform(0.65, 1.0)
        points.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    return points


def shard(c, ox, seed, colour, corners=5, highlight=0.35, outline=OUTLINE):
    """One piece in the cel at x offset ox: outlined, lit from the top left."""
    f = draw.sd_polygon(shard_points(seed, ox + CEL / 2.0, CEL / 2.0, CEL / 2.0 - 2.0, corners))
    c.shape(draw.sd_ring(f, 1.0), draw.solid(outline), (ox, 0, ox + CEL, CEL))
    c.shape(f, draw.linear_gradient(ox + 3, 3, draw.lighter(colour, highlight), ox + CEL - 3, CEL - 3,
                                    draw.darker(colour, 0.25)), (ox, 0, ox + CEL, CEL))


def shard_sheet(seed, colour, corners=5, highlight=0.35, outline=OUTLINE):
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        shard(c, k * CEL, seed + k, colour, corners, highlight, outline)
    return c


def plank_sheet(seed, colour, band=None):
    """Wooden splinters, with a metal band across the bigger box's pieces."""
    rnd = random.Random(seed)
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        ox = k * CEL
        w, h = rnd.uniform(12, 17), rnd.uniform(6, 9)
        x0, y0 = ox + (CEL - w) / 2.0, (CEL - h) / 2.0
        f = draw.sd_round_rect(x0, y0, x0 + w, y0 + h, 1.5)
        c.shape(draw.sd_ring(f, 1.0), draw.solid(OUTLINE), (ox, 0, ox + CEL, CEL))
        c.shape(f, draw.linear_gradient(ox, y0, draw.lighter(colour, 0.3), ox, y0 + h, draw.darker(colour, 0.25)),
                (ox, 0, ox + CEL, CEL))
        if band:
            c.shape(draw.sd_round_rect(x0 + w * 0.4, y0, x0 + w * 0.6, y0 + h, 0.5), draw.solid(band),
                    (ox, 0, ox + CEL, CEL))
    return c


def link_sheet(colour):
    """Chain links, whole or broken."""
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        ox = k * CEL
        link = draw.sd_ring(draw.sd_ellipse(ox + 10, 10, 7.5 - k * 0.5, 4.5), 1.6)
        c.shape(draw.sd_ring(link, 0.9), draw.solid(OUTLINE), (ox, 0, ox + CEL, CEL))
        c.shape(link, draw.linear_gradient(ox, 4, draw.lighter(colour, 0.45), ox, 16, draw.darker(colour, 0.3)),
                (ox, 0, ox + CEL, CEL))
    return c


def clod_sheet(seed, colour):
    """Round earth clods with a darker speck."""
    rnd = random.Random(seed)
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        ox = k * CEL
        r = rnd.uniform(5.5, 8.0)
        f = draw.sd_circle(ox + 10, 10, r)
        c.shape(draw.sd_ring(f, 1.0), draw.solid(OUTLINE), (ox, 0, ox + CEL, CEL))
        c.shape(f, draw.radial_gradient(ox + 8, 8, r + 2, draw.lighter(colour, 0.25), draw.darker(colour, 0.2)),
                (ox, 0, ox + CEL, CEL))
        c.shape(draw.sd_circle(ox + 11 + rnd.uniform(-2, 2), 11, 1.5), draw.solid(draw.darker(colour, 0.45)),
                (ox, 0, ox + CEL, CEL))
    return c


def bamboo_sheet():
    """Bamboo stick pieces with their knots."""
    w, h = 28, 12
    green = (120, 190, 70, 255)
    c = draw.Canvas(w * 4, h)
    for k in range(4):
        ox = k * w
        length = 24 - k * 3
        x0 = ox + (w - length) / 2.0
        f = draw.sd_round_rect(x0, 2, x0 + length, 10, 3)
        c.shape(draw.sd_ring(f, 1.0), draw.solid(OUTLINE), (ox, 0, ox + w, h))
        c.shape(f, draw.linear_gradient(ox, 2, draw.lighter(green, 0.35), ox, 10, draw.darker(green, 0.3)),
                (ox, 0, ox + w, h))
        knot = x0 + length * 0.55
        c.shape(draw.sd_round_rect(knot - 0.8, 2, knot + 0.8, 10, 0.4), draw.solid(draw.darker(green, 0.45)),
                (ox, 0, ox + w, h))
    return c


def lava_sheet(seed):
    """Dark rock pieces with glowing cracks."""
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        ox = k * CEL
        shard(c, ox, seed + k, (90, 40, 30, 255), 6, 0.2)
        c.shape(draw.sd_circle(ox + 10, 10, 3.0), draw.radial_gradient(ox + 10, 10, 4, (255, 240, 120, 255),
                                                                       (255, 90, 20, 0)), (ox, 0, ox + CEL, CEL))
    return c


def bomb_shell_sheet(seed, colour):
    """Black bomb shell fragments with a rim of the bomb's colour."""
    c = draw.Canvas(CEL * 4, CEL)
    for k in range(4):
        ox = k * CEL
        shard(c, ox, seed + k, (60, 60, 75, 255), 4, 0.4, colour)
    return c


def laser_sheet(frames=8, width=24, height=64):
    """The beam: a white core in a violet glow, flickering, fading out over its last frames."""
    c = draw.Canvas(width * frames, height)
    rnd = random.Random(77)
    for k in range(frames):
        fade = 1.0 if k < frames - 3 else (frames - k) / 4.0
        core = 2.0 + rnd.uniform(0.0, 1.5)
        for y in range(height):
            for x in range(width):
                d = abs(x + 0.5 - width / 2.0)
                glow = max(0.0, 1.0 - d / (width / 2.0)) ** 1.8
                body = 1.0 if d < core else 0.0
                a = min(1.0, (0.75 * glow + body) * fade)
                col = draw.mix((200, 120, 255, 255), (255, 255, 255, 255), body or glow * 0.5)
                c.blend(k * width + x, y, (col[0], col[1], col[2], int(round(255 * a))))
    return c


def energy_sheet(frames=6, size=48):
    """A burst at the beam's foot: a ring that grows and thins while its core fades."""
    c = draw.Canvas(size * frames, size)
    for k in range(frames):
        u = (k + 1) / float(frames)
        ox = k * size
        cx, cy = ox + size / 2.0, size / 2.0
        r = 6.0 + 16.0 * u
        ring = draw.sd_ring(draw.sd_circle(cx, cy, r), 3.5 * (1.0 - u) + 1.0)
        alpha = int(round(255 * (1.0 - 0.6 * u)))
        c.shape(ring, draw.solid((230, 190, 255, alpha)), (ox, 0, ox + size, size))
        core = draw.sd_circle(cx, cy, 8.0 * (1.0 - u) + 1.0)
        c.shape(core, draw.radial_gradient(cx, cy, 9, (255, 255, 255, alpha), (200, 120, 255, 0)),
                (ox, 0, ox + size, size))
    return c


def sack_sheets(frames=6, size=64):
    """The sack's back and front, tearing open frame by frame; pale, for the colour matrix to tint."""
    back = draw.Canvas(size * frames, size)
    front = draw.Canvas(size * frames, size)
    cloth = (235, 225, 205, 255)
    for k in range(frames):
        u = k / float(frames - 1)
        ox = k * size
        cx, cy = ox + size / 2.0, size / 2.0 + 4
        # The back: the bag's rear wall, sinking and opening wider.
        wall = draw.sd_ellipse(cx, cy + 6 * u, 26 + 4 * u, 24 - 10 * u)
        back.shape(draw.sd_ring(wall, 1.2), draw.solid(OUTLINE), (ox, 0, ox + size, size))
        back.shape(wall, draw.linear_gradient(ox, 8, draw.darker(cloth, 0.15), ox, 60, draw.darker(cloth, 0.4)),
                   (ox, 0, ox + size, size))
        # The front: two flaps peeling away to the sides and down.
        for side in (-1, 1):
            fx = cx + side * (6 + 16 * u)
            fy = cy + 4 + 14 * u
            flap = draw.sd_polygon([(fx - 12 * side * (1 - u), fy - 22 * (1 - u) - 4), (fx + 10 * side, fy - 6),
                                    (fx + 6 * side, fy + 16), (fx - 10 * side, fy + 12)])
            front.shape(draw.sd_ring(flap, 1.2), draw.solid(OUTLINE), (ox, 0, ox + size, size))
            front.shape(flap, draw.linear_gradient(ox, fy - 20, draw.lighter(cloth, 0.2), ox, fy + 16,
                                                   draw.darker(cloth, 0.2)), (ox, 0, ox + size, size))
        # A tie round the neck that slips off in the first frames.
        if u < 0.5:
            tie = draw.sd_round_rect(cx - 9, 10 + 20 * u, cx + 9, 15 + 20 * u, 2)
            front.shape(draw.sd_ring(tie, 1.0), draw.solid(OUTLINE), (ox, 0, ox + size, size))
            front.shape(tie, draw.solid((200, 160, 90, 255)), (ox, 0, ox + size, size))
    return back, front


DEBRIS = {
    "gfx_debris_box1": lambda: plank_sheet(101, (196, 140, 80, 255)),
    "gfx_debris_box2": lambda: plank_sheet(102, (150, 100, 60, 255), (150, 160, 175, 255)),
    "gfx_debris_locker1": lambda: shard_sheet(103, (180, 188, 200, 255), 4, 0.5),
    "gfx_debris_locker2": lambda: shard_sheet(104, (110, 116, 130, 255), 4, 0.45),
    "gfx_debris_stone": lambda: shard_sheet(105, (150, 145, 140, 255), 6, 0.3),
    "gfx_debris_lava": lambda: lava_sheet(106),
    "gfx_debris_cell1": lambda: shard_sheet(107, (110, 130, 210, 255), 4, 0.4),
    "gfx_debris_cell2": lambda: shard_sheet(108, (140, 100, 200, 255), 4, 0.4),
    "gfx_debris_cell3": lambda: shard_sheet(109, (190, 90, 170, 255), 4, 0.4),
    "gfx_debris_chain1": lambda: link_sheet((120, 125, 135, 255)),
    "gfx_debris_chain2": lambda: link_sheet((90, 80, 70, 255)),
    "gfx_debris_ground": lambda: clod_sheet(110, (140, 100, 60, 255)),
    "gfx_debris_frozen1": lambda: shard_sheet(111, (210, 240, 255, 200), 3, 0.5, (90, 140, 200, 255)),
    "gfx_debris_frozen2": lambda: shard_sheet(112, (150, 200, 250, 220), 3, 0.5, (60, 100, 180, 255)),
    "gfx_debris_bamboo": bamboo_sheet,
    "gfx_debris_bomb1": lambda: bomb_shell_sheet(113, (230, 70, 60, 255)),
    "gfx_debris_bomb2": lambda: bomb_shell_sheet(114, (250, 150, 40, 255)),
    "gfx_debris_bomb3": lambda: bomb_shell_sheet(115, (240, 220, 60, 255)),
    "gfx_debris_bomb4": lambda: bomb_shell_sheet(116, (160, 90, 240, 255)),
}


def generate(content_dir):
    folder = os.path.join(content_dir, "effects")
    os.makedirs(folder, exist_ok=True)
    for name, make in DEBRIS.items():
        make().save(os.path.join(folder, name + ".png"))
    laser_sheet().save(os.path.join(folder, "gfx_lazer.png"))
    energy_sheet().save(os.path.join(folder, "gfx_explode_energy.png"))
    back, front = sack_sheets()
    back.save(os.path.join(folder, "brick_sack_anim_back.png"))
    front.save(os.path.join(folder, "brick_sack_anim_front.png"))
