"""Pictures of the store windows: the dialog frame and its buttons, the six coin packs (piles that grow
from a few coins to a heap), the coin of the prices, the heart, the lock and the sale badge. The islands
the island windows show are drawn from the towns' islands (gen_town.py).

Bright, rounded shapes with soft gradients and a dark outline, drawn small: the frame and the buttons
are nine-slice pictures that the dialogs stretch.
"""

import math
import os

import draw

OUTLINE = (45, 30, 60, 255)
BASE = "screens/windows/images/"


def _save(canvas, content_dir, name):
    path = os.path.join(content_dir, BASE + name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)


def _outlined(canvas, sdf, paint, width=3.0):
    draw.outlined(canvas, sdf, paint, OUTLINE, width)


def _gloss(canvas, sdf, top, bottom):
    draw.gloss(canvas, sdf, top, bottom, 110)


def frame(content_dir):
    # Nine-slice: 30-pixel corners around a stretchable cream middle.
    c = draw.Canvas(96, 96)
    outer = draw.sd_round_rect(3, 3, 93, 93, 26)
    _outlined(c, outer, draw.linear_gradient(0, 3, (255, 214, 110, 255), 0, 93, (230, 150, 40, 255)), 3)
    inner = draw.sd_round_rect(12, 12, 84, 84, 18)
    c.shape(inner, draw.linear_gradient(0, 12, (255, 250, 236, 255), 0, 84, (250, 232, 200, 255)))
    _save(c, content_dir, "store_frame.png")


def buttons(content_dir):
    for name, top, low in (("store_button_buy", (130, 225, 90, 255), (40, 150, 50, 255)),
                           ("store_button_close", (255, 170, 110, 255), (215, 90, 50, 255))):
        c = draw.Canvas(64, 44)
        shape = draw.sd_round_rect(3, 3, 61, 41, 18)
        _outlined(c, shape, draw.linear_gradient(0, 3, top, 0, 41, low), 3)
        _gloss(c, shape, 5, 22)
        _save(c, content_dir, name + ".png")


def _coin(canvas, cx, cy, r):
    _outlined(canvas, draw.sd_circle(cx, cy, r),
              draw.radial_gradient(cx - r * 0.3, cy - r * 0.3, r * 1.4, (255, 240, 140, 255), (225, 150, 20, 255)), 2)
    canvas.shape(draw.sd_ring(draw.sd_circle(cx, cy, r * 0.62), 1.2), draw.solid((200, 120, 10, 200)))


def coin(content_dir):
    c = draw.Canvas(28, 28)
    _coin(c, 14, 14, 11)
    _save(c, content_dir, "store_coin.png")


def packs(content_dir):
    # Pack n: a pile of coins in rows, more rows and wider rows for the larger packs.
    for n in range(1, 7):
        c = draw.Canvas(72, 72)
        rows = 1 + (n + 1) // 2
        for row in range(rows):
            count = min(4, 1 + n // 2) - (row if n > 2 else 0)
            count = max(1, count)
            y = 58 - row * 11
            width = count * 15
            for i in range(count):
                _coin(c, 36 - width / 2 + 7.5 + i * 15, y, 8)
        _save(c, content_dir, "store_pack%d.png" % n)


def heart(content_dir):
    c = draw.Canvas(64, 64)
    left = draw.sd_circle(23, 24, 14)
    right = draw.sd_circle(41, 24, 14)
    tip = draw.sd_polygon([(10, 30), (54, 30), (32, 56)])
    shape = draw.sd_union(left, right, tip)
    _outlined(c, shape, draw.radial_gradient(24, 20, 44, (255, 140, 160, 255), (210, 30, 70, 255)), 3)
    _gloss(c, shape, 10, 30)
    _save(c, content_dir, "store_heart.png")


def lock(content_dir):
    c = draw.Canvas(64, 64)
    shackle = draw.sd_ring(draw.sd_round_rect(18, 6, 46, 40, 13), 3.5)
    _outlined(c, shackle, draw.solid((170, 175, 190, 255)), 2)
    body = draw.sd_round_rect(10, 28, 54, 60, 8)
    _outlined(c, body, draw.linear_gradient(0, 28, (255, 210, 90, 255), 0, 60, (215, 140, 30, 255)), 3)
    c.shape(draw.sd_circle(32, 42, 4), draw.solid(OUTLINE))
    _save(c, content_dir, "store_lock.png")


def sale(content_dir):
    c = draw.Canvas(80, 80)
    burst = draw.sd_polygon(draw.star_points(40, 40, 37, 29, count=12))
    _outlined(c, burst, draw.radial_gradient(34, 32, 50, (255, 110, 110, 255), (200, 20, 50, 255)), 3)
    _gloss(c, burst, 8, 40)
    _save(c, content_dir, "store_sale.png")


def generate(content_dir):
    frame(content_dir)
    buttons(content_dir)
    coin(content_dir)
    packs(content_dir)
    heart(content_dir)
    lock(content_dir)
    sale(content_dir)
