"""Particle pictures: small white or pale sprites that the particle files tint through their gradients, plus
a coin, a star in two frames and a distortion ring (its red and green channels push the picture behind it
outwards). Written to content/particles/images/, where the particle descriptions take their frames from."""

import math
import os

import draw

SIZE = 32
WHITE = (255, 255, 255, 255)
CLEAR_WHITE = (255, 255, 255, 0)


def soft_dot():
    c = draw.Canvas(SIZE, SIZE)
    c.shape(draw.sd_circle(16, 16, 15), draw.radial_gradient(16, 16, 15, WHITE, CLEAR_WHITE))
    return c


def spark():
    c = draw.Canvas(SIZE, SIZE)
    c.shape(draw.sd_circle(16, 16, 8), draw.radial_gradient(16, 16, 8, WHITE, CLEAR_WHITE))
    rays = draw.star_points(16, 16, 15, 2.5, count=4, rotation=0.0)
    c.shape(draw.sd_polygon(rays), draw.radial_gradient(16, 16, 15, WHITE, (255, 255, 255, 40)))
    return c


def smoke():
    c = draw.Canvas(SIZE, SIZE)
    puffs = [(12, 14, 8), (20, 13, 7), (16, 20, 9)]
    for x, y, r in puffs:
        c.shape(draw.sd_circle(x, y, r), draw.radial_gradient(x - 2, y - 2, r + 2, (250, 250, 250, 200),
                                                              (210, 210, 220, 0)))
    return c


def ring():
    c = draw.Canvas(SIZE, SIZE)
    c.shape(draw.sd_ring(draw.sd_circle(16, 16, 12), 2.5), draw.solid(WHITE))
    return c


def star(scale):
    c = draw.Canvas(SIZE, SIZE)
    points = draw.star_points(16, 16, 14 * scale, 6 * scale)
    gold = (255, 230, 90, 255)
    c.shape(draw.sd_polygon(points), draw.radial_gradient(14, 13, 14 * scale, (255, 255, 220, 255), gold))
    c.shape(draw.sd_ring(draw.sd_polygon(points), 0.8), draw.solid((120, 70, 10, 255)))
    return c


def coin():
    c = draw.Canvas(SIZE, SIZE)
    c.shape(draw.sd_circle(16, 16, 13), draw.linear_gradient(0, 4, (255, 240, 150, 255), 0, 28, (230, 160, 30, 255)))
    c.shape(draw.sd_circle(16, 16, 8.5), draw.solid((245, 195, 60, 255)))
    c.shape(draw.sd_ring(draw.sd_circle(16, 16, 13), 1.0), draw.solid((110, 60, 10, 255)))
    return c


def distortion_ring():
    """Red and green hold the outward direction (0.5 is none), alpha the strength."""
    c = draw.Canvas(SIZE, SIZE)
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - 16, y + 0.5 - 16
            d = math.hypot(dx, dy)
            strength = max(0.0, 1.0 - abs(d - 10.0) / 5.0)
            if strength <= 0.0:
                continue
            nx, ny = (dx / d, dy / d) if d > 0 else (0.0, 0.0)
            c.px[(y * SIZE + x) * 4:(y * SIZE + x) * 4 + 4] = bytes(
                (int(round(127.5 + 127 * nx)), int(round(127.5 + 127 * ny)), 128, int(round(255 * strength))))
    return c


PICTURES = {
    "soft_dot.png": soft_dot,
    "spark.png": spark,
    "smoke.png": smoke,
    "ring.png": ring,
    "star_big.png": lambda: star(1.0),
    "star_small.png": lambda: star(0.6),
    "coin.png": coin,
    "distortion_ring.png": distortion_ring,
}


def generate(content_dir):
    draw.save_pictures(os.path.join(content_dir, "particles", "images"), PICTURES)
