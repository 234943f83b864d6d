"""Sounds of the board effects and the bonuses they show: zaps, crackles, whooshes, chimes and booms, made
from sines, sweeps and seeded noise with short envelopes (standard library only).

Written as 16-bit mono WAV files at 22050 Hz below content/sounds/effects/, under the names the library
document content/effects/effects.xml gives them. Every sound draws its noise from its own seeded generator,
so the files come out the same on every run.
"""

import math
import os
import random
import struct
import wave

RATE = 22050


def envelope(t, length, attack=0.005, release=None):
    """Linear attack, then an exponential fall to silence at the end."""
    if t < attack:
        return t / attack
    release = release or length
    return math.exp(-4.0 * (t - attack) / release) * max(0.0, 1.0 - (t - attack) / max(length - attack, 1e-6))


def render(length, voice):
    return [voice(i / RATE) for i in range(int(length * RATE))]


def sweep(f0, f1, length):
    """The phase of a sine sweeping exponentially from f0 to f1 over length seconds."""
    k = math.log(f1 / f0) / length

    def phase(t):
        return 2.0 * math.pi * f0 * (math.exp(k * t) - 1.0) / k

    return phase


def noise(seed):
    rnd = random.Random(seed)
    state = [0.0]

    def n(smooth):
        state[0] += (rnd.uniform(-1.0, 1.0) - state[0]) * smooth
        return state[0]

    return n


def zap(seed, length=0.35, f0=1800.0, f1=200.0):
    ph = sweep(f0, f1, length)
    n = noise(seed)
    return render(length, lambda t: envelope(t, length) * (0.6 * math.sin(ph(t)) + 0.35 * n(0.9)))


def crackle(seed, length=0.4):
    rnd = random.Random(seed)
    n = noise(seed + 1)

    def v(t):
        burst = 1.0 if rnd.random() < 0.25 else 0.3
        return envelope(t, length, 0.002) * burst * n(0.95)

    return render(length, v)


def whoosh(seed, length=0.45, rise=True):
    n = noise(seed)

    def v(t):
        u = t / length
        shape = math.sin(math.pi * u) ** 2
        smooth = 0.05 + (0.4 * u if rise else 0.4 * (1.0 - u))
        return 0.9 * shape * n(smooth)

    return render(length, v)


def chime(freqs, length=0.5, spread=0.0):
    def v(t):
        s = 0.0
        for i, f in enumerate(freqs):
            start = i * spread
            if t >= start:
                s += math.sin(2.0 * math.pi * f * (t - start)) * envelope(t - start, length - start)
        return 0.45 * s / max(1, len(freqs)) * 2.0

    return render(length, v)


def boom(seed, length=0.8, pitch=70.0):
    n = noise(seed)
    ph = sweep(pitch * 2.0, pitch * 0.6, length)
    return render(length, lambda t: envelope(t, length, 0.004) * (0.7 * math.sin(ph(t)) + 0.4 * n(0.25)))


def hum(length=0.6, f0=110.0, f1=220.0):
    ph = sweep(f0, f1, length)
    return render(length, lambda t: envelope(t, length, 0.05) * 0.5 *
                  (math.sin(ph(t)) + 0.4 * math.sin(2.0 * ph(t)) + 0.2 * math.sin(3.0 * ph(t))))


def clank(seed, length=0.3):
    n = noise(seed)
    return render(length, lambda t: envelope(t, length, 0.001) *
                  (0.4 * math.sin(2 * math.pi * 820 * t) + 0.3 * math.sin(2 * math.pi * 1370 * t) + 0.3 * n(0.7)))


def mix_sounds(*tracks):
    length = max(len(s) for s in tracks)
    return [sum(s[i] for s in tracks if i < len(s)) for i in range(length)]


def write(path, samples):
    peak = max(1e-6, max(abs(s) for s in samples))
    gain = min(1.0, 0.9 / peak)
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


SOUNDS = {
    "bonus_lightning_explode": lambda: mix_sounds(crackle(1, 0.35), zap(2, 0.2, 900.0, 150.0)),
    "bonus_lightning": lambda: mix_sounds(zap(3, 0.5, 2400.0, 300.0), crackle(4, 0.5)),
    "bonus_lightning_start": lambda: zap(5, 0.18, 600.0, 2200.0),
    "bonus_magnet": lambda: hum(0.6, 90.0, 260.0),
    "bonus_magnet_line": lambda: zap(6, 0.12, 1400.0, 900.0),
    "bonus_magnet_end": lambda: boom(7, 0.4, 90.0),
    "bonus_row": lambda: whoosh(8, 0.45, True),
    "bonus_double_swap": lambda: mix_sounds(boom(9, 0.5, 110.0), [0.0] * int(0.12 * RATE) + boom(10, 0.4, 80.0)),
    "bonus_explosion": lambda: mix_sounds(boom(11, 0.9, 55.0), crackle(12, 0.7)),
    "board_butterfly_appear": lambda: chime([880.0, 1108.7, 1318.5], 0.5, 0.06),
    "board_brick_chained": lambda: clank(13, 0.3),
    "board_break_sack": lambda: mix_sounds(whoosh(14, 0.2, False), clank(15, 0.12)),
    "board_match_bricks4": lambda: chime([523.3, 659.3], 0.35, 0.04),
    "board_match_bricks5": lambda: chime([523.3, 659.3, 784.0], 0.4, 0.04),
    "board_match_bricks6": lambda: chime([523.3, 659.3, 784.0, 1046.5], 0.45, 0.04),
    "board_match_bricks7": lambda: chime([523.3, 659.3, 784.0, 1046.5, 1318.5], 0.5, 0.04),
}


def generate(content_dir):
    folder = os.path.join(content_dir, "sounds", "effects")
    os.makedirs(folder, exist_ok=True)
    for name, make in SOUNDS.items():
        write(os.path.join(folder, name + ".wav"), make())
