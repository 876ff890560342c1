#!/usr/bin/python3
"""Reference data for the learned-network runtime and the network-rate bridge.

Writes, into tests/data/infer:
  bridge.csv   for a 48 kHz network at several host rates: the half-widths and the latency C
               from the kernel rules, and the bridge's response to an impulse at host sample 0
               with an identity network (a float64 re-simulation of the polyphase stages over
               float32 tables, the window from scipy's Bessel I0);
  pluck_hp15.wav  the first 0.5 s of tests/data/tovrin_pluck.wav through the capture rig's
               filters before its network at default knobs, the tight high-pass at 15 Hz (Q 0.707)
               and the push peak at 0 dB, each designed with the cookbook formulas and run in
               transposed direct form II in 32-bit floats, step by step as the rig's sections are
               (the tone stack after the network is checked to pass its input unchanged): a
               capture played by the rig with its cabinet off is this through the capture's
               network, times the rig's level;
  nets.json    two seeded learned networks (a tcn with two inputs and a solo gru), their weights,
               a random input and the runtime's outputs computed here with numpy in float32,
               layer by layer: warm-up on silence, its last output subtracted.
Run from anywhere: python3 tools/oracles/infer_golden.py
"""
import json
import math
import os
import sys

import numpy as np
from scipy import signal, special
from scipy.io import wavfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookbook  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "infer")
F32 = np.float32


def half_width(ratio):
    return int(math.ceil(16.0 * max(ratio, 1.0)))


def kernel(ratio):
    g = max(ratio, 1.0)
    h = half_width(ratio)
    rows = np.zeros((257, 2 * h))
    for i in range(257):
        o = np.arange(2 * h) - h + 1 - i / 256.0
        t = o / h
        w = np.where(np.abs(t) < 1, special.i0(9.0 * np.sqrt(np.clip(1 - t * t, 0, None))) / special.i0(9.0), 0.0)
        u = o / g
        rows[i] = w * np.sinc(u) / g
        rows[i] /= rows[i].sum()
    return h, rows.astype(F32)


class Stage:
    def __init__(self, fin, fout, offset):
        self.h, self.table = kernel(fin / fout)
        self.step = fin / fout
        self.offset = offset
        self.inputs = []
        self.produced = 0

    def ready(self):
        j = math.floor(self.produced * self.step - self.offset)
        return j + self.h < len(self.inputs)

    def next(self):
        p = self.produced * self.step - self.offset
        j = math.floor(p)
        f = p - j
        i = min(int(256.0 * f), 255)
        t = F32(256.0 * f - i)
        coef = (self.table[i] + t * (self.table[i + 1] - self.table[i])).astype(np.float64)
        y = 0.0
        for n in range(2 * self.h):
            at = j - self.h + 1 + n
            if at >= 0:
                y += coef[n] * self.inputs[at]
        self.produced += 1
        return y


def latency(f, n):
    h_in, h_out = half_width(f / n), half_width(n / f)
    return h_in, h_out, int(math.ceil((h_out + 1) * f / n + h_in))


def bridge_impulse(f, n, length):
    h_in, _, c = latency(f, n)
    st_in, st_out = Stage(f, n, h_in), Stage(n, f, (c - h_in) * n / f)
    out = []
    for k in range(length):
        st_in.inputs.append(1.0 if k == 0 else 0.0)
        while st_in.ready():
            st_out.inputs.append(st_in.next())
        out.append(st_out.next() if st_out.ready() else 0.0)
    return out


def write_bridge():
    with open(os.path.join(DATA, "bridge.csv"), "w") as o:
        o.write("# 48 kHz network bridges, re-simulated from the kernel and stage rules\n")
        o.write("# rate,h_in,h_out,latency,impulse response at host samples 0..(2C)\n")
        for f in (44100.0, 88200.0, 96000.0, 192000.0, 32000.0, 48000.6):
            h_in, h_out, c = latency(f, 48000.0)
            imp = bridge_impulse(f, 48000.0, 2 * c + 1) if f in (44100.0, 96000.0, 32000.0) else []
            o.write(",".join([repr(f), str(h_in), str(h_out), str(c)] + [f"{v:.9g}" for v in imp]) + "\n")


