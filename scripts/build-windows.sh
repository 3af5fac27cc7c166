#!/bin/sh
# Cross-builds the VST3, the Standalone app and the Windows tests with MinGW-w64: libpng and libjpeg
# first (once, from Debian's sources), then the tree. Ends with what each shipped binary weighs and
# which DLLs it needs.
# Usage: scripts/build-windows.sh <windows dir> <native build dir>   (make windows)
set -eu

WIN=${1:?usage: build-windows.sh <windows dir> <native build dir>}
NATIVE=${2:?usage: build-windows.sh <windows dir> <native build dir>}
mkdir -p "$WIN"
WIN=$(cd "$WIN" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$WIN/tree"
JOBS=${JOBS:-$(nproc)}
export JOBS
# The build machine's framework package, as the native tree found it: its CMake files serve any
# target, and juceaide is a build tool.
. "$ROOT/scripts/tree-env.sh"
tree_env "$NATIVE"
JUCE_DIR=${WINDOWS_JUCE_DIR:-$TOLVIN_JUCE_DIR}

"$ROOT/scripts/windows-libraries.sh" "$WIN/libraries"

if [ ! -f "$TREE/build.ninja" ]; then
    cmake -S "$ROOT" -B "$TREE" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/x86_64-w64-mingw32.cmake" \
        -DJUCE_DIR="$JUCE_DIR" -DTOLVIN_WINDOWS_LIBRARIES="$WIN/libraries"
fi
cmake --build "$TREE" -j "$JOBS"

tree_env "$TREE"
ARTEFACTS=$TOLVIN_ARTEFACTS
for binary in "$ARTEFACTS/VST3/$TOLVIN_PRODUCT_NAME.vst3/Contents/x86_64-win/$TOLVIN_PRODUCT_NAME.vst3" \
              "$ARTEFACTS/Standalone/$TOLVIN_PRODUCT_NAME.exe"; do
    [ -f "$binary" ] || { echo "build-windows: $binary was not built" >&2; exit 1; }
    dlls=$(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
    echo "build-windows: ${binary#"$ARTEFACTS/"}: $(du -h "$binary" | cut -f1) with debug information; needs $dlls"
done
