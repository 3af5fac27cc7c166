#!/bin/sh
# Cross-builds libpng, libjpeg and libcurl for 64-bit Windows from Debian's own source packages,
# static, and installs them under <prefix>. Debian ships them for Linux only, and its framework
# package has the bundled image codecs removed; libcurl is the update check's transport, as on Linux.
# Done once: a stamp naming the source versions skips it later.
# Usage: scripts/windows-libraries.sh <prefix>
set -eu

PREFIX=${1:?usage: windows-libraries.sh <prefix>}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TOOLCHAIN="$ROOT/cmake/toolchains/x86_64-w64-mingw32.cmake"
JOBS=${JOBS:-$(nproc)}
PACKAGES="libpng1.6 libjpeg-turbo curl"

# The versions apt would fetch now and this script and the toolchain as they are: a change to any
# rebuilds them all.
versions=""
for package in $PACKAGES; do
    version=$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)
    [ -n "$version" ] || { echo "windows-libraries: no source package $package (run scripts/install-deps.sh --windows)" >&2; exit 1; }
    versions="$versions $package=$version"
done
recipe=$(cat "$0" "$TOOLCHAIN" | sha256sum | cut -c1-16)
STAMP="$PREFIX/.built-from"
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$recipe$versions" ]; then
    echo "windows-libraries: up to date, built from $(cat "$PREFIX/.sources")"
    exit 0
fi

WORK="$PREFIX.work"
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK"
cd "$WORK"

# The newest source first; a mirror that lacks it (security updates, seen here) falls back to the
# release's own suite.
. /etc/os-release
for package in $PACKAGES; do
    if ! apt-get source -q "$package" >"$WORK/apt-$package.log" 2>&1; then
        echo "windows-libraries: $package: newest source not fetched; taking the one in $VERSION_CODENAME"
        apt-get source -q "$package/$VERSION_CODENAME" >>"$WORK/apt-$package.log" 2>&1 ||
            { cat "$WORK/apt-$package.log" >&2; exit 1; }
    fi
done
PNG_SOURCE=$(find "$WORK" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
JPEG_SOURCE=$(find "$WORK" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
CURL_SOURCE=$(find "$WORK" -maxdepth 1 -type d -name 'curl-*' | head -n 1)

# Runs a step with its output in a log, shown only when the step fails.
logged() { # <log> <command…>
    log=$1
    shift
    "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "windows-libraries: failed: $*" >&2; exit 1; }
}

build_library() { # <source> <build> <cmake options…>
    source=$1
    build=$2
    shift 2
    logged "$build-configure.log" cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" -Wno-dev "$@"
    logged "$build-build.log" cmake --build "$build" -j "$JOBS"
    logged "$build-install.log" cmake --install "$build"
}

# libjpeg-turbo's Windows configuration makes `boolean` an unsigned char unless windows.h came first,
# so the library and a program that includes windows.h before jpeglib.h (the framework does) could
# disagree on the structures' layout. Without it both take jmorecfg.h's own. A build-tree change,
# checked: the lines must be there to remove.
BOOLEAN_LINES='^/\* Define "boolean"\|^#ifndef __RPCNDR_H__\|^typedef unsigned char boolean;\|^#define HAVE_BOOLEAN'
JCONFIG="$JPEG_SOURCE/win/jconfig.h.in"
if [ "$(grep -c "$BOOLEAN_LINES" "$JCONFIG")" -ne 4 ]; then
    echo "windows-libraries: $JCONFIG no longer defines boolean as expected; check before building" >&2
    exit 1
fi
sed -i -e '/^\/\* Define "boolean"/,/^#define HAVE_BOOLEAN/d' "$JCONFIG"
if grep -q 'boolean' "$JCONFIG"; then
    echo "windows-libraries: $JCONFIG still defines boolean" >&2
    exit 1
fi

build_library "$JPEG_SOURCE" "$WORK/jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
# The framework's loader compiles against the library's internals (JPEG_INTERNALS).
cp "$JPEG_SOURCE/jpegint.h" "$PREFIX/include/"

build_library "$PNG_SOURCE" "$WORK/png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF

# HTTP and HTTPS only, TLS through the system's own Schannel and its certificate store, names
# resolved on a thread of libcurl's own so that nothing in a transfer blocks the check's poll:
# the binaries need no DLL beyond the system's, and nothing else is cross-built.
build_library "$CURL_SOURCE" "$WORK/curl" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DENABLE_THREADED_RESOLVER=ON -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_USE_LIBSSH2=OFF -DENABLE_UNIX_SOCKETS=OFF

# Their licences, which ship with anything that links them (scripts/package-windows.sh), and zlib's
# from its MinGW package.
mkdir -p "$PREFIX/licences"
cp "$PNG_SOURCE/LICENSE" "$PREFIX/licences/libpng.txt"
cat "$JPEG_SOURCE/LICENSE.md" "$JPEG_SOURCE/README.ijg" >"$PREFIX/licences/libjpeg-turbo.txt"
cp "$CURL_SOURCE/COPYING" "$PREFIX/licences/libcurl.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$PREFIX/licences/zlib.txt"

# What was built, as the source packages name themselves, beside the stamp.
built=$(cd "$WORK" && ls ./*.dsc | sed -e 's|^\./||' -e 's|\.dsc$||' | paste -s -d ' ')
echo "$built" >"$PREFIX/.sources"
echo "$recipe$versions" >"$STAMP"
rm -rf "$WORK"
echo "windows-libraries: built $built into $PREFIX"
