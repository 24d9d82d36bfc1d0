# SPDX-License-Identifier: Apache-2.0
"""The tables of a benchmark run, the targets it is held to, and the docs page."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

OPERATION_LABELS = {
    "fresh": "fresh mirror",
    "noop": "no-op mirror",
    "drifted": "drifted mirror",
    "check": "tree check",
    "count": "count",
}
PEER_LABELS = {"rsync": "rsync", "rclone": "rclone", "cp": "cp -a", "find": "find"}
PEER_ORDER = ["rsync", "rclone", "cp", "find"]

# (tree, operation, peer, the most ours may take as a share of the peer's time)
TARGETS = [
    ("mixed", "noop", "find", 1.0),
    ("mixed", "drifted", "rsync", 0.6),
    ("mixed", "fresh", "cp", 1.0),
    ("large", "fresh", "cp", 1.0),
    ("mixed", "check", "find", 1.0),
    ("mixed", "count", "find", 1.0),
]

BEGIN = "<!-- results: begin (written by bench/run.py --update-docs) -->"
END = "<!-- results: end -->"


def index(document):
    return {(r["tree"], r["operation"], r["tool"]): r for r in document["results"]}


def cases(document):
    seen = []
    for r in document["results"]:
        if (r["tree"], r["operation"]) not in seen:
            seen.append((r["tree"], r["operation"]))
    return seen


def ratio(document, tree, operation, peer):
    runs = index(document)
    ours, theirs = runs.get((tree, operation, "ours")), runs.get((tree, operation, peer))
    if not ours or not theirs or theirs["seconds"] <= 0:
        return None
    return ours["seconds"] / theirs["seconds"]


def seconds_text(value):
    return f"{value:.3f}" if value < 10 else f"{value:.2f}"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def times_table(document):
    runs = index(document)
    header = ["Tree", "Operation", "ours (s)"] + [f"{PEER_LABELS[p]} (s)" for p in PEER_ORDER] + \
             [f"ours / {PEER_LABELS[p]}" for p in PEER_ORDER]
    rows = []
    for tree, operation in cases(document):
        row = [tree, OPERATION_LABELS[operation], seconds_text(runs[(tree, operation, "ours")]["seconds"])]
        for peer in PEER_ORDER:
            run = runs.get((tree, operation, peer))
            row.append(seconds_text(run["seconds"]) if run else "")
        for peer in PEER_ORDER:
            value = ratio(document, tree, operation, peer)
            row.append(f"{value:.2f}" if value is not None else "")
        rows.append(row)
    return table(header, rows)


def memory_table(document):
    runs = index(document)
    header = ["Tree", "Operation", "ours (MiB)"] + [f"{PEER_LABELS[p]} (MiB)" for p in PEER_ORDER]
    rows = []
    for tree, operation in cases(document):
        row = [tree, OPERATION_LABELS[operation]]
        for tool in ["ours"] + PEER_ORDER:
            run = runs.get((tree, operation, tool))
            row.append(f"{run['rss_kib'] / 1024:.1f}" if run else "")
        rows.append(row)
    return table(header, rows)


def targets_table(document):
    runs = index(document)
    rows = []
    for tree, operation, peer, limit in TARGETS:
        value = ratio(document, tree, operation, peer)
        if value is None:
            continue
        met = "yes" if value <= limit else "no"
        rows.append([f"{OPERATION_LABELS[operation]}, {tree}", f"ours / {PEER_LABELS[peer]} ≤ {limit:.1f}",
                     f"{value:.2f}", met])
    for tree, operation in cases(document):
        ours, rsync = runs.get((tree, operation, "ours")), runs.get((tree, operation, "rsync"))
        if ours and rsync:
            met = "yes" if ours["rss_kib"] <= rsync["rss_kib"] else "no"
            rows.append([f"{OPERATION_LABELS[operation]}, {tree}", "peak memory ≤ rsync's",
                         f"{ours['rss_kib'] / 1024:.1f} / {rsync['rss_kib'] / 1024:.1f} MiB", met])
    return table(["Case", "Target", "Reached", "Met"], rows) if rows else ""


def differences(document):
    lines = []
    for r in document["results"]:
        if r["differences"]:
            lines.append(f"- {PEER_LABELS.get(r['tool'], r['tool'])}, {OPERATION_LABELS[r['operation']]} of "
                         f"{r['tree']}: the right tree differs from the left in {r['differences']} entries "
                         f"(first: {r['first_difference']})")
    return "\n".join(lines)


def markdown(document):
    machine = document["machine"]
    parts = [
        f"Median of {machine['rounds']} rounds, warm cache; {machine['cores']} cores, {machine['system']}"
        + (f"; trees scaled by {machine['scale']}" if machine["scale"] != 1.0 else "") + ".",
        "Times (seconds, median) and ratios ours / peer (below 1 means we are faster):",
        times_table(document),
        "Peak resident memory (MiB, the largest process of a run):",
        memory_table(document),
    ]
    targets = targets_table(document)
    if targets:
        parts += ["Targets:", targets]
    mismatches = differences(document)
    if mismatches:
        parts += ["Runs whose result differs from the left tree:", mismatches]
    return "\n\n".join(parts) + "\n"


def chart_interpreter():
    """Python with matplotlib: this one, or the system's, where Debian installs it."""
    try:
        import matplotlib  # noqa: F401
        return sys.executable
    except ImportError:
        system = shutil.which("python3", path="/usr/bin")
        return system or sys.executable


def update_docs(document, page, picture):
    import json
    import tempfile
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as results:
        json.dump(document, results)
    try:
        subprocess.run([chart_interpreter(), str(Path(__file__).with_name("chart.py")), results.name,
                        str(picture)], check=True)
    finally:
        os.unlink(results.name)
    section = f"{BEGIN}\n\n{markdown(document)}\n{END}"
    text = page.read_text() if page.exists() else ""
    if BEGIN in text and END in text:
        text = re.sub(re.escape(BEGIN) + ".*?" + re.escape(END), lambda _: section, text, flags=re.S)
    else:
        text = text.rstrip() + "\n\n" + section + "\n"
    page.write_text(text)
