#!/usr/bin/env bash
# The player on a data folder whose disk is full: rounds of start, wait until
# a save has failed (or the player has said it cannot use the folder), then
# SIGTERM or SIGKILL in turn. Prints every round's exit status and fails when
# any SIGTERM round does not end with status 0 (1 for the window that says the
# folder cannot be used), or when any run ends by a signal it was not sent.
# Needs the superuser (it mounts a 1 MiB tmpfs).
#   sudo bash bench/full_disk_probe.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
BUILD="$(realpath "${1:-build}")"
ROUNDS="${2:-10}"
WORK="$(mktemp -d)"
DISK="$WORK/disk"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  umount -l "$DISK" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$DISK"
mount -t tmpfs -o size=1m,mode=0700 tmpfs "$DISK"
Xvfb :96 -screen 0 1280x720x24 >/dev/null 2>&1 &
pids+=($!)
"$BUILD/vantiro-devserver" --demo --port 0 --media "$BUILD/media" --data "$WORK/dev" > "$WORK/dev.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 600); do grep -q LISTENING "$WORK/dev.out" 2>/dev/null && break; sleep 0.1; done
port="$(awk '/LISTENING/ {print $2}' "$WORK/dev.out")"
printf 'IS_DEV=1\nDEV_BASE_URL=http://127.0.0.1:%s\nTMDB_KEY=demo-tmdb-key\n' "$port" > "$WORK/.env"

# Room for the settings store, not for what the device brings.
dd if=/dev/zero of="$DISK/filler" bs=4k count=$(( (1024 - 160) / 4 )) status=none 2>/dev/null || true

bad=0
for round in $(seq 1 "$ROUNDS"); do
  sig=TERM; (( round % 2 == 0 )) && sig=KILL
  log="$WORK/player-$round.log"
  DISPLAY=:96 VANTIRO_ENV_FILE="$WORK/.env" VANTIRO_DATA_DIR="$DISK/data" VANTIRO_LOG_LEVEL=WARNING \
    "$BUILD/vantiro-player" > "$log" 2>&1 &
  player=$!
  for _ in $(seq 1 600); do
    grep -qE "persisting store|cannot use its data folder" "$log" && break
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
  done
  kill -"$sig" "$player" 2>/dev/null || true
  status=0
  wait "$player" || status=$?
  what="ok"
  if [[ $sig == TERM ]]; then
    if grep -q "cannot use its data folder" "$log"; then [[ $status == 1 ]] || what="BAD"
    else [[ $status == 0 ]] || what="BAD"; fi
  else
    [[ $status == 137 ]] || what="BAD"
  fi
  [[ $what == ok ]] || bad=$((bad + 1))
  printf 'round %2d  SIG%-4s  exit status %3d  %s%s\n' "$round" "$sig" "$status" "$what" \
    "$(grep -q 'cannot use its data folder' "$log" && echo ' (the folder cannot be used)')"
done
echo "rounds: $ROUNDS, bad: $bad"
(( bad == 0 ))
