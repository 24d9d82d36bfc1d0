# SPDX-License-Identifier: Apache-2.0
# Sourced by the screenshot scripts: the two small folders both windows are
# shown on, made in "$work" ("Documents" as the source, "Clé USB" as the
# copy), named by $left and $right. "Factures" also holds one large file
# (space reserved, nothing written: made at once), so that a mirror of it
# is still copying when the picture is taken.
left="$work/Documents" right="$work/Clé USB"
mkdir -p "$left/Photos/Été 2026" "$left/Factures" "$left/Musique" "$right/Photos/Été 2026" "$right/Factures" "$right/Archives"
printf 'plage' > "$left/Photos/Été 2026/plage.jpg"; printf 'plage' > "$right/Photos/Été 2026/plage.jpg"
printf 'janvier' > "$left/Factures/janvier.pdf"; printf 'jan' > "$right/Factures/janvier.pdf"
printf 'notes' > "$left/notes.txt"; printf 'notes' > "$right/notes.txt"
printf 'x' > "$left/.lock"; printf 'plan' > "$right/plan.txt"
fallocate -l 6G "$left/Factures/archives 2025.zip" 2>/dev/null || truncate -s 6G "$left/Factures/archives 2025.zip"
