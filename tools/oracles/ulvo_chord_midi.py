#!/usr/bin/python3
"""The note file the wavetable synth's bundle test plays, written with mido.

Writes tests/data/ulvo_chord_bend.mid: format 0, 480 ticks per quarter note at 120 BPM; C4, E4
and G4 at velocity 100 from 0 s, a pitch bend fully up (+8191) at 2 s, the notes off at 4 s.
Run from anywhere: /usr/bin/python3 tools/oracles/ulvo_chord_midi.py
"""
import os

import mido

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "ulvo_chord_bend.mid")


def main():
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
    for key in (60, 64, 67):
        track.append(mido.Message("note_on", note=key, velocity=100, time=0))
    track.append(mido.Message("pitchwheel", pitch=8191, time=1920))
    for i, key in enumerate((60, 64, 67)):
        track.append(mido.Message("note_off", note=key, velocity=0, time=1920 if i == 0 else 0))
    track.append(mido.MetaMessage("end_of_track", time=0))
    mido.MidiFile(type=0, ticks_per_beat=480, tracks=[track]).save(OUT)


if __name__ == "__main__":
    main()
