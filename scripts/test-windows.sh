#!/usr/bin/env bash
# Runs the Windows tree's tests under Wine: the unit tests that need no display, the host test that
# loads the built VST3 (its renders of every factory preset checked against this machine's renderer),
# the Standalone app on a private X server, captured as a PNG, both again at the display's other
# scales, then the installer.
# Usage: scripts/test-windows.sh <windows dir> <native build dir>   (make test-windows)
set -euo pipefail

WIN=$(cd "${1:?usage: test-windows.sh <windows dir> <native build dir>}" && pwd)
NATIVE=${2:?usage: test-windows.sh <windows dir> <native build dir>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$WIN/tree"
JOBS=${JOBS:-$(nproc)}
RENDER="$NATIVE/tools/render/tolvin-render"
. "$ROOT/scripts/wine-env.sh"
# The tree's artefacts and Wine settings; its prefix is made by the tests' fixture (cmake/WindowsTests.cmake).
. "$ROOT/scripts/tree-env.sh"
tree_env "$TREE"
STANDALONE="$TOLVIN_ARTEFACTS/Standalone/$TOLVIN_PRODUCT_NAME.exe"

[ -x "$RENDER" ] || { echo "test-windows: no renderer at $RENDER (make build)" >&2; exit 1; }

# The references: each factory preset's saved state and its renders by this machine's renderer.
export TOLVIN_REFERENCE_RENDERS="$WIN/reference-renders"
"$ROOT/scripts/reference-renders.sh" "$RENDER" "$TOLVIN_REFERENCE_RENDERS"

# Where the editor's controls are, for the tests that use them through the screen.
export TOLVIN_EDITOR_PLACES="$WIN/editor-places.txt"
"$NATIVE/tools/screenshots/tolvin-screenshots" --places 1 >"$TOLVIN_EDITOR_PLACES"

# No display needed: under Wine the framework's message window works without one.
status=0
ctest --test-dir "$TREE" --output-on-failure -j "$JOBS" || status=$?
"$WINESERVER" -k 2>/dev/null || true
[ "$status" -eq 0 ] || exit "$status"
grep -h "hosted render:" "$TREE/Testing/Temporary/LastTest.log" || true

"$ROOT/scripts/windows-standalone.sh" "$STANDALONE" "$WIN/screenshots/standalone-windows.png"

# The Standalone and the hosted VST3 editor again with the display at 125, 150 and 200 %.
"$ROOT/scripts/windows-display-scale.sh" "$TREE" "$WIN/screenshots"

# The installer (make installer-windows), installed, used and removed in the same prefix.
"$ROOT/scripts/test-windows-installer.sh" "$WIN"
