#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Idempotent: when everything is present it installs nothing and returns in well under a second.
# --arm64 installs, instead, what the aarch64 cross build and its tests under qemu need (make test-arm64):
# the cross compilers, qemu-user and the multiarch :arm64 libraries, after enabling the architecture.
# --windows installs what the MinGW-w64 build and its tests under Wine need (make windows).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Sets `missing` to those of the given packages that are not installed.
find_missing() {
    missing=()
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
}

install_missing() {
    echo "install-deps: installing ${missing[*]}"
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q "${missing[@]}"
}

# apt-get source needs deb-src entries: the same mirrors and suites as the machine's own deb entries,
# in a file of ours. Done when apt knows the sources, so a failed update is simply tried again.
enable_source_packages() {
    if [ -n "$(apt-cache showsrc libpng1.6 2>/dev/null)" ]; then
        return
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $SUDO tee /etc/apt/sources.list.d/tolvin-sources.sources >/dev/null
    elif [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
        sed -n -e 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/tolvin-sources.list >/dev/null
    else
        echo "install-deps: no deb entries found to add source entries for" >&2
        exit 1
    fi
    $SUDO apt-get update -q
}

if [ "${1:-}" = "--arm64" ]; then
    find_missing \
        g++-aarch64-linux-gnu qemu-user clang \
        libasound2-dev:arm64 libfreetype-dev:arm64 libcurl4-gnutls-dev:arm64 libpng-dev:arm64 \
        libjpeg62-turbo-dev:arm64 zlib1g-dev:arm64 libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 \
        libx11-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64 \
        libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64 libatomic1:arm64 \
        libjack-jackd2-0:arm64 liblilv-0-0:arm64 libsratom-0-0:arm64 libsuil-0-0:arm64 libsystemd0:arm64 \
        libopus0:arm64 libdb5.3:arm64 libdbus-1-3:arm64 libsndfile1:arm64 libreadline8:arm64
    # Above: what the framework's modules and the tests link, for the target; libcurl in its GnuTLS
    # flavour, since the OpenSSL one would remove juce-modules-source. The programs run against these
    # multiarch libraries alone (scripts/aarch64-run.sh), so libatomic too, which the cross
    # toolchain has only in its own sysroot. Then what the aarch64 builds of jalv and JACK need, which
    # the package's check unpacks and runs under qemu (their programs cannot be installed beside this
    # machine's own).
    if [ ${#missing[@]} -gt 0 ]; then
        if ! dpkg --print-foreign-architectures | grep -qx arm64; then
            $SUDO dpkg --add-architecture arm64
        fi
        install_missing
    fi
    exit 0
fi

# The Windows cross build and its tests under Wine (make windows, make test-windows): the MinGW-w64
# compilers with POSIX threads, zlib for the target, Wine, and the source packages of libpng and
# libjpeg-turbo, which Debian builds for Linux only (scripts/windows-libraries.sh cross-builds them).
if [ "${1:-}" = "--windows" ]; then
    find_missing g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev xvfb xauth x11-utils \
        imagemagick sox zip nsis fonts-manrope
    if [ ${#missing[@]} -gt 0 ]; then
        install_missing
    fi
    enable_source_packages
    exit 0
fi

packages=(
    g++ cmake make ninja-build pkg-config
    juce-modules-source          # JUCE 7 modules, CMake config and juceaide
    libflac-dev libvorbis-dev    # the renderer reads FLAC/Ogg; Debian's JUCE needs them linked explicitly
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-manrope                # stand-in typeface embedded when the house fonts are absent
    fonts-dejavu-core            # the platform's default sans and monospaced faces
    xvfb xauth x11-apps x11-utils imagemagick   # headless standalone run and screenshots
    xdotool python3              # keys and clicks for a host's own menus (jalv.gtk3), the Standalone's keys
    xsettingsd x11-xserver-utils # a desktop's scale, as its settings daemon and X resources give it
    lilv-utils sordi lv2-dev jalv jackd2 sox
    ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-bad   # plain LV2 hosts: ffmpeg's filter, GStreamer's elements
    clang libclang-rt-14-dev     # sanitizer and fuzzing builds
    dpkg-dev file desktop-file-utils help2man lintian   # packaging (the renderer's manual page) and its check
    clang-format clang-tidy      # the formatting check in make test, and make lint
    valgrind                     # instruction counts (make instructions)
)

find_missing "${packages[@]}"
if [ ${#missing[@]} -gt 0 ]; then
    # jackd2 asks about real-time priority otherwise.
    echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
    install_missing
fi
