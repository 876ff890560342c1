#!/usr/bin/python3
"""Reference texts of the drum-kit sampler's state record, written by Python's json module.

tonnell_state_python.txt: one case a line, "INPUT<TAB>WANTED". INPUT is a state written with its
keys in reverse order, spaces after separators and note keys out of order; WANTED is the same state
as Python's json writes it compactly with the keys in the record's order (kit, kit_id, pads, mics,
samples, mix, raw), pads by ascending note, text keys in byte order, mix only when present and raw
only when true. Reading INPUT and writing it again must give WANTED byte for byte.
Run from anywhere: python3 tools/oracles/tonnell_state_golden.py
"""
import json
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

ASSIGN_KEYS = ["note", "file", "mode", "layer", "vel", "mic", "name"]


def assign(**given):
    return {k: given.get(k, "replace" if k == "mode" else None) for k in ASSIGN_KEYS}


def canonical(state):
    out = {
        "kit": state.get("kit"),
        "kit_id": state.get("kit_id"),
        "pads": {str(n): dict(sorted(v.items(), key=lambda kv: kv[0].encode()))
                 for n, v in sorted(state.get("pads", {}).items(), key=lambda kv: int(kv[0]))},
        "mics": {m: dict(sorted(v.items(), key=lambda kv: kv[0].encode()))
                 for m, v in sorted(state.get("mics", {}).items(), key=lambda kv: kv[0].encode())},
        "samples": state.get("samples", []),
    }
    if state.get("mix") is not None:
        out["mix"] = state["mix"]
    if state.get("raw"):
        out["raw"] = True
    return json.dumps(out, separators=(",", ":"), ensure_ascii=False)


def scrambled(state):
    items = list(state.items())[::-1]
    if "pads" in state:
        items = [(k, dict(list(v.items())[::-1]) if k == "pads" else v) for k, v in items]
    return json.dumps(dict(items), separators=(", ", ": "), ensure_ascii=False)


CASES = [
    {"raw": True},
    {"kit_id": "dune-hall"},
    {"kit": "/home/u/Kits/Oak Room", "kit_id": "oak-room", "mix": "Rock",
     "pads": {"36": {"level_db": -3.2, "decay_ms": 500.0}, "100": {"pan": 0.25}, "38": {"tune_st": 2.0, "gain": 1.0}},
     "mics": {"close": {"pan": -1.0}, "OH": {"level_db": -6.5, "mute": 1.0}, "Ämbient": {"level_db": 0.1}},
     "samples": [assign(note=38, file="/tmp/snare.wav"),
                 assign(note=36, file="k.wav", mode="layer", layer=1, vel=[1, 64], mic="close", name="Kick 2")]},
    {"kit": "Kits/Ténor", "kit_id": None, "raw": False, "pads": {"0": {"cents": -100.0}, "255": {"hit": 3.0}}},
]


def main():
    with open(os.path.join(DATA, "tonnell_state_python.txt"), "w", encoding="utf-8") as f:
        for case in CASES:
            f.write(scrambled(case) + "\t" + canonical(case) + "\n")


if __name__ == "__main__":
    main()
