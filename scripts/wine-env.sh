# shellcheck shell=sh
# Sourced by the scripts that run Windows programs: Wine's 64-bit loader and its server, quiet, and
# without Mono and Gecko, which nothing here needs.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
