#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Breaks the copy and delete decisions on purpose, one line at a time, and
# checks that the core and engine tests notice each break.
#
#   bash scripts/mutation-check.sh [--worktree] [--keep] [break-name]...
#
# Each break below is a realistic slip: a pattern, what it becomes, and the
# file it is in. The script copies the committed tree (with --worktree: the
# work tree's files, new ones included) into a scratch folder under the
# system's temporary folder, configures one Debug build there without
# sanitizers, and then, break by break: applies the break, builds the core
# and engine tests, runs them, records whether any failed, and puts the file
# back. It prints a table and exits non-zero when a break went unnoticed, did
# not build, or no longer matches the code (the pattern must occur exactly
# once: keep the table in step with the code). Names given on the command
# line run those breaks alone; --keep leaves the scratch folder in place.
# Takes several minutes per ten breaks.
#
# Patterns are literal text, except that a run of spaces in a pattern
# matches any run of white space, line breaks included.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${MUTATION_JOBS:-2}
test_timeout=${MUTATION_TEST_TIMEOUT:-120}

# ---- the breaks ---------------------------------------------------------
# name:  one word, to run a break alone
# file:  relative to the repository
# from:  the code as it is (must occur exactly once in the file)
# to:    the broken code
read -r -d '' breaks <<'TABLE' || true
name: right-copy-larger-kept
what: a right-hand copy larger than the left file counts as up to date
file: src/core/compare_rule.cpp
from: return left.kind == EntryKind::file && right.kind == EntryKind::file && left.size == right.size &&
to:   return left.kind == EntryKind::file && right.kind == EntryKind::file && right.size >= left.size &&

name: right-copy-smaller-kept
what: a right-hand copy smaller than the left file counts as up to date
file: src/core/compare_rule.cpp
from: return left.kind == EntryKind::file && right.kind == EntryKind::file && left.size == right.size &&
to:   return left.kind == EntryKind::file && right.kind == EntryKind::file && right.size <= left.size &&

name: missing-right-as-empty
what: a missing right-hand file counts as an empty one, so an empty left file is never copied
file: src/core/compare_rule.cpp
from: return left.kind == EntryKind::file && right.kind == EntryKind::file && left.size == right.size &&
to:   return left.kind == EntryKind::file && (right.kind == EntryKind::file || right.absent()) && left.size == right.size &&

name: folder-of-equal-size-kept
what: a right-hand folder the size of the left file counts as its up-to-date copy
file: src/core/compare_rule.cpp
from: return left.kind == EntryKind::file && right.kind == EntryKind::file && left.size == right.size &&
to:   return left.kind == EntryKind::file && right.kind != EntryKind::missing && left.size == right.size &&

