#!/usr/bin/env python3
"""Make the game's sound files from the sound manifest.

Every sound in resources/ comes from one line of tools/manifest.d/sounds.tsv:

    <exact file name> TAB <kind> TAB <recipe>

- kind "speech": the recipe is a French text, said by espeak-ng with the French
  voice a little slower than its default, trimmed of the silence around it and
  encoded as mono MP3 by lame;
- kind "effect": the recipe names one of the synthesised effects: "click" (a
  soft typing tick of at most 60 ms), "applause" (3-4 s of clapping, 16-bit WAV)
  or "music" (a keyboard prelude in C major, mono MP3, that the game loops:
  made and encoded so that it loops with no silence and no seam).

Every file is brought to its own loudness before it is encoded, so that the
voice is heard the same in every file and clearly over the music (EBU R128
integrated loudness, as measure_loudness() reads it with ffmpeg's ebur128
filter), each level set for the volume the game plays the sound at
(volume_gain_db: the sound engine's volume is a linear gain): the speech at
SPEECH_LUFS (-20 LUFS, played at 100), the music 13 LU under it as the game
starts it (at 100), the applause 2 LU under it (at 100), and the click 6 LU
under it as heard at the volume 25 the game gives it, so that the file itself
is some 6 LU over the speech. A look-ahead limiter keeps the few sounds with
sharp peaks under -1 dBTP, and each finished file is measured again and
corrected until it is within 0.2 LU of its level. tools/loudness_table.py
prints these levels, as files and as played, and checks them.

Lines of other kinds ("picture", "movie") belong to the picture tool and are
skipped. Everything is deterministic: fixed seeds, sox in repeatable mode, no
dither, ffmpeg on one thread with bit-exact output, no tag with a date, so the
same manifest gives the same bytes with the same versions of the tools.

Usage, from the repository root:

    python3 tools/make_sounds.py                 # every sound, into resources/
    python3 tools/make_sounds.py --out DIR       # into another folder
    python3 tools/make_sounds.py click.mp3 Sound_0065.mp3   # only these files

Needs espeak-ng, sox, lame and ffmpeg on the PATH; the Python standard library only.
"""

import argparse
import array
import concurrent.futures
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import wave
from pathlib import Path

TOOLS_DIR = Path(__file__).resolve().parent
REPO_DIR = TOOLS_DIR.parent
DEFAULT_MANIFEST = TOOLS_DIR / "manifest.d" / "sounds.tsv"
DEFAULT_OUT = REPO_DIR / "resources"

SOUND_KINDS = ("speech", "effect")
OTHER_KINDS = ("picture", "movie")
EFFECTS = ("click", "applause", "music")

# Speech: espeak-ng's French voice at 140 words per minute (its default is 175),
# which young children follow more easily.
VOICE = "fr"
SPEECH_WPM = 140
# Speech and music are encoded at 44.1 kHz with a variable bit rate: Qt's
# GStreamer player mishandles some 22 kHz constant-rate MP3s (false ends right
# after loading, slow restarts), and these encodes show neither fault.
SPEECH_VBR_QUALITY = 6
SILENCE_THRESHOLD = "-50d"   # what counts as silence when trimming
LEAD_IN = 0.03               # seconds kept before the first sound ...
TAIL = 0.06                  # ... and after the last one, so nothing starts abruptly

# The volumes (0-100) the game plays its sounds at: the speech and the
# applause as loaded (100); the click at 25, set once at the start; the music
# as loaded (100) until the music button is first used, 40 after it; the
# movie at 35, through the movie player.
SPEECH_VOLUME = 100
APPLAUSE_VOLUME = 100
CLICK_VOLUME = 25
MUSIC_VOLUME_AT_START = 100
MUSIC_VOLUME_SWITCHED_ON = 40
MOVIE_VOLUME = 35


def volume_gain_db(volume):
    """The gain a volume gives a sound in the sound engine: 0-100 onto the
    mixer's 0-128, a linear gain (platform/SoundEngine.cpp, MixerVolume)."""
    mixer = round(max(0, min(100, volume)) * 128 / 100)
    return 20.0 * math.log10(mixer / 128) if mixer > 0 else -math.inf


def movie_gain_db(volume):
    """The gain a volume gives the movie's sound: the movie player's volume
    is a linear gain of volume / 100."""
    return 20.0 * math.log10(volume / 100) if volume > 0 else -math.inf


