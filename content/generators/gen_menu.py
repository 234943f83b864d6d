"""Pictures of the main menu and its windows: six islands with their shadow, lock and sparkle, the Play and
round icon buttons, the resource panels' pill and icons, and the parts of the options, profiles, rate-me and
dialog-test windows (frame, buttons, slider, check box, marks), and the sky and sea the intro film opens on.
The menu's own sky and sea are a background set (gen_backgrounds.py).

Bright, rounded shapes with soft gradients and a dark outline, drawn small: the layouts stretch the frames
and pills as nine-slice pictures.
"""

import math
import os

import draw

OUTLINE = (40, 30, 60, 255)
WHITE = (255, 255, 255, 255)


def _save(canvas, content_dir, rel):
    path = os.path.join(content_dir, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)


def _outlined(canvas, sdf, paint, width=3.0, bounds=None):
    draw.outlined(canvas, sdf, paint, OUTLINE, width, bounds)


def _gloss(canvas, sdf, top, bottom, bounds=None):
    draw.gloss(canvas, sdf, top, bottom, 90, bounds)


# --- main menu


def background(content_dir):
    # The sky and sea the intro film opens on (tools/filmtool); the menu itself shows background set 10.
    c = draw.Canvas(256, 192)
    sky_top, sky_low = (96, 170, 240, 255), (190, 232, 255, 255)
    sea_top, sea_low = (40, 170, 210, 255), (20, 90, 170, 255)

    def paint(x, y):
        if y < 96:
            return draw.mix(sky_top, sky_low, y / 96.0)
        return draw.mix(sea_top, sea_low, (y - 96) / 96.0)

    c.fill(paint)
    # Soft clouds and the light on the water.
    for cx, cy, r in ((40, 30, 14), (58, 26, 18), (76, 32, 12), (190, 44, 12), (206, 40, 16), (222, 46, 10)):
        c.shape(draw.sd_circle(cx, cy, r), draw.solid((255, 255, 255, 200)), (cx - r - 2, cy - r - 2, cx + r + 2,
                                                                              cy + r + 2))
    for i in range(9):
        y = 104 + i * 10
        x = (i * 53) % 220 + 10
        c.shape(draw.sd_round_rect(x, y, x + 24 + i % 3 * 8, y + 2, 1), draw.solid((255, 255, 255, 70)),
                (x - 2, y - 2, x + 50, y + 5))
    _save(c, content_dir, "screens/mainmenu/images/background.png")


ISLANDS = [
    # grass, cliff, accent (trees or rocks)
    ((120, 205, 80, 255), (150, 105, 70, 255), (40, 140, 60, 255)),
    ((240, 215, 140, 255), (200, 150, 90, 255), (60, 170, 90, 255)),
    ((235, 245, 255, 255), (140, 160, 190, 255), (120, 190, 230, 255)),
    ((200, 90, 60, 255), (90, 60, 60, 255), (255, 170, 40, 255)),
    ((190, 150, 230, 255), (110, 80, 150, 255), (250, 120, 210, 255)),
    ((235, 160, 70, 255), (140, 90, 60, 255), (200, 70, 40, 255)),
]


def island(content_dir, number, colours):
    grass, cliff, accent = colours
    w, h = 240, 160
    c = draw.Canvas(w, h)
    top = draw.sd_ellipse(120, 70, 100, 36)
    rock = draw.sd_polygon([(24, 70), (216, 70), (170, 140), (120, 154), (70, 140)])
    body = draw.sd_union(top, rock)
    _outlined(c, body, draw.linear_gradient(0, 70, draw.lighter(cliff, 0.1), 0, 154, draw.darker(cliff, 0.35)))
    _outlined(c, top, draw.radial_gradient(100, 56, 110, draw.lighter(grass, 0.25), draw.darker(grass, 0.1)))
    # Trees (or crystals and rocks) standing on the grass.
    for tx, ty, r in ((80, 52, 16), (104, 40, 20), (150, 56, 14), (168, 64, 11)):
        crown = draw.sd_circle(tx, ty - r * 0.6, r)
        trunk = draw.sd_round_rect(tx - 3, ty - r * 0.4, tx + 3, ty + 6, 2)
        b = (tx - r - 5, ty - r * 1.6 - 5, tx + r + 5, ty + 12)
        _outlined(c, trunk, draw.solid(draw.darker(cliff, 0.2)), 2.0, b)
        _outlined(c, crown, draw.radial_gradient(tx - r * 0.3, ty - r, r * 1.6, draw.lighter(accent, 0.35),
                                                 draw.darker(accent, 0.1)), 2.5, b)
    _gloss(c, top, 34, 80)
    _save(c, content_dir, "screens/mainmenu/images/island_%02d.png" % number)


