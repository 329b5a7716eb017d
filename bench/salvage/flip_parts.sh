#!/bin/sh
# The mending of a flipped bit alone (flip_parts.cpp), on every deflated entry of the corpus's
# documents as their producers compressed them: builds the measurement against a release build's
# libraries and prints its table.
# Usage: bench/salvage/flip_parts.sh [OUT_DIR] [BUILD_DIR] [FLIPS_PER_STREAM]
# Defaults: OUT_DIR /tmp/docsalv-flip-parts, BUILD_DIR build/salvage-release (configured with the
# release preset), 3 flips per stream; the corpus is $DOCSALV_CORPUS or ../shared/corpus beside
# the source tree.
set -eu
out=${1:-/tmp/docsalv-flip-parts}
build=${2:-build/salvage-release}
flips=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
rm -rf "$out/streams"
mkdir -p "$out/streams"
cmake --build "$build" --target unzengine_core platform >/dev/null
python3 - "$out/streams" "$here" <<'PY'
import os, struct, sys, zipfile
sys.path.insert(0, sys.argv[2])
from corpus_path import DefaultCorpus
corpus, folder = DefaultCorpus(), sys.argv[1]
for root, _, files in os.walk(corpus):
    for name in sorted(files):
        if not name.endswith((".docx", ".xlsx", ".pptx", ".xlsm", ".pptm")):
            continue
        path = os.path.join(root, name)
        try:
            archive = zipfile.ZipFile(path)
            raw = open(path, "rb").read()
        except (zipfile.BadZipFile, OSError):
            continue
        for info in archive.infolist():
            if info.compress_type != zipfile.ZIP_DEFLATED or info.compress_size == 0:
                continue
            at = info.header_offset
            name_length, extra_length = struct.unpack_from("<HH", raw, at + 26)
            start = at + 30 + name_length + extra_length
            label = (os.path.relpath(path, corpus) + "__" + info.filename).replace("/", "_")
            label = label.replace("\\", "_")
            with open(os.path.join(folder, "%s__%d__%08x" % (label, info.file_size, info.CRC)), "wb") as f:
                f.write(raw[start:start + info.compress_size])
PY
${CXX:-g++} -std=c++20 -O2 -I"$source" "$here/flip_parts.cpp" \
  "$build/engine/libunzengine_core.a" "$build/platform/libplatform.a" -ldeflate -lz \
  -o "$out/flip_parts"
echo "$(ls "$out/streams" | wc -l) streams"
"$out/flip_parts" "$flips" "$out"/streams/* 2>"$out/not_mended.txt"
