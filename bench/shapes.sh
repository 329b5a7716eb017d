#!/usr/bin/env bash
# Every shape of bench/gen_shapes.py in one table: `docsalv -t` against the peer a user would pick
# for that kind of document (xlsx2csv -a for workbooks, a regular-expression script for slides,
# docx2txt for Word documents): best wall time and its CPU time, minor page faults, peak memory,
# the peer's times, the ratios peer / ours, and for workbooks peak memory against the largest
# sheet part plus the shared strings.
# Usage: bench/shapes.sh [DATA_DIR]   (inputs made when missing; SHAPES="a.xlsx b.pptx" for a few;
# SHAPES_REPEAT=N runs it N times in a row and adds one table of each shape's spread)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [[ ${SHAPES_REPEAT:-1} -gt 1 ]]; then
  runs=()
  for ((k = 1; k <= SHAPES_REPEAT; k++)); do
    SHAPES_REPEAT=1 "$0" "$DATA_DIR" | tee "$DATA_DIR/shapes-run-$k.md"
    runs+=("$DATA_DIR/shapes-run-$k.md")
  done
  echo
  "$PEER_PYTHON" "$BENCH_DIR/shapes_spread.py" "${runs[@]}"
  exit 0
fi

RequireOurs docsalv
EnsureCommand unzip unzip || Die "unzip missing"
EnsureCommand xlsx2csv xlsx2csv || Die "xlsx2csv missing"
EnsureCommand docx2txt docx2txt || Die "docx2txt missing"
FOLDER="$DATA_DIR/shapes"
python3 "$BENCH_DIR/gen_shapes.py" "$DATA_DIR" >&2
SLOW_RUNS=${BENCH_SLOW_RUNS:-1}
WORK="$DATA_DIR/shapes-work"

# The largest sheet part plus the shared strings, in KB: what a program holding both whole needs.
WorkbookBaselineKb() {
  unzip -l "$1" | awk '$4 ~ /^xl\/worksheets\/[^\/]*$/ { if ($1 > big) big = $1 }
                       $4 == "xl/sharedStrings.xml" { shared = $1 }
                       END { printf "%d", (big + shared) / 1024 }'
}

Faults() {
  /usr/bin/time -f "%R" -o "$WORK/faults" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$WORK/faults"
}

PrintHeader "Shapes: docsalv -t against the usual peer"
echo
ROWS=()
for path in "$FOLDER"/*.xlsx "$FOLDER"/*.pptx "$FOLDER"/*.docx; do
  name=$(basename "$path")
  if [[ -n ${SHAPES:-} && " $SHAPES " != *" $name "* ]]; then continue; fi
  rm -rf "$WORK" && mkdir -p "$WORK"
  cp "$path" "$WORK/$name"
  doc="$WORK/$name"
  clean="rm -rf '$WORK/xl' '$WORK/ppt' '$WORK/word' '$WORK'/*.csv '$WORK/peer'"
  Measure "ours $name" "$clean" "$BIN_DIR/docsalv" -t "$doc"
  eval "$clean"
  faults=$(Faults "$BIN_DIR/docsalv" -t "$doc")
  case $name in
    *.xlsx) peer="xlsx2csv -a"; MEASURE_RUNS=$SLOW_RUNS Measure "peer $name" "$clean" xlsx2csv -a "$doc" "$WORK/peer" ;;
    *.pptx) peer="regex script"; MEASURE_RUNS=$SLOW_RUNS Measure "peer $name" "$clean" "$PEER_PYTHON" "$BENCH_DIR/peers/pptx_regex.py" "$doc" ;;
    *.docx) peer="docx2txt"; MEASURE_RUNS=$SLOW_RUNS Measure "peer $name" "$clean" docx2txt "$doc" - ;;
  esac
  memory="-"
  if [[ $name == *.xlsx ]]; then
    memory=$(awk -v m="${MEM[ours $name]}" -v b="$(WorkbookBaselineKb "$path")" 'BEGIN { printf "%.2f", m / b }')
  fi
  ROWS+=("$(awk -v n="$name" -v p="$peer" -v ow="${WALL[ours $name]}" -v oc="${CPU[ours $name]}" \
    -v f="$faults" -v om="${MEM[ours $name]}" -v pw="${WALL[peer $name]}" -v pc="${CPU[peer $name]}" \
    -v mem="$memory" -v l="${LOADS[ours $name]}" 'BEGIN {
      printf "| %s | %d | %.2f | %d | %.1f | %s | %d | %.2f | %.1f | %.1f | %s | %s |", n, ow, oc, f, om / 1024, p,
        pw, pc, (ow > 0 ? pw / ow : 0), (oc > 0 ? pc / oc : 0), mem, l }')")
done
echo "| shape | ours ms | ours cpu s | faults | peak MB | peer | peer ms | peer cpu s | wall ratio | cpu ratio | memory / (largest sheet + strings) | load |"
echo "|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${ROWS[@]}"
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
