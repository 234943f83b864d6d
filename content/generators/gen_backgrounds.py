"""The background sets behind the board and the main menu (content/backgrounds/).

Sets 01-06 are the six islands' sea floors, drawn behind the gameplay screen: water in the island's tint
with light falling from above, sand dunes, rocks in the island's cliff colour and weeds in its accent
colour. Each set has three pictures, and the later pictures of a set grow richer (more weeds, corals,
shells), since the gameplay screen shows the picture of the player's progress in the island's town.
Set 10 is the main menu's sky and sea at three times of day, from morning to dusk, also by progress.

The pictures are small (260 x 192) and the layer scales them up to cover the screen, centred; being a
little wider than the 4:3 design, they lose a few columns at the sides rather than rows at the top and
bottom on a 4:3 window.
"""

import math
import os
import random

import draw

WIDTH, HEIGHT = 260, 192
PICTURES = 3

# Per island (as the main menu's islands): water at the top and at the bottom, sand, rock, weed.
ISLANDS = [
    ((70, 170, 210, 255), (12, 60, 110, 255), (214, 196, 140, 255), (120, 96, 76, 255), (40, 150, 70, 255)),
    ((80, 190, 200, 255), (14, 80, 110, 255), (236, 214, 150, 255), (176, 132, 90, 255), (60, 170, 100, 255)),
    ((120, 180, 230, 255), (30, 60, 120, 255), (220, 226, 236, 255), (130, 150, 180, 255), (100, 180, 220, 255)),
    ((90, 140, 190, 255), (30, 30, 70, 255), (150, 110, 100, 255), (80, 56, 56, 255), (230, 150, 50, 255)),
    ((130, 140, 220, 255), (40, 30, 100, 255), (200, 180, 220, 255), (110, 80, 150, 255), (240, 110, 200, 255)),
    ((90, 170, 180, 255), (20, 50, 80, 255), (230, 180, 110, 255), (140, 90, 60, 255), (210, 80, 50, 255)),
]

# The menu's sky and sea by time of day: sky top, sky at the horizon, sea at the horizon, sea below, sun.
MENU_TIMES = [
    ((96, 170, 240, 255), (190, 232, 255, 255), (40, 170, 210, 255), (20, 90, 170, 255), (255, 250, 220, 255)),
    ((90, 150, 225, 255), (250, 222, 170, 255), (50, 150, 190, 255), (24, 76, 150, 255), (255, 226, 150, 255)),
    ((70, 70, 150, 255), (250, 150, 120, 255), (80, 110, 170, 255), (30, 40, 100, 255), (255, 190, 120, 255)),
]


def _save(canvas, content_dir, rel):
    path = os.path.join(content_dir, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)


def _water(top, bottom):
    """The water's paint: a vertical gradient with soft rays of light from above the left third."""
    sx, sy = WIDTH * 0.35, -60.0

    def paint(x, y):
        c = draw.mix(top, bottom, y / HEIGHT)
        angle = math.atan2(x - sx, y - sy)
        ray = max(0.0, math.sin(angle * 23.0) * math.sin(angle * 9.0 + 1.3))
        light = ray * ray * 0.22 * max(0.0, 1.0 - y / (HEIGHT * 0.85))
        return draw.lighter(c, light)

    return paint


def _dunes(c, sand, rng):
    """Two rows of dunes along the bottom, the far one paler."""
    for row, (base, amp, shade) in enumerate(((150, 8, 0.25), (166, 10, 0.0))):
        phase = rng.uniform(0, math.tau)
        colour = draw.mix(sand, (255, 255, 255, 255), shade) if row == 0 else sand
        far = draw.mix(colour, draw.darker(sand, 0.3), 0.5)

        def sdf(x, y, base=base, amp=amp, phase=phase):
            return (base + amp * math.sin(x / 37.0 + phase) + amp * 0.5 * math.sin(x / 13.0 + phase * 2)) - y

        c.shape(sdf, draw.linear_gradient(0, base - amp, colour, 0, HEIGHT, far), (0, base - amp * 2 - 2, WIDTH,
                                                                                   HEIGHT))


def _rock(c, x, y, r, rock):
    body = draw.sd_ellipse(x, y, r * 1.3, r)
    c.shape(body, draw.linear_gradient(0, y - r, draw.lighter(rock, 0.2), 0, y + r, draw.darker(rock, 0.4)),
            (x - r * 1.4 - 2, y - r - 2, x + r * 1.4 + 2, y + r + 2))


def _weed(c, x, base, height, weed, rng):
    """A swaying strand of weed: a chain of small leaves up a curve."""
    sway = rng.uniform(-1.0, 1.0)
    steps = int(height / 3)
    for i in range(steps):
        t = i / max(1, steps - 1)
        px = x + math.sin(t * 3.0 + sway) * 4.0 * t
        py = base - t * height
        r = 2.6 * (1.0 - t * 0.6)
        colour = draw.mix(draw.darker(weed, 0.35), draw.lighter(weed, 0.2), t)
        c.shape(draw.sd_ellipse(px, py, r, r * 1.4), draw.solid(colour), (px - r - 2, py - r * 1.5 - 2, px + r + 2,
                                                                          py + r * 1.5 + 2))


