#!/bin/sh
# Writes what a hosted plug-in's renders are checked against: both render inputs, and per factory
# preset its saved state (<preset>.state) and its render of each input by the given renderer
# (<input>-<preset>.wav, 32-bit float, latency and tail included).
# Usage: scripts/reference-renders.sh <renderer> <dir>
set -eu

RENDER=${1:?usage: reference-renders.sh <renderer> <dir>}
DIR=${2:?usage: reference-renders.sh <renderer> <dir>}

rm -rf "$DIR"
"$(dirname "$0")/render-inputs.sh" "$DIR"
presets=$("$RENDER" --list-presets --format tsv | tail -n +2 | wc -l)
for preset in $(seq 0 $((presets - 1))); do
    "$RENDER" --preset "$preset" --save-state "$DIR/$preset.state" >/dev/null
    for input in chord noise; do
        "$RENDER" --preset "$preset" --bit-depth 32 "$DIR/$input.wav" "$DIR/$input-$preset.wav" >/dev/null
    done
done
echo "reference-renders: $presets presets by $RENDER in $DIR"
