#!/bin/sh
# Prints, newest first, at most COUNT image files under FOLDER whose names
# contain CODE, one per line, relative to FOLDER ("./day/name.jpg"). CODE is
# matched as plain text, never as a pattern. Hidden files are skipped.
# usage: getnewestfiles.sh FOLDER COUNT CODE
if [ $# -ne 3 ]; then
    echo "usage: getnewestfiles.sh FOLDER COUNT CODE" >&2
    exit 2
fi
folder=$1
count=$2
code=$3
case $count in
'' | *[!0-9]*)
    echo "getnewestfiles.sh: COUNT must be a number" >&2
    exit 2
    ;;
esac
[ -n "$code" ] || exit 0
cd -- "$folder" || exit 1
tab=$(printf '\t')
find . -type f ! -name '.*' \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.tif' -o -iname '*.tiff' \
    -o -iname '*.png' -o -iname '*.psd' -o -iname '*.nef' -o -iname '*.cr2' -o -iname '*.crw' \
    -o -iname '*.dng' -o -iname '*.arw' -o -iname '*.orf' -o -iname '*.raf' \) -printf '%T@\t%p\n' 2>/dev/null |
    CODE=$code awk -F "$tab" '{ n = $2; sub(/.*\//, "", n); if (index(n, ENVIRON["CODE"]) > 0) print }' |
    sort -t "$tab" -k1,1nr | head -n "$count" | cut -f2-
