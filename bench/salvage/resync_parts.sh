#!/bin/sh
# The resynchronising decoder alone on the corpus's XML parts (resync_parts.cpp): builds the
# measurement against a release build's libraries and prints its table.
# Usage: bench/salvage/resync_parts.sh [OUT_DIR] [BUILD_DIR]
# Defaults: OUT_DIR /tmp/docsalv-resync-parts, BUILD_DIR build/salvage-release (configured with
# the release preset); the corpus is $DOCSALV_CORPUS or ../shared/corpus beside the source tree.
set -eu
out=${1:-/tmp/docsalv-resync-parts}
build=${2:-build/salvage-release}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
mkdir -p "$out/parts"
cmake --build "$build" --target unzengine_core platform >/dev/null
python3 - "$out/parts" "$here" <<'PY'
import os, sys, zipfile
sys.path.insert(0, sys.argv[2])
from corpus_path import DefaultCorpus
corpus, folder = DefaultCorpus(), sys.argv[1]
wanted = ("word/document.xml", "xl/sharedStrings.xml")
for root, _, files in os.walk(corpus):
    for name in files:
        if not name.endswith((".docx", ".xlsx", ".pptx")):
            continue
        path = os.path.join(root, name)
        try:
            archive = zipfile.ZipFile(path)
            infos = archive.infolist()
        except (zipfile.BadZipFile, OSError):
            continue
        for info in infos:
            part = info.filename
            if not (part in wanted or part.startswith(("xl/worksheets/sheet", "ppt/slides/slide"))):
                continue
            if not part.endswith(".xml") or info.file_size < 1500:
                continue
            try:
                data = archive.read(info)
            except Exception:
                continue
            label = (os.path.relpath(path, corpus) + "__" + part).replace("/", "_")
            with open(os.path.join(folder, label), "wb") as f:
                f.write(data)
PY
${CXX:-g++} -std=c++20 -O2 -I"$source" "$here/resync_parts.cpp" \
  "$build/engine/libunzengine_core.a" "$build/platform/libplatform.a" -ldeflate -lz \
  -o "$out/resync_parts"
echo "$(ls "$out/parts" | wc -l) parts"
"$out/resync_parts" "$out"/parts/* 2>"$out/unfaithful.txt"
