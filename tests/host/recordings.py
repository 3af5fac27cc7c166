#!/usr/bin/env python3
"""Reads what jack_rec recorded (16-bit WAV, the source in the first channel and the plug-in's
output in the second) for the JACK host tests.

  recordings.py delayed FILE LATENCY
      prints the largest difference, in full scale, between the output and the source moved on by
      LATENCY samples, then the source's peak
  recordings.py same-from-start A B SKIP
      aligns two recordings on the first sample the source played after the transport started, and
      prints how many output samples from SKIP samples after that on differ, and how many were compared
"""
import struct
import sys
import wave

FULL_SCALE = 32768.0


def channels(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit(f"{path}: expected 16-bit stereo")
        frames = w.getnframes()
        samples = struct.unpack(f"<{frames * 2}h", w.readframes(frames))
    return samples[0::2], samples[1::2]


def delayed(path, latency):
    source, output = channels(path)
    span = len(source) - latency
    if span <= 0:
        sys.exit(f"{path}: shorter than the latency")
    worst = max(abs(output[i + latency] - source[i]) for i in range(span))
    print(worst / FULL_SCALE, max(abs(s) for s in source) / FULL_SCALE)


def first_sound(source, path):
    for i, s in enumerate(source):
        if s != 0:
            return i
    sys.exit(f"{path}: the source never played")


def same_from_start(path_a, path_b, skip):
    source_a, output_a = channels(path_a)
    source_b, output_b = channels(path_b)
    start_a = first_sound(source_a, path_a) + skip
    start_b = first_sound(source_b, path_b) + skip
    span = min(len(output_a) - start_a, len(output_b) - start_b)
    if span <= 0:
        sys.exit("the recordings end before the span to compare")
    differing = sum(1 for i in range(span) if output_a[start_a + i] != output_b[start_b + i])
    print(differing, span)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "delayed":
        delayed(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1] == "same-from-start":
        same_from_start(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)
