"""The island guide of the dialog windows: the skeletal movie "ShamanMan" (a round little sailor in a
striped shirt with a neckerchief, a white cap and shorts, holding up a ship's lantern on a pole). Draws its
atlas page and writes the atlas text and the skeleton JSON (formats in platform/skeletal/FORMATS.md) below
content/skeletal/. The scenes the windows ask for ("start_" + pose, "stop_" + pose) are chains of these
animations, set up in content/skeletal/library.xml:

  enter  the guide pops up (0.6 s)        leave  it shrinks away (0.2 s, as long as a window's fade-out)
  idle   breathing, blinking (2 s, loops) talk   mouth and gestures (1.2 s)
  wave   a wave of the free hand (1.2 s)  cheer  a jump with both arms up (1 s)
  sad    the head droops, eyes shut (1.4 s)
"""

import math
import os

import draw
from gen_skeletal import EASE, key, write_json, write_page

OUTLINE = (40, 28, 52, 255)
SKIN = (236, 178, 136, 255)
CHEEK = (240, 120, 120, 150)
WHITE = (255, 255, 255, 255)
CLOTH = (246, 246, 250, 255)
NAVY = (44, 70, 140, 255)
SCARF = (226, 72, 62, 255)
GOLD = (250, 204, 64, 255)
WOOD = (158, 100, 54, 255)
SHOE = (84, 56, 44, 255)
LIGHT = (255, 214, 110, 255)


def turned_sdf(f, cx, cy, angle):
    """f seen turned by angle (radians, clockwise on the picture) about (cx, cy)."""
    c, s = math.cos(angle), math.sin(angle)

    def g(x, y):
        dx, dy = x - cx, y - cy
        return f(cx + dx * c + dy * s, cy - dx * s + dy * c)

    return g


def outlined(c, sdf, paint, width=2.0):
    c.shape(sdf, paint)
    c.shape(draw.sd_ring(sdf, width), draw.solid(OUTLINE))


def stripes(top, bottom, period, horizontal=True):
    """White cloth with navy stripes a third of `period` wide, shaded from top to bottom."""
    def p(x, y):
        along = y if horizontal else x
        base = NAVY if (along % period) < period / 3.0 else CLOTH
        return draw.mix(draw.lighter(base, 0.15), draw.darker(base, 0.12), (y - top) / float(bottom - top or 1))

    return p


# --- pictures -------------------------------------------------------------------------------------------


def body(w, h):
    """The round torso in a striped shirt, a red neckerchief knotted at the neck."""
    c = draw.Canvas(w, h)
    torso = draw.sd_ellipse(w / 2, h / 2 + 2, w / 2 - 3, h / 2 - 4)
    c.shape(torso, stripes(4, h - 4, 11))
    scarf = draw.sd_polygon([(w / 2 - 20, 6), (w / 2 + 20, 6), (w / 2, 30)])
    outlined(c, scarf, draw.linear_gradient(0, 6, draw.lighter(SCARF, 0.25), 0, 30, draw.darker(SCARF, 0.15)), 1.4)
    knot = draw.sd_circle(w / 2, 12, 4.5)
    outlined(c, knot, draw.solid(draw.darker(SCARF, 0.1)), 1.2)
    c.shape(draw.sd_ring(torso, 2.0), draw.solid(OUTLINE))
    return c


def head(w, h):
    """The face with rosy cheeks (eyes and mouth are slots of their own)."""
    c = draw.Canvas(w, h)
    face = draw.sd_ellipse(w / 2, h / 2, w / 2 - 3, h / 2 - 3)
    c.shape(face, draw.radial_gradient(w / 2 - 8, h / 2 - 10, w * 0.7, draw.lighter(SKIN, 0.35), SKIN))
    for side in (-1, 1):
        c.shape(draw.sd_circle(w / 2 + side * 24, h / 2 + 9, 6), draw.solid(CHEEK))
    c.shape(draw.sd_ellipse(w / 2, h / 2 + 6, 5, 4), draw.solid(draw.darker(SKIN, 0.15)))
    c.shape(draw.sd_ring(face, 2.0), draw.solid(OUTLINE))
    return c


