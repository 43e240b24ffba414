#!/usr/bin/env bash
# Runs test programs again and again to catch the ones that fail now and then:
# ROUNDS rounds of every program that matches PATTERN, JOBS programs at once,
# each run on a virtual display of its own (so window tests need not take
# turns). Prints one line per failed run and a count at the end; the output of
# every failed run is kept under OUT.
#   bash scripts/repeat-tests.sh [BUILD_DIR] [ROUNDS] [JOBS] [PATTERN]
# Example, with both cores busy beside it:
#   stress-ng --cpu 2 --timeout 2h &
#   bash scripts/repeat-tests.sh build 30 2 "^tst_" tests/player tests/views
set -uo pipefail
BUILD="${1:-build}"
ROUNDS="${2:-30}"
JOBS="${3:-2}"
PATTERN="${4:-^tst_}"
shift $(( $# < 4 ? $# : 4 ))
DIRS=("$@")
[ ${#DIRS[@]} -gt 0 ] || DIRS=(tests/player tests/views)
OUT="${OUT:-$BUILD/repeat-tests}"
rm -rf "$OUT" && mkdir -p "$OUT"

here="$(cd "$(dirname "$0")/.." && pwd)"
programs=()
for dir in "${DIRS[@]}"; do
  for src in "$here/$dir"/tst_*.cpp; do
    name="$(basename "$src" .cpp)"
    [[ "$name" =~ $PATTERN ]] || continue
    [ -x "$BUILD/tests/$name" ] && programs+=("$name")
  done
done
[ ${#programs[@]} -gt 0 ] || { echo "no test programs found under $BUILD/tests" >&2; exit 2; }
echo "${#programs[@]} programs x $ROUNDS rounds, $JOBS at a time: ${programs[*]}"

export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
# Each run takes a free slot and the display that goes with it (xvfb-run -a
# alone can give two runs started together the same display).
run_one() { # round program
  local log="$OUT/$2.$1.log" slot=0
  while :; do
    if mkdir "$OUT/slot.$slot" 2>/dev/null; then
      [ -e "/tmp/.X$((140 + slot))-lock" ] || break # a display left by someone else
      rmdir "$OUT/slot.$slot"
    fi
    slot=$(( (slot + 1) % 64 ))
  done
  # Through ctest, so each program runs as the suite runs it (its wrapper,
  # environment and folder).
  if xvfb-run -n $((140 + slot)) -s "-screen 0 1920x1080x24" \
       ctest --test-dir "$BUILD" -R "^$2\$" --output-on-failure > "$log" 2>&1; then
    rm -f "$log"
    echo "$1 $2 passed" >> "$OUT/runs.txt"
  else
    echo "FAILED round $1: $2 ($log)"
    echo "$1 $2 FAILED" >> "$OUT/runs.txt"
  fi
  rmdir "$OUT/slot.$slot"
}
export -f run_one
export BUILD OUT

start=$(date +%s)
for round in $(seq 1 "$ROUNDS"); do
  for p in "${programs[@]}"; do echo "$round $p"; done
done | xargs -P "$JOBS" -L 1 bash -c 'run_one "$0" "$1"'
failed=$(grep -c FAILED "$OUT/runs.txt")
echo "runs: $(wc -l < "$OUT/runs.txt"), failed: $failed, minutes: $(( ($(date +%s) - start) / 60 ))"
[ "$failed" -eq 0 ]
