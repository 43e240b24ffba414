#!/usr/bin/env bash
# Whole-process CPU time of m3u-stats and xmltv-stats against two npm parsers
# on the same files, run side by side (alternating), medians of RUNS runs:
#
#   - an M3U list of ENTRIES (200 000) entries made of real lists (the corpus
#     files one after the other, again and again, cut after the last entry);
#     iptv-playlist-parser 0.15.2 on Node reads the same file;
#   - the same kind of list with BIG_ENTRIES (1 000 000) entries: m3u-stats
#     alone, its CPU time and its peak resident set against the text's size;
#   - the generated XMLTV guide (bench_content --write-xmltv: 3 000 channels,
#     three days, every programme with title, sub-title, description, category
#     and episode number); @iptv/xmltv 1.0.1 on Node reads the same file.
#
# The npm packages are installed into a temporary folder for the run and
# removed with it. CPU = user + system of the whole process (/usr/bin/time).
#
#   bash bench/against_npm.sh [BUILD_DIR]
#   CORPUS=path/to/m3u/folder RUNS=5 ENTRIES=200000 BIG_ENTRIES=1000000
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$(cd "${1:-$HERE/../build}" && pwd)"
CORPUS="${CORPUS:-$HERE/../../shared/corpus/m3u}"
RUNS="${RUNS:-5}" ENTRIES="${ENTRIES:-200000}" BIG_ENTRIES="${BIG_ENTRIES:-1000000}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

for tool in m3u-stats xmltv-stats bench_content; do
  [ -x "$BUILD/bench/$tool" ] || { echo "missing $BUILD/bench/$tool (cmake --build $BUILD --target $tool)" >&2; exit 2; }
done

(cd "$WORK" && npm init -y >/dev/null && npm install --silent --no-audit --no-fund \
  iptv-playlist-parser@0.15.2 @iptv/xmltv@1.0.1 >/dev/null)
cat > "$WORK/m3u.cjs" <<'EOF'
const fs = require('fs');
const parser = require('iptv-playlist-parser');
const result = parser.parse(fs.readFileSync(process.argv[2], 'utf8'));
console.log(`${result.items.length} entries`);
EOF
cat > "$WORK/xmltv.mjs" <<'EOF'
import fs from 'fs';
import { parseXmltv } from '@iptv/xmltv';
const guide = parseXmltv(fs.readFileSync(process.argv[2], 'utf8'));
console.log(`${guide.channels.length} channels, ${guide.programmes.length} programmes`);
EOF

# real_list COUNT FILE: the corpus lists, header lines dropped, repeated until
# COUNT entries, cut before entry COUNT + 1.
real_list() {
  local count="$1" out="$2"
  shopt -s nullglob
  local files=("$CORPUS"/*/*.m3u)
  [ "${#files[@]}" -gt 0 ] || { echo "no M3U files under $CORPUS" >&2; exit 2; }
  {
    echo '#EXTM3U'
    while :; do cat "${files[@]}"; echo; done | grep -av '^#EXTM3U' \
      | awk -v n="$count" '/^#EXTINF/ { if (++seen > n) exit } { print }' || true
  } > "$out"
}

# measure LABEL COMMAND...: appends "label cpu_s peak_kb" of one whole run.
measure() {
  local label="$1"; shift
  /usr/bin/time -f '%U %S %M' -o "$WORK/time" "$@" > "$WORK/out" 2>&1
  read -r user sys peak < "$WORK/time"
  echo "$label $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') $peak" >> "$WORK/runs"
  [ -s "$WORK/out.$label" ] || head -n 3 "$WORK/out" > "$WORK/out.$label"
}

median() { # LABEL COLUMN
  awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$WORK/runs" | sort -g \
    | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

real_list "$ENTRIES" "$WORK/list.m3u"
real_list "$BIG_ENTRIES" "$WORK/big.m3u"
"$BUILD/bench/bench_content" --write-xmltv "$WORK/guide.xml" >/dev/null

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for _ in $(seq 1 "$RUNS"); do
  measure m3u "$BUILD/bench/m3u-stats" "$WORK/list.m3u"
  measure m3u-npm node "$WORK/m3u.cjs" "$WORK/list.m3u"
  measure m3u-big "$BUILD/bench/m3u-stats" "$WORK/big.m3u"
  measure xmltv "$BUILD/bench/xmltv-stats" --once "$WORK/guide.xml"
  measure xmltv-npm node "$WORK/xmltv.mjs" "$WORK/guide.xml"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }
for label in m3u m3u-npm m3u-big xmltv xmltv-npm; do
  printf '%-10s CPU median %6.3f s  peak RSS median %7.1f MB  | %s\n' "$label" \
    "$(median "$label" 2)" "$(awk -v k="$(median "$label" 3)" 'BEGIN { print k / 1024 }')" \
    "$(head -n 1 "$WORK/out.$label" | sed "s|$WORK/||")"
done
awk -v a="$(median m3u 2)" -v b="$(median m3u-npm 2)" -v sz="$(mb "$WORK/list.m3u")" \
  'BEGIN { printf "M3U %d entries (%s MB): npm / m3u-stats CPU = %.1f x\n", '"$ENTRIES"', sz, b / a }'
awk -v c="$(median m3u-big 2)" -v k="$(median m3u-big 3)" -v b="$(stat -c %s "$WORK/big.m3u")" \
  'BEGIN { printf "M3U %d entries (%.1f MB): %.3f s CPU, peak RSS %.2f x the text\n", '"$BIG_ENTRIES"', b / 1048576, c, k * 1024 / b }'
awk -v a="$(median xmltv 2)" -v b="$(median xmltv-npm 2)" -v sz="$(mb "$WORK/guide.xml")" \
  'BEGIN { printf "XMLTV guide (%s MB): npm / xmltv-stats CPU = %.1f x\n", sz, b / a }'
