#!/usr/bin/env bash
# The player on a disk that fills up while it runs: its saves fail, and yet it
# ends cleanly. Each round starts the real player on a 1 MiB disk of its own
# (a tmpfs) against the devserver, reaches home, fills the disk, opens Live by
# keys (watching a channel is saved, and that save fails), then ends it: by
# SIGTERM (status 0 wanted, and the unsaved value said on the way out) and,
# in a second start, by SIGKILL (the next start must not be harmed by it).
#
#   full_disk_exit.sh BUILD_DIR [ROUNDS]
#
# Needs the superuser (to mount the tmpfs) and xdotool; exits 77 (skipped)
# without them. Prints one line per ending and fails on any crash.
set -uo pipefail
BUILD="$(cd "${1:?build folder}" && pwd)"
ROUNDS="${2:-1}"

if [ -z "${FULL_DISK_DISPLAY_READY:-}" ]; then
  command -v xdotool >/dev/null && command -v xvfb-run >/dev/null || { echo "skipped: xdotool or xvfb-run missing"; exit 77; }
  # A display of its own: keys typed here reach no other test's window.
  FULL_DISK_DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 1280x720x24" bash "$0" "$@"
fi

WORK="$(mktemp -d)"
DISK="$WORK/disk"
mkdir -p "$DISK"
if ! mount -t tmpfs -o size=1m,mode=0700 tmpfs "$DISK" 2>/dev/null; then
  rm -rf "$WORK"
  echo "skipped: a small disk cannot be mounted here (needs the superuser)"
  exit 77
fi
DEV_PID=""
PLAYER_PID=""
cleanup() {
  [ -n "$PLAYER_PID" ] && kill -9 "$PLAYER_PID" 2>/dev/null
  [ -n "$DEV_PID" ] && kill "$DEV_PID" 2>/dev/null
  wait 2>/dev/null
  umount -l "$DISK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BUILD/vantiro-devserver" --port 0 --demo --data "$WORK/devserver" --media "$BUILD/media" >"$WORK/devserver.out" 2>&1 &
DEV_PID=$!
PORT=""
for _ in $(seq 100); do
  PORT="$(sed -n 's/^LISTENING \([0-9]*\)$/\1/p' "$WORK/devserver.out")"
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "FAIL: the devserver did not start"; exit 1; }
printf 'IS_DEV=1\nDEV_BASE_URL=http://127.0.0.1:%s\nTMDB_KEY=x\n' "$PORT" >"$WORK/env"

failures=0
# Waits up to $2 seconds for the text $1 in the player's standard error.
wait_for() {
  for _ in $(seq $(($2 * 10))); do
    grep -q -- "$1" "$WORK/player.err" && return 0
    kill -0 "$PLAYER_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
start_player() {
  VANTIRO_DATA_DIR="$DISK/data" VANTIRO_ENV_FILE="$WORK/env" VANTIRO_LOG_LEVEL=INFO \
    "$BUILD/vantiro-player" >/dev/null 2>"$WORK/player.err" &
  PLAYER_PID=$!
}
# Home reached with room on the disk; then the disk is full and watching a
# channel has to be saved.
run_until_failed_save() {
  rm -f "$DISK/filler"
  start_player
  wait_for "HomeScreen" 60 || { echo "FAIL: home not reached"; sed 's/^/  | /' "$WORK/player.err" | grep -v ALSA | tail -20; return 1; }
  dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null
  xdotool mousemove 5 5 click 1
  sleep 0.5
  for _ in 1 2 3 4; do
    grep -q "persisting store" "$WORK/player.err" && break
    xdotool key Return
    sleep 3
  done
  wait_for "persisting store" 20 || { echo "FAIL: no save failed"; grep -v ALSA "$WORK/player.err" | tail -20 | sed 's/^/  | /'; return 1; }
}
# Ends the player with signal $1 and checks how it ended ($2: the status wanted).
end_player() {
  kill -"$1" "$PLAYER_PID"
  local waited=0
  while kill -0 "$PLAYER_PID" 2>/dev/null && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
  if kill -0 "$PLAYER_PID" 2>/dev/null; then
    echo "FAIL: SIG$1 did not end the player within 60 s"
    kill -9 "$PLAYER_PID"
    failures=$((failures + 1))
  fi
  wait "$PLAYER_PID"
  local status=$?
  PLAYER_PID=""
  echo "SIG$1: exit status $status (wanted $2)"
  if [ "$status" != "$2" ]; then
    failures=$((failures + 1))
    grep -v ALSA "$WORK/player.err" | tail -20 | sed 's/^/  | /'
  fi
}

for round in $(seq "$ROUNDS"); do
  echo "round $round"
  if run_until_failed_save; then
    end_player TERM 0
    grep -q "values not saved" "$WORK/player.err" || { echo "FAIL: the unsaved value was not reported on the way out"; failures=$((failures + 1)); }
  else
    failures=$((failures + 1))
  fi
  if run_until_failed_save; then
    end_player KILL 137
  else
    failures=$((failures + 1))
  fi
done
# What the killed program left does not stop the next start.
rm -f "$DISK/filler"
start_player
wait_for "HomeScreen" 60 || { echo "FAIL: home not reached after the kills"; failures=$((failures + 1)); }
end_player TERM 0
[ "$failures" -eq 0 ] && echo "PASS" || echo "FAIL: $failures"
[ "$failures" -eq 0 ]
