#!/bin/sh
# Runs an aarch64 Linux program under qemu-user: the cross trees' emulator for CTest and CMake's
# build steps, and what the scripts start aarch64 programs with.
# Usage: aarch64-run.sh PROGRAM [ARGUMENT...]
#
# The program runs against the machine's multiarch :arm64 libraries only, its dynamic loader
# included. With qemu's -L /usr/aarch64-linux-gnu the loader came from the cross toolchain's glibc
# while libc.so.6 came from the multiarch glibc of another Debian revision; the two disagree on the
# layout of the loader's private data, and libc's walks of its lists of thread stacks (in
# pthread_create, and in the child of a fork) then never end.
#
# The program sees aarch64-rerun.sh as its argv[0], and its own path in the environment, so a program
# that starts itself again (a death test's fresh process, the lifecycle test's child) comes back
# through qemu: a container has no binfmt_misc registration that would let the kernel start an
# aarch64 binary by itself.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ] || [ ! -f "$1" ] || [ ! -x "$1" ]; then
    echo "usage: aarch64-run.sh PROGRAM [ARGUMENT...]  (PROGRAM: an aarch64 executable)" >&2
    exit 2
fi
TOLVIN_EMULATED_PROGRAM=$1
shift
export TOLVIN_EMULATED_PROGRAM
# qemu reads QEMU_LD_PREFIX as -L: set, it would bring back the mixed loader and libc.
unset QEMU_LD_PREFIX
# A program that goes by the name it was started under (jack_connect and jack_disconnect are one
# program) and never starts itself again can be given that name instead.
if [ -n "${TOLVIN_EMULATED_ARGV0:-}" ]; then
    exec qemu-aarch64 -0 "$TOLVIN_EMULATED_ARGV0" "$TOLVIN_EMULATED_PROGRAM" "$@"
fi
exec qemu-aarch64 -0 "$here/aarch64-rerun.sh" "$TOLVIN_EMULATED_PROGRAM" "$@"
