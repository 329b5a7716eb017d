#!/usr/bin/env bash
# Start-up cost: a whole run of `docsalv -h` (start-up, settings, engine loading, help text) and of
# barezip on a missing archive, against `unzip -v`, many runs each, mean milliseconds per run.
# Usage: bench/startup.sh [DATA_DIR]   (default /tmp/docsalv-bench)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs docsalv barezip
EnsureCommand unzip unzip || Die "unzip missing"
EnsureCommand hyperfine hyperfine || echo "bench: hyperfine unavailable, timing with a shell loop" >&2
STARTUP_RUNS=${BENCH_STARTUP_RUNS:-300}

names=("docsalv -h" "barezip missing.zip" "unzip -v")
commands=("$BIN_DIR/docsalv -h" "$BIN_DIR/barezip $DATA_DIR/missing.zip" "unzip -v")
declare -A mean_ms stddev_ms

PrintHeader "Start-up" "mean of $STARTUP_RUNS runs"
WaitForQuiet
load=$(LoadNow)
if command -v hyperfine >/dev/null; then
  json="$DATA_DIR/out/startup.json"
  mkdir -p "$DATA_DIR/out"
  hyperfine -N --style none --warmup 20 --runs "$STARTUP_RUNS" --export-json "$json" \
    "${commands[@]}" >/dev/null
  for i in "${!names[@]}"; do
    read -r mean_ms["${names[$i]}"] stddev_ms["${names[$i]}"] < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]
print("%.2f %.2f" % (r["mean"] * 1000, r["stddev"] * 1000))' "$json" "$i")
  done
  method="hyperfine -N --warmup 20 --runs $STARTUP_RUNS"
else
  for i in "${!names[@]}"; do
    t0=$(date +%s%N)
    for ((run = 0; run < STARTUP_RUNS; run++)); do ${commands[$i]} >/dev/null 2>&1; done
    t1=$(date +%s%N)
    mean_ms["${names[$i]}"]=$(awk -v d=$((t1 - t0)) -v n="$STARTUP_RUNS" 'BEGIN { printf "%.2f", d / n / 1e6 }')
    stddev_ms["${names[$i]}"]="-"
  done
  method="shell loop of $STARTUP_RUNS runs"
fi

echo
echo "Method: $method (whole runs; the help text is the first and only output), load $load"
echo
echo "| program | mean ms | stddev ms | ratio (unzip -v / program) |"
echo "|---|---:|---:|---:|"
for name in "${names[@]}"; do
  ratio=$(awk -v p="${mean_ms["unzip -v"]}" -v o="${mean_ms[$name]}" 'BEGIN { printf "%.2f", p / o }')
  echo "| $name | ${mean_ms[$name]} | ${stddev_ms[$name]} | $ratio |"
done
echo
echo "Commands:"
for i in "${!names[@]}"; do echo "- ${names[$i]}: \`${commands[$i]}\`"; done
