"""The gameplay screen's pictures: the board (cells, bricks in nine colours, bonus bricks, stones, blockers,
grounds, walls, butterflies) on one atlas page, and the heads-up display, bonus panel and flying items on
a second page. Each page comes with the library document that names its frames (ImageFrame elements), so
the names the board and the layout look up are written in one place, here.

Style: bright, rounded shapes with soft gradients and a dark outline; bricks differ by shape as well as by
colour.
"""

import math
import os

import draw

OUTLINE = (40, 28, 52, 255)
WHITE = (255, 255, 255, 255)

# The nine brick colours: base colour and shape.
BRICKS = [
    ((232, 62, 62, 255), "circle"),
    ((250, 160, 40, 255), "square"),
    ((250, 220, 50, 255), "star"),
    ((90, 200, 70, 255), "diamond"),
    ((60, 150, 240, 255), "drop"),
    ((160, 90, 230, 255), "hexagon"),
    ((240, 110, 190, 255), "heart"),
    ((60, 210, 200, 255), "triangle"),
    ((150, 110, 70, 255), "clover"),
]

SQUARE = 64
HEX_W, HEX_H = 66, 76
BRICK = 56


# --- shapes ---------------------------------------------------------------------------------------------------


def heart_points(cx, cy, r, n=48):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * r / 17.0, cy + y * r / 17.0 - r * 0.05))
    return pts


def brick_sdf(shape, cx, cy, r):
    if shape == "circle":
        return draw.sd_circle(cx, cy, r)
    if shape == "square":
        return draw.sd_round_rect(cx - r * 0.9, cy - r * 0.9, cx + r * 0.9, cy + r * 0.9, r * 0.3)
    if shape == "star":
        return draw.sd_polygon(draw.star_points(cx, cy + r * 0.08, r * 1.08, r * 0.55))
    if shape == "diamond":
        return draw.sd_polygon([(cx, cy - r * 1.05), (cx + r * 0.85, cy), (cx, cy + r * 1.05), (cx - r * 0.85, cy)])
    if shape == "drop":
        return draw.sd_union(draw.sd_circle(cx, cy + r * 0.25, r * 0.75),
                             draw.sd_polygon([(cx, cy - r * 1.05), (cx + r * 0.68, cy + r * 0.05),
                                              (cx - r * 0.68, cy + r * 0.05)]))
    if shape == "hexagon":
        return draw.sd_polygon(draw.regular_polygon_points(cx, cy, r * 0.98, 6, math.pi / 6))
    if shape == "heart":
        return draw.sd_polygon(heart_points(cx, cy, r * 1.02))
    if shape == "triangle":
        return draw.sd_polygon(draw.regular_polygon_points(cx, cy + r * 0.2, r * 1.1, 3, -math.pi / 2))
    if shape == "clover":
        k = r * 0.45
        return draw.sd_union(draw.sd_circle(cx, cy - k, k * 1.05), draw.sd_circle(cx - k, cy, k * 1.05),
                             draw.sd_circle(cx + k, cy, k * 1.05), draw.sd_circle(cx, cy + k, k * 1.05))
    raise ValueError(shape)


def bounds_of(cx, cy, r):
    return (cx - r - 3, cy - r - 3, cx + r + 3, cy + r + 3)


def glossy(canvas, sdf, colour, cx, cy, r, outline=2.0):
    """A rounded body: dark outline, a top-lit gradient and a soft highlight."""
    b = bounds_of(cx, cy, r * 1.2)
    canvas.shape(lambda x, y: sdf(x, y) - outline, draw.solid(OUTLINE), b)
    canvas.shape(sdf, draw.linear_gradient(cx, cy - r, draw.lighter(colour, 0.35), cx, cy + r,
                                           draw.darker(colour, 0.25)), b)
    shine = draw.sd_ellipse(cx - r * 0.22, cy - r * 0.42, r * 0.45, r * 0.22)
    canvas.shape(lambda x, y: max(shine(x, y), sdf(x, y)), draw.solid((255, 255, 255, 120)), b)


def brick_picture(colour, shape, size=BRICK):
    c = draw.Canvas(size, size)
    h = size / 2.0
    glossy(c, brick_sdf(shape, h, h, h * 0.78), colour, h, h, h * 0.78)
    return c


def hex_points(cx, cy, w, h):
    return [(cx, cy - h / 2), (cx + w / 2, cy - h / 4), (cx + w / 2, cy + h / 4), (cx, cy + h / 2),
            (cx - w / 2, cy + h / 4), (cx - w / 2, cy - h / 4)]


