#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Puts the licence's SPDX line at the top of every source file that lacks it,
# in the comment form of the file's language, after a "#!" line when there
# is one:
#
#   // SPDX-License-Identifier: Apache-2.0      C++, the Windows resource script
#   # SPDX-License-Identifier: Apache-2.0       CMake, shell, Python
#   ; SPDX-License-Identifier: Apache-2.0       the NSIS installer script
#   .\" SPDX-License-Identifier: Apache-2.0     the manual pages
#
#   add-spdx.sh           adds the line where it is missing; files that have
#                         it are left as they are, so it can be run again at
#                         any time (after a merge, say)
#   add-spdx.sh --check   changes nothing, lists the files that lack the
#                         line and fails when there is one (the test
#                         command runs it)
#
# The files are those git knows, tracked or new but not ignored; outside a
# git work tree, every file but the build folders'.
set -euo pipefail

tag="SPDX-License-Identifier: Apache-2.0"

# The comment that starts a line in the file's language; nothing for files
# that are not source (documentation, pictures, data, the licence itself).
comment_for() {
  case "$1" in
    *.cpp | *.hpp | *.rc.in) echo "//" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.py | *.bash-completion | .ci/run) echo "#" ;;
    *.nsi) echo ";" ;;
    *.1.in) echo '.\"' ;;
  esac
}

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . \( -path ./build -o -path ./bench/out -o -path ./.git \) -prune -o -type f -print | sed 's|^\./||'
  fi
}

# add_line FILE: the line first, or second after a "#!" line. Written back
# in place, so that the file keeps its mode (scripts stay executable).
add_line() {
  local file=$1 line=$2 first
  first=$(head -n 1 "$file")
  {
    if [[ $first == '#!'* ]]; then
      head -n 1 "$file"
      echo "$line"
      tail -n +2 "$file"
    else
      echo "$line"
      cat "$file"
    fi
  } >"$scratch"
  cat "$scratch" >"$file"
}

main() {
  local usage="usage: add-spdx.sh [--check]" check=false file comment top
  case "${1-}" in
    "") ;;
    --check) check=true ;;
    -h | --help) echo "$usage"; return 0 ;;
    *) echo "$usage" >&2; return 2 ;;
  esac
  cd "$(dirname "$0")/.."
  scratch=$(mktemp)
  trap 'rm -f "$scratch"' EXIT

  local missing=()
  while IFS= read -r file; do
    [ -f "$file" ] || continue # deleted in the work tree
    comment=$(comment_for "$file")
    [ -n "$comment" ] || continue
    top=$(head -n 2 "$file")
    [[ $top == *"$tag"* ]] && continue
    missing+=("$file")
    $check || add_line "$file" "$comment $tag"
  done < <(list_files)

  if $check && [ ${#missing[@]} -ne 0 ]; then
    printf '%s\n' "${missing[@]}" >&2
    echo "add-spdx.sh: ${#missing[@]} source file(s) above lack \"$tag\" at the top;" \
      "bash scripts/add-spdx.sh adds it" >&2
    return 1
  fi
  $check || [ ${#missing[@]} -eq 0 ] || echo "add-spdx.sh: added the line to ${#missing[@]} file(s)"
}

# On one line, read whole before it runs: the script gives itself the line
# too, and bash must not read on in the changed file afterwards.
main "$@"; exit