# Loudness, in EBU R128 terms as measure_loudness() reads it. The voice sets
# the level; every other sound is placed against it as the game plays it.
SPEECH_LUFS = -20.0                # every spoken file
MUSIC_LUFS = SPEECH_LUFS - 13      # the looping music stays well under the voice
APPLAUSE_LUFS = SPEECH_LUFS - 2    # far above the music, a little under the voice
CLICK_AS_PLAYED_LUFS = SPEECH_LUFS - 6   # near the voice, well over the music
CLICK_LUFS = CLICK_AS_PLAYED_LUFS - volume_gain_db(CLICK_VOLUME)  # the file: 12 dB louder
LEVEL_TOLERANCE = 0.2              # LU a finished file may be off its level
PEAK_CEILING = -1.5                # dBFS: the limiter's ceiling, before encoding ...
TRUE_PEAK_MAX = -1.0               # ... so that the finished file stays under this (dBTP)
LEVEL_ATTEMPTS = 8
LOUDNESS_MARGIN = 0.4              # seconds of silence measured on either side of a sound

CLICK_RATE = 44100
CLICK_SECONDS = 0.055        # decoded to the same length (the encoder's delay is marked and left out)
CLICK_PITCH = 2500.0         # Hz: over the music's notes, where the ear is keenest
CLICK_DECAY = 0.014          # seconds for the tone to fall to a third
CLICK_DRIVE = 3.0            # soft saturation: a round tone gets the edge of a tap ...
CLICK_SOFTEN = 6000.0        # ... and a gentle low-pass (Hz) takes the sharpness off its overtones
CLICK_KBPS = 64

APPLAUSE_RATE = 22050
APPLAUSE_SECONDS = 3.6
APPLAUSE_SEED = 20240611

# The music is made at the rate the game plays it, so that the encoder has
# nothing to resample: a resampler starts and ends on silence, which would
# soften both ends of the loop.
MUSIC_RATE = 44100
MUSIC_VBR_QUALITY = 6
SIXTEENTH = 0.16             # seconds per sixteenth note: one bar lasts 2.56 s

# The prelude: one chord of five notes per bar, broken as in a classic keyboard
# prelude (1 2 3 4 5 3 4 5, twice per bar). It leads from C back to G7, so
# that the loop resolves into its own beginning.
PROGRESSION = [
    ("C4", "E4", "G4", "C5", "E5"),      # C
    ("C4", "D4", "A4", "D5", "F5"),      # Dm7/C
    ("B3", "D4", "G4", "D5", "F5"),      # G7/B
    ("C4", "E4", "G4", "C5", "E5"),      # C
    ("C4", "E4", "A4", "E5", "A5"),      # Am/C
    ("C4", "D4", "F#4", "A4", "D5"),     # D7/C
    ("B3", "D4", "G4", "D5", "G5"),      # G/B
    ("B3", "C4", "E4", "G4", "C5"),      # Cmaj7/B
    ("A3", "C4", "E4", "G4", "C5"),      # Am7
    ("A3", "D4", "F#4", "C5", "D5"),     # D7/A
    ("G3", "B3", "D4", "G4", "B4"),      # G
    ("G3", "B3", "E4", "G4", "B4"),      # Em/G
    ("A3", "C4", "F4", "A4", "C5"),      # F/A
    ("F3", "A3", "D4", "A4", "C5"),      # Dm7/F
    ("G3", "C4", "E4", "G4", "C5"),      # C/G
    ("G3", "B3", "D4", "F4", "B4"),      # G7
]
PATTERN = (0, 1, 2, 3, 4, 2, 3, 4) * 2
# Samples of the loop's own other end that the encoder is given on either side
# of it, and that the decoder is told to leave out (two MP3 frames: more than
# the encoder's filters reach): see encode_loop.
MUSIC_WRAP = 2 * 1152


class ManifestError(Exception):
    pass


class Entry:
    def __init__(self, name, kind, recipe, line):
        self.name = name
        self.kind = kind
        self.recipe = recipe
        self.line = line


