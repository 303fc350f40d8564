#!/usr/bin/env python3
"""Regenerates the artwork of the classroom window's widgets and dialogs.

Needs ImageMagick's `convert`; run from this folder.
"""
import subprocess

ORANGE = "rgb(243,151,0)"
TEAL = "rgb(10,162,155)"
SMALL = ["-strip", "-define", "png:compression-level=9"]


def run(*args):
    subprocess.run(["convert", *args], check=True)


# Homework delete: a white cross on a transparent 10 x 10 square.
run("-size", "10x10", "xc:none", "-stroke", "white", "-strokewidth", "2",
    "-draw", "line 1,1 8,8", "-draw", "line 8,1 1,8", *SMALL, "delete_homework.png")

# Teacher mark: an orange tag with a white star-like dot.
run("-size", "16x14", "xc:none", "-fill", ORANGE, "-draw", "roundrectangle 0,0 15,13 3,3",
    "-fill", "white", "-draw", "polygon 8,2 10,6 14,6 11,9 12,12 8,10 4,12 5,9 2,6 6,6",
    *SMALL, "teacher_logo.png")

# Speaking indicator: three teal level bars of rising height.
run("-size", "14x14", "xc:none", "-fill", TEAL,
    "-draw", "rectangle 1,9 3,13", "-draw", "rectangle 6,5 8,13", "-draw", "rectangle 11,1 13,13",
    *SMALL, "vol_hint.png")

# Tile overlay buttons (24 x 24, dark round backs): rotate arrow and enlarge corners.
run("-size", "24x24", "xc:none", "-fill", "rgba(0,0,0,0.6)", "-draw", "circle 12,12 12,1",
    "-fill", "none", "-stroke", "white", "-strokewidth", "2", "-draw", "arc 6,6 18,18 200,500",
    "-stroke", "none", "-fill", "white", "-draw", "polygon 4,8 9,8 6,13",
    *SMALL, "rotate_btn.png")
run("-size", "24x24", "xc:none", "-fill", "rgba(0,0,0,0.6)", "-draw", "circle 12,12 12,1",
    "-fill", "none", "-stroke", "white", "-strokewidth", "2",
    "-draw", "polyline 6,10 6,6 10,6", "-draw", "polyline 14,18 18,18 18,14",
    *SMALL, "max_btn.png")

# Pop-out window: a "rotate" pill (68 x 16) and a close cross.
run("-size", "68x16", "xc:none", "-fill", "rgba(255,255,255,0.2)", "-draw", "roundrectangle 0,0 67,15 7,7",
    "-fill", "none", "-stroke", "white", "-strokewidth", "1.5", "-draw", "arc 6,3 16,13 200,500",
    "-stroke", "none", "-fill", "white", "-draw", "rectangle 22,7 60,8",
    *SMALL, "rotate_external_btn.png")
run("-size", "15x15", "xc:none", "-stroke", "white", "-strokewidth", "2",
    "-draw", "line 2,2 12,12", "-draw", "line 12,2 2,12", *SMALL, "external_close.png")

# Reminder mark: an orange triangle with a white exclamation mark.
run("-size", "24x24", "xc:none", "-fill", ORANGE, "-draw", "polygon 12,1 23,22 1,22",
    "-fill", "white", "-draw", "rectangle 11,8 13,15", "-draw", "rectangle 11,17 13,19",
    *SMALL, "warning.png")

# Mask window buttons (22 x 23): close cross and minimise bar, white on the dark mask.
run("-size", "22x23", "xc:none", "-stroke", "white", "-strokewidth", "2",
    "-draw", "line 5,6 16,17", "-draw", "line 16,6 5,17", *SMALL, "closeBtn.png")
run("-size", "22x23", "xc:none", "-fill", "white", "-draw", "rectangle 5,15 16,16",
    *SMALL, "smallBtn.png")

# The reminder dialog's window icon: an orange disc with a white open book.
run("-size", "32x32", "xc:none", "-fill", ORANGE, "-draw", "circle 16,16 16,1",
    "-fill", "white", "-draw", "polygon 7,10 15,12 15,23 7,21", "-draw", "polygon 25,10 17,12 17,23 25,21",
    "-define", "icon:auto-resize=32,16", "student_ico.ico")
