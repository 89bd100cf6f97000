#!/usr/bin/env python3
"""Print the loudness of the game's sound files, as files and as the game
plays them, and check it against the levels the game needs.

One row per sound of tools/manifest.d/sounds.tsv, and one for the movie of
tools/manifest.d/pictures.tsv: its kind (speech, music, applause, click,
movie), its decoded length, its EBU R128 integrated loudness, its loudest
400 ms (momentary maximum), its loudness range (files of 3 s or more) and its
true peak, as ffmpeg's ebur128 filter gives them with the file between 0.4 s
of silence (make_sounds.measure_loudness: without that silence a file
shorter than 400 ms has no loudness at all); then the volume the game plays
it at and its integrated loudness at that volume ("as played": the file's
plus the gain of the sound engine, or of the movie player for the movie,
make_sounds.volume_gain_db and movie_gain_db). The music has two rows: as the
game starts it, and after the music button. Then the checks, each with its
target, every level as played:

- speech spread: the loudest spoken file minus the softest, at most 2 LU;
- music under the speech: the speech median minus the music, at least 12 LU,
  as the game starts it and after the music button;
- applause over the music (as the game starts it): at least 6 LU;
- applause over the speech: at most 3 LU;
- click: at most 60 ms long; at its volume, 3 to 8 LU under the speech median
  (heard beside the voice, never above it) and at least 6 LU over the music
  as the game starts it (heard over the music);
- movie: at its volume, 0 to 8 LU under the speech median;
- true peak: every sound file at most -1.0 dBTP (the movie's sound, the click
  mixed and encoded by the movie's own tools, is not held to it).

Exit status: 0 when every target is met, 1 when one is missed, 2 when a file
cannot be measured.

Usage, from the repository root:

    python3 tools/loudness_table.py              # the files of resources/
    python3 tools/loudness_table.py --dir DIR    # the same files in another folder

Needs ffmpeg on the PATH; the Python standard library only.
"""

import argparse
import concurrent.futures
import os
import shutil
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import make_sounds  # noqa: E402  (the manifest reader and the measurement)

SPEECH_SPREAD_MAX = 2.0
MUSIC_UNDER_SPEECH_MIN = 12.0
APPLAUSE_OVER_MUSIC_MIN = 6.0
APPLAUSE_OVER_SPEECH_MAX = 3.0
CLICK_SECONDS_MAX = 0.060
CLICK_UNDER_SPEECH = (3.0, 8.0)
CLICK_OVER_MUSIC_MIN = 6.0
MOVIE_UNDER_SPEECH = (0.0, 8.0)
TRUE_PEAK_MAX = -1.0
DEFAULT_PICTURE_MANIFEST = make_sounds.TOOLS_DIR / "manifest.d" / "pictures.tsv"

# The volume each kind is played at, and the gain that volume gives.
VOLUMES = {
    "speech": make_sounds.SPEECH_VOLUME,
    "applause": make_sounds.APPLAUSE_VOLUME,
    "click": make_sounds.CLICK_VOLUME,
    "music": make_sounds.MUSIC_VOLUME_AT_START,
    "music after the button": make_sounds.MUSIC_VOLUME_SWITCHED_ON,
    "movie": make_sounds.MOVIE_VOLUME,
}


def gain_db(kind):
    volume = VOLUMES[kind]
    return make_sounds.movie_gain_db(volume) if kind == "movie" else make_sounds.volume_gain_db(volume)


def played(kind, loudness):
    """The integrated loudness of a file of that kind at the game's volume."""
    return loudness.integrated + gain_db(kind)


def movie_names(path):
    """The file names of the movie lines of the picture manifest."""
    names = []
    for raw in Path(path).read_text(encoding="utf-8").splitlines():
        fields = raw.split("\t")
        if not raw.startswith("#") and len(fields) == 3 and fields[1] == "movie":
            names.append(fields[0])
    return names
# The loudness range is read over 3 s windows: a shorter file has none worth
# printing (ffmpeg gives 0 or 20 LU for it).
RANGE_SECONDS_MIN = 3.0


def kind_of(entry):
    return entry.kind if entry.kind == "speech" else entry.recipe


