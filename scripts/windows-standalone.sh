#!/usr/bin/env bash
# Starts the Windows Standalone app under Wine on a private X server, waits for its window, captures
# it as a PNG, uses it as a user would (a knob dragged, Tape clicked, the next preset chosen) and
# checks on the screen that each took effect and that the value read-out faded, captures it again
# (<screenshot>-used.png), asks it to close as its close button does, and checks that it quits in
# an orderly way.
# Usage: scripts/windows-standalone.sh <The Tolvin.exe> <screenshot.png>
# WINEPREFIX must name a prepared prefix (scripts/test-windows.sh makes one), and TOLVIN_EDITOR_PLACES
# a file of the editor's places at its design size (tolvin-screenshots --places 1). With the display
# at another DPI (LogPixels), TOLVIN_DISPLAY_PERCENT gives its scale: the window, every place in it
# and the drag are that much larger, and the window's position is saved in the desktop's units.
set -euo pipefail

app=${1:?usage: windows-standalone.sh <exe> <png>}
png=${2:?usage: windows-standalone.sh <exe> <png>}
readonly kTitle="The Tolvin"
readonly kStartSeconds=60
readonly kQuitSeconds=15
readonly kSettleSeconds=2 # the first paint after the window maps
readonly kPercent=${TOLVIN_DISPLAY_PERCENT:-100}
scaled() { echo $((($1 * kPercent + 50) / 100)); }
. "$(dirname "$0")/wine-env.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$app" ] || fail "no Standalone app at $app (make windows builds it)"
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX names no prefix (scripts/wine-prefix.sh makes one)"
places=${TOLVIN_EDITOR_PLACES:-}
[ -f "$places" ] || fail "TOLVIN_EDITOR_PLACES names no file of places (tolvin-screenshots --places 1 writes one)"

# shellcheck source=../tests/host/xvfb-lib.sh
source "$(dirname "$0")/../tests/host/xvfb-lib.sh"

log=$(mktemp)
work=$(mktemp -d) # captures made along the way
app_pid=""
cleanup()
{
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill -9 "$app_pid" 2>/dev/null || true
    fi
    # A private X server goes; the prefix's wineserver would keep windows of it alive otherwise.
    "$WINESERVER" -k 2>/dev/null || true
    stop_private_xvfb
    rm -rf "$log" "$work"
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
xdotool mousemove 0 0 # away from the window: no tooltip or hover in the first capture
sleep "$kSettleSeconds"
id=$(window_id "$kTitle")
xwininfo -id "$id" | grep -E "Width|Height|Map State"
mkdir -p "$(dirname "$png")"
import -window "$id" "$png"
echo "window captured: $png ($(identify -format '%wx%h' "$png"))"

readonly kDragPixels=$(scaled 60)
readonly kFadeSeconds=3        # the read-out's hold and fade take about a second
readonly kLampDifference=0.02  # mean grey level, 0 to 1: a lit lamp is brighter by more than this
readonly kLargestFrame=$(scaled 32) # the window's frame beside the editor, in pixels, at most

# "X Y W H" of a place in the editor, as the editor's own layout gives it, at the display's scale.
place()
{
    awk -v n="$1" -v p="$kPercent" 'function s(v) { return int((v * p + 50) / 100) }
                                   $1 == n { print s($2), s($3), s($4), s($5) }' "$places"
}
for name in editor driftKnob driftReadout tapeButton tapeLamp vinylLamp nextPreset presetName aside; do
    [ -n "$(place "$name")" ] || fail "no place '$name' in $places"
done

# The editor sits in the window's frame, as wide on the left, the right and the bottom; the title bar
# and the app's own bar above it.
read -r _ _ editor_w editor_h <<<"$(place editor)"
read -r window_w window_h window_x <<<"$(xwininfo -id "$id" |
    awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Absolute upper-left X/ { x = $NF } END { print w, h, x }')"
# The window at 100 %: 528 × 484, the editor with its frame, title bar and the app's own bar.
dw=$((window_w - $(scaled 528))) dh=$((window_h - $(scaled 484)))
[ "${dw#-}" -le 1 ] && [ "${dh#-}" -le 1 ] ||
    fail "the window is ${window_w}x${window_h} at $kPercent %, not $(scaled 528)x$(scaled 484)"
frame=$(((window_w - editor_w) / 2))
top=$((window_h - editor_h - frame))
[ "$frame" -ge 0 ] && [ "$frame" -le "$kLargestFrame" ] && [ "$top" -ge "$frame" ] ||
    fail "the window is ${window_w}x${window_h}: the editor (${editor_w}x${editor_h}) is not at its first size"

# A place's centre in the window, as x y, and its area as WxH+X+Y.
centre() { local x y w h; read -r x y w h <<<"$(place "$1")"; echo "$((frame + x + w / 2)) $((top + y + h / 2))"; }
area() { local x y w h; read -r x y w h <<<"$(place "$1")"; echo "${w}x${h}+$((frame + x))+$((top + y))"; }
kDriftKnob=$(centre driftKnob) kDriftKnobArea=$(area driftKnob) kDriftReadoutArea=$(area driftReadout)
kTapeButton=$(centre tapeButton) kTapeLampArea=$(area tapeLamp) kVinylLampArea=$(area vinylLamp)
kNextPreset=$(centre nextPreset) kPresetNameArea=$(area presetName)
kAside=$(centre aside) # plain faceplate: a pointer here hovers over no control

shot() { import -window "$id" "$1"; }
# How many pixels of area $3 differ between captures $1 and $2; a failure if that cannot be told.
pixels_changed()
{
    local count
    convert "$1" -crop "$3" +repage "$work/a.png"
    convert "$2" -crop "$3" +repage "$work/b.png"
    count=$({ compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 >/dev/null || true; } | cut -d' ' -f1)
    [[ "$count" =~ ^[0-9]+$ ]] || fail "could not compare $3 of two captures: $count"
    echo "$count"
}
grey() { convert "$1" -crop "$2" -colorspace gray -format "%[fx:mean]" info:; }
brighter() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !(a > b + d) }'; }
move() { xdotool mousemove --window "$id" $1; }

