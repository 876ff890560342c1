#!/usr/bin/python3
"""Expected gains of the windowed-sinc sample-rate converter, from its design alone.

The design: a 128-tap sinc kernel cut off at 0.95 of the lower Nyquist frequency, under a squared
Blackman-Harris window, tabulated at 128 sub-sample positions and linearly interpolated between
them. Its continuous kernel is therefore the piecewise-linear interpolation of the windowed sinc
sampled every 1/128 input sample; a tone of f cycles per input sample comes out scaled by that
kernel's Fourier transform at f, and its image at (1 - f) input cycles per sample scaled by the
transform there (Poisson summation).

Writes tests/data/resampler_response.csv, rows of:
  from_hz, to_hz, tone_hz, measure_hz, gain_db
where a sine of tone_hz at from_hz, resampled to to_hz, should show a component at measure_hz (an
output frequency) of gain_db relative to the input's amplitude: measure_hz == tone_hz for the tone
itself, else the image or alias that the filter must suppress.
Run from anywhere: python3 tools/oracles/resampler_golden.py (needs python3-numpy).
"""
import os

import numpy as np

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
TAPS, PHASES, CUTOFF = 128, 128, 0.95


def blackman_harris(x):
    t = 2 * np.pi * x
    return 0.35875 - 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) - 0.01168 * np.cos(3 * t)


def gain_db(f, ratio):
    """Gain of the converter at f cycles per input sample."""
    fc = CUTOFF * min(1.0, ratio)
    tau = np.arange(-TAPS * PHASES // 2, TAPS * PHASES // 2 + 1) / PHASES
    h = fc * np.sinc(fc * tau) * blackman_harris((tau + TAPS / 2) / TAPS) ** 2
    h /= h.sum() / PHASES  # unit gain at DC
    # Transform of the sampled kernel, times the transform of the linear interpolation's triangle.
    spectrum = np.sum(h * np.exp(-2j * np.pi * f * tau)) / PHASES
    spectrum *= np.sinc(f / PHASES) ** 2
    return 20 * np.log10(max(abs(spectrum), 1e-300))


def rows():
    out = []
    # Upsampling 44.1 -> 48 kHz: the tones themselves, then images at 44100 - f above 22.05 kHz.
    for tone in [100, 1000, 5000, 10000, 15000, 18000, 19000, 19500, 20000, 20500, 21000, 21500]:
        out.append((44100, 48000, tone, tone, gain_db(tone / 44100, 48000 / 44100)))
    for tone in [19000, 20500, 21000, 21500]:
        image = 44100 - tone
        seen = image if image <= 24000 else 48000 - image  # folded into the output's band
        out.append((44100, 48000, tone, seen, gain_db(image / 44100, 48000 / 44100)))
    # Downsampling 48 -> 44.1 kHz: tones below the new Nyquist frequency, and tones above it whose
    # aliases (44100 - f) must be suppressed.
    for tone in [1000, 10000, 18000, 19000, 19500, 20000, 20500, 21000, 21500]:
        out.append((48000, 44100, tone, tone, gain_db(tone / 48000, 44100 / 48000)))
    for tone in [22500, 23000, 23500]:
        out.append((48000, 44100, tone, 44100 - tone, gain_db(tone / 48000, 44100 / 48000)))
    return out


def main():
    path = os.path.join(DATA, "resampler_response.csv")
    with open(path, "w") as f:
        f.write("# from_hz, to_hz, tone_hz, measure_hz, gain_db (tools/oracles/resampler_golden.py)\n")
        for r in rows():
            f.write("%d,%d,%d,%d,%.6f\n" % r)
    print("wrote", path)


if __name__ == "__main__":
    main()
