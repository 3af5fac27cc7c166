#!/usr/bin/env bash
# Checks the aarch64 Debian package from this machine: its control data, contents and lintian as for
# the native package, and what a board needs to run it; then, unpacked into a temporary root, the
# packaged programs under qemu: the renderer lists the factory presets, renders each bit for bit as
# the build machine's renderer does, and its manual page covers its options; the LV2's Turtle is the
# native bundle's; the host tests load the packaged VST3 and LV2, the LV2 also with no display; and
# Debian's jalv for aarch64 drives the packaged LV2 on JACK for aarch64.
# Usage: check-package-arm64.sh TREE NATIVE_BUILD_DIR
set -euo pipefail

tree=$(cd "${1:?usage: check-package-arm64.sh TREE NATIVE_BUILD_DIR}" && pwd)
native=$(cd "${2:?usage: check-package-arm64.sh TREE NATIVE_BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
host_dir="$root/tests/host"
host_tests="$tree/tests/host/tolvin_host_tests"
emulator="$root/scripts/aarch64-run.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR
source "$root/scripts/package-lib.sh"
package_paths aarch64

source "$root/scripts/tree-env.sh"
tree_env "$native"
native_lv2="$TOLVIN_ARTEFACTS/LV2/$TOLVIN_PRODUCT_NAME.lv2"
native_presets=$TOLVIN_VST3_PRESETS
tree_env "$tree"
version=$TOLVIN_VERSION
deb="$tree/${package}_${version}_arm64.deb"
[ -f "$deb" ] || fail "no package at $deb (make package-arm64)"
[ -x "$host_tests" ] || fail "no host tests at $host_tests"

check_package_file "$deb" "$version" arm64

#---------------------------------------------------------------------------------------------------
# Unpacked, as dpkg would install it, and run under the emulator.
unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
for file in "${binaries[@]}"; do
    [ -f "$unpacked$file" ] || fail "missing $file"
    kind=$(file -L "$unpacked$file")
    [[ $kind == *"ARM aarch64"* ]] || fail "$file is not for aarch64: $kind"
    [[ $kind == *", stripped"* ]] || fail "$file is not stripped: $kind"
done
ok "binaries for aarch64, stripped"

# One path that runs the packaged renderer, for the scripts that take a renderer by its path.
packaged_renderer="$work/tolvin-render"
printf '#!/bin/sh\nexec %q %q "$@"\n' "$emulator" "$unpacked$renderer" > "$packaged_renderer"
chmod +x "$packaged_renderer"

"$packaged_renderer" --list-presets --format tsv > "$work/presets" || fail "the packaged tolvin-render does not run"
[ "$(wc -l < "$work/presets")" -gt 1 ] || fail "the packaged tolvin-render lists no presets"
check_manual "$unpacked$manual" "$packaged_renderer"
"$root/scripts/compare-renders.sh" "$work/compare" "$native/tools/render/tolvin-render" "$packaged_renderer" \
    || fail "the packaged renderer's renders differ from the build machine's"
ok "the packaged renderer runs and renders every factory preset as the build machine's does"

uri=$(plugin_uri "$unpacked$lv2_bundle/manifest.ttl")
[ -n "$uri" ] || fail "no plug-in URI in the packaged manifest"
"$host_dir/lv2-tools.sh" native "$unpacked$lv2_bundle" "$uri" "$native_lv2" > "$work/native" \
    || { cat "$work/native" >&2; fail "the packaged bundle is not the native one's twin"; }
"$host_dir/lv2-tools.sh" validate "$unpacked$lv2_bundle" "$uri" > "$work/validate" \
    || { cat "$work/validate" >&2; fail "sord_validate on the packaged bundle"; }
ok "the packaged LV2's Turtle is the native bundle's and validates; $(grep '^exports' "$work/native")"

# The preset files the aarch64 build wrote are the build machine's, byte for byte.
diff -r "$native_presets" "$unpacked$vst3_presets" > "$work/presets.diff" \
    || { cat "$work/presets.diff" >&2; fail "the packaged VST3 presets differ from the native build's"; }
ok "the packaged VST3 presets are the native build's, byte for byte"

export TOLVIN_VST3_BUNDLE="$unpacked$vst3_bundle" TOLVIN_LV2_BUNDLE="$unpacked$lv2_bundle"
export TOLVIN_VST3_PRESETS="$unpacked$vst3_presets"
export TOLVIN_REFERENCE_RENDERS="$work/reference-renders"
# The hosted renders against the build machine's renderer, as in the cross tree.
"$root/scripts/reference-renders.sh" "$native/tools/render/tolvin-render" "$TOLVIN_REFERENCE_RENDERS" >/dev/null \
    || fail "the native renderer could not make the reference renders"
run_host_tests "$emulator" "$host_tests"
ok "host tests pass on the packaged VST3 and LV2 under qemu, the LV2 also with no display"

# The console host a board runs: jalv on JACK, both Debian's aarch64 builds, unpacked beside the
# package (their programs cannot be installed beside this machine's) and run under qemu, with the
# check the build machine's jalv gets: the controls and presets, a control that changes the sound, two
# plays from one locate of the transport alike.
jack_root="$work/jack-root"
mkdir -p "$work/debs"
(cd "$work/debs" && apt-get download jalv:arm64 jackd2:arm64 coreutils:arm64) > "$work/download" 2>&1 \
    || { cat "$work/download" >&2; fail "could not fetch Debian's jalv, JACK and coreutils for aarch64"; }
for file in "$work/debs"/*.deb; do
    dpkg-deb -x "$file" "$jack_root"
done
TOLVIN_JACK_ROOT="$jack_root" TOLVIN_JACK_EMULATOR="$emulator" \
    "$host_dir/jalv-on-jack.sh" "$unpacked$lv2_bundle" "$uri" > "$work/jalv" 2>&1 \
    || { cat "$work/jalv" >&2; fail "jalv for aarch64 could not drive the packaged LV2"; }
ok "jalv for aarch64 on JACK for aarch64, under qemu: $(grep -c '^ok:' "$work/jalv") checks of the packaged LV2 pass"

echo "PASS: $(basename "$deb") is complete and runs under qemu"
