#!/usr/bin/env bash
# The editor at the desktop's scale, on a private X server set up as a desktop is at 100, 125, 150 and
# 200 %: a work area on the root window, as a window manager sets it, and the scale in the X
# resources (Xft.dpi, 96 per 100 %) or from the settings daemon (Gdk/WindowScalingFactor).
# - The Standalone, from Xft.dpi at each scale and from the settings daemon at 200 %: its window is
#   its 100 % size times the scale, within a pixel; the position it saves on quit is in the
#   desktop's units, not the screen's pixels.
# - jalv.gtk3, from Xft.dpi at each scale: the editor's window is 520 × 420 times the scale, within a
#   pixel, and the host's area around it is exactly as big. With GDK_SCALE=2 as well, the editor is
#   still drawn at 200 %; how jalv lays that out is reported (its embedding counts the editor's
#   pixels as its own units, so it gives the editor twice the room).
# - The VST3 in a host that gives it no scale (the host test's own plain host): its view asks for
#   520 × 420 times the scale.
# - At 200 % the Drift caption is drawn at its final size: its edges are steeper than those of the
#   100 % capture scaled up to the same size. A drag of 60 pixels on the Drift knob sets what a drag
#   of 30 pixels sets at 100 %. The user's own size still works on top: in jalv.gtk3 at 200 % a drag
#   on the editor's corner makes it larger, its proportions and the host's area with it.
# Every capture of the editor goes to SCREENSHOT_DIR as scale-<host>-<percent>.png.
# Usage: display-scale.sh STANDALONE BUNDLE URI SCREENSHOT_TOOL HOST_TESTS SCREENSHOT_DIR
# (HOST_TESTS, the host test program, measures the edges: --edge-steepness)
set -euo pipefail

standalone=$1
bundle=$2
uri=$3
screenshot_tool=$4
host_tests=$5
screenshot_dir=$6

readonly kTitle="The Tolvin"
readonly kScreen=2560x1600x24 # room for the largest window at 200 %
readonly kPercents="100 125 150 200"
readonly kDpiAt100=96
# The Standalone's window at 100 %: the editor, the window's frame and title bar, and the notice that
# its input is muted.
readonly kStandaloneWidth=528 kStandaloneHeight=484
readonly kCloseFromRight=21 kCloseFromTop=17 # the title bar's close button at 100 %
readonly kStartSeconds=30 kQuitSeconds=10 kCloseSeconds=15
readonly kSettleSeconds=1   # for a window whose size has stopped changing to be drawn
readonly kSteadyReads=3 kSteadyPause=0.3 # a size read this many times in a row, this far apart, is final
readonly kDragPixels=30      # at 100 %; the scale times as many at another
readonly kSharperBy=1.5      # edge steepness at 200 % over the 100 % capture scaled up
readonly kLeastRedrawn=1     # percent of the caption's pixels that differ from the 100 % drawing's repeated (3 measured)
readonly kPositionSlack=2    # pixels: the saved position times the scale, against the screen's
readonly kValueSlack=0.5     # Drift's percent: the same drag at 100 and 200 %
readonly kDriftDefault=30    # percent: where a new instance's Drift starts
readonly kCornerInset=6      # pixels in from the editor's bottom right corner: its resize handle
readonly kCornerSteps=52     # of two pixels each way: a tenth of the design width at 200 %
readonly kLargestUserScale=140 # percent: the corner's limit

here=$(dirname "$0")
state_helper="$here/standalone-state.py"

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$standalone" ] || fail "no Standalone app at $standalone"
[ -d "$bundle" ] || fail "no LV2 bundle at $bundle"
for tool in "$screenshot_tool" "$host_tests"; do [ -x "$tool" ] || fail "no $tool"; done

# shellcheck source=xvfb-lib.sh
source "$here/xvfb-lib.sh"
# shellcheck source=jack-lib.sh
source "$here/jack-lib.sh"

work=$(mktemp -d)
app_pid=""
settings_pid=""

stop_settings_daemon()
{
    if [ -n "$settings_pid" ]; then
        kill "$settings_pid" 2>/dev/null || true
        wait "$settings_pid" 2>/dev/null || true
    fi
    settings_pid=""
}

