#!/bin/sh
# Makes the Wine prefix that the Windows tests and screenshots run in, once (about 15 s): without
# Mono and Gecko, which nothing here needs.
# Usage: scripts/wine-prefix.sh <prefix>
set -eu

PREFIX=${1:?usage: wine-prefix.sh <prefix>}
if [ ! -f "$PREFIX/system.reg" ]; then
    echo "wine-prefix: making $PREFIX"
    WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    WINEPREFIX="$PREFIX" /usr/lib/wine/wineserver -w
fi
