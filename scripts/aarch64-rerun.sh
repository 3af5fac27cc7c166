#!/bin/sh
# The argv[0] of every program that aarch64-run.sh starts, with the program's own path in the
# environment: a program that starts itself again (a death test's fresh process, the lifecycle
# test's child) comes back here, and so under qemu again.
set -eu

if [ -z "${TOLVIN_EMULATED_PROGRAM:-}" ]; then
    echo "aarch64-rerun.sh: only a program started by aarch64-run.sh runs itself through here" >&2
    exit 2
fi
exec "$(dirname "$0")/aarch64-run.sh" "$TOLVIN_EMULATED_PROGRAM" "$@"