def tanh_p(x):
    x = np.clip(F32(x), F32(-4.97), F32(4.97)).astype(F32)
    b = x * x
    return (x * (b * (b * (b + F32(378)) + F32(17325)) + F32(135135))
            / (b * (b * (F32(28) * b + F32(3150)) + F32(62370)) + F32(135135))).astype(F32)


def sigma(v):
    return (F32(0.5) * tanh_p(F32(0.5) * v) + F32(0.5)).astype(F32)


def run_tcn(w, inputs, width, kernel_size, dil, gains, x):
    wi, pos = w[: width * inputs].reshape(width, inputs), width * inputs
    bi = w[pos: pos + width]
    pos += width
    layers = []
    for d in dil:
        conv = w[pos: pos + width * width * kernel_size].reshape(width, width, kernel_size)
        pos += width * width * kernel_size
        layers.append((d, conv, w[pos: pos + width]))
        pos += width
    heads = w[pos: pos + len(dil) * width].reshape(len(dil), width)
    out_bias = w[pos + len(dil) * width]
    hist = [[] for _ in dil]

    def step(vals):
        h = (bi + wi @ (np.asarray(vals, F32) * gains)).astype(F32)
        y = out_bias
        for li, (d, conv, bias) in enumerate(layers):
            hist[li].append(h.copy())
            s = bias.copy()
            for n in range(kernel_size):
                back = (kernel_size - 1 - n) * d
                frame = hist[li][-1 - back] if back < len(hist[li]) else np.zeros(width, F32)
                s = (s + conv[:, :, n] @ frame).astype(F32)
            z = tanh_p(s)
            y = F32(y + F32(heads[li] @ z))
            h = (h + z).astype(F32)
        return y

    warm = 1 + (kernel_size - 1) * sum(dil) + 1
    off = F32(0)
    for _ in range(warm):
        off = step([0.0] * inputs)
    return [float(step(v) - off) for v in x]


def run_gru(w, inputs, width, gains, x):
    W, I = width, inputs
    wih = w[: 3 * W * I].reshape(3 * W, I)
    p = 3 * W * I
    whh = w[p: p + 3 * W * W].reshape(3 * W, W)
    p += 3 * W * W
    b = w[p: p + 3 * W]
    p += 3 * W
    bhn = w[p: p + W]
    head = w[p + W: p + 2 * W]
    ob = w[p + 2 * W]
    h = np.zeros(W, F32)

    def step(vals):
        nonlocal h
        xv = np.asarray(vals, F32) * gains
        gi = (wih @ xv).astype(F32)
        gh = (whh @ h).astype(F32)
        r = sigma(b[:W] + gi[:W] + gh[:W])
        u = sigma(b[W:2 * W] + gi[W:2 * W] + gh[W:2 * W])
        n = tanh_p(b[2 * W:] + gi[2 * W:] + r * (bhn + gh[2 * W:]))
        nh = ((F32(1) - u) * n + u * h).astype(F32)
        nh[np.abs(nh) < 1e-18] = 0
        h = nh
        return F32(ob + F32(head @ nh))

    off = F32(0)
    for _ in range(4096):
        off = step([0.0] * inputs)
    return [float(step(v) - off) for v in x]


def write_nets():
    rng = np.random.default_rng(52)
    nets = []
    tcn = {"kind": "tcn", "inputs": 2, "width": 4, "kernel": 3, "dilations": [1, 2, 4]}
    count = 4 * (2 + 3 * (4 * 3 + 2) + 1) + 1
    w = rng.uniform(-0.6, 0.6, count).astype(F32)
    gains = np.array([1.5, 0.75], F32)
    x = rng.uniform(-0.8, 0.8, (300, 2)).astype(F32)
    nets.append({"arch": tcn, "in_gain": gains.tolist(), "solo": False, "weights": w.tolist(),
                 "input": x.tolist(), "output": run_tcn(w, 2, 4, 3, [1, 2, 4], gains, x)})
    gru = {"kind": "gru", "inputs": 1, "width": 6, "kernel": 0, "dilations": []}
    count = 6 * (3 + 18 + 5) + 1
    w = rng.uniform(-0.7, 0.7, count).astype(F32)
    gains = np.array([2.0], F32)
    x = rng.uniform(-0.8, 0.8, (300, 1)).astype(F32)
    nets.append({"arch": gru, "in_gain": gains.tolist(), "solo": True, "weights": w.tolist(),
                 "input": x.tolist(), "output": run_gru(w, 1, 6, gains, x)})
    with open(os.path.join(DATA, "nets.json"), "w") as o:
        json.dump(nets, o)


