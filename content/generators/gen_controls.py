"""Pictures of the game's controls: the glint streak that sweeps over pictures and the board's bricks (a soft
white band, brightest in its middle, fading out towards both sides and both ends; the glint shader stretches
it over the glint area), a bubble and a dust mote. Written to content/effects/ and named in effects.xml."""

import os

import draw

WHITE = (255, 255, 255, 255)
CLEAR_WHITE = (255, 255, 255, 0)


def glint():
    w, h = 32, 64
    c = draw.Canvas(w, h)

    def paint(x, y):
        across = 1.0 - abs(x / w * 2.0 - 1.0)
        along = 1.0 - abs(y / h * 2.0 - 1.0)
        a = draw.clamp(across * across * (0.35 + 0.65 * along))
        return (255, 255, 240, int(round(a * 255)))

    c.fill(paint)
    return c


def bubble():
    c = draw.Canvas(32, 32)
    c.shape(draw.sd_circle(16, 16, 14), draw.radial_gradient(16, 16, 14, (200, 235, 255, 40), (230, 245, 255, 170)))
    c.shape(draw.sd_ring(draw.sd_circle(16, 16, 14), 1.2), draw.solid((40, 90, 140, 200)))
    c.shape(draw.sd_ellipse(11, 10, 4, 2.5), draw.solid((255, 255, 255, 220)))
    return c


def dust():
    c = draw.Canvas(16, 16)
    c.shape(draw.sd_circle(8, 8, 7), draw.radial_gradient(8, 8, 7, (255, 250, 220, 255), (255, 240, 200, 0)))
    return c


PICTURES = {
    "gfx_glint.png": glint,
    "gfx_bubble.png": bubble,
    "gfx_dust.png": dust,
}


def generate(content_dir):
    draw.save_pictures(os.path.join(content_dir, "effects"), PICTURES)
