#!/usr/bin/env python3
"""Regenerates the artwork of the classroom window: board tools, the bottom bar's
buttons, the volume pictures and the window buttons.

Needs ImageMagick's `convert`; run from this folder. Buttons come in up to three
looks: "active_" (orange), plain (light grey) and "mute_" (dark grey, disabled).
"""
import subprocess

LOOKS = {"active_": "rgb(243,152,2)", "": "rgb(220,220,220)", "mute_": "rgb(85,85,85)"}
SMALL = ["-strip", "-define", "png:compression-level=9"]


def run(*args):
    subprocess.run(["convert", *args], check=True)


def outline(colour, *draws):
    return ["-fill", "none", "-stroke", colour, "-strokewidth", "2", *draws]


# Board tools, 24 x 24, drawn as lines in the look's colour.
TOOLS = {
    "pen": lambda c: outline(c, "-draw", "line 5,19 17,7", "-draw", "line 17,7 20,4")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 4,20 5,16 8,19"],
    "erase": lambda c: outline(c, "-draw", "polygon 4,15 13,6 20,13 11,22")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 4,15 8,11 15,18 11,22"],
    "circular": lambda c: outline(c, "-draw", "ellipse 12,12 9,7 0,360"),
    "rect": lambda c: outline(c, "-draw", "rectangle 4,6 20,18"),
    "line": lambda c: outline(c, "-draw", "line 4,20 20,4"),
    "undo": lambda c: outline(c, "-draw", "arc 6,7 20,19 180,450")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 2,13 10,13 6,8"],
    "redo": lambda c: outline(c, "-draw", "arc 4,7 18,19 90,360")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 14,13 22,13 18,8"],
}
for name, shape in TOOLS.items():
    for look, colour in LOOKS.items():
        run("-size", "24x24", "xc:none", *shape(colour), *SMALL, f"{look}{name}.png")

# Width dots beside the width slider.
for look, colour in (("", "white"), ("mute_", "rgb(85,85,85)")):
    run("-size", "18x18", "xc:none", "-fill", colour, "-draw", "circle 9,9 9,2", *SMALL, f"{look}max_circular.png")
    run("-size", "18x18", "xc:none", "-fill", colour, "-draw", "circle 9,9 9,6", *SMALL, f"{look}min_circular.png")

# Bottom bar buttons: a picture above a caption-free bar, 30 x 30.
BAR = {
    "camera": lambda c: outline(c, "-draw", "roundrectangle 3,9 20,23 2,2")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 21,13 27,9 27,23 21,19"],
    "homework": lambda c: outline(c, "-draw", "rectangle 6,4 24,26", "-draw", "line 10,10 20,10",
                                  "-draw", "line 10,15 20,15", "-draw", "line 10,20 16,20"),
    "paint": lambda c: outline(c, "-draw", "line 6,24 22,8", "-draw", "circle 8,22 8,19")
    + ["-stroke", "none", "-fill", c, "-draw", "polygon 20,6 24,6 24,10"],
    "full": lambda c: outline(c, "-draw", "polyline 4,11 4,4 11,4", "-draw", "polyline 19,4 26,4 26,11",
                              "-draw", "polyline 26,19 26,26 19,26", "-draw", "polyline 11,26 4,26 4,19"),
}
for name, shape in BAR.items():
    looks = ("active_", "", "mute_") if name == "camera" else ("active_", "")
    for look in looks:
        run("-size", "30x30", "xc:none", *shape(LOOKS[look]), *SMALL, f"{look}{name}.png")

# Microphone and speaker, 20 x 18.
for look, colour in (("active_", "rgb(243,152,2)"), ("", "white"), ("mute_", "rgb(120,120,120)")):
    draws = outline(colour, "-draw", "roundrectangle 7,1 13,11 3,3", "-draw", "arc 4,5 16,14 0,180",
                    "-draw", "line 10,14 10,17")
    if look == "mute_":
        draws += ["-stroke", "rgb(183,48,39)", "-draw", "line 3,2 17,16"]
    run("-size", "20x18", "xc:none", *draws, *SMALL, f"{look}mic.png")
for look, colour in (("active_", "rgb(243,152,2)"), ("", "white")):
    draws = ["-fill", colour, "-draw", "polygon 2,6 6,6 11,2 11,16 6,12 2,12"]
    if look == "active_":
        draws += outline(colour, "-draw", "arc 9,5 16,13 300,420")
    run("-size", "20x18", "xc:none", *draws, *SMALL, f"{look}vol.png")

# Window buttons of the chat panel's top bar, 20 x 20, dark on white.
DARK = "rgb(102,102,102)"
run("-size", "20x20", "xc:none", "-fill", DARK, "-draw", "rectangle 4,13 15,14", *SMALL, "min.png")
run("-size", "20x20", "xc:none", *outline(DARK, "-draw", "rectangle 4,4 15,15"), *SMALL, "maxminum.png")
run("-size", "20x20", "xc:none", *outline(DARK, "-draw", "rectangle 3,7 12,16", "-draw", "polyline 7,7 7,3 16,3 16,12 12,12"),
    *SMALL, "reset_max.png")
run("-size", "20x20", "xc:none", *outline(DARK, "-draw", "line 4,4 15,15", "-draw", "line 15,4 4,15"), *SMALL, "close.png")
