#!/bin/sh
# The Windows downloads: the VST3 bundle with its factory presets and the Standalone app, stripped of
# debug information, with the licences of everything they contain, as a zip (with a README.txt saying where each goes, Windows
# line endings) and as an installer built with makensis from packaging/windows/installer.nsi.
# Usage: scripts/package-windows.sh <windows dir> [--installer-only]
#        (make package-windows; make installer-windows with --installer-only)
# TOLVIN_INSTALLER_VERSION=x.y.z in the environment builds an installer that claims another version
# (the tests' older one), PACKAGE_DIR=… writes elsewhere than <windows dir>/package.
set -eu

WIN=$(cd "${1:?usage: package-windows.sh <windows dir> [--installer-only]}" && pwd)
INSTALLER_ONLY=false
[ "${2:-}" = "--installer-only" ] && INSTALLER_ONLY=true
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$WIN/tree"
. "$ROOT/scripts/tree-env.sh"
tree_env "$TREE"
ARTEFACTS=$TOLVIN_ARTEFACTS
# The names and version the build gave the installer.
. "$ROOT/scripts/windows-settings.sh"
PRODUCT=$(installer_setting PRODUCT_NAME)
BUILD_VERSION=$(installer_setting BUILD_VERSION)
[ -n "$PRODUCT" ] && [ -n "$BUILD_VERSION" ] || { echo "package-windows: no installer settings in $TREE" >&2; exit 1; }
VERSION=${TOLVIN_INSTALLER_VERSION:-$BUILD_VERSION}
NAME="$PRODUCT $VERSION Windows x64"
OUT=${PACKAGE_DIR:-$WIN/package}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
STAGE="$OUT/$NAME"
LIBRARIES="$WIN/libraries"

# Text files for Windows users: CRLF line endings.
crlf() { sed 's/\r*$/\r/'; }

rm -rf "$STAGE"
mkdir -p "$STAGE/Licences"
cp -R "$ARTEFACTS/VST3/$PRODUCT.vst3" "$STAGE/"
cp "$ARTEFACTS/Standalone/$PRODUCT.exe" "$STAGE/"
x86_64-w64-mingw32-strip --strip-debug "$STAGE/$PRODUCT.vst3/Contents/x86_64-win/$PRODUCT.vst3" \
    "$STAGE/$PRODUCT.exe"

# The factory presets as the Windows build wrote them, in the layout of a VST3 preset folder.
PRESETS_FOLDER="VST3 Presets/$TOLVIN_COMPANY_NAME/$PRODUCT"
mkdir -p "$STAGE/$PRESETS_FOLDER"
cp "$TOLVIN_VST3_PRESETS"/*.vstpreset "$STAGE/$PRESETS_FOLDER/"
# The installer installs and removes them by name, so nothing else in their folder is ever touched.
PRESETS_NSH=$(mktemp)
trap 'rm -f "$PRESETS_NSH"' EXIT
{
    printf '%s\n' '!macro InstallPresets'
    for preset in "$STAGE/$PRESETS_FOLDER"/*.vstpreset; do printf '    File "%s"\n' "$preset"; done
    printf '%s\n' '!macroend' '!macro RemovePresets folder'
    for preset in "$STAGE/$PRESETS_FOLDER"/*.vstpreset; do
        printf '    Delete "${folder}\\%s"\n' "$(basename "$preset")"
    done
    printf '%s\n' '!macroend'
} >"$PRESETS_NSH"

# Licences of what the binaries hold: the product and the framework (GPL-3), the image libraries,
# libcurl and zlib linked in statically, the typeface embedded for the editor.
crlf <"$ROOT/LICENSE" >"$STAGE/Licences/$PRODUCT - GPL-3.0.txt"
for notice in "$LIBRARIES"/licences/*.txt; do
    crlf <"$notice" >"$STAGE/Licences/$(basename "$notice")"
done
crlf </usr/share/doc/fonts-manrope/copyright >"$STAGE/Licences/Manrope typeface - OFL-1.1.txt"
crlf >"$STAGE/Licences/README.txt" <<TEXT
Licences of $PRODUCT $VERSION for Windows

$PRODUCT - GPL-3.0.txt      $PRODUCT itself, and the JUCE framework it is built
                              with (GPL-3.0), including the VST3 SDK in the plug-in.
libpng.txt                    libpng, linked into both binaries.
libjpeg-turbo.txt             libjpeg-turbo, linked into both binaries.
libcurl.txt                   libcurl, linked into both binaries (the update check).
zlib.txt                      zlib, linked into both binaries.
Manrope typeface - OFL-1.1.txt
                              The Manrope typeface, embedded for the editor.
TEXT

crlf >"$STAGE/README.txt" <<TEXT
$PRODUCT $VERSION for Windows (64-bit)

The installer ("$NAME Setup.exe") puts both of these
where they belong and adds the app to the Start menu. To install by hand:

VST3 plug-in
  Copy the folder "$PRODUCT.vst3" as it is into
      C:\\Program Files\\Common Files\\VST3
  then let your DAW scan for new plug-ins. The folder is the plug-in: keep its
  contents together.

Factory presets
  The folder "VST3 Presets" holds the five factory presets as preset files, for
  your DAW's preset browser. Copy it as it is into your Documents folder (or,
  for every user of the computer, into C:\\ProgramData).

Standalone app
  "$PRODUCT.exe" runs on its own, with no DAW; put it wherever you like.

Neither needs anything else installed. The folder "Licences" holds the licences
of the software inside them. These builds are not code-signed, so Windows may
ask you to confirm before the app first runs.
TEXT

if ! $INSTALLER_ONLY; then
    ZIP="$OUT/$NAME.zip"
    rm -f "$ZIP"
    (cd "$OUT" && zip -q -r -X "$NAME.zip" "$NAME")
    zip -sf "$ZIP"
    echo "package-windows: $ZIP ($(du -h "$ZIP" | cut -f1))"
fi

INSTALLER="$OUT/$NAME Setup.exe"
makensis -V2 -WX -NOCD -DSETTINGS="$TREE/installer-settings.nsh" -DPRESETS="$PRESETS_NSH" -DVERSION="$VERSION" \
    -DSTAGE="$STAGE" -DOUTPUT_FOLDER="$OUT" "$ROOT/packaging/windows/installer.nsi"
[ -f "$INSTALLER" ] || { echo "package-windows: makensis wrote no $INSTALLER" >&2; exit 1; }
echo "package-windows: $INSTALLER ($(du -h "$INSTALLER" | cut -f1))"
