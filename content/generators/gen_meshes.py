"""Pictures drawn through mesh grids (the "MeshGrid" layout object bends them every frame with the mesh effect
its layout names). Written to content/effects/mesh/:
- the main menu: the ring of shallow water and foam under each island ("Water");
- the level windows: the ribbon behind the caption of the level-completed window ("WaveFlag"), the golden glow
  whose rings run out from behind its won star ("Ripples"), and the grey ribbon that hangs still behind the
  caption of the level-failed window ("Default");
- the town screen: the shallows around the island, which wobble where a bought stage lands or the player taps
  ("Jello"), the whirlpool in the sea ("Twist"), the glitter of the sun on the sea ("Sideways"), the pennants
  ("Curtain") and the lantern flames ("Candle") beside the island's name. The town's sea itself
  (screens/town/images/sea.png, gen_town.py) swells under the pointer ("Lens")."""

import math
import os

import draw

FOAM = (255, 255, 255, 235)


def island_water():
    """A flat ellipse of light, shallow water with two foam rings; transparent towards its rim."""
    w, h = 256, 64
    c = draw.Canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    c.shape(draw.sd_ellipse(cx, cy, 124, 28), draw.radial_gradient(cx, cy, 124, (150, 230, 245, 170),
                                                                   (60, 170, 220, 0)))
    c.shape(draw.sd_ring(draw.sd_ellipse(cx, cy, 100, 20), 2.2), draw.solid(FOAM))
    c.shape(draw.sd_ring(draw.sd_ellipse(cx, cy + 1, 116, 25), 1.4), draw.solid((255, 255, 255, 140)))
    # Glints on the foam.
    for x, y in ((60, 18), (150, 13), (196, 44), (92, 49)):
        c.shape(draw.sd_ellipse(x, y, 7, 1.6), draw.solid((255, 255, 255, 200)), (x - 9, y - 4, x + 9, y + 4))
    return c


def _ribbon(band_top, band_bottom, end_colour, end_outline, seam, outline):
    """A ribbon with folded, darker ends and a seam along both edges."""
    w, h = 440, 64
    c = draw.Canvas(w, h)
    for x0, x1, tip in ((0, 70, 0), (w - 70, w, w)):
        inner = x1 if tip == 0 else x0
        notch = 22 if tip == 0 else w - 22
        points = [(tip, 14), (inner, 14), (inner, 58), (tip, 58), (notch, 36)]
        draw.outlined(c, draw.sd_polygon(points), draw.solid(end_colour), end_outline, 2.0)
    band = draw.sd_round_rect(40, 4, w - 40, 50, 6)
    draw.outlined(c, band, draw.linear_gradient(0, 4, band_top, 0, 50, band_bottom), outline, 2.5)
    for y in (10, 44):
        c.shape(draw.sd_round_rect(46, y - 1, w - 46, y + 1, 1), draw.solid(seam), (44, y - 3, w - 44, y + 3))
    draw.gloss(c, band, 4, 24, 70)
    return c


def ribbon():
    """The won level's ribbon: red with a gold seam."""
    return _ribbon((235, 70, 80, 255), (170, 30, 50, 255), (150, 30, 50, 255), (60, 10, 20, 255),
                   (255, 210, 90, 255), (70, 10, 25, 255))


def ribbon_grey():
    """The lost level's ribbon: slate grey with a pale seam; it hangs still."""
    return _ribbon((150, 160, 186, 255), (96, 106, 136, 255), (84, 94, 120, 255), (36, 40, 56, 255),
                   (206, 212, 226, 255), (40, 44, 62, 255))


def star_glow():
    """Golden light with three rings, behind the won star; the rings run outwards as the picture ripples."""
    s = 200
    c = draw.Canvas(s, s)
    m = s / 2.0
    c.shape(draw.sd_circle(m, m, 98), draw.radial_gradient(m, m, 98, (255, 236, 150, 200), (255, 200, 80, 0)))
    for r, alpha, width in ((34, 170, 3.0), (58, 130, 2.6), (82, 80, 2.2)):
        c.shape(draw.sd_ring(draw.sd_circle(m, m, r), width), draw.solid((255, 255, 235, alpha)))
    return c


def _elliptic(cx, cy, rx, ry, inner, outer):
    """A paint that runs from inner at the centre to outer on the ellipse (rx, ry)."""
    return lambda x, y: draw.mix(inner, outer, math.hypot((x - cx) / rx, (y - cy) / ry))


