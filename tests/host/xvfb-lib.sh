# shellcheck shell=bash
# Sourced by the scripts that need a display: a private X server reachable only through its local
# socket. start_private_xvfb [SCREEN [ARGUMENT...]] sets DISPLAY and xvfb_pid (SCREEN as Xvfb's
# -screen 0 takes it, then Xvfb's own arguments); stop_private_xvfb ends the server;
# window_id and window_shown find a top-level window by its title; innermost_window gives the
# innermost window inside one (an embedded editor); await_window and await_exit wait on an app's
# process.
#
# Display numbers come from a high range, never :0: the framework connects to :0 when DISPLAY is
# unset, so a server there would be picked up by every headless test running beside this one, and
# its end would take them down.

xvfb_pid=""

readonly kXvfbFirstDisplay=100
readonly kXvfbDisplayRange=800
readonly kXvfbAttempts=20

start_private_xvfb()
{
    local numberFile display screen=${1:-2560x1600x24}
    [ $# -eq 0 ] || shift
    numberFile=$(mktemp)

    for _ in $(seq "$kXvfbAttempts"); do
        display=$((kXvfbFirstDisplay + RANDOM % kXvfbDisplayRange))
        # Xvfb writes the display number to the descriptor once it accepts connections, and exits
        # at once when another server holds that number.
        Xvfb ":$display" -displayfd 3 -nolisten tcp -screen 0 "$screen" "$@" 3>"$numberFile" 2>/dev/null &
        xvfb_pid=$!

        for _ in $(seq 100); do
            if [ -s "$numberFile" ]; then
                DISPLAY=":$display"
                export DISPLAY
                # A desktop of defaults: nothing of the user's own session sets the scale.
                unset GDK_SCALE
                export GSETTINGS_BACKEND=memory
                rm -f "$numberFile"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done

        stop_private_xvfb
    done

    rm -f "$numberFile"
    echo "FAIL: no X server could be started" >&2
    return 1
}

stop_private_xvfb()
{
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    xvfb_pid=""
}

# The window titled $1, found in the tree (the framework names windows in UTF-8, which xwininfo -name
# does not match); with "prefix" as $2, the window whose title starts with $1.
window_id()
{
    local tree end="\":"
    [ "${2:-}" != "prefix" ] || end=""
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    awk -v title="\"$1$end" 'index($0, title) { print $1; exit }' <<<"$tree"
}

# The title of window $1.
window_title()
{
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    awk -v id="$1" '$1 == id { if (match($0, /"[^"]*":/)) print substr($0, RSTART + 1, RLENGTH - 3); exit }' <<<"$tree"
}

window_shown()
{
    local id info
    id=$(window_id "$1") && [ -n "$id" ] || return 1
    info=$(xwininfo -id "$id" 2>/dev/null) || return 1
    grep -q "Map State: IsViewable" <<<"$info"
}

# The innermost window inside window $1: "WIDTH HEIGHT X Y PARENT_WIDTH PARENT_HEIGHT", X and Y on
# the screen, then the size of the window it sits in.
innermost_window()
{
    local tree
    tree=$(xwininfo -id "$1" -tree 2>/dev/null) || return 1
    awk 'match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/) {
             geometry = substr($0, RSTART)
             depth = match($0, /[^ ]/)
             while (n > 0 && depths[n] >= depth) n--
             if (depth > deepest) { deepest = depth; line = geometry; parent = n > 0 ? geometries[n] : geometry }
             depths[++n] = depth; geometries[n] = geometry
         }
         END {
             if (line == "") exit 1
             split(line, parts, /[ x+]+/)
             split(parent, outer, /[ x+]+/)
             print parts[1], parts[2], parts[5], parts[6], outer[1], outer[2]
         }' <<<"$tree"
}

# Waits up to $3 seconds for process $2 to show the window titled $1; when it does not, says why
# on stderr (with the window tree when the time ran out) and fails.
await_window()
{
    local title=$1 pid=$2 seconds=$3
    for _ in $(seq $((seconds * 10))); do
        window_shown "$title" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the app ended before showing its window" >&2
            return 1
        fi
        sleep 0.1
    done
    window_shown "$title" && return 0
    xwininfo -root -tree >&2 || true
    echo "no window titled \"$title\" appeared within $seconds s" >&2
    return 1
}

# Ends process $1 at once if it still runs, and reaps it (a script's clean-up on its way out).
kill_if_running()
{
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -9 "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}

# Waits up to $2 seconds for process $1 to end; true once it has.
await_exit()
{
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}