cleanup()
{
    kill_if_running "$app_pid"
    stop_settings_daemon
    stop_private_jack
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

show_log() { echo "--- output" >&2; cat "$work/app.log" >&2 || true; }

scaled() { echo $((($1 * $2 + 50) / 100)); }
within() { local d=$(($1 - $2)); [ "${d#-}" -le "$3" ]; }

settings_published()
{
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        xprop -id "$id" _XSETTINGS_SETTINGS 2>/dev/null | grep -q '_XSETTINGS_SETTINGS(' && return 0
    done
    return 1
}

# The desktop at $1 %, from the X resources, or with "daemon" as $2 from the settings daemon alone.
desktop_at()
{
    stop_settings_daemon
    xrdb -remove
    if [ "${2:-}" = "daemon" ]; then
        printf 'Gdk/WindowScalingFactor %d\n' $(($1 / 100)) >"$work/xsettingsd.conf"
        xsettingsd -c "$work/xsettingsd.conf" >/dev/null 2>&1 &
        settings_pid=$!
        # It publishes the settings on a window of its own before anything may read them.
        for _ in $(seq $((kStartSeconds * 10))); do
            settings_published && return 0
            sleep 0.1
        done
        fail "the settings daemon published no settings"
    else
        echo "Xft.dpi: $(scaled "$kDpiAt100" "$1")" | xrdb -merge
    fi
}

capture() { /usr/bin/import -window root "$work/screen.png"; }

# Runs the command until it prints the same thing kSteadyReads times in a row (a window that has
# taken its final size), within kStartSeconds, then lets that be drawn.
await_steady()
{
    local last="" now same=0
    for _ in $(seq $((kStartSeconds * 3))); do
        now=$("$@" 2>/dev/null) || now=""
        if [ -n "$now" ] && [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -lt $((kSteadyReads - 1)) ] || { sleep "$kSettleSeconds"; return 0; }
        else
            same=0
        fi
        last=$now
        sleep "$kSteadyPause"
    done
    fail "no steady window within $kStartSeconds s ($*)"
}

# Crops the last capture to "WIDTH HEIGHT X Y" ($2) into $1.
crop() { local w h x y; read -r w h x y <<<"$2"; /usr/bin/convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$1"; }

# "X Y W H" of a place in the editor at 100 %, from the places the screenshot tool wrote once.
place() { awk -v n="$1" '$1 == n { print $2, $3, $4, $5 }' "$work/places.txt"; }

start_standalone()
{
    home="$work/home-$1"
    mkdir -p "$home"
    settings="$home/.config/$kTitle.settings"
    HOME="$home" "$standalone" >"$work/app.log" 2>&1 &
    app_pid=$!
    await_window "$kTitle" "$app_pid" "$kStartSeconds" || { show_log; fail "the Standalone's window never showed"; }
    xdotool mousemove 0 0 # away from the window: no tooltip, no hover
    await_steady standalone_window
}

await_orderly_exit()
{
    await_exit "$app_pid" "$1" || { show_log; fail "the app did not quit within $1 s"; }
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || { show_log; fail "the app exited with status $status"; }
}

# The Standalone's window: "WIDTH HEIGHT X Y".
standalone_window()
{
    xwininfo -id "$(window_id "$kTitle")" |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, x, y }'
}

# The editor inside the Standalone's window "WIDTH HEIGHT X Y" ($1) at $2 %: "WIDTH HEIGHT X Y" on the
# screen. It sits in the window's frame, as wide on the left, the right and the bottom, below the
# title bar and the app's own bar.
standalone_editor()
{
    local w h x y ew eh frame
    read -r w h x y <<<"$1"
    ew=$(scaled "$kEditorWidth" "$2")
    eh=$(scaled "$kEditorHeight" "$2")
    frame=$(((w - ew) / 2))
    echo "$ew $eh $((x + frame)) $((y + h - eh - frame))"
}

# The Standalone at $1 % ($2: "daemon" for the settings daemon): its size, its capture, its saved place.
check_standalone()
{
    local percent=$1 how=${2:-resources} window w h x y saved_x
    desktop_at "$percent" "${2:-}"
    start_standalone "$how-$percent"
    window=$(standalone_window)
    read -r w h x y <<<"$window"
    within "$w" "$(scaled "$kStandaloneWidth" "$percent")" 1 && within "$h" "$(scaled "$kStandaloneHeight" "$percent")" 1 ||
        fail "the Standalone at $percent % ($how) is ${w} × ${h}, not its 100 % size times the scale"
    capture
    crop "$screenshot_dir/scale-standalone-$how-$percent.png" "$(standalone_editor "$window" "$percent")"
    kill -INT "$app_pid"
    await_orderly_exit "$kQuitSeconds"
    saved_x=$("$state_helper" window-x "$settings") || fail "the Standalone saved no window position"
    within $((saved_x * percent / 100)) "$x" "$kPositionSlack" ||
        fail "the Standalone at $percent % saved its position as $saved_x, not in the desktop's units (at $x on the screen)"
    echo "ok: Standalone at $percent % ($how): ${w} × ${h}, saved at $saved_x of the desktop ($x on the screen)"
}

# A drag up on the Drift knob at $1 %, its length the scale times kDragPixels; prints the Drift saved.
drift_after_drag()
{
    local percent=$1 window w h x y ex ey kx ky kw kh cx cy length
    desktop_at "$percent"
    start_standalone "drag-$percent"
    window=$(standalone_window)
    read -r w h x y <<<"$window"
    read -r _ _ ex ey <<<"$(standalone_editor "$window" "$percent")"
    read -r kx ky kw kh <<<"$(place driftKnob)"
    cx=$((ex + $(scaled $((kx + kw / 2)) "$percent")))
    cy=$((ey + $(scaled $((ky + kh / 2)) "$percent")))
    length=$(scaled "$kDragPixels" "$percent")
    xdotool mousemove "$cx" "$cy" mousedown 1
    for step in $(seq 1 "$length"); do xdotool mousemove "$cx" $((cy - step)); done
    xdotool mouseup 1
    sleep "$kSettleSeconds"
    xdotool mousemove $((x + w - $(scaled "$kCloseFromRight" "$percent"))) $((y + $(scaled "$kCloseFromTop" "$percent"))) click 1
    await_orderly_exit "$kCloseSeconds"
    "$state_helper" values "$settings" | awk '$1 == "driftAmount" { print $2 }'
}

start_jalv()
{
    mkdir -p "$work/jalv-home"
    (cd "$work" && HOME="$work/jalv-home" GSETTINGS_BACKEND=memory LV2_PATH=$(dirname "$bundle") \
        exec "$@") >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq $((kStartSeconds * 10))); do
        top=$(window_id "$kTitle" prefix) && [ -n "$top" ] && innermost_window "$top" >/dev/null && break
        kill -0 "$app_pid" 2>/dev/null || { show_log; fail "jalv.gtk3 ended early"; }
        sleep 0.1
    done
    [ -n "$top" ] || { show_log; fail "jalv.gtk3 showed no editor"; }
    xdotool mousemove 0 0
    await_steady innermost_window "$top"
}

