#!/usr/bin/env bash
# A/B of the prepared process heap: the same docsalv binary run alternately with its heap tuning
# (A) and with the plain allocator (B, DOCSALV_PLAIN_HEAP=1), on the workbook and the Word
# document of the other benchmarks. Reports, per input, the median wall time, CPU time and minor
# page faults of each, and B / A (above 1: the tuning pays).
# Usage: bench/heap_ab.sh [DATA_DIR]   (inputs made when missing; HEAP_AB_RUNS pairs, default 11)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs docsalv
PAIRS=${HEAP_AB_RUNS:-11}
XLSX="$DATA_DIR/workbook/book.xlsx"
[[ -f "$XLSX" ]] || python3 "$BENCH_DIR/gen_workbook.py" "$DATA_DIR"
DOCX="$DATA_DIR/word/report.docx"
[[ -f "$DOCX" ]] || python3 "$BENCH_DIR/gen_documents.py" "$DATA_DIR"

# One run: prints "wall_seconds cpu_seconds minor_faults".
RunOnce() {
  local mode=$1 input=$2 folder
  folder=$(dirname "$input")
  rm -rf "$folder/xl" "$folder/word" "$folder"/*.csv
  local t0 t1 stats
  t0=${EPOCHREALTIME//[^0-9]/}
  if [[ $mode == B ]]; then
    DOCSALV_PLAIN_HEAP=1 /usr/bin/time -f "%U %S %R" -o "$DATA_DIR/heap_ab.time" "$BIN_DIR/docsalv" -t "$input" >/dev/null
  else
    /usr/bin/time -f "%U %S %R" -o "$DATA_DIR/heap_ab.time" "$BIN_DIR/docsalv" -t "$input" >/dev/null
  fi
  t1=${EPOCHREALTIME//[^0-9]/}
  stats=$(tail -1 "$DATA_DIR/heap_ab.time")
  awk -v w=$((t1 - t0)) -v s="$stats" 'BEGIN { split(s, f, " "); printf "%.4f %.3f %d\n", w / 1e6, f[1] + f[2], f[3] }'
}

Median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

WaitForQuiet
echo "# Heap A/B ($(date -u +%Y-%m-%dT%H:%MZ), load $(LoadNow), $PAIRS pairs, $(nproc) cores)"
echo
echo "| input | A wall s | B wall s | B/A wall | A cpu s | B cpu s | B/A cpu | A faults | B faults |"
echo "|---|---|---|---|---|---|---|---|---|"
for input in "$XLSX" "$DOCX"; do
  : >"$DATA_DIR/heap_ab.A"
  : >"$DATA_DIR/heap_ab.B"
  RunOnce A "$input" >/dev/null  # warm the page cache
  for ((k = 0; k < PAIRS; ++k)); do
    # Alternate which goes first, so a drift of the machine's speed favours neither.
    if ((k % 2 == 0)); then order="A B"; else order="B A"; fi
    for mode in $order; do RunOnce "$mode" "$input" >>"$DATA_DIR/heap_ab.$mode"; done
  done
  aw=$(cut -d' ' -f1 "$DATA_DIR/heap_ab.A" | Median); bw=$(cut -d' ' -f1 "$DATA_DIR/heap_ab.B" | Median)
  ac=$(cut -d' ' -f2 "$DATA_DIR/heap_ab.A" | Median); bc=$(cut -d' ' -f2 "$DATA_DIR/heap_ab.B" | Median)
  af=$(cut -d' ' -f3 "$DATA_DIR/heap_ab.A" | Median); bf=$(cut -d' ' -f3 "$DATA_DIR/heap_ab.B" | Median)
  awk -v n="$(basename "$input")" -v aw="$aw" -v bw="$bw" -v ac="$ac" -v bc="$bc" -v af="$af" -v bf="$bf" \
    'BEGIN { printf "| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %d | %d |\n", n, aw, bw, bw / aw, ac, bc, (ac > 0 ? bc / ac : 0), af, bf }'
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
