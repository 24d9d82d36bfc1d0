#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Times our engine against rsync, rclone, cp and find on the same trees.

Builds the driver (release), builds the trees, then runs every tool on every
chosen tree and operation for a number of rounds, the tools taking turns in
each round, and prints the median times with the ratios ours/peer, the peak
memory, and the targets each tree is held to. A mirror's time, ours and every
peer's, includes a `sync -f` of the copy's file system right after it, since
our mirror ends with its copy on the disk.

    bench/run.py [--out DIR] [--trees small,large,mixed,million]
                 [--ops fresh,noop,drifted,check,count,versions,reorganised] [--rounds 5]
                 [--scale 1.0] [--cpus LIST] [--order-seed N] [--cold]
                 [--update-docs] [--syscalls]

Before every timed run the device is settled: `sync`, `fstrim` of the
benchmark's file system where that works, and a wait (at most 30 s) until
the kernel has no writeback in progress and the device no discard or write
left in flight, so that no tool pays for the blocks the previous one freed.
The tools run in another order in every round, shuffled with a seed that
is printed (--order-seed repeats an order).

--cpus runs every tool (and everything between the runs) on those
processors only, as `taskset -c LIST` would; the results name them.

The fresh mirror is also set against the device's own limit in the same
run: the tree's bytes as one file written by `dd ... conv=fsync`, and the
tree through `tar -cf - | tar -xf -`, each followed by the same sync. A tree
that holds symbolic links is also mirrored by `rsync -L` (links on the left
followed, as ours does) beside `rsync -l` (links copied as links).

"reorganised" mirrors the tree as the user reorganised it since its copy
was made (its largest top folder renamed, a tenth of the files moved into
new folders) onto that copy: ours moves on the copy what rsync copies again.
It and the drifted mirror also run ours with --no-moves ("no moves"): the
matching must cost nothing noticeable where no move applies.

--cold drops the page cache (as root) before every timed run instead of
warming it, for the no-op and drifted mirrors (the default operations then).

The million tree (1,000,000 empty files) is run only when asked for; with it
goes the same tree at a tenth of the scale ("million-tenth"), against which
its growth is judged.

With --syscalls, each operation runs once under `strace -f -c` instead of
being timed, and the table gives folder listings (getdents64) per folder and
metadata questions per file, per side, next to find's for the same trees.

