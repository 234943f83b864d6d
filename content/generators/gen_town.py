"""Pictures of the town screen: the sea, the lantern poles beside the island's name, the purchase's wave,
the dock's slot panel, the offer badge, the Play arrow and the "completed" ribbon (screens/town/images),
and per town its island ground and the stages of its three buildings (screens/town/NN/images): an empty
lot for stage 0, then two looks per building. From each town's island and finished buildings comes the
small picture of that island that the island windows show (screens/windows/images/store_islandN.png).

The building stages are skeletal movies: one skeleton for every stage (screens/town/building.json, formats
in platform/skeletal/FORMATS.md) whose skins "b<building>_<stage>" show that stage's picture, with the
scenes "appear" (the building springs up from its foot), "idle" (it stands) and "disappear" (it sinks
away), and per town an atlas (screens/town/NN/images/town.atlas) with one page per stage picture.

Every island of the main menu's carousel has its town, in the look of its name: Green Isle (1) and Sand Bay
(2), then Frost Peak (3: snow, an igloo, a chalet, a watchtower), Ember Rock (4: dark rock with glowing
cracks, a forge, an obsidian tower, a fire temple), Crystal Key (5: crystals, a crystal spire, a gem mine,
an observatory) and Amber Shore (6: autumn trees, a honey house, a fishing hut, a barn).

Bright, rounded shapes with soft gradients and a dark outline, drawn small: the layouts scale the sea
and stretch the slot panel as a nine-slice picture; the dock shows the building pictures scaled down as
its previews.
"""

import json
import math
import os
from xml.etree import ElementTree

import draw

OUTLINE = (40, 30, 60, 255)
WHITE = (255, 255, 255, 255)
STAGE = 128  # every stage picture is STAGE x STAGE, standing on its bottom edge


