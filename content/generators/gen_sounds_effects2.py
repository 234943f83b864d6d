"""Sounds of blockers breaking on the board: boxes splintering, stones and lava crumbling, cells and ground
cracking, chains and lockers snapping, ice shattering, areas unlocking, statues falling, and the plain
brick break whose pitch the board raises as breaks follow each other.

Made with the instruments of gen_sounds_effects.py (sweeps, seeded noise, chimes, clanks, booms) and written
as 16-bit mono WAV files at 22050 Hz below content/sounds/effects/, under the names the library document
content/effects/effects2.xml gives them. Every sound seeds its own noise, so the files come out the same on
every run.
"""

import math
import os

import gen_sounds_effects as s

RATE = s.RATE


def crunch(seed, length=0.3, smooth=0.6, low=160.0):
    """Noise with a falling thud under it: something solid breaking."""
    n = s.noise(seed)
    ph = s.sweep(low * 1.6, low * 0.5, length)
    return s.render(length, lambda t: s.envelope(t, length, 0.002, length * 0.5) *
                    (0.55 * n(smooth) + 0.45 * math.sin(ph(t))))


def glass(seed, length=0.45, freqs=(2093.0, 2637.0, 3136.0)):
    """A shatter: bright partials over a sharp noise burst."""
    return s.mix_sounds(s.crackle(seed, length * 0.6), s.chime(list(freqs), length, 0.015))


def pop(length=0.12, f0=700.0, f1=1400.0):
    ph = s.sweep(f0, f1, length)
    return s.render(length, lambda t: s.envelope(t, length, 0.002) * math.sin(ph(t)))


def delayed(seconds, samples):
    return [0.0] * int(seconds * RATE) + samples


SOUNDS = {
    "board_match_simple": lambda: s.mix_sounds(pop(0.1, 620.0, 1240.0), s.chime([1046.5], 0.18)),
    "board_break_box": lambda: s.mix_sounds(crunch(21, 0.32, 0.5, 180.0), s.clank(22, 0.15)),
    "board_unlocked_bonus": lambda: s.chime([784.0, 988.0, 1175.0, 1568.0], 0.55, 0.05),
    "board_break_brick_stone": lambda: crunch(23, 0.35, 0.35, 120.0),
    "board_break_brick_belt": lambda: s.mix_sounds(crunch(24, 0.3, 0.45, 140.0), s.clank(25, 0.2)),
    "board_break_brick_lava": lambda: s.mix_sounds(crunch(26, 0.4, 0.3, 90.0), s.whoosh(27, 0.35, False)),
    "board_break_cell": lambda: s.mix_sounds(crunch(28, 0.22, 0.7, 260.0), s.chime([1318.5], 0.2)),
    "board_break_chain": lambda: s.mix_sounds(s.clank(29, 0.25), delayed(0.05, s.clank(30, 0.2))),
    "board_break_ground_crack": lambda: s.crackle(31, 0.3),
    "board_break_ground": lambda: crunch(32, 0.4, 0.25, 100.0),
    "board_break_ground2": lambda: crunch(33, 0.35, 0.3, 130.0),
    "board_break_ground3": lambda: s.mix_sounds(crunch(34, 0.5, 0.2, 80.0), s.boom(35, 0.45, 70.0)),
    "board_break_lava_cell": lambda: s.mix_sounds(s.whoosh(36, 0.4, False), crunch(37, 0.35, 0.3, 95.0)),
    "board_break_ice1": lambda: glass(38, 0.4),
    "board_break_ice2": lambda: glass(39, 0.5, (1760.0, 2349.0, 2794.0, 3520.0)),
    "board_break_locker1": lambda: s.mix_sounds(s.clank(40, 0.3), crunch(41, 0.2, 0.6, 220.0)),
    "board_break_locker2": lambda: s.mix_sounds(s.clank(42, 0.35), s.clank(43, 0.3), crunch(44, 0.25, 0.5, 180.0)),
    "board_unlocked_area": lambda: s.mix_sounds(s.hum(0.5, 180.0, 420.0), s.chime([1046.5, 1568.0], 0.5, 0.1)),
    "board_explode_statues": lambda: s.mix_sounds(s.boom(45, 0.7, 60.0), crunch(46, 0.6, 0.2, 90.0)),
}


def generate(content_dir):
    folder = os.path.join(content_dir, "sounds", "effects")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        s.write(os.path.join(folder, name + ".wav"), make())
