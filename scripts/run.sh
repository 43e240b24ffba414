#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in services with demo
# content and opens the player on them. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
PORT="${VANTIRO_DEMO_PORT:-8765}"          # provider, movie database and media stand-ins
SERVICE_PORT="${VANTIRO_SERVICE_PORT:-8766}" # the device service and its playlist web site
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
# The demo catalogue: the small fixed one, "big" (100 000 movies, 20 000 series,
# 30 000 channels) or a number N (N channels, N movies, N/5 series).
CATALOG=()
case "${VANTIRO_DEMO_SIZE:-}" in
  "") ;;
  big) CATALOG=(--catalog generated --movies 100000 --series 20000 --channels 30000) ;;
  *[!0-9]*) echo "VANTIRO_DEMO_SIZE is \"big\" or a number" >&2; exit 2 ;;
  *) CATALOG=(--catalog generated --size "$VANTIRO_DEMO_SIZE") ;;
esac
# One data folder per demo catalogue: the player caches a playlist's catalogue
# under its address, which is the same for every size, so a shared folder would
# keep showing the catalogue of the previous run.
DATA="${VANTIRO_DEMO_DATA:-$HOME/.local/share/vantiro-demo}/${VANTIRO_DEMO_SIZE:-small}"
mkdir -p "$DATA"
# Waits until process $2 listens on 127.0.0.1:$1 (at most 30 s); fails when it
# ended (a port taken by another program, a data folder it cannot use).
wait_port() {
  for _ in $(seq 300); do
    kill -0 "$2" 2>/dev/null || { echo "$3 did not start (port $1)" >&2; return 1; }
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$3 does not answer on port $1" >&2
  return 1
}
if [ -x "$BUILD_DIR/vantiro-devserver" ]; then
  "$BUILD_DIR/vantiro-devserver" --port "$PORT" --media "$BUILD_DIR/media" --data "$DATA/devserver" \
    "${CATALOG[@]}" &
  pids+=($!)
  wait_port "$PORT" $! vantiro-devserver
fi
# A device seen for the first time gets the stand-in panel's demo account and
# its plain M3U list.
"$BUILD_DIR/vantiro-service" --port "$SERVICE_PORT" --data "$DATA/service" \
  --starter-playlist "xc,Demo Xtream,http://127.0.0.1:$PORT/get.php?username=demo&password=demo&type=m3u_plus&output=ts" \
  --starter-playlist "general,Demo M3U,http://127.0.0.1:$PORT/lists/demo.m3u" &
pids+=($!)
wait_port "$SERVICE_PORT" $! vantiro-service
echo "Playlist web site: http://127.0.0.1:$SERVICE_PORT/"
cat > "$DATA/.env" <<ENV
IS_DEV=1
DEV_BASE_URL=http://127.0.0.1:$SERVICE_PORT
PRODUCT_BASE_URL=http://127.0.0.1:$SERVICE_PORT
WEB_SITE_URL=http://127.0.0.1:$SERVICE_PORT
TMDB_KEY=demo-tmdb-key
ENV
export VANTIRO_ENV_FILE="$DATA/.env"
export VANTIRO_DATA_DIR="$DATA/player"
# The cast lookups and their pictures come from the local movie-database stand-in.
export VANTIRO_TMDB_API_HOST="http://127.0.0.1:$PORT/3"
export VANTIRO_TMDB_IMAGE_HOST="http://127.0.0.1:$PORT"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "$BUILD_DIR/vantiro-player" "$@"
else
  "$BUILD_DIR/vantiro-player" "$@"
fi
