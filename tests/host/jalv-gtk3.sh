#!/usr/bin/env bash
# jalv.gtk3, a second real LV2 host, with the plug-in's own editor, on a private X server and JACK
# server. It is started and ended three times, each end through its own Quit shortcut with status 0:
# plainly; with a factory preset (--preset), whose state it is then asked to save (File > Save); and
# with that saved state (-l). Each time the editor's preset strip must show, pixel for pixel, what the
# editor draws for that preset, and the saved state must hold the preset (a host test reads it).
# Captures of the editor go to SCREENSHOT_DIR.
# Usage: jalv-gtk3.sh BUNDLE URI SCREENSHOT_TOOL HOST_TESTS SCREENSHOT_DIR
set -euo pipefail

bundle=$1
uri=$2
screenshot_tool=$3
host_tests=$4
screenshot_dir=$5

readonly kTitle="The Tolvin"   # jalv adds " - <preset>" when it starts with one
readonly kStartSeconds=30
readonly kQuitSeconds=10
readonly kSettleSeconds=2      # the editor's first paints and its 33 ms refresh of the strip
readonly kPresetIndex=2        # "Slow Deep": away from the default
readonly kMenuBarX=200         # a point on jalv's own menu bar, so its shortcuts reach jalv and not
readonly kMenuBarY=12          # the embedded editor

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"
[ -x "$screenshot_tool" ] || fail "no screenshot tool at $screenshot_tool"
[ -x "$host_tests" ] || fail "no host tests at $host_tests"

here=$(dirname "$0")
# shellcheck source=xvfb-lib.sh
source "$here/xvfb-lib.sh"
# shellcheck source=jack-lib.sh
source "$here/jack-lib.sh"

work=$(mktemp -d)
jalv_pid=""

cleanup()
{
    if [ -n "$jalv_pid" ] && kill -0 "$jalv_pid" 2>/dev/null; then
        kill -9 "$jalv_pid" 2>/dev/null || true
        wait "$jalv_pid" 2>/dev/null || true
    fi
    stop_private_jack
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

show_log() { echo "--- jalv.gtk3 output" >&2; cat "$work/jalv.log" >&2 || true; }

# jalv's top-level window.
jalv_window()
{
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    awk -v title="\"$kTitle" 'index($0, title) { print $1; exit }' <<<"$tree"
}

# The editor's own window, the innermost inside jalv's: "WIDTH HEIGHT X Y", X and Y on the screen.
editor_geometry()
{
    local tree
    tree=$(xwininfo -id "$1" -tree 2>/dev/null) || return 1
    awk 'match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/) {
             geometry = substr($0, RSTART)
             depth = match($0, /[^ ]/)
             if (depth > deepest) { deepest = depth; line = geometry }
         }
         END {
             if (line == "") exit 1
             split(line, parts, /[ x+]+/)
             print parts[1], parts[2], parts[5], parts[6]
         }' <<<"$tree"
}

await_editor()
{
    local top geometry info
    for _ in $(seq $((kStartSeconds * 10))); do
        kill -0 "$jalv_pid" 2>/dev/null || { show_log; fail "jalv.gtk3 ended before showing its window"; }
        if top=$(jalv_window) && [ -n "$top" ] && info=$(xwininfo -id "$top" 2>/dev/null) &&
            grep -q "Map State: IsViewable" <<<"$info" && geometry=$(editor_geometry "$top"); then
            sleep "$kSettleSeconds"
            editor_geometry "$top"
            return 0
        fi
        sleep 0.1
    done
    xwininfo -root -tree >&2 || true
    show_log
    fail "no window titled \"$kTitle…\" with the editor within $kStartSeconds s"
}

# Captures the editor (given as "WIDTH HEIGHT X Y") into $1 and checks its strip against reference $2.
capture_and_check_strip()
{
    local shot=$1 reference=$2 width height x y differing
    read -r width height x y <<<"$3"
    /usr/bin/import -window root "$work/screen.png"
    /usr/bin/convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$shot"
    /usr/bin/convert "$shot" -crop "${strip_w}x${strip_h}+${strip_x}+${strip_y}" +repage "$work/strip.png"
    differing=$(/usr/bin/compare -metric AE "$work/strip.png" "$reference" null: 2>&1) || true
    [ "$differing" = "0" ] || fail "the strip in $shot differs from $reference in $differing pixels"
    echo "ok: $(basename "$shot"): the strip shows what the editor draws ($(basename "$reference"))"
}

