"""Pictures of the level editor: the small marks the editor grid draws for bricks, sacks, flags, ice,
teleports and paths (EDITOR_*), the option frames of the settings panel and the panel's backdrop. Each
picture is a file of its own below screens/editor/images/, and images.xml names them.

Same style as the game: bright, rounded, soft gradients, dark outline; drawn small (40 x 40 marks).
"""

import math
import os

import draw

OUTLINE = (40, 28, 52, 255)
WHITE = (255, 255, 255, 255)
BASE = "screens/editor/"
SIZE = 40

# The first nine brick colours of the board, in colour order.
COLOURS = [(232, 62, 62, 255), (250, 160, 40, 255), (250, 220, 50, 255), (90, 200, 70, 255),
           (60, 150, 240, 255), (160, 90, 230, 255), (240, 110, 190, 255), (60, 210, 200, 255),
           (150, 110, 70, 255)]


def _outlined(canvas, sdf, paint, width=2.5):
    draw.outlined(canvas, sdf, paint, OUTLINE, width)


def _ball(colour, cx=20, cy=20):
    return draw.radial_gradient(cx - 5, cy - 6, 22, draw.lighter(colour, 0.45), colour)


def _dots(canvas, n, colour=WHITE, y=20, r=3.0):
    for i in range(n):
        x = 20 + (i - (n - 1) / 2.0) * 8
        canvas.shape(draw.sd_circle(x, y, r), draw.solid(colour))


def _brick(colour, shape):
    c = draw.Canvas(SIZE, SIZE)
    if shape == 0:
        sdf = draw.sd_circle(20, 20, 14)
    elif shape == 1:
        sdf = draw.sd_round_rect(7, 7, 33, 33, 6)
    elif shape == 2:
        sdf = draw.sd_polygon(draw.star_points(20, 21, 16, 8))
    else:
        sdf = draw.sd_polygon([(20, 4), (35, 20), (20, 36), (5, 20)])
    _outlined(c, sdf, _ball(colour))
    return c


def _butterfly(colour):
    c = draw.Canvas(SIZE, SIZE)
    wings = draw.sd_union(draw.sd_ellipse(12, 15, 9, 8), draw.sd_ellipse(28, 15, 9, 8),
                          draw.sd_ellipse(13, 27, 7, 6), draw.sd_ellipse(27, 27, 7, 6))
    _outlined(c, wings, _ball(colour))
    c.shape(draw.sd_round_rect(18, 9, 22, 33, 2), draw.solid(OUTLINE))
    return c


def _bomb(n):
    c = draw.Canvas(SIZE, SIZE)
    _outlined(c, draw.sd_circle(20, 22, 13), _ball((70, 70, 90, 255), 20, 22))
    c.shape(draw.sd_round_rect(18, 4, 23, 11, 2), draw.solid((250, 180, 40, 255)))
    _dots(c, n, y=22, r=2.5)
    return c


def _stone(n, colour=(150, 150, 160, 255)):
    c = draw.Canvas(SIZE, SIZE)
    rock = draw.sd_polygon([(8, 14), (16, 6), (30, 8), (35, 20), (30, 33), (12, 34), (5, 24)])
    _outlined(c, rock, _ball(colour))
    if n:
        _dots(c, n, colour=OUTLINE, r=2.0)
    return c


def _simple(sdf, colour, mark=None):
    c = draw.Canvas(SIZE, SIZE)
    _outlined(c, sdf, _ball(colour))
    if mark:
        mark(c)
    return c


def _sack(colour):
    c = draw.Canvas(SIZE, SIZE)
    bag = draw.sd_union(draw.sd_circle(20, 24, 12), draw.sd_polygon([(14, 6), (26, 6), (22, 14), (18, 14)]))
    _outlined(c, bag, _ball((190, 140, 80, 255)))
    if colour:
        c.shape(draw.sd_circle(20, 25, 5), draw.solid(colour))
    return c