def island_shadow(content_dir):
    c = draw.Canvas(180, 40)
    c.shape(draw.sd_ellipse(90, 20, 84, 16), draw.radial_gradient(90, 20, 84, (10, 30, 60, 110), (10, 30, 60, 0)))
    _save(c, content_dir, "screens/mainmenu/images/island_shadow.png")


def padlock(content_dir, rel, size):
    c = draw.Canvas(size, size)
    s = size / 64.0
    shackle = draw.sd_ring(draw.sd_round_rect(20 * s, 8 * s, 44 * s, 40 * s, 12 * s), 6 * s)
    _outlined(c, shackle, draw.solid((190, 195, 210, 255)), 2.5 * s)
    body = draw.sd_round_rect(12 * s, 28 * s, 52 * s, 58 * s, 7 * s)
    _outlined(c, body, draw.linear_gradient(0, 28 * s, (255, 210, 80, 255), 0, 58 * s, (220, 140, 30, 255)), 3 * s)
    c.shape(draw.sd_union(draw.sd_circle(32 * s, 40 * s, 4 * s), draw.sd_round_rect(30 * s, 40 * s, 34 * s,
                                                                                        50 * s, 2 * s)),
            draw.solid(OUTLINE))
    _gloss(c, body, 28 * s, 44 * s)
    _save(c, content_dir, rel)


def sparkle(content_dir):
    c = draw.Canvas(64, 64)
    c.shape(draw.sd_circle(32, 32, 30), draw.radial_gradient(32, 32, 30, (255, 255, 220, 160), (255, 255, 200, 0)))
    c.shape(draw.sd_polygon(draw.star_points(32, 32, 28, 6, 4)), draw.solid((255, 255, 240, 230)))
    _save(c, content_dir, "screens/mainmenu/images/sparkle.png")


def play_button(content_dir):
    w, h = 260, 96
    c = draw.Canvas(w, h)
    body = draw.sd_round_rect(6, 6, w - 6, h - 6, 40)
    _outlined(c, body, draw.linear_gradient(0, 6, (140, 230, 90, 255), 0, h - 6, (40, 150, 50, 255)), 4)
    _gloss(c, body, 8, 50)
    _save(c, content_dir, "screens/mainmenu/images/button_play.png")


def _round_button(icon):
    c = draw.Canvas(72, 72)
    disc = draw.sd_circle(36, 36, 30)
    _outlined(c, disc, draw.linear_gradient(0, 6, (110, 190, 255, 255), 0, 66, (40, 100, 210, 255)), 3.5)
    icon(c)
    _gloss(c, disc, 8, 40)
    return c


def _gear(c):
    teeth = draw.sd_polygon(draw.star_points(36, 36, 21, 15, 8, 0.0))
    c.shape(draw.sd_subtract(draw.sd_union(teeth, draw.sd_circle(36, 36, 16)), draw.sd_circle(36, 36, 6)),
            draw.solid(WHITE))


def _person(c):
    c.shape(draw.sd_circle(36, 28, 9), draw.solid(WHITE))
    c.shape(draw.sd_subtract(draw.sd_ellipse(36, 54, 17, 13), draw.sd_round_rect(10, 56, 62, 70, 0)),
            draw.solid(WHITE))


def _exit(c):
    c.shape(draw.sd_ring(draw.sd_round_rect(20, 20, 42, 52, 3), 4), draw.solid(WHITE))
    c.shape(draw.sd_polygon([(34, 33), (46, 33), (46, 27), (56, 36), (46, 45), (46, 39), (34, 39)]),
            draw.solid(WHITE))


def _pencil(c):
    c.shape(draw.sd_polygon([(22, 50), (44, 22), (52, 29), (29, 56), (20, 58)]), draw.solid(WHITE))


def _bell(c):
    c.shape(draw.sd_union(draw.sd_polygon([(24, 46), (28, 30), (36, 22), (44, 30), (48, 46)]),
                          draw.sd_circle(36, 50, 4)), draw.solid(WHITE))


