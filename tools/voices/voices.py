#!/usr/bin/env python3
"""Speaks the table's voice sets into a program folder: sound/00, sound/01, sound/10 and sound/11,
48 WAV files each (the calls and every tile's name), and per folder a sampler of every clip with
its spectrogram for a person to hear and look at.

    voices.py PROGRAM_DIR --samples SAMPLE_DIR [--jobs N]

Needs espeak-ng and sox on PATH (or named by --espeak and --sox). Python's standard library only.
Every run writes the same bytes."""

import argparse
import array
import concurrent.futures
import math
import os
import statistics
import shutil
import subprocess
import sys
import tempfile
import wave

# The first digit of a set is the voice kind (0 a lower male voice, 1 a higher female one), the
# second the dialect switch (0 Mandarin, 1 the dialect set). Debian's espeak-ng has no voice for
# the dialect the switch names, so the dialect sets speak Cantonese. Its "cmn" voice turns the
# characters into pinyin with tone digits and then reads that Latin text as English ("peng
# four"); "cmn-latn-pinyin" is the same Mandarin voice reading its own pinyin, so it is used.
LANGUAGES = {0: "cmn-latn-pinyin", 1: "yue"}
KINDS = {
    0: {"variant": "m1", "pitch": 62},
    1: {"variant": "f2", "pitch": 58},
}
SETS = [(kind, dialect) for kind in (0, 1) for dialect in (0, 1)]

# The calls (file name, text). peng and hu carry a second name per seat role; the texts agree.
CALLS = [
    ("peng0", "碰"), ("peng1", "碰"),
    ("gang0", "杠"), ("gang1", "暗杠"), ("gang2", "杠"),
    ("chi0", "吃"), ("chi1", "吃"),
    ("hu0", "胡了"), ("hu1", "胡了"),
    ("hua0", "补花"), ("hua1", "补花"),
    ("zimo", "自摸"), ("liuju", "流局"), ("deal", "宝银"),
]
NUMBERS = "一二三四五六七八九"
# Suit 0 is 万, 1 条, 2 筒, as the tile pictures draw them; the honours are 31-37.
SUITS = "万条筒"
HONOURS = ["东风", "南风", "西风", "北风", "红中", "发财", "白板"]


def tiles():
    out = []
    for suit, name in enumerate(SUITS):
        for rank in range(1, 10):
            out.append((str(suit * 10 + rank), NUMBERS[rank - 1] + name))
    for i, text in enumerate(HONOURS):
        out.append((str(31 + i), text))
    return out


CLIPS = [(name, text, True) for name, text in CALLS] + [(name, text, False) for name, text in tiles()]

# A calm rate; a call is said a little quicker, higher and with a wider pitch range, so it comes
# out lively and stressed, while a tile's name stays even.
RATE = 135
CALL_PROSODY = '<prosody pitch="+12%" range="x-high" rate="108%">{}</prosody>'
TILE_PROSODY = '<prosody range="low">{}</prosody>'

SAMPLE_RATE = 44100
GAP_SECONDS = 0.3


def espeak_command(espeak, kind, dialect, text, call):
    voice = KINDS[kind]
    markup = "<speak>" + (CALL_PROSODY if call else TILE_PROSODY).format(text) + "</speak>"
    return [espeak, "-m", "-z", "-v", LANGUAGES[dialect] + "+" + voice["variant"], "-s", str(RATE), "-p",
            str(voice["pitch"]), "--stdout", markup]


# The finishing chain: headroom, a high-pass at 80 Hz against rumble, softened sibilants (a dip
# near 6.5 kHz and a gentle shelf above), light compression, silence trimmed at both ends (the
# end first, reversed), 30 ms fade out and 5 ms fade in on the sound itself, 10 ms of silence each
# side, 44.1 kHz and a peak at -3 dBFS. -D: no dither, -R: repeatable, so the bytes never change.
def sox_command(sox, out):
    return [sox, "-D", "-R", "-t", "wav", "-", "-b", "16", "-e", "signed-integer", "-c", "1", out,
            "gain", "-6", "highpass", "80", "treble", "-3", "8000",
            "mcompand", "0.005,0.12 6:-70,-70,-45,-34,-25,-16,0,-8 -3 -90", "3500",
            "0.002,0.06 6:-70,-70,-42,-42,-20,-32,0,-22 -3 -90",
            "silence", "1", "0.004", "-42d", "reverse", "silence", "1", "0.004", "-42d",
            "fade", "q", "0.030", "reverse", "fade", "q", "0.005",
            "pad", "0.010", "0.010", "rate", "-v", str(SAMPLE_RATE), "gain", "-n", "-3"]


