#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws the ratios ours / peer of a benchmark run as grouped bars.

    chart.py RESULTS.json OUT.png

RESULTS.json is what bench/run.py leaves in its output folder. Needs
matplotlib (Debian: python3-matplotlib).
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.ticker  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402

from report import OPERATION_LABELS, PEER_LABELS, cases, peers_run, ratio  # noqa: E402

COLOURS = {"rsync": "#4878a8", "rsync-L": "#2c5a8a", "rsync-l": "#7aa0c8", "rclone": "#e0a030", "cp": "#60a060",
           "find": "#b05050", "dd": "#707070", "tar": "#a070b0", "no-moves": "#c08060"}


def draw(document, picture):
    groups = cases(document)
    peers = peers_run(document)
    width = 0.8 / len(peers)
    figure, axes = plt.subplots(figsize=(max(8, len(groups) * 0.9), 5.2), dpi=110)
    for number, peer in enumerate(peers):
        places, heights = [], []
        for place, (tree, operation) in enumerate(groups):
            value = ratio(document, tree, operation, peer)
            if value is not None:
                places.append(place - 0.4 + width * (number + 0.5))
                heights.append(value)
        if heights:
            bars = axes.bar(places, heights, width, label=f"ours / {PEER_LABELS[peer]}", color=COLOURS[peer])
            axes.bar_label(bars, fmt="%.2f", fontsize=7, padding=1)
    axes.axhline(1.0, color="black", linewidth=0.8)
    axes.set_xticks(range(len(groups)))
    axes.set_xticklabels([f"{OPERATION_LABELS[op]}\n{tree}" for tree, op in groups], fontsize=8)
    axes.set_yscale("log")
    plain = matplotlib.ticker.FuncFormatter(lambda value, _: f"{value:g}")
    axes.yaxis.set_major_formatter(plain)
    # A narrow range shows only minor ticks' labels, which would read 9×10⁻¹.
    axes.yaxis.set_minor_formatter(plain)
    axes.set_ylabel("time ours / time peer (log; below 1: we are faster)")
    axes.set_title("Zembrill against its peers, median wall-clock time (a mirror's with its closing sync)")
    axes.legend(fontsize=8, ncol=min(len(peers), 4), loc="upper center", bbox_to_anchor=(0.5, -0.13))
    figure.tight_layout()
    figure.savefig(picture)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0]) as results:
        draw(json.load(results), argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