def eyes(w, h, closed):
    c = draw.Canvas(w, h)
    for ex in (11, w - 11):
        if closed:
            c.shape(draw.sd_ring(draw.sd_circle(ex, h / 2 - 5, 7), 1.5), draw.solid(OUTLINE),
                    bounds=(0, h / 2 - 1, w, h))
        else:
            white = draw.sd_ellipse(ex, h / 2, 7, 8)
            outlined(c, white, draw.solid(WHITE), 1.5)
            c.shape(draw.sd_circle(ex + 1, h / 2 + 1, 4), draw.solid(OUTLINE))
            c.shape(draw.sd_circle(ex + 2, h / 2 - 1, 1.4), draw.solid(WHITE))
    return c


def mouth_smile(w, h):
    c = draw.Canvas(w, h)
    c.shape(draw.sd_ring(draw.sd_circle(w / 2, 0, w / 2 - 3), 1.6), draw.solid(OUTLINE), bounds=(0, 3, w, h))
    return c


def mouth_open(w, h):
    c = draw.Canvas(w, h)
    inside = draw.sd_ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2)
    c.shape(inside, draw.solid((110, 36, 48, 255)))
    c.shape(lambda x, y: max(inside(x, y), draw.sd_circle(w / 2, h, h / 2 - 2)(x, y)),
            draw.solid((236, 110, 120, 255)))
    c.shape(draw.sd_ring(inside, 1.6), draw.solid(OUTLINE))
    return c


def cap(w, h):
    """A white sailor's cap: a flat round top over a navy band with a gold badge, worn on the crown."""
    c = draw.Canvas(w, h)
    top = draw.sd_ellipse(w / 2, h - 27, w / 2 - 6, 14)
    outlined(c, top, draw.linear_gradient(0, h - 41, WHITE, 0, h - 13, (214, 220, 234, 255)))
    band = draw.sd_round_rect(14, h - 18, w - 14, h - 3, 6)
    outlined(c, band, draw.linear_gradient(0, h - 18, draw.lighter(NAVY, 0.2), 0, h, draw.darker(NAVY, 0.2)))
    badge = draw.sd_polygon(draw.star_points(w / 2, h - 10.5, 6.5, 3, 5))
    outlined(c, badge, draw.solid(GOLD), 1.0)
    return c


def shorts(w, h):
    """Navy shorts below a waist band with two white buttons."""
    c = draw.Canvas(w, h)
    legs = draw.sd_union(draw.sd_round_rect(6, 4, w / 2 + 2, h - 3, 5), draw.sd_round_rect(w / 2 - 2, 4, w - 6, h - 3, 5))
    outlined(c, legs, draw.linear_gradient(0, 0, draw.lighter(NAVY, 0.2), 0, h, draw.darker(NAVY, 0.25)), 1.6)
    c.shape(draw.sd_round_rect(w / 2 - 0.8, 16, w / 2 + 0.8, h - 4, 0.8), draw.solid(draw.darker(NAVY, 0.45)))
    band = draw.sd_round_rect(3, 2, w - 3, 13, 5)
    outlined(c, band, draw.linear_gradient(0, 2, draw.lighter(NAVY, 0.35), 0, 13, NAVY), 1.6)
    for bx in (w / 2 - 14, w / 2 + 14):
        outlined(c, draw.sd_circle(bx, 7.5, 3), draw.solid(WHITE), 1.0)
    return c


def arm(w, h):
    """An arm drawn along x from the shoulder, the hand at the right: a striped sleeve, then the hand."""
    c = draw.Canvas(w, h)
    limb = draw.sd_union(draw.sd_round_rect(1.5, h / 2 - 6, w - 12, h / 2 + 6, 6),
                         draw.sd_circle(w - h / 2, h / 2, h / 2 - 1.5))
    c.shape(limb, draw.linear_gradient(0, 0, draw.lighter(SKIN, 0.3), 0, h, draw.darker(SKIN, 0.15)))
    sleeve = draw.sd_round_rect(1.5, h / 2 - 7, w * 0.55, h / 2 + 7, 6)
    c.shape(sleeve, stripes(0, h, 9, horizontal=False))
    c.shape(draw.sd_ring(sleeve, 1.4), draw.solid(OUTLINE))
    c.shape(draw.sd_ring(limb, 1.6), draw.solid(OUTLINE))
    return c


