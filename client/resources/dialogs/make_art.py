#!/usr/bin/env python3
"""Regenerates the artwork of the shared dialogs and painted widgets.

Needs ImageMagick's `convert`; run from this folder.
"""
import math
import os
import subprocess
import tempfile

ORANGE = "rgb(243,151,0)"
SMALL = ["-strip", "-define", "png:compression-level=9"]


def run(*args):
    subprocess.run(["convert", *args], check=True)


# Main window background: a soft blue-to-white gradient with a light band.
run("-size", "480x300", "gradient:#dcecff-#ffffff",
    "-fill", "rgba(255,255,255,0.35)",
    "-draw", "polygon 0,210 480,120 480,170 0,260",
    *SMALL, "stu_background.png")

# "Switch institution" icon: an orange tile with two opposite white arrows.
run("-size", "30x22", "xc:" + ORANGE, "-fill", "white", "-stroke", "none",
    "-draw", "rectangle 6,6 20,8", "-draw", "polygon 20,3 25,7 20,11",
    "-draw", "rectangle 10,14 24,16", "-draw", "polygon 10,11 5,15 10,19",
    *SMALL, "switch_organization.png")

# Loading animation: a ring of eight dots whose largest dot turns round (GIF
# keeps only on/off transparency, so the trail is drawn by size, not alpha).
with tempfile.TemporaryDirectory() as tmp:
    frames = []
    for i in range(8):
        args = ["-size", "64x64", "xc:none"]
        for j in range(8):
            k = (j - i) % 8
            radius = 2.0 + 4.0 * (k / 7.0)
            x = 32 + 22 * math.cos(2 * math.pi * j / 8)
            y = 32 + 22 * math.sin(2 * math.pi * j / 8)
            args += ["-fill", ORANGE,
                     "-draw", "circle %.1f,%.1f %.1f,%.1f" % (x, y, x + radius, y)]
        frame = os.path.join(tmp, "f%d.png" % i)
        run(*args, frame)
        frames.append(frame)
    run("-dispose", "background", "-delay", "10", "-loop", "0", *frames,
        "-layers", "optimize", "loading.gif")

# Application icon: an orange disc with a white open book.
run("-size", "64x64", "xc:none", "-fill", ORANGE, "-draw", "circle 32,32 32,2",
    "-fill", "white", "-draw", "polygon 14,20 31,24 31,46 14,42",
    "-draw", "polygon 50,20 33,24 33,46 50,42", *SMALL, "icon.png")
run("icon.png", "-define", "icon:auto-resize=32,16", "icon.ico")
