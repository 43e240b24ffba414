#!/usr/bin/env bash
# Generates the demo and test media served by vantiro-devserver into OUTDIR:
#   movie.mkv        40 s, 640x360, audio eng + fre, subtitles eng, eng (SDH), fre
#   movie.mp4        the same streams in MP4 (mov_text subtitles)
#   episodes/ep1..4.mp4   12 s each
#   live.ts, live.duration  20 s MPEG-TS, looped by the server as a live channel
#   hls/index.m3u8 + hls/seg_*.ts   the same programme cut into 2 s segments
#   images/poster1..8.jpg, logo1..6.png, person1..6.jpg
# Does nothing when OUTDIR is already complete; a half-made folder is finished.
set -euo pipefail
OUT="${1:?usage: gen-media.sh OUTDIR}"
STAMP="$OUT/.complete-v1"
[ -f "$STAMP" ] && exit 0
command -v ffmpeg >/dev/null || { echo "gen-media.sh: ffmpeg is not installed" >&2; exit 1; }
mkdir -p "$OUT/episodes" "$OUT/hls" "$OUT/images"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
FF=(ffmpeg -hide_banner -loglevel error -nostdin -y)
X264=(-c:v libx264 -preset ultrafast -crf 30 -pix_fmt yuv420p -g 50 -keyint_min 50 -sc_threshold 0 -r 25)

# Writes a subtitle file: $1 file, $2 label, $3 count of 4-second cues.
srt() {
  local f="$1" label="$2" n="$3" i s e
  : > "$f"
  for ((i = 0; i < n; i++)); do
    s=$((i * 4)); e=$((i * 4 + 3))
    printf '%d\n00:00:%02d,000 --> 00:00:%02d,500\n%s %d\n\n' $((i + 1)) "$s" "$e" "$label" $((i + 1)) >> "$f"
  done
}

if [ ! -f "$OUT/movie.mkv" ] || [ ! -f "$OUT/movie.mp4" ]; then
  srt "$TMP/en.srt" "English line" 10
  srt "$TMP/sdh.srt" "[tone] English SDH line" 10
  srt "$TMP/fr.srt" "Réplique française" 10
  "${FF[@]}" -f lavfi -i "testsrc2=size=640x360:rate=25:duration=40" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=40" \
    -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=40" \
    -i "$TMP/en.srt" -i "$TMP/sdh.srt" -i "$TMP/fr.srt" \
    -map 0:v -map 1:a -map 2:a -map 3 -map 4 -map 5 \
    "${X264[@]}" -c:a aac -b:a 96k -c:s srt \
    -metadata:s:a:0 language=eng -metadata:s:a:0 title="English" \
    -metadata:s:a:1 language=fre -metadata:s:a:1 title="Français" \
    -metadata:s:s:0 language=eng -metadata:s:s:0 title="English" \
    -metadata:s:s:1 language=eng -metadata:s:s:1 title="English SDH" \
    -metadata:s:s:2 language=fre -metadata:s:s:2 title="Français" \
    -disposition:s:0 default -metadata title="Big Buck Test" \
    "$TMP/movie.mkv"
  "${FF[@]}" -i "$TMP/movie.mkv" -map 0 -c:v copy -c:a copy -c:s mov_text -movflags +faststart "$TMP/movie.mp4"
  mv "$TMP/movie.mp4" "$OUT/movie.mp4"
  mv "$TMP/movie.mkv" "$OUT/movie.mkv"
fi

patterns=("smptebars" "testsrc" "rgbtestsrc" "smptehdbars")
tones=(330 392 494 523)
for i in 1 2 3 4; do
  f="$OUT/episodes/ep$i.mp4"
  [ -f "$f" ] && continue
  "${FF[@]}" -f lavfi -i "${patterns[$((i - 1))]}=size=640x360:rate=25:duration=12" \
    -f lavfi -i "sine=frequency=${tones[$((i - 1))]}:sample_rate=48000:duration=12" \
    "${X264[@]}" -c:a aac -b:a 64k -metadata:s:a:0 language=eng -movflags +faststart "$TMP/ep.mp4"
  mv "$TMP/ep.mp4" "$f"
done

if [ ! -f "$OUT/live.ts" ] || [ ! -f "$OUT/hls/index.m3u8" ]; then
  "${FF[@]}" -f lavfi -i "testsrc2=size=640x360:rate=25:duration=20" \
    -f lavfi -i "sine=frequency=523:sample_rate=48000:duration=20:beep_factor=4" \
    "${X264[@]}" -c:a aac -b:a 64k -metadata:s:a:0 language=eng -f mpegts "$TMP/live.ts"
  rm -f "$OUT"/hls/*
  "${FF[@]}" -i "$TMP/live.ts" -c copy -f hls -hls_time 2 -hls_list_size 0 -hls_playlist_type vod \
    -hls_segment_filename "$OUT/hls/seg_%03d.ts" "$OUT/hls/index.m3u8"
  echo 20 > "$OUT/live.duration"
  mv "$TMP/live.ts" "$OUT/live.ts"
fi

colours=(0x2b5797 0x9f00a7 0x00a300 0xda532c 0x1e7145 0x603cba 0xb91d47 0xe3a21a)
for i in 1 2 3 4 5 6 7 8; do
  f="$OUT/images/poster$i.jpg"
  [ -f "$f" ] || "${FF[@]}" -f lavfi -i "color=c=${colours[$((i - 1))]}:size=320x480,drawgrid=w=40:h=40:t=2:c=white@0.3" \
    -frames:v 1 -q:v 4 "$f"
done
for i in 1 2 3 4 5 6; do
  f="$OUT/images/logo$i.png"
  [ -f "$f" ] || "${FF[@]}" -f lavfi -i "color=c=${colours[$((i + 1))]}:size=128x128,drawbox=x=24:y=24:w=80:h=80:c=white@0.8:t=fill" \
    -frames:v 1 "$f"
  f="$OUT/images/person$i.jpg"
  [ -f "$f" ] || "${FF[@]}" -f lavfi -i "color=c=${colours[$((i - 1))]}:size=220x330,drawbox=x=60:y=60:w=100:h=120:c=white@0.6:t=fill" \
    -frames:v 1 -q:v 4 "$f"
done

touch "$STAMP"
