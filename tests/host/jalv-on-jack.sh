#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv (console mode) on a private JACK server with the dummy back end,
# as a headless board would. It must load and run (JACK then shows the latency its port reports);
# jalv's controls show the seven parameters at their defaults and its presets the factory presets;
# a control set at jalv's prompt changes the sound (Drift 0 passes a metronome through as a plain
# delay, Drift 50 does not, both recorded with jack_rec); two plays from the same locate of JACK's
# transport (jack_transport) give the same output, a play from elsewhere another; and jalv exits cleanly.
# Usage: jalv-on-jack.sh BUNDLE URI
set -euo pipefail

bundle=$1
uri=$2
readonly kWaitSeconds=20
readonly kRunSeconds=1
readonly kSettleSeconds=0.5 # a control's smoothing and the metronome's connection
readonly kTakeSeconds=2     # each recording
readonly kBeatsPerMinute=240
readonly kLocate=96000      # on a beat of the metronome, past the first of the motion's checkpoints
readonly kElsewhere=120000  # another beat: the same input at another place in the song

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"

# shellcheck source=jack-lib.sh
source "$(dirname "$0")/jack-lib.sh"
# round(kExtraLatency + kExcursionAtReference × rate / kReferenceRate), TolvinPipeline.cpp's figures
readonly kLatency=$(((40 * 48000 + 2000 * kJackSampleRate + 24000) / 48000))

work=$(mktemp -d)
jalv_pid=""
metro_pid=""
recorder_pid=""
here=$(dirname "$0")

# Whatever happens, no server or client outlives the test.
cleanup()
{
    exec 3>&-
    for pid in $metro_pid $recorder_pid; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$jalv_pid" ] && kill -0 "$jalv_pid" 2>/dev/null; then
        kill "$jalv_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$jalv_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$jalv_pid" 2>/dev/null || true
    fi
    wait "$jalv_pid" 2>/dev/null || true
    stop_private_jack
    rm -rf "$work"
}
trap cleanup EXIT

