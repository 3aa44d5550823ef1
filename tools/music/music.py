#!/usr/bin/env python3
"""Composes the table's music from a fixed seed and writes it as sound/<style>/default.mp3 into a
program folder: a calm tune in the D major pentatonic on a koto over a warm pad, with a harp
playing the broken chords, 80 seconds that end on the chord they begin with, so that the player's
rewind loops without a seam.

    music.py PROGRAM_DIR --work WORK_DIR [--style NAME ...] [--fluidsynth F] [--lame L]
             [--soundfont SF2]

The MIDI file is rendered by fluidsynth with the TimGM6mb sound font and encoded by lame. In
WORK_DIR it leaves the MIDI file, the finished 16-bit WAV and a report of the levels. Python's
standard library only. Every run writes the same bytes."""

import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SEED = 0x51B0
RATE = 44100
TEMPO_BPM = 72
PPQ = 480  # MIDI ticks per quarter note
BAR = 4 * PPQ
EIGHTH = PPQ // 2
BARS = 24
LOOP_TICKS = BARS * BAR
TAIL_SECONDS = 8  # rendered past the loop's end and folded back onto its start

TARGET_RMS_DB = -16.0
PEAK_LIMIT_DB = -2.0  # before encoding; the decoded MP3 overshoots by a fraction of a dB
EDGE_FADE_MS = 25  # the loop's first and last samples are exactly silent
LIMIT_BLOCK = 32  # frames
LIMIT_AHEAD = 8  # blocks, about 6 ms
LIMIT_RELEASE_MS = 120

# General MIDI programs (0-based) and the channels they play on.
KOTO, HARP, WARM_PAD = 107, 46, 89
TUNE_CH, HARP_CH, PAD_CH = 0, 1, 2

# The D major pentatonic (D E F# A B) from D4 to D6: the tune's notes, by index.
SCALE = [62, 64, 66, 69, 71, 74, 76, 78, 81, 83, 86]
LOW, HIGH, CENTRE = 1, 9, 5

# Chords: the pad's voicing, the harp's bass root, and the scale's pitch classes that are chord
# tones (where the tune lands on strong beats).
CHORDS = {
    "D": ([54, 57, 62, 64], 38, {2, 6, 9}),
    "Bm7": ([54, 57, 62, 66], 47, {11, 2, 6, 9}),
    "Gadd9": ([57, 59, 62, 67], 43, {11, 2, 9}),
    "Asus4": ([57, 62, 64, 69], 45, {9, 2, 4}),
    "Em7": ([55, 59, 62, 64], 40, {4, 11, 2}),
}

# The form: (section, four chords or two for the intro and the ending).
FORM = [
    ("intro", ["D", "Gadd9"]),
    ("A", ["D", "Bm7", "Gadd9", "Asus4"]),
    ("A2", ["D", "Bm7", "Gadd9", "D"]),
    ("B", ["Em7", "Gadd9", "Bm7", "Asus4"]),
    ("B2", ["Em7", "Gadd9", "Bm7", "Asus4"]),
    ("A3", ["D", "Bm7", "Gadd9", "D"]),
    ("coda", ["Gadd9", "D"]),
]

# Calm rhythms of one bar, in eighths; the weights favour long notes.
RHYTHMS = [
    ([4, 4], 3), ([2, 2, 4], 4), ([3, 1, 4], 3), ([2, 2, 2, 2], 2), ([4, 2, 2], 3), ([6, 2], 2),
    ([2, 1, 1, 4], 2), ([3, 1, 2, 2], 2),
]
CADENCE_RHYTHMS = [([2, 6], 2), ([8], 1), ([1, 1, 6], 1)]


