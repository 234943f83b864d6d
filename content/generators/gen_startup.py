"""The start-up screens' pictures: the maker's logo, the loader's title badge and progress bar, the
stand-in menu's button, and the debug screen's border test pattern."""

import os

import draw

OUTLINE = (40, 28, 60, 255)


def _badge(width, height, top, bottom, radius):
    c = draw.Canvas(width, height)
    outer = draw.sd_round_rect(2, 2, width - 2, height - 2, radius)
    c.shape(outer, draw.solid(OUTLINE))
    inner = draw.sd_round_rect(6, 6, width - 6, height - 6, radius - 4)
    c.shape(inner, draw.linear_gradient(0, 6, top, 0, height - 6, bottom))
    shine = draw.sd_round_rect(12, 10, width - 12, height * 0.45, radius - 8)
    c.shape(shine, draw.solid((255, 255, 255, 60)))
    return c


def _emblem(size, top, bottom):
    """A rounded tile with a golden star."""
    c = _badge(size, size, top, bottom, size * 0.22)
    star = draw.sd_polygon(draw.star_points(size / 2, size / 2 + size * 0.03, size * 0.35, size * 0.15))
    c.shape(draw.sd_ring(star, size * 0.025), draw.solid(OUTLINE))
    c.shape(star, draw.radial_gradient(size / 2, size * 0.4, size * 0.45, (255, 240, 150, 255), (250, 170, 40, 255)))
    return c


def logo():
    """The maker's emblem: a violet tile with a golden star."""
    return _emblem(200, (168, 110, 255, 255), (92, 46, 170, 255))


def game_emblem():
    """The game's emblem on the menu: the same star on a sky-blue tile."""
    return _emblem(160, (120, 220, 255, 255), (40, 120, 220, 255))


def title():
    """The loader's title plate (the name is drawn over it in the layout's font)."""
    return _badge(440, 120, (90, 200, 255, 255), (30, 110, 210, 255), 36)


def bar_frame():
    c = draw.Canvas(432, 44)
    c.shape(draw.sd_round_rect(2, 2, 430, 42, 20), draw.solid(OUTLINE))
    c.shape(draw.sd_round_rect(6, 6, 426, 38, 16), draw.solid((60, 50, 90, 255)))
    return c


def bar_fill():
    c = draw.Canvas(420, 32)
    c.shape(draw.sd_round_rect(0, 0, 420, 32, 15), draw.linear_gradient(0, 0, (150, 255, 120, 255), 0, 32,
                                                                          (40, 170, 60, 255)))
    c.shape(draw.sd_round_rect(8, 3, 412, 13, 5), draw.solid((255, 255, 255, 80)))
    return c


def button():
    return _badge(220, 72, (255, 190, 90, 255), (230, 110, 30, 255), 30)


def border():
    """The debug page's slicing pattern: 88 pixels square, a frame in thirds of 16 (5.5 parts)."""
    c = draw.Canvas(88, 88)
    c.shape(draw.sd_round_rect(4, 4, 84, 84, 14), draw.solid(OUTLINE))
    c.shape(draw.sd_round_rect(10, 10, 78, 78, 10), draw.linear_gradient(0, 10, (255, 120, 160, 255), 0, 78,
                                                                           (120, 60, 200, 255)))
    c.shape(draw.sd_round_rect(24, 24, 64, 64, 6), draw.solid((255, 255, 255, 200)))
    return c


def generate(content_dir):
    pictures = {
        "screens/dovang/logo.png": logo(),
        "screens/loader/title.png": title(),
        "screens/loader/bar_frame.png": bar_frame(),
        "screens/loader/bar_fill.png": bar_fill(),
        "common/button_orange.png": button(),
        "common/emblem.png": game_emblem(),
        "screens/debug/border.png": border(),
    }
    for path, canvas in pictures.items():
        full = os.path.join(content_dir, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        canvas.save(full)
