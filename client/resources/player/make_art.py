#!/usr/bin/env python3
"""Regenerates the artwork of the lesson player's controls, chat widgets, hints
and replay list.

Needs ImageMagick's `convert` and the WenQuanYi font; run from this folder.
"""
import subprocess

ORANGE = "rgb(243,151,0)"
TEAL = "rgb(29,169,162)"
WHITE = "white"
GREY = "rgb(150,150,150)"
DARK = "rgb(110,110,110)"
RED = "rgb(223,51,51)"
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SMALL = ["-strip", "-define", "png:compression-level=9"]


def run(*args):
    subprocess.run(["convert", *args], check=True)


def canvas(w, h):
    return ["-size", "%dx%d" % (w, h), "xc:none"]


# Bottom bar play/pause: two bars while playing ("video_stop"), an orange
# triangle once paused ("stop_on").
run(*canvas(24, 24), "-fill", WHITE, "-draw", "rectangle 6,4 9,19",
    "-draw", "rectangle 14,4 17,19", *SMALL, "video_stop.png")
run(*canvas(24, 24), "-fill", ORANGE, "-draw", "polygon 7,4 19,12 7,20",
    *SMALL, "stop_on.png")

# Large mark over the video: a dark disc with a triangle (playing) or two bars
# (paused).
run(*canvas(88, 88), "-fill", "rgba(0,0,0,0.55)", "-draw", "circle 44,44 44,2",
    "-fill", WHITE, "-draw", "polygon 34,26 64,44 34,62", *SMALL, "play.png")
run(*canvas(88, 88), "-fill", "rgba(0,0,0,0.55)", "-draw", "circle 44,44 44,2",
    "-fill", WHITE, "-draw", "rectangle 31,26 39,62", "-draw", "rectangle 49,26 57,62",
    *SMALL, "stop.png")

# Full-screen chat switch: a speech bubble, teal when the overlay shows.
for name, colour in (("fullChatOnBtn.png", TEAL), ("fullChatOffBtn.png", DARK)):
    run(*canvas(51, 39), "-fill", colour, "-draw", "roundrectangle 4,4 46,28 8,8",
        "-draw", "polygon 12,27 12,36 22,27", "-fill", WHITE,
        "-draw", "circle 15,16 17,16", "-draw", "circle 25,16 27,16", "-draw", "circle 35,16 37,16",
        *SMALL, name)

# Microphone: white at rest, teal under the mouse.
for name, colour in (("micro_off.png", WHITE), ("micro_on.png", TEAL)):
    run(*canvas(16, 16), "-fill", colour, "-draw", "roundrectangle 5,1 10,10 3,3",
        "-fill", "none", "-stroke", colour, "-strokewidth", "1.5", "-draw", "arc 3,4 12,12 0,180",
        "-stroke", "none", "-fill", colour, "-draw", "rectangle 7,12 8,15",
        "-draw", "rectangle 4,14 11,15", *SMALL, name)

# Camera (no action in the player): a grey body with a lens and a side flap.
run(*canvas(32, 32), "-fill", GREY, "-draw", "roundrectangle 3,9 21,23 3,3",
    "-draw", "polygon 22,14 29,10 29,22 22,18", "-fill", "rgb(60,60,60)",
    "-draw", "circle 12,16 15,16", *SMALL, "video_camera_off.png")

# Speaker: white, grey while disabled, white with a red cross when muted.
def speaker(colour, extra, name):
    run(*canvas(35, 35), "-fill", colour, "-draw", "rectangle 7,13 12,22",
        "-draw", "polygon 12,13 19,7 19,28 12,22", *extra, *SMALL, name)


WAVES = ["-fill", "none", "-stroke", WHITE, "-strokewidth", "2",
         "-draw", "arc 14,11 26,24 -50,50", "-draw", "arc 14,6 31,29 -50,50"]
speaker(WHITE, WAVES, "sourd_off.png")
speaker(DARK, ["-fill", "none", "-stroke", DARK, "-strokewidth", "2",
               "-draw", "arc 14,11 26,24 -50,50", "-draw", "arc 14,6 31,29 -50,50"], "sourd_off2.png")
speaker(WHITE, ["-stroke", RED, "-strokewidth", "2.5", "-draw", "line 22,13 30,21",
                "-draw", "line 30,13 22,21"], "sound_mute.png")

# Leave full screen: four corners pointing inwards.
run(*canvas(20, 20), "-fill", "none", "-stroke", WHITE, "-strokewidth", "2",
    "-draw", "polyline 7,1 7,7 1,7", "-draw", "polyline 13,1 13,7 19,7",
    "-draw", "polyline 1,13 7,13 7,19", "-draw", "polyline 19,13 13,13 13,19",
    *SMALL, "out_full_screen.png")

