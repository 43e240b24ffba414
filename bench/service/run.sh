#!/usr/bin/env bash
# Load on the device service: DEVICES registered devices with 3 playlists each,
# /authenticate under wrk (as fast as it goes, then paced at RATE requests a
# second for the latencies), then the web site's playlist page of a signed-in
# device. Loopback only, each run bounded in time.
#
#     cmake --build build --target vantiro-service service-seed
#     bash bench/service/run.sh [DEVICES]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${BUILD_DIR:-build}"
DEVICES="${1:-10000}"
DURATION="${DURATION:-20s}"
RATE="${RATE:-2000}"
CONNECTIONS=16
WORK="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$WORK"' EXIT

read -r MAC KEY < <("$BUILD_DIR/bench/service-seed" "$WORK/data" "$DEVICES" 3 "$WORK/auth.lua")
echo "seeded $DEVICES devices; database $(du -h "$WORK/data/vantiro-service.sqlite" | cut -f1)"

"$BUILD_DIR/vantiro-service" --data "$WORK/data" --port 0 > "$WORK/out" 2> "$WORK/err" &
pid=$!
for _ in $(seq 100); do grep -q LISTENING "$WORK/out" && break; sleep 0.1; done
BASE="http://127.0.0.1:$(awk '/LISTENING/ {print $2}' "$WORK/out")"

echo "== /authenticate, $DEVICES devices, as fast as it goes"
wrk -t2 -c"$CONNECTIONS" -d"$DURATION" --latency -s "$WORK/auth.lua" "$BASE"
# Each connection waits between its requests so that all of them together
# send a little over RATE a second (the wait is whole milliseconds and each
# answer's own time adds to it): the latencies of a service under that load,
# without the queue that a load tool running flat out builds in front of it.
{ cat "$WORK/auth.lua"; echo "delay = function() return $((CONNECTIONS * 1000 / RATE - 1)) end"; } > "$WORK/paced.lua"
echo "== /authenticate, $DEVICES devices, paced at $RATE requests a second"
wrk -t2 -c"$CONNECTIONS" -d"$DURATION" --latency -s "$WORK/paced.lua" "$BASE"

# Sign in as the first device, then load its playlist page.
TOKEN=$(curl -s -c "$WORK/jar" "$BASE/" | sed -n 's/.*name="csrf" value="\([0-9a-f]*\)".*/\1/p' | head -1)
curl -s -b "$WORK/jar" -c "$WORK/jar" -o /dev/null --data-urlencode "csrf=$TOKEN" \
  --data-urlencode "mac=$MAC" --data-urlencode "key=$KEY" "$BASE/login"
SESSION=$(awk '$6 == "vantiro_session" {print $7}' "$WORK/jar")
echo "== / (the playlist page of a signed-in device)"
wrk -t2 -c4 -d"$DURATION" --latency -H "Cookie: vantiro_session=$SESSION" "$BASE/"
