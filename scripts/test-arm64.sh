#!/bin/sh
# Cross-builds the plug-in, the renderer and the unit tests for aarch64 Linux with one compiler (gcc or
# clang), runs the tests under qemu-user, and compares the renders of every factory preset with the
# native build's.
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

# What runs under qemu: every unit-test area and the renderer, and the VST3 and Standalone binaries are
# built. Not the LV2 bundle: the framework generates its manifest at build time by running a helper
# that loads the plug-in, and under qemu that helper never finishes (over 30 minutes at full load,
# against about a second natively). So the host tests, which load the LV2 too and also start programs
# of the build machine (jalv) or exec the aarch64 binaries directly (the X server scripts, which needs
# the kernel's binfmt_misc registration that a container lacks), are left to the native build.
TARGETS="TheTolvin_VST3 TheTolvin_Standalone tolvin-render"
for area in brand controls dsp editor processor realtime render stress style update; do
    TARGETS="$TARGETS tolvin_${area}_tests"
done

if [ ! -f "$TREE/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/aarch64-linux-gnu-$COMPILER.cmake" \
        -DJUCE_DIR="$JUCE_DIR"
fi
# shellcheck disable=SC2086 # one word per target
cmake --build "$TREE" -j "$JOBS" --target $TARGETS
# Only the areas whose processes end under qemu (see docs/platforms.md): those that start the
# framework's GUI side finish their tests but never exit there.
ctest --test-dir "$TREE" --output-on-failure -j "$JOBS" -L '^(dsp|processor)$'
"$ROOT/scripts/compare-renders.sh" "$TREE/compare" "$NATIVE/tools/render/tolvin-render" \
    "$EMULATOR $TREE/tools/render/tolvin-render"
