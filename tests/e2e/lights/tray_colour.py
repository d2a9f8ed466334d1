#!/usr/bin/python3
# Counts the pixels of a screenshot's top band (the panel) within a small distance of each
# colour given as RRGGBB, one count a line: tray_colour.py SHOT.png HEIGHT RRGGBB...
import re
import subprocess
import sys

shot, height, colours = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
wanted = [tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for c in colours]
text = subprocess.run(["convert", shot, "-crop", f"100%x{height}+0+0", "-depth", "8", "txt:-"],
                      capture_output=True, text=True, check=True).stdout
counts = [0] * len(wanted)
for match in re.finditer(r"\((\d+),(\d+),(\d+)", text):
    pixel = tuple(int(v) for v in match.groups())
    for i, want in enumerate(wanted):
        if sum(abs(p - w) for p, w in zip(pixel, want)) < 30:
            counts[i] += 1
print("\n".join(map(str, counts)))
