#!/usr/bin/python3
"""Reference data for drum kits on disk, from public tools alone.

- kit_hashes.txt: SipHash-1-3 with zero keys, as Python's own hash() computes it for bytes when
  PYTHONHASHSEED=0 (this script re-runs itself so), over the byte streams that mic-name hashes and
  kit request keys feed: a name's lower-cased UTF-8 bytes and 0xFF; a request's folder components,
  their length word, the assignments' compact JSON text and 0xFF, the whole rate, the sorted
  lower-cased muted mics and the "no modification time" word. Lines: kind|input|hex hash.
- kit_tone24.wav: a 24-bit stereo tone with noise at 48 kHz made by sox; kit_tone24_ffmpeg.csv:
  ffmpeg's own decode of it to 32-bit floats (left,right per frame).
- kit_pcm_model.csv: a numpy model of the 16-bit block store and its Catmull-Rom read on a signal
  given in the file: rows "x,<frame>,<left>,<right>" of the input, "r,<chan>,<pos>,<value>" of reads.
- kit_overview.csv: numpy's waveform overview of kit_tone24.wav stored at 48 kHz: "min,max" rows.
- kit_manifest.json: a manifest written by Python's json module (indent 2), which a round trip
  through the kit reader and writer must reproduce byte for byte.
Run from anywhere: python3 tools/oracles/kit_golden.py (needs python3-numpy, sox, ffmpeg).
"""
import json
import os
import subprocess
import sys

import numpy as np

if os.environ.get("PYTHONHASHSEED") != "0":
    os.execve(sys.executable, [sys.executable] + sys.argv, dict(os.environ, PYTHONHASHSEED="0"))

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
MASK = (1 << 64) - 1


def siphash13(data: bytes) -> int:
    assert data, "Python hashes empty bytes to 0"
    return hash(data) & MASK


def u64(x):
    return (x & MASK).to_bytes(8, "little")


def rotr(x, n):
    return ((x >> n) | (x << (64 - n))) & MASK


def path_bytes(path):
    out, word, after_sep = b"", 0, path.startswith("/")
    for part in path.lstrip("/").split("/") if path.startswith("/") else path.split("/"):
        if part == "" or (part == "." and after_sep):
            after_sep = True
            continue
        out += part.encode()
        word = rotr(word + len(part.encode()), 2)
        after_sep = True
    return out + u64(word)


def assigns_text(assigns):
    keys = ["note", "file", "mode", "layer", "vel", "mic", "name"]
    full = [{k: a.get(k, "replace" if k == "mode" else None) for k in keys} for a in assigns]
    return json.dumps(full, separators=(",", ":"), ensure_ascii=False)


def key_bytes(spec):
    out = path_bytes(spec["dir"]) + assigns_text(spec["assigns"]).encode() + b"\xff"
    out += u64(int(np.floor(spec["rate"] + 0.5)) if spec["rate"] > 0 else 0)
    muted = sorted(m.lower().encode() for m in spec["muted"])
    out += u64(len(muted)) + b"".join(m + b"\xff" for m in muted)
    return out + u64(0)  # no kit.json there: no modification time


NAMES = ["main", "OH", "Room Far", "Ünter", "kick-in"]
SPECS = [
    {"dir": "/nonexistent/kits/oak", "assigns": [], "muted": [], "rate": 48000.0},
    {"dir": "/nonexistent//kits/./oak/", "assigns": [], "muted": [], "rate": 48000.4},
    {"dir": "/nonexistent/kits/oak", "assigns": [{"note": 36, "file": "/home/a/Kick.wav", "mode": "rr", "layer": 1}],
     "muted": ["Room", "oh"], "rate": 44100.0},
    {"dir": "relative/kit", "assigns": [{"note": 38, "file": "s.wav", "vel": [10, 90], "mic": "main", "name": "S"}],
     "muted": [], "rate": 96000.0},
]


def write_hashes():
    lines = []
    for n in NAMES:
        h = siphash13(n.lower().encode() + b"\xff")
        lines.append(f"name|{n}|{h:016x}")
    for s in SPECS:
        lines.append(f"key|{json.dumps(s, ensure_ascii=False)}|{siphash13(key_bytes(s)):016x}")
    with open(os.path.join(DATA, "kit_hashes.txt"), "w") as f:
        f.write("# kind|input|SipHash-1-3 (zero keys) by Python's hash(); tools/oracles/kit_golden.py\n")
        f.write("\n".join(lines) + "\n")


