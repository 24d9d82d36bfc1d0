// SPDX-License-Identifier: Apache-2.0
#include "cli/help_text.hpp"

namespace Cli {

std::string help_text()
{
    return R"(Usage:
  zembrill-cli mirror LEFT RIGHT [--dry-run] [--json] [--quiet]
  zembrill-cli count  LEFT RIGHT [--json]
  zembrill-cli check  LEFT RIGHT [--json]
  zembrill-cli --help | --version

Files count as the same when their sizes are equal; nothing else is compared.

  mirror   make RIGHT a copy of LEFT: copy files that are missing or differ
           in size, create missing folders, then delete what LEFT lacks
  count    count the entries up to date, out of date and on one side only
  check    print "same" or "different" for the two trees

  --dry-run  list what mirror would do (copy, replace, create, delete) and
             write nothing
  --json     print the results as one JSON object
  --quiet    no progress line and no summary; problems are still reported

Results go to standard output; "Skipped: PATH" lines, errors and the
progress line (on a terminal only) to standard error. Ctrl+C stops after
the file in hand; a second Ctrl+C stops at once, the earlier copy of the
file in hand kept whole.

Exit status:
  0   done (check: the trees are the same)
  1   done, but something was skipped (check: the trees differ)
  2   refused or ended early: nothing usable at LEFT, nested folders,
      a failure, or Ctrl+C
  64  the command line is wrong
)";
}

std::string version_text()
{
    return std::string("zembrill-cli ") + ZEMBRILL_VERSION + "\n";
}

} // namespace Cli
