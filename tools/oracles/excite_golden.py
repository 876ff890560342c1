#!/usr/bin/python3
"""Reference data for the active level measure of the amp-capture engine's calibration.

Writes tests/data/infer/active_level.csv: for formula signals (computed in float64, stored as
float32 as the test makes them) the active level numpy measures (1024-sample blocks, the block
at position count // 20 of the powers sorted loudest first as reference, blocks more than 30 dB
below it left out) and the gain that brings the signal to -24 dB.
Run from anywhere: python3 tools/oracles/excite_golden.py
"""
import os

import numpy as np

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "infer")
RATE = 48000.0


def signal(case):
    if case == 0:  # one loud second, nine silent
        i = np.arange(int(10 * RATE))
        return np.where(i < RATE, 0.5 * np.sin(2 * np.pi * 440.0 * i / RATE), 0.0)
    if case == 1:  # a decaying tone: the gate drops its quiet tail
        i = np.arange(int(5 * RATE))
        return np.exp(-1.6 * i / RATE) * np.sin(2 * np.pi * 220.0 * i / RATE)
    if case == 2:  # a full-scale square, not a whole number of blocks
        i = np.arange(3000)
        return np.where((i // 50) % 2 == 0, 1.0, -1.0)
    # steps of 7 dB every 4096 samples, twelve steps (none on the 30 dB gate)
    i = np.arange(12 * 4096)
    return 10.0 ** (-7.0 * (i // 4096) / 20.0) * np.sin(2 * np.pi * 1000.0 * i / RATE)


def active_db(x):
    x = x.astype(np.float64)
    powers = np.array([np.mean(x[k:k + 1024] ** 2) for k in range(0, len(x), 1024)])
    ref = np.sort(powers)[::-1][len(powers) // 20]
    kept = powers[powers > 0.001 * ref]
    return 10.0 * np.log10(max(kept.mean(), 1e-20)) if len(kept) else -200.0


def main():
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "active_level.csv"), "w") as o:
        o.write("# case,active level dB (numpy),gain to -24 dB\n")
        for case in range(4):
            db = active_db(signal(case).astype(np.float32))
            o.write(f"{case},{db:.9g},{10.0 ** ((-24.0 - db) / 20.0):.9g}\n")


if __name__ == "__main__":
    main()
