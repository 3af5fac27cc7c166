#!/bin/sh
# Instructions per frame inside the plug-in's processBlock (the processor's alone: callgrind toggles at each
# function its pattern matches, and the pipeline has a processBlock of its own), counted through the renderer:
# a figure that does not move with the machine's load. For every factory preset, stereo, 48 kHz,
# block 512: the chord of compare-renders.sh on the vector path this CPU takes and on the baseline
# (TOLVIN_SIMD=baseline), and ten seconds of digital silence on both.
# Usage: scripts/count-instructions.sh <renderer> <work dir>
set -eu

RENDERER=${1:?usage: count-instructions.sh <renderer> <work dir>}
WORK=${2:?usage: count-instructions.sh <renderer> <work dir>}
PRESETS=$($RENDERER --list-presets --format tsv | tail -n +2 | wc -l)

"$(dirname "$0")/render-inputs.sh" "$WORK"
sox -n -r 48000 -c 2 -b 24 "$WORK/silence.wav" trim 0 10

# count <input> <preset> [VARIABLE=value]: instructions per frame of output (latency and tail
# included, as every frame out went through processBlock).
count() {
    input=$1
    preset=$2
    shift 2
    env "$@" valgrind --tool=callgrind --callgrind-out-file="$WORK/callgrind.out" \
        --toggle-collect='TheTolvinAudioProcessor::processBlock(*' \
        "$RENDERER" --preset "$preset" --bit-depth 32 "$WORK/$input.wav" "$WORK/out.wav" </dev/null >/dev/null 2>&1
    instructions=$(callgrind_annotate "$WORK/callgrind.out" 2>/dev/null |
        awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
    frames=$(soxi -s "$WORK/out.wav" 2>/dev/null)
    awk -v i="$instructions" -v f="$frames" 'BEGIN { printf "%.1f", i / f }'
}

printf '| preset | chord, this CPU | chord, baseline | silence, this CPU | silence, baseline |\n'
printf '|---|---|---|---|---|\n'
$RENDERER --list-presets --format tsv | tail -n +2 | cut -f 2 | head -n "$PRESETS" | {
    preset=0
    while read -r name; do
        printf '| %s | %s | %s | %s | %s |\n' "$name" \
            "$(count chord $preset)" "$(count chord $preset TOLVIN_SIMD=baseline)" \
            "$(count silence $preset)" "$(count silence $preset TOLVIN_SIMD=baseline)"
        preset=$((preset + 1))
    done
}
