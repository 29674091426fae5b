#!/bin/sh
# Joins an intro movie, a sitting's movie and an outro movie into one movie
# with ffmpeg. Intro and outro files that do not exist are left out. Every
# part is scaled into the frame size and frame rate of the input; sound is
# kept when every part has some. The output appears only when it is whole.
# usage: theknoll.sh --inputFile IN --outputFile OUT [--introFile INTRO] [--outroFile OUTRO]
usage() {
    echo "usage: theknoll.sh --inputFile IN --outputFile OUT [--introFile INTRO] [--outroFile OUTRO]" >&2
    exit 2
}
input=
output=
intro=
outro=
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case $1 in
    --inputFile) input=$2 ;;
    --outputFile) output=$2 ;;
    --introFile) intro=$2 ;;
    --outroFile) outro=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[ -n "$input" ] && [ -n "$output" ] || usage
if [ ! -f "$input" ]; then
    echo "theknoll.sh: no movie at $input" >&2
    exit 1
fi
# ffmpeg takes "file:" names literally, whatever characters they hold.
probe() {
    ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of csv=p=0 "file:$3" 2>/dev/null | head -n 1
}
size=$(probe v:0 width,height "$input" | tr ',' ':')
rate=$(probe v:0 r_frame_rate "$input")
if [ -z "$size" ] || [ -z "$rate" ]; then
    echo "theknoll.sh: $input holds no video" >&2
    exit 1
fi
set --
parts=0
sound=1
filter=
joined=
for part in "$intro" "$input" "$outro"; do
    [ -n "$part" ] && [ -f "$part" ] || continue
    set -- "$@" -i "file:$part"
    [ -n "$(probe a:0 index "$part")" ] || sound=0
    filter="$filter[$parts:v]scale=$size:force_original_aspect_ratio=decrease,pad=$size:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=$rate,format=yuv420p[v$parts];"
    parts=$((parts + 1))
done
i=0
while [ $i -lt $parts ]; do
    joined="$joined[v$i]"
    [ $sound -eq 1 ] && joined="$joined[$i:a]"
    i=$((i + 1))
done
if [ $sound -eq 1 ]; then
    filter="$filter${joined}concat=n=$parts:v=1:a=1[v][a]"
    set -- "$@" -filter_complex "$filter" -map "[v]" -map "[a]" -c:a aac
else
    filter="$filter${joined}concat=n=$parts:v=1:a=0[v]"
    set -- "$@" -filter_complex "$filter" -map "[v]"
fi
folder=$(dirname -- "$output")
name=$(basename -- "$output")
case $name in
*.*) extension=${name##*.} ;;
*) extension=mov ;;
esac
partial="$folder/.theknoll.$$.$extension"
trap 'rm -f -- "$partial"' EXIT INT TERM
if ffmpeg -nostdin -v error -y "$@" -c:v libx264 -pix_fmt yuv420p "file:$partial" && mv -f -- "$partial" "$output"; then
    echo "$output"
    exit 0
fi
echo "theknoll.sh: could not join the movies into $output" >&2
exit 1
