#!/usr/bin/env bash
# jalv.gtk3, a second real LV2 host, with the plug-in's own editor, on a private X server and JACK
# server. It is started and ended three times, each end through its own Quit shortcut with status 0:
# 1. plainly, then each factory preset chosen from its Presets menu while the editor is open;
# 2. with a factory preset (--preset), whose state it is then asked to save (File > Save);
# 3. with that saved state (-l), then the Drift knob dragged in the editor and the state saved again.
# Each time the editor's preset strip must show, pixel for pixel, what the editor draws for the preset
# (tolvin-screenshots --preset-strips). Captures of the editor go to SCREENSHOT_DIR; the saved state
# and the index of the preset it was saved with go to SAVED_DIR (state.ttl, preset-index), and the
# state saved after the drag to SAVED_DIR/turned (state.ttl), where the host test JalvSavedState checks
# that the first holds the preset and the second holds the dragged value on jalv's own Drift port too.
# Usage: jalv-gtk3.sh BUNDLE URI SCREENSHOT_TOOL RENDERER SCREENSHOT_DIR SAVED_DIR
set -euo pipefail

bundle=$1
uri=$2
screenshot_tool=$3
renderer=$4
screenshot_dir=$5
saved_dir=$6

readonly kTitle="The Tolvin"   # jalv adds " - <preset>" once a preset is loaded
readonly kStartSeconds=30
readonly kQuitSeconds=10
readonly kSettleSeconds=2      # the editor's first paints, and its kPollIntervalMs refresh of the strip
readonly kPresetIndex=2        # "Slow Deep", for --preset: away from the default
readonly kDragPixels=40        # up on the Drift knob: well away from the preset's value
readonly kMenuBarX=200         # a point on jalv's own menu bar, so that its shortcuts reach jalv and
readonly kMenuBarY=12          # not the embedded editor; moved to without --sync, which would wait for
                               # a movement that never comes when the pointer is there already
# jalv's Presets menu, driven from the keyboard as GTK lets a user: F10 opens the menu bar's first
# menu (File), Right the next (Presets), and each Down moves one item down it, the first Down onto
# "Save Preset…"; "Delete Current Preset…" follows, then the presets. jalv lists the presets in no
# fixed order, so the window's title tells which one a row held.
readonly kPresetsMenuKeys="F10 Right"
readonly kItemsBeforePresets=2

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"
for tool in "$screenshot_tool" "$renderer"; do
    [ -x "$tool" ] || fail "no $tool (build it first)"
done

here=$(dirname "$0")
# shellcheck source=xvfb-lib.sh
source "$here/xvfb-lib.sh"
# shellcheck source=jack-lib.sh
source "$here/jack-lib.sh"

work=$(mktemp -d)
jalv_pid=""

