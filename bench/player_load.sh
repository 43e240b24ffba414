#!/usr/bin/env bash
# The player's catalogue loads as a user meets them, read from the player's
# own log: every load logs "catalogue loaded: ... in W ms, C ms CPU in all
# threads (per thread)", from the request to the published state.
#
#   1. the devserver's small demo catalogue, first start: peak resident set
#      (VmHWM) at the home screen;
#   2. a generated big catalogue (100 000 movies, 20 000 series, 30 000
#      channels by default), first start (every list downloaded and stored):
#      its load and the peak resident set, above the small one's, as a
#      multiple of the six lists' JSON size;
#   3. the same playlist started again RUNS times: loads from the cache;
#   4. the big catalogue's M3U list (/lists/demo.m3u), first start and RUNS
#      cached starts, against `m3u-stats` (whole process CPU, /usr/bin/time)
#      on the same file.
#
#   bash bench/player_load.sh [BUILD_DIR]
#   MOVIES=100000 SERIES=20000 CHANNELS=30000 RUNS=5
set -euo pipefail
BUILD="${1:-build}"
MOVIES="${MOVIES:-100000}" SERIES="${SERIES:-20000}" CHANNELS="${CHANNELS:-30000}" RUNS="${RUNS:-5}"
WORK="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$WORK"; }
trap cleanup EXIT

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 1280x720x24 >/dev/null 2>&1 &
pids+=($!)

# start_devserver NAME OPTIONS...: sets PORT.
start_devserver() {
  local dir="$WORK/$1"; shift
  mkdir -p "$dir"
  "$BUILD/vantiro-devserver" --demo --port 0 --media "$BUILD/media" --data "$dir/dev" "$@" \
    > "$dir/dev.out" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 1 1200); do grep -q LISTENING "$dir/dev.out" 2>/dev/null && break; sleep 0.1; done
  PORT="$(awk '/LISTENING/ {print $2}' "$dir/dev.out")"
  printf 'IS_DEV=1\nDEV_BASE_URL=http://127.0.0.1:%s\nPRODUCT_BASE_URL=http://127.0.0.1:%s\nTMDB_KEY=demo-tmdb-key\n' \
    "$PORT" "$PORT" > "$dir/.env"
}

# json_size: the six provider lists' size in bytes.
json_size() {
  local api="http://127.0.0.1:$PORT/player_api.php?username=demo&password=demo&action=" json=0 action
  for action in get_live_categories get_vod_categories get_series_categories \
                get_live_streams get_vod_streams get_series; do
    json=$((json + $(curl -s "$api$action" | wc -c)))
  done
  echo "$json"
}

# player NAME: one start of the player on NAME's devserver and data folder,
# until its catalogue is loaded; prints "VmHWM_kB | the load's log line".
player() {
  local dir="$WORK/$1" log
  log="$dir/player-$((++STARTS)).log"
  DISPLAY="$display" VANTIRO_ENV_FILE="$dir/.env" VANTIRO_DATA_DIR="$dir/player" \
    "$BUILD/vantiro-player" --log-level INFO > "$log" 2>&1 &
  local pid=$!
  pids+=($pid)
  for _ in $(seq 1 1800); do
    grep -q "catalogue loaded:" "$log" 2>/dev/null && break
    sleep 0.1
  done
  sleep "${SETTLE:-3}"
  local hwm; hwm="$(awk '/VmHWM/ {print $2}' /proc/$pid/status)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$hwm | $(grep -m1 -o 'catalogue loaded:.*' "$log" || echo 'no load logged')"
}
STARTS=0

cpu_of() { sed -n 's/.* \([0-9]*\) ms CPU in all threads.*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The player opens the playlist its settings store names last.
choose_m3u() {
  local dir="$WORK/$1" core id
  core="$(ls "$dir"/player/hive-vantiro-box.sqlite 2>/dev/null || find "$dir/player" -name 'hive-vantiro-box.sqlite' | head -n 1)"
  id="$(sqlite3 "$dir/dev/devserver.sqlite" "SELECT id FROM playlists WHERE url LIKE '%/lists/demo.m3u'" | head -n 1)"
  sqlite3 "$core" "UPDATE kv SET value = '$id' WHERE key = 'recent-playlist-id'"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
start_devserver small
small_json="$(json_size)"
small="$(player small)"
echo "small catalogue, first start: VmHWM ${small%% |*} kB | ${small#*| }"

start_devserver big --catalog generated --movies "$MOVIES" --series "$SERIES" --channels "$CHANNELS"
big_json="$(json_size)"
first="$(player big)"
echo "big catalogue, first start: VmHWM ${first%% |*} kB | ${first#*| }"
awk -v b="${first%% |*}" -v s="${small%% |*}" -v j="$big_json" -v sj="$small_json" 'BEGIN {
  printf "first start peak above the small catalogue: %.1f MB = %.2f x the catalogue JSON (%.1f MB)\n",
         (b - s) / 1024, (b - s) * 1024 / (j - sj), (j - sj) / 1048576 }'
: > "$WORK/cached"
for _ in $(seq 1 "$RUNS"); do
  line="$(player big)"
  echo "big catalogue, cached start: ${line#*| }"
  echo "${line#*| }" | cpu_of >> "$WORK/cached"
done
echo "big catalogue, cached start: median $(median < "$WORK/cached") ms CPU in all threads"

curl -s "http://127.0.0.1:$PORT/lists/demo.m3u" > "$WORK/demo.m3u"
choose_m3u big
line="$(player big)"
echo "big M3U list, first start: ${line#*| }"
: > "$WORK/m3u"
: > "$WORK/stats"
for _ in $(seq 1 "$RUNS"); do
  line="$(player big)"
  echo "big M3U list, cached start: ${line#*| }"
  echo "${line#*| }" | cpu_of >> "$WORK/m3u"
  /usr/bin/time -f '%U %S' -o "$WORK/time" "$BUILD/bench/m3u-stats" "$WORK/demo.m3u" > /dev/null
  awk '{ printf "%d\n", ($1 + $2) * 1000 }' "$WORK/time" >> "$WORK/stats"
done
m3u_cpu="$(median < "$WORK/m3u")" stats_cpu="$(median < "$WORK/stats")"
awk -v p="$m3u_cpu" -v s="$stats_cpu" -v b="$(stat -c %s "$WORK/demo.m3u")" 'BEGIN {
  printf "big M3U list (%.1f MB): player cached load %d ms CPU, m3u-stats %d ms CPU (whole process): %.2f x\n",
         b / 1048576, p, s, p / s }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
