#!/bin/sh
# Makes the Wine prefix that the Windows tests and screenshots run in, once (about 15 s). A prefix
# whose set-up did not finish is made again.
# Usage: scripts/wine-prefix.sh <prefix>
set -eu

. "$(dirname "$0")/wine-env.sh"
mkdir -p "${1:?usage: wine-prefix.sh <prefix>}"
PREFIX=$(cd "$1" && pwd) # Wine takes absolute paths only
READY="$PREFIX/.made-by-wine-prefix"

if [ ! -f "$READY" ]; then
    echo "wine-prefix: making $PREFIX"
    rm -rf "$PREFIX"
    mkdir -p "$PREFIX"
    WINEPREFIX="$PREFIX" "$WINE" wineboot --init >"$PREFIX.log" 2>&1 || { cat "$PREFIX.log" >&2; exit 1; }
    WINEPREFIX="$PREFIX" "$WINESERVER" -w
    [ -f "$PREFIX/system.reg" ] || { cat "$PREFIX.log" >&2; echo "wine-prefix: no registry written" >&2; exit 1; }
    rm -f "$PREFIX.log"
    touch "$READY"
fi
