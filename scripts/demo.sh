#!/bin/sh
# Renders a generated chord through each factory preset into <build dir>/demo and prints, per
# render, its peak and RMS level and the RMS of its change from the bypassed (latency-aligned dry)
# render, which shows how far each preset moves the sound. Beside each render, a plot of what the
# drift did: delay offset and pitch deviation of both channels over time (<n>-<preset>.png).
# Builds nothing: `make demo` builds first. By hand: cmake --build build --target tolvin-render,
# then scripts/demo.sh [build dir; the repository's build/ by default].
set -eu

BUILD_DIR=${1:-$(cd "$(dirname "$0")/.." && pwd)/build}
TOOL="$BUILD_DIR/tools/render/tolvin-render"
DEMO_DIR="$BUILD_DIR/demo"
RATE=48000
SECONDS_LONG=6

if [ ! -x "$TOOL" ]; then
    echo "demo: $TOOL is missing; build it first (make demo does)" >&2
    exit 1
fi
if ! command -v sox >/dev/null 2>&1; then
    echo "demo: sox is needed to make the input and measure levels (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

mkdir -p "$DEMO_DIR"
INPUT="$DEMO_DIR/input-chord.wav"
DRY="$DEMO_DIR/bypassed.wav"

# An A major chord with an octave on top, 2.5 s slow attack, 1 s release, peaking at -6 dBFS;
# the voices are weighted differently left and right. Sines make pitch drift easy to hear.
sox -r "$RATE" -c 4 -n -b 24 -c 2 "$INPUT" \
    synth "$SECONDS_LONG" sine 220 sine 277.18 sine 329.63 sine 440 \
    remix 1v0.3,2v0.2,3v0.3,4v0.1 1v0.3,2v0.3,3v0.2,4v0.1 \
    fade q 2.5 "$SECONDS_LONG" 1 norm -6

# Every render drops the latency, so all files line up with the input and with each other.
"$TOOL" --bypass --compensate-latency "$INPUT" "$DRY" >/dev/null

# sox stats: "Pk lev dB" and "RMS lev dB", first column is over all channels.
level() {
    what=$1
    shift
    sox "$@" -n stats 2>&1 | awk -v what="$what" '$0 ~ what { print $4; exit }'
}

printf '%-20s  %9s  %8s  %16s  %s\n' "preset" "peak dBFS" "RMS dBFS" "change, RMS dBFS" "file"
TAB=$(printf '\t')
# The listing's first line names the fields; each later line is one preset, index and name first.
"$TOOL" --list-presets --format tsv | tail -n +2 | while IFS="$TAB" read -r index name _settings; do
    slug=$(printf '%s\n' "$name" | tr 'A-Z ' 'a-z-')
    out="$DEMO_DIR/$index-$slug.wav"

    "$TOOL" --preset "$index" --compensate-latency --plot "$DEMO_DIR/$index-$slug.png" "$INPUT" "$out" >/dev/null

    peak=$(level "Pk lev dB" "$out")
    rms=$(level "RMS lev dB" "$out")
    change=$(level "RMS lev dB" -m -v 1 "$out" -v -1 "$DRY")
    printf '%-20s  %9s  %8s  %16s  %s\n' "$name" "$peak" "$rms" "$change" "$out"
done
echo "Drift plots beside the audio: $DEMO_DIR/<n>-<preset>.png"
