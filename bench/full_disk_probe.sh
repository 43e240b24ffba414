#!/usr/bin/env bash
# Many rounds of the full-disk ending (see tests/views/full_disk_exit.sh): the
# player's saves fail on a full disk, then SIGTERM must give status 0 and
# SIGKILL must leave nothing that harms the next start. Needs the superuser.
#   sudo bash bench/full_disk_probe.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tests/views/full_disk_exit.sh "${1:-build}" "${2:-10}"