def cell_sdf(kind, w, h, inset):
    if kind == "rect":
        return draw.sd_round_rect(inset, inset, w - inset, h - inset, 9)
    return draw.sd_polygon(hex_points(w / 2.0, h / 2.0, w - 2 * inset, h - 2 * inset))


def cell_picture(kind, w, h, fill, edge, inset=1.0):
    c = draw.Canvas(w, h)
    sdf = cell_sdf(kind, w, h, inset)
    c.shape(sdf, draw.solid(edge))
    inner = cell_sdf(kind, w, h, inset + 2.0)
    c.shape(inner, draw.radial_gradient(w / 2.0, h / 2.0, max(w, h) * 0.6, draw.lighter(fill, 0.15), fill))
    return c


def ring_picture(kind, w, h, colour, width):
    c = draw.Canvas(w, h)
    c.shape(draw.sd_ring(cell_sdf(kind, w, h, 2.0 + width / 2.0), width), draw.solid(colour))
    return c


# --- board pictures ---------------------------------------------------------------------------------------------


def bonus_picture(name):
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    if name.startswith("BOMB"):
        level = int(name[-1])
        tint = [(70, 70, 90, 255), (200, 60, 50, 255), (230, 130, 30, 255), (150, 50, 200, 255)][level - 1]
        body = draw.sd_circle(h, h + 3, h * 0.66)
        glossy(c, body, tint, h, h + 3, h * 0.66)
        fuse = draw.sd_round_rect(h - 3, h - h * 0.9, h + 3, h - h * 0.55, 2)
        c.shape(fuse, draw.solid((120, 90, 60, 255)))
        c.shape(draw.sd_circle(h + 2, h - h * 0.92, 5), draw.solid((255, 220, 80, 255)))
        for i in range(level):
            c.shape(draw.sd_circle(h - (level - 1) * 5 + i * 10, h + 8, 3.2), draw.solid(WHITE))
    elif name == "HAMMER":
        c.shape(draw.sd_round_rect(h - 4, h - 6, h + 4, s - 6, 3), draw.solid(OUTLINE))
        c.shape(draw.sd_round_rect(h - 2.5, h - 6, h + 2.5, s - 8, 2), draw.solid((190, 130, 70, 255)))
        head = draw.sd_round_rect(h - 20, 8, h + 20, 26, 5)
        glossy(c, head, (150, 160, 180, 255), h, 17, 20)
    elif name == "FLUIDS":
        glossy(c, brick_sdf("drop", h, h, h * 0.78), (60, 200, 255, 255), h, h, h * 0.78)
        c.shape(draw.sd_circle(h, h + 6, 6), draw.solid((255, 255, 255, 200)))
    elif name == "MAGNET":
        arc = draw.sd_subtract(draw.sd_circle(h, h, h * 0.72), draw.sd_circle(h, h, h * 0.35))
        shape = draw.sd_subtract(arc, draw.sd_round_rect(0, h, s, s, 0))
        legs = draw.sd_union(draw.sd_round_rect(h - h * 0.72, h - 1, h - h * 0.35, s - 8, 2),
                             draw.sd_round_rect(h + h * 0.35, h - 1, h + h * 0.72, s - 8, 2))
        glossy(c, draw.sd_union(shape, legs), (220, 60, 60, 255), h, h, h * 0.75)
        c.shape(draw.sd_round_rect(h - h * 0.72, s - 16, h - h * 0.35, s - 8, 1), draw.solid((230, 230, 240, 255)))
        c.shape(draw.sd_round_rect(h + h * 0.35, s - 16, h + h * 0.72, s - 8, 1), draw.solid((230, 230, 240, 255)))
    elif name in ("ROW", "COL"):
        glossy(c, draw.sd_round_rect(8, 8, s - 8, s - 8, 10), (80, 200, 120, 255), h, h, h * 0.7)
        if name == "ROW":
            arrow = [(8, h), (20, h - 10), (20, h - 4), (s - 20, h - 4), (s - 20, h - 10), (s - 8, h),
                     (s - 20, h + 10), (s - 20, h + 4), (20, h + 4), (20, h + 10)]
        else:
            arrow = [(h, 8), (h + 10, 20), (h + 4, 20), (h + 4, s - 20), (h + 10, s - 20), (h, s - 8),
                     (h - 10, s - 20), (h - 4, s - 20), (h - 4, 20), (h - 10, 20)]
        c.shape(draw.sd_polygon(arrow), draw.solid(WHITE))
    return c