def foot(w, h):
    """A shoe."""
    c = draw.Canvas(w, h)
    outlined(c, draw.sd_ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2),
             draw.linear_gradient(0, 0, draw.lighter(SHOE, 0.3), 0, h, draw.darker(SHOE, 0.2)), 1.6)
    c.shape(draw.sd_ellipse(w / 2 - 4, h / 2 - 3, 5, 2), draw.solid(draw.lighter(SHOE, 0.45)))
    return c


def pole(w, h):
    """A wooden pole along x with a ship's lantern hanging at its top (the right)."""
    c = draw.Canvas(w, h)
    stick = draw.sd_round_rect(2, h / 2 - 3, w - 18, h / 2 + 3, 3)
    outlined(c, stick, draw.linear_gradient(0, 0, draw.lighter(WOOD, 0.25), 0, h, draw.darker(WOOD, 0.25)), 1.6)
    lx, ly = w - h / 2 - 1, h / 2
    glass = draw.sd_round_rect(lx - 9, ly - 10, lx + 9, ly + 10, 4)
    outlined(c, glass, draw.radial_gradient(lx - 2, ly - 2, 14, draw.lighter(LIGHT, 0.6), LIGHT), 1.6)
    for dy in (-11, 11):
        outlined(c, draw.sd_round_rect(lx - 11, ly + dy - 2.5, lx + 11, ly + dy + 2.5, 2), draw.solid(NAVY), 1.2)
    return c


def glow(size):
    """A warm halo for the additive slot around the lantern."""
    c = draw.Canvas(size, size)
    r = size / 2 - 1
    c.shape(draw.sd_circle(size / 2, size / 2, r),
            draw.radial_gradient(size / 2, size / 2, r, (255, 230, 150, 180), (255, 170, 60, 0)))
    return c


def shadow(w, h):
    c = draw.Canvas(w, h)
    c.shape(draw.sd_ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1),
            draw.radial_gradient(w / 2, h / 2, w / 2, (30, 20, 40, 110), (30, 20, 40, 0)))
    return c


def shaman_atlas(folder):
    write_page(folder, "shaman", (256, 256), [
        ("body", body(72, 80), 2, 2, False),
        ("head", head(76, 72), 76, 2, False),
        ("cap", cap(96, 56), 154, 2, False),
        ("shorts", shorts(88, 40), 2, 84, False),
        ("arm", arm(50, 18), 92, 102, False),
        ("foot", foot(30, 18), 144, 102, False),
        ("glow", glow(48), 176, 102, False),
        ("shadow", shadow(100, 24), 2, 126, False),
        ("mouth_smile", mouth_smile(24, 14), 104, 124, False),
        ("mouth_open", mouth_open(20, 18), 130, 124, False),
        ("eyes", eyes(44, 20, False), 2, 152, False),
        ("eyes_closed", eyes(44, 20, True), 48, 152, False),
        ("pole", pole(134, 28), 2, 176, False),
    ], by="gen_shaman.py")


# --- skeleton -------------------------------------------------------------------------------------------


def rotate(*pairs):
    """Rotation keys from (time, angle) pairs, eased between keys."""
    keys = [key(t, angle=a, curve=EASE) for t, a in pairs]
    del keys[-1]["curve"]
    return keys


def move(*triples):
    keys = [key(t, x=x, y=y, curve=EASE) for t, x, y in triples]
    del keys[-1]["curve"]
    return keys


def shows(*pairs):
    return [key(t, name=name) for t, name in pairs]


