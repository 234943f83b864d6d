"""Pictures of the town screen: the sea, the lantern poles beside the island's name, the purchase's wave,
the dock's slot panel, the offer badge, the Play arrow and the "completed" ribbon (screens/town/images),
and per town its island ground and the stages of its three buildings (screens/town/NN/images): an empty
lot for stage 0, then two looks per building.

The building stages are skeletal movies: one skeleton for every stage (screens/town/building.json, formats
in platform/skeletal/FORMATS.md) whose skins "b<building>_<stage>" show that stage's picture, with the
scenes "appear" (the building springs up from its foot), "idle" (it stands) and "disappear" (it sinks
away), and per town an atlas (screens/town/NN/images/town.atlas) with one page per stage picture.

Bright, rounded shapes with soft gradients and a dark outline, drawn small: the layouts scale the sea
and stretch the slot panel as a nine-slice picture; the dock shows the building pictures scaled down as
its previews.
"""

import json
import math
import os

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


def island(content_dir, town, grass, cliff, sand):
    w, h = 600, 300
    c = draw.Canvas(w, h)
    shore = draw.sd_ellipse(300, 150, 292, 120)
    _outlined(c, shore, draw.radial_gradient(300, 130, 300, draw.lighter(sand, 0.2), sand), 3)
    cliff_shape = draw.sd_ellipse(300, 158, 262, 98)
    c.shape(cliff_shape, _vertical(60, 256, draw.lighter(cliff, 0.1), draw.darker(cliff, 0.3)))
    top = draw.sd_ellipse(300, 140, 256, 86)
    _outlined(c, top, draw.radial_gradient(250, 110, 300, draw.lighter(grass, 0.25), draw.darker(grass, 0.1)), 2.5)
    for i in range(9):
        angle = i * 2.39
        gx = 300 + math.cos(angle) * (80 + 20 * (i % 3)) * 1.8
        gy = 140 + math.sin(angle) * (40 + 8 * (i % 3))
        tuft = draw.sd_ellipse(gx, gy, 10, 4)
        c.shape(tuft, draw.solid(draw.darker(grass, 0.2)), (gx - 12, gy - 6, gx + 12, gy + 6))
    _gloss(c, top, 54, 130)
    _save(c, content_dir, "screens/town/%02d/images/ground.png" % town)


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
}


def town(content_dir, number, spec):
    island(content_dir, number, *spec["ground"])
    for b, building in enumerate(spec["buildings"], start=1):
        for level in (1, 2):
            _save(building(level), content_dir, "screens/town/%02d/images/building%d_%d.png" % (number, b, level))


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