class Check:
    """One target: a label, the measured value (None when no file has the
    kind it needs) and whether the value meets the target."""

    def __init__(self, label, value, unit, target, test):
        self.label = label
        # Judged as printed: the figures are read to 0.01, far finer than the
        # targets.
        self.value = None if value is None else round(value, 2)
        self.unit = unit
        self.target = target
        self.ok = self.value is not None and test(self.value)


def evaluate(rows):
    """The speech median and the checks, over rows of (file name, kind, Loudness),
    every level as the game plays it."""
    by_kind = {}
    for _, kind, loudness in rows:
        by_kind.setdefault(kind, []).append(loudness)

    def levels(kind, as_kind=None):
        return [played(as_kind or kind, l) for l in by_kind.get(kind, [])]

    speech, applause, clicks, movies = levels("speech"), levels("applause"), levels("click"), levels("movie")
    music, music_after = levels("music"), levels("music", "music after the button")
    median = statistics.median(speech) if speech else None
    # The movie's sound is the click's, mixed and encoded with the movie.
    sound_peaks = [l.true_peak for _, kind, l in rows if kind != "movie"]

    def figure(compute, *needed):
        """compute(), or None when a kind it needs has no file."""
        return compute() if all(needed) else None

    click_low, click_high = CLICK_UNDER_SPEECH
    movie_low, movie_high = MOVIE_UNDER_SPEECH
    # Each against the file of its kind that comes nearest to missing it.
    checks = [
        Check("speech spread (max - min)", figure(lambda: max(speech) - min(speech), speech),
              "LU", f"<= {SPEECH_SPREAD_MAX:g} LU", lambda v: v <= SPEECH_SPREAD_MAX),
        Check("music at the start under the speech median", figure(lambda: median - max(music), speech, music),
              "LU", f">= {MUSIC_UNDER_SPEECH_MIN:g} LU", lambda v: v >= MUSIC_UNDER_SPEECH_MIN),
        Check("music after the button under the speech median",
              figure(lambda: median - max(music_after), speech, music_after),
              "LU", f">= {MUSIC_UNDER_SPEECH_MIN:g} LU", lambda v: v >= MUSIC_UNDER_SPEECH_MIN),
        Check("applause over the music at the start", figure(lambda: min(applause) - max(music), applause, music),
              "LU", f">= {APPLAUSE_OVER_MUSIC_MIN:g} LU", lambda v: v >= APPLAUSE_OVER_MUSIC_MIN),
        Check("applause over the speech median", figure(lambda: max(applause) - median, speech, applause),
              "LU", f"<= {APPLAUSE_OVER_SPEECH_MAX:g} LU", lambda v: v <= APPLAUSE_OVER_SPEECH_MAX),
        Check("click length", figure(lambda: max(l.seconds for l in by_kind["click"]) * 1000, clicks),
              "ms", f"<= {CLICK_SECONDS_MAX * 1000:g} ms", lambda v: v <= CLICK_SECONDS_MAX * 1000),
        Check("loudest click under the speech median", figure(lambda: median - max(clicks), speech, clicks),
              "LU", f">= {click_low:g} LU", lambda v: v >= click_low),
        Check("softest click under the speech median", figure(lambda: median - min(clicks), speech, clicks),
              "LU", f"<= {click_high:g} LU", lambda v: v <= click_high),
        Check("softest click over the music at the start", figure(lambda: min(clicks) - max(music), clicks, music),
              "LU", f">= {CLICK_OVER_MUSIC_MIN:g} LU", lambda v: v >= CLICK_OVER_MUSIC_MIN),
        Check("loudest movie under the speech median", figure(lambda: median - max(movies), speech, movies),
              "LU", f">= {movie_low:g} LU", lambda v: v >= movie_low),
        Check("softest movie under the speech median", figure(lambda: median - min(movies), speech, movies),
              "LU", f"<= {movie_high:g} LU", lambda v: v <= movie_high),
        Check("highest true peak of a sound file", figure(lambda: max(sound_peaks), sound_peaks),
              "dBTP", f"<= {TRUE_PEAK_MAX:g} dBTP", lambda v: v <= TRUE_PEAK_MAX),
    ]
    return median, checks


