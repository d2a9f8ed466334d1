#!/usr/bin/env bash
# Regenerates the splash's picture: "kelvo" typed letter by letter after a prompt, with a
# blinking block cursor, as kelvo-type.gif (480x260) and, drawn afresh at twice the size for
# screens of twice the pixel density, kelvo-type@2x.gif (960x520). Needs ImageMagick's convert
# and the DejaVu fonts.
# Usage: resources/make-kelvo-type-gif.sh [output.gif]   (the 2x picture goes beside it)
set -euo pipefail

out=${1:-$(cd "$(dirname "$0")" && pwd)/kelvo-type.gif}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

font=DejaVu-Sans-Mono-Bold
ink='#2b2f36'
accent='#2e9e57'
paper='#ffffff'

# render SCALE OUTPUT: every length below is in 1x pixels and multiplied by SCALE.
render() {
    local s=$1 file=$2
    local width=$((480 * s)) height=$((260 * s)) size=$((72 * s))
    # Text baseline and the width of one monospaced cell at this size.
    local x0=$((68 * s)) baseline=$((158 * s))
    local cell
    cell=$(convert -font "$font" -pointsize "$size" label:M -format '%w' info:)

    # frame TEXT CURSOR(0|1) DELAY(1/100 s)
    local frames=()
    frame() {
        local text=$1 cursor=$2 delay=$3 n=${#frames[@]}
        local image=$work/$s-$(printf '%02d' "$n").gif
        local cx=$((x0 + cell * (${#text} + 2)))
        local args=(-size "${width}x${height}" "xc:$paper"
            -font "$font" -pointsize "$size"
            -fill "$accent" -annotate "+${x0}+${baseline}" '>'
            -fill "$ink" -annotate "+$((x0 + cell * 2))+${baseline}" "$text")
        if [ "$cursor" = 1 ]; then
            args+=(-fill "$accent"
                -draw "rectangle $cx,$((baseline - size * 3 / 4)) $((cx + cell - 6 * s)),$((baseline + 8 * s))")
        fi
        convert "${args[@]}" -colors 8 "$image"
        frames+=(-delay "$delay" "$image")
    }

    frame "" 1 45
    frame "" 0 35
    frame "" 1 35
    local word=kelvo i
    for i in $(seq 1 ${#word}); do
        frame "${word:0:i}" 1 $((14 + (i * 7) % 11))
    done
    frame "$word" 0 40
    frame "$word" 1 40
    frame "$word" 0 40
    frame "$word" 1 120

    convert "${frames[@]}" -loop 0 -layers Optimize "$file"
    echo "wrote $file ($(stat -c %s "$file") bytes)"
}

render 1 "$out"
render 2 "${out%.gif}@2x.gif"
