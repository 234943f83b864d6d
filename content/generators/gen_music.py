"""The music tracks of the main menu ("MENU") and the town ("TOWN"), synthesised (standard library only).

Each track is a looping chord progression: a soft pad, a plucked bass on the beats and an arpeggiated lead
whose notes ring out before the bar ends, so the last bar joins the first without a click. Written as
16-bit mono WAV at 22050 Hz below content/music/, where content/music/music.xml names them; the sound
layer streams WAV as it streams Ogg. The same notes give the same file on every run (no noise).
"""

import math
import os
import struct
import wave

RATE = 22050

# Semitones above A4 (440 Hz).
NOTES = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0, "A#": 1,
         "B": 2}


def freq(name, octave):
    return 440.0 * 2.0 ** ((NOTES[name] + 12 * (octave - 4)) / 12.0)


def chord_freqs(root, quality, octave):
    """A triad (major "M" or minor "m") on `root` with a seventh for colour."""
    base = NOTES[root] + 12 * (octave - 4)
    third = 4 if quality == "M" else 3
    return [440.0 * 2.0 ** ((base + step) / 12.0) for step in (0, third, 7, 11 if quality == "M" else 10)]


def add_note(out, start, length, f, volume, attack, decay, bright=0.25):
    """A sine with a touch of its octave, shaped by a linear attack and an exponential decay that reaches
    silence at `length`."""
    first = int(start * RATE)
    count = int(length * RATE)
    step = 2.0 * math.pi * f / RATE
    for i in range(count):
        k = first + i
        if k >= len(out):
            break
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / decay) * (1.0 - i / count)
        out[k] += volume * env * (math.sin(step * i) + bright * math.sin(2.0 * step * i))


def track(progression, beat, lead_pattern, octave_lead=5):
    """`progression`: one (root, quality) per bar of four beats; the lead plays `lead_pattern` (indices into
    the bar's chord, -1 for a rest) on eighth notes."""
    bar = 4 * beat
    bars = progression
    out = [0.0] * int(len(bars) * bar * RATE)
    for b, (root, quality) in enumerate(bars):
        start = b * bar
        pad = chord_freqs(root, quality, 4)
        for f in pad[:3]:
            add_note(out, start, bar, f, 0.07, 0.25, bar * 0.9, bright=0.1)
        bass = freq(root, 2)
        for k in range(4):
            add_note(out, start + k * beat, beat * 0.95, bass if k % 2 == 0 else bass * 1.5, 0.22, 0.01, beat * 0.5)
        lead = chord_freqs(root, quality, octave_lead)
        for k, index in enumerate(lead_pattern):
            if index >= 0:
                add_note(out, start + k * beat / 2, beat * 0.9, lead[index], 0.11, 0.005, beat * 0.35, bright=0.4)
    return out


def write(path, samples):
    peak = max(1e-6, max(abs(s) for s in samples))
    gain = 0.85 / peak
    frames = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


TRACKS = {
    # Bright and easy, in C at 100 beats a minute: I - vi - IV - V, then I - iii - IV - V.
    "menu": lambda: track([("C", "M"), ("A", "m"), ("F", "M"), ("G", "M"), ("C", "M"), ("E", "m"), ("F", "M"),
                           ("G", "M")], 0.6, [0, 1, 2, 1, 3, 2, 1, -1]),
    # Calm and warm for building, in F and slower, with a sparser lead: I - iii - IV - I, then vi - IV - V - I.
    "town": lambda: track([("F", "M"), ("A", "m"), ("A#", "M"), ("F", "M"), ("D", "m"), ("A#", "M"), ("C", "M"),
                           ("F", "M")], 0.7, [0, -1, 2, 1, -1, 2, 3, -1]),
}


def generate(content_dir):
    folder = os.path.join(content_dir, "music")
    os.makedirs(folder, exist_ok=True)
    for name, make in TRACKS.items():
        write(os.path.join(folder, name + ".wav"), make())
