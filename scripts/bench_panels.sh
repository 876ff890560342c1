#!/bin/bash
# The CPU share of each open editor at rest: plenvor-host gui under a virtual X server, Mesa's
# software renderer on the editor's own thread, a test tone running through the plug-in; 3 s to
# settle, then the editor's thread measured over SECONDS (10 by default). Usage:
#   scripts/bench_panels.sh HOST BUNDLE_FOLDER [id...]
set -euo pipefail
host=$1
bundles=$2
shift 2
ids=("$@")
if [ ${#ids[@]} -eq 0 ]; then
  ids=()
  for b in "$bundles"/plenvor-*.clap; do ids+=("$(basename "$b" .clap | sed 's/^plenvor-//')"); done
fi
seconds=${SECONDS_MEASURED:-10}
settle=$(mktemp)
trap 'rm -f "$settle"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null' EXIT
echo "wait 3" >"$settle"
exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null)
xvfb=$!
read -r display <&3
export DISPLAY=":$display" LP_NUM_THREADS=0
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-12s %s\n" "editor" "CPU share of a core at rest"
for id in "${ids[@]}"; do
  out=$("$host" gui "$bundles/plenvor-$id.clap" --input "$settle" --seconds "$seconds" --cpu 2>&1) || {
    printf "%-12s %s\n" "$id" "no editor ($(echo "$out" | tail -1))"
    continue
  }
  printf "%-12s %s\n" "$id" "$(echo "$out" | sed -n 's/^editor cpu: \(.*\) of a core.*/\1/p')"
done
