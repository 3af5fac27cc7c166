#!/usr/bin/env bash
# Debian's LV2 tools on the built bundle: lv2ls, lv2info and sordi see what an LV2 host would, and
# sord_validate holds every Turtle file of the bundle to the LV2 schemas that Debian's lv2-dev installs.
# Usage: lv2-tools.sh lv2ls|lv2info|sordi|validate BUNDLE URI [RENDERER]
#        lv2-tools.sh native BUNDLE URI NATIVE_BUNDLE
# lv2info takes the renderer (tolvin-render) to list the factory presets the bundle must offer.
# native holds a cross tree's bundle to the build machine's: the same Turtle, byte for byte, and the
# same LV2 entry points exported by a binary for another machine.
set -euo pipefail

check=$1
bundle=$2
uri=$3
renderer=${4:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -d "$bundle" ] || fail "no bundle at $bundle (build TheTolvin_LV2 first)"

# Only the folder holding our bundle: nothing installed elsewhere can stand in for it.
export LV2_PATH
LV2_PATH=$(dirname "$bundle")

case $check in
    lv2ls)
        listed=$(lv2ls)
        echo "$listed"
        # Listed under its own URI, not under a file path or the product name.
        grep -qxF "$uri" <<<"$listed" || fail "lv2ls does not list $uri"
        others=$(grep -v -xF "$uri" <<<"$listed" || true)
        [ -z "$others" ] || fail "lv2ls lists more than the plug-in's URI: $others"
        ;;

    lv2info)
        info=$(lv2info "$uri")
        echo "$info"
        grep -qE '^\s*Name:\s+The Tolvin$' <<<"$info" || fail "name is not \"The Tolvin\""
        grep -qE '^\s*Has latency:\s+yes' <<<"$info" || fail "no latency port"

        # Each port's Type block names its kind and direction on consecutive lines.
        ports=$(awk '/^[[:space:]]*Port [0-9]+:/ { if (p != "") print p; p = "" }
                     /lv2core#(AudioPort|InputPort|OutputPort|ControlPort)|atom#AtomPort/ { sub(/.*#/, ""); p = p $0 " " }
                     /Symbol:/ { p = p "symbol=" $2 " " }
                     /Designation:/ { sub(/.*#/, ""); p = p "designation=" $0 " " }
                     END { if (p != "") print p }' <<<"$info")
        # (lilv lists a port's types in no fixed order.)
        audioIn=$(grep 'AudioPort' <<<"$ports" | grep -c 'InputPort' || true)
        audioOut=$(grep 'AudioPort' <<<"$ports" | grep -c 'OutputPort' || true)
        [ "$audioIn" -eq 2 ] || fail "expected 2 audio inputs, found $audioIn"
        [ "$audioOut" -eq 2 ] || fail "expected 2 audio outputs, found $audioOut"
        grep 'ControlPort' <<<"$ports" | grep 'OutputPort' | grep -q 'designation=latency' \
            || fail "no control output port designated as the latency"
        grep -qE '^\s*Author Email:\s+mailto:' <<<"$info" || fail "the author's e-mail is not a mailto: address"

        # The seven parameters as control input ports: symbol, name, minimum, maximum, default.
        controls=$(awk '/^[[:space:]]*Port [0-9]+:/ { if (input && control && symbol != "") print symbol, name, min, max, def
                                                     input = control = 0; symbol = name = min = max = def = "" }
                        /lv2core#InputPort/ { input = 1 }
                        /lv2core#ControlPort/ { control = 1 }
                        /^[[:space:]]*Symbol:/ { symbol = $2 }
                        /^[[:space:]]*Name:/ { name = $2 }
                        /^[[:space:]]*Minimum:/ { min = $2 + 0 }
                        /^[[:space:]]*Maximum:/ { max = $2 + 0 }
                        /^[[:space:]]*Default:/ { def = $2 + 0 }
                        END { if (input && control && symbol != "") print symbol, name, min, max, def }' <<<"$info")
        for expected in "driftAmount Drift 0 100 30" "driftMode Mode 0 1 1" "driftRateHz Speed 0.05 3 0.55" \
                        "driftFlutter Flutter 0 100 15" "driftStereo Width 0 100 15" "driftMix Mix 0 100 100" \
                        "bypass Bypass 0 1 0"; do
            grep -qxF "$expected" <<<"$controls" || { echo "$controls" >&2; fail "no control input port \"$expected\""; }
        done
        echo "control ports: $(awk '{ print $1 }' <<<"$controls" | paste -s -d ' ')"
        # The parameters' units and scales as hosts draw them.
        for property in 'scale Points' 'port-props#logarithmic' 'lv2core#enumeration' 'lv2core#toggled'; do
            grep -qi "$property" <<<"$info" || fail "lv2info shows no $property"
        done
        # A host needs to give nothing but what every host has.
        ! grep -qE '^\s*Required Features:' <<<"$info" || { grep -A3 'Required Features' <<<"$info" >&2; fail "the plug-in requires host features"; }

        # The presets, one name a line below "Presets:" up to an empty line, are the factory presets,
        # and none is blank (a nameless one shows as a line of blanks).
        listed=$(awk '/^[[:space:]]*Presets:/ { on = 1; next }
                      on && $0 == "" { exit }
                      on { sub(/^[[:space:]]+/, ""); print }' <<<"$info" | sort)
        if [ -n "$renderer" ]; then
            expected=$("$renderer" --list-presets --format tsv | awk -F '\t' 'NR > 1 { print $2 }' | sort)
            [ "$listed" = "$expected" ] || fail "presets listed: [$listed]; expected: [$expected]"
        fi
        [ -n "$listed" ] || fail "no presets listed"
        ! grep -qx '' <<<"$listed" || fail "a preset without a name is listed"
        echo "presets: $(paste -s -d ',' <<<"$listed" | sed 's/,/, /g')"
        ;;

    sordi)
        shopt -s nullglob
        files=("$bundle"/*.ttl)
        [ ${#files[@]} -gt 0 ] || fail "no Turtle files in $bundle"
        for required in manifest.ttl dsp.ttl; do
            [ -f "$bundle/$required" ] || fail "missing $required"
        done
        errors=$(mktemp)
        trap 'rm -f "$errors"' EXIT
        for file in "${files[@]}"; do
            # A parse error fails sordi; a warning (e.g. a bad IRI) only prints, and counts too.
            triples=$(sordi "$file" 2>"$errors") || { cat "$errors" >&2; fail "sordi cannot parse $file"; }
            [ ! -s "$errors" ] || { cat "$errors" >&2; fail "sordi warns about $file"; }
            count=$(grep -c . <<<"$triples" || true)
            [ "$count" -gt 0 ] || fail "$file holds no statements"
            echo "$(basename "$file"): $count statements"
        done
        # The manifest names the plug-in by its URI.
        manifest=$(sordi "$bundle/manifest.ttl")
        grep -qF "<$uri> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#Plugin>" \
            <<<"$manifest" || fail "manifest does not declare $uri as a plug-in"
        ;;

    validate)
        # LV2's own schemas, as lv2-dev installs them, and nothing else found in the LV2 folders:
        # another plug-in's errors, or an installed copy of this one, must neither fail nor cover for
        # the bundle. (Their manifests only point at the schemas; the meta files describe LV2's
        # releases.)
        mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$' | grep -v -e '/manifest\.ttl$' -e '\.meta\.ttl$' | sort)
        [ ${#schemas[@]} -gt 0 ] || fail "no LV2 schemas (install lv2-dev)"
        shopt -s nullglob
        files=("$bundle"/*.ttl)
        [ -f "$bundle/presets.ttl" ] || fail "missing presets.ttl"
        report=$(sord_validate "${schemas[@]}" "${files[@]}" 2>&1) || true
        echo "$report" | tail -n 1
        grep -q '^Found 0 errors' <<<"$report" || { echo "$report" >&2; fail "sord_validate finds errors"; }
        ;;

    native)
        native=${4:?the native bundle}
        [ -d "$native" ] || fail "no native bundle at $native"
        names() { (cd "$1" && find . -name '*.ttl' | sort); }
        listed() { "$@" | paste -s -d ' '; }
        [ "$(names "$bundle")" = "$(names "$native")" ] \
            || fail "Turtle files [$(listed names "$bundle")], the native bundle's [$(listed names "$native")]"
        for file in $(names "$bundle"); do
            cmp "$bundle/$file" "$native/$file" || fail "$file differs from the native bundle's"
            echo "$file: identical"
        done
        # readelf reads either machine's ELF. The defined global functions and objects are what a host
        # can look up (the aarch64 linker adds a few global markers such as __bss_start besides).
        exports()
        {
            readelf --dyn-syms -W "$1/libThe Tolvin.so" |
                awk '$5 == "GLOBAL" && $7 != "UND" && ($4 == "FUNC" || $4 == "OBJECT") { print $8 }' | sort
        }
        machine() { readelf -h "$1/libThe Tolvin.so" | sed -n 's/^ *Machine: *//p'; }
        [ "$(machine "$bundle")" != "$(machine "$native")" ] || fail "both binaries are for $(machine "$native")"
        [ -n "$(exports "$bundle")" ] || fail "the binary exports nothing"
        [ "$(exports "$bundle")" = "$(exports "$native")" ] \
            || fail "exports [$(listed exports "$bundle")], the native binary [$(listed exports "$native")]"
        echo "exports: $(listed exports "$bundle") ($(machine "$bundle"); native: $(machine "$native"))"
        ;;

    *)
        fail "unknown check $check"
        ;;
esac

echo "PASS: $check"
