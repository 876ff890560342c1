#!/usr/bin/python3
"""Reference data for the wavetable synthesizer's envelopes and LFOs.

Writes tests/data/ulvo_env_lfo.csv: rows of (kind, case, block, value), kind 0 an envelope's
level and kind 1 an LFO's output after each control block of 16 frames at 48 kHz (1/3 ms),
from numpy models of the formulas below:

  envelope curve  shape(t, c) = t for |c| < 0.001, else (1 - e^(-6ct)) / (1 - e^(-6c)); stage times
                  at least 0.01 ms; the attack rises from its start level to 1, time left over at
                  its end carries into hold (when hold exceeds 0.01 ms) or decay; decay falls
                  1 - (1 - sustain) shape(t); release falls start (1 - shape(t)) to 0
  LFO             phase += dt rate / 1000, a wrap steps a 32-bit xorshift state (13, 17, 5) and the
                  next random value u(x) = (x >> 8) / 2^23 - 1 becomes the previous one; the fade
                  is min(clock / fade, 1) above 0.5 ms; shapes sine, triangle, saw, square,
                  sample-and-hold, smooth random (smoothstep between the random values) and steps
                  (with a smoothed last fraction); a restart steps the owner's state once and
                  draws the two random values from it
Run from anywhere: /usr/bin/python3 tools/oracles/ulvo_golden.py
"""
import os

import numpy as np

DT = 16 * 1000.0 / 48000.0
MASK = 0xFFFFFFFF

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "ulvo_env_lfo.csv")

# attack, hold, decay, sustain, release (ms / level), curves, block of the note-off, blocks
ENVELOPES = [
    (10.0, 5.0, 50.0, 0.4, 30.0, 0.7, 0.5, -0.5, 150, 300),
    (0.0, 0.0, 20.0, 0.2, 12.0, 0.0, -1.0, 1.0, 90, 160),
    (40.0, 0.0, 100.0, 0.6, 25.0, -0.8, 0.0, 0.0, 60, 160),
]

# shape, steps, rate (Hz), start phase, fade (ms), smooth, blocks; no rate puts a step edge exactly on
# a block's end, where float32 and float64 phases could fall either side
LFOS = [
    (0, 8, 3.7, 0.25, 0.0, 0.0, 400),
    (1, 8, 5.0, 0.0, 100.0, 0.0, 400),
    (2, 8, 2.0, 0.9, 0.0, 0.0, 300),
    (4, 8, 7.0, 0.0, 0.0, 0.0, 300),
    (5, 8, 11.0, 0.0, 0.0, 0.0, 600),
    (6, 8, 9.0, 0.3, 0.0, 0.0, 600),
    (7, 5, 4.0, 0.0, 0.0, 0.3, 400),
    (7, 8, 4.1, 0.0, 0.0, 0.0, 400),
]
STEP_VALUES = np.array([0.9, -0.4, 0.1, -1.0, 0.6, 0.3, -0.7, 0.2, 0.5, -0.1, 0.8, -0.9, 0.0, 0.4, -0.3, 0.7])


def shape(t, c):
    if abs(c) < 0.001:
        return t
    return (1 - np.exp(-6 * c * t)) / (1 - np.exp(-6 * c))


def envelope(a, h, d, s, r, ac, dc, rc, off, blocks):
    stage, t, level, start = "attack", 0.0, 0.0, 0.0
    out = []
    for b in range(blocks):
        if b == off and stage not in ("idle", "release"):
            stage, t, start = "release", 0.0, level
        carry = DT
        while True:
            if stage == "attack":
                T = max(a, 0.01)
                t += carry / T
                if t < 1:
                    level = start + (1 - start) * shape(t, ac)
                    break
                carry = (t - 1) * T
                level = 1.0
                stage, t = ("hold" if h > 0.01 else "decay"), 0.0
            elif stage == "hold":
                T = max(h, 0.01)
                t += carry / T
                level = 1.0
                if t < 1:
                    break
                carry = (t - 1) * T
                stage, t = "decay", 0.0
            elif stage == "decay":
                T = max(d, 0.01)
                t += carry / T
                if t < 1:
                    level = 1 - (1 - s) * shape(t, dc)
                else:
                    stage, level = "sustain", s
                break
            elif stage == "sustain":
                level = s
                break
            elif stage == "release":
                T = max(r, 0.01)
                t += carry / T
                if t < 1:
                    level = start * (1 - shape(t, rc))
                else:
                    stage, level = "idle", 0.0
                break
            else:
                level = 0.0
                break
        out.append(level)
    return out


def xs(x):
    x ^= (x << 13) & MASK
    x ^= x >> 17
    x ^= (x << 5) & MASK
    return x & MASK


def u(x):
    return (x >> 8) / 8388608.0 - 1.0


def lfo_shape(kind, steps, smooth, prev, nxt, x):
    if kind == 0:
        return np.sin(2 * np.pi * x)
    if kind == 1:
        return 4 * x if x < 0.25 else (2 - 4 * x if x < 0.75 else 4 * x - 4)
    if kind == 2:
        return 2 * x - 1
    if kind == 3:
        return 1 - 2 * x
    if kind == 4:
        return 1.0 if x < 0.5 else -1.0
    if kind == 5:
        return prev
    if kind == 6:
        return prev + x * x * (3 - 2 * x) * (nxt - prev)
    n = min(max(steps, 2), 16)
    x = min(max(x, 0.0), 0.999999)
    p = x * n
    i = int(np.floor(p))
    a, b = STEP_VALUES[i % n], STEP_VALUES[(i + 1) % n]
    if smooth <= 0.001:
        return a
    f = min(max((p - i - (1 - smooth)) / smooth, 0.0), 1.0)
    return a + f * (b - a)


def lfo(kind, steps, rate, start, fade, smooth, blocks):
    owner = xs(0x12345678)
    phase = start - np.floor(start)
    r1 = xs(owner | 1)
    r2 = xs(r1)
    prev, nxt, state, clock = u(r1), u(r2), r2, 0.0
    out = []
    for _ in range(blocks):
        phase += DT * rate / 1000.0
        if phase >= 1:
            state = xs(state)
            phase -= np.floor(phase)
            prev, nxt = nxt, u(state)
        clock += DT
        g = min(clock / fade, 1.0) if fade > 0.5 else 1.0
        out.append(g * lfo_shape(kind, steps, smooth, prev, nxt, phase))
    return out


def main():
    lines = ["# kind (0 envelope, 1 LFO), case, block, value after the block"]
    for c, e in enumerate(ENVELOPES):
        for b, v in enumerate(envelope(*e)):
            lines.append("0,%d,%d,%.9g" % (c, b, v))
    for c, l in enumerate(LFOS):
        for b, v in enumerate(lfo(*l)):
            lines.append("1,%d,%d,%.9g" % (c, b, v))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
