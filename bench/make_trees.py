#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Builds the benchmark trees, the same bytes for the same seed on every machine.

    make_trees.py KIND DEST [--seed N] [--scale F] [--drifted | --reorganised]

KIND is one of:
  small  about 20,000 files of 0-16 KiB over three levels of folders
  large  20 files of 50 MiB
  mixed  100,000 files, mostly small with a few large ones, in about 5,000
         folders (about 1.6 GB)
  million  1,000,000 empty files in 10,000 folders (100 top folders of 99
         subfolders each, 100 files in every folder)

--drifted builds the tree as a right-hand copy that has drifted from the
left one: 5 % of the files resized, 5 % deleted, 5 % more files and a few
extra folders (for "million": resized files hold one byte, new files are
empty). --reorganised builds the left tree as the user reorganised it since
its copy was made (small, large and mixed): its largest top folder renamed,
and a tenth of the files of the other folders moved into new folders, each
file keeping its bytes and its time. --scale shrinks (or grows) the tree for a quick run: it scales the
file and folder counts, and for "large" the file size. DEST must not exist
yet. Python 3 standard library only.
"""

import argparse
import os
import random
import sys

KIB = 1024
MIB = 1024 * KIB

# The bytes every file is cut from: files differ by where they start in it.
POOL_SIZE = 8 * MIB
# Files are given modification times spread over three years from here, as
# a real tree's are (the same for a file wherever a reorganisation put it).
BASE_TIME = 1_600_000_000
TIME_SPREAD = 3 * 365 * 86400


class Plan:
    """Folders (relative paths, parents first) and files (relative path, size).
    A file moved by a reorganisation keeps the bytes and the time of the path
    it was planned at, named in `origins`."""

    def __init__(self):
        self.folders = []
        self.files = []
        self.origins = {}


def folder_name(rng, index):
    # A few names with spaces and accents, as real trees have.
    special = ["Photos d'été", "Notes de réunion", ".cache", "build output"]
    if rng.random() < 0.02:
        return f"{rng.choice(special)} {index}"
    return f"d{index:05d}"


def file_name(rng, index):
    extensions = [".txt", ".jpg", ".dat", ".json", ".cpp", ".pdf", ""]
    if rng.random() < 0.01:
        return f".hidden{index}"
    if rng.random() < 0.01:
        return f"résumé {index}.txt"
    return f"f{index:06d}{rng.choice(extensions)}"


def scaled(count, scale, minimum=1):
    return max(minimum, round(count * scale))


def small_plan(rng, scale):
    plan = Plan()
    leaves = []
    index = 0
    for _ in range(scaled(20, scale ** (1 / 3))):
        top = folder_name(rng, index)
        index += 1
        plan.folders.append(top)
        for _ in range(10):
            middle = f"{top}/{folder_name(rng, index)}"
            index += 1
            plan.folders.append(middle)
            for _ in range(5):
                leaf = f"{middle}/{folder_name(rng, index)}"
                index += 1
                plan.folders.append(leaf)
                leaves.append(leaf)
    files = scaled(20_000, scale)
    for number in range(files):
        folder = leaves[number % len(leaves)]
        plan.files.append((f"{folder}/{file_name(rng, number)}", rng.randint(0, 16 * KIB)))
    return plan


def large_plan(rng, scale):
    plan = Plan()
    size = scaled(50 * MIB, scale)
    for number in range(20):
        plan.files.append((f"large{number:02d}.bin", size))
    return plan


def mixed_size(rng):
    roll = rng.random()
    if roll < 0.05:
        return 0
    if roll < 0.50:
        return rng.randint(1, 2 * KIB)
    if roll < 0.90:
        return rng.randint(2 * KIB, 16 * KIB)
    return rng.randint(16 * KIB, 40 * KIB)


def mixed_plan(rng, scale):
    plan = Plan()
    depth = {"": 0}
    folders = [""]
    for index in range(scaled(5_000, scale)):
        parent = rng.choice(folders)
        while depth[parent] >= 6:  # keep the tree a few levels deep
            parent = parent.rsplit("/", 1)[0] if "/" in parent else ""
        path = f"{parent}/{folder_name(rng, index)}" if parent else folder_name(rng, index)
        depth[path] = depth[parent] + 1
        folders.append(path)
        plan.folders.append(path)
    files = scaled(100_000, scale)
    large = scaled(300, scale)
    for number in range(files):
        folder = rng.choice(folders)
        size = rng.randint(1 * MIB, 5 * MIB) if number % (files // large) == 0 else mixed_size(rng)
        name = file_name(rng, number)
        plan.files.append((f"{folder}/{name}" if folder else name, size))
    return plan


def drift(plan, rng):
    """The right-hand copy after some time: resized, deleted and extra entries."""
    drifted = Plan()
    drifted.folders = list(plan.folders)
    count = len(plan.files)
    share = max(1, round(count * 0.05))
    order = list(range(count))
    rng.shuffle(order)
    resized = set(order[:share])
    deleted = set(order[share:2 * share])
    for number, (path, size) in enumerate(plan.files):
        if number in deleted:
            continue
        if number in resized:
            size = size + rng.randint(1, 4 * KIB) if size < 4 * KIB or rng.random() < 0.5 else size // 2
        drifted.files.append((path, size))
    homes = [""] + plan.folders
    for number in range(share):
        folder = rng.choice(homes)
        name = f"extra{number:05d}.dat"
        drifted.files.append((f"{folder}/{name}" if folder else name, mixed_size(rng)))
    for number in range(max(3, len(plan.folders) // 500)):
        folder = rng.choice(homes)
        extra = f"{folder}/extra folder {number}" if folder else f"extra folder {number}"
        drifted.folders += [extra, f"{extra}/inner"]
        for inner in range(rng.randint(0, 8)):
            drifted.files.append((f"{extra}/inner/x{inner}.dat", mixed_size(rng)))
    return drifted


def reorganise(plan, rng):
    """The left tree after the user reorganised it: the largest top folder
    renamed, a tenth of the other folders' files moved into new folders."""
    sizes = {}
    for path, size in plan.files:
        if "/" in path:
            top = path.split("/", 1)[0]
            sizes[top] = sizes.get(top, 0) + size
    largest = max(sorted(sizes), key=lambda top: sizes[top])
    renamed = f"{largest} reorganised"

    def moved_top(path):
        return renamed + path[len(largest):] if path == largest or path.startswith(largest + "/") else path

    reorganised = Plan()
    reorganised.folders = [moved_top(folder) for folder in plan.folders]
    others = [number for number, (path, _) in enumerate(plan.files)
              if "/" in path and not path.startswith(largest + "/")]
    moved = set(rng.sample(others, round(len(plan.files) * 0.1)) if len(others) >= len(plan.files) * 0.1 else others)
    per_folder = 100
    new_folders = []
    for number, (path, size) in enumerate(plan.files):
        if number in moved:
            if len(new_folders) * per_folder <= len(reorganised.origins):
                new_folders.append(f"moved {len(new_folders):04d}")
            target = f"{new_folders[-1]}/{path.rsplit('/', 1)[1]}"
            reorganised.origins[target] = path
            reorganised.files.append((target, size))
        else:
            target = moved_top(path)
            if target != path:
                reorganised.origins[target] = path
            reorganised.files.append((target, size))
    reorganised.folders += new_folders
    return reorganised


