#!/bin/bash
# Every editor's frame time headless (bench_panel_frames: 1040 x 640, the processor running between
# frames, instruments playing), printed as a markdown table with the load average before and after
# the run in its caption. The benchmark's own lines go to stderr as it runs. With RUNS=n each row is
# run n times, the rows' runs interleaved in random order, and each figure is the median of its n.
# Usage:
#   scripts/panel_frames.sh BENCH_PANEL_FRAMES [id...]
set -euo pipefail
bench=$1
shift
filter='BM_PanelFrames/'
if [ $# -gt 0 ]; then filter="BM_PanelFrames/($(IFS='|'; echo "$*"))(_[a-z0-9_]+)?/"; fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
before=$(cut -d' ' -f1-3 /proc/loadavg)
runs=${RUNS:-1}
"$bench" --benchmark_filter="$filter" --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving="$([ "$runs" -gt 1 ] && echo true || echo false)" \
  --benchmark_report_aggregates_only="$([ "$runs" -gt 1 ] && echo true || echo false)" >&2
after=$(cut -d' ' -f1-3 /proc/loadavg)
echo
what="at 1040 × 640 with its live content"
[ "$runs" -gt 1 ] && what="$what, the median of $runs interleaved runs"
echo "Headless frame time of each editor $what (load average $before before the run, $after after):"
echo
echo "| Editor | row | median / p95 ms | GUI pass median ms | pixels drawn again | allocations per frame |"
echo "|---|---|---|---|---|---|"
# One line per row, in the order of the labels: a single run's, or the median of its runs.
jq -r '[.benchmarks[] | select(.run_type == "iteration" or .aggregate_name == "median")] | sort_by(.label) | .[] |
  [(.name | sub("^BM_PanelFrames/"; "") | sub("/iterations:1.*$"; "")), .label // "", (.error_message // ""),
   .median_ms // 0, .p95_ms // 0, .gui_median_ms // 0, .painted // 0, .allocs_per_frame // 0] | @tsv' "$out" |
  awk -F '\t' '$3 != "" { printf "| %s | %s | — (%s) | | | |\n", $2, $1, $3; next }
    { printf "| %s | %s | %.2f / %.2f | %.2f | %.1f %% | %.1f |\n", $2, $1, $4, $5, $6, 100 * $7, $8 }'
