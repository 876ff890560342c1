#!/usr/bin/env python3
"""Draws the analog synth's flame logo: a 512 x 512 RGBA PNG on a transparent ground, the editor's
vector mark (a dial of two rings, a pointer and seven dots around a flame and its inner drop) with
opaque lines in #FF9C6E inside a glow of #FF6E2A that fades to nothing. Our own artwork, made from
the same geometry as the vector form; standard library only.

Usage: kavra_mark.py OUT.png
"""
import math
import sys

from png_rgba import coverage, over, png

SIZE = 512
LINE = (0xFF, 0x9C, 0x6E)
GLOW = (0xFF, 0x6E, 0x2A)
GLOW_REACH = 22.0   # pixels beyond a line's edge where the glow has faded out
DIAG = 0.7071

OUTER = [((-0.30, 0.00), (-0.40, -0.16), (-0.38, -0.34)),
         ((-0.36, -0.52), (-0.20, -0.62), (-0.16, -0.78)),
         ((-0.04, -0.70), (0.02, -0.62), (0.00, -0.54)),
         ((0.10, -0.66), (0.16, -0.86), (0.06, -1.00)),
         ((0.34, -0.84), (0.42, -0.56), (0.40, -0.36)),
         ((0.38, -0.12), (0.24, 0.00), (0.00, 0.00))]
DROP = [((-0.14, -0.10), (-0.16, -0.24), (-0.10, -0.34)),
        ((-0.05, -0.42), (0.02, -0.46), (0.03, -0.52)),
        ((0.12, -0.42), (0.16, -0.30), (0.13, -0.20)),
        ((0.10, -0.12), (0.06, -0.10), (0.00, -0.10))]


def outline(start, segments):
    pts = [start]
    p0 = start
    for c1, c2, end in segments:
        for i in range(1, 11):
            t = i / 10
            u = 1 - t
            w = (u * u * u, 3 * t * u * u, 3 * t * t * u, t * t * t)
            pts.append(tuple(w[0] * p0[k] + w[1] * c1[k] + w[2] * c2[k] + w[3] * end[k] for k in range(2)))
        p0 = end
    return pts


def circle(c, r, n):
    return [(c[0] + r * math.cos(2 * math.pi * i / n), c[1] + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def shapes():
    """Strokes as (points, closed, width) and dots as (centre, radius), at the picture's size."""
    s = float(SIZE)
    c = (s / 2, s / 2)
    ci = (c[0], c[1] + 0.015 * s)
    n = max(24, min(96, int(s / 2)))
    wa, wb = max(0.008 * s, 0.8), max(0.011 * s, 1.0)
    strokes = [(circle(c, 0.455 * s, n), True, wa), (circle(ci, 0.255 * s, n), True, wb),
               ([(ci[0] - 0.1683 * s * DIAG, ci[1] - 0.1683 * s * DIAG),
                 (ci[0] - 0.24735 * s * DIAG, ci[1] - 0.24735 * s * DIAG)], False, 1.15 * wb)]

    def place(pts):
        return [(c[0] + (0.27 * u + 0.004) * s, c[1] + (0.27 * v + 0.1419) * s) for u, v in pts]

    strokes.append((place(outline((0.0, 0.0), OUTER)), False, wb))
    strokes.append((place(outline((0.0, -0.10), DROP)), False, 0.8 * wb))
    dots = []
    for i, (dx, dy) in enumerate([(-DIAG, DIAG), (-1, 0), (-DIAG, -DIAG), (0, -1), (DIAG, -DIAG), (1, 0),
                                  (DIAG, DIAG)]):
        size = (0.011 if i in (0, 6) else 0.0088) * s
        dots.append(((ci[0] + 0.33 * s * dx, ci[1] + 0.33 * s * dy), max(size, 0.6)))
    return strokes, dots


def edge_distances():
    """For every pixel centre, the distance outside the nearest line's or dot's edge (negative inside)."""
    far = GLOW_REACH + 1
    d = [[far] * SIZE for _ in range(SIZE)]

    def stamp(x0, y0, x1, y1, dist):
        for y in range(max(0, int(y0)), min(SIZE, int(y1) + 1)):
            row = d[y]
            py = y + 0.5
            for x in range(max(0, int(x0)), min(SIZE, int(x1) + 1)):
                v = dist(x + 0.5, py)
                if v < row[x]:
                    row[x] = v

    strokes, dots = shapes()
    for pts, closed, width in strokes:
        half = width / 2
        pairs = list(zip(pts, pts[1:] + pts[:1])) if closed else list(zip(pts, pts[1:]))
        for (ax, ay), (bx, by) in pairs:
            dx, dy = bx - ax, by - ay
            length = dx * dx + dy * dy or 1e-9

            def dist(px, py, ax=ax, ay=ay, dx=dx, dy=dy, length=length):
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
                return math.hypot(px - ax - t * dx, py - ay - t * dy) - half

            reach = far + half
            stamp(min(ax, bx) - reach, min(ay, by) - reach, max(ax, bx) + reach, max(ay, by) + reach, dist)
    for (cx, cy), r in dots:
        reach = far + r
        stamp(cx - reach, cy - reach, cx + reach, cy + reach,
              lambda px, py, cx=cx, cy=cy, r=r: math.hypot(px - cx, py - cy) - r)
    return d


def pixel(distance):
    glow = 0.62 * math.exp(-max(distance, 0.0) / 6.5) if distance < GLOW_REACH else 0.0
    return over([(1.0, GLOW, glow), (coverage(distance, 0.0), LINE, 1.0)])


def main():
    d = edge_distances()
    rows = [[pixel(v) for v in row] for row in d]
    with open(sys.argv[1], "wb") as f:
        f.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