def stone_picture(level):
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    rock = draw.sd_polygon([(h - 20, h - 14), (h - 4, h - 22), (h + 16, h - 16), (h + 22, h + 2), (h + 12, h + 20),
                            (h - 10, h + 22), (h - 22, h + 6)])
    glossy(c, rock, (150, 140, 130, 255), h, h, h * 0.8)
    for i in range(level - 1):
        a = 0.7 + i * 1.9
        crack = [(h, h), (h + 18 * math.cos(a), h + 18 * math.sin(a)), (h + 18 * math.cos(a) + 2, h + 18 * math.sin(a) + 2)]
        c.shape(draw.sd_ring(draw.sd_polygon(crack), 2.0), draw.solid(OUTLINE))
    return c


def lava_picture():
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    glossy(c, draw.sd_circle(h, h, h * 0.75), (240, 90, 30, 255), h, h, h * 0.75)
    for dx, dy, r in ((-8, -4, 5), (8, 6, 6), (2, -12, 3)):
        c.shape(draw.sd_circle(h + dx, h + dy, r), draw.solid((255, 220, 80, 255)))
    return c


def faller_picture():
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    glossy(c, draw.sd_round_rect(10, 14, s - 10, s - 6, 8), (200, 150, 80, 255), h, h, h * 0.7)
    c.shape(draw.sd_polygon([(h, 4), (h + 12, 18), (h - 12, 18)]), draw.solid((255, 230, 120, 255)))
    return c


def skull_picture(size=BRICK):
    s = size
    h = s / 2.0
    c = draw.Canvas(s, s)
    head = draw.sd_union(draw.sd_circle(h, h - s * 0.06, s * 0.34), draw.sd_round_rect(h - s * 0.2, h, h + s * 0.2,
                                                                                      h + s * 0.34, s * 0.08))
    glossy(c, head, (235, 235, 225, 255), h, h, s * 0.38)
    for ex in (-1, 1):
        c.shape(draw.sd_circle(h + ex * s * 0.13, h - s * 0.04, s * 0.08), draw.solid(OUTLINE))
    c.shape(draw.sd_polygon([(h, h + s * 0.08), (h + s * 0.05, h + s * 0.16), (h - s * 0.05, h + s * 0.16)]),
            draw.solid(OUTLINE))
    return c


def any_colour_picture():
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    c.shape(draw.sd_circle(h, h, h * 0.8), draw.solid(OUTLINE))
    for i, (colour, _) in enumerate(BRICKS[:6]):
        a0 = i * math.pi / 3
        wedge = draw.sd_polygon([(h, h), (h + 40 * math.cos(a0), h + 40 * math.sin(a0)),
                                 (h + 40 * math.cos(a0 + math.pi / 3), h + 40 * math.sin(a0 + math.pi / 3))])
        c.shape(lambda x, y, w=wedge: max(w(x, y), math.hypot(x - h, y - h) - h * 0.72), draw.solid(colour))
    return c


def overlay_chain(level):
    s = BRICK + 4
    c = draw.Canvas(s, s)
    h = s / 2.0
    for i in range(level):
        d = (i * 2 - (level - 1)) * 7
        for k in range(-2, 3):
            cx, cy = h + k * 11 + d, h + k * 11 - d
            link = draw.sd_ring(draw.sd_ellipse(cx, cy, 8, 5), 3.5)
            c.shape(lambda x, y, f=link: f(x, y) - 1.2, draw.solid(OUTLINE))
            c.shape(link, draw.solid((200, 200, 215, 255)))
    return c


def overlay_box(level, variant=1):
    s = BRICK + 4
    c = draw.Canvas(s, s)
    wood = [(190, 140, 80, 255), (170, 120, 70, 255), (150, 105, 60, 255), (130, 90, 50, 255)][level - 1]
    if variant == 2:
        wood = draw.lighter(wood, 0.1)
    body = draw.sd_round_rect(3, 3, s - 3, s - 3, 6)
    c.shape(lambda x, y: body(x, y) - 2, draw.solid(OUTLINE))
    c.shape(body, draw.linear_gradient(0, 0, draw.lighter(wood, 0.2), 0, s, wood))
    for i in range(level):
        y = 12 + i * (s - 24) / max(1, level - 1) if level > 1 else s / 2
        c.shape(draw.sd_round_rect(6, y - 2, s - 6, y + 2, 2), draw.solid(draw.darker(wood, 0.35)))
    return c


