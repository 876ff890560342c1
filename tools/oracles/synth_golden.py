#!/usr/bin/python3
"""Reference data for the basic synth.

Writes, into tests/data:
  synth_alias.csv    for a few notes, the alias-to-harmonic power ratio (dB) of a naive sawtooth
                     (2p - 1, no band limiting) after a cookbook low-pass at 18 kHz, Q 0.7071,
                     measured with a numpy FFT: 65536 points, Blackman-Harris window, bins within
                     8 of a harmonic (or of DC) count as harmonic, every other bin as alias;
  synth_lowpass.csv  magnitudes (dB) of cookbook low-pass sections (scipy.signal.freqz) at the
                     frequencies of MIDI notes, for a few cutoff and resonance settings.
Run from anywhere: python3 tools/oracles/synth_golden.py
"""
import os
import sys

import numpy as np
from scipy import signal
from scipy.signal.windows import blackmanharris

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookbook  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

RATE = 48000.0
FFT_SIZE = 65536
HARMONIC_HALF_WIDTH = 8  # bins
SKIP = 2048  # frames left out at the start (attack and filter settling)
ALIAS_NOTES = [69, 81, 93, 100]
LOWPASS_CASES = [(6000.0, 0.8), (1000.0, 0.7071), (500.0, 4.0), (2000.0, 8.0), (18000.0, 0.3)]
LOWPASS_NOTES = [45, 57, 64, 69, 72, 76, 81, 88, 93, 100]


def note_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def alias_ratio_db(x, f0):
    window = blackmanharris(FFT_SIZE)
    power = np.abs(np.fft.rfft(x[:FFT_SIZE] * window)) ** 2
    freqs = np.arange(len(power)) * RATE / FFT_SIZE
    harmonic = freqs <= HARMONIC_HALF_WIDTH * RATE / FFT_SIZE
    k = 1
    while k * f0 < RATE / 2:
        harmonic |= np.abs(freqs - k * f0) <= HARMONIC_HALF_WIDTH * RATE / FFT_SIZE
        k += 1
    return 10.0 * np.log10(power[~harmonic].sum() / power[harmonic].sum())


def write_alias():
    b, a = cookbook.design(0, RATE, 18000.0, 0.7071, 0.0)
    with open(os.path.join(DATA, "synth_alias.csv"), "w") as out:
        out.write("# Naive sawtooth after a cookbook low-pass (18 kHz, Q 0.7071) at 48 kHz: alias power\n")
        out.write("# over harmonic power in dB (numpy FFT, 65536 points, Blackman-Harris, +-8 bins\n")
        out.write("# around each harmonic and DC count as harmonic), frames from 2048 on.\n")
        out.write("# note,f0_hz,alias_db\n")
        for note in ALIAS_NOTES:
            f0 = note_hz(note)
            n = SKIP + FFT_SIZE
            # The increment rounded to float32, as an oscillator stores it.
            phase = np.mod(np.arange(n, dtype=np.float64) * np.float32(f0 / RATE), 1.0)
            saw = signal.lfilter(b, a, 2.0 * phase - 1.0)[SKIP:]
            out.write(f"{note},{f0:.6f},{alias_ratio_db(saw, f0):.4f}\n")


def write_lowpass():
    with open(os.path.join(DATA, "synth_lowpass.csv"), "w") as out:
        out.write("# Cookbook low-pass magnitudes at 48 kHz, scipy.signal.freqz in float64.\n")
        out.write("# cutoff_hz,q,note,freq_hz,magnitude_db\n")
        for cutoff, q in LOWPASS_CASES:
            b, a = cookbook.design(0, RATE, cutoff, q, 0.0)
            freqs = [note_hz(n) for n in LOWPASS_NOTES]
            _, h = signal.freqz(b, a, worN=freqs, fs=RATE)
            for n, f, m in zip(LOWPASS_NOTES, freqs, 20.0 * np.log10(np.abs(h))):
                out.write(f"{cutoff:g},{q:g},{n},{f:.6f},{m:.6f}\n")


if __name__ == "__main__":
    write_alias()
    write_lowpass()