def speak(job):
    espeak, sox, kind, dialect, name, text, call, folder = job
    out = os.path.join(folder, name + ".wav")
    tmp = out + ".tmp.wav"
    spoken = subprocess.run(espeak_command(espeak, kind, dialect, text, call), check=True,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    subprocess.run(sox_command(sox, tmp), input=spoken, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)
    os.replace(tmp, out)
    return out


# Loudness: a clip's RMS may lie at most this far from its set's median, so the calls and the
# tiles sound equally loud; the peak stays at -3 dBFS at most.
RMS_SPREAD_DB = 1.5
PEAK_LIMIT = int(32767 * 10 ** (-3 / 20))


def read_samples(path):
    with wave.open(path, "rb") as clip:
        return array.array("h", clip.readframes(clip.getnframes()))


def write_samples(path, samples):
    tmp = path + ".tmp.wav"
    with wave.open(tmp, "wb") as clip:
        clip.setnchannels(1)
        clip.setsampwidth(2)
        clip.setframerate(SAMPLE_RATE)
        clip.writeframes(samples.tobytes())
    os.replace(tmp, path)


def rms_db(samples):
    mean_square = sum(v * v for v in samples) / max(1, len(samples))
    return 10 * math.log10(max(mean_square, 1.0) / (32768.0 * 32768.0))


def scaled(samples, factor):
    return array.array("h", (max(-32768, min(32767, round(v * factor))) for v in samples))


def level(sox, path, gain_db):
    """Moves the clip's loudness by gain_db: down by scaling; up through a limiter that holds the
    peaks under -3 dBFS (the few samples it lets through are scaled back after)."""
    if gain_db < 0:
        write_samples(path, scaled(read_samples(path), 10 ** (gain_db / 20)))
        return
    tmp = path + ".tmp.wav"
    subprocess.run([sox, "-D", "-R", path, tmp, "gain", "%.3f" % gain_db, "compand", "0.0005,0.04",
                    "3:-6,-6,0,-3.2", "0", "-90", "0.002"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)
    samples = read_samples(tmp)
    os.remove(tmp)
    peak = max(abs(v) for v in samples)
    write_samples(path, scaled(samples, PEAK_LIMIT / peak) if peak > PEAK_LIMIT else samples)


def level_set(sox, paths):
    loudness = {path: rms_db(read_samples(path)) for path in paths}
    median = statistics.median(loudness.values())
    for path, db in loudness.items():
        if abs(db - median) > RMS_SPREAD_DB:
            target = median + math.copysign(RMS_SPREAD_DB, db - median)
            level(sox, path, target - db)


def write_sampler(paths, out):
    """Every clip in order, GAP_SECONDS apart, as one WAV file (the clips share one format)."""
    gap = b"\0\0" * int(SAMPLE_RATE * GAP_SECONDS)
    with wave.open(out, "wb") as sampler:
        sampler.setnchannels(1)
        sampler.setsampwidth(2)
        sampler.setframerate(SAMPLE_RATE)
        for path in paths:
            with wave.open(path, "rb") as clip:
                sampler.writeframes(clip.readframes(clip.getnframes()))
            sampler.writeframes(gap)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program_dir")
    parser.add_argument("--samples", required=True, help="folder for the samplers and spectrograms")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--espeak", default=shutil.which("espeak-ng"))
    parser.add_argument("--sox", default=shutil.which("sox"))
    args = parser.parse_args()
    for tool, path in (("espeak-ng", args.espeak), ("sox", args.sox)):
        if not path or not os.path.exists(path):
            sys.exit("voices: %s is missing (scripts/setup installs it)" % tool)

    os.makedirs(args.samples, exist_ok=True)
    jobs = []
    folders = {}
    for kind, dialect in SETS:
        folder = os.path.join(args.program_dir, "sound", "%d%d" % (kind, dialect))
        os.makedirs(folder, exist_ok=True)
        folders[(kind, dialect)] = folder
        for name, text, call in CLIPS:
            jobs.append((args.espeak, args.sox, kind, dialect, name, text, call, folder))
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            written = list(pool.map(speak, jobs))
    except subprocess.CalledProcessError as e:
        sys.exit("voices: %s failed: %s" % (e.cmd[0], (e.stderr or b"").decode(errors="replace").strip()))

    for (kind, dialect), folder in folders.items():
        paths = [p for p in written if os.path.dirname(p) == folder]
        level_set(args.sox, paths)
        base = os.path.join(args.samples, "sampler_%d%d" % (kind, dialect))
        write_sampler(paths, base + ".wav")
        title = "voice set %d%d: %s, %s" % (kind, dialect, "male" if kind == 0 else "female",
                                            "Mandarin" if dialect == 0 else "dialect (Cantonese)")
        subprocess.run([args.sox, base + ".wav", "-n", "rate", "22050", "spectrogram", "-X", "100", "-y", "300",
                        "-z", "80", "-t", title, "-o", base + ".png"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
