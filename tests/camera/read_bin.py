#!/usr/bin/env python3
"""Reads a thermal recording (.bin) on its own terms, for the recorder tests.

Prints the header as "width height tag frames", then one line per frame with
its values decoded to degrees ("%.1f"): v / 10, and v / 10 >= 900 meaning
-(v / 10 - 900). Exits 1 when the file is shorter than its header.
"""
import struct
import sys


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 6:
        return 1
    width, height, tag = struct.unpack_from("<HHH", data, 0)
    frame_bytes = width * height * 2
    frames = (len(data) - 6) // frame_bytes if frame_bytes else 0
    print(width, height, tag, frames)
    for i in range(frames):
        values = struct.unpack_from("<%dh" % (width * height), data, 6 + i * frame_bytes)
        out = []
        for v in values:
            t = v / 10.0
            if t >= 900.0:
                t = -(t - 900.0)
            out.append("%.1f" % t)
        print(" ".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