def shallows():
    """The shallow water around a town's island, at half size (the layout doubles it): light water and two
    foam rings along the island's shore (the island's shore is the ellipse 146 x 60 about the middle here),
    transparent towards the rim."""
    w, h = 360, 180
    c = draw.Canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    c.shape(draw.sd_ellipse(cx, cy, 178, 88), _elliptic(cx, cy, 178, 88, (170, 240, 250, 230), (80, 180, 230, 0)))
    c.shape(draw.sd_ring(draw.sd_ellipse(cx, cy, 152, 66), 2.4), draw.solid((255, 255, 255, 230)))
    c.shape(draw.sd_ring(draw.sd_ellipse(cx, cy, 164, 76), 1.6), draw.solid((255, 255, 255, 150)))
    for x, y in ((40, 50), (300, 40), (330, 120), (70, 140), (180, 166), (190, 12)):
        c.shape(draw.sd_ellipse(x, y, 7, 1.6), draw.solid((255, 255, 255, 190)), (x - 9, y - 4, x + 9, y + 4))
    return c


def whirlpool():
    """A whirlpool seen from above: three foam arms curling into a dark eye, fading out at the rim."""
    s = 128
    c = draw.Canvas(s, s)
    m = s / 2.0

    def paint(x, y):
        dx, dy = x - m, y - m
        r = math.hypot(dx, dy)
        arm = math.cos(3.0 * math.atan2(dy, dx) + r * 0.16)
        fade = draw.clamp(1.0 - r / 62.0)
        water = draw.mix((10, 60, 120, 255), (40, 130, 200, 255), r / 62.0)
        colour = draw.mix(water, (235, 250, 255, 255), draw.clamp((arm - 0.35) / 0.5) * draw.clamp(r / 12.0))
        return colour[:3] + (int(round(230 * fade)),)

    c.shape(draw.sd_circle(m, m, 62), paint)
    return c


def glitter():
    """The sun's glitter on the sea: short bright streaks; the picture's columns sway sideways."""
    w, h = 192, 56
    c = draw.Canvas(w, h)
    streaks = ((14, 8, 26), (58, 4, 18), (98, 12, 30), (150, 6, 22), (30, 24, 20), (80, 28, 34),
               (128, 30, 16), (166, 26, 20), (12, 44, 16), (52, 46, 24), (104, 48, 20), (146, 44, 28))
    for i, (x, y, length) in enumerate(streaks):
        alpha = (230, 170, 120)[i % 3]
        c.shape(draw.sd_round_rect(x, y, x + length, y + 2.4, 1.2), draw.solid((255, 255, 240, alpha)),
                (x - 2, y - 2, x + length + 2, y + 5))
    return c


def _pennant(points_left):
    """A red pennant with a white stripe, fixed to its pole at the wide end."""
    w, h = 72, 32
    c = draw.Canvas(w, h)

    def flip(points):
        return [(w - x, y) for x, y in points] if points_left else points

    cloth = draw.sd_polygon(flip([(2, 2), (70, 16), (2, 30)]))
    draw.outlined(c, cloth, draw.linear_gradient(0, 2, (240, 80, 70, 255), 0, 30, (180, 40, 50, 255)),
                  (70, 20, 30, 255), 2.0)
    c.shape(draw.sd_polygon(flip([(6, 12), (46, 15), (46, 17), (6, 20)])), draw.solid((255, 240, 220, 255)))
    return c


def pennant_left():
    """The pennant left of the island's name, blowing to the left."""
    return _pennant(True)


def pennant_right():
    """The pennant right of the island's name, blowing to the right."""
    return _pennant(False)


def flame():
    """A lantern's flame in its glow: the picture swells and settles like a candle's flame."""
    w, h = 40, 56
    c = draw.Canvas(w, h)
    c.shape(draw.sd_ellipse(20, 34, 19, 21), draw.radial_gradient(20, 34, 20, (255, 220, 120, 140), (255, 180, 60, 0)))
    body = draw.sd_union(draw.sd_circle(20, 38, 9), draw.sd_polygon([(11.5, 36), (20, 10), (28.5, 36)]))
    c.shape(body, draw.linear_gradient(0, 10, (255, 150, 40, 255), 0, 47, (255, 200, 70, 255)))
    core = draw.sd_union(draw.sd_circle(20, 40, 5), draw.sd_polygon([(15.5, 39), (20, 24), (24.5, 39)]))
    c.shape(core, draw.solid((255, 250, 210, 255)))
    return c


PICTURES = {
    "island_water.png": island_water,
    "ribbon.png": ribbon,
    "ribbon_grey.png": ribbon_grey,
    "star_glow.png": star_glow,
    "shallows.png": shallows,
    "whirlpool.png": whirlpool,
    "glitter.png": glitter,
    "pennant_left.png": pennant_left,
    "pennant_right.png": pennant_right,
    "flame.png": flame,
}


def generate(content_dir):
    draw.save_pictures(os.path.join(content_dir, "effects", "mesh"), PICTURES)
