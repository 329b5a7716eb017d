# Shared helpers of the benchmark scripts: data folder, scratch settings, peer installation,
# waiting for a quiet machine, best-of-N timing with peak memory, and the ratio table.
# Sourced by the scripts in this folder; not run on its own.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(dirname "$BENCH_DIR")
BIN_DIR=${BENCH_BIN:-$REPO_DIR/build/bench-release/bin}
DATA_DIR=${1:-/tmp/docsalv-bench}
RUNS=${BENCH_RUNS:-3}
MAX_LOAD=${BENCH_MAX_LOAD:-1.0}
MAX_WAIT=${BENCH_MAX_WAIT:-600}
# Debian's python3, which sees the packages apt-get installs (another python may come first in PATH).
PEER_PYTHON=/usr/bin/python3

mkdir -p "$DATA_DIR"
DATA_DIR=$(cd "$DATA_DIR" && pwd)

# Both programs read their settings from here, never from the user's own folders.
export XDG_CONFIG_HOME="$DATA_DIR/config/home" XDG_CONFIG_DIRS="$DATA_DIR/config/dirs"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"

Die() { echo "bench: $*" >&2; exit 1; }

RequireOurs() {
  local program
  for program in "$@"; do
    [[ -x "$BIN_DIR/$program" ]] || Die "$BIN_DIR/$program missing; build it first (see bench/README.md)"
  done
}

AptInstall() {
  [[ $(id -u) -eq 0 ]] || { echo "bench: not root, cannot install $*" >&2; return 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" >/dev/null 2>&1; }
}

# EnsureCommand COMMAND PACKAGE: installs the Debian package when the command is missing.
EnsureCommand() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "bench: installing $2 for $1" >&2
  AptInstall "$2" && command -v "$1" >/dev/null 2>&1
}

# EnsurePythonModule MODULE PACKAGE: the same for a module of Debian's python3.
EnsurePythonModule() {
  "$PEER_PYTHON" -c "import $1" >/dev/null 2>&1 && return 0
  apt-cache show "$2" >/dev/null 2>&1 || { echo "bench: Debian has no package $2" >&2; return 1; }
  echo "bench: installing $2" >&2
  AptInstall "$2" && "$PEER_PYTHON" -c "import $1" >/dev/null 2>&1
}

[[ -x /usr/bin/time ]] || AptInstall time || Die "/usr/bin/time is needed (Debian package time)"

LoadNow() { cut -d' ' -f1 /proc/loadavg; }

# Waits until the one-minute load is at most MAX_LOAD. MAX_WAIT seconds is the budget of waiting
# for the whole script; once it is spent, measurements go on at whatever load there is.
WAIT_LEFT=$MAX_WAIT
WaitForQuiet() {
  while awk -v load="$(LoadNow)" -v max="$MAX_LOAD" 'BEGIN { exit !(load > max) }'; do
    if ((WAIT_LEFT <= 0)); then
      echo "bench: load $(LoadNow) is above $MAX_LOAD; waiting budget spent, measuring anyway" >&2
      return 0
    fi
    sleep 10
    WAIT_LEFT=$((WAIT_LEFT - 10))
  done
}

declare -A WALL CPU MEM LOADS COMMANDS FAILED
LABELS=()