def _chain(links):
    c = draw.Canvas(SIZE, SIZE)
    for i in range(links):
        off = -5 + i * 10 if links > 1 else 0
        ring = draw.sd_ring(draw.sd_ellipse(20 + off, 20 + off, 9, 6), 2.0)
        c.shape(lambda x, y, r=ring: r(x, y) - 1.2, draw.solid(OUTLINE))
        c.shape(ring, draw.solid((200, 200, 215, 255)))
    return c


def _ice(level):
    c = draw.Canvas(SIZE, SIZE)
    box = draw.sd_round_rect(3, 3, 37, 37, 7)
    c.shape(box, draw.linear_gradient(0, 3, (220, 245, 255, 110 + 50 * level), 0, 37, (140, 200, 255, 80 + 50 * level)))
    c.shape(draw.sd_ring(box, 1.2), draw.solid((255, 255, 255, 220)))
    return c


def _teleport(colour):
    c = draw.Canvas(SIZE, SIZE)
    ring = draw.sd_ring(draw.sd_circle(20, 20, 13), 3.5)
    c.shape(lambda x, y: ring(x, y) - 2.0, draw.solid(OUTLINE))
    c.shape(ring, _ball(colour))
    return c


def _path():
    c = draw.Canvas(SIZE, SIZE)
    arrow = [(6, 16), (22, 16), (22, 8), (35, 20), (22, 32), (22, 24), (6, 24)]
    _outlined(c, draw.sd_polygon(arrow), _ball((120, 220, 120, 255)))
    return c


def _option(on):
    c = draw.Canvas(44, 44)
    frame = draw.sd_round_rect(2, 2, 42, 42, 9)
    if on:
        c.shape(frame, draw.linear_gradient(0, 2, (255, 240, 150, 255), 0, 42, (250, 180, 40, 255)))
        c.shape(draw.sd_ring(frame, 1.5), draw.solid(OUTLINE))
    else:
        c.shape(frame, draw.linear_gradient(0, 2, (110, 90, 160, 255), 0, 42, (70, 55, 120, 255)))
        c.shape(draw.sd_ring(frame, 1.0), draw.solid((40, 28, 70, 255)))
    return c


def _panel():
    c = draw.Canvas(64, 64)
    box = draw.sd_round_rect(2, 2, 62, 62, 14)
    _outlined(c, box, draw.linear_gradient(0, 2, (120, 95, 190, 240), 0, 62, (75, 55, 140, 240)), 2)
    return c


def _button():
    c = draw.Canvas(64, 40)
    box = draw.sd_round_rect(2, 3, 62, 37, 14)
    _outlined(c, box, draw.linear_gradient(0, 3, (140, 200, 255, 255), 0, 37, (40, 110, 210, 255)), 2)
    return c


