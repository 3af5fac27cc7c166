#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Idempotent: when everything is present it installs nothing and returns in well under a second.
set -euo pipefail

packages=(
    g++ cmake make ninja-build pkg-config
    juce-modules-source          # JUCE 7 modules, CMake config and juceaide
    libflac-dev libvorbis-dev    # the renderer reads FLAC/Ogg; Debian's JUCE needs them linked explicitly
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-manrope                # stand-in typeface embedded when the house fonts are absent
    fonts-dejavu-core            # the platform's default sans and monospaced faces
    xvfb xauth x11-apps x11-utils imagemagick   # headless standalone run and screenshots
    lilv-utils sordi lv2-dev jalv jackd2 sox
    clang libclang-rt-14-dev     # sanitizer and fuzzing builds
    dpkg-dev file desktop-file-utils   # packaging and its check
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority otherwise.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