# What the measuring itself costs: starting /usr/bin/time and the process it runs, timed around
# a program that does nothing. Taken off every figure alike, so it favours no program.
MeasuringOverhead() {
  local best="" t0 t1 wall
  for _ in 1 2 3 4 5; do
    t0=${EPOCHREALTIME//[^0-9]/}
    /usr/bin/time -f "%M" -o /dev/null true
    t1=${EPOCHREALTIME//[^0-9]/}
    wall=$(((t1 - t0) / 1000))
    if [[ -z $best ]] || ((wall < best)); then best=$wall; fi
  done
  echo "$best"
}
OVERHEAD_MS=$(MeasuringOverhead)

# Measure LABEL PREPARE COMMAND...: runs PREPARE (a shell snippet, untimed) and then COMMAND, RUNS
# times (MEASURE_RUNS, when set, overrides RUNS), with standard output to $DATA_DIR/out/LABEL.stdout.
# Keeps the best wall time and the CPU time of that run, the largest peak resident size of all
# runs, and the load before the first run.
Measure() {
  local label=$1 prepare=$2
  shift 2
  local out="$DATA_DIR/out/${label//[^A-Za-z0-9]/_}" run t0 t1 wall best="" best_cpu="" peak=0 mem user sys
  mkdir -p "$DATA_DIR/out"
  COMMANDS[$label]="$*"
  WaitForQuiet
  LOADS[$label]=$(LoadNow)
  for ((run = 1; run <= ${MEASURE_RUNS:-$RUNS}; run++)); do
    eval "$prepare"
    sync
    # The shell's own clock: starting a date process on each side would add its start-up to
    # every figure, which weighs most on the fastest program.
    t0=${EPOCHREALTIME//[^0-9]/}
    /usr/bin/time -f "%M %U %S" -o "$out.time" "$@" >"$out.stdout" 2>"$out.stderr" ||
      FAILED[$label]="exit status $?"
    t1=${EPOCHREALTIME//[^0-9]/}
    wall=$(((t1 - t0) / 1000 - OVERHEAD_MS))
    ((wall < 0)) && wall=0
    # A failing command puts a line about its status before the figures.
    read -r mem user sys < <(tail -n 1 "$out.time")
    ((mem > peak)) && peak=$mem
    if [[ -z $best ]] || ((wall < best)); then
      best=$wall
      best_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    fi
  done
  WALL[$label]=$best
  CPU[$label]=$best_cpu
  MEM[$label]=$peak
  LABELS+=("$label")
  printf '  %-22s best %7d ms  cpu %6s s  peak %8d KB  (load %s)\n' "$label" "$best" "$best_cpu" "$peak" "${LOADS[$label]}" >&2
}

# PrintTable TITLE OURS [PEERS...]: one row per program; ratio = program's time / our time for the
# peers (above 1 means we are faster), and 1.00 for ours.
PrintTable() {
  local title=$1 ours=$2 label ratio
  shift 2
  echo
  echo "### $title"
  echo
  echo "| program | best wall ms | cpu s | peak RSS MB | ratio (peer/ours) | load |"
  echo "|---|---:|---:|---:|---:|---:|"
  for label in "$ours" "$@"; do
    [[ -n ${WALL[$label]:-} ]] || continue
    ratio=$(awk -v p="${WALL[$label]}" -v o="${WALL[$ours]}" 'BEGIN { printf "%.2f", (o > 0 ? p / o : 0) }')
    printf '| %s | %d | %s | %.1f | %s | %s |\n' "$label${FAILED[$label]:+ (FAILED)}" "${WALL[$label]}" "${CPU[$label]}" \
      "$(awk -v k="${MEM[$label]}" 'BEGIN { print k / 1024 }')" "$ratio" "${LOADS[$label]}"
  done
  echo
  echo "Commands:"
  for label in "$ours" "$@"; do
    [[ -n ${COMMANDS[$label]:-} ]] && echo "- $label: \`${COMMANDS[$label]}\`${FAILED[$label]:+ (FAILED: ${FAILED[$label]})}"
  done
  echo
}

# Header of every report: when, where, how loaded, how it was measured.
PrintHeader() {
  echo "## $1"
  echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
    "${2:-best of $RUNS runs (slow peers: ${BENCH_SLOW_RUNS:-1})}, tree at commit" \
    "$(git -C "$REPO_DIR" rev-parse --short HEAD 2>/dev/null), programs built" \
    "$(date -u -r "$(ls -t "$BIN_DIR"/docsalv "$BIN_DIR"/barezip "$BIN_DIR"/lib*engine.so 2>/dev/null | head -n 1)" '+%H:%M UTC' 2>/dev/null || echo '?'),"\
    "${OVERHEAD_MS} ms of measuring overhead taken off every wall time"
}

# FilesAndBytes FOLDER: number of files and their total size, to check that every program
# extracted the same thing.
FilesAndBytes() {
  find "$1" -type f -printf '%s\n' 2>/dev/null | awk '{ n++; b += $1 } END { printf "%d files, %d bytes", n, b }'
}