quit_jalv()
{
    kill "$app_pid"
    await_exit "$app_pid" "$kQuitSeconds" || { show_log; fail "jalv.gtk3 did not quit"; }
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# jalv.gtk3 at $1 % from the X resources; with "gdk" as $2, with GDK_SCALE as well.
check_jalv()
{
    local percent=$1 w h x y aw ah ew eh name=jalv-$1
    desktop_at "$percent"
    if [ "${2:-}" = "gdk" ]; then
        name=jalv-gdk-$percent
        start_jalv env GDK_SCALE=$((percent / 100)) jalv.gtk3 "$uri"
    else
        start_jalv jalv.gtk3 "$uri"
    fi
    read -r w h x y aw ah <<<"$(innermost_window "$top")"
    capture
    crop "$screenshot_dir/scale-$name.png" "$w $h $x $y"
    quit_jalv
    ew=$(scaled "$kEditorWidth" "$percent")
    eh=$(scaled "$kEditorHeight" "$percent")
    within "$w" "$ew" 1 && within "$h" "$eh" 1 ||
        fail "in jalv.gtk3 at $percent % (${2:-resources}) the editor is ${w} × ${h}, not ${ew} × ${eh}"
    if [ "${2:-}" = "gdk" ]; then
        echo "ok: jalv.gtk3 at $percent % with GDK_SCALE: the editor ${w} × ${h}, in an area jalv made ${aw} × ${ah}"
        return 0
    fi
    [ "$aw" = "$w" ] && [ "$ah" = "$h" ] ||
        fail "in jalv.gtk3 at $percent % the host's area is ${aw} × ${ah} around a ${w} × ${h} editor"
    echo "ok: jalv.gtk3 at $percent %: the editor ${w} × ${h}, and the host's area exactly that"
}

# In jalv.gtk3 at $1 %, a drag outwards on the editor's corner.
check_corner()
{
    local percent=$1 w h x y aw ah cx cy grown_w grown_h
    desktop_at "$percent"
    start_jalv jalv.gtk3 "$uri"
    read -r w h x y aw ah <<<"$(innermost_window "$top")"
    cx=$((x + w - kCornerInset))
    cy=$((y + h - kCornerInset))
    xdotool mousemove "$cx" "$cy" mousedown 1
    for step in $(seq 1 "$kCornerSteps"); do xdotool mousemove $((cx + 2 * step)) $((cy + 2 * step)); done
    xdotool mouseup 1
    await_steady innermost_window "$top"
    read -r grown_w grown_h x y aw ah <<<"$(innermost_window "$top")"
    quit_jalv
    [ "$grown_w" -gt "$w" ] && [ "$grown_w" -le $((w * kLargestUserScale / 100)) ] ||
        fail "a drag on the corner at $percent % left the editor ${grown_w} pixels wide (from ${w})"
    within "$grown_h" $(((grown_w * kEditorHeight + kEditorWidth / 2) / kEditorWidth)) 1 ||
        fail "the corner made the editor ${grown_w} × ${grown_h}: not its proportions"
    [ "$aw" = "$grown_w" ] && [ "$ah" = "$grown_h" ] ||
        fail "after the corner the host's area is ${aw} × ${ah} around a ${grown_w} × ${grown_h} editor"
    echo "ok: jalv.gtk3 at $percent %: the corner made the editor ${grown_w} × ${grown_h}, the host's area with it"
}

# The VST3 in a plain host at $1 %, which gives it no scale.
check_plain_vst3_host()
{
    desktop_at "$1"
    TOLVIN_EXPECTED_EDITOR_PERCENT=$1 "$host_tests" --gtest_filter='HostedEditorWithoutAHostScale.*' \
        --gtest_brief=1 >"$work/app.log" 2>&1 || { show_log; fail "the VST3's view in a plain host at $1 %"; }
    echo "ok: the VST3 in a host that gives no scale, at $1 %: $(grep -o 'asks for .*' "$work/app.log")"
}

# The Drift caption of capture $1 at $2 %, against that of capture $3 at 100 % scaled up to it.
check_sharper()
{
    local cx cy cw ch steep_scaled steep_stretched differing
    read -r cx cy cw ch <<<"$(place driftCaption)"
    /usr/bin/convert "$1" -crop "$(scaled "$cw" "$2")x$(scaled "$ch" "$2")+$(scaled "$cx" "$2")+$(scaled "$cy" "$2")" \
        +repage "$work/caption-drawn.png"
    /usr/bin/convert "$3" -crop "${cw}x${ch}+${cx}+${cy}" +repage -filter Triangle -resize "$2%" "$work/caption-stretched.png"
    # Not the 100 % drawing with every pixel doubled, which has steep edges too.
    /usr/bin/convert "$3" -crop "${cw}x${ch}+${cx}+${cy}" +repage -scale "$2%" "$work/caption-doubled.png"
    differing=$({ /usr/bin/compare -metric AE -fuzz 5% "$work/caption-drawn.png" "$work/caption-doubled.png" null: 2>&1 || true; } | cut -d' ' -f1)
    [[ "$differing" =~ ^[0-9]+$ ]] && [ $((differing * 100)) -gt $((kLeastRedrawn * $(scaled "$cw" "$2") * $(scaled "$ch" "$2"))) ] ||
        fail "$(basename "$1"): the caption is the 100 % drawing with its pixels repeated ($differing pixels differ)"
    steep_scaled=$("$host_tests" --edge-steepness="$work/caption-drawn.png")
    steep_stretched=$("$host_tests" --edge-steepness="$work/caption-stretched.png")
    awk -v a="$steep_scaled" -v b="$steep_stretched" -v k="$kSharperBy" 'BEGIN { exit !(a >= k * b) }' ||
        fail "$(basename "$1"): the caption's edges ($steep_scaled) are not sharper than the 100 % drawing scaled up ($steep_stretched)"
    echo "ok: $(basename "$1"): the caption's edges are steeper ($steep_scaled) than the 100 % drawing scaled up ($steep_stretched)"
}

mkdir -p "$screenshot_dir"
"$screenshot_tool" --places 1 >"$work/places.txt" || fail "the screenshot tool gave no places"
read -r _ _ kEditorWidth kEditorHeight <<<"$(place editor)"
start_private_xvfb "$kScreen" -noreset # the X resources stay when their writer disconnects
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, ${kScreen%%x*}, $(cut -dx -f2 <<<"$kScreen")"
start_private_jack "$work/jackd.log" || { cat "$work/jackd.log" >&2; fail "JACK server did not start"; }

for percent in $kPercents; do check_standalone "$percent"; done
check_standalone 200 daemon
check_sharper "$screenshot_dir/scale-standalone-resources-200.png" 200 "$screenshot_dir/scale-standalone-resources-100.png"

for percent in $kPercents; do check_jalv "$percent"; check_plain_vst3_host "$percent"; done
check_jalv 200 gdk
check_corner 200
check_sharper "$screenshot_dir/scale-jalv-200.png" 200 "$screenshot_dir/scale-jalv-100.png"

at100=$(drift_after_drag 100)
at200=$(drift_after_drag 200)
awk -v a="$at100" -v d0="$kDriftDefault" 'BEGIN { exit !(a != "" && a > d0) }' ||
    fail "a drag of $kDragPixels pixels up at 100 % left Drift at $at100 (its default is $kDriftDefault)"
awk -v a="$at100" -v b="$at200" -v s="$kValueSlack" 'BEGIN { d = a - b; exit !((d < 0 ? -d : d) <= s) }' ||
    fail "a drag of $kDragPixels pixels at 100 % set Drift to $at100, one twice as long at 200 % to $at200"
echo "ok: a drag of $kDragPixels pixels at 100 % and of $((2 * kDragPixels)) at 200 % both set Drift to $at100 %"

echo "PASS: the editor follows the desktop's scale in the Standalone and in jalv.gtk3"
