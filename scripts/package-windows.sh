#!/bin/sh
# Zips the Windows VST3 bundle and Standalone app, stripped of debug information, with a README.txt
# (Windows line endings) saying where each goes.
# Usage: scripts/package-windows.sh <windows dir>   (make package-windows)
set -eu

WIN=$(cd "${1:?usage: package-windows.sh <windows dir>}" && pwd)
TREE="$WIN/tree"
ARTEFACTS="$TREE/TheTolvin_artefacts/RelWithDebInfo"
VERSION=$(awk -F= '/^CMAKE_PROJECT_VERSION:/ { print $2 }' "$TREE/CMakeCache.txt")
NAME="The Tolvin $VERSION Windows x64"
STAGE="$WIN/package/$NAME"
ZIP="$WIN/package/$NAME.zip"

rm -rf "$WIN/package"
mkdir -p "$STAGE"
cp -R "$ARTEFACTS/VST3/The Tolvin.vst3" "$STAGE/"
cp "$ARTEFACTS/Standalone/The Tolvin.exe" "$STAGE/"
x86_64-w64-mingw32-strip --strip-debug "$STAGE/The Tolvin.vst3/Contents/x86_64-win/The Tolvin.vst3" \
    "$STAGE/The Tolvin.exe"

sed 's/$/\r/' >"$STAGE/README.txt" <<TEXT
The Tolvin $VERSION for Windows (64-bit)

VST3 plug-in
  Copy the folder "The Tolvin.vst3" as it is into
      C:\\Program Files\\Common Files\\VST3
  then let your DAW scan for new plug-ins. The folder is the plug-in: keep its
  contents together.

Standalone app
  "The Tolvin.exe" runs on its own, with no DAW; put it wherever you like.

Neither needs anything else installed. These builds are not code-signed, so
Windows may ask you to confirm before the app first runs.
TEXT

(cd "$WIN/package" && zip -q -r -X "$NAME.zip" "$NAME")
zip -sf "$ZIP"
echo "package-windows: $ZIP ($(du -h "$ZIP" | cut -f1))"