# In the work folder, where its Save dialog opens; a home of its own; GTK's settings in memory, since
# there is no session bus to reach the settings service.
start_jalv()
{
    (cd "$work" && HOME="$work/home" GSETTINGS_BACKEND=memory LV2_PATH=$(dirname "$bundle") \
        exec jalv.gtk3 "$@") >"$work/jalv.log" 2>&1 &
    jalv_pid=$!
}

# Quit as a user does, by jalv's own shortcut (File > Quit), and expect a clean end.
quit_jalv()
{
    local status=0
    xdotool mousemove --sync "$kMenuBarX" "$kMenuBarY" key ctrl+q
    await_exit "$jalv_pid" "$kQuitSeconds" || { show_log; fail "jalv.gtk3 did not quit within $kQuitSeconds s"; }
    wait "$jalv_pid" || status=$?
    jalv_pid=""
    [ "$status" -eq 0 ] || { show_log; fail "jalv.gtk3 ended with status $status"; }
    echo "ok: jalv.gtk3 quit with status 0"
}

mkdir -p "$screenshot_dir" "$work/home"
"$screenshot_tool" --preset-strips "$work/strips" >"$work/strips.txt" || fail "no reference strips"
read -r _ strip_x strip_y strip_w strip_h < <(grep '^strip ' "$work/strips.txt")
reference_default="$work/strips/preset-strip-1.png"
reference_preset="$work/strips/preset-strip-$((kPresetIndex + 1)).png"

start_private_xvfb
start_private_jack "$work/jackd.log" || { cat "$work/jackd.log" >&2; fail "JACK server did not start"; }

# 1. Plainly: a new instance is on the first preset.
start_jalv "$uri"
geometry=$(await_editor)
capture_and_check_strip "$screenshot_dir/jalv-gtk3-editor.png" "$reference_default" "$geometry"
quit_jalv

# 2. With a factory preset, then its state saved through jalv's menu.
start_jalv --preset "$uri:preset$((kPresetIndex + 1))" "$uri"
geometry=$(await_editor)
capture_and_check_strip "$screenshot_dir/jalv-gtk3-preset.png" "$reference_preset" "$geometry"
xdotool mousemove --sync "$kMenuBarX" "$kMenuBarY" key ctrl+s
saved="$work/saved"
for _ in $(seq $((kStartSeconds * 10))); do
    window_shown "Save State" && break
    sleep 0.1
done
window_shown "Save State" || { show_log; fail "jalv.gtk3 showed no Save State dialog"; }
sleep "$kSettleSeconds" # until the dialog takes keys
# A plain name, saved in the folder the dialog shows; a path would open the dialog's completion list.
xdotool type --delay 10 "$(basename "$saved")"
sleep "$kSettleSeconds" # the name reaches the dialog before Return asks it to save
xdotool key Return
for _ in $(seq $((kStartSeconds * 10))); do
    [ -s "$saved/state.ttl" ] && break
    sleep 0.1
done
if [ ! -s "$saved/state.ttl" ]; then
    /usr/bin/import -window root "$screenshot_dir/jalv-gtk3-save-failed.png" || true
    show_log
    fail "jalv.gtk3 saved no state at $saved (screen in $screenshot_dir/jalv-gtk3-save-failed.png)"
fi
TOLVIN_JALV_STATE="$saved/state.ttl" TOLVIN_JALV_PRESET=$kPresetIndex \
    "$host_tests" --gtest_filter='JalvSavedState.*' --gtest_brief=1 || fail "the saved state lacks the preset"
quit_jalv

# 3. With the state saved above: the same preset comes back.
start_jalv -l "$saved" "$uri"
geometry=$(await_editor)
capture_and_check_strip "$screenshot_dir/jalv-gtk3-restored.png" "$reference_preset" "$geometry"
quit_jalv

echo "PASS: jalv.gtk3 showed the editor with the factory presets and quit cleanly, three times"
