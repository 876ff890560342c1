#!/usr/bin/python3
"""Reference data for the classic dynamics processors (FET, opto and bus compressors, clipper).

Writes, into tests/data:
  classic_knee.csv    static gain reduction of the quadratic soft-knee gain computer (Giannoulis,
                      Massberg and Reiss 2012, eq. 4, as in dynamics_golden.py) for the curves
                      the three compressors use: the FET's fixed -10 dBFS threshold with its four
                      ratio/knee pairs, the opto's compress and limit curves, the bus compressor's
                      3 dB knee at its three ratios;
  clipper_linear.csv  the clipper's linear path at the base rate: the 129-tap Kaiser-windowed sinc
                      (scipy.signal.firwin, beta 7.9, cut at the base rate's Nyquist frequency)
                      as a 4x interpolator and decimator (scipy.signal.lfilter), then the
                      limiter's 16-frame look-ahead; the response to a unit impulse.
Run from anywhere: python3 tools/oracles/classic_golden.py
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dynamics_golden import DATA, static_reduction_db  # noqa: E402

# (curve name, threshold dB, ratio, knee dB); levels are what the detector hears.
CURVES = [
    ("fet", -10.0, 4.0, 6.0),
    ("fet", -10.0, 8.0, 4.0),
    ("fet", -10.0, 12.0, 3.0),
    ("fet", -10.0, 20.0, 2.0),
    # the opto's slopes are 0.667 (compress) and 0.917 (limit): ratio 1 / (1 - slope)
    ("opto", -14.8, 1.0 / (1.0 - 0.667), 12.0),
    ("opto", -14.8, 1.0 / (1.0 - 0.917), 5.0),
    ("buscomp", -10.0, 2.0, 3.0),
    ("buscomp", -20.0, 4.0, 3.0),
    ("buscomp", -30.0, 10.0, 3.0),
]
LEVELS = np.arange(-40.0, 0.5, 2.5)


def write_knee():
    with open(os.path.join(DATA, "classic_knee.csv"), "w") as out:
        out.write("# Quadratic soft-knee gain computer (Giannoulis, Massberg, Reiss 2012, eq. 4).\n")
        out.write("# curve (0 fet, 1 opto, 2 buscomp),threshold_db,ratio,knee_db,level_db,reduction_db\n")
        names = {"fet": 0, "opto": 1, "buscomp": 2}
        for name, t, r, w in CURVES:
            for x in LEVELS:
                out.write(f"{names[name]},{t:g},{r:.9g},{w:g},{x:g},{static_reduction_db(x, t, r, w):.6f}\n")


IMPULSE_FRAMES = 112
LOOK_AHEAD = 16


def write_clipper_linear():
    h = signal.firwin(129, 0.25, window=("kaiser", 7.9))  # cut at 1/4 of the 4x Nyquist frequency
    h = h / h.sum()
    x = np.zeros(IMPULSE_FRAMES)
    x[0] = 1.0
    up = np.zeros(4 * IMPULSE_FRAMES)
    up[::4] = x
    over = signal.lfilter(4.0 * h, 1.0, up)
    dec = signal.lfilter(h, 1.0, over)[::4]
    y = np.concatenate([np.zeros(LOOK_AHEAD), dec])[:IMPULSE_FRAMES]
    with open(os.path.join(DATA, "clipper_linear.csv"), "w") as out:
        out.write("# Impulse response of the clipper's linear path at the base rate: 4x interpolation and\n")
        out.write("# decimation with firwin(129, 0.25, kaiser 7.9), then a 16-frame delay. frame,value\n")
        for i, v in enumerate(y):
            out.write(f"{i},{v:.9g}\n")


if __name__ == "__main__":
    write_knee()
    write_clipper_linear()
