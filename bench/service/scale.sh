#!/usr/bin/env bash
# The device service at scale: DEVICES devices (each with two playlists)
# seeded into BACKEND (sqlite or postgresql; the seeding is timed with
# /usr/bin/time -v), then the player's device request (/authenticate, every
# request another device) at RATE requests a second from 64 kept-alive wrk
# connections. wrk has no fixed-rate mode: each connection waits about
# 64000/RATE ms after every answer (a wrk delay() in the script), so the rate
# reached is near RATE; the figure printed is what wrk counted
# (after 5 s of the same load to warm up, not counted).
# On postgresql the same load goes then to two instances behind HAProxy
# (service/deploy/haproxy.cfg). The PostgreSQL server is a cluster of its
# own in a temporary folder (as nobody when run as root). The load average
# is printed with each figure: the machine may be shared.
#
#     cmake --build build --target vantiro-service service-seed
#     bash bench/service/scale.sh sqlite 1000000 2000
#     bash bench/service/scale.sh postgresql 1000000 1000
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT="$PWD"
BUILD_DIR="${BUILD_DIR:-build}"
BACKEND="${1:-sqlite}"
DEVICES="${2:-1000000}"
RATE="${3:-1000}"
DURATION="${DURATION:-30s}"
CONNECTIONS=64
PGBIN="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)"
WORK="$(mktemp -d /tmp/vantiro-scale-XXXXXX)"
pids=()
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -d "$WORK/pg" ] && as_server "$PGBIN/pg_ctl" -D "$WORK/pg" stop -m fast >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
[ "$(id -u)" = 0 ] && chown nobody:nogroup "$WORK"

if [ "$BACKEND" = postgresql ]; then
  as_server "$PGBIN/initdb" -D "$WORK/pg" -U vantiro --auth=trust -E UTF8 --no-sync >/dev/null
  as_server "$PGBIN/pg_ctl" -D "$WORK/pg" -l "$WORK/pg.log" -w -t 60 \
    -o "-k $WORK -p 5432 -c listen_addresses='' -c shared_buffers=256MB -c max_connections=200 -c max_wal_size=4GB" \
    start >/dev/null
  "$PGBIN/psql" -q -h "$WORK" -U vantiro -d postgres -c "CREATE DATABASE bench" >/dev/null
  TARGET="postgresql://vantiro@/bench?host=$WORK&port=5432"
  SERVICE_ARGS=(--database "$TARGET")
else
  TARGET="$WORK/data"
  SERVICE_ARGS=(--data "$TARGET")
fi

echo "== seeding $DEVICES devices, 2 playlists each ($BACKEND)"
/usr/bin/time -v "$BUILD_DIR/bench/service-seed" "$TARGET" "$DEVICES" 2 "$WORK/auth.lua" \
  > "$WORK/seed.out" 2> "$WORK/seed.err"
grep -E "service-seed:|Elapsed|User time|System time|Maximum resident" "$WORK/seed.err"
if [ "$BACKEND" = postgresql ]; then
  # The server's share: CPU seconds of the postmaster, of its children that
  # ended (the seeder's backend) and of those still running.
  PM=$(head -1 "$WORK/pg/postmaster.pid")
  ticks=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$PM/stat")
  for c in $(pgrep -P "$PM"); do ticks=$((ticks + $(awk '{ print $14 + $15 }' "/proc/$c/stat"))); done
  echo "PostgreSQL server CPU: $(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }') s"
fi
[ "$BACKEND" = sqlite ] && echo "file $(du -h "$WORK/data/vantiro-service.sqlite" | cut -f1)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# A connection's cycle is its delay plus the answer's time: the delay is
# cut by the time of a typical answer (~2.5 ms here) to come near RATE.
awk -v d="$(awk -v c="$CONNECTIONS" -v r="$RATE" 'BEGIN { printf "%d", c * 1000 / r - 2.5 }')" \
  'END { print "function delay()\n  return " d "\nend" }' /dev/null >> "$WORK/auth.lua"

start_instance() { # name -> sets PORT
  "$BUILD_DIR/vantiro-service" "${SERVICE_ARGS[@]}" --port 0 --rate-device off --rate-register off \
    --trusted-proxy 127.0.0.1 > "$WORK/$1.out" 2> "$WORK/$1.err" &
  pids+=($!)
  for _ in $(seq 100); do grep -q LISTENING "$WORK/$1.out" && break; sleep 0.1; done
  PORT="$(awk '/LISTENING/ {print $2}' "$WORK/$1.out")"
  [ -n "$PORT" ] || { cat "$WORK/$1.err"; exit 1; }
}

load() { # base url, what
  # Warm up first: each instance's connections to the database, the pages of the file.
  wrk -t2 -c"$CONNECTIONS" -d5s -s "$WORK/auth.lua" "$1" > /dev/null
  echo "== /authenticate at $RATE req/s target, $CONNECTIONS connections, $DURATION: $2"
  wrk -t2 -c"$CONNECTIONS" -d"$DURATION" --latency -s "$WORK/auth.lua" "$1" | grep -vE "^ +(75|90)%"
  echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}

start_instance one
PORT_ONE=$PORT
load "http://127.0.0.1:$PORT_ONE" "one instance ($BACKEND)"

if [ "$BACKEND" = postgresql ]; then
  start_instance two
  PORT_TWO=$PORT
  FRONT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sed -e "s/127.0.0.1:8080/127.0.0.1:$FRONT/" -e "s/127.0.0.1:8766\$/127.0.0.1:$PORT_ONE/" \
      -e "s/127.0.0.1:8767\$/127.0.0.1:$PORT_TWO/" "$ROOT/service/deploy/haproxy.cfg" > "$WORK/haproxy.cfg"
  haproxy -db -f "$WORK/haproxy.cfg" > "$WORK/haproxy.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$FRONT/readyz" >/dev/null && break; sleep 0.1; done
  sleep 2 # both instances marked up
  load "http://127.0.0.1:$FRONT" "two instances behind HAProxy"
fi
