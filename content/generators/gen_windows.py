"""Pictures of the level windows and the hint window: the window panel and its background, the target
frame, the check mark, the continue heart, the Play / Replay / Next buttons, the reward star and coin,
the hint bubble, its arrow and the soft frame of the focus window.

Bright, rounded shapes with soft gradients and a dark outline, drawn small: the dialogs stretch the
panels to their size.
"""

import math
import os

import draw

OUTLINE = (40, 30, 60, 255)
WHITE = (255, 255, 255, 255)
BASE = "screens/windows/images/"


def _save(canvas, content_dir, name):
    path = os.path.join(content_dir, BASE + name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)


def _outlined(canvas, sdf, paint, width=3.0):
    draw.outlined(canvas, sdf, paint, OUTLINE, width)


def _gloss(canvas, sdf, top, bottom):
    draw.gloss(canvas, sdf, top, bottom, 100)


def panels(content_dir):
    # The dialog's backdrop: a deep purple board with a lighter inner panel.
    # Drawn at the size the level dialogs show them.
    back = draw.Canvas(520, 360)
    shape = draw.sd_round_rect(4, 4, 516, 356, 40)
    _outlined(back, shape, draw.linear_gradient(0, 4, (150, 110, 220, 250), 0, 356, (90, 60, 170, 250)), 5)
    _gloss(back, shape, 6, 120)
    _save(back, content_dir, "window_background.png")
    panel = draw.Canvas(440, 150)
    inner = draw.sd_round_rect(3, 3, 437, 147, 26)
    _outlined(panel, inner, draw.linear_gradient(0, 3, (255, 248, 230, 255), 0, 147, (245, 225, 190, 255)), 3)
    _save(panel, content_dir, "window_panel.png")
    frame = draw.Canvas(72, 72)
    box = draw.sd_round_rect(4, 4, 68, 68, 18)
    _outlined(frame, box, draw.radial_gradient(36, 30, 40, (255, 255, 255, 255), (200, 230, 255, 255)), 3)
    _save(frame, content_dir, "target_frame.png")


def buttons(content_dir):
    for name, top, low in (("button_play", (140, 230, 90, 255), (40, 150, 50, 255)),
                           ("button_replay", (110, 190, 255, 255), (40, 100, 210, 255)),
                           ("button_continue", (255, 200, 90, 255), (230, 120, 30, 255))):
        b = draw.Canvas(160, 56)
        shape = draw.sd_round_rect(3, 4, 157, 52, 22)
        _outlined(b, shape, draw.linear_gradient(0, 4, top, 0, 52, low), 3)
        _gloss(b, shape, 5, 28)
        _save(b, content_dir, name + ".png")


def marks(content_dir):
    check = draw.Canvas(40, 40)
    tick = [(8, 21), (16, 29), (33, 10), (36, 13), (16, 35), (5, 24)]
    _outlined(check, draw.sd_polygon(tick), draw.linear_gradient(0, 10, (150, 240, 100, 255), 0, 35,
                                                                  (50, 170, 60, 255)), 2.5)
    _save(check, content_dir, "check.png")
    star = draw.Canvas(64, 64)
    points = draw.star_points(32, 34, 29, 13)
    _outlined(star, draw.sd_polygon(points), draw.linear_gradient(0, 4, (255, 240, 120, 255), 0, 60,
                                                                 (250, 170, 30, 255)), 3)
    _save(star, content_dir, "star.png")
    coin = draw.Canvas(48, 48)
    disc = draw.sd_circle(24, 24, 20)
    _outlined(coin, disc, draw.radial_gradient(19, 18, 24, (255, 245, 160, 255), (235, 160, 20, 255)), 3)
    coin.shape(draw.sd_ring(draw.sd_circle(24, 24, 13), 1.5), draw.solid((200, 120, 10, 200)))
    _save(coin, content_dir, "coin.png")
    heart = draw.Canvas(48, 44)

    def heart_sdf(x, y):
        return draw.sd_union(draw.sd_circle(16, 16, 11), draw.sd_circle(32, 16, 11),
                             draw.sd_polygon([(6, 21), (42, 21), (24, 40)]))(x, y)

    _outlined(heart, heart_sdf, draw.linear_gradient(0, 4, (255, 120, 140, 255), 0, 40, (210, 30, 70, 255)), 3)
    _save(heart, content_dir, "heart.png")
    for name, colour in (("target_cells", (120, 200, 255, 255)), ("target_gold", (255, 210, 60, 255))):
        icon = draw.Canvas(48, 48)
        tile = draw.sd_round_rect(8, 8, 40, 40, 8)
        _outlined(icon, tile, draw.linear_gradient(0, 8, draw.lighter(colour, 0.3), 0, 40, colour), 3)
        _save(icon, content_dir, name + ".png")


def hint_parts(content_dir):
    bubble = draw.Canvas(320, 120)
    shape = draw.sd_round_rect(3, 3, 317, 117, 30)
    _outlined(bubble, shape, draw.linear_gradient(0, 3, (255, 255, 250, 250), 0, 61, (235, 240, 255, 250)), 3)
    _save(bubble, content_dir, "hint_bubble.png")
    arrow = draw.Canvas(40, 48)
    body = [(12, 2), (28, 2), (28, 24), (38, 24), (20, 46), (2, 24), (12, 24)]
    _outlined(arrow, draw.sd_polygon(body), draw.linear_gradient(0, 2, (255, 230, 90, 255), 0, 46,
                                                                 (240, 140, 20, 255)), 2.5)
    _save(arrow, content_dir, "hint_arrow.png")
    # The focus window's soft edge: clear in the middle, the darkening colour at the rim, so the
    # window blends into the bands around it.
    focus = draw.Canvas(64, 64)
    focus.fill(lambda x, y: (255, 255, 255, int(255 * draw.clamp((math.hypot(x + 0.5 - 32, y + 0.5 - 32) - 20)
                                                                   / 12.0))))
    _save(focus, content_dir, "focus_frame.png")


def generate(content_dir):
    panels(content_dir)
    buttons(content_dir)
    marks(content_dir)
    hint_parts(content_dir)