def round_buttons(content_dir):
    for name, icon in (("options", _gear), ("profiles", _person), ("exit", _exit), ("editor", _pencil),
                       ("notifications", _bell)):
        _save(_round_button(icon), content_dir, "screens/mainmenu/images/button_%s.png" % name)
    # The badge under the profile button's slot number.
    badge = draw.Canvas(28, 28)
    _outlined(badge, draw.sd_circle(14, 14, 11), draw.linear_gradient(0, 3, (255, 170, 70, 255), 0, 25,
                                                                       (225, 100, 30, 255)), 2.5)
    _save(badge, content_dir, "screens/mainmenu/images/badge.png")


def panel_pill(content_dir):
    c = draw.Canvas(60, 60)
    pill = draw.sd_round_rect(3, 5, 57, 55, 24)
    _outlined(c, pill, draw.linear_gradient(0, 5, (60, 70, 120, 235), 0, 55, (30, 35, 80, 235)), 3)
    _gloss(c, pill, 6, 28)
    _save(c, content_dir, "screens/mainmenu/images/panel_pill.png")


def panel_icons(content_dir):
    size = 56
    coin = draw.Canvas(size, size)
    disc = draw.sd_circle(28, 28, 22)
    _outlined(coin, disc, draw.radial_gradient(22, 20, 30, (255, 235, 120, 255), (230, 160, 20, 255)), 3)
    coin.shape(draw.sd_ring(draw.sd_circle(28, 28, 14), 3), draw.solid((200, 130, 20, 255)))
    _gloss(coin, disc, 6, 26)
    _save(coin, content_dir, "screens/mainmenu/images/icon_coin.png")

    heart = draw.Canvas(size, size)
    shape = draw.sd_union(draw.sd_circle(20, 22, 12), draw.sd_circle(36, 22, 12),
                          draw.sd_polygon([(9, 26), (47, 26), (28, 48)]))
    _outlined(heart, shape, draw.radial_gradient(20, 16, 36, (255, 120, 140, 255), (210, 30, 60, 255)), 3)
    _gloss(heart, shape, 8, 26)
    _save(heart, content_dir, "screens/mainmenu/images/icon_heart.png")

    star = draw.Canvas(size, size)
    shape = draw.sd_polygon(draw.star_points(28, 30, 24, 11))
    _outlined(star, shape, draw.radial_gradient(24, 22, 30, (255, 245, 140, 255), (250, 170, 20, 255)), 3)
    _gloss(star, shape, 6, 28)
    _save(star, content_dir, "screens/mainmenu/images/icon_star.png")

    globe = draw.Canvas(size, size)
    sea = draw.sd_circle(28, 28, 22)
    _outlined(globe, sea, draw.radial_gradient(22, 20, 32, (120, 210, 255, 255), (30, 110, 210, 255)), 3)
    globe.shape(draw.sd_union(draw.sd_ellipse(22, 24, 9, 7), draw.sd_ellipse(36, 36, 8, 6)),
                draw.solid((110, 200, 80, 255)))
    _gloss(globe, sea, 6, 26)
    _save(globe, content_dir, "screens/mainmenu/images/icon_island.png")

    plus = draw.Canvas(28, 28)
    disc = draw.sd_circle(14, 14, 11)
    _outlined(plus, disc, draw.solid((90, 200, 70, 255)), 2)
    plus.shape(draw.sd_union(draw.sd_round_rect(8, 12, 20, 16, 1), draw.sd_round_rect(12, 8, 16, 20, 1)),
               draw.solid(WHITE))
    _save(plus, content_dir, "screens/mainmenu/images/icon_plus.png")


# --- windows


