#!/usr/bin/python3
"""Turns the wavetable synthesizer's parameter document (Markdown tables) into the JSON fixture
tests/data/ulvo_params.json that the engine's table is held to.

    /usr/bin/python3 tools/oracles/ulvo_params_golden.py DOCUMENT.md > tests/data/ulvo_params.json

The document lists the globals, sub, noise and effects-rack rows one by one, one copy of each
repeated family (oscillators, voice filters, envelopes, LFOs, modulation slots) with the
differences between copies in prose, the value names of every choice row and the destination
list (entries 1 to 71 by rule, 72 to 142 by name). Everything below reads those tables; the few
prose rules are written out here where they are applied.
"""
import json
import math
import re
import sys

import numpy

KINDS = {"continuous": 0, "stepped": 1, "switch": 2, "choice": 3}


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def unquote(s):
    s = s.strip()
    if s.startswith('"') and s.endswith('"'):
        return s[1:-1]
    return s


def name_of(s):
    return s.strip().strip("`")


def unit_of(s):
    return "" if s == "none" else unquote(s)


def num(s):
    return float(s.replace("\u2212", "-"))


def f32(x):
    return float(numpy.float32(x))


def to_norm(unit, lo, hi, x):
    """The control position 0..1 of value x, computed in float64 from float32 inputs."""
    if unit in ("Hz", "s") and lo > 0:
        p = math.log(max(x, lo) / lo) / math.log(hi / lo)
    elif unit == "ms":
        p = min(max((x - lo) / (hi - lo), 0.0), 1.0) ** (1.0 / 3.0)
    else:
        p = (x - lo) / (hi - lo)
    return min(max(p, 0.0), 1.0)


def tables(text):
    """Every Markdown table as (header cells, list of row cells)."""
    out = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if lines[i].startswith("|") and i + 1 < len(lines) and lines[i + 1].startswith("|---"):
            head = cells(lines[i])
            body = []
            i += 2
            while i < len(lines) and lines[i].startswith("|"):
                body.append(cells(lines[i]))
                i += 1
            out.append((head, body))
        else:
            i += 1
    return out


