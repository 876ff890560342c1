#!/usr/bin/env node
// Reference pitch classes for the chord instrument's 24 slots in its default state (Deep House in A),
// from the music theory library @tonaljs/tonal.
//
// Writes tests/data/lindell_slots_tonal.csv, one slot a line:
//   slot,<slot index>,<chord name as the instrument's description gives it>,<twelve digits, C first: 1 when
//   the pitch class is in tonal's chord>,<pitch class of tonal's bass (its tonic when there is no slash)>
// The names are the ones the description lists for the default state; the test checks that they still are.
//
// Run from the repository root (CI uses the committed output and never runs npm):
//   npm install --prefix /tmp/tonal @tonaljs/tonal
//   NODE_PATH=/tmp/tonal/node_modules node tools/oracles/lindell_slots_tonal.js
const fs = require("fs");
const path = require("path");
const { Chord, Note } = require("@tonaljs/tonal");

const NAMES = [
  "Am9", "Bm7", "Cmaj9", "Dm9", "Em9", "Fmaj7", "Gmaj9",
  "Am11", "Bm7add11", "Cmaj9#11", "Dm11", "Em11", "Fmaj9", "Gmaj13",
  "D9", "Am11", "Em11", "Fmaj9", "G69",
  "D13", "Am13", "Em11", "Fmaj9#11", "G6/9",
];

const lines = ["# Pitch classes of the default state's slot chords from @tonaljs/tonal (tools/oracles/lindell_slots_tonal.js)."];
NAMES.forEach((name, slot) => {
  const chord = Chord.get(name);
  if (chord.empty) throw new Error(`tonal cannot read ${name}`);
  const digits = Array(12).fill("0");
  for (const n of chord.notes) digits[Note.chroma(n)] = "1";
  const bass = Note.chroma(chord.bass || chord.tonic);
  lines.push(`slot,${slot},${name},${digits.join("")},${bass}`);
});
fs.writeFileSync(path.join(__dirname, "..", "..", "tests", "data", "lindell_slots_tonal.csv"), lines.join("\n") + "\n");
