#!/bin/sh
# Cross-builds the whole project for aarch64 Linux with one compiler (gcc or clang), runs its test
# suite under qemu-user, and compares its renders of every factory preset with the native build's.
# Usage: scripts/test-arm64.sh <gcc|clang> <native build dir>   (make test-arm64 runs both compilers)
set -eu

COMPILER=${1:?usage: test-arm64.sh <gcc|clang> <native build dir>}
NATIVE=${2:?usage: test-arm64.sh <gcc|clang> <native build dir>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$ROOT/build-arm64-$COMPILER"
JOBS=${JOBS:-$(nproc)}
# The build machine's framework package: its CMake files serve any target, and juceaide is a build tool.
JUCE_DIR=${ARM64_JUCE_DIR:-/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5}
EMULATOR="qemu-aarch64 -L /usr/aarch64-linux-gnu"

# Under qemu every test runs but these, which start a program of the build machine that would have to
# load the aarch64 plug-in (jalv), or exec the aarch64 binaries directly (the X server scripts), which
# needs the kernel's binfmt_misc registration that a container does not have.
NOT_UNDER_QEMU='^host\.(lv2\.jalv|editors\.xvfb|lifecycle\.xvfb|standalone\.xvfb)$'

if [ ! -f "$TREE/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/aarch64-linux-gnu-$COMPILER.cmake" \
        -DJUCE_DIR="$JUCE_DIR"
fi
cmake --build "$TREE" -j "$JOBS"
ctest --test-dir "$TREE" --output-on-failure -j "$JOBS" -E "$NOT_UNDER_QEMU"
"$ROOT/scripts/compare-renders.sh" "$TREE/compare" "$NATIVE/tools/render/tolvin-render" \
    "$EMULATOR $TREE/tools/render/tolvin-render"
