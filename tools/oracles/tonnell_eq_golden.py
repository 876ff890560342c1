#!/usr/bin/python3
"""Reference responses of the drum-kit sampler's EQs: Audio EQ Cookbook sections (cookbook.py) in
series, evaluated in float64 with numpy as freqz does.

tonnell_eq.csv rows: case,freq_hz,magnitude_db. Case "bus": the kit bus EQ with low shelf 90 Hz
(Q 0.7) +6 dB, bell 450 Hz (Q 0.9) -4 dB, bell 3500 Hz (Q 0.8) +5 dB, high shelf 10 kHz (Q 0.7)
+3 dB. Case "pad": a pad EQ with low shelf 150 Hz (Q 0.7) +6 dB, bell 400 Hz (Q 2) -6 dB, bell
3000 Hz (Q 1.5) +4 dB, high shelf 8000 Hz (Q 0.7) -3 dB. Both at 48 kHz.
Run from anywhere: python3 tools/oracles/tonnell_eq_golden.py (needs python3-numpy).
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cookbook import design  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
FS = 48000.0
FREQS = [40, 90, 150, 300, 400, 450, 1000, 2000, 3000, 3500, 6000, 8000, 10000, 15000]
CASES = {
    "bus": [(3, 90, 0.7, 6), (2, 450, 0.9, -4), (2, 3500, 0.8, 5), (4, 10000, 0.7, 3)],
    "pad": [(3, 150, 0.7, 6), (2, 400, 2.0, -6), (2, 3000, 1.5, 4), (4, 8000, 0.7, -3)],
}


def response_db(sections, f):
    z = np.exp(-1j * 2 * np.pi * f / FS)
    h = 1.0
    for kind, f0, q, g in sections:
        b, a = design(kind, FS, f0, q, g)
        h *= (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)
    return 20 * np.log10(abs(h))


def main():
    with open(os.path.join(DATA, "tonnell_eq.csv"), "w") as out:
        out.write("# case,freq_hz,magnitude_db: cookbook sections in series, numpy float64\n")
        for name, sections in CASES.items():
            for f in FREQS:
                out.write("%s,%g,%.6f\n" % (name, f, response_db(sections, f)))


if __name__ == "__main__":
    main()
