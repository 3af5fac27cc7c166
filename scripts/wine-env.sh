# shellcheck shell=sh
# Sourced by the scripts that run Windows programs: Wine's 64-bit loader and its server. The Windows
# tree's tolvin-env.sh holds its prefix and Wine's settings (cmake/WindowsTests.cmake).
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
