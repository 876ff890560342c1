#!/usr/bin/env python3
"""Draws the wavetable synthesizer's logo mark: a 512 x 512 RGBA PNG of a dark sea disc with a
crescent moon over three rolling waves in the panel's teal. Our own artwork; standard library only.

Usage: ulvo_mark.py OUT.png
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_rgba import coverage, render  # noqa: E402

SIZE = 512
R = 250.0
TEAL = (0x38, 0xE2, 0xC4)
PALE = (0xD6, 0xE6, 0xFF)


def wave_dist(x, y, k):
    """Vertical distance from wave k (0 front, 2 back), inside its chord of the disc."""
    c = SIZE / 2
    yk = c + R * (0.02, 0.24, 0.46)[k]
    h = math.sqrt(max(R * R - (yk - c) ** 2, 0.0)) - 24
    if abs(x - c) > h:
        return 1e9
    t = (x - (c - h)) / (2 * h)
    return abs(y - (yk + 0.07 * R * math.sin(-math.pi * (2.6 * t + 0.7 * k))))


def pixel(x, y):
    c = SIZE / 2
    r = math.hypot(x - c, y - c)
    disc = coverage(r, R)
    if disc <= 0:
        return (0, 0, 0, 0)
    t = y / SIZE
    col = [9 + 6 * (1 - t), 26 + 14 * (1 - t), 33 + 16 * (1 - t)]
    layers = [(coverage(abs(r - (R - 6)), 3.0), TEAL)]
    mx, my = c + 0.3 * R, c - 0.34 * R
    moon = coverage(math.hypot(x - mx, y - my), 0.17 * R)
    shade = coverage(math.hypot(x - (mx - 0.07 * R), y - (my - 0.03 * R)), 0.15 * R)
    layers.append((moon * (1 - shade), PALE))
    for k, (width, fade) in enumerate(((9.0, 1.0), (7.0, 0.72), (6.0, 0.44))):
        layers.append((coverage(wave_dist(x, y, k), width) * fade, TEAL))
    for amount, shade_col in layers:
        col = [v + (s - v) * amount for v, s in zip(col, shade_col)]
    return (int(col[0] + 0.5), int(col[1] + 0.5), int(col[2] + 0.5), int(255 * disc + 0.5))


def main():
    render(pixel, sys.argv[1], SIZE)


if __name__ == "__main__":
    main()
