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
PRESETS=$($REFERENCE --list-presets --format tsv | tail -n +2 | wc -l)

# Made once, so both renderers read the same.
"$(dirname "$0")/render-inputs.sh" "$WORK"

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
