#!/usr/bin/env bash
# Extraction speed per compression method: one archive per method, each made by 7-Zip from the
# same generated files (a sheet-like XML file and a few smaller ones), extracted whole by barezip,
# by `7zz x` on one thread and on its default threads, and by unzip where it reads the method.
# Usage: bench/methods.sh [DATA_DIR]   (archives made when missing; METHODS="BZip2 LZMA" for a few)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs barezip
EnsureCommand 7zz 7zip || Die "7zz missing: it makes the archives"
EnsureCommand unzip unzip || Die "unzip missing"

FOLDER="$DATA_DIR/methods"
mkdir -p "$FOLDER"
if [[ ! -f "$FOLDER/files/sheet.xml" ]]; then
  mkdir -p "$FOLDER/files"
  "$PEER_PYTHON" - "$FOLDER/files" <<'PY'
import random, sys
random.seed(5)
words = ["salvage", "archive", "document", "paragraph", "harbour", "lantern", "meadow", "quarry"]
with open(sys.argv[1] + "/sheet.xml", "w") as sheet:
    for i in range(400000):
        sheet.write('<row r="%d"><c r="A%d"><v>%d</v></c><c t="s"><v>%s %s</v></c></row>\n'
                    % (i, i, random.randrange(10**6), random.choice(words), random.choice(words)))
for k in range(20):
    with open(sys.argv[1] + "/note%02d.txt" % k, "w") as note:
        note.write(" ".join(random.choice(words) for _ in range(20000)))
PY
fi

PrintHeader "Extraction per method" "best of $RUNS runs"
ROWS=()
# AES256 stands for deflated data encrypted with AES-256. barezip asks for the password on its
# terminal, so both it and 7zz run under a helper that answers their request, and the figures are
# each program's own (the helper's start-up and the answer's wait left out), best of the runs.
PASSWORD=bench-password
HELPER="$(dirname "${BASH_SOURCE[0]}")/answer_password.py"
# BestAnswered LABEL COMMAND...: best wall time in ms of COMMAND run under the helper.
BestAnswered() {
  local label=$1 best="" wall
  shift
  for ((run = 1; run <= RUNS; run++)); do
    rm -rf "$out"
    WaitForQuiet
    wall=$("$HELPER" "$PASSWORD" "$@" 2>&1 >/dev/null | awk '/^wall_ms/ { printf "%d", $2 }')
    [[ -z $best ]] || ((wall < best)) && best=$wall
  done
  WALL[$label]=$best
  echo "  $label  best $best ms (under the helper, without the answer's wait)"
}
for method in ${METHODS:-Deflate Deflate64 BZip2 LZMA XZ AES256}; do
  archive="$FOLDER/$method.zip"
  out="$FOLDER/out"
  if [[ $method == AES256 ]]; then
    [[ -f $archive ]] ||
      (cd "$FOLDER/files" && 7zz a -tzip -mm=Deflate -mem=AES256 "-p$PASSWORD" "$archive" . >/dev/null)
    BestAnswered "barezip $method" "$BIN_DIR/barezip" "$archive" out
    ours=$(FilesAndBytes "$out")
    BestAnswered "7zz-1 $method" 7zz x -y -mmt=1 "-o$out" "$archive"
    BestAnswered "7zz $method" 7zz x -y "-o$out" "$archive"
    peer=$(FilesAndBytes "$out")
    unzip_ms="-"  # unzip does not read AES
  else
    [[ -f $archive ]] || (cd "$FOLDER/files" && 7zz a -tzip "-mm=$method" "$archive" . >/dev/null)
    Measure "barezip $method" "rm -rf '$out'" "$BIN_DIR/barezip" "$archive" out
    ours=$(FilesAndBytes "$out")
    Measure "7zz-1 $method" "rm -rf '$out'" 7zz x -y -mmt=1 "-o$out" "$archive"
    Measure "7zz $method" "rm -rf '$out'" 7zz x -y "-o$out" "$archive"
    peer=$(FilesAndBytes "$out")
    unzip_ms="-"
    if unzip -tq "$archive" >/dev/null 2>&1; then
      Measure "unzip $method" "rm -rf '$out'" unzip -qo "$archive" -d "$out"
      unzip_ms=${WALL[unzip $method]}
    fi
  fi
  rm -rf "$out"
  ROWS+=("$(awk -v m="$method" -v o="${WALL[barezip $method]}" -v s1="${WALL[7zz-1 $method]}" \
    -v s="${WALL[7zz $method]}" -v u="$unzip_ms" -v c="$ours / $peer" 'BEGIN {
      printf "| %s | %d | %d | %d | %s | %.2f | %.2f | %s |", m, o, s1, s, u,
        (o > 0 ? s1 / o : 0), (o > 0 ? s / o : 0), c }')")
done
echo
echo "| method | barezip ms | 7zz x -mmt=1 ms | 7zz x ms | unzip ms | 7zz-1 / ours | 7zz / ours | files and bytes (ours / 7zz) |"
echo "|---|---:|---:|---:|---:|---:|---:|---|"
printf '%s\n' "${ROWS[@]}"