def read_manifest(path):
    """Return the sound entries of the manifest, in order, after checking them."""
    try:
        text = Path(path).read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        raise ManifestError(f"{path}: cannot read the manifest ({error})")
    entries = []
    seen = {}
    for number, raw in enumerate(text.splitlines(), start=1):
        where = f"{path}:{number}"
        if not raw.strip() or raw.startswith("#"):
            continue
        fields = raw.split("\t")
        if len(fields) != 3:
            raise ManifestError(f"{where}: expected 3 tab-separated fields, found {len(fields)}")
        name, kind, recipe = fields
        if kind in OTHER_KINDS:
            continue
        if kind not in SOUND_KINDS:
            raise ManifestError(f"{where}: unknown kind {kind!r}")
        if not name or name != name.strip() or "/" in name or name in (".", ".."):
            raise ManifestError(f"{where}: bad file name {name!r}")
        if unicodedata.normalize("NFC", name) != name:
            raise ManifestError(f"{where}: file name {name!r} is not in NFC form")
        if name in seen:
            raise ManifestError(f"{where}: {name!r} is already listed on line {seen[name]}")
        if kind == "effect" and recipe not in EFFECTS:
            raise ManifestError(f"{where}: unknown effect {recipe!r} (expected one of {', '.join(EFFECTS)})")
        if kind == "speech" and not recipe.strip():
            raise ManifestError(f"{where}: no text to say")
        expected_ext = ".wav" if (kind, recipe) == ("effect", "applause") else ".mp3"
        if not name.endswith(expected_ext):
            raise ManifestError(f"{where}: {name!r} should end with {expected_ext}")
        seen[name] = number
        entries.append(Entry(name, kind, recipe, number))
    return entries


def run(args, stdin=None, stderr_out=False):
    """Run a tool; on failure raise with its error output. Returns its output,
    or its error output when that is where the tool reports (stderr_out)."""
    result = subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        message = result.stderr.decode("utf-8", "replace").strip()
        raise RuntimeError(f"{args[0]} failed (exit {result.returncode}): {message}")
    return result.stderr if stderr_out else result.stdout


def ffmpeg(*args):
    # One thread and bit-exact output: the same input gives the same samples.
    run(["ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y", "-threads", "1",
         "-filter_threads", "1", *args])


def sox(*args):
    # -R: repeatable mode (fixed seeds); -D: no dither, which would add noise.
    run(["sox", "-R", "-D", "-V1", *args])


def lame(source, target, rate_khz, kbps=None, vbr_quality=None):
    # No ID3 tag is written and replay gain is not computed; the LAME info frame
    # that remains holds the exact length but no date. Either a constant bit
    # rate (kbps) or a variable one (vbr_quality, lame's -V).
    rate = ["-b", str(kbps)] if vbr_quality is None else ["-V", str(vbr_quality)]
    run(["lame", "--silent", "--noreplaygain", "-q", "2", "-m", "m",
         *rate, "--resample", rate_khz, str(source), str(target)])


def read_lame_tag(data):
    """The offset of the LAME info frame's own part ("LAME3.100..." in the
    first frame's Xing or Info header), or raise."""
    for header in (b"Xing", b"Info"):
        at = data.find(header, 0, 64)
        if at >= 0:
            break
    else:
        raise RuntimeError("the MP3 has no Xing or Info header")
    flags = int.from_bytes(data[at + 4:at + 8], "big")
    at += 8
    for flag, size in ((1, 4), (2, 4), (4, 100), (8, 4)):  # frames, bytes, seek table, quality
        if flags & flag:
            at += size
    if data[at:at + 4] != b"LAME":
        raise RuntimeError("the MP3 has no LAME info frame")
    return at


def crc16(data):
    """The CRC-16 (polynomial 0x8005, bits reflected) of the LAME info frame."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def skip_more(path, before, after):
    """Tell the decoder of the MP3 at path to leave out `before` more samples
    at its start and `after` more at its end, besides the encoder's delay and
    padding: the two 12-bit counts of the LAME info frame that a gapless
    decoder (libmpg123, ffmpeg) skips. The frame's CRC is made again."""
    data = bytearray(Path(path).read_bytes())
    lame_at = read_lame_tag(data)
    counts = lame_at + 21
    packed = int.from_bytes(data[counts:counts + 3], "big")
    delay, padding = (packed >> 12) + before, (packed & 0xFFF) + after
    if delay > 0xFFF or padding > 0xFFF:
        raise RuntimeError(f"the MP3 cannot skip {delay} and {padding} samples")
    data[counts:counts + 3] = ((delay << 12) | padding).to_bytes(3, "big")
    crc_at = lame_at + 34
    data[crc_at:crc_at + 2] = crc16(data[:crc_at]).to_bytes(2, "big")
    Path(path).write_bytes(data)


