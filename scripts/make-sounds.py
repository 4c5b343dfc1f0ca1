#!/usr/bin/env python3
"""Writes the library's own feedback sounds, resources/sounds/alert.wav and
tap.wav: short synthesised tones (16-bit mono PCM, 44.1 kHz), made here from
nothing but arithmetic, so they carry no one else's licence."""
import math
import struct
import wave
from pathlib import Path

RATE = 44100


def tone(frequencies, seconds, attack=0.005, decay=8.0, level=0.5):
    samples = []
    for i in range(int(RATE * seconds)):
        t = i / RATE
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        value = sum(math.sin(2 * math.pi * f * t) for f in frequencies) / len(frequencies)
        samples.append(level * envelope * value)
    return samples


def write(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


folder = Path(__file__).resolve().parent.parent / "resources" / "sounds"
folder.mkdir(parents=True, exist_ok=True)
# Two rising notes (E6, then A6) for a new message.
write(folder / "alert.wav", tone([1318.5, 2637.0], 0.12, decay=10) + tone([1760.0, 3520.0], 0.28, decay=9))
# A short soft click for sending.
write(folder / "tap.wav", tone([2200.0, 3300.0], 0.04, attack=0.001, decay=90, level=0.4))
