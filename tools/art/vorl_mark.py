#!/usr/bin/env python3
"""Draws the multi-sampled player's brand mark: a 512 x 512 RGBA PNG of a round badge with a
V of two strokes over three sample bars. Our own artwork; standard library only.

Usage: vorl_mark.py OUT.png
"""
import math
import sys

from png_rgba import coverage, render

SIZE = 512


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))



def pixel(x, y):
    cx = cy = SIZE / 2
    r = math.hypot(x - cx, y - cy)
    badge = coverage(r, 240.0)
    if badge <= 0:
        return (0, 0, 0, 0)
    # Badge: deep blue-green, lighter toward the top.
    t = y / SIZE
    base = (int(30 + 40 * (1 - t)), int(70 + 70 * (1 - t)), int(90 + 60 * (1 - t)))
    # Ring just inside the edge.
    ring = coverage(abs(r - 222.0), 5.0)
    # The V: two strokes meeting low in the badge.
    v = max(coverage(seg_dist(x, y, 150, 150, 256, 370), 26.0),
            coverage(seg_dist(x, y, 362, 150, 256, 370), 26.0))
    # Three sample bars behind the V's arms.
    bars = 0.0
    for bx, top in ((196, 300), (256, 250), (316, 300)):
        bars = max(bars, coverage(max(abs(x - bx) - 9.0, 0.0) + max(top - y, y - 410, 0.0), 0.5))
    col = list(base)
    for layer, shade in ((bars, (120, 200, 190)), (ring, (235, 200, 120)), (v, (245, 245, 240))):
        col = [c + (s - c) * layer for c, s in zip(col, shade)]
    return (int(col[0] + 0.5), int(col[1] + 0.5), int(col[2] + 0.5), int(255 * badge + 0.5))


def main():
    render(pixel, sys.argv[1], SIZE)


if __name__ == "__main__":
    main()
