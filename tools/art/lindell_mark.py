#!/usr/bin/env python3
"""Draws the chord instrument's brand mark: a 512 x 512 RGBA PNG on a transparent ground with a
thin ring near the edge and, inside it, a gentle wave through three solid dots, each with two small
hollow circles stacked above it (three stacked chords). Our own artwork; standard library only.

Usage: lindell_mark.py OUT.png
"""
import math
import sys

from png_rgba import coverage, over, render

SIZE = 512
LINE = (0x9A, 0x7B, 0xD8)   # ring, wave and hollow circles, at partial alpha
DOT = (0xBA, 0xA5, 0xE4)    # the three solid dots
DOTS = ((150.0, 0.0), (256.0, 0.0), (362.0, 0.0))



def wave_y(x):
    return 300.0 + 34.0 * math.sin((x - 96.0) / 320.0 * 2.0 * math.pi)


def wave_dist(x, y):
    """Distance to the wave, from samples of the curve near x."""
    if x < 96 or x > 416:
        ends = [(96.0, wave_y(96.0)), (416.0, wave_y(416.0))]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends)
    best = abs(y - wave_y(x))
    for k in range(-24, 25, 2):
        sx = min(416.0, max(96.0, x + k))
        best = min(best, math.hypot(x - sx, y - wave_y(sx)))
    return best


def pixel(x, y):
    cx = cy = SIZE / 2
    r = math.hypot(x - cx, y - cy)
    layers = []  # (coverage, colour, alpha)
    layers.append((coverage(abs(r - 238.0), 5.0), LINE, 0.75))
    layers.append((coverage(wave_dist(x, y), 5.0), LINE, 0.6))
    for dx, _ in DOTS:
        dy = wave_y(dx)
        for k in (1, 2):
            hy = dy - 52.0 * k
            layers.append((coverage(abs(math.hypot(x - dx, y - hy) - 19.0), 4.5), LINE, 0.8))
        layers.append((coverage(math.hypot(x - dx, y - dy), 24.0), DOT, 1.0))
    return over(layers)


def main():
    render(pixel, sys.argv[1], SIZE)


if __name__ == "__main__":
    main()