# Full screen (corners pointing outwards) and full window (a window frame);
# orange while on.
for suffix, colour in (("off", WHITE), ("on", ORANGE)):
    run(*canvas(32, 32), "-fill", "none", "-stroke", colour, "-strokewidth", "2",
        "-draw", "polyline 5,12 5,5 12,5", "-draw", "polyline 20,5 27,5 27,12",
        "-draw", "polyline 5,20 5,27 12,27", "-draw", "polyline 27,20 27,27 20,27",
        *SMALL, "full_screen_%s.png" % suffix)
    run(*canvas(32, 32), "-fill", "none", "-stroke", colour, "-strokewidth", "2",
        "-draw", "rectangle 5,7 27,25", "-draw", "line 5,11 27,11",
        *SMALL, "full_window_%s.png" % suffix)

# Refresh: a ring with an arrow head, white at rest and teal under the mouse.
for name, colour in (("video_refresh_off.png", WHITE), ("video_refresh_on.png", TEAL)):
    run(*canvas(32, 32), "-fill", "none", "-stroke", colour, "-strokewidth", "3",
        "-draw", "arc 6,6 26,26 40,320", "-stroke", "none", "-fill", colour,
        "-draw", "polygon 20,2 29,8 19,13", *SMALL, name)

# Device check (no action): a monitor with a tick.
run(*canvas(32, 32), "-fill", "none", "-stroke", WHITE, "-strokewidth", "2",
    "-draw", "roundrectangle 4,6 28,22 2,2", "-draw", "line 16,22 16,27", "-draw", "line 10,27 22,27",
    "-stroke", TEAL, "-draw", "polyline 11,14 15,18 22,10", *SMALL, "check_device_off.png")

# Raise hand: an open hand, grey while off and white on the red button.
for name, colour in (("raise_hand_off.png", "rgb(170,170,170)"), ("raise_hand_on.png", WHITE)):
    run(*canvas(23, 29), "-fill", colour,
        "-draw", "roundrectangle 4,5 7,18 2,2", "-draw", "roundrectangle 8,1 11,17 2,2",
        "-draw", "roundrectangle 12,2 15,17 2,2", "-draw", "roundrectangle 16,5 19,18 2,2",
        "-draw", "roundrectangle 4,13 19,27 6,6", "-draw", "polygon 0,13 3,12 6,20 4,22",
        *SMALL, name)

# Teacher badge: a teal tag reading "老师".
run("-size", "26x16", "xc:none", "-fill", TEAL, "-draw", "roundrectangle 0,0 25,15 4,4",
    "-fill", WHITE, "-font", FONT, "-pointsize", "10", "-gravity", "center",
    "-annotate", "+0+0", "老师", *SMALL, "teacher_id.png")

# Back to the newest message: a teal pill with a down arrow and "最新消息".
run("-size", "78x28", "xc:none", "-fill", TEAL, "-draw", "roundrectangle 0,0 77,27 13,13",
    "-fill", WHITE, "-draw", "polygon 8,11 16,11 12,17", "-font", FONT, "-pointsize", "11",
    "-gravity", "west", "-annotate", "+21+0", "最新消息", *SMALL, "chat_return_bottom.png")

# Small-class notice logo: an orange disc with a white raised hand outline.
run(*canvas(26, 26), "-fill", ORANGE, "-draw", "circle 13,13 13,1", "-fill", WHITE,
    "-draw", "roundrectangle 9,6 11,15 1,1", "-draw", "roundrectangle 12,5 14,15 1,1",
    "-draw", "roundrectangle 15,7 17,15 1,1", "-draw", "roundrectangle 9,12 17,20 3,3",
    *SMALL, "tinyclass_logo.png")

# Replay list button marks: chevrons up (list closed) and down (open).
run(*canvas(10, 10), "-fill", ORANGE, "-draw", "polygon 1,7 5,2 9,7", *SMALL, "uncheck.png")
run(*canvas(10, 10), "-fill", ORANGE, "-draw", "polygon 1,3 5,8 9,3", *SMALL, "ischeck.png")

# Replay row mark: a small grey play triangle in a ring.
run(*canvas(14, 14), "-fill", "none", "-stroke", "rgb(204,204,204)", "-strokewidth", "1",
    "-draw", "circle 7,7 7,1", "-stroke", "none", "-fill", "rgb(204,204,204)",
    "-draw", "polygon 5,4 10,7 5,10", *SMALL, "reply_list_logo.png")

# Volume popup's settings button: a small grey gear.
run(*canvas(16, 16), "-fill", "rgb(120,120,120)", "-draw", "circle 8,8 8,2",
    "-draw", "rectangle 7,0 9,16", "-draw", "rectangle 0,7 16,9",
    "-draw", "polygon 2,3 3,2 14,13 13,14", "-draw", "polygon 13,2 14,3 3,14 2,13",
    "-fill", WHITE, "-draw", "circle 8,8 8,6", *SMALL, "audio_setting.png")

# Microphone hint's close button: a grey cross.
run(*canvas(12, 12), "-fill", "none", "-stroke", "rgb(150,150,150)", "-strokewidth", "1.6",
    "-draw", "line 2,2 10,10", "-draw", "line 10,2 2,10", *SMALL, "audio_hint.png")
