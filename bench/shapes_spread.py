#!/usr/bin/python3
"""Merges the tables of several runs of bench/shapes.sh into one: each shape's times of every run,
and the smallest and largest of its figures and ratios. Usage: shapes_spread.py RUN.md...
(bench/shapes.sh with SHAPES_REPEAT=N runs it N times and calls this)."""

import re
import sys

ROW = re.compile(r"^\| ([A-Za-z0-9_]+\.(?:xlsx|pptx|docx)) \|")


def main():
    rows = {}
    headers = []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as report:
            for line in report:
                if line.startswith("20") and "cores" in line:
                    headers.append(line.strip())
                if ROW.match(line):
                    cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                    rows.setdefault(cells[0], []).append(cells)
    print(f"## Shapes over {len(sys.argv) - 1} runs\n")
    for header in headers:
        print(f"- {header}")
    print()
    print("| shape | ours ms, each run | ours cpu s | faults | peak MB | peer | peer ms | wall ratio | cpu ratio | memory / (largest sheet + strings) |")
    print("|---|---|---|---|---|---|---|---|---|---|")

    def span(values, form):
        return form.format(min(values)) + "–" + form.format(max(values))

    for name, runs in rows.items():
        ours = "/".join(run[1] for run in runs)
        cpu = span([float(run[2]) for run in runs], "{:.2f}")
        faults = span([int(run[3]) for run in runs], "{}")
        peak = max(float(run[4]) for run in runs)
        peer_ms = span([int(run[6]) for run in runs], "{}")
        wall = span([float(run[8]) for run in runs], "{:.1f}")
        ratio = span([float(run[9]) for run in runs], "{:.1f}")
        print(f"| {name} | {ours} | {cpu} | {faults} | {peak:.1f} | {runs[0][5]} | {peer_ms} | {wall} | {ratio} | {runs[0][10]} |")


if __name__ == "__main__":
    main()