def encode_loop(source, target, vbr_quality):
    """Encode a sound that is played over and over as mono MP3, so that it
    decodes to exactly its samples and loops with no seam.

    An encoder sees a sound come out of silence and go back into it, and the
    sudden start and end ring through its filters: decoded, the first and
    last milliseconds of a loop that does not start or end on silence carry
    a burst of that ringing, heard as a tick at every loop. So the encoder is
    given the loop with MUSIC_WRAP samples of its own end before it and of
    its own start after it, as it sounds when played over and over, and the
    file tells the decoder to leave those out with the encoder's delay and
    padding: the file decodes to the loop alone, its ends as clean as its
    middle."""
    with wave.open(str(source), "rb") as reader:
        rate = reader.getframerate()
    samples = read_samples(source)
    if len(samples) < MUSIC_WRAP:
        raise RuntimeError("the loop is shorter than what wraps around it")
    around = Path(target).with_name("wrapped.wav")
    write_pcm(around, samples[-MUSIC_WRAP:] + samples + samples[:MUSIC_WRAP], rate)
    lame(around, target, f"{rate / 1000:g}", vbr_quality=vbr_quality)
    skip_more(target, MUSIC_WRAP, MUSIC_WRAP)


class Loudness:
    """EBU R128 figures of one sound file."""

    def __init__(self, integrated, momentary_max, loudness_range, true_peak, seconds):
        self.integrated = integrated          # LUFS
        self.momentary_max = momentary_max    # LUFS, the loudest 400 ms
        self.loudness_range = loudness_range  # LU
        self.true_peak = true_peak            # dBTP
        self.seconds = seconds                # decoded length


def _decibels(value):
    return 20.0 * math.log10(value) if value > 0 else -math.inf


def measure_loudness(path):
    """Measure a sound file as it is heard: alone, between two stretches of
    silence, with ffmpeg's ebur128 filter (integrated loudness, loudness range
    and true peak after ITU-R BS.1770).

    The filter only counts whole 400 ms blocks that start on its 100 ms grid
    from the file's start, so a file shorter than 400 ms would have no block
    at all ("-70 LUFS"), and a longer file's first and last moments would be
    in fewer blocks than its middle (its last part of a block in none).
    Measured with LOUDNESS_MARGIN of silence on both sides, every moment of
    the sound is in four blocks, whatever its length; blocks of pure silence
    fall under the absolute gate and change nothing.
    """
    margin_ms = int(LOUDNESS_MARGIN * 1000)
    graph = (f"astats=measure_perchannel=none,"
             f"adelay={margin_ms}:all=1,apad=pad_dur={LOUDNESS_MARGIN},"
             f"ebur128=peak=true:metadata=1,ametadata=mode=print")
    log = run(["ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-v", "info",
               "-threads", "1", "-filter_threads", "1", "-i", str(path),
               "-map", "0:a:0", "-af", graph, "-f", "null", "-"],
              stderr_out=True).decode("utf-8", "replace")
    values = {}
    momentary = []
    for key, value in re.findall(r"lavfi\.r128\.(\w+)=(\S+)", log):
        values[key] = float(value)
        if key == "M":
            momentary.append(float(value))
    rate = re.search(r"Stream #0:\d+.*?: Audio: .*?, (\d+) Hz", log)
    samples = re.search(r"Number of samples: (\d+)", log)
    if not momentary or "I" not in values or rate is None or samples is None:
        raise RuntimeError(f"{path}: ffmpeg gave no loudness figures")
    return Loudness(integrated=values["I"], momentary_max=max(momentary),
                    loudness_range=values["LRA"], true_peak=_decibels(values["true_peak"]),
                    seconds=int(samples.group(1)) / int(rate.group(1)))