def _coral(c, x, base, weed, rng):
    """A little fan of coral: rounded branches from one foot."""
    colour = draw.lighter(weed, 0.3)
    for k in range(5):
        angle = -math.pi / 2 + (k - 2) * 0.35 + rng.uniform(-0.1, 0.1)
        length = rng.uniform(10, 16)
        ex, ey = x + math.cos(angle) * length, base + math.sin(angle) * length
        for s in range(8):
            t = s / 7.0
            px, py = x + (ex - x) * t, base + (ey - base) * t
            c.shape(draw.sd_circle(px, py, 2.2 - t), draw.solid(colour), (px - 4, py - 4, px + 4, py + 4))
        c.shape(draw.sd_circle(ex, ey, 2.4), draw.solid(draw.lighter(colour, 0.3)), (ex - 4, ey - 4, ex + 4, ey + 4))


def _shell(c, x, y, sand):
    colour = draw.lighter(sand, 0.5)
    c.shape(draw.sd_ellipse(x, y, 4, 3), draw.solid(colour), (x - 6, y - 5, x + 6, y + 5))
    for k in range(-2, 3):
        c.shape(draw.sd_round_rect(x + k * 1.5 - 0.3, y - 2.5, x + k * 1.5 + 0.3, y + 2, 0.3),
                draw.solid(draw.darker(sand, 0.2)), (x - 6, y - 5, x + 6, y + 5))


def sea_floor(content_dir, island, picture):
    top, bottom, sand, rock, weed = ISLANDS[island]
    rng = random.Random(island * 31 + picture * 7 + 5)
    c = draw.Canvas(WIDTH, HEIGHT)
    c.fill(_water(top, bottom))
    _dunes(c, sand, rng)
    for _ in range(2 + picture):
        _rock(c, rng.uniform(10, WIDTH - 10), rng.uniform(158, 176), rng.uniform(6, 11), rock)
    for _ in range(4 + picture * 4):
        _weed(c, rng.uniform(4, WIDTH - 4), rng.uniform(160, 186), rng.uniform(18, 40), weed, rng)
    for _ in range(picture * 2):
        _coral(c, rng.uniform(12, WIDTH - 12), rng.uniform(168, 184), weed, rng)
    for _ in range(picture * 3):
        _shell(c, rng.uniform(8, WIDTH - 8), rng.uniform(176, 188), sand)
    _save(c, content_dir, "backgrounds/%02d/floor_%d.png" % (island + 1, picture + 1))


def menu_sea(content_dir, picture):
    sky_top, sky_low, sea_top, sea_low, sun = MENU_TIMES[picture]
    horizon = 96
    c = draw.Canvas(WIDTH, HEIGHT)

    def paint(x, y):
        if y < horizon:
            return draw.mix(sky_top, sky_low, y / horizon)
        return draw.mix(sea_top, sea_low, (y - horizon) / (HEIGHT - horizon))

    c.fill(paint)
    # The sun sinks toward the horizon as the day goes on, with its glow and its path on the water.
    sx, sy = 200 - picture * 40, 34 + picture * 26
    c.shape(draw.sd_circle(sx, sy, 26), draw.radial_gradient(sx, sy, 26, (sun[0], sun[1], sun[2], 110),
                                                             (sun[0], sun[1], sun[2], 0)), (sx - 28, sy - 28, sx + 28,
                                                                                            min(sy + 28, horizon)))
    c.shape(draw.sd_circle(sx, sy, 10), draw.solid(sun), (sx - 12, sy - 12, sx + 12, min(sy + 12, horizon)))
    for i in range(8):
        y = horizon + 4 + i * 9
        w = 20 - i
        c.shape(draw.sd_round_rect(sx - w, y, sx + w, y + 2, 1), draw.solid((sun[0], sun[1], sun[2], 90 - i * 8)),
                (sx - w - 2, y - 2, sx + w + 2, y + 5))
    # Clouds, and the light on the water.
    for cx, cy, r in ((40, 30, 14), (58, 26, 18), (76, 32, 12), (150, 50, 10), (164, 46, 14), (178, 52, 9)):
        cloud = draw.mix((255, 255, 255, 200), (sky_low[0], sky_low[1], sky_low[2], 200), picture * 0.3)
        c.shape(draw.sd_circle(cx, cy, r), draw.solid(cloud), (cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2))
    for i in range(9):
        y = 104 + i * 10
        x = (i * 53) % 220 + 10
        c.shape(draw.sd_round_rect(x, y, x + 24 + i % 3 * 8, y + 2, 1), draw.solid((255, 255, 255, 70)),
                (x - 2, y - 2, x + 50, y + 5))
    _save(c, content_dir, "backgrounds/10/sea_%d.png" % (picture + 1))


def generate(content_dir):
    for island in range(len(ISLANDS)):
        for picture in range(PICTURES):
            sea_floor(content_dir, island, picture)
    for picture in range(len(MENU_TIMES)):
        menu_sea(content_dir, picture)
