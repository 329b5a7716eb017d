#!/usr/bin/env bash
# Extraction speed of barezip against unzip, bsdtar and 7-Zip: every entry of big.zip into a fresh
# folder, and one entry picked out of the 100,000 entries of many.zip (and the 65,000 of
# many65k.zip) against unzip.
# Usage: bench/extract_all.sh [DATA_DIR]   (default /tmp/docsalv-bench; archives made when missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs barezip
EnsureCommand unzip unzip || Die "unzip missing"
EnsureCommand bsdtar libarchive-tools || echo "bench: bsdtar unavailable, skipped" >&2
EnsureCommand 7zz 7zip || echo "bench: 7zz unavailable, skipped" >&2

[[ -f "$DATA_DIR/big.zip" && -f "$DATA_DIR/many.zip" && -f "$DATA_DIR/many65k.zip" ]] ||
  python3 "$BENCH_DIR/gen_archive.py" "$DATA_DIR"

BIG="$DATA_DIR/big.zip"
X="$DATA_DIR/extract"
mkdir -p "$X"
# barezip takes its Location relative to the archive's folder, so its output lands in $DATA_DIR.
OURS_OUT="$DATA_DIR/out-barezip"

PrintHeader "Extraction" "best of $RUNS runs"
echo
echo "big.zip: $(unzip -l "$BIG" | tail -n 1 | awk '{ printf "%d entries, %d bytes uncompressed", $2, $1 }'), $(stat -c %s "$BIG") bytes on disk"

Measure barezip "rm -rf '$OURS_OUT'" "$BIN_DIR/barezip" "$BIG" out-barezip
ours_check=$(FilesAndBytes "$OURS_OUT")
rm -rf "$OURS_OUT"

Measure "unzip -qo" "rm -rf '$X/unzip'" unzip -qo "$BIG" -d "$X/unzip"
unzip_check=$(FilesAndBytes "$X/unzip")
rm -rf "$X/unzip"

peers=("unzip -qo")
if command -v bsdtar >/dev/null; then
  Measure "bsdtar -xf" "rm -rf '$X/bsdtar'; mkdir -p '$X/bsdtar'" bsdtar -xf "$BIG" -C "$X/bsdtar"
  bsdtar_check=$(FilesAndBytes "$X/bsdtar")
  rm -rf "$X/bsdtar"
  peers+=("bsdtar -xf")
fi
if command -v 7zz >/dev/null; then
  Measure "7zz x -y" "rm -rf '$X/7zz'" 7zz x -y "-o$X/7zz" "$BIG"
  sevenzip_check=$(FilesAndBytes "$X/7zz")
  rm -rf "$X/7zz"
  peers+=("7zz x -y")
fi

PrintTable "Extract every entry of big.zip" barezip "${peers[@]}"
echo "Output check: barezip $ours_check; unzip $unzip_check${bsdtar_check:+; bsdtar $bsdtar_check}${sevenzip_check:+; 7zz $sevenzip_check}"

# Many small files: every entry of many65k.zip, where creating files and folders dominates.
SMALL="$DATA_DIR/many65k.zip"
Measure "barezip 65k" "rm -rf '$DATA_DIR/out-small'" "$BIN_DIR/barezip" "$SMALL" out-small
small_ours=$(FilesAndBytes "$DATA_DIR/out-small")
rm -rf "$DATA_DIR/out-small"
Measure "unzip 65k" "rm -rf '$X/unzip-small'" unzip -qo "$SMALL" -d "$X/unzip-small"
small_unzip=$(FilesAndBytes "$X/unzip-small")
rm -rf "$X/unzip-small"
small_peers=("unzip 65k")
if command -v bsdtar >/dev/null; then
  Measure "bsdtar 65k" "rm -rf '$X/bsdtar-small'; mkdir -p '$X/bsdtar-small'" bsdtar -xf "$SMALL" -C "$X/bsdtar-small"
  rm -rf "$X/bsdtar-small"
  small_peers+=("bsdtar 65k")
fi
PrintTable "Extract every entry of many65k.zip (65,000 small files)" "barezip 65k" "${small_peers[@]}"
echo "Output check: barezip $small_ours; unzip $small_unzip"

# SelectOne ARCHIVE ENTRY: one entry picked out of a many-entry archive by both programs.
SelectOne() {
  local archive=$1 pick=$2 tag
  tag=$(basename "$archive" .zip)
  Measure "barezip $tag" "rm -rf '$DATA_DIR/out-one'" "$BIN_DIR/barezip" "$archive" out-one "$pick"
  local ours_one
  ours_one=$(FilesAndBytes "$DATA_DIR/out-one")
  Measure "unzip $tag" "rm -rf '$X/unzip-one'" unzip -qo "$archive" "$pick" -d "$X/unzip-one"
  local unzip_one
  unzip_one=$(FilesAndBytes "$X/unzip-one")
  rm -rf "$DATA_DIR/out-one" "$X/unzip-one"
  PrintTable "One entry ($pick) out of $(unzip -l "$archive" | tail -n 1 | awk '{ print $2 }') of $tag.zip" \
    "barezip $tag" "unzip $tag"
  echo "Output check: barezip $ours_one; unzip $unzip_one"
  if [[ $ours_one == "0 files, 0 bytes" ]]; then
    echo "barezip extracted nothing; it said: $(tr -d '\r' <"$DATA_DIR/out/barezip_$tag.stdout" | tr '\n' ' ')"
  fi
}

# The entry picked is the last one written, the worst place for a linear search. many.zip needs
# the 64-bit end records; many65k.zip has the most entries a plain end record can count.
SelectOne "$DATA_DIR/many.zip" d099/f099999.txt
SelectOne "$DATA_DIR/many65k.zip" d064/f064999.txt
