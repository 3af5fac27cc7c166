#!/bin/sh
# Builds the aarch64 Debian package from the GCC tree (Debian's own compiler for its arm64 archive)
# and checks it (scripts/check-package-arm64.sh).
# Usage: scripts/package-arm64.sh <native build dir>
set -eu

NATIVE=${1:?usage: package-arm64.sh <native build dir>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$ROOT/build-arm64-gcc"

"$ROOT/scripts/arm64-tree.sh" gcc "$NATIVE"
cmake --build "$TREE" --target tolvin-render-man
(cd "$TREE" && cpack -G DEB)
"$ROOT/scripts/check-package-arm64.sh" "$TREE" "$NATIVE"
