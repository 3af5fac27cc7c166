#!/usr/bin/env bash
# Checks the Debian package the way a user meets it: reads its control data and contents, installs it
# with dpkg, loads the installed plug-ins in the host tests and Debian's LV2 tools, starts the
# installed app, removes the package and checks that nothing of it is left. Needs root; the package
# must not be installed already. On any failure the package is removed again.
# Usage: check-package.sh [BUILD_DIR]
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
host_dir="$root/tests/host"
host_tests="$build_dir/tests/host/tolvin_host_tests"

# shellcheck source-path=SCRIPTDIR
source "$root/scripts/package-lib.sh"
package_paths x86_64

[ "$(id -u)" -eq 0 ] || fail "run as root: the package is installed with dpkg"

source "$root/scripts/tree-env.sh"
tree_env "$build_dir"
version=$TOLVIN_VERSION
deb="$build_dir/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package at $deb (make package)"
[ -x "$host_tests" ] || fail "no host tests at $host_tests"

if dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    fail "$package is installed already; remove it first (dpkg -r $package)"
fi

work=$(mktemp -d)
installed_here=false
cleanup()
{
    if $installed_here; then
        dpkg -r "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

started=$SECONDS
elapsed() { echo "$((SECONDS - started)) s"; }

#---------------------------------------------------------------------------------------------------
# The package file itself.
check_package_file "$deb" "$version" "$(dpkg --print-architecture)"

# Directories the package would create, so that their removal can be checked afterwards.
grep '/$' "$work/contents" | sed 's|/$||' | while read -r dir; do
    [ -z "$dir" ] || [ -d "$dir" ] || echo "$dir"
done > "$work/new-dirs"

#---------------------------------------------------------------------------------------------------
# Installed.
dpkg -i "$deb" > "$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log" >&2; fail "dpkg -i failed"; }
installed_here=true
ok "dpkg -i ($(elapsed))"

for file in "${binaries[@]}"; do
    [ -f "$file" ] || fail "missing $file"
    missing=$(ldd "$file" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$file needs libraries that are not there: $missing"
    if command -v file >/dev/null && [[ $(file -L "$file") == *"not stripped"* ]]; then
        fail "$file is not stripped"
    fi
done
[ -x "$app" ] || fail "$app is not executable"
[ "$(command -v the-tolvin)" = "$app" ] || fail "the-tolvin is not found on the PATH"
[ -f "$icon" ] || fail "missing $icon"
ok "binaries in place, stripped, their libraries found"

grep -qx 'Exec=the-tolvin' "$desktop_file" || fail "desktop entry does not start the-tolvin"
grep -qx "Icon=$(basename "$icon" .png)" "$desktop_file" || fail "desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop_file" || fail "desktop-file-validate rejects $desktop_file"
    ok "desktop entry valid"
else
    echo "skip: desktop-file-validate not installed (desktop-file-utils); entry not validated"
fi

# The renderer as the README describes it, from the PATH, and its manual page naming every option of
# its --help.
[ "$(command -v tolvin-render)" = "$renderer" ] || fail "tolvin-render is not found on the PATH"
tolvin-render --list-presets --format tsv > "$work/presets" || fail "the installed tolvin-render does not run"
[ "$(wc -l < "$work/presets")" -gt 1 ] || fail "the installed tolvin-render lists no presets"
check_manual "$manual" tolvin-render
ok "tolvin-render on the PATH"

# The URI the build declares for the plug-in must be what LV2 hosts find in the installed folder.
build_manifest="$TOLVIN_ARTEFACTS/LV2/$TOLVIN_PRODUCT_NAME.lv2/manifest.ttl"
uri=$(plugin_uri "$build_manifest")
[ -n "$uri" ] || fail "no plug-in URI in $build_manifest"
# Whole outputs first: grep -q stops reading early, and the tool's broken pipe would fail the pipeline.
listed=$(LV2_PATH=/usr/lib/lv2 lv2ls)
grep -qxF "$uri" <<<"$listed" || fail "lv2ls with LV2_PATH=/usr/lib/lv2 does not list $uri"
info=$(LV2_PATH=/usr/lib/lv2 lv2info "$uri")
grep -qE '^\s*Name:\s+The Tolvin$' <<<"$info" || fail "lv2info does not name it"
grep -qF "Binary:            file://${lv2_bundle// /%20}/" <<<"$info" \
    || fail "lv2info finds its binary elsewhere"
ok "lv2ls and lv2info find $uri in /usr/lib/lv2"

# The factory presets as LV2 hosts list them from the installed bundle, and its Turtle held to the
# LV2 schemas.
"$host_dir/lv2-tools.sh" lv2info "$lv2_bundle" "$uri" "$renderer" > "$work/lv2info" \
    || { cat "$work/lv2info" >&2; fail "lv2info on the installed bundle"; }
"$host_dir/lv2-tools.sh" validate "$lv2_bundle" "$uri" > "$work/validate" \
    || { cat "$work/validate" >&2; fail "sord_validate on the installed bundle"; }
ok "the installed bundle lists the factory presets and validates ($(grep '^Found' "$work/validate"))"
ok "$(grep '^presets: ' "$work/lv2info")"

# The host tests, with the installed bundles and VST3 presets in place of the built ones; they check
# that the binaries they run come from there, and that the installed VST3 renders as the installed
# renderer and recalls the installed presets.
export TOLVIN_VST3_BUNDLE="$vst3_bundle" TOLVIN_LV2_BUNDLE="$lv2_bundle" TOLVIN_VST3_PRESETS="$vst3_presets"
export TOLVIN_REFERENCE_RENDERS="$work/reference-renders"
"$root/scripts/reference-renders.sh" "$renderer" "$TOLVIN_REFERENCE_RENDERS" >/dev/null \
    || fail "the installed renderer could not make the reference renders"
run_host_tests "$host_tests"
"$host_dir/with-xvfb.sh" "$host_tests" --gtest_filter='*HostedEditor*' --gtest_brief=1 \
    || fail "editor tests on the installed plug-ins"
ok "host tests pass on the installed VST3 and LV2 ($(elapsed))"

"$host_dir/standalone-xvfb.sh" "$app" || fail "the installed app does not start and quit cleanly"
ok "installed app starts and quits"

#---------------------------------------------------------------------------------------------------
# Removed.
dpkg -r "$package" > "$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log" >&2; fail "dpkg -r failed"; }
installed_here=false

status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || echo not-installed)
[ "$status" = "not-installed" ] || fail "after dpkg -r the package is '$status'"
left=$(grep -v '/$' "$work/contents" | while read -r file; do [ ! -e "$file" ] || echo "$file"; done)
[ -z "$left" ] || fail "left behind: $left"
left=$(while read -r dir; do [ ! -e "$dir" ] || echo "$dir"; done < "$work/new-dirs")
[ -z "$left" ] || fail "folders made by the package left behind: $left"
listed=$(LV2_PATH=/usr/lib/lv2 lv2ls)
if grep -qxF "$uri" <<<"$listed"; then
    fail "lv2ls still lists $uri"
fi
ok "dpkg -r left nothing behind"

echo "PASS: $(basename "$deb") installs, runs in the hosts and removes cleanly ($(elapsed))"
