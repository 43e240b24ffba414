#!/usr/bin/env bash
# Resident memory of the player at the home screen with its catalogue loaded:
# the devserver's small demo catalogue against a generated big one (100 000
# movies, 20 000 series, 30 000 channels by default). Prints the catalogue's
# JSON size (the six provider lists), VmRSS of both runs, the difference and
# the difference as a multiple of the JSON size.
#   bash bench/home_memory.sh [BUILD_DIR]
set -euo pipefail
BUILD="${1:-build}"
MOVIES="${MOVIES:-100000}" SERIES="${SERIES:-20000}" CHANNELS="${CHANNELS:-30000}"
WORK="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

Xvfb :97 -screen 0 1280x720x24 >/dev/null 2>&1 &
pids+=($!)

# run NAME DEVSERVER-OPTIONS...: prints "rss_kb json_bytes"
run() {
  local name="$1"; shift
  local dir="$WORK/$name"
  mkdir -p "$dir"
  "$BUILD/vantiro-devserver" --demo --port 0 --media "$BUILD/media" --data "$dir/dev" "$@" \
    > "$dir/dev.out" 2>/dev/null &
  local dev=$!
  pids+=($dev)
  for _ in $(seq 1 600); do grep -q LISTENING "$dir/dev.out" 2>/dev/null && break; sleep 0.1; done
  local port; port="$(awk '/LISTENING/ {print $2}' "$dir/dev.out")"
  local api="http://127.0.0.1:$port/player_api.php?username=demo&password=demo&action="
  local json=0 action
  for action in get_live_categories get_vod_categories get_series_categories \
                get_live_streams get_vod_streams get_series; do
    json=$((json + $(curl -s "$api$action" | wc -c)))
  done
  printf 'IS_DEV=1\nDEV_BASE_URL=http://127.0.0.1:%s\nPRODUCT_BASE_URL=http://127.0.0.1:%s\nTMDB_KEY=demo-tmdb-key\n' \
    "$port" "$port" > "$dir/.env"
  DISPLAY=:97 VANTIRO_ENV_FILE="$dir/.env" VANTIRO_DATA_DIR="$dir/player" \
    "$BUILD/vantiro-player" --log-level INFO > "$dir/player.log" 2>&1 &
  local player=$!
  pids+=($player)
  # Home replaces the splash once the catalogue is in; then let it settle.
  for _ in $(seq 1 1200); do
    grep -q "ContentProcessStatus.LOADED" "$dir/player.log" 2>/dev/null && break
    sleep 0.1
  done
  sleep 8
  local rss; rss="$(awk '/VmRSS/ {print $2}' /proc/$player/status)"
  kill "$player" "$dev" 2>/dev/null || true
  wait "$player" "$dev" 2>/dev/null || true
  echo "$rss $json"
}

read -r small_rss small_json < <(run small)
read -r big_rss big_json < <(run big --catalog generated --movies "$MOVIES" --series "$SERIES" --channels "$CHANNELS")
added=$(( (big_rss - small_rss) * 1024 ))
echo "catalogue JSON: small $small_json bytes, big $big_json bytes"
echo "VmRSS at home: small $((small_rss / 1024)) MB, big $((big_rss / 1024)) MB"
awk -v a="$added" -v j="$big_json" -v s="$small_json" \
  'BEGIN { printf "added: %.1f MB = %.2f x the big catalogue JSON (%.1f MB)\n", a / 1048576, a / (j - s), (j - s) / 1048576 }'
