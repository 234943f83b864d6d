"""The gameplay screen's sounds and its three music tracks, synthesised (standard library only).

Effects are short tones, chirps and noise bursts with a soft attack and decay, 22050 Hz mono 16-bit; the
music tracks are short looping melodies over a bass line, 11025 Hz mono 8-bit to keep them small. Names
are the library names the screen, the top panel and the board play.
"""

import math
import os
import random
import struct
import wave

RATE = 22050
MUSIC_RATE = 11025


def envelope(i, n, attack=0.01, rate=RATE):
    a = min(1.0, i / max(1.0, attack * rate))
    return a * (1.0 - i / float(n)) ** 1.5


def tone(freq, length, volume=0.5, slide=0.0, harmonics=(1.0, 0.3), noise=0.0, seed=1):
    n = int(length * RATE)
    rng = random.Random(seed)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / float(RATE)
        f = freq * (1.0 + slide * t / length)
        phase += 2 * math.pi * f / RATE
        s = sum(h * math.sin(phase * (k + 1)) for k, h in enumerate(harmonics))
        if noise:
            s = s * (1.0 - noise) + noise * (rng.random() * 2.0 - 1.0)
        out.append(s * volume * envelope(i, n))
    return out


def chord(freqs, length, volume=0.4, step=0.0):
    """Notes started `step` seconds apart and summed."""
    n = int((length + step * len(freqs)) * RATE)
    out = [0.0] * n
    for k, f in enumerate(freqs):
        part = tone(f, length, volume)
        start = int(k * step * RATE)
        for i, s in enumerate(part):
            out[start + i] += s
    return out


def write16(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32000)) for s in samples))


def music(notes, bass, beat, repeats):
    """An 8-bit track: a square-ish lead and a sine bass, each a list of frequencies (0 = rest) per beat."""
    per = int(beat * MUSIC_RATE)
    out = []
    for _ in range(repeats):
        for k, f in enumerate(notes):
            b = bass[k % len(bass)]
            for i in range(per):
                t = i / float(MUSIC_RATE)
                env = min(1.0, i / 200.0) * (1.0 - i / float(per)) ** 0.7
                lead = 0.0
                if f:
                    lead = 0.22 * env * (math.sin(2 * math.pi * f * t) + 0.25 * math.sin(6 * math.pi * f * t))
                low = 0.18 * math.sin(2 * math.pi * b * t) if b else 0.0
                out.append(lead + low)
    return out


def write8(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(MUSIC_RATE)
        w.writeframes(bytes(int(128 + max(-1.0, min(1.0, s)) * 120) for s in samples))


NOTE = {n: 440.0 * 2 ** ((i - 9) / 12.0) for i, n in enumerate(
    ["C4", "C#4", "D4", "D#4", "E4", "F4", "F#4", "G4", "G#4", "A4", "A#4", "B4"])}


def note(name, octave_up=0):
    return NOTE[name] * (2 ** octave_up)


def generate(content_dir):
    out = os.path.join(content_dir, "screens", "gameplay", "sounds")
    os.makedirs(out, exist_ok=True)
    effects = {
        "select": tone(880, 0.08, 0.35),
        "wrong": tone(220, 0.22, 0.45, slide=-0.3, harmonics=(1.0, 0.5, 0.3)),
        "landed": tone(160, 0.06, 0.25, noise=0.5, seed=2),
        "bonus_take": tone(520, 0.12, 0.4, slide=0.6),
        "bonus_put": tone(620, 0.12, 0.4, slide=-0.5),
        "bonus_bought": chord([note("C4", 1), note("E4", 1), note("G4", 1)], 0.15, 0.3, 0.06),
        "fly_brick": tone(700, 0.12, 0.25, slide=0.8),
        "butterfly_fly": tone(1200, 0.18, 0.2, slide=0.4, harmonics=(1.0, 0.1)),
        "task_done": chord([note("G4"), note("C4", 1), note("E4", 1)], 0.2, 0.35, 0.07),
        "task_counter": tone(1320, 0.05, 0.25),
        "timer_warning": tone(990, 0.25, 0.35, harmonics=(1.0, 0.6)),
        "level_coin": chord([note("E4", 1), note("B4", 1)], 0.18, 0.3, 0.05),
        "skull_bad": tone(180, 0.35, 0.45, slide=-0.5, harmonics=(1.0, 0.6, 0.4)),
        "skull_good": tone(440, 0.3, 0.4, slide=0.8),
        "coins_start": chord([note("C4", 1), note("G4", 1)], 0.12, 0.3, 0.04),
        "coins_update": tone(1760, 0.05, 0.2),
        "fly_gold": tone(1050, 0.15, 0.25, slide=0.3),
        "counter_fluid": tone(660, 0.1, 0.3, slide=0.2),
        "test": tone(440, 0.2, 0.4),
    }
    for name, samples in effects.items():
        write16(os.path.join(out, name + ".wav"), samples)
    beat = 0.25
    write8(os.path.join(out, "gameplay1.wav"),
           music([note(n) if n else 0 for n in ["C4", "E4", "G4", "E4", "F4", "A4", "G4", None]],
                 [note("C4") / 4, note("F4") / 4], beat, 3))
    write8(os.path.join(out, "gameplay2.wav"),
           music([note(n) if n else 0 for n in ["A4", "G4", "E4", "D4", "E4", "G4", "A4", None]],
                 [note("A4") / 4, note("D4") / 4], beat, 3))
    write8(os.path.join(out, "ambient.wav"),
           music([note(n) if n else 0 for n in ["E4", None, "B4", None, "G4", None, "D4", None]],
                 [note("E4") / 4], beat * 1.5, 2))
