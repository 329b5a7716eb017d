#!/usr/bin/env bash
# Text output speed of `docsalv -t` on a Word document of about 60,000 paragraphs (against
# docx2txt, pandoc and python-docx) and on a presentation of 1,000 slides (against a script on the
# standard library's XML reader and an unzip | sed baseline). Output goes to files, not a terminal.
# Usage: bench/word_text.sh [DATA_DIR]   (default /tmp/docsalv-bench; documents made when missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RequireOurs docsalv
EnsureCommand unzip unzip || Die "unzip missing"
have_docx2txt=0 have_pandoc=0 have_python_docx=0
EnsureCommand docx2txt docx2txt && have_docx2txt=1 || echo "bench: docx2txt unavailable, skipped" >&2
# pandoc needs minutes and gigabytes on this document; BENCH_SKIP_PANDOC=1 leaves it out.
if [[ ${BENCH_SKIP_PANDOC:-0} != 1 ]]; then
  EnsureCommand pandoc pandoc && have_pandoc=1 || echo "bench: pandoc unavailable, skipped" >&2
fi
EnsurePythonModule docx python3-docx && have_python_docx=1 ||
  echo "bench: python3-docx unavailable, skipped" >&2

DOCX="$DATA_DIR/word/report.docx"
PPTX="$DATA_DIR/slides/deck.pptx"
[[ -f "$DOCX" && -f "$PPTX" ]] || python3 "$BENCH_DIR/gen_documents.py" "$DATA_DIR"
# Slow peers are timed once only: a best of three would take minutes and change nothing.
SLOW_RUNS=${BENCH_SLOW_RUNS:-1}

# Lines that carry text, to check that every program saw the same document.
TextLines() { tr -d '\r' <"$DATA_DIR/out/$1.stdout" | grep -c '[^[:space:]]' || true; }

PrintHeader "Word and slide text"
echo
echo "report.docx: $(stat -c %s "$DOCX") bytes, word/document.xml $(unzip -l "$DOCX" word/document.xml | awk 'NR == 4 { print $1 }') bytes"
echo "deck.pptx: $(stat -c %s "$PPTX") bytes, $(unzip -l "$PPTX" 'ppt/slides/*' | tail -n 1 | awk '{ print $2 " slide parts, " $1 " bytes" }')"

# docsalv writes the parts beside the document; a stale copy is deleted by the program itself,
# and the folder is removed before each run so every run extracts afresh.
Measure "docsalv -t docx" "rm -rf '$DATA_DIR/word/word'" "$BIN_DIR/docsalv" -t "$DOCX"
word_peers=()
if ((have_docx2txt)); then
  Measure "docx2txt" ":" docx2txt "$DOCX" -
  word_peers+=(docx2txt)
fi
if ((have_python_docx)); then
  MEASURE_RUNS=$SLOW_RUNS Measure "python-docx" ":" "$PEER_PYTHON" "$BENCH_DIR/peers/docx_python_docx.py" "$DOCX"
  word_peers+=(python-docx)
fi
if ((have_pandoc)); then
  MEASURE_RUNS=$SLOW_RUNS Measure "pandoc -t plain" ":" pandoc -f docx -t plain --wrap=none "$DOCX"
  word_peers+=("pandoc -t plain")
fi
PrintTable "Word document text ($DOCX)" "docsalv -t docx" "${word_peers[@]}"
echo -n "Output check, lines with text:"
for label in "docsalv -t docx" "${word_peers[@]}"; do echo -n " $label $(TextLines "${label//[^A-Za-z0-9]/_}");"; done
echo

Measure "docsalv -t pptx" "rm -rf '$DATA_DIR/slides/ppt'" "$BIN_DIR/docsalv" -t "$PPTX"
Measure "python stdlib" ":" "$PEER_PYTHON" "$BENCH_DIR/peers/pptx_stdlib.py" "$PPTX"
Measure "unzip -p + sed" ":" sh -c \
  "unzip -p '$PPTX' 'ppt/slides/slide*.xml' | sed -e 's|</a:p>|\n|g' -e 's|<[^>]*>||g'"
PrintTable "Slide text ($PPTX)" "docsalv -t pptx" "python stdlib" "unzip -p + sed"
echo -n "Output check, lines with text:"
for label in "docsalv -t pptx" "python stdlib" "unzip -p + sed"; do echo -n " $label $(TextLines "${label//[^A-Za-z0-9]/_}");"; done
echo
