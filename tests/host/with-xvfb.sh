#!/usr/bin/env bash
# Runs a command on a private X server that lives exactly as long as the command.
# Usage: with-xvfb.sh COMMAND [ARGUMENT...]
set -euo pipefail

# shellcheck source=xvfb-lib.sh
source "$(dirname "$0")/xvfb-lib.sh"
trap stop_private_xvfb EXIT

start_private_xvfb
"$@"
