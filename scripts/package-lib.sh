# shellcheck shell=bash
# What every check of the Debian package holds it to before it is installed or unpacked: its control
# data, its contents and lintian's verdict; and, after, the renderer's manual page. Sourced by
# check-package.sh (installs it) and check-package-arm64.sh (unpacks it for qemu).
# The sourcing script sets `work` (a temporary folder) and calls package_paths with the machine
# folder of the VST3 bundle (x86_64, aarch64) first.
# shellcheck disable=SC2034 # the paths are for the sourcing scripts
# shellcheck disable=SC2154 # work is the sourcing script's

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

readonly package=the-tolvin
readonly vst3_bundle="/usr/lib/vst3/The Tolvin.vst3"
readonly lv2_bundle="/usr/lib/lv2/The Tolvin.lv2"
readonly vst3_presets="/usr/share/vst3/presets/Orvane Audio/The Tolvin"
readonly app=/usr/bin/the-tolvin
readonly renderer=/usr/bin/tolvin-render
readonly manual=/usr/share/man/man1/tolvin-render.1.gz
readonly app_manual=/usr/share/man/man1/the-tolvin.1.gz
readonly doc_dir=/usr/share/doc/the-tolvin
readonly desktop_file=/usr/share/applications/the-tolvin.desktop
readonly icon=/usr/share/icons/hicolor/256x256/apps/the-tolvin.png

# Sets `binaries`, the package's four programs, for the VST3's machine folder.
package_paths()
{
    binaries=("$vst3_bundle/Contents/$1-linux/The Tolvin.so" "$lv2_bundle/libThe Tolvin.so" "$app" "$renderer")
}

# The package file: control data, contents (listed into $work/contents) and lintian. The tree's
# environment is sourced (tree_env): the package carries each VST3 preset file its build wrote.
# Usage: check_package_file DEB VERSION ARCHITECTURE
check_package_file()
{
    local deb=$1 version=$2 architecture=$3 name library expected depends depended_on description preset
    local -a presets=()
    for preset in "$TOLVIN_VST3_PRESETS"/*.vstpreset; do
        [ -f "$preset" ] || fail "no VST3 preset files in $TOLVIN_VST3_PRESETS"
        presets+=("$vst3_presets/$(basename "$preset")")
    done
    local -A field
    for name in Package Version Architecture Depends Description; do
        field[$name]=$(dpkg-deb -f "$deb" "$name")
    done

    [ "${field[Package]}" = "$package" ] || fail "Package is '${field[Package]}'"
    [ "${field[Version]}" = "$version" ] || fail "Version is '${field[Version]}', the build says $version"
    [ "${field[Architecture]}" = "$architecture" ] || fail "Architecture is '${field[Architecture]}', not $architecture"
    depends=${field[Depends]}
    depended_on=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
    # Filled in by dpkg-shlibdeps from the binaries' own library needs.
    for library in libc6 libstdc++6 libcurl3-gnutls libfreetype6 libasound2; do
        grep -qxF "$library" <<<"$depended_on" || fail "Depends lacks $library: $depends"
    done
    description=${field[Description]}
    [ "$(head -n 1 <<<"$description")" != "" ] || fail "no synopsis"
    [ "$(wc -l <<<"$description")" -gt 1 ] || fail "no long description"
    if grep -q '^  ' <<<"$description"; then
        fail "long description has lines shown verbatim (two leading blanks): $description"
    fi
    ok "control: $package $version $architecture; Depends: $depends"

    dpkg-deb -c "$deb" > "$work/listing"
    awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); sub(/^\./, ""); print }' \
        "$work/listing" > "$work/contents"
    for expected in "${binaries[@]}" "$lv2_bundle/manifest.ttl" "$lv2_bundle/dsp.ttl" "$lv2_bundle/ui.ttl" \
                    "$lv2_bundle/presets.ttl" "$desktop_file" "$icon" "$manual" "$app_manual" \
                    "$doc_dir/copyright" "$doc_dir/changelog.gz" "${presets[@]}"; do
        grep -qxF "$expected" "$work/contents" || fail "package lacks $expected"
    done
    ok "contents: $(grep -vc '/$' "$work/contents") files, ${#presets[@]} of them VST3 presets"

    # Debian's own judge of packages: no error and no warning (informational notes are allowed). An
    # override, should one ever be needed, goes beside its reason in the package.
    lintian --fail-on error,warning "$deb" > "$work/lintian" 2>&1 \
        || { cat "$work/lintian" >&2; fail "lintian finds errors or warnings in $(basename "$deb")"; }
    ok "lintian: no error or warning"
}

# The renderer's manual page names every option of its --help.
# Usage: check_manual MANUAL RENDERER_COMMAND...
check_manual()
{
    local page=$1 options option
    shift
    zcat "$page" > "$work/manual" || fail "$page is not a gzip file"
    grep -q '^\.TH TOLVIN-RENDER "1"' "$work/manual" || fail "$page has no section 1 title"
    options=$("$@" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u)
    for option in $options; do
        # help2man escapes the option's dashes for roff.
        grep -qF -- "${option//-/\\-}" "$work/manual" || fail "the manual page does not mention $option"
    done
    ok "the manual page covers the renderer's $(wc -w <<<"$options") options"
}


# The plug-in URI a bundle's manifest declares. Usage: plugin_uri MANIFEST
plugin_uri()
{
    sordi "$1" | awk '$2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" &&
                      $3 == "<http://lv2plug.in/ns/lv2core#Plugin>" { gsub(/[<>]/, "", $1); print $1 }'
}

# The host tests that need no display on the bundles named by TOLVIN_VST3_BUNDLE and TOLVIN_LV2_BUNDLE,
# then the LV2 with no display at all (JalvSavedState reads what jalv-gtk3.sh saved in the build tree;
# make test runs it). Usage: run_host_tests [EMULATOR] HOST_TESTS
run_host_tests()
{
    "$@" --gtest_filter='-*HostedEditor*:HostLifecycle.*:JalvSavedState.*:Headless.*' --gtest_brief=1 \
        || fail "host tests on the packaged plug-ins"
    env -u DISPLAY "$@" --gtest_filter='Headless.*' --gtest_brief=1 || fail "the packaged LV2 without a display"
}