def overlay_locker(level):
    s = BRICK + 4
    c = draw.Canvas(s, s)
    h = s / 2.0
    c.shape(draw.sd_ring(draw.sd_round_rect(4, 4, s - 4, s - 4, 8), 5), draw.solid((120, 120, 140, 230)))
    shackle = draw.sd_subtract(draw.sd_ring(draw.sd_circle(h, h - 4, 9), 4), draw.sd_round_rect(0, h - 4, s, s, 0))
    c.shape(shackle, draw.solid(OUTLINE))
    glossy(c, draw.sd_round_rect(h - 12, h - 4, h + 12, h + 14, 4),
           (240, 200, 60, 255) if level == 1 else (200, 200, 210, 255), h, h + 5, 12)
    return c


def overlay_ice(level):
    s = BRICK + 6
    c = draw.Canvas(s, s)
    a = 110 if level <= 1 else 170
    body = draw.sd_round_rect(2, 2, s - 2, s - 2, 10)
    c.shape(body, draw.linear_gradient(0, 0, (220, 245, 255, a), s, s, (140, 200, 240, a)))
    c.shape(draw.sd_ring(body, 2.0), draw.solid((250, 255, 255, 230)))
    c.shape(draw.sd_polygon([(10, 14), (24, 8), (14, 24)]), draw.solid((255, 255, 255, 160)))
    return c


def ground_picture(kind, tint, edge=False):
    s = SQUARE
    c = draw.Canvas(s, s)
    sdf = cell_sdf(kind, s, s, 0.0)
    c.shape(sdf, draw.linear_gradient(0, 0, draw.lighter(tint, 0.12), 0, s, draw.darker(tint, 0.12)))
    for dx, dy, r in ((-14, -10, 4), (12, 8, 5), (-6, 14, 3), (16, -14, 3)):
        c.shape(draw.sd_circle(s / 2 + dx, s / 2 + dy, r), draw.solid(draw.darker(tint, 0.2)))
    return c


def fire_picture(variant):
    c = draw.Canvas(SQUARE, SQUARE)
    h = SQUARE / 2.0
    for k in range(2 + variant):
        x = 14 + k * (36 / (1 + variant))
        flame = draw.sd_polygon([(x, h + 18), (x + 8, h - 10 - 4 * (k % 2)), (x + 16, h + 18)])
        c.shape(flame, draw.linear_gradient(0, h - 14, (255, 240, 120, 220), 0, h + 18, (240, 90, 20, 0)))
    return c


def pebbles_picture(variant, half):
    c = draw.Canvas(SQUARE, SQUARE)
    spots = [(14, 18, 6), (40, 14, 5), (22, 44, 7), (48, 40, 6)] if variant == 1 else [(20, 20, 7), (44, 28, 6),
                                                                                        (28, 48, 5)]
    for i, (x, y, r) in enumerate(spots):
        if i % 2 == half:
            glossy(c, draw.sd_circle(x, y, r), (140, 130, 120, 255), x, y, r, 1.0)
    return c


def details_picture(variant):
    c = draw.Canvas(24, 24)
    if variant == 1:
        c.shape(draw.sd_ring(draw.sd_circle(12, 12, 7), 2), draw.solid((90, 60, 40, 160)))
    else:
        c.shape(draw.sd_polygon([(4, 18), (12, 4), (20, 18)]), draw.solid((90, 60, 40, 140)))
    return c


def cracks_picture(colour):
    c = draw.Canvas(SQUARE, SQUARE)
    for (x0, y0, x1, y1) in ((12, 14, 32, 30), (32, 30, 52, 22), (32, 30, 28, 52)):
        c.shape(draw.sd_ring(draw.sd_polygon([(x0, y0), (x1, y1), (x1 + 1, y1 + 1)]), 2.0), draw.solid(colour))
    return c


def sack_picture(colour):
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    bag = draw.sd_union(draw.sd_circle(h, h + 6, h * 0.62), draw.sd_polygon([(h - 8, h - 14), (h + 8, h - 14),
                                                                             (h + 12, h), (h - 12, h)]))
    glossy(c, bag, (200, 170, 120, 255), h, h, h * 0.7)
    c.shape(draw.sd_round_rect(h - 10, h - 12, h + 10, h - 7, 2), draw.solid(colour))
    c.shape(draw.sd_circle(h, h + 8, 8), draw.solid(colour))
    return c


def statue_picture(part):
    s = BRICK
    h = s / 2.0
    c = draw.Canvas(s, s)
    if part == 1:
        body = draw.sd_circle(h, h + 4, h * 0.6)
    elif part == 2:
        body = draw.sd_round_rect(10, 6, s - 10, s - 4, 6)
    else:
        body = draw.sd_round_rect(6, 14, s - 6, s - 6, 4)
    glossy(c, body, (170, 175, 190, 255), h, h, h * 0.7)
    return c


