#!/usr/bin/env bash
# Starts the Windows Standalone app under Wine on a private X server, waits for its window, captures
# it as a PNG, asks it to close as its close button does, and checks that it quits in an orderly way.
# Usage: scripts/windows-standalone.sh <The Tolvin.exe> <screenshot.png>
# WINEPREFIX must name a prepared prefix (scripts/test-windows.sh makes one).
set -euo pipefail

app=${1:?usage: windows-standalone.sh <exe> <png>}
png=${2:?usage: windows-standalone.sh <exe> <png>}
readonly kTitle="The Tolvin"
readonly kStartSeconds=60
readonly kQuitSeconds=15
readonly kSettleSeconds=2 # the first paint after the window maps
. "$(dirname "$0")/wine-env.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$app" ] || fail "no Standalone app at $app (make windows builds it)"
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX names no prefix (scripts/wine-prefix.sh makes one)"

# shellcheck source=../tests/host/xvfb-lib.sh
source "$(dirname "$0")/../tests/host/xvfb-lib.sh"

log=$(mktemp)
app_pid=""
cleanup()
{
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -9 "$app_pid" 2>/dev/null || true
    fi
    # A private X server goes; the prefix's wineserver would keep windows of it alive otherwise.
    "$WINESERVER" -k 2>/dev/null || true
    stop_private_xvfb
    rm -f "$log"
}
trap cleanup EXIT
show_log() { echo "--- app output" >&2; cat "$log" >&2; }

# The app keeps its settings in the prefix's roaming folder; start from none.
settings_file() { find "$WINEPREFIX/drive_c/users" -path "*AppData/Roaming/*" -name "$kTitle.settings" 2>/dev/null | head -n 1 || true; }
settings=$(settings_file)
[ -z "$settings" ] || rm -f "$settings"

start_private_xvfb
"$WINE" "$app" >"$log" 2>&1 &
app_pid=$!

await_window "$kTitle" "$app_pid" "$kStartSeconds" || { show_log; fail "the app's window never showed"; }
sleep "$kSettleSeconds"
id=$(window_id "$kTitle")
xwininfo -id "$id" | grep -E "Width|Height|Map State"
mkdir -p "$(dirname "$png")"
import -window "$id" "$png"
echo "window captured: $png ($(identify -format '%wx%h' "$png"))"

# What the window's close button sends: WM_CLOSE, through Wine's own taskkill (without /f).
"$WINE" taskkill /im "$(basename "$app")" >/dev/null 2>&1 || fail "taskkill could not reach the app"
await_exit "$app_pid" "$kQuitSeconds" || { show_log; fail "the app did not quit within $kQuitSeconds s"; }
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || { show_log; fail "the app exited with status $status"; }

# An orderly shutdown writes the window position to the app's settings.
settings=$(settings_file)
[ -n "$settings" ] || { show_log; fail "no settings written on quit"; }
grep -q 'name="windowX"' "$settings" || fail "settings lack the window position"
echo "PASS: the Windows Standalone app showed its window under Wine and quit cleanly"
