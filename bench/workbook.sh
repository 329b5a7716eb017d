#!/usr/bin/env bash
# Workbook to CSV: `docsalv -t` on a workbook of 200,000 rows x 10 columns plus a sheet of
# 300 rows x 1,000 columns, against xlsx2csv and an openpyxl read-only script: wall time, peak
# memory, and peak memory set against the largest worksheet part plus the shared strings.
# Usage: bench/workbook.sh [DATA_DIR]   (default /tmp/docsalv-bench; workbook made when missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs docsalv
EnsureCommand unzip unzip || Die "unzip missing"
have_xlsx2csv=0 have_openpyxl=0
EnsureCommand xlsx2csv xlsx2csv && have_xlsx2csv=1 || echo "bench: xlsx2csv unavailable, skipped" >&2
EnsurePythonModule openpyxl python3-openpyxl && have_openpyxl=1 ||
  echo "bench: python3-openpyxl unavailable, skipped" >&2

FOLDER="$DATA_DIR/workbook"
XLSX="$FOLDER/book.xlsx"
[[ -f "$XLSX" ]] || python3 "$BENCH_DIR/gen_workbook.py" "$DATA_DIR"
SLOW_RUNS=${BENCH_SLOW_RUNS:-1}

PartSize() { unzip -l "$XLSX" "$1" | awk 'NR == 4 { print $1 }'; }
sheet1=$(PartSize xl/worksheets/sheet1.xml)
sheet2=$(PartSize xl/worksheets/sheet2.xml)
shared=$(PartSize xl/sharedStrings.xml)
largest=$((sheet1 > sheet2 ? sheet1 : sheet2))
# What a program must at least hold if it loads the largest sheet and the strings whole.
baseline_kb=$(((largest + shared) / 1024))

PrintHeader "Workbook to CSV"
echo
echo "book.xlsx: $(stat -c %s "$XLSX") bytes; sheet1.xml (Orders) $sheet1 bytes, sheet2.xml (Wide) $sheet2 bytes, sharedStrings.xml $shared bytes"

# docsalv writes the parts and the CSV files beside the workbook; both are removed before each run.
Measure "docsalv -t xlsx" "rm -rf '$FOLDER/xl' '$FOLDER'/*.csv" "$BIN_DIR/docsalv" -t "$XLSX"
ours_csv=$(cat "$FOLDER"/*.csv | wc -l)
peers=()
if ((have_xlsx2csv)); then
  MEASURE_RUNS=$SLOW_RUNS Measure "xlsx2csv -a" "rm -rf '$DATA_DIR/extract/xlsx2csv'" \
    xlsx2csv -a "$XLSX" "$DATA_DIR/extract/xlsx2csv"
  xlsx2csv_csv=$(cat "$DATA_DIR/extract/xlsx2csv"/*.csv | wc -l)
  peers+=("xlsx2csv -a")
fi
if ((have_openpyxl)); then
  MEASURE_RUNS=$SLOW_RUNS Measure "openpyxl read-only" "rm -rf '$DATA_DIR/extract/openpyxl'" \
    "$PEER_PYTHON" "$BENCH_DIR/peers/xlsx_openpyxl.py" "$XLSX" "$DATA_DIR/extract/openpyxl"
  openpyxl_csv=$(cat "$DATA_DIR/extract/openpyxl"/*.csv | wc -l)
  peers+=("openpyxl read-only")
fi
PrintTable "Workbook to CSV ($XLSX)" "docsalv -t xlsx" "${peers[@]}"
echo "Output check, CSV lines: docsalv $ours_csv${xlsx2csv_csv:+; xlsx2csv $xlsx2csv_csv}${openpyxl_csv:+; openpyxl $openpyxl_csv}"
echo
echo "Peak memory against the largest worksheet part + shared strings ($((baseline_kb / 1024)) MB):"
for label in "docsalv -t xlsx" "${peers[@]}"; do
  awk -v l="$label" -v m="${MEM[$label]}" -v b="$baseline_kb" 'BEGIN { printf "- %s: %.1f MB = %.2f x\n", l, m / 1024, m / b }'
done
