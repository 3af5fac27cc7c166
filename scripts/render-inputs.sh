#!/bin/sh
# Writes the two inputs that renders are compared on, at 48 kHz stereo, 24-bit: a chord at -6 dBFS,
# where the read's interpolation is smooth, and white noise at ±0.5, where any difference in the
# read position shows most.
# Usage: scripts/render-inputs.sh <dir>   (makes <dir>/chord.wav and <dir>/noise.wav)
set -eu

DIR=${1:?usage: render-inputs.sh <dir>}
RATE=48000
mkdir -p "$DIR"
sox -r "$RATE" -c 4 -n -b 24 -c 2 "$DIR/chord.wav" synth 4 sine 220 sine 277.18 sine 329.63 sine 440 \
    remix 1v0.3,2v0.2,3v0.3,4v0.1 1v0.3,2v0.3,3v0.2,4v0.1 norm -6
sox -R -r "$RATE" -c 2 -n -b 24 "$DIR/noise.wav" synth 4 whitenoise vol 0.5
