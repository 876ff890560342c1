#!/usr/bin/python3
"""A second opinion on the period detector, from aubio.

Writes, into tests/data:
  pitch_voice.wav        vocal-like material: two short phrases spoken by espeak-ng (a low and a
                         high voice), silence trimmed, 0.3 s apart, 16-bit mono at espeak's 22050 Hz, peaks at -6 dBFS;
  pitch_voice_aubio.csv  aubio's pitch track of that file (aubiopitch, YIN, 1024-sample window,
                         hop 256, tolerance 0.2, silence -50 dB): time_s,hz with 0 where aubio
                         hears no pitch.
Needs the Debian packages espeak-ng and aubio-tools. Run from anywhere:
  python3 tools/oracles/pitch_aubio.py
"""
import os
import subprocess
import tempfile

import numpy as np
from scipy.io import wavfile

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
PHRASES = [
    # (pitch 0-99, words per minute, text)
    (25, 140, "Oh, my love, all along the road."),
    (80, 140, "Ooh, la la la, singing in the rain."),
]


def speak(pitch, speed, text, folder):
    path = os.path.join(folder, f"phrase{pitch}.wav")
    subprocess.run(["espeak-ng", "-v", "en-us", "-p", str(pitch), "-s", str(speed), "-w", path, text],
                   check=True)
    rate, x = wavfile.read(path)
    x = x.astype(np.float64) / 32768.0
    # Without espeak's leading and trailing silence.
    loud = np.nonzero(np.abs(x) > 0.003)[0]
    return rate, x[loud[0]:loud[-1] + 1]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        parts = [speak(p, s, t, tmp) for p, s, t in PHRASES]
    rate = parts[0][0]
    gap = np.zeros(int(0.3 * rate))
    voice = np.concatenate([np.concatenate([x, gap]) for _, x in parts])
    voice *= 0.5 / np.max(np.abs(voice))
    wav = os.path.join(DATA, "pitch_voice.wav")
    wavfile.write(wav, rate, np.round(voice * 32767.0).astype(np.int16))

    out = subprocess.run(["aubiopitch", "-i", wav, "-p", "yin", "-B", "1024", "-H", "256", "-l", "0.2",
                          "-s", "-50", "-u", "Hz"], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 2:
            rows.append((float(fields[0]), float(fields[1])))
    with open(os.path.join(DATA, "pitch_voice_aubio.csv"), "w") as f:
        f.write("# aubiopitch -p yin -B 1024 -H 256 -l 0.2 -s -50 on pitch_voice.wav "
                "(tools/oracles/pitch_aubio.py)\n# time_s,hz (0: no pitch)\n")
        for t, hz in rows:
            f.write(f"{t:.6f},{hz:.3f}\n")
    voiced = sum(1 for _, hz in rows if hz > 0)
    print(f"{len(voice) / rate:.2f} s at {rate} Hz; {voiced} of {len(rows)} aubio frames voiced")


if __name__ == "__main__":
    main()