class Rng:
    """xorshift32: the same numbers on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def below(self, n):
        return self.next() % n

    def weighted(self, items):
        total = sum(w for _, w in items)
        pick = self.below(total)
        for item, w in items:
            if pick < w:
                return item
            pick -= w
        return items[-1][0]


# --- Composition -----------------------------------------------------------------------------

class Note:
    __slots__ = ("channel", "start", "length", "pitch", "velocity")

    def __init__(self, channel, start, length, pitch, velocity):
        self.channel, self.start, self.length, self.pitch, self.velocity = channel, start, length, pitch, velocity


def chord_tone_near(index, pcs, toward):
    """The scale index of a chord tone at most one step from `index` (itself first, then the
    one in the direction the tune is heading); `index` itself when none is that close."""
    if SCALE[index] % 12 in pcs:
        return index
    for i in (index + toward, index - toward):
        if LOW <= i <= HIGH and SCALE[i] % 12 in pcs:
            return i
    return index


def ending_near(index, pc):
    """The scale index with pitch class pc nearest to `index` (the lower one on a tie)."""
    options = [i for i in range(LOW, HIGH + 1) if SCALE[i] % 12 == pc]
    return min(options, key=lambda i: (abs(i - index), i))


def phrase(rng, chords, end_pc, start=None, keep=None):
    """Four bars of tune over chords: an arch that rises from the scale index `start` and comes
    down by step to a long note of pitch class end_pc. `keep` holds the first bars of an earlier
    phrase to repeat (the motif); the rest continues from its last note."""
    bars = [list(b) for b in (keep or [])]
    rhythms = [rng.weighted(CADENCE_RHYTHMS if b == 3 else RHYTHMS) for b in range(len(bars), 4)]
    total = sum(len(r) for r in rhythms)
    height = 2 + rng.below(2)
    base = bars[-1][-1][2] if bars else start
    index = base
    count = 0
    for rhythm in rhythms:
        b = len(bars)
        notes, at = [], 0
        for k, eighths in enumerate(rhythm):
            count += 1
            last = b == 3 and k == len(rhythm) - 1
            if last:
                index = ending_near(index, end_pc)
            elif b == 3 and k == len(rhythm) - 2:
                # The note before the ending lies one step above it (or below when at the top).
                goal = ending_near(index, end_pc)
                index = goal + 1 if goal < HIGH else goal - 1
            else:
                f = count / total
                target = base + round(height * math.sin(math.pi * min(1.0, f * 1.25)))
                toward = 1 if target > index else -1 if target < index else (1 if rng.below(2) else -1)
                step = rng.weighted([(toward, 6), (-toward, 2), (2 * toward, 1)])
                moved = index + step
                if not LOW <= moved <= HIGH:
                    moved = index - step
                if at % 4 == 0:
                    snapped = chord_tone_near(moved, CHORDS[chords[b]][2], toward)
                    moved = snapped if snapped != index else moved
                index = moved
            notes.append((at, eighths, index))
            at += eighths
        bars.append(notes)
    return bars


def compose():
    rng = Rng(SEED)
    tune = []  # per bar: [(eighth offset, eighths, scale index)]; [] where the tune rests
    chords = []
    a = b = None
    for section, progression in FORM:
        chords += progression
        if section == "intro":
            tune += [[], []]
        elif section == "A":
            a = phrase(rng, progression, 9, start=CENTRE - 2)
            tune += a
        elif section == "A2":
            tune += phrase(rng, progression, 2, keep=a[:2])
        elif section == "B":
            b = phrase(rng, progression, 4, start=CENTRE)
            tune += b
        elif section == "B2":
            tune += phrase(rng, progression, 9, keep=b[:2])
        elif section == "A3":
            tune += phrase(rng, progression, 2, keep=a[:3])
        else:
            # The ending echoes the motif's first bar and settles on D, as the piece began.
            tune.append(a[0])
            tune.append([(0, 8, ending_near(a[0][-1][2], 2))])
    assert len(chords) == BARS and len(tune) == BARS
    return tune, chords, rng


def arrange(tune, chords, rng):
    notes = []
    for bar, (melody, chord) in enumerate(zip(tune, chords)):
        t0 = bar * BAR
        section_gain = 0.92 if 10 <= bar < 18 else 1.0  # the middle is a little softer
        # The tune: each note slightly detached, the first of a bar a little stronger.
        for at, eighths, index in melody:
            vel = (86 if at == 0 else 76) + rng.below(9) - 4
            if eighths >= 4:
                vel += 4
            length = eighths * EIGHTH - 24
            notes.append(Note(TUNE_CH, t0 + at * EIGHTH, length, SCALE[index], int(vel * section_gain)))
        # The harp: the root on the first beat, then the chord broken upwards in quarters.
        pad, root, _ = CHORDS[chord]
        last = bar == BARS - 1
        pattern = [(0, root), (2, root + 7), (4, root + 12), (6, pad[1] + 12 if pad[1] + 12 < 78 else pad[1])]
        for at, pitch in (pattern[:1] if last else pattern):
            vel = (60 if at == 0 else 50) + rng.below(7) - 3
            length = (8 - at) * EIGHTH if last else 4 * EIGHTH
            notes.append(Note(HARP_CH, t0 + at * EIGHTH, length, pitch, int(vel * section_gain)))
        # The pad: the chord held the whole bar, overlapping the next a little.
        for pitch in pad:
            notes.append(Note(PAD_CH, t0, BAR + (0 if last else 30), pitch, 68))
    return notes


# --- MIDI --------------------------------------------------------------------------------------

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track(events):
    """A track chunk from (tick, order, bytes) events."""
    body = bytearray()
    now = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        body += varlen(tick - now) + data
        now = tick
    body += varlen(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def expression_ramp(channel, start, end, v0, v1, steps):
    out = []
    for k in range(steps + 1):
        tick = start + (end - start) * k // steps
        out.append((tick, 1, bytes([0xB0 | channel, 11, int(round(v0 + (v1 - v0) * k / steps))])))
    return out


def midi_bytes(notes):
    tempo = 60_000_000 // TEMPO_BPM
    end = LOOP_TICKS + TAIL_SECONDS * TEMPO_BPM * PPQ // 60
    conductor = [(0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
                 (0, 0, b"\xff\x58\x04\x04\x02\x18\x08"),
                 (end, 9, b"\xff\x01\x00")]  # keeps the file (and the render) going for the tail
    setup = {  # program, volume, pan, reverb send, chorus send
        TUNE_CH: (KOTO, 100, 58, 52, 0),
        HARP_CH: (HARP, 72, 76, 64, 0),
        PAD_CH: (WARM_PAD, 72, 64, 80, 20),
    }
    tracks = [track(conductor)]
    for channel, (program, volume, pan, reverb, chorus) in setup.items():
        ev = [(0, 0, bytes([0xC0 | channel, program])),
              (0, 0, bytes([0xB0 | channel, 7, volume])),
              (0, 0, bytes([0xB0 | channel, 10, pan])),
              (0, 0, bytes([0xB0 | channel, 91, reverb])),
              (0, 0, bytes([0xB0 | channel, 93, chorus])),
              (0, 0, bytes([0xB0 | channel, 11, 127]))]
        if channel == PAD_CH:
            # The pad swells in over the first bar and fades out over the last, so the loop's
            # seam falls where the music breathes.
            ev += expression_ramp(channel, 0, BAR, 70, 127, 24)
            ev += expression_ramp(channel, LOOP_TICKS - BAR, LOOP_TICKS - PPQ // 4, 127, 0, 24)
        for n in notes:
            if n.channel == channel:
                ev.append((n.start, 3, bytes([0x90 | channel, n.pitch, max(1, min(127, n.velocity))])))
                ev.append((n.start + n.length, 2, bytes([0x80 | channel, n.pitch, 0])))
        tracks.append(track(ev))
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ) + b"".join(tracks)


# --- Rendering and levels ----------------------------------------------------------------------

def render(fluidsynth, soundfont, midi_path, raw_path):
    command = [fluidsynth, "-q", "-n", "-i", "-C", "0", "-R", "1", "-g", "0.5", "-r", str(RATE),
               "-T", "raw", "-O", "float", "-E", "little",
               "-o", "synth.reverb.room-size=0.55", "-o", "synth.reverb.damp=0.35",
               "-o", "synth.reverb.width=0.8", "-o", "synth.reverb.level=0.6",
               "-o", "synth.chorus.depth=4", "-o", "synth.chorus.level=1.0",
               "-o", "synth.cpu-cores=1",
               "-F", raw_path, soundfont, midi_path]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(raw_path):
        raise SystemExit(f"music: fluidsynth failed ({result.returncode}): {result.stderr.strip()}")
    samples = array.array("f")
    with open(raw_path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def db(value):
    return 20 * math.log10(max(value, 1e-9))


def rms(samples, start=0, end=None):
    end = len(samples) if end is None else end
    if end <= start:
        return 0.0
    part = samples[start:end]
    return math.sqrt(math.fsum(x * x for x in part) / len(part))


def peak(samples):
    return max(max(samples), -min(samples)) if samples else 0.0


def loop_samples(rendered):
    """Folds everything rendered after the loop's end back onto its start (the reverb and the
    last notes ring on into the repeat), takes out any offset from zero, then fades the first and
    last few milliseconds to silence."""
    loop = 2 * (LOOP_TICKS * 60 * RATE // (TEMPO_BPM * PPQ))
    if len(rendered) < loop:
        raise SystemExit(f"music: fluidsynth rendered {len(rendered) // 2} frames, fewer than the loop's {loop // 2}")
    out = rendered[:loop]
    tail = rendered[loop:]
    for i in range(min(len(tail), loop)):
        out[i] += tail[i]
    for c in (0, 1):  # no offset, so that the faded ends sit at zero and the seam is silent
        offset = math.fsum(out[c::2]) / (loop // 2)
        for i in range(c, loop, 2):
            out[i] -= offset
    fade = 2 * (RATE * EDGE_FADE_MS // 1000)
    for i in range(0, fade, 2):
        g = 0.5 - 0.5 * math.cos(math.pi * i / fade)
        for c in (0, 1):
            out[i + c] *= g
            out[loop - 2 - i + c] *= g
    return out


def limiter_gains(samples, ceiling):
    """A look-ahead peak limiter's gain per block of LIMIT_BLOCK frames: each block's gain keeps
    its peak under the ceiling, falls towards a coming peak over LIMIT_AHEAD blocks and recovers
    with a time constant of LIMIT_RELEASE_MS."""
    frames = len(samples) // 2
    blocks = (frames + LIMIT_BLOCK - 1) // LIMIT_BLOCK
    need = []
    for b in range(blocks):
        part = samples[2 * b * LIMIT_BLOCK:2 * (b + 1) * LIMIT_BLOCK]
        top = max(max(part), -min(part))
        need.append(min(1.0, ceiling / top) if top > 0 else 1.0)
    recover = 1 - math.exp(-LIMIT_BLOCK / (RATE * LIMIT_RELEASE_MS / 1000))
    gains = []
    g = 1.0
    for b in range(blocks):
        # Ramp down to the lowest need ahead; the block itself and the one before must hold too.
        ahead = min(need[k] + (1 - need[k]) * (k - b) / (LIMIT_AHEAD + 1)
                    for k in range(b, min(blocks, b + LIMIT_AHEAD + 1)))
        target = min(ahead, need[b - 1] if b else 1.0)
        g = min(target, g + (1 - g) * recover)
        gains.append(g)
    gains.append(gains[-1])
    return gains


def apply_gains(samples, gains, scale):
    """Multiplies every frame by scale and its block gain, interpolated across the block."""
    out = array.array("f", bytes(4 * len(samples)))
    for b in range(len(gains) - 1):
        g0, g1 = gains[b] * scale, gains[b + 1] * scale
        first = 2 * b * LIMIT_BLOCK
        n = min(LIMIT_BLOCK, (len(samples) - first) // 2)
        for i in range(n):
            g = g0 + (g1 - g0) * i / LIMIT_BLOCK
            out[first + 2 * i] = samples[first + 2 * i] * g
            out[first + 2 * i + 1] = samples[first + 2 * i + 1] * g
    return out


def master(samples):
    """Scales to the target loudness with the peaks held under their limit by the limiter (two
    rounds: the limiter takes a little loudness away) and rounds to 16 bits without dither, so
    every run writes the same bytes. Returns the samples and the limiter's deepest cut."""
    limit = 10 ** (PEAK_LIMIT_DB / 20)
    scale = 10 ** (TARGET_RMS_DB / 20) / rms(samples)
    for _ in range(2):
        gains = limiter_gains(samples, limit / scale)
        out = apply_gains(samples, gains, scale)
        scale *= 10 ** (TARGET_RMS_DB / 20) / rms(out)
    gains = limiter_gains(samples, limit / scale)
    out = apply_gains(samples, gains, scale)
    pcm = array.array("h", (int(round(max(-1.0, min(1.0, x)) * 32767)) for x in out))
    return pcm, min(gains)


