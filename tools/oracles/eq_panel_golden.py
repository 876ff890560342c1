#!/usr/bin/python3
"""Reference sum curve for the EQ editor's graph.

Six bands at 48 kHz: a bell, a low shelf on the left channel, a high shelf, a 12 dB/oct low cut, a
96 dB/oct high cut and a notch. Each band's magnitude comes from eq_golden.py's designs (analog
prototypes, bilinear transform with prewarp, scipy.signal.freqz_zpk); the curve drawn for the left
channel and the mid is the sum in dB of the stereo bands and the left band.

The editor's graph in a 1040 x 618 point panel spans 1016 points, so it is sampled in 508 columns;
column i sits at 16 * (24000 / 16) ** (i / 508) Hz. Every tenth column is written.

Writes tests/data/eq_panel_sum.csv: column,freq_hz,sum_db
Run from anywhere: python3 tools/oracles/eq_panel_golden.py
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import eq_golden  # noqa: E402

FS = 48000.0
COLUMNS = 508
# type, freq_hz, q, gain_db, slope, left only
BANDS = [
    (0, 1000.0, 1.4, 6.0, 12.0, False),
    (1, 120.0, 0.7071067811865476, -4.0, 12.0, True),
    (2, 8000.0, 0.7071067811865476, 3.0, 12.0, False),
    (3, 40.0, 0.7071067811865476, 0.0, 12.0, False),
    (4, 15000.0, 0.7071067811865476, 0.0, 96.0, False),
    (5, 3000.0, 4.0, 0.0, 12.0, False),
]


def main():
    cols = np.arange(0, COLUMNS + 1, 10)
    freqs = 16.0 * (24000.0 / 16.0) ** (cols / COLUMNS)
    # The editor reads frequencies above 0.4999 fs as that limit.
    evals = np.minimum(freqs, 0.4999 * FS)
    total = np.zeros(len(cols))
    for kind, freq, q, gain, slope, _left in BANDS:
        zpk = eq_golden.digital_zpk(kind, FS, freq, q, gain, slope)
        total += eq_golden.magnitude_db(zpk, FS, evals)
    path = os.path.join(eq_golden.DATA, "eq_panel_sum.csv")
    with open(path, "w") as out:
        out.write("# EQ editor sum curve (stereo and left bands), scipy freqz_zpk of the band designs.\n")
        out.write("# column,freq_hz,sum_db\n")
        for c, f, v in zip(cols, freqs, total):
            out.write(f"{c},{f:.6f},{v:.6f}\n")


if __name__ == "__main__":
    main()