def pictures():
    out = {}
    for i in range(4):
        out["EDITOR_BRICK%d" % (i + 1)] = _brick(COLOURS[i], i)
    for i in range(9):
        out["EDITOR_BRICK_BUTTERFLY%d" % (i + 1)] = _butterfly(COLOURS[i])
    out["EDITOR_BRICK_BUTTERFLY"] = _butterfly((255, 255, 255, 255))
    for n in range(1, 5):
        out["EDITOR_BOMB%d" % n] = _bomb(n)
        out["EDITOR_BRICK_STONE%d" % n] = _stone(n)
    out["EDITOR_BRICK_LAVA"] = _stone(0, (240, 90, 40, 255))
    out["EDITOR_FLUIDS"] = _simple(draw.sd_union(draw.sd_circle(20, 24, 11),
                                                 draw.sd_polygon([(20, 4), (30, 20), (10, 20)])), COLOURS[4])
    out["EDITOR_MAGNET"] = _simple(draw.sd_subtract(draw.sd_round_rect(7, 6, 33, 34, 10),
                                                    draw.sd_round_rect(14, 6, 26, 26, 5)), COLOURS[0])
    out["EDITOR_ROW"] = _simple(draw.sd_polygon([(3, 20), (11, 12), (11, 17), (29, 17), (29, 12), (37, 20),
                                                 (29, 28), (29, 23), (11, 23), (11, 28)]), COLOURS[2])
    out["EDITOR_COL"] = _simple(draw.sd_polygon([(20, 3), (28, 11), (23, 11), (23, 29), (28, 29), (20, 37),
                                                 (12, 29), (17, 29), (17, 11), (12, 11)]), COLOURS[2])
    out["EDITOR_BRICK_FALLER"] = _simple(draw.sd_union(draw.sd_circle(20, 24, 11),
                                                       draw.sd_round_rect(12, 6, 28, 16, 4)), (170, 110, 60, 255))

    def skull_eyes(c):
        c.shape(draw.sd_circle(15, 19, 3.5), draw.solid(OUTLINE))
        c.shape(draw.sd_circle(25, 19, 3.5), draw.solid(OUTLINE))

    out["EDITOR_BRICK_SKULL"] = _simple(draw.sd_union(draw.sd_circle(20, 18, 13), draw.sd_round_rect(13, 24, 27, 35, 3)),
                                        (240, 240, 235, 255), skull_eyes)
    out["EDITOR_BRICK_STATUE"] = _simple(draw.sd_union(draw.sd_circle(20, 11, 6), draw.sd_round_rect(13, 17, 27, 36, 3)),
                                         (190, 185, 170, 255))
    empty = draw.Canvas(SIZE, SIZE)
    empty.shape(draw.sd_ring(draw.sd_round_rect(6, 6, 34, 34, 6), 1.5), draw.solid((255, 255, 255, 200)))
    out["EDITOR_BRICK_EMPTY"] = empty
    colour = draw.Canvas(SIZE, SIZE)
    _outlined(colour, draw.sd_circle(20, 20, 14), lambda x, y: COLOURS[int((math.atan2(y - 20, x - 20) + math.pi)
                                                                          / (2 * math.pi) * 6) % 6])
    out["EDITOR_BRICK_COLOR"] = colour
    out["EDITOR_BRICK_SACK"] = _sack(None)
    for i in range(4):
        out["EDITOR_BRICK_SACK%d" % (i + 1)] = _sack(COLOURS[i])
    out["EDITOR_FLAGS_CHAIN1"] = _chain(1)
    out["EDITOR_FLAGS_CHAIN2"] = _chain(2)
    out["EDITOR_FROZEN1"] = _ice(1)
    out["EDITOR_FROZEN2"] = _ice(2)
    locked = draw.Canvas(SIZE, SIZE)
    cross = draw.sd_union(draw.sd_polygon([(8, 12), (12, 8), (32, 28), (28, 32)]),
                          draw.sd_polygon([(28, 8), (32, 12), (12, 32), (8, 28)]))
    _outlined(locked, cross, draw.solid((60, 60, 70, 255)), 1.5)
    out["EDITOR_FLAGS_LOCKED"] = locked
    out["EDITOR_TELEPORT_IN"] = _teleport((190, 90, 240, 255))
    out["EDITOR_TELEPORT_OUT"] = _teleport((80, 220, 140, 255))
    out["EDITOR_PATH"] = _path()
    out["EDITOR_OPTION_OFF"] = _option(False)
    out["EDITOR_OPTION_ON"] = _option(True)
    out["EDITOR_PANEL"] = _panel()
    out["EDITOR_BUTTON"] = _button()
    return out


def generate(content_dir):
    folder = os.path.join(content_dir, BASE, "images")
    os.makedirs(folder, exist_ok=True)
    lines = ["<!-- Written by content/generators/gen_editor.py: the level editor's pictures. -->", "<Library>"]
    for name, canvas in sorted(pictures().items()):
        file_name = name.lower() + ".png"
        canvas.save(os.path.join(folder, file_name))
        lines.append('  <Image path="~/images/%s" export="%s"/>' % (file_name, name))
    lines.append("</Library>")
    with open(os.path.join(content_dir, BASE, "images.xml"), "w") as f:
        f.write("\n".join(lines) + "\n")
