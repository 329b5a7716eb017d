#!/usr/bin/env bash
# Runs every benchmark in turn and keeps the combined tables in DATA_DIR/report.md.
# Usage: bench/run_all.sh [DATA_DIR]   (default /tmp/docsalv-bench)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
data_dir=${1:-/tmp/docsalv-bench}
mkdir -p "$data_dir"
for script in startup extract_all word_text workbook; do
  "$here/$script.sh" "$data_dir"
done | tee "$data_dir/report.md"
