#!/usr/bin/env bash
# The Windows builds under Wine with the display at 125, 150 and 200 % (LogPixels 120, 144 and 192, as
# Windows' display settings write them): the Standalone (scripts/windows-standalone.sh) and the VST3's
# editor in the framework's host (HostedEditorInput, the host test) are each used at that scale, their
# windows their 100 % size times the scale and every place in them where the scale puts it. The
# captures go to SCREENSHOT_DIR (standalone-windows-<percent>.png, hosted-VST3-windows-<percent>.png).
# The prefix's own setting is put back at the end.
# Usage: scripts/windows-display-scale.sh <tree> <screenshot dir>
# TOLVIN_EDITOR_PLACES must name the editor's places (tolvin-screenshots --places 1).
set -euo pipefail

TREE=$(cd "${1:?usage: windows-display-scale.sh <tree> <screenshot dir>}" && pwd)
SHOTS=${2:?usage: windows-display-scale.sh <tree> <screenshot dir>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
readonly kDpis="120 144 192"
readonly kDpiAt100=96
readonly kDesktopKey='HKCU\Control Panel\Desktop'
. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/tree-env.sh"
tree_env "$TREE"
STANDALONE="$TOLVIN_ARTEFACTS/Standalone/$TOLVIN_PRODUCT_NAME.exe"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "${TOLVIN_EDITOR_PLACES:-}" ] || fail "TOLVIN_EDITOR_PLACES names no file of places"

set_dpi()
{
    "$WINE" reg add "$kDesktopKey" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
        fail "could not set LogPixels to $1"
    "$WINESERVER" -w # written before the next program reads it
}
# The prefix's own setting, if it has one, to put back at the end.
before=$("$WINE" reg query "$kDesktopKey" /v LogPixels 2>/dev/null | awk '$1 == "LogPixels" { print $3 }' | tr -d '\r') || before=""
restore()
{
    if [ -n "$before" ]; then
        "$WINE" reg add "$kDesktopKey" /v LogPixels /t REG_DWORD /d "$((before))" /f >/dev/null 2>&1 || true
    else
        "$WINE" reg delete "$kDesktopKey" /v LogPixels /f >/dev/null 2>&1 || true
    fi
    "$WINESERVER" -w 2>/dev/null || true
}
trap restore EXIT

mkdir -p "$SHOTS"
for dpi in $kDpis; do
    percent=$((dpi * 100 / kDpiAt100))
    set_dpi "$dpi"
    TOLVIN_DISPLAY_PERCENT=$percent "$ROOT/scripts/windows-standalone.sh" "$STANDALONE" \
        "$SHOTS/standalone-windows-$percent.png"
    TOLVIN_SCREENSHOT_DIR=$(cd "$SHOTS" && pwd) \
        "$ROOT/tests/host/with-xvfb.sh" "$WINE" "$TREE/tolvin_host_tests.exe" --gtest_filter='HostedEditorInput.*' \
        --gtest_brief=1 || fail "the hosted VST3 editor at $percent %"
    "$WINESERVER" -k 2>/dev/null || true
    echo "ok: the Windows Standalone and the hosted VST3 editor at $percent % (LogPixels $dpi)"
done
echo "PASS: the Windows builds follow the display's DPI"