# A drag up on the Drift knob, then the pointer aside so that nothing holds the read-out.
read -r x y <<<"$kDriftKnob"
move "$x $y"
xdotool mousedown 1
for step in $(seq 1 "$kDragPixels"); do
    xdotool mousemove --window "$id" "$x" $((y - step))
done
dragged="$work/dragged.png"
taped="$work/taped.png"
sleep 0.3
shot "$dragged" # still held: the read-out shows for as long as the drag lasts
xdotool mouseup 1
move "$kAside"
changed=$(pixels_changed "$png" "$dragged" "$kDriftKnobArea")
[ "$changed" -gt 0 ] || fail "the Drift knob looks the same after a drag"

move "$kTapeButton"
xdotool click 1
move "$kAside"
sleep "$kFadeSeconds"
shot "$taped"
brighter "$(grey "$dragged" "$kDriftReadoutArea")" "$(grey "$taped" "$kDriftReadoutArea")" 0.01 ||
    fail "the Drift read-out did not fade after the drag"
brighter "$(grey "$taped" "$kTapeLampArea")" "$(grey "$png" "$kTapeLampArea")" "$kLampDifference" ||
    fail "the Tape lamp did not light after a click on Tape"
brighter "$(grey "$png" "$kVinylLampArea")" "$(grey "$taped" "$kVinylLampArea")" "$kLampDifference" ||
    fail "the Vinyl lamp did not go out after a click on Tape"

move "$kNextPreset"
xdotool click 1
move "$kAside"
sleep 1
used="${png%.png}-used.png"
shot "$used"
echo "window captured after use: $used"
changed=$(pixels_changed "$taped" "$used" "$kPresetNameArea")
[ "$changed" -gt 0 ] || fail "the preset strip shows the same name after a click on its next chevron"
echo "ok: a drag, a click on Tape and on the next preset each showed, and the read-out faded"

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
saved_x=$(grep -o 'name="windowX" val="-\?[0-9]*"' "$settings" | grep -o -- '-\?[0-9]*"$' | tr -d '"') ||
    fail "settings lack the window position"
[ $((saved_x * kPercent / 100 - window_x)) -le 2 ] && [ $((window_x - saved_x * kPercent / 100)) -le 2 ] ||
    fail "the window's position was saved as $saved_x, not in the desktop's units (at $window_x on the screen)"
echo "PASS: the Windows Standalone app showed its window under Wine and quit cleanly"
