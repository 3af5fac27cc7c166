#!/usr/bin/env bash
# Starts the Standalone app on a private X server and uses it from the keyboard alone: Tab from the
# first control to each knob and the mode card, keys on each, then the window closed as its close
# button does; the state the app saved must hold every value the keys set. Then starts it again, asks
# it to quit as Ctrl-C in its terminal does, and checks that it shuts down in an orderly way within a
# few seconds.
# Usage: standalone-xvfb.sh [EMULATOR...] APP   (a cross tree's app runs under its emulator)
set -euo pipefail

command=("$@")
app=${!#}
readonly kTitle="The Tolvin"
readonly kStartSeconds=30
readonly kQuitSeconds=5
readonly kCloseSeconds=15 # a close saves the state first, and an emulated app is slow at it
readonly kKeySeconds=0.3 # between keys, so each is handled before the next
readonly kAside="26 464"  # in the window: bare faceplate below the mode card
readonly kCloseFromRight=21 kCloseFromTop=17 # the title bar's close button
state_helper="$(dirname "$0")/standalone-state.py"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no Standalone app at $app (build TheTolvin_Standalone first)"

# shellcheck source=xvfb-lib.sh
source "$(dirname "$0")/xvfb-lib.sh"

work=$(mktemp -d)
app_pid=""

cleanup()
{
    kill_if_running "$app_pid"
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

show_log() { echo "--- app output" >&2; cat "$work/app.log" >&2; }

start_private_xvfb

# A home of its own for each start, so the user's settings neither leak in nor get overwritten, and
# each start begins with none.
start_app()
{
    home="$work/home-$1"
    settings="$home/.config/$kTitle.settings"
    mkdir "$home"
    HOME="$home" "${command[@]}" >"$work/app.log" 2>&1 &
    app_pid=$!
    await_window "$kTitle" "$app_pid" "$kStartSeconds" || { show_log; fail "the app's window never showed"; }
}
await_orderly_exit()
{
    local seconds=$1
    await_exit "$app_pid" "$seconds" || { show_log; fail "the app did not quit within $seconds s"; }
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || { show_log; fail "the app exited with status $status"; }
}

start_app keys
id=$(window_id "$kTitle")
xwininfo -id "$id" | grep -E "Width|Height|Map State"

# Nothing has focus at first, so Tab goes nowhere: a click on the bare faceplate gives it to its first
# control, the logo's about button, as it would for a user. Then the Tab order: Bypass, the preset
# strip, Speed, Flutter, Drift, Width, Mix and the mode card (Vinyl first). Each knob gets its own
# keys; Right on Vinyl selects Tape.
timeout 10 xdotool windowfocus --sync "$id" || fail "the app's window could not be given the keyboard"
read -r aside_x aside_y <<<"$kAside"
xdotool mousemove --window "$id" "$aside_x" "$aside_y" click 1
keys()
{
    for key in "$@"; do
        xdotool key "$key"
        sleep "$kKeySeconds"
    done
}
keys Tab Tab Tab     # Speed
keys End Tab         # 3 Hz; Flutter
keys Prior Prior Tab # 15 % + 2 × 10 %; Drift
keys Up Up Up Up Up Tab # 30 % + 5 × 1 %; Width
keys Home Tab        # 0 %; Mix
keys Next Tab        # 100 % − 10 %; Vinyl
keys Right           # Tape
sleep "$kKeySeconds"

# The window's own close button, as a user closes it: the app saves its state on the way out.
width=$(xwininfo -id "$id" | awk '/Width:/ { print $2 }')
xdotool mousemove --window "$id" $((width - kCloseFromRight)) "$kCloseFromTop" click 1
await_orderly_exit "$kCloseSeconds"
[ -f "$settings" ] || { show_log; fail "no settings written on close ($settings)"; }
saved=$("$state_helper" values "$settings") || fail "the saved state could not be read"
expected="driftAmount 35
driftMode 0
driftRateHz 3
driftFlutter 35
driftStereo 0
driftMix 90
bypass 0"
[ "$saved" = "$expected" ] || fail "the keys did not set what they should; saved:
$saved
expected:
$expected"
echo "ok: Tab reached every knob and the mode card, and their keys set the values saved on close"

start_app quit

# The framework quits a Standalone app on SIGINT through its normal shutdown path. SIGTERM is not
# handled and would simply kill the process.
kill -INT "$app_pid"
await_orderly_exit "$kQuitSeconds"

# An orderly shutdown writes the window position and audio set-up to the app's settings.
[ -f "$settings" ] || { show_log; fail "no settings written on quit ($settings)"; }
grep -q 'name="windowX"' "$settings" || fail "settings lack the window position"

cat "$work/app.log"
echo "PASS: the Standalone app was used from the keyboard, saved on close, and quit cleanly on Ctrl-C"