def gold_picture(variant, size=40):
    c = draw.Canvas(size, size)
    h = size / 2.0
    n = 5 if variant == 1 else 4
    pts = draw.star_points(h, h, h * 0.85, h * 0.45, n)
    glossy(c, draw.sd_polygon(pts), (255, 205, 40, 255), h, h, h * 0.8)
    return c


def butterfly_pictures(colour):
    body = draw.Canvas(16, 40)
    glossy(body, draw.sd_round_rect(4, 2, 12, 38, 4), draw.darker(colour, 0.3), 8, 20, 8, 1.5)
    wing = draw.Canvas(28, 40)
    wsdf = draw.sd_union(draw.sd_ellipse(14, 13, 12, 11), draw.sd_ellipse(16, 30, 9, 8))
    glossy(wing, wsdf, colour, 14, 20, 14, 1.5)
    wing.shape(draw.sd_circle(12, 13, 4), draw.solid((255, 255, 255, 170)))
    shadow = draw.Canvas(48, 40)
    shadow.shape(draw.sd_ellipse(24, 20, 22, 16), draw.solid((0, 0, 0, 70)))
    return body, wing, shadow


def board_pictures():
    """(name, canvas) pairs; several names may share one picture (the hexagonal names of the overlays)."""
    pics = []
    cell_fill = (90, 120, 190, 150)
    cell_edge = (200, 220, 255, 200)
    for kind, prefix, w, h in (("rect", "BOARD_RECT_", SQUARE, SQUARE), ("hex", "BOARD_HEX_", HEX_W, HEX_H)):
        pics.append(([prefix + "CELL"], cell_picture(kind, w, h, cell_fill, cell_edge)))
        for level, tint in ((1, (240, 210, 120, 210)), (2, (240, 160, 90, 220)), (3, (220, 110, 90, 230))):
            pics.append(([prefix + "CELL_PUZZLED%d" % level], cell_picture(kind, w, h, tint, draw.lighter(tint, 0.3), 4.0)))
        pics.append(([prefix + "CELL_HIGHLIGHT"], ring_picture(kind, w, h, (255, 255, 160, 200), 4)))
        pics.append(([prefix + "CELL_HIGHLIGHT2"], cell_picture(kind, w, h, (255, 255, 255, 160), (255, 255, 255, 200))))
        pics.append(([prefix + "CELL_SELECTOR"], ring_picture(kind, w, h, (255, 255, 255, 255), 5)))
    # The hit cell of the third grid type (hexagonal cells with the selector's
    # ring as their highlight): the ring filled.
    hit = cell_picture("hex", HEX_W, HEX_H, (255, 255, 255, 120), (255, 255, 255, 255), 2.0)
    pics.append((["BOARD_HEX_CELL_SELECTOR2"], hit))
    shadow = draw.Canvas(16, 32)
    for y in range(32):
        for x in range(16):
            shadow.blend(x, y, (20, 10, 40, 255), (y / 31.0) * 0.6)
    pics.append((["BOARD_SHADOW"], shadow))
    for i, (colour, shape) in enumerate(BRICKS):
        pics.append((["BRICK_%d" % (i + 1)], brick_picture(colour, shape)))
    for name in ("HAMMER", "BOMB1", "BOMB2", "BOMB3", "BOMB4", "FLUIDS", "MAGNET", "ROW", "COL"):
        pics.append((["BONUS_" + name], bonus_picture(name)))
    for level in range(1, 5):
        pics.append((["BRICK_STONE%d" % level], stone_picture(level)))
    pics.append((["BRICK_LAVA"], lava_picture()))
    pics.append((["BRICK_FALLER"], faller_picture()))
    pics.append((["BRICK_SKULL"], skull_picture()))
    pics.append((["BRICK_COLOR"], any_colour_picture()))
    both = lambda suffix: ["BOARD_RECT_" + suffix, "BOARD_HEX_" + suffix]
    pics.append((both("CHAIN1"), overlay_chain(1)))
    pics.append((both("CHAIN2"), overlay_chain(2)))
    pics.append((both("BOX11"), overlay_box(1, 1)))
    pics.append((both("BOX12"), overlay_box(1, 2)))
    for level in (2, 3, 4):
        pics.append((both("BOX%d" % level), overlay_box(level)))
    bow = draw.Canvas(BRICK + 4, BRICK + 4)
    h = (BRICK + 4) / 2.0
    ribbon = draw.sd_union(draw.sd_round_rect(h - 4, 3, h + 4, 2 * h - 3, 2), draw.sd_round_rect(3, h - 4, 2 * h - 3, h + 4, 2))
    glossy(bow, ribbon, (230, 60, 90, 255), h, h, h, 1.5)
    for sx in (-1, 1):
        glossy(bow, draw.sd_ellipse(h + sx * 9, h - 6, 9, 6), (240, 80, 110, 255), h + sx * 9, h - 6, 9, 1.5)
    pics.append((["BOARD_RECT_BOX_BOW"], bow))
    pics.append((both("LOCKER1"), overlay_locker(1)))
    pics.append((both("LOCKER2"), overlay_locker(2)))
    pics.append((both("FROZEN0"), overlay_ice(0)))
    pics.append((both("FROZEN1"), overlay_ice(1)))
    pics.append((both("FROZEN2"), overlay_ice(2)))
    pics.append((["BOARD_RECT_GROUND_GROUND"], ground_picture("rect", (150, 105, 70, 255))))
    pics.append((["BOARD_HEX_GROUND_GROUND"], ground_picture("hex", (150, 105, 70, 255))))
    for v in (1, 2):
        pics.append((["BOARD_RECT_GROUND_GOLD%d" % v], gold_picture(v)))
        pics.append((["BOARD_RECT_GROUND_GOLD%d_FLY" % v], gold_picture(v, 32)))
    for v in (1, 2, 3):
        pics.append((both("GROUND_LAVA%d" % v), ground_picture("rect", (200 - v * 10, 70, 30, 255))))
        pics.append((both("GROUND_LAVA%d_FIRE" % v), fire_picture(v)))
    for v in (1, 2):
        pics.append((["BOARD_RECT_GROUND_STONES%dA" % v], pebbles_picture(v, 0)))
        pics.append((["BOARD_RECT_GROUND_STONES%dB" % v], pebbles_picture(v, 1)))
        pics.append((["BOARD_RECT_GROUND_DETAILS%d" % v], details_picture(v)))
    pics.append((both("GROUND_STONES3"), ground_picture("rect", (120, 110, 105, 255))))
    pics.append((["BOARD_RECT_GROUND_CRACKS"], cracks_picture((60, 40, 25, 200))))
    pics.append((["BOARD_RECT_GROUND_CRACKS2"], cracks_picture((255, 230, 150, 200))))
    edge_h, edge_v = draw.Canvas(64, 6), draw.Canvas(6, 64)
    edge_h.shape(draw.sd_round_rect(0, 1, 64, 5, 2), draw.solid((70, 45, 25, 255)))
    edge_v.shape(draw.sd_round_rect(1, 0, 5, 64, 2), draw.solid((70, 45, 25, 255)))
    pics.append((["BOARD_RECT_GROUND_EDGE_TOP", "BOARD_RECT_GROUND_EDGE_BOTTOM", "BOARD_HEX_GROUND_EDGE_TOP1",
                  "BOARD_HEX_GROUND_EDGE_TOP2", "BOARD_HEX_GROUND_EDGE_BOTTOM1", "BOARD_HEX_GROUND_EDGE_BOTTOM2"],
                 edge_h))
    pics.append((both("GROUND_EDGE_LEFT") + both("GROUND_EDGE_RIGHT"), edge_v))
    for name in ("BOMB1", "BOMB2", "BOMB3", "BOMB4", "FLUIDS", "MAGNET", "ROW", "COL"):
        pics.append((["BOARD_RECT_GROUND_BONUS_" + name], scaled(bonus_picture(name), 40)))
    for i, (colour, _) in enumerate(BRICKS):
        pics.append((["BRICK_SACK_%d" % (i + 1)], sack_picture(colour)))
    for part in (1, 2, 3):
        pics.append((["BRICK_STATUE%d" % part], statue_picture(part)))
    wall = draw.Canvas(8, 64)
    glossy(wall, draw.sd_round_rect(1, 1, 7, 63, 3), (200, 200, 215, 255), 4, 32, 4, 1.0)
    pics.append((both("WALL"), wall))
    wall2 = draw.Canvas(8, 64)
    glossy(wall2, draw.sd_round_rect(1, 1, 7, 63, 3), (120, 170, 80, 255), 4, 32, 4, 1.0)
    pics.append((both("WALL2"), wall2))
    teleport = draw.Canvas(40, 12)
    teleport.shape(draw.sd_ellipse(20, 6, 18, 5), draw.radial_gradient(20, 6, 18, (120, 255, 255, 255),
                                                                        (40, 160, 220, 120)))
    pics.append((["BOARD_TELEPORT"], teleport))
    arrow = draw.Canvas(12, 12)
    arrow.shape(draw.sd_polygon([(2, 2), (10, 6), (2, 10)]), draw.solid((255, 255, 255, 220)))
    pics.append((["BOARD_PATH_ARROW"], arrow))
    mark = draw.Canvas(16, 8)
    mark.shape(draw.sd_polygon([(1, 1), (15, 1), (8, 7)]), draw.solid((255, 240, 160, 230)))
    pics.append((["BOARD_RECT_FALLER_MARK"], mark))
    for i, (colour, _) in enumerate(BRICKS):
        body, wing, shade = butterfly_pictures(colour)
        pics.append((["BRICK_BUTTERFLY%d_BODY" % (i + 1)], body))
        pics.append((["BRICK_BUTTERFLY%d_LEFT" % (i + 1)], wing))
        pics.append((["BRICK_BUTTERFLY%d_SHADOW" % (i + 1)], shade))
    return pics


