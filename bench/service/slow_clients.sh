#!/usr/bin/env bash
# The device service under slow and idle connections: 256 connections that
# send a header line every 2 s and 64 that send nothing (each reconnecting when
# dropped, from 16 local addresses), while an ordinary client asks for / every
# 0.5 s for SECONDS (40). Prints how many ordinary requests were answered and
# their p50/p99.
#
#     cmake --build build --target vantiro-service
#     bash bench/service/slow_clients.sh [SLOW] [IDLE]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${BUILD_DIR:-build}"
WORK="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$WORK"' EXIT
# Each parked connection is a thread of the probe and a file of the service.
ulimit -n 4096 2>/dev/null || true

"$BUILD_DIR/vantiro-service" --data "$WORK/data" --port 0 > "$WORK/out" 2> "$WORK/err" &
pid=$!
for _ in $(seq 100); do grep -q LISTENING "$WORK/out" && break; sleep 0.1; done
BASE="http://127.0.0.1:$(awk '/LISTENING/ {print $2}' "$WORK/out")"
python3 bench/service/slow_clients.py "$BASE" --slow "${1:-256}" --idle "${2:-64}" --seconds "${SECONDS_TOTAL:-40}"
