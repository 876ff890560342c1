#!/usr/bin/env python3
"""Draws the drum-kit sampler's brand mark: a 256 x 256 RGBA PNG on a transparent ground with a drum
head (a ring and a faint skin), a lightning bolt across it, lit from its upper edge, and three square
sparks, all in amber. Our own artwork; standard library only.

Usage: tonnell_mark.py OUT.png
"""
import math
import sys

from png_rgba import coverage, over, render

SIZE = 256
AMBER = (0xF2, 0xB5, 0x44)
LIGHT = (0xFF, 0xE0, 0x9A)
C = SIZE / 2
R = C - 6
BOLT = [(0.16, -0.78), (-0.3, 0.06), (0.02, 0.06), (-0.16, 0.78), (0.32, -0.12), (0.0, -0.12)]
SPARKS = [(0.46, -0.3, 0.09), (0.58, -0.02, 0.06), (-0.5, 0.3, 0.07)]



def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def segment_dist(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


POLY = [(C + x * R, C + y * R) for x, y in BOLT]


def bolt_coverage(x, y):
    edge = min(segment_dist(x, y, POLY[i], POLY[(i + 1) % len(POLY)]) for i in range(len(POLY)))
    return 1.0 if inside(POLY, x, y) else coverage(edge, 0.0) if edge < 1 else 0.0


def pixel(x, y):
    r = math.hypot(x - C, y - C)
    layers = []  # (coverage, colour, alpha)
    layers.append((coverage(r, R), AMBER, 0.10))                 # the skin
    layers.append((coverage(abs(r - R), 3.0), AMBER, 0.55))      # the rim
    layers.append((coverage(abs(r - R + 12), 1.2), AMBER, 0.25))  # the inner hoop
    b = bolt_coverage(x, y)
    if b > 0:
        shade = max(0.0, min(1.0, (C - y) / R * 0.5 + 0.5))
        colour = tuple(int(a + (l - a) * shade * 0.6) for a, l in zip(AMBER, LIGHT))
        layers.append((b, colour, 1.0))
    for sx, sy, half in SPARKS:
        d = max(abs(x - C - sx * R), abs(y - C - sy * R))
        layers.append((coverage(d, half * R), AMBER, 0.85))
    return over(layers)


def main():
    render(pixel, sys.argv[1], SIZE)


if __name__ == "__main__":
    main()