# --- the heads-up display, the bonus panel and the flying items -------------------------------------------------


def panel_picture(w, h, colour, radius=18):
    c = draw.Canvas(w, h)
    body = draw.sd_round_rect(2, 2, w - 2, h - 2, radius)
    c.shape(lambda x, y: body(x, y) - 2, draw.solid(OUTLINE))
    c.shape(body, draw.linear_gradient(0, 0, draw.lighter(colour, 0.25), 0, h, draw.darker(colour, 0.15)))
    inner = draw.sd_round_rect(8, 8, w - 8, h - 8, max(4, radius - 6))
    c.shape(inner, draw.solid((0, 0, 0, 40)))
    return c


def ui_pictures():
    """The heads-up pictures; the target icons, coin and check mark the level windows share come from their
    library (screens/windows/level_windows.xml), which the gameplay library imports."""
    pics = []
    pics.append((["GAMEPLAY_BACKGROUND"], background_picture()))
    pics.append((["UI_TOP_PANEL"], panel_picture(560, 96, (80, 110, 200, 255))))
    pics.append((["UI_TARGET_FRAME"], panel_picture(96, 76, (60, 80, 160, 255), 14)))
    pics.append((["UI_BONUS_PANEL"], panel_picture(112, 470, (80, 110, 200, 255))))
    pics.append((["UI_LABEL_COLLECT_FALLER"], scaled(faller_picture(), 48)))
    butterfly = draw.Canvas(48, 48)
    for sx in (-1, 1):
        wing = draw.sd_union(draw.sd_ellipse(24 + sx * 11, 17, 10, 10), draw.sd_ellipse(24 + sx * 9, 32, 7, 7))
        glossy(butterfly, wing, (240, 120, 200, 255), 24 + sx * 11, 24, 14, 1.5)
    glossy(butterfly, draw.sd_round_rect(21, 8, 27, 42, 3), (90, 50, 80, 255), 24, 25, 4, 1.0)
    pics.append((["UI_LABEL_COLLECT_BUTTERFLY"], butterfly))
    pics.append((["UI_LABEL_COLLECT_BOMB1"], scaled(bonus_picture("BOMB1"), 48)))
    pics.append((["UI_LABEL_COLLECT_BOMB2"], scaled(bonus_picture("BOMB2"), 48)))
    pics.append((["UI_SKULL"], skull_picture(48)))
    # The flights' trails lay this picture's width across the ribbon and its height along it: a bright core
    # that softens towards both edges, the same all the way along.
    trail = draw.Canvas(32, 8)
    trail.shape(draw.sd_round_rect(0, -2, 32, 10, 0),
                lambda x, y: (255, 255, 255, int(round(255 * (1.0 - (abs(x - 16.0) / 16.0) ** 2)))))
    pics.append((["GFX_TRAIL"], trail))
    for name, picture in (("HAMMER", "HAMMER"), ("BOMB1", "BOMB1"), ("BOMB2", "BOMB2"), ("BOMB3", "BOMB3"),
                          ("BOMB4", "BOMB4"), ("MAGNET", "MAGNET"), ("FLUIDS", "FLUIDS"), ("ARROW", "ROW"),
                          ("ARROW2", "COL")):
        pics.append((["UI_BONUS_" + name], bonus_picture(picture)))
    circle = draw.Canvas(76, 76)
    glossy(circle, draw.sd_circle(38, 38, 33), (70, 90, 170, 255), 38, 38, 33)
    pics.append((["UI_BONUS_CIRCLE"], circle))
    bubble = draw.Canvas(28, 28)
    glossy(bubble, draw.sd_circle(14, 14, 12), (230, 60, 60, 255), 14, 14, 12, 1.5)
    pics.append((["UI_BONUS_COUNTER"], bubble))
    plus = draw.Canvas(28, 28)
    glossy(plus, draw.sd_circle(14, 14, 12), (80, 200, 80, 255), 14, 14, 12, 1.5)
    plus.shape(draw.sd_union(draw.sd_round_rect(7, 12, 21, 16, 1), draw.sd_round_rect(12, 7, 16, 21, 1)),
               draw.solid(WHITE))
    pics.append((["UI_BONUS_PLUS"], plus))
    lock = draw.Canvas(28, 28)
    lock.shape(draw.sd_subtract(draw.sd_ring(draw.sd_circle(14, 12, 6), 3), draw.sd_round_rect(0, 12, 28, 28, 0)),
               draw.solid(OUTLINE))
    glossy(lock, draw.sd_round_rect(6, 12, 22, 25, 3), (200, 200, 210, 255), 14, 18, 8, 1.5)
    pics.append((["UI_BONUS_LOCK"], lock))
    exit_button = draw.Canvas(56, 56)
    glossy(exit_button, draw.sd_circle(28, 28, 24), (220, 80, 70, 255), 28, 28, 24)
    cross = draw.sd_union(draw.sd_polygon([(18, 22), (22, 18), (38, 34), (34, 38)]),
                          draw.sd_polygon([(34, 18), (38, 22), (22, 38), (18, 34)]))
    exit_button.shape(cross, draw.solid(WHITE))
    pics.append((["UI_BUTTON_EXIT"], exit_button))
    timer = draw.Canvas(44, 44)
    glossy(timer, draw.sd_circle(22, 24, 17), (240, 240, 250, 255), 22, 24, 17)
    timer.shape(draw.sd_round_rect(20, 12, 24, 25, 1), draw.solid(OUTLINE))
    timer.shape(draw.sd_round_rect(21, 22, 31, 26, 1), draw.solid(OUTLINE))
    pics.append((["UI_TIMER"], timer))
    return pics


