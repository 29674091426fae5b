#!/usr/bin/env bash
# Checks that the folders form the layers of layers.txt: every include of
# "X/..." in a file of folder Y needs X's library to be Y's own or of a lower
# level. Prints each include that goes upward or across (between two
# libraries of one level) and fails when there is one.
#
#   scripts/check-layers.sh                 the includes
#   scripts/check-layers.sh --link BUILD    also the built libraries of BUILD:
#       no library may use a symbol that only a library of its own level or
#       above defines (a call through a declaration written by hand).
# An exception, if one
# were ever truly needed, is a line "file included-path # reason" in
# scripts/layer-exceptions.txt; there are none.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

link_build=""
if [ "${1:-}" = "--link" ]; then
  link_build="${2:?usage: scripts/check-layers.sh [--link BUILD_DIR]}"
fi

exceptions="scripts/layer-exceptions.txt"
[ -f "$exceptions" ] || exceptions=/dev/null

# The folders named in layers.txt, one per line.
mapfile -t folders < <(awk '!/^[[:space:]]*(#|$)/ {
    sub(/^[[:space:]]*[0-9]+[[:space:]]+[^[:space:]]+[[:space:]]+/, "")
    n = split($0, f, "|"); for (i = 1; i <= n; i++) print f[i] }' layers.txt |
    while IFS= read -r f; do [ -d "$f" ] && printf '%s\n' "$f"; done)

grep -rn -E --include='*.h' --include='*.hpp' --include='*.cpp' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- "${folders[@]}" |
awk -v exceptions="$exceptions" '
    FILENAME == "layers.txt" {
        if ($0 ~ /^[[:space:]]*(#|$)/) next
        lvl = $1; lib = $2
        rest = $0
        sub(/^[[:space:]]*[0-9]+[[:space:]]+[^[:space:]]+[[:space:]]+/, "", rest)
        n = split(rest, f, "|")
        for (i = 1; i <= n; i++) { level[f[i]] = lvl + 0; library[f[i]] = lib }
        next
    }
    FILENAME == exceptions {
        if ($0 ~ /^[[:space:]]*(#|$)/) next
        allowed[$1 " " $2] = 1
        next
    }
    {
        # file:line:#include "path"
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2)
        lineno = rest; sub(/:.*/, "", lineno)
        inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
        from = ""; to = ""
        for (d in level) {
            if (index(file, d "/") == 1 && length(d) > length(from)) from = d
            if (index(inc, d "/") == 1 && length(d) > length(to)) to = d
        }
        if (!(file in files)) { files[file] = 1; nfiles++ }
        if (from == "" || to == "" || library[from] == library[to]) next
        if (level[to] < level[from]) next
        if ((file " " inc) in allowed) next
        how = (level[to] == level[from]) ? "across" : "upward"
        printf "%s:%s: %s include of \"%s\": %s (level %d) may not use %s (level %d)\n",
            file, lineno, how, inc, library[from], level[from], library[to], level[to]
        bad++
    }
    END {
        if (bad > 0) {
            printf "check-layers: %d include(s) break the layers of layers.txt\n", bad > "/dev/stderr"
            exit 1
        }
        printf "check-layers: every include of the %d files that include goes downward\n", length(files)
    }' layers.txt "$exceptions" -

[ -n "$link_build" ] || exit 0

# The symbols each library defines and the ones it leaves undefined.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
awk '!/^[[:space:]]*(#|$)/ { print $1, $2 }' layers.txt > "$tmp/levels"
while read -r lvl lib; do
  archive="$link_build/libvorl_$lib.a"
  [ -f "$archive" ] || continue
  nm -g --defined-only "$archive" 2>/dev/null | awk -v lib="$lib" -v lvl="$lvl" 'NF >= 3 { print $3, lib, lvl }' >> "$tmp/defined"
  nm -u "$archive" 2>/dev/null | awk -v lib="$lib" -v lvl="$lvl" 'NF >= 2 { print $2, lib, lvl }' | sort -u >> "$tmp/undefined"
done < "$tmp/levels"
[ -f "$tmp/undefined" ] || { echo "check-layers: no libraries in $link_build" >&2; exit 1; }
awk '
    FILENAME == ARGV[1] {
        # The lowest level that defines the symbol, and which library that is.
        if (!($1 in low) || $3 + 0 < low[$1]) { low[$1] = $3 + 0; owner[$1] = $2 }
        mine[$1 " " $2] = 1
        next
    }
    {
        sym = $1; lib = $2; lvl = $3 + 0
        if (!(sym in low) || (sym " " lib) in mine || low[sym] < lvl) next
        printf "libvorl_%s.a: uses %s, which only libvorl_%s.a (level %d) defines\n", lib, sym, owner[sym], low[sym]
        bad++
    }
    END {
        if (bad > 0) { printf "check-layers: %d symbol(s) used against the layers\n", bad > "/dev/stderr"; exit 1 }
        print "check-layers: every library uses only its own and lower libraries"
    }' "$tmp/defined" "$tmp/undefined"