def file_time(origin):
    return BASE_TIME + random.Random(f"time-{origin}").randrange(TIME_SPREAD)


def write_tree(plan, dest, rng):
    pool = rng.randbytes(POOL_SIZE)
    view = memoryview(pool)
    os.makedirs(dest)
    for folder in plan.folders:
        os.makedirs(os.path.join(dest, folder), exist_ok=True)
    for path, size in plan.files:
        # Where a file starts in the pool depends on its path, so a drifted
        # copy holds the same bytes for the files it did not change (and a
        # reorganised tree those of the path a file came from).
        origin = plan.origins.get(path, path)
        start = random.Random(origin).randrange(POOL_SIZE)
        full = os.path.join(dest, path)
        with open(full, "wb") as out:
            left = size
            while left > 0:
                piece = min(left, POOL_SIZE - start)
                out.write(view[start:start + piece])
                left -= piece
                start = 0
        when = file_time(origin)
        os.utime(full, (when, when))


class EmptyTree:
    """The million tree: empty files, 100 to a folder, never held as one
    Python object per file. File number i lives in folder i % folders, so
    its name and home follow from i alone; a drifted copy holds the numbers
    it resized (to one byte) or deleted and the extras it added."""

    EXTENSIONS = [".txt", ".jpg", ".dat", ".json", ".cpp", ".pdf", ""]

    def __init__(self, scale):
        self.folder_count = scaled(10_000, scale)
        self.file_count = scaled(1_000_000, scale)
        # Two levels: about sqrt(folders) top folders, the rest spread over them.
        tops = max(1, round(self.folder_count ** 0.5))
        self.folders = [f"d{index:05d}" for index in range(min(tops, self.folder_count))]
        for index in range(len(self.folders), self.folder_count):
            self.folders.append(f"{self.folders[index % tops]}/d{index:05d}")
        self.resized = set()
        self.deleted = set()
        self.extras = {}  # folder index (-1 for the root) -> names of new empty files
        self.extra_folders = []  # (path, names of empty files in it), parents first

    def file_name(self, number):
        # Names of up to 12 bytes like real ones; a few hidden or accented.
        if number % 100 == 37:
            return f".hidden{number}"
        if number % 100 == 73:
            return f"résumé {number}.txt"
        return f"f{number:07d}{self.EXTENSIONS[number % len(self.EXTENSIONS)]}"

    def drift(self, rng):
        share = max(1, round(self.file_count * 0.05))
        picked = rng.sample(range(self.file_count), min(self.file_count, 2 * share))
        self.resized = set(picked[:share])
        self.deleted = set(picked[share:])
        for number in range(share):
            self.extras.setdefault(rng.randrange(-1, self.folder_count), []).append(f"extra{number:06d}.dat")
        for number in range(max(3, self.folder_count // 500)):
            home = rng.randrange(-1, self.folder_count)
            extra = f"{self.folders[home]}/extra folder {number}" if home >= 0 else f"extra folder {number}"
            inner = [f"x{index}.dat" for index in range(rng.randint(0, 8))]
            self.extra_folders += [(extra, []), (f"{extra}/inner", inner)]

    def counts(self):
        """Files, folders and bytes of the tree as written."""
        files = self.file_count - len(self.deleted) + sum(map(len, self.extras.values())) + \
            sum(len(names) for _, names in self.extra_folders)
        return files, self.folder_count + len(self.extra_folders), len(self.resized)

    def write(self, dest):
        # One open and one close per file, relative to the open folder: the
        # generator costs what the file system's creates cost, about 10 s
        # for the million files here.
        flags = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC
        folder_flags = os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC
        os.makedirs(dest)
        root = os.open(dest, folder_flags)
        try:
            for folder in self.folders:
                os.mkdir(folder, dir_fd=root)
            resized, deleted, name = self.resized, self.deleted, self.file_name
            for index, folder in enumerate(self.folders):
                handle = os.open(folder, folder_flags, dir_fd=root)
                try:
                    for number in range(index, self.file_count, self.folder_count):
                        if number in deleted:
                            continue
                        descriptor = os.open(name(number), flags, 0o644, dir_fd=handle)
                        if number in resized:
                            os.write(descriptor, b"x")
                        os.close(descriptor)
                    for extra in self.extras.get(index, []):
                        os.close(os.open(extra, flags, 0o644, dir_fd=handle))
                finally:
                    os.close(handle)
            for extra in self.extras.get(-1, []):
                os.close(os.open(extra, flags, 0o644, dir_fd=root))
            for folder, names in self.extra_folders:
                os.mkdir(folder, dir_fd=root)
                for extra in names:
                    os.close(os.open(f"{folder}/{extra}", flags, 0o644, dir_fd=root))
        finally:
            os.close(root)


class PlannedTree:
    """A tree whose every entry is planned first: small, large and mixed."""

    def __init__(self, plan, seed):
        self.plan = plan
        self.seed = seed

    def counts(self):
        return len(self.plan.files), len(self.plan.folders), sum(size for _, size in self.plan.files)

    def write(self, dest):
        write_tree(self.plan, dest, random.Random(f"pool-{self.seed}"))


PLANS = {"small": small_plan, "large": large_plan, "mixed": mixed_plan}
KINDS = sorted(PLANS) + ["million"]


def make_tree(kind, seed, scale, drifted, reorganised=False):
    if kind == "million":
        tree = EmptyTree(scale)
        if drifted:
            tree.drift(random.Random(f"{kind}-{seed}-drift"))
        return tree
    plan = PLANS[kind](random.Random(f"{kind}-{seed}"), scale)
    if drifted:
        plan = drift(plan, random.Random(f"{kind}-{seed}-drift"))
    if reorganised:
        plan = reorganise(plan, random.Random(f"{kind}-{seed}-reorganise"))
    return PlannedTree(plan, seed)


def tree_counts(kind, seed, scale):
    """Files, folders and bytes of the left tree of a kind, nothing written."""
    return make_tree(kind, seed, scale, False).counts()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=KINDS)
    parser.add_argument("dest")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--drifted", action="store_true")
    parser.add_argument("--reorganised", action="store_true")
    args = parser.parse_args(argv)
    if args.reorganised and (args.drifted or args.kind == "million"):
        print("make_trees.py: --reorganised is for small, large and mixed, without --drifted", file=sys.stderr)
        return 1
    if os.path.lexists(args.dest):
        print(f"make_trees.py: {args.dest} already exists", file=sys.stderr)
        return 1
    tree = make_tree(args.kind, args.seed, args.scale, args.drifted, args.reorganised)
    tree.write(args.dest)
    files, folders, total = tree.counts()
    print(f"{args.dest}: {files} files, {folders} folders, {total} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