def animations():
    idle = {
        "name": "idle",
        "bones": [
            {"bone": "hip", "translate": move((0, 0, 0), (1, 0, -2), (2, 0, 0))},
            {"bone": "body", "scale": move((0, 1, 1), (1, 1.03, 0.98), (2, 1, 1))},
            {"bone": "head", "rotate": rotate((0, 0), (1, 3), (2, 0))},
            {"bone": "cap", "rotate": rotate((0, 0), (1, -4), (2, 0))},
            {"bone": "pole", "rotate": rotate((0, 0), (1, 2), (2, 0))},
            {"bone": "arm_front", "rotate": rotate((0, 0), (1, 4), (2, 0))},
        ],
        "slots": [
            {"slot": "glow", "color": [key(0, color="ffffffff"), key(1, color="ffffff70"),
                                       key(2, color="ffffffff")]},
            {"slot": "eyes", "attachment": shows((0, "eyes"), (1.6, "eyes_closed"), (1.72, "eyes"))},
            {"slot": "mouth", "attachment": shows((0, "mouth_smile"))},
        ],
    }
    talk = {
        "name": "talk",
        "bones": [
            {"bone": "head", "rotate": rotate((0, 0), (0.3, 5), (0.6, -3), (0.9, 4), (1.2, 0))},
            {"bone": "arm_front", "rotate": rotate((0, 0), (0.3, 40), (0.6, 25), (0.9, 40), (1.2, 0))},
        ],
        "slots": [
            {"slot": "mouth", "attachment": shows(*[(i * 0.15, "mouth_open" if i % 2 == 0 else "mouth_smile")
                                                    for i in range(8)])},
            {"slot": "eyes", "attachment": shows((0, "eyes"))},
        ],
    }
    wave = {
        "name": "wave",
        "bones": [
            {"bone": "arm_front", "rotate": rotate((0, 0), (0.25, 150), (0.45, 125), (0.65, 150), (0.85, 125),
                                                   (1.2, 0))},
            {"bone": "head", "rotate": rotate((0, 0), (0.3, -6), (0.9, -6), (1.2, 0))},
        ],
        "slots": [
            {"slot": "mouth", "attachment": shows((0, "mouth_open"), (0.9, "mouth_smile"))},
            {"slot": "eyes", "attachment": shows((0, "eyes"))},
        ],
    }
    cheer = {
        "name": "cheer",
        "bones": [
            {"bone": "hip", "translate": move((0, 0, 0), (0.3, 0, 26), (0.6, 0, 0), (0.7, 0, -3), (1.0, 0, 0))},
            {"bone": "body", "scale": move((0, 1, 1), (0.6, 1, 1), (0.7, 0.92, 1.06), (0.85, 1, 1))},
            {"bone": "arm_front", "rotate": rotate((0, 0), (0.3, 150), (0.8, 150), (1.0, 0))},
            # The lantern is raised high, kept upright.
            {"bone": "arm_back", "rotate": rotate((0, 0), (0.3, -70), (0.8, -70), (1.0, 0))},
            {"bone": "pole", "rotate": rotate((0, 0), (0.3, 70), (0.8, 70), (1.0, 0))},
            {"bone": "cap", "rotate": rotate((0, 0), (0.3, -8), (0.6, 6), (1.0, 0))},
        ],
        "slots": [
            {"slot": "mouth", "attachment": shows((0, "mouth_open"), (0.9, "mouth_smile"))},
            {"slot": "eyes", "attachment": shows((0, "eyes"))},
            {"slot": "glow", "color": [key(0, color="ffffffff"), key(0.3, color="ffffffff"),
                                       key(1.0, color="ffffffa0")]},
        ],
    }
    sad = {
        "name": "sad",
        "bones": [
            {"bone": "head", "rotate": rotate((0, 0), (0.4, -12), (1.0, -12), (1.4, 0))},
            {"bone": "hip", "translate": move((0, 0, 0), (0.4, 0, -4), (1.0, 0, -4), (1.4, 0, 0))},
            {"bone": "arm_front", "rotate": rotate((0, 0), (0.4, -10), (1.0, -10), (1.4, 0))},
            {"bone": "cap", "rotate": rotate((0, 0), (0.4, 10), (1.0, 10), (1.4, 0))},
        ],
        "slots": [
            {"slot": "eyes", "attachment": shows((0, "eyes"), (0.3, "eyes_closed"), (1.1, "eyes"))},
            {"slot": "mouth", "attachment": shows((0, "mouth_smile"))},
            {"slot": "glow", "color": [key(0, color="ffffffff"), key(0.4, color="ffffff30"),
                                       key(1.4, color="ffffffff")]},
        ],
    }
    enter = {
        "name": "enter",
        "bones": [{"bone": "root",
                   "scale": move((0, 0.05, 0.05), (0.35, 1.12, 1.12), (0.5, 0.96, 0.96), (0.6, 1, 1)),
                   "translate": move((0, 0, -30), (0.35, 0, 0), (0.6, 0, 0))}],
    }
    leave = {
        "name": "leave",
        "bones": [{"bone": "root",
                   "scale": move((0, 1, 1), (0.06, 1.08, 1.08), (0.2, 0.02, 0.02)),
                   "translate": move((0, 0, 0), (0.06, 0, 0), (0.2, 0, -30))}],
    }
    return [idle, talk, wave, cheer, sad, enter, leave]