def row_record(c):
    # name, unit, min, max, default, kind, help
    return {
        "name": name_of(c[0]),
        "unit": unit_of(c[1]),
        "min": num(c[2]),
        "max": num(c[3]),
        "default": num(c[4]),
        "kind": KINDS[c[5]],
        "help": unquote(c[6]),
    }


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    # The section titled "Synthesizer parameter table", up to the next top-level heading.
    head = re.search(r"^# [^\n]*: Synthesizer parameter table$", text, re.M)
    nxt = re.compile(r"^# ", re.M).search(text, head.end())
    doc = text[head.start() : nxt.start() if nxt else len(text)]
    tabs = tables(doc)

    by_row = {}       # row -> record, from the tables that list rows
    family = {}       # first name of a family copy table -> list of records by offset
    choice_table = None
    for head, body in tabs:
        if head[:2] == ["row", "name"]:
            for c in body:
                by_row[int(c[0])] = row_record(c[1:])
        elif head[:2] == ["offset", "name"]:
            family[name_of(body[0][1])] = [row_record(c[1:]) for c in body]
        elif head[0] == "parameters":
            choice_table = body

    rows = [None] * 495
    for r, rec in by_row.items():
        rows[r] = rec

    def copy(rec, prefix_from, prefix_to):
        out = dict(rec)
        out["name"] = prefix_to + rec["name"][len(prefix_from):]
        return out

    for n in (1, 2, 3):
        base = 19 + 18 * (n - 1)
        for off, rec in enumerate(family["osc1_on"]):
            r = copy(rec, "osc1", "osc%d" % n)
            if n > 1 and off == 0:
                r["default"] = 0.0       # only osc1 starts on
            if n > 1 and off == 16:
                r["default"] = 0.0       # osc2 and osc3 warp from osc1
            rows[base + off] = r
    for n in (1, 2):
        for off, rec in enumerate(family["filter1_on"]):
            rows[86 + 8 * (n - 1) + off] = copy(rec, "filter1", "filter%d" % n)
    for n in (1, 2, 3, 4):
        for off, rec in enumerate(family["env1_attack_ms"]):
            r = copy(rec, "env1", "env%d" % n)
            if n > 1:
                if off == 0:
                    r["help"] = "modulation envelope %d: attack" % n
                if off == 2:
                    r["default"] = 400.0
                if off == 3:
                    r["default"] = 0.0
                if off == 4:
                    r["default"] = 200.0
            rows[102 + 8 * (n - 1) + off] = r
    lfo = family["lfo1_shape"]
    step = lfo[9]
    for n in (1, 2, 3, 4):
        base = 134 + 25 * (n - 1)
        for off in range(9):
            rows[base + off] = copy(lfo[off], "lfo1", "lfo%d" % n)
        for s in range(16):
            r = dict(step)
            r["name"] = "lfo%d_s%d" % (n, s + 1)
            rows[base + 9 + s] = r
    for n in range(1, 33):
        for off, rec in enumerate(family["mod1_src"]):
            rows[234 + 4 * (n - 1) + off] = copy(rec, "mod1", "mod%d" % n)
    missing = [i for i, r in enumerate(rows) if r is None]
    assert not missing, missing
    index = {r["name"]: i for i, r in enumerate(rows)}
    assert len(index) == 495

    # Destinations: entries 1 to 71 by rule, 72 to 142 listed by name.
    dests = []
    for n in (1, 2, 3):
        for s in ("pos", "semi", "fine", "level", "pan", "detune", "blend", "width", "warp_amt"):
            dests.append(index["osc%d_%s" % (n, s)])
    for s in ("sub_level", "sub_pan", "noise_level", "noise_pan", "noise_color"):
        dests.append(index[s])
    for n in (1, 2):
        for s in ("cutoff", "res", "drive", "morph", "mix"):
            dests.append(index["filter%d_%s" % (n, s)])
    for s in ("filter_balance", "pitch", "fine", "level_db", "glide_ms"):
        dests.append(index[s])
    for n in (1, 2, 3, 4):
        for s in ("attack_ms", "hold_ms", "decay_ms", "sustain", "release_ms"):
            dests.append(index["env%d_%s" % (n, s)])
    for n in (1, 2, 3, 4):
        dests.append(index["lfo%d_rate" % n])
    listed = doc[doc.index("This gives, in order:"):]
    listed = listed[: listed.index("\n")]
    dests += [index[m] for m in re.findall(r"`([a-z0-9_]+)`", listed)]
    assert len(dests) == 142, len(dests)
    # The listed rack entries are the rule's: every continuous rack row but switches, positions and
    # the control-rate compressor and reverb rows and fx_shimmer_low_cut.
    kept_out = set(re.findall(r"except ([^.]*?) and fx_shimmer_low_cut", doc)[0].replace(" ", "").split(","))
    kept_out.add("fx_shimmer_low_cut")
    rule = [i for i in range(362, 495) if rows[i]["kind"] == 0 and rows[i]["name"] not in kept_out]
    assert dests[71:] == rule
    assert dests.index(index["level_db"]) + 1 == 46
    for r in rows:
        by_unit = {"oct": 1, "slot": 1, "steps": 1, "voices": 1, "bool": 2, "enum": 3}.get(r["unit"], 0)
        assert by_unit == r["kind"], r

    # Sources.
    para = doc[doc.index("Modulation sources ("):]
    para = para[: para.index("\n")]
    sources = [m[1] for m in re.findall(r'(\d+) "([a-z0-9_]+)"', para)]
    assert len(sources) == 23

    enums = {}
    for c in choice_table:
        names = re.findall(r"`([a-z0-9_]+)`", c[0])
        targets = set()
        for a, field, last in re.findall(r"`([a-z]+)1_([a-z_]+)` to `[a-z]+(\d+)_[a-z_]+`", c[0]):
            # "lfo1_shape to lfo4_shape", "mod1_src to mod32_src": every copy between.
            for n in range(1, int(last) + 1):
                targets.add("%s%d_%s" % (a, n, field))
        targets.update(n for n in names)
        if "wavetable names" in c[1]:
            values = "TABLES"
        elif "source names" in c[1]:
            values = sources
        elif "destinations in destination order" in c[1]:
            values = ["none"] + [rows[d]["name"] for d in dests]
        else:
            values = re.findall(r'"([^"]+)"', c[1].split("(")[0])
        for t in targets:
            if t in index:
                enums[t] = values
    choice_rows = [r["name"] for r in rows if r["kind"] == 3]
    assert sorted(choice_rows) == sorted(enums), set(choice_rows) ^ set(enums)
    assert len(choice_rows) == 138

    # The taper of each row and its control positions at a few values (below the range, its
    # start, an eighth, the middle, its end), in 32-bit floats as the engine computes them.
    for r in rows:
        lo, hi = f32(r["min"]), f32(r["max"])
        log_taper = r["unit"] in ("Hz", "s") and lo > 0
        r["curve"] = 1 if log_taper else 2 if r["unit"] == "ms" else 0
        xs = [lo - (hi - lo) / 4, lo, lo + (hi - lo) / 8, lo + (hi - lo) / 2, hi]
        r["norm"] = [[f32(x), to_norm(r["unit"], lo, hi, f32(x))] for x in xs]

    # One row, destination list or value-name list per line.
    out = sys.stdout
    out.write('{"rows": [\n')
    out.write(",\n".join(json.dumps(r, sort_keys=True) for r in rows))
    out.write('],\n"dests": %s,\n"enums": {\n' % json.dumps(dests))
    out.write(",\n".join("%s: %s" % (json.dumps(k), json.dumps(enums[k])) for k in sorted(enums)))
    out.write("}}\n")


if __name__ == "__main__":
    main()
