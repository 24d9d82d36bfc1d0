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
    "versions": "drifted mirror, versions kept",
    "reorganised": "reorganised mirror",
}
PEER_LABELS = {"rsync": "rsync", "rsync-L": "rsync -L", "rsync-l": "rsync -l", "rclone": "rclone", "cp": "cp -a",
               "find": "find", "dd": "dd conv=fsync", "tar": "tar pipe", "no-moves": "ours --no-moves"}
# dd and tar: the device's limit for the fresh mirror (the tree's bytes as
# one file, and the tree as one stream), timed in the same run.
PEER_ORDER = ["rsync", "rsync-L", "rsync-l", "rclone", "cp", "find", "dd", "tar", "no-moves"]
MIRRORS = ("fresh", "noop", "drifted", "versions", "reorganised")

# (operation, peer, the most ours may take as a share of the peer's time),
# held on every tree that was run. A mirror's peer is timed with the sync
# that puts its copy on the disk, as ours is.
TARGETS = [
    ("noop", "find", 0.7),
    ("noop", "rsync", 0.5),
    ("count", "find", 0.7),
    ("check", "find", 0.6),
    ("fresh", "cp", 0.4),
    ("drifted", "rsync", 0.5),
    # Moves: the reorganised tree at a twentieth of rsync's time, and the
    # matching costing nothing noticeable where no move applies.
    ("reorganised", "rsync", 0.05),
    ("drifted", "no-moves", 1.05),
]
# The million tree: every operation's peak below this many bytes, and its
# time at most this many times its tenth's (the same tree at a tenth of the
# scale, 100,000 files at full scale).
MILLION_MEMORY = 100e6
MILLION_GROWTH = 11.0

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


def kind_of(result):
    return result.get("kind", result["tree"])


def peer_text(operation, peer):
    """The peer as timed: a mirror's with its closing sync."""
    return f"({PEER_LABELS[peer]}; sync)" if operation in MIRRORS else PEER_LABELS[peer]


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


def peers_run(document):
    """The peers this run timed, in the tables' order."""
    timed = {r["tool"] for r in document["results"]}
    return [peer for peer in PEER_ORDER if peer in timed]


def times_table(document):
    runs = index(document)
    peers = peers_run(document)
    header = ["Tree", "Operation", "ours (s)"] + [f"{PEER_LABELS[p]} (s)" for p in peers] + \
             [f"ours / {PEER_LABELS[p]}" for p in peers]
    rows = []
    for tree, operation in cases(document):
        row = [tree, OPERATION_LABELS[operation], seconds_text(runs[(tree, operation, "ours")]["seconds"])]
        for peer in peers:
            run = runs.get((tree, operation, peer))
            row.append(seconds_text(run["seconds"]) if run else "")
        for peer in peers:
            value = ratio(document, tree, operation, peer)
            row.append(f"{value:.2f}" if value is not None else "")
        rows.append(row)
    return table(header, rows)


def memory_table(document):
    runs = index(document)
    peers = peers_run(document)
    header = ["Tree", "Operation", "ours (MiB)"] + [f"{PEER_LABELS[p]} (MiB)" for p in peers]
    rows = []
    for tree, operation in cases(document):
        row = [tree, OPERATION_LABELS[operation]]
        for tool in ["ours"] + peers:
            run = runs.get((tree, operation, tool))
            row.append(f"{run['rss_kib'] / 1024:.1f}" if run else "")
        rows.append(row)
    return table(header, rows)


def trees(document):
    seen = []
    for tree, _ in cases(document):
        if tree not in seen:
            seen.append(tree)
    return seen


def tenth_of(document, tree):
    """The tree run at a tenth of this one's scale, of the same kind, if any."""
    ours = [r for r in document["results"] if r["tree"] == tree]
    for r in document["results"]:
        if r["tree"] != tree and kind_of(r) == kind_of(ours[0]) and "scale" in r and \
                abs(r["scale"] * 10 - ours[0]["scale"]) < 1e-9 * ours[0]["scale"]:
            return r["tree"]
    return None


def growth_row(document, tree, tenth, operation):
    runs = index(document)
    growth = {}
    for tool in ["ours"] + PEER_ORDER:
        big, small = runs.get((tree, operation, tool)), runs.get((tenth, operation, tool))
        if big and small and small["seconds"] > 0:
            growth[tool] = big["seconds"] / small["seconds"]
    if "ours" not in growth:
        return None
    peers = ", ".join(f"{PEER_LABELS[p]} {growth[p]:.1f}" for p in PEER_ORDER if p in growth)
    return [f"{OPERATION_LABELS[operation]}, {tree}", f"time ≤ {MILLION_GROWTH:g} × {tenth}'s",
            f"{growth['ours']:.1f}" + (f" (peers: {peers})" if peers else ""),
            "yes" if growth["ours"] <= MILLION_GROWTH else "no"]


