#!/usr/bin/python3
"""Reference points of the wavetable synthesizer panel's filter curve, from scipy.

Writes tests/data/ulvo_filter_curve.csv: rows of (cutoff, resonance, point, frequency, dB) for
the 12 dB low-pass at the curve's 121 frequencies f = 20 * 1000^(i / 120), at 48 kHz, from the
independent analog-prototype model of ulvo_filter_golden.py (scipy.signal.bilinear + freqz).
Run from anywhere: /usr/bin/python3 tools/oracles/ulvo_curve_golden.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ulvo_filter_golden import response  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "ulvo_filter_curve.csv")
CASES = [(250.0, 0.3), (1000.0, 0.0), (6000.0, 0.8)]


def main():
    freqs = [20.0 * 1000.0 ** (i / 120.0) for i in range(121)]
    rows = []
    for fc, r in CASES:
        for i, (f, db) in enumerate(zip(freqs, response("lp12", fc, r, freqs))):
            rows.append(f"{fc:.1f},{r:.2f},{i},{f:.6f},{db:.6f}")
    with open(OUT, "w") as out:
        out.write("# cutoff,resonance,point,frequency,dB of lp12 at 48 kHz (scipy bilinear + freqz); "
                  "tools/oracles/ulvo_curve_golden.py\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