def shaman_tree():
    def region(slot, name, x, y, rotation, w, h, path=None):
        return {"slot": slot, "name": name, "type": "region", "path": path or name, "x": x, "y": y,
                "rotation": rotation, "width": w, "height": h}

    # Feet at y 0 (y up); the body, head and cap bones point up, so their pictures are turned back
    # by -90 degrees and placed along the bone (x up, y to the left).
    attachments = [
        region("shadow", "shadow", 0, 0, 0, 100, 24),
        region("pole", "pole", 35, 0, 0, 134, 28),
        region("glow", "glow", 88, 0, 0, 48, 48),
        region("arm_back", "arm", 21, 0, 0, 50, 18),
        region("foot_l", "foot", 0, 0, 0, 30, 18),
        region("foot_r", "foot", 0, 0, 0, 30, 18),
        region("body", "body", 34, 0, -90, 72, 80),
        region("shorts", "shorts", 6, 0, -90, 88, 40),
        region("head", "head", 30, 0, -90, 76, 72),
        region("eyes", "eyes", 34, 0, -90, 44, 20),
        region("eyes", "eyes_closed", 34, 0, -90, 44, 20),
        region("mouth", "mouth_smile", 14, 0, -90, 24, 14),
        region("mouth", "mouth_open", 13, 0, -90, 20, 18),
        region("cap", "cap", 26, 0, -90, 96, 56),
        region("arm_front", "arm", 21, 0, 0, 50, 18),
    ]
    slots = [
        ("shadow", "root", "shadow"), ("pole", "pole", "pole"), ("glow", "pole", "glow"),
        ("arm_back", "arm_back", "arm"), ("foot_l", "foot_l", "foot"), ("foot_r", "foot_r", "foot"),
        ("body", "body", "body"), ("shorts", "body", "shorts"), ("head", "head", "head"), ("eyes", "head", "eyes"),
        ("mouth", "head", "mouth_smile"), ("cap", "cap", "cap"),
        ("arm_front", "arm_front", "arm"),
    ]
    return {
        "skeleton": {"x": -70, "y": -12, "width": 140, "height": 210},
        "bones": [
            {"name": "root"},
            {"name": "hip", "parent": "root", "y": 24},
            {"name": "body", "parent": "hip", "rotation": 90, "length": 70},
            {"name": "head", "parent": "body", "x": 66, "length": 60},
            {"name": "cap", "parent": "head", "x": 50, "length": 20},
            {"name": "arm_front", "parent": "body", "x": 52, "y": -30, "rotation": -155, "length": 42},
            {"name": "arm_back", "parent": "body", "x": 52, "y": 30, "rotation": 155, "length": 42},
            {"name": "pole", "parent": "arm_back", "x": 42, "rotation": -155, "length": 100},
            {"name": "foot_l", "parent": "root", "x": -16, "y": 6},
            {"name": "foot_r", "parent": "root", "x": 16, "y": 6},
        ],
        "slots": [dict({"name": n, "bone": b, "attachment": a}, **({"blend": "additive"} if n == "glow" else {}))
                  for n, b, a in slots],
        "skins": [{"name": "default", "attachments": attachments}],
        "animations": animations(),
    }


def generate(content_dir):
    folder = os.path.join(content_dir, "skeletal")
    os.makedirs(folder, exist_ok=True)
    shaman_atlas(folder)
    write_json(folder, "shaman.json", shaman_tree())