def background_picture():
    c = draw.Canvas(128, 96)
    c.fill(draw.linear_gradient(0, 0, (70, 140, 220, 255), 0, 96, (40, 60, 140, 255)))
    for cx, cy, r in ((20, 20, 14), (100, 30, 10), (70, 80, 18), (10, 80, 8)):
        c.shape(draw.sd_circle(cx, cy, r), draw.solid((255, 255, 255, 18)))
    return c


def scaled(canvas, size):
    """A nearest-neighbour copy of a square canvas at another size (icons made from board pictures)."""
    out = draw.Canvas(size, size)
    for y in range(size):
        sy = min(canvas.height - 1, int((y + 0.5) * canvas.height / size))
        for x in range(size):
            sx = min(canvas.width - 1, int((x + 0.5) * canvas.width / size))
            i = (sy * canvas.width + sx) * 4
            o = (y * size + x) * 4
            out.px[o:o + 4] = canvas.px[i:i + 4]
    return out


# --- atlas pages ------------------------------------------------------------------------------------------------


def pack(pics, width, padding=2):
    """Shelf packing, tallest first: [(names, canvas, x, y)] and the page height."""
    order = sorted(range(len(pics)), key=lambda i: (-pics[i][1].height, -pics[i][1].width, i))
    placed = []
    x = y = shelf = 0
    for i in order:
        names, c = pics[i]
        if x + c.width + padding > width:
            x = 0
            y += shelf + padding
            shelf = 0
        placed.append((names, c, x, y))
        x += c.width + padding
        shelf = max(shelf, c.height)
    return placed, y + shelf


def write_page(content_dir, folder, stem, pics, width, atlas_name):
    placed, height = pack(pics, width)
    page = draw.Canvas(width, height)
    for _, c, x, y in placed:
        page.paste(c, x, y)
    out = os.path.join(content_dir, folder)
    os.makedirs(out, exist_ok=True)
    page.save(os.path.join(out, stem + ".png"))
    lines = ["<!-- Written by content/generators/gen_gameplay.py: the frames of %s.png. -->" % stem,
             "<Library>",
             '  <Image path="~/%s.png" export="%s"/>' % (stem, atlas_name)]
    for names, c, x, y in sorted(placed, key=lambda p: p[0][0]):
        for name in names:
            lines.append('  <ImageFrame image="%s" source_rect="%d, %d, %d, %d" export="%s"/>' %
                         (atlas_name, x, y, c.width, c.height, name))
    lines.append("</Library>")
    with open(os.path.join(out, stem + ".xml"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def generate(content_dir):
    write_page(content_dir, "screens/gameplay", "board", board_pictures(), 1024, "GAMEPLAY_BOARD_PAGE")
    write_page(content_dir, "screens/gameplay", "hud", ui_pictures(), 1024, "GAMEPLAY_HUD_PAGE")