def window_parts(content_dir):
    base = "screens/other/images/"
    frame = draw.Canvas(96, 96)
    box = draw.sd_round_rect(4, 4, 92, 92, 26)
    _outlined(frame, box, draw.linear_gradient(0, 4, (255, 250, 235, 250), 0, 92, (240, 220, 190, 250)), 4)
    _save(frame, content_dir, base + "window_frame.png")

    for name, top, low in (("button_blue", (110, 190, 255, 255), (40, 100, 210, 255)),
                           ("button_green", (140, 230, 90, 255), (40, 150, 50, 255)),
                           ("button_orange", (255, 200, 90, 255), (230, 120, 30, 255))):
        b = draw.Canvas(64, 64)
        shape = draw.sd_round_rect(3, 4, 61, 60, 20)
        _outlined(b, shape, draw.linear_gradient(0, 4, top, 0, 60, low), 3)
        _gloss(b, shape, 5, 30)
        _save(b, content_dir, base + name + ".png")

    close = draw.Canvas(52, 52)
    disc = draw.sd_circle(26, 26, 21)
    _outlined(close, disc, draw.linear_gradient(0, 5, (255, 120, 110, 255), 0, 47, (210, 40, 50, 255)), 3)
    arm = 3.0
    close.shape(lambda x, y: min(abs((x - 26) - (y - 26)), abs((x - 26) + (y - 26))) / math.sqrt(2) - arm
                if abs(x - 26) < 10 and abs(y - 26) < 10 else 1.0, draw.solid(WHITE))
    _save(close, content_dir, base + "button_close.png")

    track = draw.Canvas(32, 20)
    _outlined(track, draw.sd_round_rect(3, 5, 29, 15, 5), draw.solid((120, 100, 90, 255)), 2)
    _save(track, content_dir, base + "slider_track.png")
    # The graphics level bar: a progress bar shows its picture unstretched, so it is as wide as the bar.
    fill = draw.Canvas(300, 20)
    fill.shape(draw.sd_round_rect(3, 5, 297, 15, 5), draw.linear_gradient(0, 5, (140, 230, 90, 255), 0, 15,
                                                                           (40, 150, 50, 255)))
    _save(fill, content_dir, base + "slider_fill.png")
    thumb = draw.Canvas(40, 40)
    knob = draw.sd_circle(20, 20, 15)
    _outlined(thumb, knob, draw.radial_gradient(16, 14, 22, (255, 255, 255, 255), (200, 200, 215, 255)), 3)
    _save(thumb, content_dir, base + "slider_thumb.png")
    # Shades at the ends of a scrolling list: the upper half darkens towards its top edge, the lower half
    # towards its bottom edge; a list shows each half where more of it lies beyond that edge.
    shade = draw.Canvas(8, 32)
    shade.fill(lambda x, y: (70, 45, 110, int(round(150 * draw.clamp(abs(y + 0.5 - 16) / 16.0) ** 2))))
    _save(shade, content_dir, base + "scroll_shade.png")

    box = draw.Canvas(44, 44)
    _outlined(box, draw.sd_round_rect(5, 5, 39, 39, 9), draw.solid((255, 255, 255, 255)), 3)
    _save(box, content_dir, base + "checkbox.png")
    check = draw.Canvas(44, 44)
    tick = draw.sd_polygon([(10, 22), (17, 16), (21, 23), (34, 6), (41, 12), (22, 36)])
    _outlined(check, tick, draw.solid((60, 180, 60, 255)), 2.5)
    _save(check, content_dir, base + "check.png")

    # Difficulty marks of a profile row: relaxed, normal, hard.
    for i, (colour, points) in enumerate((((110, 200, 80, 255), 3), ((255, 190, 40, 255), 5),
                                          ((230, 60, 60, 255), 8))):
        mark = draw.Canvas(32, 32)
        shape = draw.sd_polygon(draw.star_points(16, 17, 13, 7, points))
        _outlined(mark, shape, draw.solid(colour), 2.5)
        _save(mark, content_dir, base + "difficulty_%d.png" % i)

    stars = draw.Canvas(200, 44)
    for i in range(5):
        shape = draw.sd_polygon(draw.star_points(20 + i * 40, 23, 18, 8))
        _outlined(stars, shape, draw.radial_gradient(16 + i * 40, 16, 24, (255, 245, 140, 255),
                                                     (250, 170, 20, 255)), 2.5, (i * 40, 0, i * 40 + 40, 44))
    _save(stars, content_dir, base + "rate_stars.png")

    face = draw.Canvas(56, 56)
    disc = draw.sd_circle(28, 28, 23)
    _outlined(face, disc, draw.radial_gradient(22, 20, 34, (255, 225, 170, 255), (235, 170, 110, 255)), 3)
    for ex in (20, 36):
        face.shape(draw.sd_circle(ex, 25, 3), draw.solid(OUTLINE))
    face.shape(draw.sd_subtract(draw.sd_circle(28, 30, 11), draw.sd_round_rect(10, 16, 46, 33, 0)),
               draw.solid((200, 60, 70, 255)))
    _save(face, content_dir, base + "profile_face.png")


def generate(content_dir):
    background(content_dir)
    for number, colours in enumerate(ISLANDS, start=1):
        island(content_dir, number, colours)
    island_shadow(content_dir)
    padlock(content_dir, "screens/mainmenu/images/island_lock.png", 64)
    padlock(content_dir, "screens/mainmenu/images/icon_lock.png", 40)
    sparkle(content_dir)
    play_button(content_dir)
    round_buttons(content_dir)
    panel_pill(content_dir)
    panel_icons(content_dir)
    window_parts(content_dir)