name: other-kind-facing-file-kept
what: a right-hand entry of another kind facing a left file is not deleted before the copy
file: src/engine/copy_pass.cpp
from: if (there.kind != EntryKind::missing && there.kind != EntryKind::file &&
to:   if (false && there.kind != EntryKind::file &&

name: other-kind-facing-folder-kept
what: a right-hand file facing a left folder is kept and the folder skipped
file: src/engine/copy_pass.cpp
from: if (there.kind != EntryKind::missing && !right_side_.replace(pair.right, name, false, path)) {
to:   if (there.kind != EntryKind::missing) {

name: failed-deletion-swallowed
what: a deletion that failed is shown as "Deleting ..." and counted as done
file: src/engine/right_side.cpp
from: if (!removed) {
to:   if (false && !removed) {

name: unlisted-left-folder-entered
what: a left folder the run could not list is entered anyway, and its copy's content deleted
file: src/engine/copy_pass.cpp
from: if (!child.listed) {
to:   if (false && !child.listed) {

name: unreadable-left-entry-dropped
what: a left name that cannot be asked about (a link in a loop) is left out of the plan, so its copy is deleted
file: src/engine/left_tree.cpp
from: } else {
to:   } else if (!why || why == std::errc::no_such_file_or_directory) {

name: replacement-unchecked
what: a right-hand entry of another kind is deleted to be replaced after the left root was swapped
file: src/engine/right_side.cpp
from: return (single_file_ || guards_.left_root_unchanged()) && remove(parent, name, folder, path);
to:   return remove(parent, name, folder, path);

name: case-twin-kept
what: a right-hand extra differing from a left name only in case is kept on a drive that tells case apart
file: src/engine/right_facts.cpp
from: if (mine.id.known && mine.id == theirs.id) {
to:   if (mine.id.known) {

name: extras-of-left-folders
what: the right-hand copies of left folders are taken for extras
file: src/engine/right_facts.cpp
from: matched[listed->second] = true;
to:   matched[listed->second] = need_size;

name: deep-extras-forgotten
what: extras two folders down are never reached by the delete pass
file: src/engine/copy_pass.cpp
from: node.extras_below = node.extras_below || child.extras_below || !child.extras.empty();
to:   node.extras_below = node.extras_below || !child.extras.empty();

name: left-root-unchecked
what: the delete pass does not check that the left root is still the folder it listed
file: src/engine/run_guards.cpp
from: if (!left_changed_ && FileUtils::identity_of(run_.dir1) == left_identity) {
to:   if (!left_changed_) {

name: mount-point-deleted
what: deleting enters a file system mounted inside a right-hand extra
file: src/engine/right_removal.cpp
from: if (folder.mounted_below(parent)) {
to:   if (false) {

name: mount-point-written
what: the copy pass writes into a file system mounted inside the copy
file: src/engine/copy_pass.cpp
from: if (right.mounted_below(*pair.right)) {
to:   if (false) {

name: right-links-followed
what: right-hand folders are opened through links
file: src/core/folder_posix.cpp
from: (follow ? 0 : O_NOFOLLOW)
to:   0

name: nested-roots-allowed
what: only the same folder on both sides is refused, not one inside the other
file: src/engine/mirror.cpp
from: nesting != Nesting::apart) {
to:   nesting == Nesting::same) {

name: source-inside-copy-allowed
what: a source lying inside the copy is not refused
file: src/engine/nested_roots.cpp
from: if (holds(chain_up(dir1), right)) {
to:   if (false) {

name: temporary-left-after-rename
what: the temporary file stays when the final rename fails
file: src/engine/file_copy_posix.cpp
from: StorageRelease::keep(held); ::unlinkat(to.native(), temporary.c_str(), 0);
to:   StorageRelease::keep(held);

name: temporary-left-after-copy
what: the temporary file stays when the copy fails part way
file: src/engine/file_copy_posix.cpp
from: ::unlinkat(to.native(), temporary.c_str(), 0); fail(error, source, destination); } // Refused
to:   fail(error, source, destination); } // Refused

name: tree-check-larger-left-same
what: the tree check takes every pair of files for the same, whatever the rule says
file: src/core/compare.cpp
from: if (!rule.same_entry(mine, theirs_stat)) {
to:   if (false) {

name: lock-rule-anywhere
what: the tree check leaves out files with ".lock" anywhere in the name, not only at its start
file: src/core/compare.cpp
from: return name.rfind(".lock", 0) == 0;
to:   return name.find(".lock") != std::string::npos;

name: lock-rule-on-folders
what: the tree check leaves out folders named ".lock..." too
file: src/core/compare.cpp
from: name_set(folders, false) != name_set(theirs.folders, false)
to:   name_set(folders, true) != name_set(theirs.folders, true)

name: tree-check-right-link-copy
what: the tree check takes a right-hand link for a copy
file: src/core/compare.cpp
from: const EntryStat theirs_stat = right->stat(file.name, false);
to:   const EntryStat theirs_stat = right->stat(file.name, true);

name: tree-check-unlisted-same
what: the tree check answers "same" when a left folder could not be opened and listed
file: src/core/compare.cpp
from: if (!left_child) { return fail(join_path(left->path(), entry.name), error); }
to:   if (!left_child) { continue; }

name: tree-check-left-loop-same
what: the tree check follows a left link that leads back to a folder above it as if it were a copy
file: src/core/compare.cpp
from: if (std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) { return false; }
to:   if (std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) { continue; }

name: tree-check-right-mount-copy
what: the tree check takes another file system mounted on a right folder for its copy
file: src/core/compare.cpp
from: if (right_child.mounted_below(*right)) { return false; }
to:   if (false) { return false; }

name: count-larger-left-up-to-date
what: the count takes a left file larger than its copy for up to date
file: src/engine/count_figures.hpp
from: if (rule_.same_file(left, right)) {
to:   if (left.size >= right.size) {

name: count-ahead-passes-right-only
what: the count read ahead passes a right-only folder's contents without counting them
file: src/engine/count_ahead.cpp
from: one_sided_.insert(FileUtils::child_key(key, right.entry->name));
to:   (void)key;

name: reader-deaf-while-waiting
what: the right-hand reader waiting for room does not hear a stop, so a superseded count never ends
file: src/core/tree_reader.cpp
from: return room || stopping_;
to:   return room;

name: mount-judged-by-device
what: a mount point is judged by the device alone, so a bind mount of the same file system is entered and deleted through
file: src/core/folder_posix.cpp
from: return mount_root_ || mount_ != parent.mount_ || identity_.device != parent.identity_.device;
to:   return identity_.device != parent.identity_.device;

name: source-folder-on-the-right-entered
what: a right-hand folder that is a folder of the source (a bind mount of it inside the copy) is written into and deleted
file: src/engine/run_guards.cpp
from: if (bounds.listed.contains(right.identity())) {
to:   if (false) {

name: copy-reached-from-source-entered
what: a left folder that is the copy itself is listed and copied into the copy, one level deeper each run
file: src/engine/left_tree.cpp
from: if (std::find(bounds_.copy.begin(), bounds_.copy.end(), folder.identity()) != bounds_.copy.end()) {
to:   if (false) {

name: copy-root-unchecked
what: a copy drive pulled or unmounted mid-run still gives a completed run
file: src/engine/run_guards.cpp
from: if (copy_id_.known && FileUtils::identity_of(copy_path_) != copy_id_) {
to:   if (false) {

name: missing-copy-root-created
what: a missing copy root is made on whatever disk holds its path
file: src/engine/mirror_run.cpp
from: if (!root && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
to:   if (!root && false) {

name: file-over-named-folder
what: a file LEFT replaces an existing RIGHT folder the user named
file: src/engine/mirror.cpp
from: if (run_.options.follow_right_item && (FileUtils::ends_with_separator(dir2) ||
to:   if (false && (FileUtils::ends_with_separator(dir2) ||

name: case-twin-beside-its-name
what: a right name is taken for a left name's case twin although the folder also holds the left name as written
file: src/engine/right_facts.cpp
from: if (right_names.contains(it->second)) { continue; }
to:   if (false) { continue; }

name: kinds-not-compared
what: the one rule for the same lets a left folder match any right-hand entry (a file or a link there is its copy)
file: src/core/compare_rule.cpp
from: return left.kind == EntryKind::folder && right.kind == EntryKind::folder;
to:   return left.kind == EntryKind::folder && right.kind != EntryKind::missing;

name: time-tolerance-widened
what: the rule by time takes files ten seconds apart for one time
file: src/core/compare_rule.cpp
from: if (apart <= time_tolerance) {
to:   if (apart <= 5 * time_tolerance) {

name: hour-shift-any-time
what: the rule by time ignores any shift of up to an hour, not only a whole hour's
file: src/core/compare_rule.cpp
from: return off_an_hour <= time_tolerance;
to:   return apart <= hour_shift + time_tolerance;

name: right-facts-times-ignored
what: the right facts read by time keep no other times, so a folder whose files were saved over at the same size is read level
file: src/engine/right_facts.cpp
from: if (there.kind == EntryKind::file && !rule.same_times(node.files[i].mtime, there.mtime)) {
to:   if (false) {

name: left-time-not-held
what: the plan keeps no modification time of a left file, so by time every copy looks different
file: src/engine/left_tree.cpp
from: entry.mtime = answer.kind == EntryKind::file ? held_time(answer.mtime) : 0;
to:   entry.mtime = 0;

name: excluded-right-entry-compared
what: the tree check compares a right-hand file the user left out, so an excluded file on the copy makes the trees differ
file: src/core/compare.cpp
from: leave_out(theirs.files, rule, relative, false);
to:   (void)0;

name: excluded-right-entry-counted
what: the count's walk keeps the right-hand entries the user left out, and counts them as on one side only
file: src/core/tree_walk.cpp
from: leave_out(theirs, options_.excluded, below);
to:   (void)below;

name: excluded-below-one-sided-counted
what: a folder left out inside a right-only folder read ahead is counted with everything below it
file: src/engine/count_ahead.cpp
from: if (in_one_sided(folder.key) && !skipped(folder.key)) {
to:   if (in_one_sided(folder.key)) {

name: refused-time-unsaid
what: a copy whose drive refused its modification time is not reported, and the next run by time copies it again without a word
file: src/engine/file_copy_posix.cpp
from: const bool time_kept = ::futimens(out.get(), times) == 0;
to:   const bool time_kept = true; (void)::futimens(out.get(), times);

name: replacement-before-device
what: a new copy takes the old one's place before it is on the device
file: src/engine/file_copy_posix.cpp
from: if (asked && S_ISREG(old.st_mode)) {
to:   if (false) {

name: read-ahead-of-another-folder
what: the copy pass decides from what the right reader read in a folder since swapped for another
file: src/engine/copy_pass.cpp
from: read_ahead = facts && facts->read_from(*pair.right);
to:   read_ahead = facts != nullptr;

name: level-folder-not-reopened
what: a folder read level is told up to date though another folder, or a mount point, stands there since
file: src/engine/copy_pass.cpp
from: if (!right || right.mounted_below(parent) || !node.read_level || node.right_read != right.identity() ||
to:   if (!right || !node.read_level ||

name: new-copy-over-unseen-file
what: a new copy is renamed over a file that appeared after the right folder was read
file: src/engine/right_side.cpp
from: return replacing ? Placement::replace : Placement::new_only;
to:   return Placement::replace;

name: removal-goes-on-past-source
what: deleting a right-hand folder goes on deleting beside a folder of the source found inside it
file: src/engine/right_removal.cpp
from: if (removal == Removal::halted) {
to:   if (false && removal == Removal::halted) {

name: delete-pass-in-another-folder
what: the delete pass deletes the extras read in a right folder inside another folder put in its place
file: src/engine/delete_pass.cpp
from: (child.right_read.known && folder.identity() != child.right_read)) {
to:   false) {

name: delete-pass-follows-links
what: the delete pass opens a right-hand folder through a link put in its place after the copy pass
file: src/engine/delete_pass.cpp
from: const Folder folder = right.open_child(name, false, child_path, error);
to:   const Folder folder = right.open_child(name, true, child_path, error);

name: broken-off-root-listing-trusted
what: a left item whose listing failed part way is mirrored as if it held nothing, and the copy emptied
file: src/engine/mirror.cpp
from: if (!tree.listed) {
to:   if (false) {

name: torn-copy-placed
what: a copy is placed without asking whether the source still is the file measured, and read whole
file: src/engine/file_copy_posix.cpp
from: error = still_as_measured(in.get(), st, copied);
to:   (void)copied;

name: full-drive-no-room-made
what: on a full copy drive a replacement copied ahead is given up while the old copies of the batch still hold its room
file: src/engine/right_side.cpp
from: make_room(); try { time_kept = copy_file_into(
to:   try { time_kept = copy_file_into(

name: full-drive-no-room-made-here
what: on a full copy drive a replacement copied by the copy pass is given up while the old copies of the batch still hold its room
file: src/engine/right_side.cpp
from: if (!out_of_space(error.code()) || !make_room()) {
to:   if (true) {

name: failed-flush-completes
what: a run whose flush of the copy's drive failed still says it is done
file: src/engine/right_side.cpp
from: run_.end(FileUtils::failure_at(run_.dir2, synced));
to:   (void)0;

name: temporary-names-without-token
what: temporary names are the same from run to run, so a left file or a leftover named like one stands in a copy's way
file: src/engine/file_copy.cpp
from: ".zembrill-" + token + "-"
to:   ".zembrill-"

name: extra-deleted-unasked
what: the delete pass deletes an extra without asking the left for its name first
file: src/engine/delete_pass.cpp
from: if (extra.folder == folders && still_absent(left, left_path, extra)) {
to:   if (extra.folder == folders) {

name: extra-deleted-when-the-left-has-it
what: an extra whose name the left answers to (with no error) is deleted all the same
file: src/engine/delete_pass.cpp
from: if (there.absent()) {
to:   if (!there.error) {
name: second-run-not-refused
what: a copy another run holds is written by a second run at once
file: src/engine/mirror.cpp
from: if (lock_.take(copy) != CopyLock::Outcome::in_use) {
to:   if (lock_.take(copy) != CopyLock::Outcome::in_use || true) {

name: space-not-judged
what: a run whose copies cannot fit is let write what fits
file: src/engine/mirror.cpp
from: if (options.check_space && free && change.bytes_to_write > *free) {
to:   if (options.check_space && free && change.bytes_to_write > *free + change.bytes_to_write) {

name: replacement-needs-no-room
what: a replacement is judged to need no room, as if its old copy made way first
file: src/engine/change_judge.cpp
from: ++change_.files_replaced;     change_.bytes_to_write += file.size;
to:   ++change_.files_replaced;

name: mass-change-not-asked
what: a run that deletes most of the copy goes on without asking
file: src/engine/mirror.cpp
from: refused = !options.confirm_mass_change || !options.confirm_mass_change(change);
to:   refused = options.confirm_mass_change && !options.confirm_mass_change(change);

name: deleted-folder-counts-as-one
what: a folder the run deletes counts as one file, not as the files it holds
file: src/engine/change_judge.cpp
from: const std::int64_t files = folder ? files_below(place, name) : 1;
to:   const std::int64_t files = 1;

name: excluded-right-entry-deleted
what: a right-hand entry the user's patterns name is taken for an extra and deleted
file: src/engine/right_facts.cpp
from: if (const Spared why = spared(node, rule, relative, entry.name, kind); why != Spared::no) {
to:   if (const Spared why = Spared::no; why != Spared::no) {

name: excluded-left-entry-copied
what: a left entry the user's patterns name is listed and copied
file: src/engine/left_tree.cpp
from: const bool out = bounds_.excluded->excludes(relative_, entry.kind == EntryKind::folder);
to:   const bool out = false;

name: right-only-folder-deleted-whole
what: a right-hand folder the left lacks is deleted whole, with what the user leaves out inside it
file: src/engine/delete_pass.cpp
from: if (extra.folder && excluded != nullptr && !excluded->empty()) {
to:   if (false && extra.folder && excluded != nullptr && !excluded->empty()) {

name: excluded-folder-replaced
what: a right-hand folder the user leaves out is deleted to make room for a left file of its name
file: src/engine/copy_pass.cpp
from: if (there.kind == EntryKind::folder && pair.right != nullptr &&
to:   if (false && there.kind == EntryKind::folder && pair.right != nullptr &&

name: kept-folder-counted-ahead
what: the count reading ahead calls a one-sided folder the mirror keeps for what it protects a difference
file: src/engine/count_ahead.cpp
from: if ((!root || root_counted_) && kept_.insert(key).second) {
to:   if (false && (!root || root_counted_) && kept_.insert(key).second) {

name: kept-folder-counted
what: the count by one walk calls a one-sided folder the mirror keeps for what it protects a difference
file: src/engine/count.cpp
from: return kept.contains(below);
to:   return false;

name: kept-entries-compared
what: the tree check calls what the mirror keeps for the patterns a difference
file: src/core/compare.cpp
from: leave_kept(theirs, left_excluded, folders, *right, rule, relative);
to:   (void)left_excluded;

name: move-folder-unconfirmed
what: a folder whose signature matches is moved without its tree being confirmed entry by entry
file: src/engine/move_match.cpp
from: if (slot.extras == 1 && slot.news == 1 && confirmed(extras_[slot.extra], node)) {
to:   if (slot.extras == 1 && slot.news == 1) {

name: move-file-tie-taken
what: files that share size and time with more than one other are taken for a move
file: src/engine/move_match.cpp
from: if (slot.extras == 1 && slot.news == 1 && !stopped()) {
to:   if (slot.extras >= 1 && slot.news >= 1 && !stopped()) {
TABLE

# ---- the command line ---------------------------------------------------
use_worktree=false
keep=false
wanted=()
for argument in "$@"; do
    case "$argument" in
        --worktree) use_worktree=true ;;
        --keep) keep=true ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "unknown option: $argument" >&2; exit 2 ;;
        *) wanted+=("$argument") ;;
    esac
done

# ---- the table as arrays --------------------------------------------------
names=(); whats=(); files=(); froms=(); tos=()
while IFS= read -r line; do
    key=${line%%:*}
    value=${line#*:}
    value=${value#"${value%%[![:space:]]*}"} # leading blanks off
    case "$key" in
        name) names+=("$value") ;;
        what) whats+=("$value") ;;
        file) files+=("$value") ;;
        from) froms+=("$value") ;;
        to) tos+=("$value") ;;
        "") ;;
        *) echo "mutation table: unknown field '$key'" >&2; exit 2 ;;
    esac
done <<<"$breaks"
count=${#names[@]}
if [[ ${#whats[@]} -ne $count || ${#files[@]} -ne $count || ${#froms[@]} -ne $count || ${#tos[@]} -ne $count ]]; then
    echo "mutation table: every break needs name, what, file, from and to" >&2
    exit 2
fi
for name in "${wanted[@]}"; do
    found=false
    for known in "${names[@]}"; do
        [[ $known == "$name" ]] && found=true
    done
    $found || { echo "no break named $name" >&2; exit 2; }
done
selected() {
    [[ ${#wanted[@]} -eq 0 ]] && return 0
    local name
    for name in "${wanted[@]}"; do
        [[ $name == "$1" ]] && return 0
    done
    return 1
}

# ---- the scratch copy and its build ---------------------------------------
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zembrill-mutation.XXXXXX")
cleanup() {
    if $keep; then
        echo "scratch folder kept: $scratch"
    else
        rm -rf "$scratch"
    fi
}
trap cleanup EXIT
source_tree=$scratch/src
build=$scratch/build
mkdir -p "$source_tree" "$scratch/home" "$scratch/pristine"
if $use_worktree; then
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf -) | tar -xf - -C "$source_tree"
else
    git -C "$repo" archive HEAD | tar -xf - -C "$source_tree"
fi

# Replaces the one occurrence of a pattern; exit 3 when it does not occur
# exactly once.
apply_break() {
    python3 - "$1" "$2" "$3" <<'PY'
import re
import sys

path, pattern, replacement = sys.argv[1:4]
with open(path, encoding="utf-8") as f:
    text = f.read()
expression = r"\s+".join(re.escape(part) for part in pattern.split())
found = list(re.finditer(expression, text))
if len(found) != 1:
    print(f"pattern occurs {len(found)} times", file=sys.stderr)
    sys.exit(3)
match = found[0]
with open(path, "w", encoding="utf-8") as f:
    f.write(text[: match.start()] + replacement + text[match.end():])
PY
}

# Every pattern is checked before anything is built.
results=()
for ((i = 0; i < count; i++)); do
    results+=("")
    selected "${names[i]}" || continue
    target=$source_tree/${files[i]}
    if [[ ! -f $target ]]; then
        results[i]="STALE (no such file)"
        continue
    fi
    cp "$target" "$scratch/pristine/check"
    if ! apply_break "$target" "${froms[i]}" "${tos[i]}" 2>/dev/null; then
        results[i]="STALE (pattern no longer matches)"
    fi
    cp "$scratch/pristine/check" "$target"
done

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
echo "configuring a scratch build in $build"
cmake -S "$source_tree" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DZEMBRILL_SANITIZERS=OFF \
    -DZEMBRILL_BUILD_UI=OFF -DZEMBRILL_BUILD_BENCH=OFF >"$scratch/configure.log" 2>&1 || {
    tail -20 "$scratch/configure.log" >&2
    exit 2
}
# A test entry that runs a program again with other arguments
# ("..._repeated") builds no program of its own.
mapfile -t targets < <(ctest --test-dir "$build" -N -R '^(core|engine)_' | sed -n 's/^ *Test *#[0-9]*: *//p' |
    sed 's/_repeated$//' | sort -u)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no core or engine tests found" >&2
    exit 2
fi

export HOME=$scratch/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state \
    XDG_CACHE_HOME=$HOME/.cache

build_tests() {
    nice -n 10 cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$scratch/build.log" 2>&1
}

# Runs the tests; prints the names of those that failed.
run_tests() {
    local log=$scratch/test.log
    if ctest --test-dir "$build" -R '^(core|engine)_' --timeout "$test_timeout" >"$log" 2>&1; then
        return 0
    fi
    sed -n '/The following tests FAILED/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([A-Za-z0-9_]*\).*/\1/p' |
        paste -sd, -
    return 1
}

echo "building the ${#targets[@]} core and engine test programs"
if ! build_tests; then
    tail -30 "$scratch/build.log" >&2
    echo "the unbroken tree does not build" >&2
    exit 2
fi
if failing=$(run_tests); then
    :
else
    echo "the core and engine tests fail without any break: $failing" >&2
    exit 2
fi

for ((i = 0; i < count; i++)); do
    selected "${names[i]}" || continue
    [[ -n ${results[i]} ]] && continue
    target=$source_tree/${files[i]}
    cp "$target" "$scratch/pristine/file"
    apply_break "$target" "${froms[i]}" "${tos[i]}"
    printf '%-30s ' "${names[i]}"
    if ! build_tests; then
        results[i]="NO BUILD"
        grep -m3 'error' "$scratch/build.log" >&2 || true
    elif failing=$(run_tests); then
        results[i]="MISSED"
    else
        results[i]="caught by ${failing:-a test}"
    fi
    echo "${results[i]}"
    cp "$scratch/pristine/file" "$target"
done

# ---- the table ------------------------------------------------------------
echo
printf '%-30s %-28s %s\n' "break" "file" "result"
bad=0
for ((i = 0; i < count; i++)); do
    selected "${names[i]}" || continue
    printf '%-30s %-28s %s\n' "${names[i]}" "${files[i]#src/}" "${results[i]}"
    [[ ${results[i]} == caught* ]] || bad=$((bad + 1))
done
echo
if [[ $bad -gt 0 ]]; then
    echo "$bad break(s) not caught, not built or stale; what each one breaks:"
    for ((i = 0; i < count; i++)); do
        selected "${names[i]}" || continue
        [[ ${results[i]} == caught* ]] || echo "  ${names[i]}: ${whats[i]}"
    done
    exit 1
fi
echo "every break was caught"
