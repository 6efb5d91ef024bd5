#!/usr/bin/env python3
"""Writes pravik.ico from the six logo sizes in packaging/icons: each image
is stored as its PNG (32 bits per pixel with transparency), as Windows reads
icon entries since Vista. Run again whenever the logo changes."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
sizes = [256, 64, 48, 32, 24, 16]
images = []
for s in sizes:
    with open(os.path.join(here, "..", "icons", f"pravik-{s}.png"), "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    w, h, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert (w, h) == (s, s) and depth == 8 and colour == 6, f"pravik-{s}.png must be RGBA {s}x{s}"
    images.append(data)
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for s, data in zip(sizes, images):
    out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
with open(os.path.join(here, "pravik.ico"), "wb") as f:
    f.write(out)
