#!/usr/bin/env bash
# Plain LV2 hosts on the built bundle: hosts that give no options and no bounded block length, and
# set parameters only through control ports. Each renders a generated file with Drift 60 % in Tape,
# and the output must equal tolvin-render's with the same settings, sample for sample, over the
# input's length (the hosts keep the input's length, so the plug-in's tail is cut off; both start
# with the latency).
# Usage: lv2-plain-hosts.sh ffmpeg|gstreamer|lv2apply|lv2bench BUNDLE URI RENDERER
set -euo pipefail

host=$1
bundle=$2
uri=$3
renderer=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"

export LV2_PATH
LV2_PATH=$(dirname "$bundle")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly kDrift=60
readonly kMode=0 # Tape, the Mode port's first value
readonly kLongerThanPrepared=10000 # samples a run; kUnboundedBlockLength is 4096

# The samples alone, as 32-bit floats, whatever header a tool wrote.
samples() { ffmpeg -v error -y -i "$1" -f f32le -c:a pcm_f32le "$2"; }

# Noise as 32-bit floats: lv2apply writes the input's format, and a float file takes every sample as
# the plug-in gave it.
"$(dirname "$0")/../../scripts/render-inputs.sh" "$work" >/dev/null
input="$work/noise-float.wav"
ffmpeg -v error -y -i "$work/noise.wav" -c:a pcm_f32le "$input"

# Holds a host's render to the renderer's over the input's length.
expect_renderer_bits()
{
    local rendered=$1
    "$renderer" --set "driftAmount=$kDrift" --set driftMode=Tape --bit-depth 32 "$input" "$work/reference.wav" >/dev/null
    samples "$input" "$work/input.f32"
    samples "$rendered" "$work/host.f32"
    samples "$work/reference.wav" "$work/reference.f32"
    local length
    length=$(stat -c %s "$work/input.f32")
    [ "$(stat -c %s "$work/host.f32")" -ge "$length" ] || fail "$host wrote $(stat -c %s "$work/host.f32") bytes of samples, the input has $length"
    # A plug-in that did nothing would pass the latency-delayed input through: not the reference either.
    cmp -s -n "$length" "$work/input.f32" "$work/host.f32" && fail "$host's output is its input"
    cmp -n "$length" "$work/host.f32" "$work/reference.f32" || fail "$host's render differs from tolvin-render's"
    echo "$host: $((length / 8)) stereo frames, identical to tolvin-render's"
}

case $host in
    ffmpeg)
        # ffmpeg's filter syntax: the URI's colons escaped, controls by symbol. Its own frames, then
        # frames longer than the plug-in prepares for without a stated maximum, which it takes in pieces.
        escaped=${uri//:/\\\\:}
        for frames in "" "asetnsamples=n=$kLongerThanPrepared:p=0,"; do
            ffmpeg -v error -y -i "$input" -af "${frames}lv2=p=$escaped:c=driftAmount=$kDrift|driftMode=$kMode" \
                -c:a pcm_f32le "$work/host.wav" || fail "ffmpeg could not run the plug-in"
            expect_renderer_bits "$work/host.wav"
        done
        ;;

    gstreamer)
        # GStreamer keeps a registry of what it found; a private one sees this bundle alone.
        export GST_REGISTRY="$work/registry.bin"
        # An element per plug-in, named after its URI, listed as "  NAME: The Tolvin".
        element=$(gst-inspect-1.0 lv2 | awk -F': ' '$2 == "The Tolvin" { gsub(/^ +/, "", $1); print $1; exit }')
        [ -n "$element" ] || { gst-inspect-1.0 lv2 >&2; fail "GStreamer lists no LV2 element for the bundle"; }
        properties=$(gst-inspect-1.0 "$element")
        for property in driftAmount driftMode driftRateHz driftFlutter driftStereo driftMix bypass; do
            grep -qE "^ +$property +:" <<<"$properties" || { echo "$properties" >&2; fail "$element has no property $property"; }
        done
        # GStreamer makes every toggled port a property that defaults to false, whatever the port's
        # default: the host's own enabled port too, which would leave the plug-in bypassed.
        gst-launch-1.0 -q filesrc location="$input" ! wavparse ! audioconvert ! audio/x-raw,format=F32LE \
            ! "$element" enabled=true driftAmount=$kDrift driftMode=$kMode ! audioconvert ! audio/x-raw,format=F32LE \
            ! wavenc ! filesink location="$work/host.wav" || fail "GStreamer could not run $element"
        expect_renderer_bits "$work/host.wav"
        ;;

    lv2apply)
        lv2apply -i "$input" -o "$work/host.wav" -c driftAmount "$kDrift" -c driftMode "$kMode" "$uri" \
            || fail "lv2apply could not run the plug-in"
        expect_renderer_bits "$work/host.wav"
        ;;

    lv2bench)
        report=$(lv2bench "$uri" 2>&1) || { echo "$report" >&2; fail "lv2bench failed"; }
        echo "$report"
        ! grep -qi 'skipping' <<<"$report" || fail "lv2bench skipped the plug-in"
        grep -qF "$uri" <<<"$report" || fail "lv2bench did not run $uri"
        ;;

    *)
        fail "unknown host $host"
        ;;
esac

echo "PASS: $host"