def write_wav(path, pcm):
    data = pcm.tobytes() if sys.byteorder == "little" else _swapped(pcm)
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16) + b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(head + data)


def _swapped(pcm):
    copy = array.array("h", pcm)
    copy.byteswap()
    return copy.tobytes()


def report(pcm, cut, path):
    frames = len(pcm) // 2
    x = array.array("f", (s / 32768 for s in pcm))
    edge = RATE // 100  # 10 ms
    lines = [
        f"seconds {frames / RATE:.2f}",
        f"rms_dbfs {db(rms(x)):.2f}",
        f"peak_dbfs {db(peak(x)):.2f}",
        f"limiter_deepest_cut_db {db(cut):.2f}",
        f"first_10ms_dbfs {db(rms(x, 0, 2 * edge)):.1f}",
        f"last_10ms_dbfs {db(rms(x, len(x) - 2 * edge)):.1f}",
        f"seam_step {max(abs(pcm[0] - pcm[-2]), abs(pcm[1] - pcm[-1]))}",
    ]
    # The level second by second, to see the shape of the piece.
    per_second = [f"{db(rms(x, 2 * RATE * s, 2 * RATE * (s + 1))):.0f}" for s in range(frames // RATE)]
    lines.append("seconds_rms_dbfs " + " ".join(per_second))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return lines


def encode(lame, wav_path, mp3_path):
    tmp = mp3_path + ".tmp"
    command = [lame, "--silent", "--nohist", "-q", "2", "-V", "3", "--noreplaygain", wav_path, tmp]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(tmp):
        raise SystemExit(f"music: lame failed ({result.returncode}): {result.stderr.strip()}")
    os.replace(tmp, mp3_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program_dir")
    parser.add_argument("--work", required=True, help="folder for the MIDI file, the WAV file and the report")
    parser.add_argument("--style", action="append", help="a style whose sound folder gets the music (default Classic)")
    parser.add_argument("--fluidsynth", default="fluidsynth")
    parser.add_argument("--lame", default="lame")
    parser.add_argument("--soundfont", default="/usr/share/sounds/sf2/TimGM6mb.sf2")
    args = parser.parse_args()
    for tool in (args.fluidsynth, args.lame):
        if not shutil.which(tool):
            raise SystemExit(f"music: {tool} not found (scripts/setup installs fluidsynth and lame)")
    if not os.path.isfile(args.soundfont):
        raise SystemExit(f"music: no sound font at {args.soundfont} (the package timgm6mb-soundfont)")
    os.makedirs(args.work, exist_ok=True)

    tune, chords, rng = compose()
    midi_path = os.path.join(args.work, "default.mid")
    with open(midi_path, "wb") as f:
        f.write(midi_bytes(arrange(tune, chords, rng)))
    with tempfile.TemporaryDirectory(dir=args.work) as scratch:
        rendered = render(args.fluidsynth, args.soundfont, midi_path, os.path.join(scratch, "render.raw"))
    pcm, cut = master(loop_samples(rendered))
    wav_path = os.path.join(args.work, "default.wav")
    write_wav(wav_path, pcm)
    lines = report(pcm, cut, os.path.join(args.work, "report.txt"))
    print("music: " + ", ".join(lines[:4]))

    styles = args.style or ["Classic"]
    first = None
    for style in styles:
        folder = os.path.join(args.program_dir, "sound", style)
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "default.mp3")
        if first is None:
            encode(args.lame, wav_path, target)
            first = target
        else:
            shutil.copyfile(first, target + ".tmp")
            os.replace(target + ".tmp", target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