def encode(channels):
    """The block store: 16-bit steps against each 256-frame block's own peak (32-bit scales, the
    steps rounded from a 64-bit product)."""
    frames = len(channels[0])
    blocks = max(1, -(-frames // 256))
    data, scales = [], []
    for ch in channels:
        ch = np.nan_to_num(np.asarray(ch, dtype=np.float32), nan=0.0)
        d = np.zeros(frames, dtype=np.float32)
        s = np.zeros(blocks, dtype=np.float32)
        for b in range(blocks):
            blk = ch[b * 256:(b + 1) * 256]
            peak = np.float32(np.max(np.abs(blk))) if len(blk) else np.float32(0)
            scale = np.float32(peak / np.float32(32767))
            inv = 1.0 / np.float64(scale) if scale > 0 else 0.0
            q = blk.astype(np.float64) * inv
            q = np.sign(q) * np.floor(np.abs(q) + 0.5)
            d[b * 256:(b + 1) * 256] = np.clip(q, -32767, 32767)
            s[b] = scale
        data.append(d)
        scales.append(s)
    return data, scales


def value(data, scales, c, i):
    if i < 0 or i >= len(data[c]):
        return np.float32(0)
    return np.float32(data[c][i] * scales[c][i // 256])


def read(data, scales, c, pos):
    c = min(c, len(data) - 1)
    i = int(np.floor(pos))
    t = np.float32(pos - i)
    p0, p1, p2, p3 = (value(data, scales, c, i + k) for k in (-1, 0, 1, 2))
    h = np.float32(0.5)
    return p1 + t * (h * (p2 - p0) + t * (p0 - np.float32(2.5) * p1 + np.float32(2) * p2 - h * p3
                                          + t * (np.float32(1.5) * (p1 - p2) + h * (p3 - p0))))


def write_pcm_model():
    rng = np.random.default_rng(7)
    n = 600
    t = np.arange(n)
    left = (0.6 * np.sin(2 * np.pi * t / 37.0) * np.exp(-t / 300.0) + 0.01 * rng.standard_normal(n)).astype(np.float32)
    right = (0.3 * np.sin(2 * np.pi * t / 53.0) + 0.001 * rng.standard_normal(n)).astype(np.float32)
    right[256:512] *= np.float32(0.001)  # a quiet block keeps its own fine steps
    data, scales = encode([left, right])
    rows = [f"x,{i},{repr(float(left[i]))},{repr(float(right[i]))}" for i in range(n)]
    positions = [-3.0, -1.5, -0.25, 0.0, 0.5, 1.0, 17.3, 255.5, 256.0, 300.125, 511.9, 598.5, 599.0, 599.5, 600.5, 601.0, 602.0]
    positions += list(np.round(rng.uniform(0, n, 40), 4))
    for c in (0, 1, 2):
        for p in positions:
            rows.append(f"r,{c},{repr(float(p))},{repr(float(read(data, scales, c, p)))}")
    with open(os.path.join(DATA, "kit_pcm_model.csv"), "w") as f:
        f.write("# numpy model of the block store and its read; tools/oracles/kit_golden.py\n")
        f.write("\n".join(rows) + "\n")


def write_wav_and_ffmpeg():
    wav = os.path.join(DATA, "kit_tone24.wav")
    subprocess.run(["sox", "-R", "-n", "-r", "48000", "-b", "24", "-c", "2", wav, "synth", "0.02", "sine", "440",
                    "sine", "700", "fade", "0", "0.02", "0.015", "vol", "0.8", "dither", "-s"], check=True)
    raw = subprocess.run(["ffmpeg", "-v", "quiet", "-i", wav, "-f", "f32le", "-acodec", "pcm_f32le", "-"],
                         check=True, capture_output=True).stdout
    x = np.frombuffer(raw, dtype="<f4").reshape(-1, 2)
    with open(os.path.join(DATA, "kit_tone24_ffmpeg.csv"), "w") as f:
        f.write("# ffmpeg's decode of kit_tone24.wav: left,right per frame; tools/oracles/kit_golden.py\n")
        for l, r in x:
            f.write(f"{repr(float(l))},{repr(float(r))}\n")
    return x


def write_overview(x):
    data, scales = encode([x[:, 0], x[:, 1]])
    frames, rate = len(x), 48000.0
    seconds = frames / rate
    n = int(min(max(np.trunc(seconds * 1000), 16), 1024))
    mono = [(value(data, scales, 0, j) + value(data, scales, 1, j)) * np.float32(0.5) for j in range(frames)]
    rows = []
    for i in range(n):
        a = int(seconds * i / n * rate)
        b = max(int(seconds * (i + 1) / n * rate), a + 1)
        # Frame j of the overview's rate reads the sample's frame trunc(j / R * its rate).
        seg = [mono[k] if k < frames else 0.0 for k in (int(j / rate * rate) for j in range(a, b))]
        rows.append(f"{repr(float(min(0.0, min(seg))))},{repr(float(max(0.0, max(seg))))}")
    with open(os.path.join(DATA, "kit_overview.csv"), "w") as f:
        f.write("# numpy overview of kit_tone24.wav at 48 kHz: min,max per point; tools/oracles/kit_golden.py\n")
        f.write("\n".join(rows) + "\n")


def write_manifest():
    kit = {
        "format": 1, "id": "oak-kit", "name": "Oak Kit", "category": "Acoustic", "tags": ["wood", "dry"],
        "about": "Brushed oak shells", "license": "CC0", "credit": "", "source": "Room A",
        "mics": ["close", "OH"], "level_db": -3.0,
        "pads": [
            {"note": 36, "name": "Kick", "group": "kick", "choke": None,
             "layers": [{"vel": [1, 63], "rr": [{"files": {"OH": "k/soft_oh.wav", "close": "k/soft.wav"}, "gain_db": -1.5}]},
                        {"vel": [64, 127], "rr": [{"files": {"close": "k/hard.wav"}, "gain_db": 0.0}]}],
             "settings": {"decay": 0.75, "tune_st": -2.0}},
            {"note": 42, "name": "Hat", "group": "hats", "choke": 1, "layers": []},
        ],
        "mix": {"OH": {"level_db": -6.0, "pan": 0.0}},
        "mixes": [{"name": "Tight", "about": "", "pads": {"all": {"decay": 0.5}}, "mics": {}, "bus": {"room": 0.1}}],
    }
    with open(os.path.join(DATA, "kit_manifest.json"), "w") as f:
        f.write(json.dumps(kit, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    write_hashes()
    write_pcm_model()
    write_overview(write_wav_and_ffmpeg())
    write_manifest()
