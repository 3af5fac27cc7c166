#!/bin/sh
# Renders one generated input through every factory preset with two renderers and compares the
# results sample for sample: the numeric contract says they must be identical. Each renderer is a
# command (a path, or an emulator followed by a path). Prints one line per preset and the largest
# difference over all; exits 1 when any render differs.
# Usage: scripts/compare-renders.sh <work dir> "<reference renderer>" "<renderer under test>"
set -eu

WORK=${1:?usage: compare-renders.sh <work dir> <reference renderer> <renderer under test>}
REFERENCE=$2
CANDIDATE=$3
RATE=48000
PRESETS=5

mkdir -p "$WORK"
# Two inputs: a chord at -6 dBFS, where the read's interpolation is smooth, and white noise at ±0.5,
# where any difference in the read position shows most. Made once, so both renderers read the same.
sox -r "$RATE" -c 4 -n -b 24 -c 2 "$WORK/chord.wav" synth 4 sine 220 sine 277.18 sine 329.63 sine 440 \
    remix 1v0.3,2v0.2,3v0.3,4v0.1 1v0.3,2v0.3,3v0.2,4v0.1 norm -6
sox -R -r "$RATE" -c 2 -n -b 24 "$WORK/noise.wav" synth 4 whitenoise vol 0.5

status=0
largest=0
for input in chord noise; do
    for preset in $(seq 0 $((PRESETS - 1))); do
        a="$WORK/$input-$preset-reference.wav"
        b="$WORK/$input-$preset-candidate.wav"
        $REFERENCE --preset "$preset" --bit-depth 32 "$WORK/$input.wav" "$a" >/dev/null
        $CANDIDATE --preset "$preset" --bit-depth 32 "$WORK/$input.wav" "$b" >/dev/null
        if cmp -s "$a" "$b"; then
            difference=0
        else
            status=1
            difference=$(sox -m -v 1 "$a" -v -1 "$b" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3; exit }')
        fi
        printf 'compare: %-5s preset %d: largest difference %s\n' "$input" "$preset" "$difference"
        largest=$(printf '%s\n%s\n' "$largest" "$difference" | sort -g | tail -n 1)
    done
done
echo "compare: largest difference over all renders: $largest"
exit $status