cleanup()
{
    kill_if_running "$jalv_pid"
    stop_private_jack
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

show_log() { echo "--- jalv.gtk3 output" >&2; cat "$work/jalv.log" >&2 || true; }

# Polls a command for up to kStartSeconds while jalv runs.
await()
{
    for _ in $(seq $((kStartSeconds * 10))); do
        "$@" && return 0
        kill -0 "$jalv_pid" 2>/dev/null || { show_log; fail "jalv.gtk3 ended early"; }
        sleep 0.1
    done
    return 1
}

# The editor's own window, the innermost inside jalv's: "WIDTH HEIGHT X Y", X and Y on the screen.
editor_geometry() { innermost_window "$1"; }

editor_shown()
{
    local top info
    top=$(window_id "$kTitle" prefix) && [ -n "$top" ] && info=$(xwininfo -id "$top" 2>/dev/null) &&
        grep -q "Map State: IsViewable" <<<"$info" && editor_geometry "$top" >/dev/null
}

# Waits for jalv's window with the editor in it; prints the editor's geometry.
await_editor()
{
    await editor_shown || { xwininfo -root -tree >&2 || true; show_log; fail "no editor within $kStartSeconds s"; }
    sleep "$kSettleSeconds"
    editor_geometry "$(window_id "$kTitle" prefix)"
}

# Captures the editor (geometry $3) into $1 and checks its strip against the reference of preset $2.
capture_and_check_strip()
{
    local shot=$1 reference="$work/strips/preset-strip-$(($2 + 1)).png" width height x y differing
    read -r width height x y _ <<<"$3"
    /usr/bin/import -window root "$work/screen.png"
    /usr/bin/convert "$work/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$shot"
    /usr/bin/convert "$shot" -crop "${strip_w}x${strip_h}+${strip_x}+${strip_y}" +repage "$work/strip.png"
    differing=$(/usr/bin/compare -metric AE "$work/strip.png" "$reference" null: 2>&1) || true
    [ "$differing" = "0" ] || fail "the strip in $shot differs from ${names[$2]}'s in $differing pixels"
    echo "ok: $(basename "$shot"): the strip shows ${names[$2]} as the editor draws it"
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
    xdotool mousemove "$kMenuBarX" "$kMenuBarY" key ctrl+q
    await_exit "$jalv_pid" "$kQuitSeconds" || { show_log; fail "jalv.gtk3 did not quit within $kQuitSeconds s"; }
    wait "$jalv_pid" || status=$?
    jalv_pid=""
    [ "$status" -eq 0 ] || { show_log; fail "jalv.gtk3 ended with status $status"; }
    echo "ok: jalv.gtk3 quit with status 0"
}

current_title() { window_title "$(window_id "$kTitle" prefix)"; }
retitled() { local title; title=$(current_title) && [ "$title" != "$1" ] && [ "$title" != "$kTitle" ]; }

# The index of the factory preset named $1, or nothing.
preset_index()
{
    local i
    for i in "${!names[@]}"; do
        [ "${names[$i]}" != "$1" ] || { echo "$i"; return 0; }
    done
    return 1
}

# Asks jalv to save its state (File > Save) into the folder $1 below the work folder, and waits for it.
save_state()
{
    # jalv's own window takes the shortcut, wherever a click in the editor left the keyboard focus.
    xdotool windowfocus --sync "$(window_id "$kTitle" prefix)"
    xdotool mousemove "$kMenuBarX" "$kMenuBarY" key ctrl+s
    local dialog
    dialog=$(timeout "$kStartSeconds" xdotool search --sync --name '^Save State$' | head -n 1) \
        || { show_log; fail "jalv.gtk3 opened no Save State dialog"; }
    xdotool windowfocus --sync "$dialog"
    # A plain name, saved in the folder the dialog shows; a path would open the dialog's completion list.
    xdotool type --delay 10 "$1"
    sleep "$kSettleSeconds" # the name reaches the dialog before Return asks it to save
    xdotool key Return
    # jalv writes the manifest after the state.
    if ! await test -s "$work/$1/manifest.ttl"; then
        /usr/bin/import -window root "$screenshot_dir/jalv-gtk3-save-failed.png" || true
        show_log
        fail "jalv.gtk3 saved no state at $work/$1 (screen in $screenshot_dir/jalv-gtk3-save-failed.png)"
    fi
}

# Nothing of an earlier run may stand in for this one's saved state.
rm -rf "$saved_dir"
mkdir -p "$screenshot_dir" "$saved_dir" "$work/home"
mapfile -t names < <("$renderer" --list-presets --format tsv | awk -F '\t' 'NR > 1 { print $2 }')
[ ${#names[@]} -gt "$kPresetIndex" ] || fail "the renderer lists no factory presets"
"$screenshot_tool" --preset-strips "$work/strips" >"$work/strips.txt" || fail "no reference strips"
read -r _ strip_x strip_y strip_w strip_h < <(grep '^strip ' "$work/strips.txt")

start_private_xvfb
start_private_jack "$work/jackd.log" || { cat "$work/jackd.log" >&2; fail "JACK server did not start"; }

# 1. Plainly: a new instance is on the first preset. Then each preset from the host's own menu, the
#    editor open; jalv names the preset in its window's title.
start_jalv "$uri"
capture_and_check_strip "$screenshot_dir/jalv-gtk3-editor.png" 0 "$(await_editor)"
declare -A chosen=()
for row in "${!names[@]}"; do
    before=$(current_title)
    xdotool mousemove "$kMenuBarX" "$kMenuBarY" key $kPresetsMenuKeys
    sleep 0.5 # the menu maps
    for _ in $(seq 0 $((kItemsBeforePresets + row))); do xdotool key Down; done
    xdotool key Return
    await retitled "$before" || fail "choosing row $((row + 1)) of the Presets menu loaded no preset"
    title=$(current_title)
    index=$(preset_index "${title#"$kTitle - "}") || fail "jalv loaded a preset that is not a factory preset: $title"
    chosen[$index]=1
    sleep "$kSettleSeconds"
    capture_and_check_strip "$work/menu-preset.png" "$index" "$(editor_geometry "$(window_id "$kTitle" prefix)")"
done
[ ${#chosen[@]} -eq ${#names[@]} ] || fail "the Presets menu offered ${#chosen[@]} of the ${#names[@]} factory presets"
quit_jalv

# 2. With a factory preset from the command line, then its state saved through jalv's menu.
start_jalv --preset "$uri:preset$((kPresetIndex + 1))" "$uri"
capture_and_check_strip "$screenshot_dir/jalv-gtk3-preset.png" "$kPresetIndex" "$(await_editor)"
saved="$work/saved"
save_state saved
cp "$saved/state.ttl" "$saved_dir/state.ttl"
echo "$kPresetIndex" >"$saved_dir/preset-index"
echo "ok: jalv.gtk3 saved its state with ${names[$kPresetIndex]} ($saved_dir)"
quit_jalv

# 3. With the state saved above: the same preset comes back. Then a drag up on the Drift knob, as a
#    user turns it, and the state saved again: jalv's own Drift port must hold what the knob was
#    turned to (the editor writes it to the host), beside the plug-in's document.
start_jalv -l "$saved" "$uri"
geometry=$(await_editor)
capture_and_check_strip "$screenshot_dir/jalv-gtk3-restored.png" "$kPresetIndex" "$geometry"
read -r _ _ editor_x editor_y _ <<<"$geometry"
read -r _ knob_x knob_y knob_w knob_h < <("$screenshot_tool" --places 1 | grep '^driftKnob ')
x=$((editor_x + knob_x + knob_w / 2))
y=$((editor_y + knob_y + knob_h / 2))
xdotool mousemove "$x" "$y" mousedown 1
for step in $(seq 1 "$kDragPixels"); do xdotool mousemove "$x" $((y - step)); done
xdotool mouseup 1
sleep "$kSettleSeconds" # jalv lets the editor run, which then sends the change
save_state turned
mkdir -p "$saved_dir/turned"
cp "$work/turned/state.ttl" "$saved_dir/turned/state.ttl"
echo "ok: jalv.gtk3 saved its state after the Drift knob was dragged ($saved_dir/turned)"
quit_jalv

echo "PASS: jalv.gtk3 showed the editor with every factory preset and quit cleanly, three times"
