#!/usr/bin/env bash
# Regenerates every file of resources/ from the manifest in tools/manifest.d/:
#   1. the sounds (sounds.tsv), by tools/make_sounds.py;
#   2. the pictures (pictures.tsv), by the resource tool, built here first;
#   3. the demonstration movie: its frames by the resource tool, encoded with
#      its key clicks by ffmpeg;
#   4. the emoji font's licence text and the attribution file.
# The same manifest gives the same files: fixed seeds, fixed encoder settings,
# no dates or other metadata.
#
# Usage, from anywhere:  bash tools/make_resources.sh [movie]
#   movie: the demonstration movie alone (step 3), with the click sound
#   already in resources/; nothing else is touched.
# Debian packages it needs: python3 espeak-ng sox lame ffmpeg (sounds); cmake g++
# qt6-base-dev qt6-multimedia-dev libcurl4-openssl-dev (to configure the
# project and build the tool); fonts-noto-color-emoji fonts-liberation2
# (pictures); ffmpeg (movie).
set -euo pipefail

only=${1:-}
case $only in
  ''|movie) ;;
  *) echo "usage: bash tools/make_resources.sh [movie]" >&2; exit 2 ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
manifest=tools/manifest.d/pictures.tsv
out=resources
build="$root/build-tool"
tool="$build/tools/tapelounet_resource_tool"
noto_copyright=/usr/share/doc/fonts-noto-color-emoji/copyright

for command in python3 cmake ffmpeg; do
  command -v "$command" >/dev/null || { echo "make_resources: $command is missing" >&2; exit 1; }
done
[[ -r $noto_copyright ]] || {
  echo "make_resources: install the Debian package fonts-noto-color-emoji" >&2; exit 1; }

if [[ -z $only ]]; then
  echo "== sounds"
  python3 tools/make_sounds.py
fi

echo "== resource tool"
cmake -S "$root" -B "$build" -DTAPELOUNET_BUILD_TOOLS=ON -DTAPELOUNET_BUILD_TESTS=OFF \
  -DTAPELOUNET_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target tapelounet_resource_tool

if [[ -z $only ]]; then
  echo "== pictures"
  "$tool" --manifest "$manifest" --out "$out"
fi

echo "== movie"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" --manifest "$manifest" --movie-frames "$work/frames"
fps='' duration='' click=''
while read -r key value; do
  case $key in
    fps) fps=$value ;;
    duration) duration=$value ;;
    click) click=$value ;;
  esac
done < "$work/frames/movie.txt"
movie="$(awk -F'\t' '!/^#/ && $2 == "movie" { print $1 }' "$manifest")"
[[ -n $movie && $movie != *$'\n'* ]] || { echo "make_resources: expected one movie line in $manifest" >&2; exit 1; }
[[ -r $out/$click ]] || { echo "make_resources: the movie's click sound $out/$click is missing" >&2; exit 1; }
# One thread and bit-exact flags keep the encoders' output the same from run
# to run; no metadata, no chapters, no dates. The picture is VP9 and the sound
# Opus, in the same MP4 container: GStreamer decodes both with its own
# plug-ins (vpx, opus) over small libraries, where H.264 and AAC need its
# libav plug-in, whose libraries (and theirs) stay in the game's memory, some
# 27 MB, for the rest of its run once the movie has played.
ffmpeg -nostdin -hide_banner -v error -y \
  -framerate "$fps" -i "$work/frames/frame_%05d.png" \
  -i "$out/$click" \
  -filter_complex_script "$work/frames/audio.lavfi" \
  -map 0:v -map '[aout]' \
  -c:v libvpx-vp9 -b:v 0 -crf 32 -deadline good -cpu-used 1 -row-mt 0 -tile-columns 0 -pix_fmt yuv420p -threads 1 \
  -c:a libopus -b:a 48k -ac 1 -ar 48000 \
  -t "$duration" \
  -map_metadata -1 -map_chapters -1 -flags +bitexact -fflags +bitexact -movflags +faststart \
  "$work/movie.mp4"
mv "$work/movie.mp4" "$out/$movie"
[[ -z $only ]] || { echo "== done: $out/$movie"; exit 0; }

echo "== licence and attribution"
# The SIL Open Font License as the font package ships it (its copyright file
# indents the text by one blank and writes empty lines as " .").
{
  echo "Noto Color Emoji"
  echo
  awk '/^Files: +fonts\/\*/ { on = 1; next } on && /^License:/ { exit } on { print }' "$noto_copyright" \
    | sed 's/^Copyright: */Copyright /; s/^ \+/          /'
  echo
  awk 'found && /^[^ ]/ { exit } found { print } /^License: +SIL-1.1$/ { if (++n == 2) found = 1 }' "$noto_copyright" \
    | sed 's/^ //; s/^\.$//'
} > "$out/LICENSE-NotoColorEmoji.txt"
grep -q 'SIL OPEN FONT LICENSE Version 1.1' "$out/LICENSE-NotoColorEmoji.txt" \
  || { echo "make_resources: could not extract the font licence from $noto_copyright" >&2; exit 1; }

cat > "$out/ATTRIBUTION.txt" <<'EOF'
Where the files of this folder come from

Pictures (the .jpg and .png files) and the frames of the movie
"Farcelot as typewriter.mp4" were drawn for Tapelounet by tools/resource_tool,
from the recipes in tools/manifest.d/pictures.tsv.

The animals, figures, plants and other colour emoji in them are glyphs of the
Noto Color Emoji font:
  Noto Color Emoji, Copyright 2013-2017 Google Inc. and Arjen Nienhuis,
  licensed under the SIL Open Font License, Version 1.1
  (full text in LICENSE-NotoColorEmoji.txt).
The letters in the pictures and the movie are set in Liberation Sans and
Liberation Mono (SIL Open Font License, Version 1.1).

The spoken prompts, the character names and the phrase recordings were
synthesised with espeak-ng; the applause and the music were synthesised with
sox, and the key click computed sample by sample (tools/make_sounds.py, from
tools/manifest.d/sounds.tsv).
The movie's sound is that key click, once per typed letter.
EOF

echo "== done: $(find "$out" -type f | wc -l) files in $out/, $(du -sh "$out" | cut -f1)"
