// SPDX-License-Identifier: Apache-2.0
#include "cli/help_text.hpp"

namespace Cli {

std::string help_text()
{
    return R"(Usage:
  zembrill-cli mirror LEFT RIGHT [--versions DIR [--keep-days N]] [--max-delete N | --no-mass-guard]
                                 [--compare size|time] [--exclude PATTERN]... [--exclude-from FILE]
                                 [--no-moves] [--dry-run] [--json] [--quiet]
  zembrill-cli count  LEFT RIGHT [--compare size|time] [--exclude PATTERN]... [--exclude-from FILE] [--json]
  zembrill-cli check  LEFT RIGHT [--compare size|time|contents] [--exclude PATTERN]... [--exclude-from FILE]
                                 [--json]
  zembrill-cli versions RIGHT_ROOT_OR_DIR [--json]
  zembrill-cli log [-n N] [--json]
  zembrill-cli --help | --version

Files count as the same when their sizes are equal; nothing else is
compared unless --compare asks for more (mirror takes --compare too).

  mirror   make RIGHT a copy of LEFT: copy files that are missing or differ
           in size, create missing folders, then delete what LEFT lacks
  count    count the entries up to date, out of date and on one side only
  check    print "same" or "different" for the two trees
  versions list the run folders of a versions folder (RIGHT_ROOT_OR_DIR
           itself, or the .zembrill-versions folder in it) with their
           entries and sizes
  log      show the last runs of the log of runs (every mirror, from the
           window or this command, adds one line to it when it ends)

  --compare size|time|contents
             size (the default): equal sizes make a file up to date;
             time: equal sizes and modification times 2 seconds apart at
             most (or a whole hour apart, as drives that move times with
             daylight saving time report them), so that a file saved over
             itself at the same size is copied again;
             contents (check only): files of equal size are read and
             compared byte by byte, e.g.
             zembrill-cli check /home/ann/Photos /media/backup/Photos --compare contents
  --exclude PATTERN, --exclude-from FILE
             leave out, on both sides, the entries a pattern names: a
             name at any depth (*.tmp, Thumbs.db), a path below LEFT and
             RIGHT when a '/' is inside (build/cache/), a trailing '/' for
             folders only (node_modules/), ** for any depth
             (docs/**/*.bak); FILE holds one pattern a line, '#' comments
             and blank lines passed over. mirror neither copies them nor
             deletes them on RIGHT (a folder LEFT lacks stays with what it
             holds of them), e.g.
             zembrill-cli mirror ~/Projects /media/backup/Projects --exclude node_modules/
  --dry-run  list what mirror would do (copy, replace, create, delete,
             move) and write nothing
  --json     print the results as one JSON object
  --quiet    no progress line and no summary; problems are still reported
  --versions DIR
             move what mirror would replace or delete into a folder of
             DIR named by the run's start ("2026-12-15 143005"), under its
             path below RIGHT; DIR must be on RIGHT's drive, and is left
             out of the mirror when it lies inside RIGHT
  --keep-days N
             run folders in DIR older than N days (default 30) are deleted
             at the start of a run
  --max-delete N
             refuse the run if it would delete or replace more than N of
             RIGHT's files (those inside deleted folders count); within N
             it runs without the mass-change guard
  --no-mass-guard
             for this run, do not refuse a mirror that would delete or
             replace more than half of RIGHT's files (at least 50)
  --no-moves for this run, copy again and delete what mirror would otherwise
             move on RIGHT (see below)
  -n N       log: how many of the last runs to show (default 10)

Before its first write a mirror judges its plan: it is refused (exit 2,
nothing written) when another mirror into RIGHT is running, when its
copies cannot fit in the free space of RIGHT's drive, or when it would
delete or replace more than half of RIGHT's files (at least 50; see
--max-delete and --no-mass-guard). A dry run is judged the same way.

What LEFT has under a new name or in another folder is moved on RIGHT,
not written again, when what mirror would delete there holds it: a folder
holding the same tree (the same names at every level, every file of the
same size, and time with --compare time), or a file when exactly one
file to delete and one new file share size and modification time (and
the name, or a size of 1 MiB or more). Anything ambiguous is copied; what
differs inside a moved folder is then copied as usual.

Results go to standard output; "Skipped: PATH" lines, errors and the
progress line (on a terminal only) to standard error. Ctrl+C stops after
the file in hand; a second Ctrl+C stops at once, the earlier copy of the
file in hand kept whole.

Exit status:
  0   done (check: the trees are the same)
  1   done, but something was skipped (check: the trees differ)
  2   refused or ended early: nothing usable at LEFT, nested folders,
      another mirror into RIGHT, no room on RIGHT's drive, a mass change,
      a failure, or Ctrl+C
  64  the command line is wrong
)";
}

std::string version_text()
{
    // Starting from a std::string lets + append what follows; two bare literals cannot be added.
    return std::string("zembrill-cli ") + ZEMBRILL_VERSION + "\n";
}

} // namespace Cli
