#!/usr/bin/env bash
# Load on the device service: DEVICES registered devices with PLAYLISTS (3)
# playlists each (the seeding time is printed),
# /authenticate under wrk (CONNECTIONS kept-alive connections, 64 unless set,
# each sending its next request as soon as the answer is in; the script cycles
# through every device; all from one address, so the per-address rate limits
# are off for the run), then the
# web site's playlist page of a signed-in device. Loopback only, each run
# bounded in time.
#
#     cmake --build build --target vantiro-service service-seed
#     bash bench/service/run.sh [DEVICES]
#     PLAYLISTS=2 bash bench/service/run.sh 1000000
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${BUILD_DIR:-build}"
DEVICES="${1:-10000}"
DURATION="${DURATION:-20s}"
CONNECTIONS="${CONNECTIONS:-64}"
PLAYLISTS="${PLAYLISTS:-3}"
WORK="$(mktemp -d)"
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$WORK"' EXIT

read -r MAC KEY < <("$BUILD_DIR/bench/service-seed" "$WORK/data" "$DEVICES" "$PLAYLISTS" "$WORK/auth.lua")
echo "seeded $DEVICES devices; database $(du -h "$WORK/data/vantiro-service.sqlite" | cut -f1)"

"$BUILD_DIR/vantiro-service" --data "$WORK/data" --port 0 --rate-device off --rate-register off \
  > "$WORK/out" 2> "$WORK/err" &
pid=$!
for _ in $(seq 100); do grep -q LISTENING "$WORK/out" && break; sleep 0.1; done
BASE="http://127.0.0.1:$(awk '/LISTENING/ {print $2}' "$WORK/out")"

echo "== /authenticate, $DEVICES devices"
wrk -t2 -c"$CONNECTIONS" -d"$DURATION" --latency -s "$WORK/auth.lua" "$BASE"

# Sign in as the first device, then load its playlist page.
TOKEN=$(curl -s -c "$WORK/jar" "$BASE/" | sed -n 's/.*name="csrf" value="\([0-9a-f]*\)".*/\1/p' | head -1)
curl -s -b "$WORK/jar" -c "$WORK/jar" -o /dev/null --data-urlencode "csrf=$TOKEN" \
  --data-urlencode "mac=$MAC" --data-urlencode "key=$KEY" "$BASE/login"
SESSION=$(awk '$6 == "vantiro_session" {print $7}' "$WORK/jar")
echo "== / (the playlist page of a signed-in device)"
wrk -t2 -c4 -d"$DURATION" --latency -H "Cookie: vantiro_session=$SESSION" "$BASE/"
