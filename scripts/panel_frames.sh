#!/bin/bash
# Every editor's frame time headless (bench_panel_frames: 1040 x 640, the processor running between
# frames, instruments playing), printed as a markdown table with the load average before and after
# the run in its caption. The benchmark's own lines go to stderr as it runs. Usage:
#   scripts/panel_frames.sh BENCH_PANEL_FRAMES [id...]
set -euo pipefail
bench=$1
shift
filter='BM_PanelFrames/'
if [ $# -gt 0 ]; then filter="BM_PanelFrames/($(IFS='|'; echo "$*"))(_[a-z0-9_]+)?/"; fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
before=$(cut -d' ' -f1-3 /proc/loadavg)
"$bench" --benchmark_filter="$filter" --benchmark_out="$out" --benchmark_out_format=json >&2
after=$(cut -d' ' -f1-3 /proc/loadavg)
echo
echo "Headless frame time of each editor at 1040 × 640 with its live content (load average $before before the run, $after after):"
echo
echo "| Editor | row | median / p95 ms | GUI pass median ms | pixels drawn again | allocations per frame |"
echo "|---|---|---|---|---|---|"
jq -r '.benchmarks[] | (.name | sub("^BM_PanelFrames/"; "") | sub("/iterations:1$"; "")) as $id |
  if .error_occurred then "| \(.label // $id) | \($id) | — (\(.error_message)) | | | |"
  else "| \(.label) | \($id) | \(.median_ms * 100 | round / 100) / \(.p95_ms * 100 | round / 100) | " +
       "\(.gui_median_ms * 100 | round / 100) | \(.painted * 1000 | round / 10) % | \(.allocs_per_frame * 10 | round / 10) |"
  end' "$out"
