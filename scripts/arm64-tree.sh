#!/bin/sh
# Configures and builds the aarch64 Linux tree of one compiler (build-arm64-gcc or -clang): everything
# the main tree builds, cross-built against the multiarch :arm64 libraries. Its host tests hold the
# aarch64 plug-ins to the native tree's renderer and LV2 Turtle, so that tree is built first.
# Usage: scripts/arm64-tree.sh <gcc|clang> <native build dir>
set -eu

COMPILER=${1:?usage: arm64-tree.sh <gcc|clang> <native build dir>}
NATIVE=$(cd "${2:?usage: arm64-tree.sh <gcc|clang> <native build dir>}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$ROOT/build-arm64-$COMPILER"
JOBS=${JOBS:-$(nproc)}
if [ ! -x "$NATIVE/tools/render/tolvin-render" ]; then
    echo "arm64-tree: build $NATIVE first" >&2
    exit 1
fi
# The build machine's framework package, as the native tree found it: its CMake files serve any
# target, and juceaide is a build tool.
. "$ROOT/scripts/tree-env.sh"
tree_env "$NATIVE"
JUCE_DIR=${ARM64_JUCE_DIR:-$TOLVIN_JUCE_DIR}
# Configured once, and again only when pointed at another native tree.
if ! grep -qxF "TOLVIN_NATIVE_BUILD_DIR:PATH=$NATIVE" "$TREE/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$ROOT" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/aarch64-linux-gnu-$COMPILER.cmake" \
        -DJUCE_DIR="$JUCE_DIR" -DTOLVIN_NATIVE_BUILD_DIR="$NATIVE"
fi
cmake --build "$TREE" -j "$JOBS"
