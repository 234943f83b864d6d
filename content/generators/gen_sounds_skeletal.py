"""The sounds of the "Plant" screen transition: leaves rustling in ("UI_LEAVES_APPEAR") and out
("UI_LEAVES_OUT"), synthesised from filtered noise (standard library only), 22050 Hz mono 16-bit, written
below content/skeletal/sounds/ where the skeletal library names them."""

import math
import os
import random

from gen_sounds_gameplay import RATE, write16


def rustle(length, rising, seed):
    """Bursts of soft noise (a one-pole low-pass over white noise) whose loudness swells or fades, with a
    flutter of small bursts on top."""
    rng = random.Random(seed)
    n = int(length * RATE)
    out = []
    low = 0.0
    for i in range(n):
        t = i / float(n)
        swell = t if rising else 1.0 - t
        shape = math.sin(math.pi * t) ** 0.5 * (0.35 + 0.65 * swell)
        flutter = 0.6 + 0.4 * math.sin(2 * math.pi * 23.0 * t + 3.0 * math.sin(2 * math.pi * 5.0 * t))
        low += 0.35 * ((rng.random() * 2.0 - 1.0) - low)
        out.append(low * shape * flutter * 0.9)
    return out


def generate(content_dir):
    out = os.path.join(content_dir, "skeletal", "sounds")
    os.makedirs(out, exist_ok=True)
    write16(os.path.join(out, "leaves_appear.wav"), rustle(0.45, True, 11))
    write16(os.path.join(out, "leaves_out.wav"), rustle(0.4, False, 12))
