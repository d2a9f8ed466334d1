#!/usr/bin/env bash
# Regenerates kelvo-type.gif, the splash's picture: "kelvo" typed letter by letter after a
# prompt, with a blinking block cursor. Needs ImageMagick's convert and the DejaVu fonts.
# Usage: resources/make-kelvo-type-gif.sh [output.gif]
set -euo pipefail

out=${1:-$(cd "$(dirname "$0")" && pwd)/kelvo-type.gif}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=480
height=260
font=DejaVu-Sans-Mono-Bold
size=72
ink='#2b2f36'
accent='#2e9e57'
paper='#ffffff'
# Text baseline and the width of one monospaced cell at this size.
x0=68
baseline=158
cell=$(convert -font "$font" -pointsize "$size" label:M -format '%w' info:)

# frame TEXT CURSOR(0|1) DELAY(1/100 s)
frames=()
frame() {
    local text=$1 cursor=$2 delay=$3 n=${#frames[@]}
    local file=$work/$(printf '%02d' "$n").gif
    local cx=$((x0 + cell * (${#text} + 2)))
    local args=(-size "${width}x${height}" "xc:$paper"
        -font "$font" -pointsize "$size"
        -fill "$accent" -annotate "+${x0}+${baseline}" '>'
        -fill "$ink" -annotate "+$((x0 + cell * 2))+${baseline}" "$text")
    if [ "$cursor" = 1 ]; then
        args+=(-fill "$accent" -draw "rectangle $cx,$((baseline - size * 3 / 4)) $((cx + cell - 6)),$((baseline + 8))")
    fi
    convert "${args[@]}" -colors 8 "$file"
    frames+=(-delay "$delay" "$file")
}

frame "" 1 45
frame "" 0 35
frame "" 1 35
word=kelvo
for i in $(seq 1 ${#word}); do
    frame "${word:0:i}" 1 $((14 + (i * 7) % 11))
done
frame "$word" 0 40
frame "$word" 1 40
frame "$word" 0 40
frame "$word" 1 120

convert "${frames[@]}" -loop 0 -layers Optimize "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