def tree_targets(document, tree):
    """The rows of one tree: the time ratios, then its memory, then (for the
    million tree) its growth from its tenth."""
    runs = index(document)
    operations = [operation for name, operation in cases(document) if name == tree]
    rows = []
    for operation, peer, limit in TARGETS:
        value = ratio(document, tree, operation, peer)
        if value is not None:
            rows.append([f"{OPERATION_LABELS[operation]}, {tree}", f"ours / {peer_text(operation, peer)} ≤ {limit:g}",
                         f"{value:.2f}", "yes" if value <= limit else "no"])
    million = kind_of(runs[(tree, operations[0], "ours")]) == "million"
    for operation in operations:
        ours, rsync = runs[(tree, operation, "ours")], runs.get((tree, operation, "rsync"))
        if million:
            rows.append([f"{OPERATION_LABELS[operation]}, {tree}", f"peak memory < {MILLION_MEMORY / 1e6:.0f} MB",
                         f"{ours['rss_kib'] * 1024 / 1e6:.1f} MB", "yes" if ours["rss_kib"] * 1024 < MILLION_MEMORY else "no"])
        elif operation in MIRRORS and rsync:
            rows.append([f"{OPERATION_LABELS[operation]}, {tree}", "peak memory ≤ rsync's largest process",
                         f"{ours['rss_kib'] / 1024:.1f} / {rsync['rss_kib'] / 1024:.1f} MiB",
                         "yes" if ours["rss_kib"] <= rsync["rss_kib"] else "no"])
    tenth = tenth_of(document, tree) if million else None
    for operation in operations if tenth else []:
        row = growth_row(document, tree, tenth, operation)
        if row:
            rows.append(row)
    return rows


def targets_table(document):
    rows = [row for tree in trees(document) for row in tree_targets(document, tree)]
    return table(["Case", "Target", "Reached", "Met"], rows) if rows else ""


def differences(document):
    lines = []
    for r in document["results"]:
        if r["differences"]:
            lines.append(f"- {PEER_LABELS.get(r['tool'], r['tool'])}, {OPERATION_LABELS[r['operation']]} of "
                         f"{r['tree']}: the right tree differs from the left in {r['differences']} entries "
                         f"(first: {r['first_difference']})")
    return "\n".join(lines)


def conditions(machine):
    """How the run was made, in words: the cache, the processors, the order, the settling."""
    words = ["cold cache (dropped before every run)" if machine.get("cold") else "warm cache"]
    if machine.get("cpus"):
        words.append(f"every tool pinned to processors {machine['cpus']}")
    if "order_seed" in machine:
        words.append(f"tools in a shuffled order each round (--order-seed {machine['order_seed']})")
    if "longest_settle" in machine:
        trim = "sync and fstrim" if machine.get("trim") else "sync"
        words.append(f"the device settled before every run ({trim}, then a wait for writeback and discards: "
                     f"median {machine['median_settle']:.2f} s, longest {machine['longest_settle']:.2f} s)")
    return "; ".join(words)


def limits_table(document):
    """The fresh mirror against the device's limit: the same bytes as one
    file (dd, written through), and the tree as one stream (the tar pipe,
    `tar -cf - | tar -xf -`)."""
    runs = index(document)
    rows = []
    for tree, operation in cases(document):
        ours = runs[(tree, operation, "ours")]
        limits = [runs.get((tree, operation, tool)) for tool in ("dd", "tar", "cp")]
        if operation != "fresh" or not any(limits[:2]):
            continue
        row = [tree, seconds_text(ours["seconds"])]
        for run in limits:
            row += [seconds_text(run["seconds"]), f"{ours['seconds'] / run['seconds']:.2f}"] if run else ["", ""]
        rows.append(row)
    return table(["Tree", "ours (s)", "dd conv=fsync (s)", "ours / dd", "tar pipe; sync (s)", "ours / tar",
                  "cp -a; sync (s)", "ours / cp -a"], rows) if rows else ""


def markdown(document):
    machine = document["machine"]
    parts = [
        f"Median of {machine['rounds']} rounds, {conditions(machine)}; {machine['cores']} cores, {machine['system']}"
        + (f"; trees scaled by {machine['scale']}" if machine["scale"] != 1.0 else "")
        + ("; million-tenth is the million tree at a tenth of that scale"
           if any(r["tree"] == "million-tenth" for r in document["results"]) else "") + ".",
        "Times (seconds, median) and ratios ours / peer (below 1 means we are faster); every mirror's "
        "time, ours and the peers', includes a `sync -f` of the copy's file system right after it:",
        times_table(document),
    ]
    limits = limits_table(document)
    if limits:
        parts += ["The fresh mirror against the device's limit, from the same rounds:", limits]
    parts += [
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
