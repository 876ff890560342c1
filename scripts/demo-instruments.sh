#!/usr/bin/env bash
# The end of `make run`'s demo: every instrument of the suite (and the chord instrument's notes,
# played by the basic synth) rendered once from the installed bundles, with a one-line result each.
# The drum-kit sampler, the multi-sampled player and the slicer play the starter content that
# plenvor-starter installed. Usage: demo-instruments.sh BUILD_DIR CLAP_DIR DEMO_DIR
set -u
build=$1 clap=$2 demo=$3
host=$build/tools/host/plenvor-host
mkdir -p "$demo"
printf '0 1 60\n0 1 64\n0 1 67\n' > "$demo/chord.txt"
printf '0 0.4 57\n0.5 0.4 60\n1 0.4 64\n1.5 0.9 69\n' > "$demo/melody.txt"
awk 'BEGIN { for (t = 0; t < 4; t += 0.25) { printf "%g 0.05 42 70\n", t
  if (t == int(t)) printf "%g 0.1 36 110\n", t; if (t - int(t) == 0.5) printf "%g 0.1 38 100\n", t } }' \
  > "$demo/beat.txt"
printf '0 0.3 36\n0.5 0.3 37\n1 0.3 38\n1.5 0.3 39\n2 0.3 40\n2.5 0.3 41\n' > "$demo/pads.txt"
printf '0 1 48\n1 1 50\n2 1 52\n3 1 53\n' > "$demo/lindell-keys.txt"
[ -f "$demo/noisy.wav" ] || "$host" burst --out "$demo/noisy.wav"

failed=0
# A failed step prints its instrument's line with the reason (the last line the tool said) and
# marks the run failed; the other instruments still play.
step() {
  local name=$1 said
  shift
  if said=$("$@" 2>&1 >/dev/null); then return 0; fi
  echo "$name: failed: ${said##*$'\n'}"
  failed=1
  return 1
}
# One rendering and its one line: NAME OUT then the render's arguments after the bundle. A
# rendering that peaks above 0 dBFS would clip on its way out of a DAW: it fails too.
play() {
  local name=$1 out=$2 bundle=$3 line peak
  shift 3
  step "$name" "$host" render "$clap/plenvor-$bundle.clap" "$@" --out "$demo/$out" || return 0
  if ! line=$("$host" summary "$demo/$out"); then
    echo "$name: failed: $line"
    failed=1
    return 0
  fi
  peak=$(sed -n 's/.*peak \(-\{0,1\}[0-9.]*\) dBFS.*/\1/p' <<< "$line")
  if awk -v p="$peak" 'BEGIN { exit !(p == "" || p > 0) }'; then
    echo "$name: failed: $line, above 0 dBFS"
    failed=1
  else
    echo "$name: $line"
  fi
}

play "Basic Synth" synth.wav synth --notes "$demo/chord.txt"
play "Drum Kit" drums.wav drums --notes "$demo/beat.txt"
play "Tonnell (the starter kit)" tonnell.wav tonnell --notes "$demo/beat.txt"
play "Kavra" kavra.wav kavra --notes "$demo/melody.txt"
step "Ulvo (Reese Wide)" "$build/tools/ulvo_state/plenvor-ulvo-state" "reese wide" "$demo/ulvo-state.json" &&
  play "Ulvo (Reese Wide)" ulvo.wav ulvo --state "$demo/ulvo-state.json" --notes "$demo/chord.txt"
play "Vorl (the starter keys)" vorl.wav sampled --notes "$demo/chord.txt"
chops=${PLENVOR_CHOPS_DIR:-$HOME/Music/Plenvor/Chops}
step "Chop (the starter phrase)" "$host" command "$clap/plenvor-chop.clap" chop \
  "{\"source\": \"$chops/plenvor-starter-phrase.wav\"}" --state-out "$demo/chop-state.json" &&
  play "Chop (the starter phrase)" chop.wav chop --state "$demo/chop-state.json" --notes "$demo/pads.txt"
step "Tovrin (clean bass)" "$host" command "$clap/plenvor-tovrin.clap" tovrin_load '{"rig": "clean bass"}' \
  --state-out "$demo/tovrin-state.json" &&
  play "Tovrin (clean bass)" tovrin.wav tovrin --state "$demo/tovrin-state.json" --in "$demo/noisy.wav"
play "Keela (the vocoder's own synth)" keela.wav vocoder --in "$demo/noisy.wav" --param output_db=-3
step "Lindell's chords on the Basic Synth" "$host" render "$clap/plenvor-lindell.clap" --notes "$demo/lindell-keys.txt" \
  --notes-out "$demo/lindell.mid" --out "$demo/lindell-silent.wav" &&
  play "Lindell's chords on the Basic Synth" lindell.wav synth --notes "$demo/lindell.mid"
exit $failed
