"""Second-order section design from the Audio EQ Cookbook (R. Bristow-Johnson), in float64.

Kinds use the engine's numbering: 0 low-pass, 1 high-pass, 2 peak, 3 low shelf, 4 high shelf,
5 band-pass (constant 0 dB peak gain). Q is the cookbook's Q for every kind, shelves included.
"""
import math

import numpy as np

KIND_NAMES = ["lowpass", "highpass", "peak", "lowshelf", "highshelf", "bandpass"]


def design(kind, fs, f0, q, gain_db):
    """Returns (b, a), normalised so that a[0] == 1."""
    w0 = 2.0 * math.pi * f0 / fs
    cs, sn = math.cos(w0), math.sin(w0)
    alpha = sn / (2.0 * q)
    A = 10.0 ** (gain_db / 40.0)
    if kind == 0:
        b = [(1 - cs) / 2, 1 - cs, (1 - cs) / 2]
        a = [1 + alpha, -2 * cs, 1 - alpha]
    elif kind == 1:
        b = [(1 + cs) / 2, -(1 + cs), (1 + cs) / 2]
        a = [1 + alpha, -2 * cs, 1 - alpha]
    elif kind == 2:
        b = [1 + alpha * A, -2 * cs, 1 - alpha * A]
        a = [1 + alpha / A, -2 * cs, 1 - alpha / A]
    elif kind == 3:
        r = 2 * math.sqrt(A) * alpha
        b = [A * ((A + 1) - (A - 1) * cs + r), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - r)]
        a = [(A + 1) + (A - 1) * cs + r, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - r]
    elif kind == 4:
        r = 2 * math.sqrt(A) * alpha
        b = [A * ((A + 1) + (A - 1) * cs + r), -2 * A * ((A - 1) + (A + 1) * cs), A * ((A + 1) + (A - 1) * cs - r)]
        a = [(A + 1) - (A - 1) * cs + r, 2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - r]
    elif kind == 5:
        b = [alpha, 0.0, -alpha]
        a = [1 + alpha, -2 * cs, 1 - alpha]
    else:
        raise ValueError(kind)
    b = np.array(b) / a[0]
    a = np.array(a) / a[0]
    return b, a