def number(value, width, decimals=1):
    return f"{value:{width}.{decimals}f}" if value > -1e9 else f"{'-inf':>{width}}"


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Print the loudness of the game's sound files and check it.")
    parser.add_argument("--dir", type=Path, default=make_sounds.DEFAULT_OUT,
                        help=f"folder of the sound files (default: {make_sounds.DEFAULT_OUT})")
    parser.add_argument("--manifest", type=Path, default=make_sounds.DEFAULT_MANIFEST,
                        help=f"the sound manifest (default: {make_sounds.DEFAULT_MANIFEST})")
    parser.add_argument("--pictures", type=Path, default=DEFAULT_PICTURE_MANIFEST,
                        help=f"the manifest that names the movie (default: {DEFAULT_PICTURE_MANIFEST})")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1,
                        help="files measured at the same time (default: one per processor)")
    args = parser.parse_args(argv)

    if shutil.which("ffmpeg") is None:
        print("loudness_table: ffmpeg not found on the PATH (Debian package: ffmpeg)", file=sys.stderr)
        return 2
    try:
        entries = make_sounds.read_manifest(args.manifest)
        files = [(entry.name, kind_of(entry)) for entry in entries]
        files += [(name, "movie") for name in movie_names(args.pictures)]
    except make_sounds.ManifestError as error:
        print(f"loudness_table: {error}", file=sys.stderr)
        return 2
    except (OSError, UnicodeDecodeError) as error:
        print(f"loudness_table: {args.pictures}: cannot read the manifest ({error})", file=sys.stderr)
        return 2

    rows = []
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(make_sounds.measure_loudness, args.dir / name) for name, _ in files]
        for (name, kind), future in zip(files, futures):
            try:
                rows.append((name, kind, future.result()))
            except (RuntimeError, OSError) as error:
                failures += 1
                print(f"loudness_table: {name}: {error}", file=sys.stderr)
    if failures:
        return 2

    printed = []
    for name, kind, l in rows:
        printed.append((name, kind, l))
        if kind == "music":
            printed.append((name + " (after the button)", "music after the button", l))
    width = max(len("file"), *(len(name) for name, _, _ in printed))
    print(f"Measured by ffmpeg's ebur128 filter, each file between "
          f"{make_sounds.LOUDNESS_MARGIN} s of silence, in {args.dir}")
    print(f"(M max: the loudest 400 ms; LRA only for files of {RANGE_SECONDS_MIN:g} s or more; "
          f"played: the loudness at the volume the game plays the file at)")
    print(f"{'file':<{width}}  {'kind':<8}  {'length s':>8}  {'I LUFS':>7}  "
          f"{'M max':>7}  {'LRA LU':>6}  {'TP dBTP':>7}  {'volume':>6}  {'played':>7}")
    for name, kind, l in printed:
        spread = f"{l.loudness_range:6.1f}" if l.seconds >= RANGE_SECONDS_MIN else f"{'-':>6}"
        shown = "music" if kind == "music after the button" else kind
        print(f"{name:<{width}}  {shown:<8}  {l.seconds:8.3f}  {number(l.integrated, 7)}  "
              f"{number(l.momentary_max, 7)}  {spread}  {number(l.true_peak, 7)}  "
              f"{VOLUMES[kind]:6d}  {number(played(kind, l), 7)}")

    median, checks = evaluate(rows)
    speech = [l.integrated for _, kind, l in rows if kind == "speech"]
    print()
    if speech:
        print(f"speech: {len(speech)} files, median {median:.1f} LUFS, "
              f"from {min(speech):.1f} to {max(speech):.1f} LUFS (played at {VOLUMES['speech']})")
    label_width = max(len(c.label) for c in checks)
    for c in checks:
        value = "none" if c.value is None else f"{c.value:.2f} {c.unit}"
        print(f"{c.label:<{label_width}}  {value:>10}  target {c.target:<12}  "
              f"{'ok' if c.ok else 'MISSED'}")
    return 0 if all(c.ok for c in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
