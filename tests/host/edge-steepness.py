#!/usr/bin/env python3
"""How sharply a capture of light text on a dark ground is drawn.

  edge-steepness.py IMAGE    prints the mean step between a pixel and its right or lower neighbour,
                             over the pixels where that step exceeds a tenth of the span from the
                             ground (the median level) to the brightest, as a share of that span.
                             Text drawn at its final size climbs from ground to ink within a pixel
                             or two; a drawing scaled up afterwards spreads each climb over twice as
                             many, halving the steps.
"""
import subprocess
import sys

EDGE = 0.1  # of the span: smaller steps are the ground's own texture


def grey_image(path):
    pgm = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                         check=True, capture_output=True).stdout
    # "P5 <width> <height> <max>" and one whitespace byte, then one byte a pixel.
    fields, at = [], 0
    while len(fields) < 4:
        while pgm[at:at + 1].isspace():
            at += 1
        start = at
        while not pgm[at:at + 1].isspace():
            at += 1
        fields.append(pgm[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, pgm[at + 1:at + 1 + width * height]


def steepness(width, height, levels):
    ground = sorted(levels)[len(levels) // 2]
    span = max(levels) - ground
    if span <= 0:
        sys.exit("edge-steepness: nothing is drawn")
    steps = []
    for y in range(height - 1):
        for x in range(width - 1):
            here = levels[y * width + x]
            step = max(abs(here - levels[y * width + x + 1]), abs(here - levels[(y + 1) * width + x]))
            if step > EDGE * span:
                steps.append(step)
    return sum(steps) / len(steps) / span


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(f"{steepness(*grey_image(sys.argv[1])):.3f}")