def _save(canvas, content_dir, rel):
    path = os.path.join(content_dir, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    canvas.save(path)


def _outlined(canvas, sdf, paint, width=3.0, bounds=None):
    draw.outlined(canvas, sdf, paint, OUTLINE, width, bounds)


def _gloss(canvas, sdf, top, bottom, bounds=None):
    draw.gloss(canvas, sdf, top, bottom, 90, bounds)


def _vertical(top, bottom, c_top, c_bottom):
    return draw.linear_gradient(0, top, c_top, 0, bottom, c_bottom)


def _box(x0, y0, x1, y1, r=3):
    return draw.sd_round_rect(x0, y0, x1, y1, r)


# --- shared pictures


def sea(content_dir):
    """The sea at half the screen's size, with pale wave streaks: the layout doubles it, and it swells under the
    pointer."""
    w, h = 512, 384
    c = draw.Canvas(w, h)
    top, low = (70, 190, 225, 255), (25, 100, 180, 255)
    c.fill(lambda x, y: draw.mix(top, low, y / float(h)))
    for i in range(56):
        y = 6 + i * 6.7 + (i * 5) % 4
        x = (i * 137) % 460 + 6
        length = 18 + i % 5 * 10
        alpha = (70, 45, 55)[i % 3]
        c.shape(_box(x, y, x + length, y + 3, 1.5), draw.solid((255, 255, 255, alpha)),
                (x - 2, y - 2, x + length + 2, y + 6))
    _save(c, content_dir, "screens/town/images/sea.png")


def lantern_pole(content_dir):
    """A wooden pole with a lantern's housing (its flame is drawn on its own, screens/town layout) and a
    ball on top; the pennants fly from it."""
    w, h = 40, 96
    c = draw.Canvas(w, h)
    _outlined(c, _box(17, 8, 23, 94, 2), _vertical(8, 94, (200, 150, 90, 255), (140, 95, 55, 255)), 2)
    _outlined(c, draw.sd_circle(20, 8, 5), draw.solid((250, 210, 90, 255)), 2)
    glass = _box(8, 38, 32, 66, 3)
    c.shape(glass, draw.solid((255, 236, 180, 170)))
    c.shape(draw.sd_ring(glass, 2.0), draw.solid(OUTLINE))
    for x in (12, 28):
        c.shape(_box(x - 1, 39, x + 1, 65, 0.5), draw.solid((70, 60, 80, 200)))
    _outlined(c, draw.sd_polygon([(5, 38), (20, 28), (35, 38)]), draw.solid((90, 80, 110, 255)), 2)
    _outlined(c, _box(6, 66, 34, 70, 1.5), draw.solid((90, 80, 110, 255)), 2)
    _save(c, content_dir, "screens/town/images/lantern_pole.png")


def wave(content_dir):
    """The purchase's wave: a white-hot orb in a cyan glow that flies from the screen's middle to the new
    stage, big enough to follow over the island."""
    s = 48
    c = draw.Canvas(s, s)
    r = s / 2.0

    def glow(x, y):
        d = math.hypot(x - r, y - r) / r
        colour = draw.mix(WHITE, (60, 210, 255, 255), draw.clamp((d - 0.15) / 0.5))
        return colour[:3] + (int(round(255 * draw.clamp(1.0 - max(0.0, d - 0.3) / 0.7) ** 1.4)),)

    c.shape(draw.sd_circle(r, r, r - 0.5), glow)
    _save(c, content_dir, "screens/town/images/wave.png")


def dock_slot(content_dir):
    c = draw.Canvas(64, 64)
    panel = _box(3, 3, 61, 61, 16)
    _outlined(c, panel, _vertical(3, 61, (255, 244, 214, 245), (236, 206, 150, 245)), 3)
    _gloss(c, panel, 5, 30)
    _save(c, content_dir, "screens/town/images/dock_slot.png")


def sign_note(content_dir):
    c = draw.Canvas(44, 44)
    disc = draw.sd_circle(22, 22, 18)
    _outlined(c, disc, draw.radial_gradient(18, 16, 26, (255, 120, 110, 255), (215, 40, 50, 255)), 2.5)
    c.shape(draw.sd_polygon(draw.star_points(22, 23, 11, 5)), draw.solid(WHITE))
    _gloss(c, disc, 5, 22)
    _save(c, content_dir, "screens/town/images/sign_note.png")


def play_arrow(content_dir):
    c = draw.Canvas(48, 56)
    arrow = draw.sd_polygon([(16, 4), (32, 4), (32, 28), (44, 28), (24, 52), (4, 28), (16, 28)])
    _outlined(c, arrow, _vertical(4, 52, (255, 240, 120, 255), (250, 150, 20, 255)), 3)
    _save(c, content_dir, "screens/town/images/arrow.png")


def completed(content_dir):
    w, h = 240, 64
    c = draw.Canvas(w, h)
    ribbon = draw.sd_polygon([(4, 10), (236, 10), (222, 32), (236, 54), (4, 54), (18, 32)])
    _outlined(c, ribbon, _vertical(10, 54, (130, 225, 110, 255), (40, 150, 60, 255)), 3)
    for cx in (44, 196):
        c.shape(draw.sd_polygon(draw.star_points(cx, 32, 12, 5)), draw.solid((255, 236, 120, 255)))
    _gloss(c, ribbon, 12, 32)
    _save(c, content_dir, "screens/town/images/completed.png")


def lot(content_dir):
    c = draw.Canvas(STAGE, STAGE)
    ground = draw.sd_ellipse(64, 112, 54, 14)
    _outlined(c, ground, draw.radial_gradient(56, 106, 60, (200, 160, 110, 255), (150, 105, 70, 255)), 2.5)
    for px in (24, 104):
        post = _box(px - 3, 84, px + 3, 112, 2)
        _outlined(c, post, draw.solid((170, 120, 70, 255)), 2)
    rope = _box(24, 90, 104, 93, 1)
    c.shape(rope, draw.solid((120, 80, 50, 255)))
    sign = _box(52, 70, 80, 88, 3)
    _outlined(c, sign, draw.solid((240, 220, 170, 255)), 2)
    c.shape(draw.sd_polygon(draw.star_points(66, 79, 6, 3)), draw.solid((240, 170, 30, 255)))
    _save(c, content_dir, "screens/town/images/lot.png")


# --- one town: its island and its buildings


def island(content_dir, town, grass, cliff, sand, decor=None):
    """The island's ground: a sand shore, a cliff and the top where the buildings stand. `decor` draws what
    marks the island's kind on the top, around the three building places; without it, tufts of grass."""
    w, h = 600, 300
    c = draw.Canvas(w, h)
    shore = draw.sd_ellipse(300, 150, 292, 120)
    _outlined(c, shore, draw.radial_gradient(300, 130, 300, draw.lighter(sand, 0.2), sand), 3)
    cliff_shape = draw.sd_ellipse(300, 158, 262, 98)
    c.shape(cliff_shape, _vertical(60, 256, draw.lighter(cliff, 0.1), draw.darker(cliff, 0.3)))
    top = draw.sd_ellipse(300, 140, 256, 86)
    _outlined(c, top, draw.radial_gradient(250, 110, 300, draw.lighter(grass, 0.25), draw.darker(grass, 0.1)), 2.5)
    if decor is None:
        for i in range(9):
            angle = i * 2.39
            gx = 300 + math.cos(angle) * (80 + 20 * (i % 3)) * 1.8
            gy = 140 + math.sin(angle) * (40 + 8 * (i % 3))
            tuft = draw.sd_ellipse(gx, gy, 10, 4)
            c.shape(tuft, draw.solid(draw.darker(grass, 0.2)), (gx - 12, gy - 6, gx + 12, gy + 6))
    else:
        decor(c, grass)
    _gloss(c, top, 54, 130)
    _save(c, content_dir, "screens/town/%02d/images/ground.png" % town)
    return c


def _stage_canvas(shadow=True):
    c = draw.Canvas(STAGE, STAGE)
    if shadow:
        c.shape(draw.sd_ellipse(64, 116, 50, 9), draw.solid((20, 40, 20, 70)))
    return c


def _roof(c, x0, x1, base, peak, colour):
    shape = draw.sd_polygon([(x0, base), ((x0 + x1) / 2.0, peak), (x1, base)])
    _outlined(c, shape, _vertical(peak, base, draw.lighter(colour, 0.2), draw.darker(colour, 0.15)), 2.5)


def _walls(c, x0, y0, x1, y1, colour):
    shape = _box(x0, y0, x1, y1, 3)
    _outlined(c, shape, _vertical(y0, y1, draw.lighter(colour, 0.15), draw.darker(colour, 0.15)), 2.5)
    return shape


def _window(c, x, y, size=12, glass=(150, 215, 255, 255)):
    _outlined(c, _box(x, y, x + size, y + size, 2), draw.solid(glass), 2)


def _door(c, x, y, w=16, h=24, colour=(150, 95, 60, 255)):
    _outlined(c, _box(x, y, x + w, y + h, 4), draw.solid(colour), 2)


def house(level, wall, roof):
    c = _stage_canvas()
    if level == 1:
        _walls(c, 34, 70, 94, 112, draw.darker(wall, 0.25))
        _roof(c, 26, 102, 74, 44, (220, 190, 90, 255))
        _door(c, 56, 88, 16, 24)
    else:
        _outlined(c, _box(84, 34, 96, 64, 2), draw.solid((170, 90, 70, 255)), 2)
        body = _walls(c, 22, 62, 106, 112, wall)
        _roof(c, 14, 114, 66, 24, roof)
        _window(c, 32, 74)
        _window(c, 84, 74)
        _door(c, 56, 86, 16, 26)
        _gloss(c, body, 62, 84)
    return c


def windmill(level, stone, sail):
    c = _stage_canvas()
    if level == 1:
        tower = draw.sd_polygon([(44, 112), (48, 70), (80, 70), (84, 112)])
        _outlined(c, tower, _vertical(70, 112, draw.lighter(stone, 0.15), draw.darker(stone, 0.2)), 2.5)
        _door(c, 56, 90, 16, 22)
    else:
        tower = draw.sd_polygon([(42, 112), (50, 40), (78, 40), (86, 112)])
        _outlined(c, tower, _vertical(40, 112, draw.lighter(stone, 0.15), draw.darker(stone, 0.2)), 2.5)
        _roof(c, 44, 84, 44, 24, (190, 80, 60, 255))
        _door(c, 56, 90, 16, 22)
        _window(c, 58, 62, 12)
        for k in range(4):
            a = math.pi / 4 + k * math.pi / 2
            ex, ey = 64 + math.cos(a) * 46, 42 + math.sin(a) * 46
            nx, ny = -math.sin(a) * 6, math.cos(a) * 6
            blade = draw.sd_polygon([(64 + nx * 0.3, 42 + ny * 0.3), (ex + nx, ey + ny), (ex - nx, ey - ny),
                                     (64 - nx * 0.3, 42 - ny * 0.3)])
            _outlined(c, blade, draw.solid(sail), 2)
        _outlined(c, draw.sd_circle(64, 42, 6), draw.solid((120, 80, 50, 255)), 2)
    return c


def lighthouse(level, stripe, light):
    c = _stage_canvas()
    top = 72 if level == 1 else 30
    tower = draw.sd_polygon([(46, 112), (52, top), (76, top), (82, 112)])
    band = max(8, (112 - top) // 5)

    def paint(x, y):
        return stripe if int((y - top) // band) % 2 == 0 else (250, 250, 250, 255)

    _outlined(c, tower, paint, 2.5)
    if level == 2:
        _outlined(c, _box(48, 18, 80, 32, 3), draw.solid((90, 90, 110, 255)), 2)
        c.shape(draw.sd_circle(64, 25, 14), draw.radial_gradient(64, 25, 14, light, (light[0], light[1], light[2], 0)))
        _roof(c, 46, 82, 20, 4, (200, 60, 60, 255))
    _door(c, 57, 94, 14, 18)
    return c


def tent(level, cloth, roof):
    c = _stage_canvas()
    if level == 1:
        shape = draw.sd_polygon([(24, 112), (64, 52), (104, 112)])

        def paint(x, y):
            return cloth if int(x // 10) % 2 == 0 else (250, 245, 230, 255)

        _outlined(c, shape, paint, 2.5)
        _outlined(c, draw.sd_polygon([(56, 112), (64, 84), (72, 112)]), draw.solid((80, 60, 50, 255)), 2)
    else:
        for px in (34, 94):
            _outlined(c, _box(px - 3, 90, px + 3, 114, 2), draw.solid((150, 100, 60, 255)), 2)
        body = _walls(c, 26, 56, 102, 92, (250, 235, 200, 255))
        _roof(c, 18, 110, 60, 26, roof)
        _window(c, 38, 66)
        _window(c, 78, 66)
        _gloss(c, body, 56, 74)
    return c


def well(level, stone, water):
    c = _stage_canvas()
    if level == 1:
        rim = _box(34, 80, 94, 112, 10)
        _outlined(c, rim, _vertical(80, 112, draw.lighter(stone, 0.2), draw.darker(stone, 0.2)), 2.5)
        c.shape(draw.sd_ellipse(64, 84, 24, 5), draw.solid(water))
        for px in (40, 88):
            _outlined(c, _box(px - 3, 52, px + 3, 84, 2), draw.solid((150, 100, 60, 255)), 2)
        _roof(c, 30, 98, 56, 36, (190, 80, 60, 255))
    else:
        basin = _box(18, 88, 110, 114, 10)
        _outlined(c, basin, _vertical(88, 114, draw.lighter(stone, 0.2), draw.darker(stone, 0.2)), 2.5)
        c.shape(draw.sd_ellipse(64, 92, 40, 5), draw.solid(water))
        _outlined(c, _box(56, 50, 72, 92, 4), _vertical(50, 92, draw.lighter(stone, 0.3), stone), 2)
        for k in (-1, 1):
            jet = draw.sd_ring(draw.sd_circle(64 + k * 22, 66, 22), 2.5)
            c.shape(lambda x, y, j=jet, k=k: max(j(x, y), (64 - x) * k, y - 88),
                    draw.solid(draw.lighter(water, 0.3)))
        _outlined(c, draw.sd_circle(64, 46, 7), draw.solid(draw.lighter(water, 0.4)), 2)
    return c


def market(level, awning, wall):
    c = _stage_canvas()
    if level == 1:
        _outlined(c, _box(30, 84, 98, 112, 3), draw.solid((190, 140, 90, 255)), 2.5)
        for px in (34, 94):
            _outlined(c, _box(px - 3, 54, px + 3, 86, 2), draw.solid((150, 100, 60, 255)), 2)
        shape = _box(24, 48, 104, 64, 4)

        def paint(x, y):
            return awning if int(x // 10) % 2 == 0 else (250, 245, 230, 255)

        _outlined(c, shape, paint, 2.5)
        for fx, colour in ((46, (240, 80, 60, 255)), (64, (250, 200, 40, 255)), (82, (120, 200, 70, 255))):
            c.shape(draw.sd_circle(fx, 80, 6), draw.solid(colour))
    else:
        body = _walls(c, 20, 58, 108, 112, wall)
        dome = draw.sd_subtract(draw.sd_circle(64, 60, 34), _box(20, 60, 108, 100, 0))
        _outlined(c, dome, draw.radial_gradient(56, 36, 40, draw.lighter(awning, 0.3), awning), 2.5)
        for wx in (30, 58, 86):
            _outlined(c, _box(wx, 72, wx + 12, 104, 5), draw.solid((110, 70, 50, 255)), 2)
        _gloss(c, body, 58, 76)
    return c


# --- the looks of the later islands: what lies on each island's top, and its buildings


def _around(shape_bounds, pad=4):
    x0, y0, x1, y1 = shape_bounds
    return (x0 - pad, y0 - pad, x1 + pad, y1 + pad)


# The places on an island's top that no building covers: the far ends, the front and the gaps beside the middle.
DECOR_SPOTS = [(70, 130), (530, 130), (300, 196), (228, 186), (372, 186), (120, 200), (480, 200), (300, 150)]


def _flame(c, cx, base, w, h):
    """A flame standing on (cx, base): yellow at its heart, red at its tips."""
    shape = draw.sd_polygon([(cx - w / 2.0, base - h * 0.3), (cx - w * 0.2, base - h * 0.75), (cx, base - h),
                             (cx + w * 0.25, base - h * 0.7), (cx + w / 2.0, base - h * 0.3), (cx + w * 0.3, base),
                             (cx - w * 0.3, base)])
    c.shape(shape, draw.radial_gradient(cx, base - h * 0.25, h * 0.8, (255, 245, 150, 255), (235, 70, 30, 255)),
            (cx - w, base - h - 2, cx + w, base + 2))


def _crystal(c, cx, base, w, h, colour, tilt=0.0):
    """A six-sided crystal standing on (cx, base), leaning by tilt pixels at its point."""
    pts = [(cx - w / 2.0, base), (cx - w / 2.0 + tilt * 0.5, base - h * 0.7), (cx + tilt, base - h),
           (cx + w / 2.0 + tilt * 0.5, base - h * 0.7), (cx + w / 2.0, base)]
    shape = draw.sd_polygon(pts)
    _outlined(c, shape, draw.linear_gradient(cx - w / 2.0, 0, draw.lighter(colour, 0.45), cx + w / 2.0, 0,
                                             draw.darker(colour, 0.2)), 2)
    c.shape(draw.sd_segment(cx + tilt * 0.3, base - 3, cx + tilt, base - h + 4, 1.0), draw.solid((255, 255, 255, 150)))


def _pine(c, cx, base, size, needles, snow=None):
    _outlined(c, _box(cx - 2, base - size * 0.3, cx + 2, base, 1), draw.solid((120, 80, 50, 255)), 1.5)
    for k in range(3):
        top = base - size * (0.45 + 0.25 * k) - size * 0.2
        half = size * (0.42 - 0.1 * k)
        tier = draw.sd_polygon([(cx - half, base - size * (0.25 + 0.22 * k)), (cx, top),
                                (cx + half, base - size * (0.25 + 0.22 * k))])
        _outlined(c, tier, draw.solid(needles), 1.5)
        if snow is not None:
            cap = draw.sd_polygon([(cx - half * 0.45, top + size * 0.16), (cx, top + 1),
                                   (cx + half * 0.45, top + size * 0.16)])
            c.shape(cap, draw.solid(snow))


def _leafy_tree(c, cx, base, size, leaves):
    _outlined(c, _box(cx - 3, base - size * 0.45, cx + 3, base, 1.5), draw.solid((130, 85, 50, 255)), 1.5)
    crown = draw.sd_union(draw.sd_circle(cx, base - size * 0.7, size * 0.32),
                          draw.sd_circle(cx - size * 0.22, base - size * 0.5, size * 0.22),
                          draw.sd_circle(cx + size * 0.22, base - size * 0.52, size * 0.22))
    _outlined(c, crown, draw.radial_gradient(cx - size * 0.1, base - size * 0.8, size * 0.6, draw.lighter(leaves, 0.3),
                                             draw.darker(leaves, 0.1)), 2)


def frost_decor(c, ground):
    """Snow drifts, frozen ponds and snowy pines."""
    ice = (170, 220, 250, 255)
    for k, (x, y) in enumerate(DECOR_SPOTS[2:]):
        if k % 2 == 0:
            pond = draw.sd_ellipse(x, y, 22, 7)
            paint = draw.linear_gradient(x - 22, y, draw.lighter(ice, 0.4), x + 22, y, ice)
            c.shape(pond, paint, _around((x - 22, y - 7, x + 22, y + 7)))
            c.shape(draw.sd_segment(x - 10, y - 2, x + 2, y - 2, 1.0), draw.solid((255, 255, 255, 200)))
        else:
            drift = draw.sd_ellipse(x, y, 16, 6)
            c.shape(drift, draw.solid(draw.darker(ground, 0.12)), _around((x - 16, y - 6, x + 16, y + 6)))
    for x, y in DECOR_SPOTS[:2]:
        _pine(c, x - 10, y + 14, 44, (50, 120, 90, 255), (250, 252, 255, 255))
        _pine(c, x + 12, y + 22, 34, (40, 105, 80, 255), (250, 252, 255, 255))


def ember_decor(c, ground):
    """Glowing cracks, lava pools and dark boulders."""
    lava = (255, 140, 40, 255)
    cracks = [[(150, 110), (175, 125), (168, 140), (196, 152)], [(420, 200), (440, 188), (462, 196), (480, 178)],
              [(260, 208), (285, 198), (300, 210), (330, 200)], [(70, 160), (92, 150), (104, 166)]]
    for line in cracks:
        for (x0, y0), (x1, y1) in zip(line, line[1:]):
            box = (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))
            c.shape(draw.sd_segment(x0, y0, x1, y1, 3.0), draw.solid((255, 120, 30, 90)), _around(box, 6))
            c.shape(draw.sd_segment(x0, y0, x1, y1, 1.2), draw.solid((255, 220, 120, 255)), _around(box))
    for x, y in DECOR_SPOTS[:2]:
        pool = draw.sd_ellipse(x, y + 6, 26, 9)
        _outlined(c, pool, draw.radial_gradient(x, y + 4, 26, (255, 235, 130, 255), lava), 2.5)
    for x, y in DECOR_SPOTS[3:5]:
        rock = draw.sd_polygon([(x - 12, y + 4), (x - 8, y - 8), (x + 4, y - 12), (x + 12, y - 2), (x + 10, y + 5)])
        _outlined(c, rock, draw.solid(draw.darker(ground, 0.35)), 2)


def crystal_decor(c, ground):
    """Clusters of crystals in blue, violet and pink."""
    colours = [(90, 220, 250, 255), (170, 120, 250, 255), (250, 130, 210, 255)]
    for k, (x, y) in enumerate(DECOR_SPOTS[:7]):
        colour = colours[k % 3]
        c.shape(draw.sd_ellipse(x, y + 2, 16, 4), draw.solid((30, 60, 80, 60)), (x - 18, y - 4, x + 18, y + 8))
        _crystal(c, x - 8, y + 2, 9, 22, colour, -4)
        _crystal(c, x + 7, y + 3, 9, 18, colours[(k + 1) % 3], 4)
        _crystal(c, x, y + 4, 11, 30 if k < 2 else 24, colour)


def amber_decor(c, ground):
    """Autumn trees, fallen leaves and honey-coloured stones."""
    for x, y in DECOR_SPOTS[:2]:
        _leafy_tree(c, x - 12, y + 16, 46, (235, 110, 40, 255))
        _leafy_tree(c, x + 14, y + 24, 36, (200, 60, 40, 255))
    for k, (x, y) in enumerate(DECOR_SPOTS[2:]):
        for j in range(3):
            lx, ly = x - 14 + j * 13, y - 3 + (j * 5) % 7
            leaf = draw.sd_ellipse(lx, ly, 4, 2.5)
            c.shape(leaf, draw.solid(((230, 120, 30, 255), (200, 60, 40, 255), (245, 190, 60, 255))[(j + k) % 3]),
                    (lx - 6, ly - 5, lx + 6, ly + 5))
        if k % 2 == 1:
            stone = draw.sd_ellipse(x + 8, y + 2, 7, 5)
            _outlined(c, stone, draw.radial_gradient(x + 6, y, 8, (255, 225, 120, 255), (215, 130, 30, 255)), 1.5)


# Frost Peak


def igloo(level, ice):
    c = _stage_canvas()
    if level == 1:
        wall = draw.sd_subtract(draw.sd_ellipse(64, 112, 34, 22), _box(20, 112, 108, 140, 0))
        _outlined(c, wall, _vertical(90, 112, draw.lighter(ice, 0.5), ice), 2.5)
        for x in (46, 64, 82):
            c.shape(draw.sd_segment(x, 94, x, 111, 0.8), draw.solid(draw.darker(ice, 0.25)))
        for k in range(4):
            block = _box(28 + k * 20, 100, 44 + k * 20, 112, 2)
            _outlined(c, block, draw.solid(draw.lighter(ice, 0.35)), 2)
    else:
        dome = draw.sd_subtract(draw.sd_ellipse(64, 112, 50, 56), _box(8, 112, 120, 140, 0))
        _outlined(c, dome, draw.radial_gradient(48, 70, 70, (255, 255, 255, 255), ice), 2.5)
        for y in (72, 92):
            c.shape(lambda x, yy, y=y: max(abs(yy - y) - 0.8, dome(x, yy) + 2), draw.solid(draw.darker(ice, 0.2)))
        for x, y0, y1 in ((50, 58, 72), (78, 58, 72), (40, 72, 92), (64, 72, 92), (88, 72, 92)):
            c.shape(draw.sd_segment(x, y0, x, y1, 0.8), draw.solid(draw.darker(ice, 0.2)))
        tunnel = draw.sd_subtract(draw.sd_ellipse(64, 112, 20, 22), _box(30, 112, 100, 140, 0))
        _outlined(c, tunnel, draw.solid(draw.lighter(ice, 0.3)), 2.5)
        c.shape(draw.sd_subtract(draw.sd_ellipse(64, 112, 11, 14), _box(40, 112, 90, 140, 0)),
                draw.solid((50, 70, 110, 255)))
        _gloss(c, dome, 58, 84)
    return c


def chalet(level, wood, snow):
    c = _stage_canvas()
    if level == 1:
        _walls(c, 36, 76, 92, 112, wood)
        for y in (86, 96, 106):
            c.shape(draw.sd_segment(38, y, 90, y, 0.7), draw.solid(draw.darker(wood, 0.3)))
        _roof(c, 28, 100, 80, 50, snow)
        _door(c, 56, 92, 16, 20, draw.darker(wood, 0.3))
    else:
        _outlined(c, _box(80, 28, 92, 60, 2), draw.solid((150, 140, 150, 255)), 2)
        c.shape(draw.sd_ellipse(86, 26, 9, 5), draw.solid(snow))
        body = _walls(c, 20, 60, 108, 112, wood)
        for y in (72, 84, 96):
            c.shape(draw.sd_segment(22, y, 106, y, 0.7), draw.solid(draw.darker(wood, 0.3)))
        _roof(c, 10, 118, 66, 20, snow)
        c.shape(draw.sd_segment(14, 68, 114, 68, 2.5), draw.solid(snow))
        _window(c, 30, 74, 14, (255, 215, 120, 255))
        _window(c, 84, 74, 14, (255, 215, 120, 255))
        _window(c, 57, 40, 14, (255, 215, 120, 255))
        _door(c, 56, 88, 16, 24, draw.darker(wood, 0.35))
        _gloss(c, body, 60, 80)
    return c


def watchtower(level, stone, flag):
    c = _stage_canvas()
    if level == 1:
        stump = _box(42, 80, 86, 112, 3)
        _outlined(c, stump, _vertical(80, 112, draw.lighter(stone, 0.15), draw.darker(stone, 0.2)), 2.5)
        for x in (42, 58, 74):
            _outlined(c, _box(x, 72, x + 12, 82, 1.5), draw.solid(stone), 2)
        c.shape(draw.sd_ellipse(64, 74, 20, 4), draw.solid((250, 252, 255, 255)))
        _door(c, 56, 94, 16, 18)
    else:
        tower = draw.sd_polygon([(40, 112), (46, 44), (82, 44), (88, 112)])
        _outlined(c, tower, _vertical(44, 112, draw.lighter(stone, 0.15), draw.darker(stone, 0.2)), 2.5)
        for y in (62, 80, 98):
            c.shape(lambda x, yy, y=y: max(abs(yy - y) - 0.8, tower(x, yy) + 2), draw.solid(draw.darker(stone, 0.3)))
        _outlined(c, _box(38, 38, 90, 48, 2), draw.solid(stone), 2)
        _roof(c, 34, 94, 40, 8, (120, 170, 230, 255))
        c.shape(draw.sd_polygon([(46, 40), (64, 14), (82, 40), (72, 34), (64, 38), (56, 34)]),
                draw.solid((250, 252, 255, 255)))
        c.shape(draw.sd_segment(64, 8, 64, 0, 1.2), draw.solid(OUTLINE))
        _outlined(c, draw.sd_polygon([(65, 0), (84, 4), (65, 9)]), draw.solid(flag), 1.5)
        _window(c, 58, 56, 12, (255, 215, 120, 255))
        _door(c, 56, 92, 16, 20)
        for x in (44, 56, 70, 84):
            c.shape(draw.sd_polygon([(x - 2, 48), (x + 2, 48), (x, 56)]), draw.solid((200, 235, 255, 255)))
    return c


# Ember Rock


def forge(level, stone, glow):
    c = _stage_canvas()
    if level == 1:
        pit = _box(36, 96, 92, 112, 6)
        _outlined(c, pit, _vertical(96, 112, draw.lighter(stone, 0.15), draw.darker(stone, 0.2)), 2.5)
        _flame(c, 64, 98, 30, 34)
        anvil = draw.sd_polygon([(78, 84), (104, 84), (98, 92), (92, 92), (92, 104), (86, 104), (86, 92)])
        _outlined(c, anvil, draw.solid((70, 70, 80, 255)), 2)
    else:
        _outlined(c, _box(80, 14, 96, 64, 2), _vertical(14, 64, draw.lighter(stone, 0.1), stone), 2.5)
        for k, (x, y) in enumerate(((90, 8), (84, 2), (96, 0))):
            c.shape(draw.sd_circle(x, y + 4, 2 + k % 2), draw.solid((255, 200, 90, 230)))
        body = _walls(c, 20, 56, 108, 112, stone)
        _roof(c, 12, 116, 60, 30, (110, 60, 50, 255))
        mouth = draw.sd_subtract(draw.sd_ellipse(64, 112, 22, 28), _box(30, 112, 100, 140, 0))
        _outlined(c, mouth, draw.radial_gradient(64, 106, 30, (255, 240, 150, 255), glow), 2.5)
        _flame(c, 64, 110, 22, 24)
        _window(c, 30, 70, 12, glow)
        _window(c, 86, 70, 12, glow)
        _gloss(c, body, 56, 76)
    return c


def obsidian_tower(level, rock, glow):
    c = _stage_canvas()
    if level == 1:
        tower = draw.sd_polygon([(44, 112), (50, 72), (78, 72), (84, 112)])
        _outlined(c, tower, _vertical(72, 112, draw.lighter(rock, 0.2), rock), 2.5)
        c.shape(_box(61, 82, 67, 100, 2), draw.solid(glow))
        for x in (48, 60, 72):
            _outlined(c, _box(x, 64, x + 8, 74, 1), draw.solid(rock), 2)
    else:
        tower = draw.sd_polygon([(42, 112), (52, 34), (76, 34), (86, 112)])
        _outlined(c, tower, draw.linear_gradient(42, 0, draw.lighter(rock, 0.25), 86, 0, rock), 2.5)
        spikes = draw.sd_polygon([(46, 36), (50, 22), (56, 32), (64, 16), (72, 32), (78, 22), (82, 36)])
        _outlined(c, spikes, draw.solid(rock), 2)
        _crystal(c, 64, 20, 12, 18, (255, 140, 40, 255))
        for y in (50, 70, 90):
            c.shape(_box(60, y, 68, y + 10, 2), draw.solid(glow))
        c.shape(draw.sd_segment(48, 104, 56, 90, 1.0), draw.solid((255, 180, 70, 255)))
        c.shape(draw.sd_segment(80, 100, 74, 84, 1.0), draw.solid((255, 180, 70, 255)))
    return c


def fire_temple(level, stone, flame):
    c = _stage_canvas()
    if level == 1:
        bowl = draw.sd_subtract(draw.sd_ellipse(64, 92, 24, 14), _box(30, 70, 100, 92, 0))
        _outlined(c, _box(58, 100, 70, 112, 2), draw.solid(stone), 2)
        _outlined(c, _box(48, 106, 80, 114, 2), draw.solid(stone), 2)
        _flame(c, 64, 94, 34, 44)
        _outlined(c, bowl, _vertical(92, 106, draw.lighter(stone, 0.2), draw.darker(stone, 0.2)), 2.5)
    else:
        for k, (x0, x1, y0) in enumerate(((16, 112, 96), (28, 100, 80), (40, 88, 64))):
            step = _box(x0, y0, x1, y0 + 17, 2)
            _outlined(c, step, _vertical(y0, y0 + 17, draw.lighter(stone, 0.2 - k * 0.05), draw.darker(stone, 0.15)),
                      2.5)
        c.shape(_box(56, 96, 72, 113, 2), draw.solid((60, 30, 30, 255)))
        c.shape(_box(58, 99, 70, 113, 2), draw.solid(flame))
        bowl = draw.sd_subtract(draw.sd_ellipse(64, 56, 20, 10), _box(30, 36, 100, 56, 0))
        _flame(c, 64, 58, 34, 50)
        _outlined(c, bowl, _vertical(56, 66, draw.lighter(stone, 0.2), stone), 2.5)
    return c


# Crystal Key


def crystal_spire(level, colour, stone):
    c = _stage_canvas()
    base = _box(36, 98, 92, 112, 4)
    _outlined(c, base, _vertical(98, 112, draw.lighter(stone, 0.3), stone), 2.5)
    if level == 1:
        _crystal(c, 50, 100, 14, 30, colour, -5)
        _crystal(c, 78, 100, 14, 26, draw.lighter(colour, 0.2), 5)
        _crystal(c, 64, 100, 18, 44, colour)
    else:
        _crystal(c, 44, 100, 16, 40, draw.lighter(colour, 0.2), -8)
        _crystal(c, 84, 100, 16, 36, draw.lighter(colour, 0.2), 8)
        _crystal(c, 64, 100, 28, 96, colour)
        ring = draw.sd_ring(draw.sd_ellipse(64, 56, 30, 8), 3)
        c.shape(lambda x, y: max(ring(x, y), 56 - y), draw.solid((255, 230, 120, 255)))
        for x, y in ((34, 30), (96, 40), (52, 16)):
            c.shape(draw.sd_polygon(draw.star_points(x, y, 5, 1.8, 4)), draw.solid((255, 255, 255, 230)))
    return c


def gem_mine(level, rock, gem):
    c = _stage_canvas()
    mound = draw.sd_subtract(draw.sd_ellipse(64, 112, 52 if level == 2 else 40, 50 if level == 2 else 36),
                             _box(0, 112, 128, 140, 0))
    _outlined(c, mound, _vertical(60, 112, draw.lighter(rock, 0.2), draw.darker(rock, 0.15)), 2.5)
    door_top = 76 if level == 2 else 86
    _outlined(c, _box(46, door_top, 82, 113, 3), draw.solid((130, 90, 55, 255)), 2)
    c.shape(_box(52, door_top + 6, 76, 113, 2), draw.solid((30, 25, 40, 255)))
    if level == 1:
        _crystal(c, 36, 104, 10, 18, gem, -3)
        _crystal(c, 92, 104, 10, 16, draw.lighter(gem, 0.2), 3)
    else:
        _crystal(c, 30, 96, 12, 26, gem, -4)
        _crystal(c, 100, 98, 12, 22, (250, 130, 210, 255), 4)
        _crystal(c, 64, 66, 14, 28, (170, 120, 250, 255))
        cart = draw.sd_polygon([(84, 98), (112, 98), (108, 112), (88, 112)])
        for k, colour in enumerate((gem, (250, 130, 210, 255), (170, 120, 250, 255))):
            c.shape(draw.sd_polygon(draw.regular_polygon_points(91 + k * 7, 96, 5, 6)), draw.solid(colour))
        _outlined(c, cart, draw.solid((120, 120, 140, 255)), 2)
        for x in (92, 106):
            _outlined(c, draw.sd_circle(x, 113, 3.5), draw.solid((70, 70, 80, 255)), 1.5)
    return c


def observatory(level, wall, glass):
    c = _stage_canvas()
    if level == 1:
        body = _walls(c, 34, 86, 94, 112, wall)
        for x in (34, 50, 66, 82):
            _outlined(c, _box(x, 78, x + 12, 88, 1.5), draw.solid(wall), 2)
        _door(c, 56, 94, 16, 18, (110, 90, 160, 255))
        _gloss(c, body, 86, 98)
    else:
        body = _walls(c, 26, 70, 102, 112, wall)
        dome = draw.sd_subtract(draw.sd_circle(64, 70, 36), _box(20, 70, 108, 110, 0))
        _outlined(c, dome, draw.radial_gradient(52, 46, 44, draw.lighter(glass, 0.6), glass), 2.5)
        for x in (52, 76):
            c.shape(lambda xx, y, x=x: max(abs(xx - x) - 0.8, dome(xx, y) + 2), draw.solid((255, 255, 255, 150)))
        scope = draw.sd_polygon([(70, 46), (100, 22), (106, 30), (76, 52)])
        _outlined(c, scope, draw.solid((230, 200, 110, 255)), 2)
        _door(c, 56, 88, 16, 24, (110, 90, 160, 255))
        _window(c, 34, 82, 12, glass)
        _window(c, 82, 82, 12, glass)
        _gloss(c, body, 70, 90)
    return c


# Amber Shore


def beehive(level, straw, honey):
    c = _stage_canvas()
    if level == 1:
        _outlined(c, _box(40, 100, 88, 106, 2), draw.solid((150, 100, 60, 255)), 2)
        for x in (44, 84):
            _outlined(c, _box(x - 2, 104, x + 2, 114, 1), draw.solid((150, 100, 60, 255)), 1.5)
        skep = draw.sd_subtract(draw.sd_ellipse(64, 100, 22, 30), _box(30, 100, 100, 130, 0))
        _outlined(c, skep, _vertical(70, 100, draw.lighter(straw, 0.2), straw), 2.5)
        for y in (78, 86, 94):
            c.shape(lambda x, yy, y=y: max(abs(yy - y) - 0.8, skep(x, yy) + 2), draw.solid(draw.darker(straw, 0.3)))
        c.shape(draw.sd_ellipse(64, 97, 5, 3), draw.solid((60, 40, 30, 255)))
    else:
        body = _walls(c, 22, 64, 106, 112, (250, 230, 180, 255))
        _roof(c, 14, 114, 68, 26, draw.darker(straw, 0.1))
        for k in range(3):
            hx = 40 + k * 24
            cell = draw.sd_polygon(draw.regular_polygon_points(hx, 84, 9, 6, math.pi / 6))
            _outlined(c, cell, draw.solid(honey), 1.5)
        _door(c, 56, 92, 16, 20, (170, 100, 50, 255))
        pot = draw.sd_union(draw.sd_ellipse(100, 106, 10, 8), _box(94, 94, 106, 100, 2))
        _outlined(c, pot, draw.solid(honey), 2)
        _gloss(c, body, 64, 80)
        for x, y in ((30, 40), (98, 36)):
            c.shape(draw.sd_ellipse(x, y, 4, 3), draw.solid((250, 200, 40, 255)))
            c.shape(draw.sd_ellipse(x + 1, y - 3, 3, 2), draw.solid((255, 255, 255, 200)))
    return c


def fishing_hut(level, wood, roof):
    c = _stage_canvas()
    for x in (30, 52, 76, 98):
        _outlined(c, _box(x - 3, 84, x + 3, 114, 1.5), draw.solid(draw.darker(wood, 0.2)), 2)
    deck = _box(20, 80, 108, 88, 2)
    _outlined(c, deck, draw.solid(wood), 2)
    if level == 1:
        boat = draw.sd_polygon([(28, 64), (84, 64), (74, 78), (38, 78)])
        _outlined(c, boat, draw.solid((80, 150, 200, 255)), 2)
        _outlined(c, _box(96, 54, 100, 80, 1), draw.solid(draw.darker(wood, 0.3)), 1.5)
        c.shape(draw.sd_segment(98, 56, 116, 70, 0.7), draw.solid(OUTLINE))
    else:
        body = _walls(c, 30, 42, 98, 80, wood)
        for y in (52, 62, 72):
            c.shape(draw.sd_segment(32, y, 96, y, 0.7), draw.solid(draw.darker(wood, 0.3)))
        _roof(c, 22, 106, 46, 14, roof)
        _window(c, 40, 54, 12)
        _door(c, 70, 56, 14, 24, draw.darker(wood, 0.3))
        net = draw.sd_polygon([(100, 40), (120, 46), (116, 76), (102, 72)])
        c.shape(net, lambda x, y: (90, 70, 60, 255) if (int(x) + int(y)) % 6 < 1 or (int(x) - int(y)) % 6 < 1
                else (0, 0, 0, 0))
        _gloss(c, body, 42, 60)
    return c


def barn(level, wall, roof):
    c = _stage_canvas()
    if level == 1:
        for x, size in ((46, 22), (82, 18)):
            stack = draw.sd_subtract(draw.sd_ellipse(x, 112, size, size * 1.2), _box(0, 112, 128, 140, 0))
            _outlined(c, stack, _vertical(112 - size * 1.2, 112, (250, 215, 110, 255), (215, 160, 60, 255)), 2)
            c.shape(lambda xx, y, x=x, s=stack: max(abs(y - 100) - 1, s(xx, y) + 2), draw.solid((190, 130, 50, 255)))
    else:
        body = _walls(c, 22, 58, 106, 112, wall)
        _roof(c, 14, 114, 62, 20, roof)
        door = _box(46, 78, 82, 112, 2)
        _outlined(c, door, draw.solid((250, 235, 200, 255)), 2)
        c.shape(draw.sd_segment(48, 80, 80, 110, 1.2), draw.solid(draw.darker(wall, 0.2)))
        c.shape(draw.sd_segment(80, 80, 48, 110, 1.2), draw.solid(draw.darker(wall, 0.2)))
        _outlined(c, draw.sd_circle(64, 48, 7), draw.solid((250, 235, 200, 255)), 2)
        _gloss(c, body, 58, 76)
    return c


TOWNS = {
    1: {
        "ground": ((120, 205, 80, 255), (150, 105, 70, 255), (240, 215, 150, 255)),
        "buildings": [
            lambda level: house(level, (250, 245, 235, 255), (210, 70, 60, 255)),
            lambda level: windmill(level, (200, 195, 185, 255), (250, 250, 240, 255)),
            lambda level: lighthouse(level, (220, 60, 60, 255), (255, 240, 150, 255)),
        ],
    },
    2: {
        "ground": ((240, 215, 140, 255), (200, 150, 90, 255), (250, 235, 190, 255)),
        "buildings": [
            lambda level: tent(level, (60, 150, 230, 255), (70, 130, 220, 255)),
            lambda level: well(level, (190, 180, 170, 255), (90, 180, 240, 255)),
            lambda level: market(level, (240, 120, 60, 255), (250, 230, 190, 255)),
        ],
    },
    # Frost Peak: snow on the top, icy cliffs, an igloo, a chalet and a watchtower.
    3: {
        "ground": ((238, 246, 255, 255), (120, 150, 195, 255), (205, 225, 245, 255)),
        "decor": frost_decor,
        "buildings": [
            lambda level: igloo(level, (180, 220, 250, 255)),
            lambda level: chalet(level, (170, 110, 70, 255), (250, 252, 255, 255)),
            lambda level: watchtower(level, (170, 175, 195, 255), (220, 60, 60, 255)),
        ],
    },
    # Ember Rock: dark rock with glowing cracks, a forge, an obsidian tower and a fire temple.
    4: {
        "ground": ((105, 80, 78, 255), (70, 45, 45, 255), (140, 115, 100, 255)),
        "decor": ember_decor,
        "buildings": [
            lambda level: forge(level, (150, 130, 125, 255), (255, 150, 50, 255)),
            lambda level: obsidian_tower(level, (70, 55, 80, 255), (255, 170, 60, 255)),
            lambda level: fire_temple(level, (175, 140, 115, 255), (255, 150, 50, 255)),
        ],
    },
    # Crystal Key: turquoise grass and crystals, a crystal spire, a gem mine and an observatory.
    5: {
        "ground": ((110, 215, 195, 255), (120, 100, 175, 255), (245, 232, 245, 255)),
        "decor": crystal_decor,
        "buildings": [
            lambda level: crystal_spire(level, (90, 220, 250, 255), (200, 190, 230, 255)),
            lambda level: gem_mine(level, (150, 140, 175, 255), (90, 220, 250, 255)),
            lambda level: observatory(level, (245, 240, 255, 255), (130, 200, 250, 255)),
        ],
    },
    # Amber Shore: autumn grass and trees, a honey house, a fishing hut and a barn.
    6: {
        "ground": ((225, 165, 70, 255), (165, 100, 55, 255), (252, 220, 150, 255)),
        "decor": amber_decor,
        "buildings": [
            lambda level: beehive(level, (235, 185, 90, 255), (245, 170, 30, 255)),
            lambda level: fishing_hut(level, (200, 150, 95, 255), (70, 130, 190, 255)),
            lambda level: barn(level, (210, 95, 45, 255), (140, 70, 45, 255)),
        ],
    },
}


def town(content_dir, number, spec):
    ground = island(content_dir, number, *spec["ground"], decor=spec.get("decor"))
    finished = []
    for b, building in enumerate(spec["buildings"], start=1):
        for level in (1, 2):
            stage = building(level)
            _save(stage, content_dir, "screens/town/%02d/images/building%d_%d.png" % (number, b, level))
        finished.append(stage)
    window_picture(content_dir, number, ground, finished)


def _building_places(number):
    """Where the town's layout (screens/town/NN/town.xml, in the repository) stands each building on the
    island, in building order."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "screens/town/%02d/town.xml" % number)
    root = ElementTree.parse(path).getroot()
    places = []
    for control in root.iter("BuildingControl"):
        x, y = control.get("position").split(",")
        places.append((int(x), int(y)))
    return places


def window_picture(content_dir, number, ground, finished):
    """The island as the windows of its story show it (the store's and the town's island windows): the
    town's island with its buildings finished, standing where the town places them, at a third of the
    size (200 x 100)."""
    c = draw.Canvas(ground.width, ground.height)
    c.paste(ground, 0, 0)
    for stage, (x, y) in zip(finished, _building_places(number)):
        c.paste(stage, x, y)
    _save(c.shrink(3), content_dir, "screens/windows/images/store_island%d.png" % number)


# --- the skeletal stages


def _key(time, **values):
    out = {"time": time}
    out.update(values)
    return out


EASE_OUT = [0.2, 0.6, 0.4, 1.0]


def building_skeleton(towns):
    """The stage skeleton: its root at the bottom middle of the stage's STAGE x STAGE box (y up, so the
    movie's y-down world puts it at (STAGE / 2, STAGE)), the picture standing on it."""
    skins = [{"name": "default", "attachments": []}]
    names = sorted({"b%d_%d" % (b, level) for spec in towns.values()
                    for b in range(1, len(spec["buildings"]) + 1) for level in (1, 2)})
    for name in names:
        skins.append({"name": name, "attachments": [
            {"slot": "stage", "name": "stage", "type": "region", "path": name, "x": 0, "y": STAGE // 2,
             "width": STAGE, "height": STAGE}]})
    return {
        "skeleton": {"x": 0, "y": 0, "width": STAGE, "height": STAGE},
        "bones": [{"name": "root", "x": STAGE // 2, "y": -STAGE}, {"name": "body", "parent": "root"}],
        "slots": [{"name": "stage", "bone": "body", "attachment": "stage"}],
        "skins": skins,
        "animations": [
            {"name": "appear", "bones": [{"bone": "body", "scale": [
                _key(0, x=0.3, y=0.05, curve=EASE_OUT), _key(0.25, x=1.1, y=1.15),
                _key(0.4, x=0.96, y=0.94), _key(0.55, x=1, y=1)]}]},
            {"name": "idle", "bones": [{"bone": "body", "scale": [_key(0, x=1, y=1), _key(2, x=1, y=1)]}]},
            {"name": "disappear", "bones": [{"bone": "body", "scale": [
                _key(0, x=1, y=1), _key(0.1, x=1.08, y=0.9), _key(0.3, x=0.2, y=0.05)]}]},
        ],
    }


def stage_atlas(content_dir, number, spec):
    lines = ["# Generated by content/generators/gen_town.py"]
    for b in range(1, len(spec["buildings"]) + 1):
        for level in (1, 2):
            lines += ["page building%d_%d.png" % (b, level), "size %d %d" % (STAGE, STAGE), "filter linear",
                      "region b%d_%d" % (b, level), "rotate false", "xy 0 0", "size %d %d" % (STAGE, STAGE)]
    path = os.path.join(content_dir, "screens/town/%02d/images/town.atlas" % number)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def write_skeleton(content_dir, tree):
    path = os.path.join(content_dir, "screens/town/building.json")
    with open(path, "w", newline="\n") as f:
        f.write(json.dumps(tree, indent=1) + "\n")


def generate(content_dir):
    sea(content_dir)
    lantern_pole(content_dir)
    wave(content_dir)
    dock_slot(content_dir)
    sign_note(content_dir)
    play_arrow(content_dir)
    completed(content_dir)
    lot(content_dir)
    for number, spec in TOWNS.items():
        town(content_dir, number, spec)
        stage_atlas(content_dir, number, spec)
    write_skeleton(content_dir, building_skeleton(TOWNS))


if __name__ == "__main__":
    generate(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
