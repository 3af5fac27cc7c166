#!/bin/sh
# Builds the aarch64 Linux tree of one compiler (scripts/arm64-tree.sh) and runs every test of it
# under qemu-user (scripts/aarch64-run.sh): every unit-test area, and the host tests with the aarch64
# VST3, LV2 and Standalone loaded and started under the emulator. Then renders every factory preset
# with the aarch64 renderer and compares each render with the native build's, sample for sample.
# Usage: scripts/test-arm64.sh <gcc|clang> <native build dir>   (make test-arm64 runs both compilers)
set -eu

COMPILER=${1:?usage: test-arm64.sh <gcc|clang> <native build dir>}
NATIVE=${2:?usage: test-arm64.sh <gcc|clang> <native build dir>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$ROOT/build-arm64-$COMPILER"
JOBS=${JOBS:-$(nproc)}

started=$(date +%s)
"$ROOT/scripts/arm64-tree.sh" "$COMPILER" "$NATIVE"
ctest --test-dir "$TREE" --output-on-failure -j "$JOBS"
# (emulated/tolvin-render starts the aarch64 renderer under qemu.)
"$ROOT/scripts/compare-renders.sh" "$TREE/compare" "$NATIVE/tools/render/tolvin-render" "$TREE/emulated/tolvin-render"
echo "test-arm64: $COMPILER: $(($(date +%s) - started)) s"
