"""Pictures drawn through mesh grids (the "MeshGrid" layout object bends them every frame): the ring of
shallow water and foam under each island of the main menu (moved by the "Water" effect) and the ribbon
behind the caption of the level-completed window (moved by the "WaveFlag" effect). Written to
content/effects/mesh/."""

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


def ribbon():
    """A red ribbon with folded, darker ends and a gold seam along both edges."""
    w, h = 440, 64
    c = draw.Canvas(w, h)
    end_colour = (150, 30, 50, 255)
    for x0, x1, tip in ((0, 70, 0), (w - 70, w, w)):
        inner = x1 if tip == 0 else x0
        notch = 22 if tip == 0 else w - 22
        points = [(tip, 14), (inner, 14), (inner, 58), (tip, 58), (notch, 36)]
        draw.outlined(c, draw.sd_polygon(points), draw.solid(end_colour), (60, 10, 20, 255), 2.0)
    band = draw.sd_round_rect(40, 4, w - 40, 50, 6)
    draw.outlined(c, band, draw.linear_gradient(0, 4, (235, 70, 80, 255), 0, 50, (170, 30, 50, 255)),
                  (70, 10, 25, 255), 2.5)
    for y in (10, 44):
        c.shape(draw.sd_round_rect(46, y - 1, w - 46, y + 1, 1), draw.solid((255, 210, 90, 255)),
                (44, y - 3, w - 44, y + 3))
    draw.gloss(c, band, 4, 24, 70)
    return c


PICTURES = {
    "island_water.png": island_water,
    "ribbon.png": ribbon,
}


def generate(content_dir):
    draw.save_pictures(os.path.join(content_dir, "effects", "mesh"), PICTURES)