def read_samples(path):
    with wave.open(str(path), "rb") as reader:
        if reader.getsampwidth() != 2 or reader.getnchannels() != 1:
            raise RuntimeError(f"{path}: expected 16-bit mono audio")
        samples = array.array("h")
        samples.frombytes(reader.readframes(reader.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return samples


def write_samples(path, values, rate, peak=0.7):
    """Write float samples as 16-bit mono, scaled so that the loudest is at `peak`."""
    loudest = max((abs(v) for v in values), default=0.0) or 1.0
    scale = peak * 32767.0 / loudest
    write_pcm(path, array.array("h", (int(round(v * scale)) for v in values)), rate)


def write_pcm(path, samples, rate):
    """Write 16-bit samples (an array of "h", read_samples' kind) as mono WAV."""
    if sys.byteorder == "big":
        samples = array.array("h", samples)
        samples.byteswap()
    with wave.open(str(path), "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(2)
        writer.setframerate(rate)
        writer.writeframes(samples.tobytes())


def master(source, level, finish, result, work):
    """Bring the sound in `source` to `level` LUFS and write the finished file
    `result` with finish(wav, result) (an encoder).

    The gain comes from measuring the source; a look-ahead limiter then keeps
    the sample peaks under PEAK_CEILING, which only touches the few sounds
    whose peaks stand far above their loudness (a stressed first syllable,
    a clap). The finished file itself is measured, since encoding and
    limiting move its loudness a little: the gain is corrected until the file
    is within LEVEL_TOLERANCE of its level with its true peak under
    TRUE_PEAK_MAX. Every step is deterministic, so the same source always
    takes the same steps.
    """
    start = measure_loudness(source).integrated
    if start <= -70:
        raise RuntimeError("the sound is silent")
    gain = level - start
    ceiling = PEAK_CEILING
    levelled = work / "levelled.wav"
    for _ in range(LEVEL_ATTEMPTS):
        ffmpeg("-i", str(source),
               "-af", f"volume={gain:.4f}dB:precision=double,"
                      f"alimiter=limit={10 ** (ceiling / 20):.6f}:attack=5:release=50"
                      f":level=false:latency=true",
               "-c:a", "pcm_s16le", "-map_metadata", "-1",
               "-flags", "+bitexact", "-fflags", "+bitexact", str(levelled))
        finish(levelled, result)
        got = measure_loudness(result)
        if abs(got.integrated - level) <= LEVEL_TOLERANCE and got.true_peak <= TRUE_PEAK_MAX:
            return
        gain += level - got.integrated
        if got.true_peak > TRUE_PEAK_MAX:
            ceiling -= got.true_peak - TRUE_PEAK_MAX + 0.1
    raise RuntimeError(f"could not bring the sound to {level:.1f} LUFS under {TRUE_PEAK_MAX} dBTP "
                       f"(last: {got.integrated:.2f} LUFS, {got.true_peak:.2f} dBTP)")


def make_speech(text, target, work):
    raw = work / "voice.wav"
    clean = work / "clean.wav"
    run(["espeak-ng", "-v", VOICE, "-s", str(SPEECH_WPM), "-b", "1", "-w", str(raw), "--stdin"],
        stdin=text.encode("utf-8"))
    # Trim the silence at the start, then (reversed) at the end; keep a short
    # margin on both sides; then bring it to the common loudness.
    sox(str(raw), "-b", "16", str(clean),
        "silence", "1", "0.005", SILENCE_THRESHOLD,
        "reverse", "silence", "1", "0.005", SILENCE_THRESHOLD, "reverse",
        "pad", str(LEAD_IN), str(TAIL))
    master(clean, SPEECH_LUFS,
           lambda source, result: lame(source, result, "44.1", vbr_quality=SPEECH_VBR_QUALITY),
           target, work)


def make_click(target, work):
    """A short tap: a 2.5 kHz tone struck at once and dying away within 55 ms,
    softly saturated and low-passed so that it has the edge of a key's tap
    without its sharpness. Played at the
    game's volume 25 it must stand near the voice and over the music: as a
    file it is some 6 LU louder than the speech, which a tick of noise (its
    peaks far above its loudness) cannot be under -1 dBTP, and a round tone
    can."""
    count = int(CLICK_RATE * CLICK_SECONDS)
    values = []
    for i in range(count):
        t = i / CLICK_RATE
        envelope = (math.exp(-t / CLICK_DECAY) * min(1.0, t / 0.0005)
                    * min(1.0, (CLICK_SECONDS - t) / 0.006))
        values.append(math.tanh(CLICK_DRIVE * envelope * math.sin(2 * math.pi * CLICK_PITCH * t)))
    keep = math.exp(-2 * math.pi * CLICK_SOFTEN / CLICK_RATE)  # one-pole low-pass
    smoothed = 0.0
    for i, value in enumerate(values):
        smoothed = (1 - keep) * value + keep * smoothed
        values[i] = smoothed
    tick = work / "tick.wav"
    write_samples(tick, values, CLICK_RATE, peak=0.8)
    master(tick, CLICK_LUFS, lambda source, result: lame(source, result, "44.1", CLICK_KBPS),
           target, work)


def make_applause(target, work):
    """Clapping of a small crowd: ten clappers join within 0.3 s, clap at
    their own slightly irregular pace and stop one after the other."""
    rng = random.Random(APPLAUSE_SEED)
    length = int(APPLAUSE_SECONDS * APPLAUSE_RATE)
    mix = [0.0] * length
    clap_len = int(0.05 * APPLAUSE_RATE)
    for clapper in range(10):
        # Each pair of hands has its own resonance: a bank of filtered noise
        # from which every clap takes a different stretch.
        bank_path = work / f"hands{clapper}.wav"
        centre = rng.uniform(800, 2000)
        sox("-n", "-r", str(APPLAUSE_RATE), "-c", "1", "-b", "16", str(bank_path),
            "synth", "1.5", "whitenoise",
            "highpass", "400", "lowpass", "8000",
            "bandpass", f"{centre:.0f}", f"{rng.uniform(0.7, 1.4):.2f}q",
            "norm", "-3")
        bank = read_samples(bank_path)
        pace = rng.uniform(0.2, 0.3)
        start = rng.uniform(0.0, 0.3)
        stop = rng.uniform(2.3, 3.2)
        loudness = rng.uniform(0.35, 1.0)
        decay = rng.uniform(0.004, 0.009)
        moment = start
        while moment < stop:
            # Louder while the crowd is in full swing, softer as it joins and stops.
            swell = min(1.0, 0.55 + (moment - start) * 2.5) * min(1.0, 0.4 + (stop - moment) * 1.2)
            gain = loudness * swell * rng.uniform(0.75, 1.0) / 32768.0
            offset = rng.randrange(0, len(bank) - clap_len)
            first = int(moment * APPLAUSE_RATE)
            for i in range(min(clap_len, length - first)):
                t = i / APPLAUSE_RATE
                envelope = min(1.0, t / 0.0006) * math.exp(-t / decay)
                mix[first + i] += bank[offset + i] * gain * envelope
            moment += pace + rng.uniform(-0.015, 0.015)
    raw = work / "crowd.wav"
    write_samples(raw, mix, APPLAUSE_RATE)
    shaped = work / "shaped.wav"
    sox(str(raw), "-b", "16", str(shaped),
        "highpass", "150", "reverb", "15", "60", "30",
        "fade", "t", "0.005", str(APPLAUSE_SECONDS), "0.5",
        "norm", "-3")
    # The finished file is written by sox, with a plain WAV header.
    master(shaped, APPLAUSE_LUFS,
           lambda source, result: sox(str(source), "-b", "16", "-e", "signed-integer", str(result)),
           target, work)


NOTE_OFFSETS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def frequency(note):
    """Equal-tempered frequency of a note written like "F#4"."""
    letter, rest = note[0], note[1:]
    shift = 0
    if rest.startswith("#"):
        shift, rest = 1, rest[1:]
    semitones = NOTE_OFFSETS[letter] + shift + (int(rest) - 4) * 12
    return 440.0 * 2.0 ** (semitones / 12.0)


def make_music(target, work):
    """The prelude, note by note: each note a plucked string softened by a
    low-pass filter, mixed at its place in the bar.

    The game plays it over and over, so it is made as a circle: the notes
    still ringing at the end of the last bar, and the room's echo of them,
    sound on over the first bar, as they would if the piece were played
    again at once. The file starts on the first note and ends just before
    it, with no silence and no fade at either end: the loop has no seam to
    hear."""
    bar = SIXTEENTH * len(PATTERN)
    total = bar * len(PROGRESSION)
    length = int(round(total * MUSIC_RATE))
    mix = [0.0] * length
    tones = {}

    def tone(note, ring):
        key = (note, ring)
        if key not in tones:
            path = work / f"note{len(tones)}.wav"
            sox("-n", "-r", str(MUSIC_RATE), "-c", "1", "-b", "16", str(path),
                "synth", f"{ring:.3f}", "pluck", f"{frequency(note):.3f}",
                "lowpass", "2400",
                "fade", "q", "0.004", f"{ring:.3f}", f"{ring * 0.4:.3f}",
                "gain", "-6")
            tones[key] = read_samples(path)
        return tones[key]

    for number, chord in enumerate(PROGRESSION):
        for step, voice in enumerate(PATTERN):
            # The lowest two notes ring through the half bar, as if held.
            ring = 1.9 if voice == 0 else (1.5 if voice == 1 else 1.0)
            samples = tone(chord[voice], ring)
            velocity = (1.0 if step % 8 == 0 else 0.8) * (0.9 if voice >= 2 else 1.0)
            first = int(round((number * bar + step * SIXTEENTH) * MUSIC_RATE))
            scale = velocity / 32768.0
            # What rings past the last bar goes on over the first.
            for i in range(len(samples)):
                mix[(first + i) % length] += samples[i] * scale
    raw = work / "prelude.wav"
    write_samples(raw, mix + mix, MUSIC_RATE)
    shaped = work / "shaped.wav"
    # A little room. Its echo takes the same circle: the reverb runs over the
    # piece played twice, and the second time through is kept, whose start
    # carries the echo of the end of the first.
    sox(str(raw), "-b", "16", str(shaped),
        "reverb", "30", "50", "60",
        "trim", f"{length}s", f"{length}s",
        "norm", "-3")
    master(shaped, MUSIC_LUFS,
           lambda source, result: encode_loop(source, result, MUSIC_VBR_QUALITY),
           target, work)


EFFECT_MAKERS = {"click": make_click, "applause": make_applause, "music": make_music}


def make(entry, out_dir):
    """Make one file; it appears in out_dir only once complete."""
    with tempfile.TemporaryDirectory(prefix="make_sounds.") as scratch:
        work = Path(scratch)
        result = work / ("result" + Path(entry.name).suffix)
        if entry.kind == "speech":
            make_speech(entry.recipe, result, work)
        else:
            EFFECT_MAKERS[entry.recipe](result, work)
        target = out_dir / entry.name
        staging = out_dir / (".making." + entry.name)
        try:
            shutil.copyfile(result, staging)
            os.replace(staging, target)
        finally:
            if staging.exists():
                staging.unlink()
    return entry.name


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Make the game's sound files from the sound manifest.")
    parser.add_argument("names", nargs="*",
                        help="file names to make (default: every file of the manifest)")
    parser.add_argument("--out", type=Path, default=DEFAULT_OUT,
                        help=f"folder to write into (default: {DEFAULT_OUT})")
    parser.add_argument("--manifest", type=Path, default=DEFAULT_MANIFEST,
                        help=f"the sound manifest (default: {DEFAULT_MANIFEST})")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1,
                        help="files made at the same time (default: one per processor)")
    args = parser.parse_args(argv)

    missing = [tool for tool in ("espeak-ng", "sox", "lame", "ffmpeg") if shutil.which(tool) is None]
    if missing:
        print(f"make_sounds: {', '.join(missing)} not found on the PATH "
              f"(Debian packages: espeak-ng, sox, lame, ffmpeg)", file=sys.stderr)
        return 2
    try:
        entries = read_manifest(args.manifest)
    except ManifestError as error:
        print(f"make_sounds: {error}", file=sys.stderr)
        return 2

    if args.names:
        by_name = {entry.name: entry for entry in entries}
        wanted = [unicodedata.normalize("NFC", name) for name in args.names]
        unknown = [name for name in wanted if name not in by_name]
        if unknown:
            print(f"make_sounds: not in {args.manifest}: {', '.join(unknown)}", file=sys.stderr)
            return 2
        entries = [by_name[name] for name in dict.fromkeys(wanted)]

    try:
        args.out.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        print(f"make_sounds: cannot create {args.out}: {error}", file=sys.stderr)
        return 2

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(make, entry, args.out): entry for entry in entries}
        for future in concurrent.futures.as_completed(futures):
            entry = futures[future]
            try:
                future.result()
            except (RuntimeError, OSError) as error:
                failures += 1
                print(f"make_sounds: {entry.name} (manifest line {entry.line}): {error}",
                      file=sys.stderr)
    made = len(entries) - failures
    print(f"make_sounds: {made} of {len(entries)} file(s) written to {args.out}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
