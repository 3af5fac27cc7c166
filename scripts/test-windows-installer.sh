#!/usr/bin/env bash
# The Windows installer under Wine, in the tree's own prefix, as a user meets it: a silent install over
# an older version with every file (the VST3's factory presets among them), shortcut and uninstall
# entry where it belongs, and the version resources of what it installed; the host test and the app
# run from where it put them; installing again over itself; an older version refused; a silent uninstall that leaves
# nothing of ours but the user's settings; a damaged installer refused by its own check, silently and
# with its message on screen (captured).
# Usage: scripts/test-windows-installer.sh <windows dir>   (from scripts/test-windows.sh)
set -euo pipefail

WIN=$(cd "${1:?usage: test-windows-installer.sh <windows dir>}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TREE="$WIN/tree"
SHOTS="$WIN/screenshots"
. "$ROOT/scripts/wine-env.sh"
. "$ROOT/scripts/tree-env.sh"
tree_env "$TREE" # the tree's Wine prefix and settings
readonly kOlderVersion=0.9.0
readonly kMessageSeconds=30
readonly kWineSeconds=300     # far past any install here; a dialog under /S would wait for ever
readonly kExitNewerInstalled=3 # the installer's own exit codes (packaging/windows/installer.nsi)
readonly kExitAborted=2        # NSIS's, for an installer that stops before installing
readonly kUninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

fail()
{
    [ ! -s "${work:-}/wine.log" ] || { echo "--- Wine's output (end)" >&2; tail -n 20 "$work/wine.log" >&2; }
    echo "FAIL: $*" >&2
    exit 1
}
ok() { echo "ok: $*"; }

# The names the build gave the installer.
. "$ROOT/scripts/windows-settings.sh"
product=$(installer_setting PRODUCT_NAME)
company=$(installer_setting COMPANY_NAME)
product_id=$(installer_setting PRODUCT_ID)
version=$(installer_setting BUILD_VERSION)
[ -n "$product" ] && [ -n "$company" ] && [ -n "$product_id" ] && [ -n "$version" ] \
    || fail "no installer settings in $TREE (make windows)"
installer="$WIN/package/$product $version Windows x64 Setup.exe"
[ -f "$installer" ] || fail "no installer at $installer (make installer-windows)"

# The version resource as Explorer's Properties show it, read with the MinGW tools: the resource
# section's UTF-16 strings hold each key followed by its value.
expect_version_info()
{
    local file=$1 strings key value found
    x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$file" "$work/rsrc.bin" 2>/dev/null \
        || fail "no resources in $(basename "$file")"
    strings=$(strings -el "$work/rsrc.bin")
    shift
    while [ $# -gt 0 ]; do
        key=$1 value=$2
        shift 2
        found=$(awk -v key="$key" 'previous == key { print; exit } { previous = $0 }' <<<"$strings")
        [ "$found" = "$value" ] || fail "$(basename "$file"): $key is '$found', expected '$value'"
    done
}

"$ROOT/scripts/wine-prefix.sh" "$WINEPREFIX"
# shellcheck source=../tests/host/xvfb-lib.sh
source "$ROOT/tests/host/xvfb-lib.sh"
work=$(mktemp -d)
cleanup()
{
    "$WINESERVER" -k 2>/dev/null || true
    stop_private_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

drive_c="$WINEPREFIX/drive_c"
vst3_bundle="$drive_c/Program Files/Common Files/VST3/$product.vst3"
maker_dir="$drive_c/Program Files/$company"
app_dir="$maker_dir/$product"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
# Every user's VST3 preset folder, and the factory presets' files as the tree's build wrote them.
presets_root="$drive_c/ProgramData/VST3 Presets"
presets_dir="$presets_root/$company/$product"
win_presets_dir="C:\\ProgramData\\VST3 Presets\\$company\\$product"
built_presets=("$TOLVIN_VST3_PRESETS"/*.vstpreset)
[ -f "${built_presets[0]}" ] || fail "no VST3 preset files in $TOLVIN_VST3_PRESETS (make windows)"
key="$kUninstallKey\\$product_id"
# The application's settings, where it writes them: %APPDATA%\<product>\<product>.settings.
roaming=$(find "$drive_c/users" -mindepth 3 -maxdepth 3 -path "*/AppData/Roaming" ! -path "*/Public/*" | head -n 1)
[ -n "$roaming" ] || fail "no user profile in $WINEPREFIX"
settings="$roaming/$product/$product.settings"

# Runs a Windows program to its end, every process it started included (an uninstaller hands over
# to a copy of itself); prints its exit status.
run_to_end()
{
    local status=0
    timeout "$kWineSeconds" "$WINE" "$@" >>"$work/wine.log" 2>&1 || status=$?
    timeout "$kWineSeconds" "$WINESERVER" -w || fail "Wine still busy after $kWineSeconds s: $*"
    echo "$status"
}

# The uninstall entry as reg prints it; nothing when there is none, a failure when reg fails otherwise.
registry()
{
    local entry status=0
    entry=$("$WINE" reg query "$key" /reg:64 2>&1) || status=$?
    if grep -q 'Unable to find the specified registry key' <<<"$entry"; then
        return 0
    fi
    [ "$status" -eq 0 ] || fail "reg query failed: $entry"
    tr -d '\r' <<<"$entry"
}

# Everything of ours in the prefix, with checksums: what must not change, and what must go.
snapshot()
{
    {
        for place in "$vst3_bundle" "$app_dir"; do
            [ -e "$place" ] && find "$place" -type f -exec sha256sum {} + | sed "s|$drive_c||"
        done
        # Of the preset folder, only the files the installer puts there.
        for preset in "${built_presets[@]}"; do
            [ -e "$presets_dir/$(basename "$preset")" ] && sha256sum "$presets_dir/$(basename "$preset")" | sed "s|$drive_c||"
        done
        # A shortcut records its target's times, so a rewritten one differs: only its presence counts.
        [ -e "$shortcut" ] && echo "${shortcut#"$drive_c"}"
        registry
    } | sort
}

# What an earlier run that stopped half-way left goes first, and settings of an earlier run of the app
# (the uninstall must keep the ones the app writes below).
rm -rf "$vst3_bundle" "$maker_dir" "$shortcut" "$presets_root"
"$WINE" reg delete "$key" /reg:64 /f >/dev/null 2>&1 || true
rm -rf "$(dirname "$settings")"
[ -z "$(snapshot)" ] || fail "the prefix still holds an installation"

#---------------------------------------------------------------------------------------------------
# An installer made from the same script, claiming an older version.
PACKAGE_DIR="$work/older" TOLVIN_INSTALLER_VERSION=$kOlderVersion "$ROOT/scripts/package-windows.sh" "$WIN" --installer-only \
    >"$work/older.log" 2>&1 || { cat "$work/older.log" >&2; fail "no older installer"; }
older="$work/older/$product $kOlderVersion Windows x64 Setup.exe"

# The older version first, then this one over it: an upgrade asks nothing.
status=$(run_to_end "$older" /S)
[ "$status" -eq 0 ] || fail "the silent install of $kOlderVersion exited with $status"
grep -q "DisplayVersion .*$kOlderVersion\$" <<<"$(registry)" || fail "$kOlderVersion was not installed"
status=$(run_to_end "$installer" /S)
[ "$status" -eq 0 ] || fail "the silent install over $kOlderVersion exited with $status"
for file in "$vst3_bundle/Contents/x86_64-win/$product.vst3" "$app_dir/$product.exe" "$app_dir/Uninstall.exe" \
            "$app_dir/Licences/$product - GPL-3.0.txt" "$app_dir/Licences/libpng.txt" \
            "$app_dir/Licences/libjpeg-turbo.txt" "$app_dir/Licences/libcurl.txt" "$app_dir/Licences/zlib.txt" \
            "$app_dir/Licences/Manrope typeface - OFL-1.1.txt" "$shortcut"; do
    [ -f "$file" ] || fail "not installed: ${file#"$drive_c/"}"
done
diff -r "$TOLVIN_VST3_PRESETS" "$presets_dir" >"$work/presets.diff" \
    || { cat "$work/presets.diff" >&2; fail "the installed VST3 presets are not the build's"; }
ok "silent install over $kOlderVersion: the VST3, its ${#built_presets[@]} presets, the app, its licences and the Start menu shortcut are in place"

copyright=$(installer_setting COPYRIGHT)
for binary in "$vst3_bundle/Contents/x86_64-win/$product.vst3" "$app_dir/$product.exe"; do
    expect_version_info "$binary" CompanyName "$company" ProductName "$product" FileVersion "$version" \
        ProductVersion "$version" LegalCopyright "$copyright"
done
expect_version_info "$installer" CompanyName "$company" ProductName "$product" FileVersion "$version" \
    ProductVersion "$version" LegalCopyright "$copyright"
ok "the VST3, the app and the installer carry company, product, versions and copyright"

entry=$(registry)
value() { awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' <<<"$entry"; }
expect_value()
{
    [ "$(value "$1")" = "$2" ] || fail "uninstall entry $1 is '$(value "$1")', expected '$2'"
}
win_app_dir="C:\\Program Files\\$company\\$product"
expect_value DisplayName "$product"
expect_value Publisher "$company"
expect_value DisplayVersion "$version"
expect_value DisplayIcon "$win_app_dir\\Uninstall.exe,0"
expect_value UninstallString "\"$win_app_dir\\Uninstall.exe\""
expect_value QuietUninstallString "\"$win_app_dir\\Uninstall.exe\" /S"
size=$(value EstimatedSize)
[[ $size =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -gt 0 ] || fail "uninstall entry EstimatedSize is '$size'"
ok "uninstall entry in the 64-bit registry: $(awk 'NF >= 3 { print $1 }' <<<"$entry" | paste -s -d ' ')"

# The host test loads the installed VST3 (it checks that the binary mapped is the one in that bundle).
TOLVIN_VST3_BUNDLE="C:\\Program Files\\Common Files\\VST3\\$product.vst3" TOLVIN_VST3_PRESETS="$win_presets_dir" \
    timeout "$kWineSeconds" \
    "$WINE" "$TREE/tolvin_host_tests.exe" --gtest_filter='-*HostedEditor*' --gtest_brief=1 \
    || fail "host tests on the installed VST3"
timeout "$kWineSeconds" "$WINESERVER" -w
ok "host tests pass on the installed VST3 and its presets"

"$ROOT/scripts/windows-standalone.sh" "$app_dir/$product.exe" "$SHOTS/standalone-installed.png" >"$work/app.log" 2>&1 \
    || { cat "$work/app.log" >&2; fail "the installed app"; }
[ -f "$settings" ] || fail "the installed app wrote no settings at ${settings#"$drive_c/"}"
ok "the installed app starts, shows its window and quits ($SHOTS/standalone-installed.png)"

#---------------------------------------------------------------------------------------------------
# What changed since the snapshot $1, as diff shows it; nothing when nothing did.
changes() { diff <(echo "$1") <(snapshot) || true; }

installed=$(snapshot)
status=$(run_to_end "$installer" /S)
[ "$status" -eq 0 ] || fail "installing again over itself exited with $status"
[ -z "$(changes "$installed")" ] || fail "installing again over itself changed: $(changes "$installed")"
ok "installing again over itself replaces the same files"

status=$(run_to_end "$older" /S)
[ "$status" -eq "$kExitNewerInstalled" ] || fail "an older version ($kOlderVersion) over $version exited with $status"
[ -z "$(changes "$installed")" ] || fail "the refused older installer changed: $(changes "$installed")"
ok "an older version is refused under /S (exit $status) and changes nothing"

# Without /S the older installer asks first; answered No, it stops the same way.
start_private_xvfb
"$WINESERVER" -k 2>/dev/null || true # a session started without a display would keep the new one from it
"$WINE" "$older" >>"$work/wine.log" 2>&1 &
older_pid=$!
for _ in $(seq $((kMessageSeconds * 10))); do
    question=$(window_id "$product Setup" prefix) && [ -n "$question" ] && break
    kill -0 "$older_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "${question:-}" ] || fail "the older installer asked nothing"
sleep 1
import -window "$question" "$SHOTS/installer-older-question.png"
# Keys go to the window under the pointer (there is no window manager).
read -r qx qy < <(xwininfo -id "$question" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x + 20, y + 20 }')
xdotool mousemove --sync "$qx" "$qy" key n
status=0
timeout "$kWineSeconds" tail --pid="$older_pid" -f /dev/null || fail "the older installer did not stop after No"
wait "$older_pid" || status=$?
timeout "$kWineSeconds" "$WINESERVER" -w || true
stop_private_xvfb
[ "$status" -eq "$kExitNewerInstalled" ] || fail "the older installer answered No exited with $status"
[ -z "$(changes "$installed")" ] || fail "the older installer answered No changed: $(changes "$installed")"
ok "an older version asks first and, answered No, changes nothing ($SHOTS/installer-older-question.png)"

#---------------------------------------------------------------------------------------------------
# Things of others beside ours, which the uninstall must leave: another plug-in, another product of
# the maker's, another shortcut, a preset a user saved beside the factory presets.
decoys=("$drive_c/Program Files/Common Files/VST3/Other.vst3/Contents/other.txt"
        "$maker_dir/Other Product/other.txt"
        "$(dirname "$shortcut")/Other.lnk"
        "$presets_dir/My own.vstpreset")
for decoy in "${decoys[@]}"; do
    mkdir -p "$(dirname "$decoy")"
    echo "not ours" >"$decoy"
done

# As Windows runs the QuietUninstallString checked above (the uninstaller hands over to a copy of
# itself and its first process ends with 0 whatever happens; what it leaves is what counts).
status=$(run_to_end "$win_app_dir\\Uninstall.exe" /S)
[ "$status" -eq 0 ] || fail "the silent uninstall exited with $status"
left=$(snapshot)
[ -z "$left" ] || fail "the uninstall left: $left"
[ ! -e "$app_dir" ] || fail "the uninstall left the folder ${app_dir#"$drive_c/"}"
for decoy in "${decoys[@]}"; do
    [ -f "$decoy" ] || fail "the uninstall removed ${decoy#"$drive_c/"}, which is not ours"
done
[ -f "$settings" ] || fail "the uninstall removed the user's settings"
ok "silent uninstall: nothing of ours is left but the user's settings, and nothing of others went"
for decoy in "${decoys[@]}"; do
    rm -rf "$(dirname "$decoy")"
done
rm -f "${decoys[2]}"

# One component only, beside a VST3 bundle of the same name that the user copied by hand (as the
# zip's README says): the installer leaves that bundle, and so does the uninstaller, which here also
# takes the settings (/RemoveSettings, as the ticked box) and the maker's folder, now empty.
mkdir -p "$vst3_bundle"
echo "copied by hand" >"$vst3_bundle/hand-copied.txt"
status=$(run_to_end "$installer" /S /NoVst3)
[ "$status" -eq 0 ] || fail "installing the application alone exited with $status"
[ -f "$app_dir/$product.exe" ] && [ -f "$shortcut" ] || fail "the application alone was not installed"
[ "$(find "$vst3_bundle" -type f)" = "$vst3_bundle/hand-copied.txt" ] || fail "installing the application alone touched the VST3 folder"
status=$(run_to_end "$win_app_dir\\Uninstall.exe" /S /RemoveSettings)
[ "$status" -eq 0 ] || fail "the silent uninstall with /RemoveSettings exited with $status"
[ -f "$vst3_bundle/hand-copied.txt" ] || fail "the uninstall removed a VST3 bundle it had not installed"
[ ! -e "$maker_dir" ] || fail "the uninstall left the maker's empty folder ${maker_dir#"$drive_c/"}"
[ ! -e "$settings" ] && [ ! -e "$(dirname "$settings")" ] || fail "the settings were not removed when asked"
rm -rf "$vst3_bundle"
[ -z "$(snapshot)" ] || fail "left after the application alone: $(snapshot)"
ok "the application alone installs and uninstalls beside a hand-copied VST3, and the settings go when asked"

# The VST3 alone, then removed: its presets go, and with them the preset folders that held only them.
status=$(run_to_end "$installer" /S /NoApp)
[ "$status" -eq 0 ] || fail "installing the VST3 alone exited with $status"
diff -r "$TOLVIN_VST3_PRESETS" "$presets_dir" >"$work/presets.diff" \
    || { cat "$work/presets.diff" >&2; fail "the VST3 alone did not install its presets"; }
status=$(run_to_end "$win_app_dir\\Uninstall.exe" /S)
[ "$status" -eq 0 ] || fail "the silent uninstall of the VST3 alone exited with $status"
[ ! -e "$presets_root" ] || fail "the uninstall left the preset folders: $(find "$presets_root" | sed "s|$drive_c/||")"
[ -z "$(snapshot)" ] || fail "left after the VST3 alone: $(snapshot)"
ok "the VST3 alone installs its presets, and the uninstall takes them and the folders it made for them"

#---------------------------------------------------------------------------------------------------
damaged="$work/damaged Setup.exe"
cp "$installer" "$damaged"
size=$(stat -c %s "$damaged")
middle=$((size / 2))
byte=$(od -An -tu1 -j "$middle" -N1 "$damaged" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$damaged" bs=1 seek="$middle" conv=notrunc status=none
status=$(run_to_end "$damaged" /S)
[ "$status" -eq "$kExitAborted" ] || fail "a damaged installer exited with $status under /S"
[ -z "$(snapshot)" ] || fail "a damaged installer installed something"
ok "a damaged installer refuses to run under /S (exit $status) and installs nothing"

# Without /S the same check tells the user.
start_private_xvfb
"$WINESERVER" -k 2>/dev/null || true # a session started without a display would keep the new one from it
"$WINE" "$damaged" >>"$work/wine.log" 2>&1 &
damaged_pid=$!
await_window "NSIS Error" "$damaged_pid" "$kMessageSeconds" || fail "a damaged installer showed no message"
sleep 1
import -window "$(window_id "NSIS Error")" "$SHOTS/installer-damaged.png"
"$WINESERVER" -k 2>/dev/null || true
wait "$damaged_pid" 2>/dev/null || true
stop_private_xvfb
[ -z "$(snapshot)" ] || fail "a damaged installer installed something"
ok "a damaged installer shows its message ($SHOTS/installer-damaged.png)"

echo "PASS: the installer installs, reinstalls, refuses an older version and a damaged file, and uninstalls cleanly"
