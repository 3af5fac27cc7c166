#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv (console mode) on a private JACK server with the dummy back end:
# it must load, run (JACK then shows the latency its port reports) and exit cleanly.
# Usage: jalv-on-jack.sh BUNDLE URI
set -euo pipefail

bundle=$1
uri=$2
readonly kWaitSeconds=20
readonly kRunSeconds=1

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"

# shellcheck source=jack-lib.sh
source "$(dirname "$0")/jack-lib.sh"
# round(kExtraLatency + kExcursionAtReference × rate / kReferenceRate), TolvinPipeline.cpp's figures
readonly kLatency=$(((40 * 48000 + 2000 * kJackSampleRate + 24000) / 48000))

work=$(mktemp -d)
jalv_pid=""

# Whatever happens, no server or client outlives the test.
cleanup()
{
    exec 3>&-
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
LV2_PATH=$(dirname "$bundle") jalv -n "$client" -x "$uri" <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
watched=$jalv_pid
exec 3>"$work/commands"

# (Output is captured before grep reads it: grep -q would close a pipe early and, under pipefail,
# turn a match into a failure.)
ports_listed()
{
    local ports
    ports=$(jack_lsp 2>/dev/null) || return 1
    grep -qx "$client:audio_out_2" <<<"$ports"
}
wait_for ports_listed || { show_logs; fail "jalv did not bring up the plug-in's ports"; }

# The latency reaches JACK only from the port the plug-in writes while it runs.
latency_reported()
{
    local latencies
    latencies=$(jack_lsp -l "$client:audio_out_1" 2>/dev/null) || return 1
    grep -q "port playback latency = \[ $kLatency $kLatency \]" <<<"$latencies"
}
wait_for latency_reported || { jack_lsp -l >&2 || true; show_logs; fail "JACK never saw a latency of $kLatency"; }

sleep "$kRunSeconds"
alive "$jalv_pid" || { show_logs; fail "jalv stopped while running"; }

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
