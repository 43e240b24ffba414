#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in services with demo
# content and opens the player on them. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
PORT="${VANTIRO_DEMO_PORT:-8765}"
DATA="${VANTIRO_DEMO_DATA:-$HOME/.local/share/vantiro-demo}"
mkdir -p "$DATA"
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
if [ -x "$BUILD_DIR/vantiro-devserver" ]; then
  "$BUILD_DIR/vantiro-devserver" --demo --port "$PORT" --media "$BUILD_DIR/media" \
    --data "$DATA/devserver" "${CATALOG[@]}" &
  pids+=($!)
  sleep 1
fi
cat > "$DATA/.env" <<ENV
IS_DEV=1
DEV_BASE_URL=http://127.0.0.1:$PORT
PRODUCT_BASE_URL=http://127.0.0.1:$PORT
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