Quick run:  bench/run.py --trees small --rounds 3 --scale 0.1
The trees go to --out, or $ZEMBRILL_BENCH_OUT, or bench/out/ (git-ignored).
"""

import argparse
import contextlib
import fcntl
import json
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import make_trees
import report

BENCH = Path(__file__).resolve().parent
ROOT = BENCH.parent
TREES = ["small", "large", "mixed", "million"]
# The million tree costs about 4 million inodes and, on a disk like this
# one, minutes per fresh copy removed: asked for by name only.
DEFAULT_TREES = ["small", "large", "mixed"]
# The tree each million-file time is compared with, at this share of its scale.
TENTH = ("million-tenth", 0.1)
OPERATIONS = ["fresh", "noop", "drifted", "check", "count", "versions", "reorganised"]
# "versions": the drifted mirror with --versions inside the copy, set against
# the drifted mirror: its moves are renames, so it must cost about the same.
# "reorganised": the reorganised left tree onto a copy of the tree as it was.
DEFAULT_OPERATIONS = ["fresh", "noop", "drifted", "check", "count"]
PEERS = {
    "fresh": ["rsync", "rclone", "cp"],
    "noop": ["rsync", "rclone", "find"],
    "drifted": ["rsync", "rclone"],
    "check": ["find"],
    "count": ["find"],
    "versions": [],
    "reorganised": ["rsync"],
}
# Ours run another way beside ours, where it tells what a feature costs.
OWN_VARIANTS = {"drifted": ["no-moves"], "reorganised": ["no-moves"]}
# The left tree each operation mirrors (the tree as generated, unless named).
LEFT = {"reorganised": "reorganised"}
# The right-hand tree each operation starts from: nothing, an identical copy,
# or the drifted copy (a fresh working copy before each run when it writes).
STARTING_RIGHT = {"fresh": None, "noop": "same", "drifted": "drifted", "check": "same", "count": "drifted",
                  "versions": "drifted", "reorganised": "same"}
WRITES = {"fresh", "noop", "drifted", "versions", "reorganised"}
# Where the versions operation keeps what it replaces and deletes: inside the
# copy, as the window keeps them, and left out of the comparison.
VERSIONS_FOLDER = ".zembrill-versions"
# The fresh mirror's device limits, run beside its peers.
LIMITS = ["dd", "tar"]
# The left tree's bytes in one file, beside the trees: what dd copies.
ONE_FILE = "one-file"
# A tree with symbolic links: rsync as ours (links followed) and as rsync's -l.
LINK_PEERS = ["rsync-L", "rsync-l"]
# The longest wait for the device to settle before a timed run.
SETTLE_LIMIT = 30.0


def say(text):
    print(text, file=sys.stderr, flush=True)


def run_checked(command, **options):
    result = subprocess.run(command, **options)
    if result.returncode != 0:
        raise SystemExit(f"run.py: {' '.join(map(str, command))} failed ({result.returncode})")
    return result


# ---------------------------------------------------------------- the driver

def build_lock_path():
    return os.environ.get("ZEMBRILL_BUILD_LOCK", os.path.join(tempfile.gettempdir(), "zembrill-build.lock"))


@contextlib.contextmanager
def holding_build_lock():
    """The machine's build lock, held while the trees are made and the tools
    timed: one build, test or benchmark at a time, and quieter figures. The
    build takes the same lock, so run.py is not to be wrapped in flock."""
    handle = os.open(build_lock_path(), os.O_RDONLY | os.O_CREAT | os.O_CLOEXEC, 0o666)
    try:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            say(f"run.py: waiting for {build_lock_path()} (a build, a test or a benchmark is running)")
            fcntl.flock(handle, fcntl.LOCK_EX)
        yield
    finally:
        os.close(handle)


def build_driver():
    """The release build of zembrill-cli (and of zembrill-bench, whose
    sibling drives the window's own panel), through the shared build lock."""
    locked = ["flock", build_lock_path()]
    build_dir = ROOT / "build" / "release"
    configure = subprocess.run(locked + ["cmake", "--preset", "release"], cwd=ROOT,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if configure.returncode != 0:
        # The window may not build here (no Qt, or work in progress): the
        # engine alone is enough for a null panel.
        say("run.py: the release preset does not configure; building the engine alone")
        build_dir = ROOT / "build" / "release-engine"
        run_checked(locked + ["cmake", "--preset", "release", "-B", str(build_dir),
                              "-DZEMBRILL_BUILD_UI=OFF", "-DZEMBRILL_BUILD_TESTS=OFF"],
                    cwd=ROOT, stdout=subprocess.DEVNULL)
    run_checked(locked + ["cmake", "--build", str(build_dir), "-j2", "--target", "zembrill-cli", "zembrill-bench"],
                cwd=ROOT, stdout=subprocess.DEVNULL)
    return build_dir / "src" / "app" / "zembrill-cli"


def generator_stamp(kind, seed, scale):
    source = (BENCH / "make_trees.py").read_bytes()
    return {"kind": kind, "seed": seed, "scale": scale, "generator": hash_bytes(source)}


def hash_bytes(data):
    import hashlib
    return hashlib.sha256(data).hexdigest()[:16]


def check_room(home, name, kind, seed, scale):
    """Stops the run before it writes when the file system lacks the bytes or
    the inodes for the tree's four copies: left, drifted, same and the work
    copy a fresh or drifted mirror writes (with a little to spare)."""
    files, folders, size = make_trees.tree_counts(kind, seed, scale)
    copies = 5.2 if kind != "million" else 4.2  # the reorganised left too
    needed_bytes = (size + folders * 4096) * copies + 256 * 2**20
    needed_inodes = (files + folders) * copies + 10_000
    room = os.statvfs(home)
    free_bytes = room.f_bavail * room.f_frsize
    if free_bytes < needed_bytes:
        raise SystemExit(f"run.py: {name} needs about {needed_bytes / 1e9:.1f} GB under {home.parent}, "
                         f"{free_bytes / 1e9:.1f} GB free")
    # A file system without a fixed number of inodes reports none at all.
    if room.f_files and room.f_favail < needed_inodes:
        raise SystemExit(f"run.py: {name} needs about {needed_inodes / 1e6:.1f} million inodes under "
                         f"{home.parent}, {room.f_favail / 1e6:.1f} million free")


def prepare_tree(out, name, kind, seed, scale):
    """out/NAME/{left, drifted, same, reorganised}, rebuilt only when the generator or its settings changed."""
    home = out / name
    stamp_file = home / "stamp.json"
    stamp = generator_stamp(kind, seed, scale)
    if stamp_file.exists() and json.loads(stamp_file.read_text()) == stamp:
        return home
    if home.exists():
        say(f"removing the old {name} trees")
        remove(home)
    home.mkdir(parents=True)
    check_room(home, name, kind, seed, scale)
    say(f"building the {name} trees")
    common = ["--seed", str(seed), "--scale", str(scale)]
    generator = [sys.executable, str(BENCH / "make_trees.py"), kind]
    took = []
    commands = [generator + [str(home / "left")] + common,
                generator + [str(home / "drifted"), "--drifted"] + common,
                ["cp", "-a", str(home / "left"), str(home / "same")]]
    if kind != "million":
        commands.append(generator + [str(home / "reorganised"), "--reorganised"] + common)
    for command in commands:
        start = time.perf_counter()
        run_checked(command, stdout=subprocess.DEVNULL)
        took.append(time.perf_counter() - start)
    say(f"built the {name} trees: left in {took[0]:.1f} s, drifted in {took[1]:.1f} s, "
        f"the same copy (cp -a) in {took[2]:.1f} s")
    stamp_file.write_text(json.dumps(stamp))
    return home


def read_contents(folder):
    """Reads every file once, so that copies start from a warm page cache."""
    for parent, _, files in os.walk(folder):
        for name in files:
            with open(os.path.join(parent, name), "rb") as source:
                while source.read(1 << 20):
                    pass


def read_contents_of(path):
    with open(path, "rb") as source:
        while source.read(1 << 20):
            pass


def warm_metadata(*folders):
    present = [str(folder) for folder in folders if folder.exists()]
    if present:
        subprocess.run(["find", *present, "-printf", ""], check=True)


def remove(path):
    if path.exists():
        subprocess.run(["rm", "-rf", str(path)], check=True)


def same_names_and_sizes(left, right, follow_links=True):
    """The relative paths that differ in presence, kind or size between two
    trees (a link on the left taken for what it points to, unless told)."""
    def entries(root):
        found = {}
        for parent, folders, files in os.walk(root):
            base = os.path.relpath(parent, root)
            for name in folders:
                found[os.path.join(base, name)] = -1
            if base == ".":
                folders[:] = [name for name in folders if name != VERSIONS_FOLDER]
                found.pop(os.path.join(base, VERSIONS_FOLDER), None)
            for name in files:
                path = os.path.join(parent, name)
                found[os.path.join(base, name)] = os.stat(path).st_size if follow_links and \
                    os.path.exists(path) else os.lstat(path).st_size
        return found
    ours, theirs = entries(left), entries(right)
    return sorted(path for path in ours.keys() | theirs.keys() if ours.get(path) != theirs.get(path))


# ---------------------------------------------------------------- one run

def command_for(tool, operation, left, right, driver, panel):
    if tool == "no-moves":
        return command_for("ours", operation, left, right, driver, panel) + ["--no-moves"]
    if tool == "ours":
        kind = "mirror" if operation in WRITES else operation
        if panel == "window":
            # The window's own panel, offscreen: the bench driver's sibling.
            bench = Path(driver).parent.parent.parent / "bench" / "zembrill-bench"
            return [str(bench), kind, str(left), str(right), "--panel", panel]
        quiet = ["--quiet"] if kind == "mirror" else []
        versions = ["--versions", str(Path(right) / VERSIONS_FOLDER)] if operation == "versions" else []
        return [str(driver), kind, str(left), str(right), "--json"] + quiet + versions
    if tool == "rsync":
        return ["rsync", "-r", "-t", "--delete", "--size-only", f"{left}/", f"{right}/"]
    if tool in ("rsync-l", "rsync-L"):
        return ["rsync", "-r", "-t", tool[-2:], "--delete", "--size-only", f"{left}/", f"{right}/"]
    if tool == "dd":
        # The same bytes as one file, written through to the device: what the
        # disk allows, without a single folder or file to create.
        return ["dd", f"if={Path(left).parent / ONE_FILE}", f"of={right}", "bs=4M", "conv=fsync", "status=none"]
    if tool == "tar":
        # The whole tree as one stream: one process reads, one writes.
        return ["sh", "-c", 'mkdir "$2" && tar -C "$1" -cf - . | tar -C "$2" -xf -', "tar", str(left), str(right)]
    if tool == "rclone":
        return ["rclone", "sync", "--size-only", str(left), str(right)]
    if tool == "cp":
        return ["cp", "-a", str(left), str(right)]
    if tool == "find":
        return ["find", str(left), str(right), "-printf", "%s\n"]
    raise ValueError(tool)


def timed(command, then_sync=None):
    """Wall-clock seconds, of which the closing sync's, peak resident KiB (the
    largest process of the run) and standard output.

    With then_sync, `sync -f` of that path's file system (syncfs, what our
    mirror ends with) runs right after the command, inside the time: the
    copy is then on the disk, whoever made it. It runs beside the command
    rather than in one `sh -c` with it, so that GNU time measures the tool
    alone and the time holds no shell.

    GNU time reports the peak: measured from here it would include this
    interpreter's own memory, which a child keeps as its high-water mark
    across exec. Its %M is the tool's largest process, children included
    (wait4 folds a reaped child's peak into its parent's)."""
    with open(os.devnull, "wb") as null, tempfile.TemporaryFile() as out, \
            tempfile.TemporaryFile() as err, tempfile.NamedTemporaryFile("r") as peak:
        capture = out if command[0].endswith(("zembrill-cli", "zembrill-bench")) else null
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command, stdout=capture, stderr=err)
        ran = time.perf_counter()
        if result.returncode == 0 and then_sync is not None:
            result = subprocess.run(["sync", "-f", str(then_sync)], stderr=err)
        seconds = time.perf_counter() - start
        if result.returncode != 0:
            err.seek(0)
            raise SystemExit(f"run.py: {' '.join(command)} failed ({result.returncode}):\n"
                             f"{err.read().decode(errors='replace')[-2000:]}")
        out.seek(0)
        return seconds, seconds - (ran - start), int(peak.read().split()[-1]), out.read().decode()


def prepare_right(operation, home):
    """The right-hand tree the operation starts from, made ready."""
    start_from = STARTING_RIGHT[operation]
    if operation in WRITES and operation != "noop":
        right = home / "work"
        if start_from and right.exists() and shutil.which("rsync"):
            run_checked(["rsync", "-a", "--delete", f"{home / start_from}/", f"{right}/"])
        else:
            remove(right)
            if start_from:
                run_checked(["cp", "-a", str(home / start_from), str(right)])
        return right
    return home / start_from


def one_run(tool, operation, home, driver, panel, verify, settler, cold):
    left = home / LEFT.get(operation, "left")
    # Only what the last run changed is put back (names, sizes, times): far
    # less writing than a whole new copy.
    right = prepare_right(operation, home)
    # Nothing still being written back or discarded, so that no tool pays for
    # what the one before it (or the reset above) freed or wrote.
    settle_seconds = settler.settle()
    if cold:
        drop_page_cache()
    else:
        # Every folder's metadata in memory.
        warm_metadata(left, right)
    # A mirror ends with its copy on the disk: the copy's file system is
    # synced inside every tool's time (the folder above the right side, which
    # a fresh mirror has yet to make).
    then_sync = right.parent if operation in WRITES else None
    seconds, sync_seconds, rss, output = timed(command_for(tool, operation, left, right, driver, panel), then_sync)
    figures = json.loads(output) if output.strip() else {}
    problems = []
    if verify and operation in WRITES and tool != "dd":
        problems = same_names_and_sizes(left, right, follow_links=tool != "rsync-l")
    return {"seconds": seconds, "sync_seconds": sync_seconds, "rss_kib": rss, "figures": figures,
            "settle_seconds": settle_seconds,
            "differences": len(problems), "first_difference": problems[0] if problems else None}


# ---------------------------------------------------------------- the device between runs

def mount_point(path):
    path = Path(path).resolve()
    while not os.path.ismount(path):
        path = path.parent
    return path


def block_device(path):
    """The name under /sys/class/block of the device holding path, or None
    (a file system on no block device, such as tmpfs)."""
    number = os.stat(path).st_dev
    link = Path(f"/sys/dev/block/{os.major(number)}:{os.minor(number)}")
    if not link.exists():
        return None
    name = link.resolve().name
    return name if Path(f"/sys/class/block/{name}/stat").exists() else None


def meminfo_kib(*names):
    values = {}
    with open("/proc/meminfo") as info:
        for line in info:
            key, _, rest = line.partition(":")
            if key in names:
                values[key] = int(rest.split()[0])
    return values


class Settler:
    """Waits, before a timed run, until the device has finished with the
    previous one: `sync`, then `fstrim` of the file system (a device with
    online discard otherwise discards the blocks an `rm -rf` freed during
    the next run), then a bounded wait until the kernel writes nothing back
    and the device has no request in flight and no discard still arriving."""

    # Dirty pages left after a sync belong to other programs on a shared
    # machine; this much is quiet enough.
    QUIET_DIRTY_KIB = 64 * 1024

    def __init__(self, path):
        self.mount = mount_point(path)
        self.device = block_device(self.mount)
        self.trim = shutil.which("fstrim") is not None
        self.waits = []

    def device_state(self):
        if self.device is None:
            return (0, 0)
        # Fields 9 and 12 of the block device's stat: requests in flight,
        # discards completed (absent on old kernels).
        fields = Path(f"/sys/class/block/{self.device}/stat").read_text().split()
        return (int(fields[8]), int(fields[11]) if len(fields) > 11 else 0)

    def settle(self):
        start = time.perf_counter()
        subprocess.run(["sync"], check=True)
        if self.trim:
            trimmed = subprocess.run(["fstrim", str(self.mount)], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
            if trimmed.returncode != 0:
                self.trim = False
                say(f"run.py: fstrim {self.mount} does not work here, left out: {trimmed.stderr.strip()}")
        before = self.device_state()
        while time.perf_counter() - start < SETTLE_LIMIT:
            time.sleep(0.2)
            memory = meminfo_kib("Dirty", "Writeback")
            now = self.device_state()
            if memory.get("Dirty", 0) > self.QUIET_DIRTY_KIB:
                subprocess.run(["sync"], check=True)
            elif memory.get("Writeback", 0) == 0 and now[0] == 0 and now[1] == before[1]:
                break
            before = now
        waited = time.perf_counter() - start
        self.waits.append(waited)
        return waited


def drop_page_cache():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as caches:
        caches.write("3\n")


def check_cold():
    if os.geteuid() != 0:
        raise SystemExit("run.py: --cold drops the page cache, which needs root")
    try:
        drop_page_cache()
    except OSError as error:
        raise SystemExit(f"run.py: --cold: cannot drop the page cache here ({error})")


def parse_cpus(text):
    """A processor list as taskset writes it: 0,1 or 0-3,6."""
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        if not first.isdigit() or (last and not last.isdigit()):
            raise ValueError(text)
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def cpus_text(cpus):
    return ",".join(str(cpu) for cpu in sorted(cpus))


def has_links(root):
    for parent, folders, files in os.walk(root):
        if any(os.path.islink(os.path.join(parent, name)) for name in folders + files):
            return True
    return False


def write_one_file(home):
    """home/one-file: the left tree's bytes one after the other, for dd."""
    left, target = home / "left", home / ONE_FILE
    total = sum(os.lstat(os.path.join(parent, name)).st_size
                for parent, _, files in os.walk(left) for name in files)
    if target.exists() and target.stat().st_size == total:
        return
    say(f"writing the {home.name} tree's {total / 1e6:.0f} MB as one file")
    with open(target, "wb") as out:
        for parent, folders, files in os.walk(left):
            folders.sort()
            for name in sorted(files):
                path = os.path.join(parent, name)
                if not os.path.islink(path):
                    with open(path, "rb") as source:
                        shutil.copyfileobj(source, out, 1 << 20)


def round_order(tools, rng):
    order = list(tools)
    rng.shuffle(order)
    return order


# ---------------------------------------------------------------- system calls

LISTINGS = ["getdents64"]
QUESTIONS = ["newfstatat", "statx", "lstat", "stat", "fstat"]
STRACE_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)\s*$")


def tree_size(root):
    """Folders (the root included) and other entries of a tree; (0, 0) when it is missing."""
    if not root.exists():
        return 0, 0
    folders, files = 1, 0
    for _, subfolders, names in os.walk(root):
        folders += len(subfolders)
        files += len(names)
    return folders, files


def traced_calls(command):
    """How many times the command (and its threads) made each system call of interest."""
    with tempfile.NamedTemporaryFile("r") as summary:
        traced = ["strace", "-f", "-c", "-o", summary.name, "-e", "trace=" + ",".join(LISTINGS + QUESTIONS)]
        subprocess.run(traced + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        calls = {}
        for line in summary.read().splitlines():
            match = STRACE_LINE.match(line)
            if match:
                calls[match.group(2)] = int(match.group(1))
        return calls


def syscall_rows(trees, operations, out, args, driver, peers):
    rows = []
    for tree in trees:
        home = prepare_tree(out, tree, tree, args.seed, args.scale)
        for operation in operations:
            tools = ["ours"] + [peer for peer in ("find", "rsync") if peer in peers and
                                (peer in PEERS[operation] or peer == "find")]
            for tool in tools:
                right = prepare_right(operation, home)
                left_folders, left_files = tree_size(home / "left")
                right_folders, right_files = tree_size(right)
                calls = traced_calls(command_for(tool, operation, home / "left", right, driver, "null"))
                folders = left_folders + right_folders
                files = left_files + right_files
                sides = 2 if right.exists() else 1
                listings = sum(calls.get(name, 0) for name in LISTINGS)
                questions = sum(calls.get(name, 0) for name in QUESTIONS)
                rows.append({"tree": tree, "operation": operation, "tool": tool, "calls": calls,
                             "folders": folders, "files": files,
                             # getdents64 is called until it returns nothing: two calls list a small folder once.
                             "listings_per_folder": listings / max(folders, 1),
                             "questions_per_file": questions / max(files, 1)})
                say(f"{tree} {operation} {tool}: traced")
            remove(home / "work")
    return rows


def syscall_table(rows):
    lines = ["| tree | operation | tool | getdents64 per folder | metadata questions per file | "
             "getdents64 | newfstatat | statx | lstat/stat | fstat |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for row in rows:
        calls = row["calls"]
        lines.append(f"| {row['tree']} | {row['operation']} | {row['tool']} | {row['listings_per_folder']:.2f} | "
                     f"{row['questions_per_file']:.2f} | {calls.get('getdents64', 0)} | "
                     f"{calls.get('newfstatat', 0)} | {calls.get('statx', 0)} | "
                     f"{calls.get('lstat', 0) + calls.get('stat', 0)} | {calls.get('fstat', 0)} |")
    return "\n".join(lines)


SYSCALLS_BEGIN = "<!-- syscalls: begin (written by bench/run.py --syscalls --update-docs) -->"
SYSCALLS_END = "<!-- syscalls: end -->"


def update_syscall_docs(table, page):
    text = page.read_text()
    block = f"{SYSCALLS_BEGIN}\n{table}\n{SYSCALLS_END}"
    if SYSCALLS_BEGIN in text:
        before, rest = text.split(SYSCALLS_BEGIN, 1)
        after = rest.split(SYSCALLS_END, 1)[1]
        text = before + block + after
    else:
        text = text.rstrip("\n") + "\n\n## System calls\n\n" + block + "\n"
    page.write_text(text)


# ---------------------------------------------------------------- the whole run

def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.environ.get("ZEMBRILL_BENCH_OUT", str(BENCH / "out")))
    parser.add_argument("--trees", default=",".join(DEFAULT_TREES),
                        help=f"from {', '.join(TREES)} (default {','.join(DEFAULT_TREES)})")
    parser.add_argument("--ops", help=f"from {', '.join(OPERATIONS)} (default {','.join(DEFAULT_OPERATIONS)})")
    parser.add_argument("--peers", default="rsync,rclone,cp,find,dd,tar",
                        help="the peers to run, where they apply (dd and tar: the fresh mirror's device limits)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scale", type=float, default=1.0, help="shrinks the trees for a quick run")
    parser.add_argument("--panel", choices=["null", "window"], default="null")
    parser.add_argument("--driver", help="a zembrill-cli already built (skips the build)")
    parser.add_argument("--cpus", help="run every tool on these processors only (0,1 or 0-3), as taskset -c does")
    parser.add_argument("--order-seed", type=int,
                        help="the seed of the tools' order in each round (printed; a new one by default)")
    parser.add_argument("--cold", action="store_true",
                        help="drop the page cache before every timed run (root; default ops noop,drifted)")
    parser.add_argument("--syscalls", action="store_true",
                        help="count listings and metadata questions under strace instead of timing")
    parser.add_argument("--update-docs", action="store_true",
                        help="write the table into docs/performance.md and the chart docs/performance.png")
    args = parser.parse_args(argv)
    if args.ops is None:
        args.ops = "noop,drifted" if args.cold else ",".join(DEFAULT_OPERATIONS)
    if args.cpus is not None:
        try:
            args.cpus = parse_cpus(args.cpus)
        except ValueError:
            parser.error(f"--cpus: {args.cpus} is not a list of processors such as 0,1 or 0-3")
        if not hasattr(os, "sched_setaffinity"):
            parser.error("--cpus: this system cannot pin a process to processors")
        if not args.cpus <= os.sched_getaffinity(0):
            parser.error(f"--cpus: {cpus_text(args.cpus)} is not within the processors allowed here "
                         f"({cpus_text(os.sched_getaffinity(0))})")
    if args.order_seed is None:
        args.order_seed = random.SystemRandom().randrange(1_000_000)
    for name, chosen, allowed in (("trees", args.trees, TREES), ("ops", args.ops, OPERATIONS),
                                  ("peers", args.peers, ["rsync", "rclone", "cp", "find", "dd", "tar"])):
        unknown = set(chosen.split(",")) - set(allowed)
        if unknown:
            parser.error(f"--{name}: unknown {', '.join(sorted(unknown))} (choose from {', '.join(allowed)})")
    return args


def tree_runs(trees, scale):
    """(name, kind, scale) of every tree to run: the million tree comes after
    its tenth, the 100,000-file tree of the same shape its time is held to."""
    runs = []
    for tree in trees:
        if tree == "million":
            runs.append((TENTH[0], tree, scale * TENTH[1]))
        runs.append((tree, tree, scale))
    return runs


def main(argv):
    args = parse_arguments(argv)
    trees = [tree for tree in TREES if tree in args.trees.split(",")]
    operations = [op for op in OPERATIONS if op in args.ops.split(",")]
    peers = []
    for peer in args.peers.split(","):
        if shutil.which(peer):
            peers.append(peer)
        else:
            say(f"run.py: {peer} is not installed, left out (bash scripts/install-deps.sh --bench)")
    driver = Path(args.driver) if args.driver else build_driver()
    if args.cold:
        check_cold()
    if args.cpus is not None:
        # Inherited by every process started from here on: each tool, and its
        # closing sync, runs under the same affinity.
        os.sched_setaffinity(0, args.cpus)
        say(f"run.py: every tool runs on processors {cpus_text(args.cpus)}")
    say(f"run.py: the tools' order in each round is shuffled with --order-seed {args.order_seed}")
    with holding_build_lock():
        return measure(args, trees, operations, peers, driver)


def measure(args, trees, operations, peers, driver):
    out = Path(args.out).resolve()
    if args.syscalls:
        if not shutil.which("strace"):
            raise SystemExit("run.py: --syscalls needs strace (bash scripts/install-deps.sh --bench)")
        table = syscall_table(syscall_rows(trees, operations, out, args, driver, peers))
        print(table)
        if args.update_docs:
            update_syscall_docs(table, ROOT / "docs" / "performance.md")
        return 0

    results = []
    rng = random.Random(args.order_seed)
    out.mkdir(parents=True, exist_ok=True)
    settler = Settler(out)
    for tree, kind, scale in tree_runs(trees, args.scale):
        home = prepare_tree(out, tree, kind, args.seed, scale)
        with_bytes = make_trees.tree_counts(kind, args.seed, scale)[2] > 0
        if with_bytes and "fresh" in operations and "dd" in peers:
            write_one_file(home)
        if with_bytes and not args.cold:
            read_contents(home / "left")
            if (home / ONE_FILE).exists():
                read_contents_of(home / ONE_FILE)
        links = has_links(home / "left")
        for operation in operations:
            if operation == "reorganised" and not (home / "reorganised").exists():
                continue  # the million tree is not reorganised
            tools = ["ours"] + OWN_VARIANTS.get(operation, []) + [peer for peer in PEERS[operation] if peer in peers]
            if operation == "fresh" and with_bytes:
                tools += [limit for limit in LIMITS if limit in peers]
            if links and "rsync" in tools:
                # rsync -r alone leaves links out; -L does our work, -l rsync's usual.
                tools[tools.index("rsync"):tools.index("rsync") + 1] = LINK_PEERS
            runs = {tool: [] for tool in tools}
            for round_number in range(args.rounds):
                # Another order every round: no tool always runs right after
                # the one whose copy was just removed.
                order = round_order(tools, rng)
                for tool in order:
                    runs[tool].append(one_run(tool, operation, home, driver, args.panel,
                                              verify=round_number == 0, settler=settler, cold=args.cold))
                say(f"{tree} {operation}: round {round_number + 1}/{args.rounds} ({', '.join(order)})")
            remove(home / "work")
            for tool, tool_runs in runs.items():
                results.append({
                    "tree": tree, "kind": kind, "scale": scale, "operation": operation, "tool": tool,
                    "seconds": statistics.median(run["seconds"] for run in tool_runs),
                    "all_seconds": [round(run["seconds"], 4) for run in tool_runs],
                    "sync_seconds": statistics.median(run["sync_seconds"] for run in tool_runs),
                    "settle_seconds": max(run["settle_seconds"] for run in tool_runs),
                    "rss_kib": statistics.median(run["rss_kib"] for run in tool_runs),
                    "figures": tool_runs[0]["figures"],
                    "differences": tool_runs[0]["differences"],
                    "first_difference": tool_runs[0]["first_difference"],
                })

    # The processors the tools may run on (a taskset or a container may allow
    # fewer than the machine has), which is what the times depend on.
    usable = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    machine = {"cores": usable, "system": f"{platform.system()} {platform.release()}",
               "rounds": args.rounds, "scale": args.scale, "seed": args.seed,
               "cpus": cpus_text(os.sched_getaffinity(0)) if args.cpus is not None else None,
               "order_seed": args.order_seed, "cold": args.cold,
               "trim": settler.trim, "device": settler.device,
               "longest_settle": round(max(settler.waits, default=0.0), 2),
               "median_settle": round(statistics.median(settler.waits), 2) if settler.waits else 0.0}
    document = {"machine": machine, "results": results}
    (out / "results.json").write_text(json.dumps(document, indent=1))
    print(report.markdown(document))
    if args.update_docs:
        report.update_docs(document, ROOT / "docs" / "performance.md", ROOT / "docs" / "performance.png")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
