#!/usr/bin/env python3
"""Print the loudness of the game's sound files and check it against the
levels the game needs.

One row per sound of tools/manifest.d/sounds.tsv: its kind (speech, music,
applause, click), its decoded length, its EBU R128 integrated loudness, its
loudest 400 ms (momentary maximum), its loudness range (files of 3 s or more)
and its true peak, as ffmpeg's ebur128 filter gives them with the file between
0.4 s of silence (make_sounds.measure_loudness: without that silence a file
shorter than 400 ms has no loudness at all). Then the checks, each with its
target:

- speech spread: the loudest spoken file minus the softest, at most 2 LU;
- music under the speech: the speech median minus the music, at least 12 LU
  (the game starts the music at full volume, under the voice);
- applause over the music: at least 6 LU;
- applause over the speech: at most 3 LU;
- click: at most 60 ms long, 3 to 12 LU under the speech median (a tick
  heard beside the voice, never above it);
- true peak: every file at most -1.0 dBTP.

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
CLICK_UNDER_SPEECH = (3.0, 12.0)
TRUE_PEAK_MAX = -1.0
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
    """The speech median and the checks, over rows of (file name, kind, Loudness)."""
    by_kind = {}
    for _, kind, loudness in rows:
        by_kind.setdefault(kind, []).append(loudness)

    def levels(kind):
        return [l.integrated for l in by_kind.get(kind, [])]

    speech, music, applause, clicks = levels("speech"), levels("music"), levels("applause"), levels("click")
    median = statistics.median(speech) if speech else None

    def figure(compute, *needed):
        """compute(), or None when a kind it needs has no file."""
        return compute() if all(needed) else None

    low, high = CLICK_UNDER_SPEECH
    # Each against the file of its kind that comes nearest to missing it.
    checks = [
        Check("speech spread (max - min)", figure(lambda: max(speech) - min(speech), speech),
              "LU", f"<= {SPEECH_SPREAD_MAX:g} LU", lambda v: v <= SPEECH_SPREAD_MAX),
        Check("music under the speech median", figure(lambda: median - max(music), speech, music),
              "LU", f">= {MUSIC_UNDER_SPEECH_MIN:g} LU", lambda v: v >= MUSIC_UNDER_SPEECH_MIN),
        Check("applause over the music", figure(lambda: min(applause) - max(music), applause, music),
              "LU", f">= {APPLAUSE_OVER_MUSIC_MIN:g} LU", lambda v: v >= APPLAUSE_OVER_MUSIC_MIN),
        Check("applause over the speech median", figure(lambda: max(applause) - median, speech, applause),
              "LU", f"<= {APPLAUSE_OVER_SPEECH_MAX:g} LU", lambda v: v <= APPLAUSE_OVER_SPEECH_MAX),
        Check("click length", figure(lambda: max(l.seconds for l in by_kind["click"]) * 1000, clicks),
              "ms", f"<= {CLICK_SECONDS_MAX * 1000:g} ms", lambda v: v <= CLICK_SECONDS_MAX * 1000),
        Check("loudest click under the speech median", figure(lambda: median - max(clicks), speech, clicks),
              "LU", f">= {low:g} LU", lambda v: v >= low),
        Check("softest click under the speech median", figure(lambda: median - min(clicks), speech, clicks),
              "LU", f"<= {high:g} LU", lambda v: v <= high),
        Check("highest true peak", figure(lambda: max(l.true_peak for _, _, l in rows), rows),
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
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1,
                        help="files measured at the same time (default: one per processor)")
    args = parser.parse_args(argv)

    if shutil.which("ffmpeg") is None:
        print("loudness_table: ffmpeg not found on the PATH (Debian package: ffmpeg)", file=sys.stderr)
        return 2
    try:
        entries = make_sounds.read_manifest(args.manifest)
    except make_sounds.ManifestError as error:
        print(f"loudness_table: {error}", file=sys.stderr)
        return 2

    def measure(entry):
        return make_sounds.measure_loudness(args.dir / entry.name)

    rows = []
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(measure, entry) for entry in entries]
        for entry, future in zip(entries, futures):
            try:
                rows.append((entry.name, kind_of(entry), future.result()))
            except (RuntimeError, OSError) as error:
                failures += 1
                print(f"loudness_table: {entry.name}: {error}", file=sys.stderr)
    if failures:
        return 2

    width = max(len("file"), *(len(name) for name, _, _ in rows))
    print(f"Measured by ffmpeg's ebur128 filter, each file between "
          f"{make_sounds.LOUDNESS_MARGIN} s of silence, in {args.dir}")
    print(f"(M max: the loudest 400 ms; LRA only for files of {RANGE_SECONDS_MIN:g} s or more)")
    print(f"{'file':<{width}}  {'kind':<8}  {'length s':>8}  {'I LUFS':>7}  "
          f"{'M max':>7}  {'LRA LU':>6}  {'TP dBTP':>7}")
    for name, kind, l in rows:
        spread = f"{l.loudness_range:6.1f}" if l.seconds >= RANGE_SECONDS_MIN else f"{'-':>6}"
        print(f"{name:<{width}}  {kind:<8}  {l.seconds:8.3f}  {number(l.integrated, 7)}  "
              f"{number(l.momentary_max, 7)}  {spread}  {number(l.true_peak, 7)}")

    median, checks = evaluate(rows)
    speech = [l.integrated for _, kind, l in rows if kind == "speech"]
    print()
    if speech:
        print(f"speech: {len(speech)} files, median {median:.1f} LUFS, "
              f"from {min(speech):.1f} to {max(speech):.1f} LUFS")
    label_width = max(len(c.label) for c in checks)
    for c in checks:
        value = "none" if c.value is None else f"{c.value:.2f} {c.unit}"
        print(f"{c.label:<{label_width}}  {value:>10}  target {c.target:<12}  "
              f"{'ok' if c.ok else 'MISSED'}")
    return 0 if all(c.ok for c in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
