#!/usr/bin/env bash
# Starts the Standalone app on a private X server, waits for its window to show, asks it to quit as
# Ctrl-C in its terminal does, and checks that it shuts down in an orderly way within a few seconds.
# Usage: standalone-xvfb.sh [EMULATOR...] APP   (a cross tree's app runs under its emulator)
set -euo pipefail

command=("$@")
app=${!#}
readonly kTitle="The Tolvin"
readonly kStartSeconds=30
readonly kQuitSeconds=5

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$app" ] || fail "no Standalone app at $app (build TheTolvin_Standalone first)"

# shellcheck source=xvfb-lib.sh
source "$(dirname "$0")/xvfb-lib.sh"

work=$(mktemp -d)
app_pid=""

cleanup()
{
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -9 "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

show_log() { echo "--- app output" >&2; cat "$work/app.log" >&2; }

start_private_xvfb

# A home of its own, so the user's settings neither leak in nor get overwritten.
mkdir "$work/home"
HOME="$work/home" "${command[@]}" >"$work/app.log" 2>&1 &
app_pid=$!

await_window "$kTitle" "$app_pid" "$kStartSeconds" || { show_log; fail "the app's window never showed"; }
xwininfo -id "$(window_id "$kTitle")" | grep -E "Width|Height|Map State"

# The framework quits a Standalone app on SIGINT through its normal shutdown path. SIGTERM is not
# handled and would simply kill the process.
kill -INT "$app_pid"
await_exit "$app_pid" "$kQuitSeconds" || { show_log; fail "the app did not quit within $kQuitSeconds s"; }

status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { show_log; fail "the app exited with status $status"; }

# An orderly shutdown writes the window position and audio set-up to the app's settings.
settings="$work/home/.config/$kTitle.settings"
[ -f "$settings" ] || { show_log; fail "no settings written on quit ($settings)"; }
grep -q 'name="windowX"' "$settings" || fail "settings lack the window position"

cat "$work/app.log"
echo "PASS: the Standalone app showed its window and quit cleanly"