def design_f32(kind, rate, f0, q, gain_db):
    """One section as the engine's 32-bit `Biquad::set` designs it: the cookbook formulas (kinds 1
    high-pass, 2 peak, 3 low shelf, 4 high shelf) in float32, divided by a0."""
    w0 = F32(6.2831855) * F32(f0) / F32(rate)
    cs, sn = np.cos(w0, dtype=F32), np.sin(w0, dtype=F32)
    alpha = sn / (F32(2.0) * F32(q))
    A = F32(10.0) ** (F32(gain_db) / F32(40.0))
    one, two = F32(1.0), F32(2.0)
    if kind == 1:
        b = [(one + cs) / two, -(one + cs), (one + cs) / two]
        a = [one + alpha, -two * cs, one - alpha]
    elif kind == 2:
        b = [one + alpha * A, -two * cs, one - alpha * A]
        a = [one + alpha / A, -two * cs, one - alpha / A]
    else:
        r = two * np.sqrt(A, dtype=F32) * alpha
        s = one if kind == 3 else F32(-1.0)
        b = [A * ((A + one) - s * (A - one) * cs + r), s * two * A * ((A - one) - s * (A + one) * cs),
             A * ((A + one) - s * (A - one) * cs - r)]
        a = [(A + one) + s * (A - one) * cs + r, -s * two * ((A - one) + s * (A + one) * cs),
             (A + one) + s * (A - one) * cs - r]
    b, a = np.array(b, F32), np.array(a, F32)
    assert np.allclose(b / a[0], cookbook.design(kind, float(rate), f0, q, gain_db)[0], rtol=1e-5, atol=1e-6)
    return b / a[0], a / a[0]


def df2t_f32(b, a, x):
    """The section run sample by sample in transposed direct form II, every step in float32 and in
    the order written: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y."""
    b0, b1, b2 = (F32(v) for v in b)
    a1, a2 = F32(a[1]), F32(a[2])
    s1 = s2 = F32(0.0)
    y = np.empty_like(x)
    for i, v in enumerate(x):
        out = b0 * v + s1
        s1 = b1 * v - a1 * out + s2
        s2 = b2 * v - a2 * out
        y[i] = out
    return y


def write_pluck_hp():
    rate, x = wavfile.read(os.path.join(DATA, "..", "tovrin_pluck.wav"))
    x = (x[:rate // 2].astype(np.float64) / 32768.0).astype(F32)
    # The capture rig's guitar channel before its network at default knobs: the tight high-pass at
    # 15 Hz, then the push peak at 0 dB. At this low corner the rounding of the 32-bit section
    # matters (float64, or float32 in another order of operations as scipy's lfilter has, lands
    # 1e-4 of the peak away), so the reference runs the section's own arithmetic.
    y = df2t_f32(*design_f32(1, rate, 15.0, 0.707, 0.0), x)
    y = df2t_f32(*design_f32(2, rate, 800.0, 0.5, 0.0), y)
    assert y.dtype == F32
    # After the network, the tone stack at 0 dB: every section's numerator equals its denominator
    # to the bit, so each passes its input unchanged and the stages after the network are the
    # rig's level alone.
    for kind, f0, q in ((3, 130.0, 0.707), (2, 650.0, 0.7), (4, 3200.0, 0.707), (2, 4200.0, 0.9)):
        b, a = design_f32(kind, rate, f0, q, 0.0)
        assert np.array_equal(b, a) and b[0] == F32(1.0), (kind, f0)
    wavfile.write(os.path.join(DATA, "pluck_hp15.wav"), rate, y)


if __name__ == "__main__":
    os.makedirs(DATA, exist_ok=True)
    write_pluck_hp()
    write_bridge()
    write_nets()
