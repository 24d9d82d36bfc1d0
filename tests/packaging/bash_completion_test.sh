#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of zembrill-cli, in a plain bash (no bash-completion):
# each case is a command line with the cursor at its end and the words the
# completion must offer, sorted.
#
#   bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=${1:?usage: bash_completion_test.sh COMPLETION_FILE}
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Documents" "$work/Downloads" "$work/backup"
: >"$work/Doc.txt"
cd "$work" || exit 1

failures=0
# expect LINE EXPECTED...: LINE split on spaces, a trailing space meaning an
# empty word in hand.
expect() {
    local line=$1
    shift
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zembrill_cli
    local got wanted
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    wanted=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
    if [ "$got" = "$wanted" ]; then
        echo "ok: '$line'"
    else
        echo "FAILED: '$line' offers [$got], expected [$wanted]" >&2
        failures=$((failures + 1))
    fi
}

expect "zembrill-cli " mirror count check versions log
expect "zembrill-cli c" count check
expect "zembrill-cli -" --help --version --json
expect "zembrill-cli --json ch" check
expect "zembrill-cli mirror --" --versions --keep-days --max-delete --no-mass-guard --no-moves --compare --exclude --exclude-from --dry-run --json --quiet --help
expect "zembrill-cli mirror --v" --versions
expect "zembrill-cli count -" --compare --exclude --exclude-from --json --help
expect "zembrill-cli log -" -n --json --help
expect "zembrill-cli check L R --compare " size time contents
expect "zembrill-cli mirror L R --compare " size time
expect "zembrill-cli count L R --exclude-from Do" Doc.txt Documents Downloads
expect "zembrill-cli mirror L R --max-delete "
expect "zembrill-cli versions -" --json --help
# Paths: LEFT and RIGHT may be files, a versions folder is a folder.
expect "zembrill-cli mirror Do" Doc.txt Documents Downloads
expect "zembrill-cli mirror Documents b" backup
expect "zembrill-cli check Documents D" Doc.txt Documents Downloads
expect "zembrill-cli versions Do" Documents Downloads
expect "zembrill-cli mirror Documents backup --versions Do" Documents Downloads
expect "zembrill-cli mirror Documents backup --versions backup/v --keep-days "
# After --versions' folder, options again; after "--", paths only.
expect "zembrill-cli mirror --versions Downloads --q" --quiet
expect "zembrill-cli mirror -- -" 

if [ "$failures" -ne 0 ]; then
    echo "bash_completion_test.sh: $failures case(s) failed" >&2
    exit 1
fi