show_logs()
{
    for log in "$work"/*.log; do
        echo "--- $(basename "$log")" >&2
        cat "$log" >&2
    done
}

alive() { kill -0 "$1" 2>/dev/null; }

# Polls a command until it succeeds; gives up after kWaitSeconds, or at once when process
# $watched has died.
watched=""
wait_for()
{
    for _ in $(seq $((kWaitSeconds * 10))); do
        if "$@"; then return 0; fi
        if [ -n "$watched" ] && ! alive "$watched"; then return 1; fi
        sleep 0.1
    done
    return 1
}

start_private_jack "$work/jackd.log" || { show_logs; fail "JACK server did not start"; }

# jalv reads commands from standard input and quits at its end: hold it open through a pipe.
client="tolvin$$"
mkfifo "$work/commands"
# Line by line, so that each answer can be read as it comes: coreutils' stdbuf, which an emulated
# jalv takes from the same root as jalv, given to it alone.
jalv_line_buffered()
{
    if [ -n "${TOLVIN_JACK_ROOT:-}" ]; then
        QEMU_SET_ENV="LD_PRELOAD=$TOLVIN_JACK_ROOT/usr/libexec/coreutils/libstdbuf.so,_STDBUF_O=L" jack_spawn jalv "$@"
    else
        exec stdbuf -oL jalv "$@"
    fi
}
LV2_PATH=$(dirname "$bundle") jalv_line_buffered -n "$client" -x "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
watched=$jalv_pid
exec 3>"$work/commands"

# (Output is captured before grep reads it: grep -q would close a pipe early and, under pipefail,
# turn a match into a failure.)
ports_listed()
{
    local ports
    ports=$(jack_program jack_lsp 2>/dev/null) || return 1
    grep -qx "$client:audio_out_2" <<<"$ports"
}
wait_for ports_listed || { show_logs; fail "jalv did not bring up the plug-in's ports"; }

# The latency reaches JACK only from the port the plug-in writes while it runs.
latency_reported()
{
    local latencies
    latencies=$(jack_program jack_lsp -l "$client:audio_out_1" 2>/dev/null) || return 1
    grep -q "port playback latency = \[ $kLatency $kLatency \]" <<<"$latencies"
}
wait_for latency_reported || { jack_program jack_lsp -l >&2 || true; show_logs; fail "JACK never saw a latency of $kLatency"; }

sleep "$kRunSeconds"
alive "$jalv_pid" || { show_logs; fail "jalv stopped while running"; }

# A command at jalv's prompt, and what jalv printed for it, once that has $2 lines matching $3.
ask()
{
    local before lines=$2 pattern=$3
    before=$(stat -c %s "$work/jalv.log")
    echo "$1" >&3
    answered() { [ "$(tail -c +$((before + 1)) "$work/jalv.log" | grep -c -e "$pattern")" -ge "$lines" ]; }
    wait_for answered || { show_logs; fail "jalv did not answer \"$1\""; }
    tail -c +$((before + 1)) "$work/jalv.log"
}

# The seven parameters as controls, at their defaults.
controls=$(ask controls 7 " = ")
for expected in "driftAmount = 30.000000" "driftMode = 1.000000" "driftRateHz = 0.550000" \
                "driftFlutter = 15.000000" "driftStereo = 15.000000" "driftMix = 100.000000" "bypass = 0.000000"; do
    grep -qF "$expected" <<<"$controls" || { echo "$controls" >&2; fail "jalv's controls do not show $expected"; }
done
echo "ok: jalv shows the seven controls at their defaults"

# The factory presets, by name.
presets=$(ask presets 5 ":preset")
for name in "Default Vinyl" "Gentle Tape" "Slow Deep" "Fast Vinyl" "Broken Transmission"; do
    grep -qF "($name)" <<<"$presets" || { echo "$presets" >&2; fail "jalv's presets do not list $name"; }
done
echo "ok: jalv lists the five factory presets"

# Records the metronome (first channel) and the plug-in's left output (second) into $1: in the
# background (record FILE &, $! the recorder) or in a shell of its own, (record FILE).
record()
{
    jack_spawn jack_rec -f "$1" -d "$kTakeSeconds" -b 16 "$metro_port" "$client:audio_out_1" >/dev/null 2>&1
}

start_metro()
{
    jack_spawn jack_metro -n metro -b "$kBeatsPerMinute" -f 880 -A 0.5 -D 100 "$@" >"$work/metro.log" 2>&1 &
    metro_pid=$!
    metro_port="metro:${kBeatsPerMinute}_bpm"
    port_up() { jack_program jack_lsp 2>/dev/null | grep -qxF "$metro_port"; }
    wait_for port_up || { show_logs; fail "the metronome did not start"; }
    jack_program jack_connect "$metro_port" "$client:audio_in_1"
    jack_program jack_connect "$metro_port" "$client:audio_in_2"
}

stop_metro() { kill "$metro_pid"; wait "$metro_pid" 2>/dev/null || true; metro_pid=""; }

# A control set at the prompt reaches the sound: Drift 0 is a plain delay by the latency.
# Drift set to the whole percent $1 at jalv's prompt, then recorded into drift-$1.wav.
record_at_drift()
{
    ask "driftAmount = $1" 1 "driftAmount = $1.000000" >/dev/null
    sleep "$kSettleSeconds"
    (record "$work/drift-$1.wav")
}
start_metro
record_at_drift 0
read -r difference level < <(python3 "$here/recordings.py" delayed "$work/drift-0.wav" "$kLatency")
awk -v d="$difference" -v l="$level" 'BEGIN { exit !(d == 0 && l > 0.4) }' \
    || fail "at Drift 0 the output is not the input delayed by $kLatency samples (difference $difference, input peak $level)"
record_at_drift 50
read -r difference level < <(python3 "$here/recordings.py" delayed "$work/drift-50.wav" "$kLatency")
awk -v d="$difference" 'BEGIN { exit !(d > 0.1) }' || fail "Drift 50 set at jalv's prompt left the sound a plain delay"
echo "ok: Drift set at jalv's prompt changes the sound (largest difference from a plain delay: $difference)"
stop_metro

# The motion follows JACK's transport: a metronome that plays by the transport's position, and takes
# recorded from before each play, aligned on the metronome's first sound.
transport() { echo "$1" | jack_program jack_transport >/dev/null 2>&1; }
take()
{
    transport "locate $2"
    record "$1" &
    recorder_pid=$!
    sleep "$kSettleSeconds"
    transport play
    wait "$recorder_pid" || true
    recorder_pid=""
    transport stop
    sleep "$kSettleSeconds"
}
start_metro --transport
# A first play lets the plug-in lay out where the motion stands along the song, as after loading.
transport "locate $kLocate"
transport play
sleep "$kSettleSeconds"
transport stop
take "$work/play-1.wav" "$kLocate"
take "$work/play-2.wav" "$kLocate"
take "$work/elsewhere.wav" "$kElsewhere"
# From two latencies after the start the delay lines hold the same input.
read -r differing compared < <(python3 "$here/recordings.py" same-from-start "$work/play-1.wav" "$work/play-2.wav" $((2 * kLatency)))
[ "$compared" -gt 24000 ] || fail "the two plays overlap in only $compared samples"
[ "$differing" -eq 0 ] || fail "two plays from the same locate differ in $differing of $compared samples"
read -r differing compared < <(python3 "$here/recordings.py" same-from-start "$work/play-1.wav" "$work/elsewhere.wav" $((2 * kLatency)))
[ "$differing" -gt 0 ] || fail "a play from another place in the song drifts exactly as the first"
echo "ok: two plays from the same locate give the same $compared samples; from elsewhere, $differing differ"
stop_metro

# End of input asks jalv to quit.
exec 3>&-
watched=""
jalv_ended() { ! alive "$jalv_pid"; }
wait_for jalv_ended || { show_logs; fail "jalv did not quit"; }
status=0
wait "$jalv_pid" || status=$?
jalv_pid=""
[ "$status" -eq 0 ] || { show_logs; fail "jalv exited with status $status"; }
grep -q "Plugin:.*$uri" "$work/jalv.log" || { show_logs; fail "jalv did not report loading $uri"; }

cat "$work/jalv.log"
echo "PASS: jalv ran $uri on JACK and exited cleanly"
