"""Pictures of the social windows: the dialog frame and the message row (nine-slice), the accept, connect and
plain button faces (nine-slice, without marks), the dismiss button with its cross, the stand-in picture of a
player without one, the round messages button of the main menu with its red counter badge, the row icons of a
sale, a video and an invitation, the selection box of the friend list and the connect button of the social login
window.

Bright, rounded shapes with soft gradients and a dark outline, drawn small.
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
    # Nine-slice: 30-pixel corners around a stretchable pale-blue middle.
    c = draw.Canvas(96, 96)
    outer = draw.sd_round_rect(3, 3, 93, 93, 26)
    _outlined(c, outer, draw.linear_gradient(0, 3, (120, 200, 255, 255), 0, 93, (50, 120, 220, 255)), 3)
    inner = draw.sd_round_rect(12, 12, 84, 84, 18)
    c.shape(inner, draw.linear_gradient(0, 12, (245, 250, 255, 255), 0, 84, (215, 232, 250, 255)))
    _save(c, content_dir, "social_frame.png")


def row(content_dir):
    # Nine-slice row of the message list: 20-pixel corners.
    c = draw.Canvas(64, 64)
    shape = draw.sd_round_rect(2, 2, 62, 62, 16)
    _outlined(c, shape, draw.linear_gradient(0, 2, (255, 255, 255, 255), 0, 62, (225, 236, 250, 255)), 2)
    _save(c, content_dir, "social_row.png")


def buttons(content_dir):
    # Buttons with a caption are plain faces: a nine-slice stretches their middle column, which would smear a
    # mark across the caption. Only the dismiss button, drawn at its own size, carries its mark.
    for name, top, low, mark in (("social_button_accept", (130, 225, 90, 255), (40, 150, 50, 255), None),
                                 ("social_button_ignore", (255, 150, 130, 255), (205, 70, 60, 255), "cross"),
                                 ("social_button_connect", (110, 160, 255, 255), (40, 80, 200, 255), None),
                                 ("social_button_plain", (255, 190, 120, 255), (225, 110, 50, 255), None)):
        w, h = (56, 44) if mark else (64, 44)
        c = draw.Canvas(w, h)
        shape = draw.sd_round_rect(3, 3, w - 3, h - 3, 16)
        _outlined(c, shape, draw.linear_gradient(0, 3, top, 0, h - 3, low), 3)
        _gloss(c, shape, 5, 22)
        white = draw.solid((255, 255, 255, 255))
        if mark == "cross":
            for angle in (math.pi / 4, -math.pi / 4):
                dx, dy = math.cos(angle) * 11, math.sin(angle) * 11
                px, py = -math.sin(angle) * 3, math.cos(angle) * 3
                cx, cy = w / 2, h / 2
                c.shape(draw.sd_polygon([(cx - dx - px, cy - dy - py), (cx + dx - px, cy + dy - py),
                                         (cx + dx + px, cy + dy + py), (cx - dx + px, cy - dy + py)]), white)
        _save(c, content_dir, name + ".png")


def avatar(content_dir):
    # A player without a picture: a soft head and shoulders in a round frame.
    c = draw.Canvas(56, 56)
    _outlined(c, draw.sd_circle(28, 28, 25),
              draw.radial_gradient(20, 18, 40, (200, 225, 255, 255), (120, 160, 220, 255)), 2.5)
    body = draw.solid((250, 252, 255, 255))
    c.shape(draw.sd_circle(28, 22, 9), body)
    c.shape(lambda x, y: max(draw.sd_ellipse(28, 46, 16, 12)(x, y), draw.sd_circle(28, 28, 23)(x, y)), body)
    _save(c, content_dir, "social_avatar.png")


def bell(content_dir):
    # The main menu's messages button: an envelope on a round blue face.
    c = draw.Canvas(72, 72)
    _outlined(c, draw.sd_circle(36, 36, 32),
              draw.radial_gradient(26, 22, 56, (140, 200, 255, 255), (40, 100, 210, 255)), 3)
    _gloss(c, draw.sd_circle(36, 36, 30), 8, 36)
    envelope = draw.sd_round_rect(18, 24, 54, 50, 4)
    c.shape(lambda x, y: envelope(x, y) - 2, draw.solid(OUTLINE))
    c.shape(envelope, draw.solid((255, 250, 235, 255)))
    c.shape(draw.sd_ring(draw.sd_polygon([(19, 25), (53, 25), (36, 39)]), 1.0), draw.solid((200, 150, 90, 255)))
    _save(c, content_dir, "social_bell.png")


def badge(content_dir):
    c = draw.Canvas(30, 30)
    _outlined(c, draw.sd_circle(15, 15, 12),
              draw.radial_gradient(11, 10, 18, (255, 130, 110, 255), (210, 30, 40, 255)), 2)
    _save(c, content_dir, "social_badge.png")


def icons(content_dir):
    # Row icons, 48 x 48: a price tag (sale), a play sign (video), a speech bubble (invitation).
    tag = draw.Canvas(48, 48)
    shape = draw.sd_polygon([(6, 14), (30, 6), (42, 24), (20, 42), (8, 34)])
    _outlined(tag, shape, draw.linear_gradient(0, 6, (255, 220, 90, 255), 0, 42, (240, 140, 30, 255)), 2.5)
    tag.shape(draw.sd_circle(14, 18, 3), draw.solid(OUTLINE))
    _save(tag, content_dir, "social_icon_sale.png")

    video = draw.Canvas(48, 48)
    _outlined(video, draw.sd_round_rect(4, 8, 44, 40, 8),
              draw.linear_gradient(0, 8, (255, 140, 170, 255), 0, 40, (210, 50, 110, 255)), 2.5)
    video.shape(draw.sd_polygon([(19, 15), (33, 24), (19, 33)]), draw.solid((255, 255, 255, 255)))
    _save(video, content_dir, "social_icon_video.png")

    invite = draw.Canvas(48, 48)
    bubble = draw.sd_union(draw.sd_round_rect(4, 6, 44, 34, 10), draw.sd_polygon([(12, 30), (22, 32), (10, 43)]))
    _outlined(invite, bubble, draw.linear_gradient(0, 6, (130, 190, 255, 255), 0, 43, (50, 110, 220, 255)), 2.5)
    for cx in (15, 24, 33):
        invite.shape(draw.sd_circle(cx, 20, 3), draw.solid((255, 255, 255, 255)))
    _save(invite, content_dir, "social_icon_invite.png")


def selection(content_dir):
    box = draw.Canvas(36, 36)
    _outlined(box, draw.sd_round_rect(3, 3, 33, 33, 8), draw.solid((255, 255, 255, 255)), 2.5)
    _save(box, content_dir, "social_checkbox.png")
    mark = draw.Canvas(36, 36)
    mark.shape(draw.sd_polygon([(7, 17), (15, 25), (30, 8), (34, 13), (15, 32), (3, 21)]),
               draw.linear_gradient(0, 8, (120, 220, 90, 255), 0, 32, (30, 140, 40, 255)))
    _save(mark, content_dir, "social_check.png")


def generate(content_dir):
    frame(content_dir)
    row(content_dir)
    buttons(content_dir)
    avatar(content_dir)
    bell(content_dir)
    badge(content_dir)
    icons(content_dir)
    selection(content_dir)
