#!/usr/bin/env python3
"""Writes the comparison's input, and reports the largest sample difference of two float WAVs.

  wavdiff.py input FILE RATE   a stereo test phrase at RATE, as 32-bit float
  wavdiff.py diff A B          the largest |a - b| over every sample; exit 1 when the files'
                               formats or lengths differ
"""
import array
import math
import struct
import sys

FLOAT = 3
EXTENSIBLE = 0xFFFE


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    fmt, samples, pos = None, None, 12
    while pos + 8 <= len(data):
        name, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if name == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == EXTENSIBLE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif name == b"data":
            samples = array.array("f")
            samples.frombytes(body)
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != FLOAT or fmt[3] != 32:
        sys.exit(f"{path}: not 32-bit float")
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt, samples


def write_input(path, rate):
    # Plucked notes in each channel and a burst of noise, so that every head and the spring ring.
    frames = int(0.6 * rate)
    seed = 1
    out = array.array("f")
    for i in range(frames):
        t = i / rate
        seed = (seed * 1103515245 + 12345) % 2**31
        noise = (seed / 2**30 - 1.0) * 0.2 if t < 0.01 else 0.0
        left = 0.4 * math.sin(2 * math.pi * 220 * t) * math.exp(-6 * t) + noise
        right = 0.4 * math.sin(2 * math.pi * 330 * t) * math.exp(-6 * t) - noise
        out.extend((left, right))
    if sys.byteorder != "little":
        out.byteswap()
    body = out.tobytes()
    fmt = struct.pack("<HHIIHHH", FLOAT, 2, rate, rate * 8, 8, 32, 0)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "input":
        write_input(sys.argv[2], int(sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "diff":
        (fa, a), (fb, b) = read(sys.argv[2]), read(sys.argv[3])
        if fa != fb or len(a) != len(b):
            sys.exit(f"formats or lengths differ: {fa} {len(a)} and {fb} {len(b)}")
        print(f"{max((abs(x - y) for x, y in zip(a, b)), default=0.0):.3e}")
    else:
        sys.exit(__doc__)


main()
