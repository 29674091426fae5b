#!/usr/bin/env python3
"""A studio's day at a real X display.

Starts Xvfb with a window manager, installs the station from the test build
into a fresh application folder and home (as scripts/run.sh installs it),
and works it only as an operator does: clicks at the controls' places on the
screen and key presses, both sent through the X server. Each step checks
what the station wrote (the sitting folder, the saved print, the settings
after a restart) and what the screen shows. A failed step leaves a
screenshot in the output folder. The last line reads "N passed, N failed".

Steps that wait for a mend are listed in WAITING and skipped with a line
that names what they wait for; VORL_XDAY_ALL=1 runs them too, and
VORL_XDAY_STEPS=N only the first N. Its waits
are doubled for slow machines; VORL_XDAY_TIME_SCALE sets that factor.

    studio_day.py --build BUILD_DIR --source SOURCE_DIR [--out FOLDER]
"""

import argparse
import json
import os
import re
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Display, Station, StepFailed, Views, check, dark, near, run, wait_for  # noqa: E402

# The camera's three pictures: a colour of their own under a yellow band
# along the top, so the screen tells them apart and shows which way is up.
PICTURES = {1: (200, 30, 30), 2: (30, 160, 40), 3: (40, 60, 200)}
BAND = (230, 220, 40)
PICTURE_SIZE = (800, 1200)
BAND_HEIGHT = 200

# Rows of the settings window's group list.
INPUT_GROUP_ROW = 2
START_SITTING_GROUP_ROW = 6
EXTERNAL_MONITORS_GROUP_ROW = 19
# The camera makes of the Input panel's source popup, in its order, when the
# images come from a camera.
CAMERA_MAKES = ["Sony St5", "Sony DKC 5000", "Kodak", "Fuji", "Camera Hot Folder", "Nikon", "Canon", "Camera PC-Card"]

PREVIEW_STRIP = 20  # the title strip the preview window draws above its content


class Day:
    def __init__(self, args):
        self.args = args
        self.out = args.out
        self.root = tempfile.mkdtemp(prefix="studio-day-")
        self.display = Display(log_folder=self.out)
        self.views = Views(os.path.join(args.source, "resources"))
        with open(os.path.join(args.source, "resources", "menus.json"), encoding="utf-8") as f:
            self.menus = json.load(f)["menus"]
        self.station = None
        self.sitting = None
        self.paler = None  # how far apart picture 1's colours are after the colour panel

    # -- helpers the steps share --

    def main_window(self, timeout=20.0):
        # Its title names the input; the splash before it has the bare name.
        return self.display.window(r"^Quintelo VORL-X \[Input: ", timeout)

    def preview(self, timeout=20.0):
        title, x, y, w, h = self.display.window(r"^Image Preview Window", timeout)
        return (title, x, y + PREVIEW_STRIP, w, h - PREVIEW_STRIP)

    def sittings_folder(self):
        return self.station.folder("MAIN IMAGES FOLDER \u0192")

    def jpegs(self, folder):
        if not os.path.isdir(folder):
            return []
        return sorted(n for n in os.listdir(folder) if n.lower().endswith(".jpg") and not n.startswith("."))

    def all_jpegs(self):
        """The pictures of every sitting folder (whichever sitting the earlier steps left open)."""
        found = set()
        for folder, _, names in os.walk(self.sittings_folder()):
            found.update(os.path.join(folder, n) for n in names if n.lower().endswith(".jpg") and not n.startswith("."))
        return found

    def popup_items(self, menu_id):
        return [item.get("text", "---") for item in self.menus[str(menu_id)]["items"]]

    def alert(self, timeout=10.0):
        """The alert in front (titled with the program's name)."""
        return self.display.window(r"^VORL-X$", timeout)

    def answer_alert(self, keys):
        """Brings the alert to the keyboard with a click on its text side, then presses keys."""
        _, x, y, w, h = self.alert()
        self.display.click(x + 8, y + 6)
        self.display.key(*keys)

    def shown_picture(self, shot, preview):
        """Which of the camera's pictures the preview shows (by the hue of its middle, so that a picture
        made paler still counts), or None."""
        _, x, y, w, h = preview
        votes = {}
        for fx in (0.3, 0.4, 0.5, 0.6, 0.7):
            for fy in (0.55, 0.65, 0.75, 0.85):
                number = picture_of(shot.pixel(int(x + w * fx), int(y + h * fy)))
                if number:
                    votes[number] = votes.get(number, 0) + 1
        if not votes:
            return None
        best = max(votes, key=votes.get)
        return best if votes[best] >= 3 else None

    def picture_extent(self, shot, preview, colour):
        """The width and height of the colour's largest area through the preview's middle."""
        _, x, y, w, h = preview
        match = near(colour, 45)
        best_w = max((b - a for a, b in shot.runs(y + int(h * 0.6), x, x + w, match)), default=0)
        column = x + w // 2
        for cx in range(x, x + w, 20):
            if match(shot.pixel(cx, y + int(h * 0.6))):
                column = cx
        ys = [yy for yy in range(y, y + h) if match(shot.pixel(column, yy))]
        return best_w, (ys[-1] - ys[0] if ys else 0)

    def thumbnails(self, shot):
        """The thumbnails' image columns [(start, end)] near their tops, and the row to click them on (the
        Camera Status window floats over the rest of them)."""
        _, x, y, w, h = self.display.window(r"^Thumbnails$")
        # Through the band of an upright picture, and through a turned one: any colour (a picture made
        # paler too), not the strip's white or grey.
        row = y + 10
        runs = shot.runs(row, x, x + w, lambda p: max(p) - min(p) > 40, min_length=20)
        return runs, row - 4, (x, y, w, h)

    # -- the day --

    def make_pictures(self):
        for number, colour in PICTURES.items():
            path = os.path.join(self.station.camera, f"shot{number}.jpg")
            run(["convert", "-size", f"{PICTURE_SIZE[0]}x{PICTURE_SIZE[1]}", f"xc:rgb{colour}",
                 "-fill", f"rgb{BAND}", "-draw", f"rectangle 0,0 {PICTURE_SIZE[0] - 1},{BAND_HEIGHT - 1}",
                 "-quality", "92", path])


def picture_of(p):
    """The camera's picture (1 red, 2 green, 3 blue) whose colour dominates the pixel, or None."""
    ranked = sorted(range(3), key=lambda c: p[c], reverse=True)
    if p[ranked[0]] - p[ranked[1]] < 30:
        return None
    for number, colour in PICTURES.items():
        if max(range(3), key=lambda c: colour[c]) == ranked[0]:
            return number
    return None


# ---- the steps ---------------------------------------------------------------------------------

def first_start(day):
    """The first start in a fresh home: the main window with its logo and the working folders."""
    day.station.start()
    main = day.main_window(timeout=120)
    for name in ("MAIN IMAGES FOLDER \u0192", "TEMPLATES FOLDER \u0192", "VORL PREFERENCES FOLDER \u0192"):
        check(os.path.isdir(day.station.folder(name)), f"no '{name}' in the application folder")
    templates = day.station.folder("TEMPLATES FOLDER \u0192")
    check(any(files for _, _, files in os.walk(templates)), "no starter templates were installed")
    _, x, y, w, h = main
    lx, ly, lw, lh = day.views.control(1000, "abou")
    wait_for("the main window's logo",
             lambda: day.display.shot().count((x + lx, y + ly, lw, lh), lambda p: p[2] > p[0] + 60) > 400, 10)


def camera_settings(day):
    """The settings window takes the camera input: Preferences, Input, Camera, Canon, Load image properties, OK."""
    d, v = day.display, day.views
    d.key("ctrl+comma")
    prefs = d.window(r"^Preferences$")
    lx, ly, lw, _ = v.control(1035, "cate")
    d.click_in(prefs, (lx, ly + 18 * INPUT_GROUP_ROW, lw, 18), dx=40)
    time.sleep(0.5)
    px, py, _, _ = v.control(1035, "view")
    panel = v.root(1041)["frame"]
    ox, oy = px + panel[0], py + panel[1]
    rx, ry, rw, rh = v.control(1041, "came")
    d.click_in(prefs, (ox + rx, oy + ry, rw, rh), dx=8)
    time.sleep(0.5)
    # The pictures keep their crop and colour settings from one sitting to the next.
    ax, ay, aw, ah = v.control(1041, "atlo")
    d.click_in(prefs, (ox + ax, oy + ay, aw, ah), dx=8)
    time.sleep(0.3)
    sx, sy, sw, sh = v.control(1041, "filp")
    d.choose_in_list((prefs[1] + ox + sx + sw // 2, prefs[2] + oy + sy + sh // 2),
                     CAMERA_MAKES.index("Canon"), len(CAMERA_MAKES))
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")
    wait_for("the main window's title to name the Canon camera",
             lambda: "[Input: Canon Camera]" in day.main_window()[0], 10)
    config = day.station.env["XDG_CONFIG_HOME"]
    check(any(n.endswith(".plist") for n in os.listdir(config)), "no settings were written")


def folder_chooser_in_front(day):
    """Preferences, Start Sitting, the memory card's Folder…: the folder chooser opens in front of the settings
    window; Escape closes it, Cancel the settings."""
    d, v = day.display, day.views
    prefs, (lx, ly, lw, _) = open_preferences(day, "4")
    time.sleep(0.3)
    d.click_in(prefs, (lx, ly + 18 * START_SITTING_GROUP_ROW, lw, 18), dx=40)
    time.sleep(1.0)
    px, py, _, _ = v.control(1035, "view")
    panel = v.root(1043)["frame"]
    bx, by, bw, bh = v.control(1043, "pcim")
    d.click_in(prefs, (px + panel[0] + bx, py + panel[1] + by, bw, bh))
    d.window(r"^Find Directory$", 10)
    time.sleep(0.5)
    order = d.stacking()
    try:
        check(order.index("Find Directory") > order.index("Preferences"),
              f"the folder chooser opened behind the settings window (bottom to top: {order})")
    finally:
        d.key("Escape")
        d.gone(r"^Find Directory$", 10)
        d.click_in(d.window(r"^Preferences$"), v.control(1035, "canc"))
        d.gone(r"^Preferences$")


def start_sitting(day, expect_existing=False):
    d, v = day.display, day.views
    before = set(os.listdir(day.sittings_folder()))
    d.click_in(day.main_window(), v.control(1000, "stsi"))
    dialog = d.window(r"^New Sitting Folder$")
    d.click_in(dialog, v.control(1017, "ok  "))
    if expect_existing:
        # "A folder of this name is already in the main images folder": Use This Folder.
        day.answer_alert(["shift+Tab", "space"])
    day.preview()
    d.window(r"^Camera Status$")
    if expect_existing:
        return
    made = [n for n in os.listdir(day.sittings_folder()) if n not in before and not n.startswith(".")]
    check(len(made) == 1, f"the sitting made {made} in the main images folder")
    day.sitting = os.path.join(day.sittings_folder(), made[0])


def camera_sitting(day):
    """Start Sitting with the default name opens the preview and makes the sitting folder."""
    start_sitting(day)


def three_grabs(day):
    """Three clicks on Grab: three pictures in the sitting folder, the newest in the preview."""
    d, v = day.display, day.views
    cams = d.window(r"^Camera Status$")
    for number in (1, 2, 3):
        d.click_in(cams, v.control(1211, "grab"))
        wait_for(f"picture {number} in the sitting folder", lambda: len(day.jpegs(day.sitting)) >= number, 30)
    time.sleep(1.0)
    names = day.jpegs(day.sitting)
    check(len(names) == 3, f"the sitting folder holds {names}")
    for number, name in enumerate(names, 1):
        with open(os.path.join(day.sitting, name), "rb") as got, \
                open(os.path.join(day.station.camera, f"shot{number}.jpg"), "rb") as sent:
            check(got.read() == sent.read(), f"{name} is not the camera's picture {number}")
    wait_for("the preview to show picture 3", lambda: day.shown_picture(d.shot(), day.preview()) == 3, 10)


def mark_with_checkbox(day):
    """A click on a thumbnail's box marks the picture: the box shows its check."""
    d = day.display
    shot = d.shot()
    runs, _, (tx, ty, _, _) = day.thumbnails(shot)
    check(len(runs) == 3, f"the thumbnail strip shows {len(runs)} pictures")
    cell = runs[1][0] - runs[0][0]
    box = (runs[1][0] + cell - 13, ty + 126)  # the box at the foot of the second cell, on the right
    area = (box[0] - 6, box[1] - 6, 13, 13)
    before = shot.count(area, dark)
    d.click(*box)
    wait_for("the check in the second thumbnail's box", lambda: d.shot().count(area, dark) > before + 8, 5)


def crop_frame(day):
    """The first picture shown and 8x10 chosen: the preview draws the crop frame across it."""
    d, v = day.display, day.views
    runs, row, _ = day.thumbnails(d.shot())
    d.click((runs[0][0] + runs[0][1]) // 2, row)
    wait_for("the preview to show picture 1", lambda: day.shown_picture(d.shot(), day.preview()) == 1, 10)
    preview = day.preview()
    cx, cy, cw, ch = v.control(1202, "crop")
    d.choose_in_list((preview[1] + cx + cw // 2, preview[2] + cy + ch // 2), 1, len(v.items(1202, "crop")))
    wait_for("the preview's title to name the 8x10 crop", lambda: "8x10" in day.preview()[0], 5)
    shot = d.shot()
    preview = day.preview()
    _, x, y, w, h = preview
    width, height = day.picture_extent(shot, preview, PICTURES[1])
    check(height > 200, "picture 1 is not in the preview")
    # Down the picture's middle: its colour, broken by the frame's dark lines.
    column = None
    for cx in range(x + w // 4, x + 3 * w // 4, 10):
        if near(PICTURES[1], 45)(shot.pixel(cx, y + int(h * 0.6))):
            column = cx
            break
    check(column is not None, "no column through picture 1")
    lines = [yy for yy in range(y, y + h) if dark(shot.pixel(column, yy))]
    check(len(lines) >= 2, "no crop frame is drawn over the picture")


def save_to_file(day):
    """Print > Save to File in the print toolbar writes the shown picture to a JPEG of the canvas."""
    d, v = day.display, day.views
    since = time.time() - 1
    toolbar = d.window(r"^Print$")
    tx, ty, _, th = v.control(1206, "tab1")
    px, py, pw, ph = v.control(1702, "pop4")
    items = day.popup_items(2003)
    index = next(i for i, t in enumerate(items) if t.startswith("Save to File"))
    d.choose_in_list((toolbar[1] + tx + px + pw // 2, toolbar[2] + ty + th + py + ph // 2), index, len(items))
    d.window(r"^Save As$")
    # The dialog offers "Untitled.JPG" with the name chosen: a typed name takes its place.
    d.type("day")
    d.key("Return")
    d.gone(r"^Save As$", 30)

    def written():
        for name in os.listdir(day.station.app):
            path = os.path.join(day.station.app, name)
            if name.lower().endswith(".jpg") and os.path.getmtime(path) >= since:
                return path
        return None
    path = wait_for("the saved print in the dialog's folder (the application folder)", written, 60)
    wait_for("the saved print to be complete", lambda: open(path, "rb").read()[-2:] == b"\xff\xd9", 30)
    size = run(["identify", "-format", "%w %h", path]).split()
    width, height = int(size[0]), int(size[1])
    check(height > width > 500, f"the saved print is {width}x{height}, not a portrait canvas")
    middle = run(["convert", path, "-crop", f"20x20+{width // 2 - 10}+{height // 2 - 10}", "-resize", "1x1!",
                  "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"]).split()
    colour = tuple(int(c) for c in middle)
    check(near(PICTURES[1], 45)(colour), f"the saved print's middle is {colour}, not picture 1's colour")


def preview_spread(day):
    """How far apart the colour channels of the preview's middle are (a picture's saturation)."""
    shot = day.display.shot()
    _, x, y, w, h = day.preview()
    spreads = sorted(max(p) - min(p) for p in (shot.pixel(int(x + w * fx), int(y + h * 0.6))
                                               for fx in (0.4, 0.45, 0.5, 0.55, 0.6)))
    return spreads[len(spreads) // 2]


def colour_panel(day):
    """Color, the saturation knob dragged to its left end, OK: the preview shows picture 1 at the lowest
    saturation a picture's colour record holds (0.5): its colours half as far apart."""
    d, v = day.display, day.views
    before = preview_spread(day)
    check(before > 120, f"picture 1 is not in the preview (its colours are {before} apart)")
    d.click_in(day.preview(), v.control(1202, "colr"))
    panel = d.window(r"^Color Adjustment$")
    _, wx, wy, _, _ = panel
    lx, ly, lw, lh = v.control(2164, "satv")
    label = (wx + lx, wy + ly, lw, lh)
    # The slider's value shows beside it once the panel has read the picture's settings.
    wait_for("the saturation's value", lambda: d.shot().count(label, dark) > 5, 10)
    time.sleep(0.5)
    shown = d.shot().count(label, dark)
    # Saturation 1, the factory value, puts the knob in the middle of the slider.
    sx, sy, sw, sh = v.control(2164, "satu")
    d.drag((wx + sx + sw // 2, wy + sy + sh // 2), (wx + sx - 30, wy + sy + sh // 2), steps=12)
    wait_for("the saturation's value to change", lambda: d.shot().count(label, dark) != shown, 5)
    time.sleep(1.0)
    d.click_in(d.window(r"^Color Adjustment$"), v.control(2164, "ok  "))
    d.gone(r"^Color Adjustment$")
    try:
        wait_for("the preview to show picture 1 paler", lambda: abs(preview_spread(day) - before / 2) < 15, 10)
    except StepFailed:
        raise StepFailed(f"the preview shows picture 1 with its colours {preview_spread(day)} apart "
                         f"({before} before, about {before // 2} wanted)")
    day.paler = preview_spread(day)


def leave_sitting(day):
    """Return, Keep Images: back at the main window (a sitting without pictures asks nothing)."""
    d, v = day.display, day.views
    d.click_in(day.preview(), v.control(1202, "rtrn"))
    wait_for("the end of the sitting", lambda: d.has_window(r"^End of Sitting$")
             or not d.has_window(r"^Image Preview Window"), 40)
    if d.has_window(r"^End of Sitting$"):
        d.click_in(d.window(r"^End of Sitting$"), v.control(1023, "main"))
    d.gone(r"^Image Preview Window")
    day.main_window()


def end_sitting(day):
    """Return, Keep Images: back at the main window, the pictures stay in the sitting folder."""
    leave_sitting(day)
    check(len(day.jpegs(day.sitting)) == 3, f"the sitting folder holds {day.jpegs(day.sitting)} after the end")


def quit_station(day):
    """Quit and its question answered with Return: the station ends cleanly."""
    d, v = day.display, day.views
    d.click_in(day.main_window(), v.control(1000, "quit"))
    day.answer_alert(["Return"])
    code = day.station.wait_exit(60)
    check(code == 0, f"the station ended with {code} (its log: {day.station.log})")


def restart(day):
    """Started again: the settings and the sitting's pictures (and picture 1's colour) are kept."""
    d = day.display
    day.station.start()
    wait_for("the main window naming the Canon camera", lambda: "[Input: Canon Camera]" in day.main_window(120)[0], 30)
    start_sitting(day, expect_existing=True)
    wait_for("the three thumbnails", lambda: len(day.thumbnails(d.shot())[0]) == 3, 15)
    wait_for("the preview to show picture 1", lambda: day.shown_picture(d.shot(), day.preview()) == 1, 10)
    if day.paler is not None:
        spread = preview_spread(day)
        check(abs(spread - day.paler) <= 6, f"picture 1 lost its colour setting ({spread}, was {day.paler})")


# ---- steps that wait for a mend ----------------------------------------------------------------

def escape_closes_menu(day):
    """Escape closes an open menu of the menu bar and leaves the sitting open."""
    d, v = day.display, day.views
    day.preview()
    before = set(d.popups())
    d.click(20, 2)
    wait_for("the menu to open", lambda: [p for p in d.popups() if p not in before], 5)
    d.key("Escape")
    time.sleep(1.5)
    if d.has_window(r"^End of Sitting$"):
        d.click_in(d.window(r"^End of Sitting$"), v.control(1023, "stop"))
        raise StepFailed("Escape in the open menu asked to end the sitting")
    check(not [p for p in d.popups() if p not in before], "the menu stayed open")
    day.preview()


def rotate_from_thumbnail(day):
    """Rotate 90° Clockwise from a thumbnail's popup turns the picture in the preview at once."""
    d = day.display
    runs, row, (tx, ty, _, _) = day.thumbnails(d.shot())
    d.click((runs[1][0] + runs[1][1]) // 2, row)
    wait_for("the preview to show picture 2", lambda: day.shown_picture(d.shot(), day.preview()) == 2, 10)
    width, height = day.picture_extent(d.shot(), day.preview(), PICTURES[2])
    check(height > width, f"picture 2 is not upright before the turn ({width}x{height})")
    cell = runs[1][0] - runs[0][0]
    items = day.popup_items(2011)
    d.choose_in_list((runs[1][0] + cell - 13, ty + 9), items.index("Rotate 90\u00b0 Clockwise"), len(items))

    def turned():
        w, h = day.picture_extent(d.shot(), day.preview(), PICTURES[2])
        return w > h > 100
    wait_for("the preview to show picture 2 turned", turned, 10)


def print_mode(day, mode):
    d, v = day.display, day.views
    toolbar = d.window(r"^Print$")
    mx, my, mw, mh = v.control(1206, "mode")
    items = day.popup_items(1716)
    d.choose_in_list((toolbar[1] + mx + mw // 2, toolbar[2] + my + mh // 2), items.index(mode), len(items))


EMPTY_PLACE = (160, 200, 255)  # the colour of a drop page's place without a picture


def drop_page(day):
    """Drag and Drop Page, a thumbnail dragged onto the page's empty place: the place shows the picture."""
    d = day.display
    print_mode(day, "Drag and Drop Page")

    def empty_place():
        shot = d.shot()
        _, x, y, w, h = day.preview()
        row = y + int(h * 0.5)
        runs = shot.runs(row, x, x + w, near(EMPTY_PLACE, 20), min_length=60)
        return ((runs[0][0] + runs[0][1]) // 2, row) if runs else None
    target = wait_for("the page's empty place", empty_place, 10)
    runs, row, _ = day.thumbnails(d.shot())
    check(len(runs) == 3, f"the thumbnail strip shows {len(runs)} pictures")
    d.drag(((runs[2][0] + runs[2][1]) // 2, row), target, steps=12, pause=0.12)
    try:
        wait_for("picture 3 in the page's place", lambda: near(PICTURES[3], 45)(d.shot().pixel(*target)), 10)
    finally:
        print_mode(day, "Single Image")


def typed_sitting_name(day):
    """A name typed into the new sitting's field, and Return: the sitting folder has that name."""
    d, v = day.display, day.views
    end_sitting(day)
    d.click_in(day.main_window(), v.control(1000, "stsi"))
    dialog = d.window(r"^New Sitting Folder$")
    d.click_in(dialog, v.control(1017, "ctnm"))
    d.key("ctrl+a")
    d.key("BackSpace")
    d.type("Ann Smith")
    d.key("Return")  # the default button, OK
    try:
        d.gone(r"^New Sitting Folder$", 5)
    except StepFailed:
        d.click_in(dialog, v.control(1017, "ok  "))
        raise StepFailed("Return did not press the dialog's default button")
    try:
        wait_for("the sitting folder 'Ann Smith'",
                 lambda: os.path.isdir(os.path.join(day.sittings_folder(), "Ann Smith")), 10)
    except StepFailed:
        raise StepFailed(f"no sitting folder 'Ann Smith'; the main images folder holds "
                         f"{sorted(os.listdir(day.sittings_folder()))}")
    day.preview()


def open_preferences(day, wheel):
    """Preferences opened with Ctrl+comma, its group list wheeled to its top ("4") or its end ("5"): the
    window and the list's place in it."""
    d, v = day.display, day.views
    d.key("ctrl+comma")
    prefs = d.window(r"^Preferences$")
    lx, ly, lw, lh = v.control(1035, "cate")
    d.x("mousemove", str(prefs[1] + lx + 40), str(prefs[2] + ly + lh // 2))
    for _ in range(20):
        d.x("click", wheel)
    return prefs, (lx, ly, lw, lh)


def settings(day, boxes):
    """Preferences: for each (group's row in the list, its panel's view, check box, on) a click on the group
    and, where the box does not show the state wanted, on the box; OK."""
    d, v = day.display, day.views
    # The group list as it opens first: scrolled to its top.
    prefs, (lx, ly, lw, lh) = open_preferences(day, "4")
    time.sleep(0.3)
    px, py, _, _ = v.control(1035, "view")
    for row, view, box, on in boxes:
        d.click_in(prefs, (lx, ly + 18 * row, lw, 18), dx=40)
        time.sleep(1.0)  # the group's panel in place
        panel = v.root(view)["frame"]
        bx, by, bw, bh = v.control(view, box)
        x, y = prefs[1] + px + panel[0] + bx, prefs[2] + py + panel[1] + by
        # The box's square at the left of the control: its check is dark.
        square = (x + 1, y + bh // 2 - 6, 14, 12)
        if (d.shot().count(square, dark) > 6) != on:
            d.click(x + 8, y + bh // 2)
            time.sleep(0.3)
            check((d.shot().count(square, dark) > 6) == on, f"the box '{box}' did not turn {'on' if on else 'off'}")
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")


def input_settings(day, boxes):
    """Preferences, Input: each of the panel's check boxes named (box, on) turned on or off, OK."""
    settings(day, [(INPUT_GROUP_ROW, 1041, box, on) for box, on in boxes])


def order_file(day, student):
    """The (package, quantity) slots of the order file beside the student's picture, or None."""
    names = [n for n in os.listdir(day.sitting) if n.startswith(student + "_") and n.endswith(".i")]
    if not names:
        return None
    with open(os.path.join(day.sitting, names[0]), "rb") as f:
        data = f.read()
    return [(int.from_bytes(data[i:i + 2], "big"), int.from_bytes(data[i + 2:i + 4], "big"))
            for i in range(0, len(data) - 3, 4)]


def school_order_entry(day):
    """Customer order mode, a sitting: a student's id typed and Return opens Package Quantities; Escape,
    Cancel, OK and Return close it, and the quantity typed and taken is in the student's order file when
    the sitting ends; one cancelled is not."""
    d, v = day.display, day.views
    leave_sitting(day)
    input_settings(day, [("como", True)])
    try:
        start_sitting(day, expect_existing=True)
        _, px, py, pw, ph = day.preview()
        cams = d.window(r"^Camera Status$")
        # (student, what is typed into the dialog, how it is closed, the quantity of package 1 it orders)
        cases = [("S1001", "", "Escape", None), ("S1002", "5", "Cancel", 0),
                 ("S1003", "3", "OK", 3), ("S1004", "2", "Return", 2)]
        for student, typed, close, ordered in cases:
            # The id goes to the preview window, as a barcode reader types it: a click on its empty foot first.
            d.click(px + pw // 4, py + ph - 30)
            d.type(student)
            d.key("Return")
            dialog = d.window(r"^Package Quantities$", 10)
            if typed:
                d.type(typed)
            if close in ("Escape", "Return"):
                d.key(close)
            else:
                d.click_in(dialog, v.control(1245, "canc" if close == "Cancel" else "ok  "))
            try:
                d.gone(r"^Package Quantities$", 5)
            except StepFailed:
                raise StepFailed(f"{close} did not close Package Quantities for {student}")
            if ordered is not None:
                before = len(day.jpegs(day.sitting))
                d.click_in(cams, v.control(1211, "grab"))
                wait_for(f"{student}'s picture", lambda: len(day.jpegs(day.sitting)) > before, 30)
                time.sleep(1.0)
        leave_sitting(day)
    finally:
        if not day.display.has_window(r"^Image Preview Window"):
            input_settings(day, [("como", False)])
    for student, typed, close, ordered in cases:
        if ordered is None:
            continue
        slots = order_file(day, student)
        check(slots is not None, f"no order file for {student}'s picture in {sorted(os.listdir(day.sitting))}")
        check(slots[0] == (1, ordered), f"{student}'s order file orders {slots[0][1]} of package {slots[0][0]}, "
                                        f"not {ordered} of package 1 ({typed!r} typed, {close})")
    start_sitting(day, expect_existing=True)


TILL_MESSAGE = "The point-of-sale application is not running"
TILL_SWITCH = "Print without the POS application"


def station_log(day):
    """The station's own log of the day, as written so far."""
    text = ""
    folder = os.path.join(day.station.home, ".state", "Vorl")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            text += f.read()
    return text


def keep_station_log(day, out):
    """The station's own log folder, copied beside the failed step's screen (the day's home goes at the end)."""
    folder = os.path.join(day.station.home, ".state", "Vorl")
    if os.path.isdir(folder):
        shutil.copytree(folder, os.path.join(out, "station-log"), dirs_exist_ok=True)


def menu_item(day, title_x, index):
    """Opens the menu bar's menu whose title is at title_x and clicks its item `index` (no separator above it)."""
    d = day.display
    before = set(d.popups())
    d.click(title_x, 8)
    x, y, w, h = wait_for("the menu to open", lambda: next((p for p in d.popups() if p not in before), None), 5)
    d.click(x + 60, y + 10 + 22 * index)


def print_jobs(day):
    folder = day.station.folder("Vorl-Processor Folder \u0192/PRINT JOBS FOLDER \u0192")
    return {n for n in os.listdir(folder) if n.endswith(".pjob") and not n.startswith(".")} if os.path.isdir(folder) else set()


def make_package(day):
    """Utilities, Set Up Packages, New Package: a price typed, the canvas added as its item, OK, Done."""
    d, v = day.display, day.views
    d.click_in(day.main_window(), v.control(1000, "util"))
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "pckw"))
    d.click_in(d.window(r"^Packages$"), v.control(1380, "cpwn"))
    editor = d.window(r"^Package$")
    d.click_in(editor, v.control(1381, "pric"))
    d.key("End")
    d.key(*["BackSpace"] * 6)
    d.type("20")
    d.click_in(editor, v.control(1381, "addi"))
    time.sleep(0.5)
    d.click_in(editor, v.control(1381, "ok  "))
    d.gone(r"^Package$")
    d.click_in(d.window(r"^Packages$"), v.control(1380, "ok  "))
    d.gone(r"^Packages$")
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "rtrn"))
    d.gone(r"^Utilities$")


def till_switch(day):
    """Preferences, VORL-X Quintelo Prefs (the list's last but one group, scrolled to its end): the switch
    to print without the till program, OK."""
    d, v = day.display, day.views
    prefs, (lx, ly, lw, lh) = open_preferences(day, "5")
    time.sleep(0.5)
    d.click_in(prefs, (lx, ly + lh - 27, lw, 1), dx=40)
    time.sleep(0.5)
    px, py, _, _ = v.control(1035, "view")
    panel = v.root(1056)["frame"]
    bx, by, bw, bh = v.control(1056, "skip")
    d.click_in(prefs, (px + panel[0] + bx, py + panel[1] + by, bw, bh), dx=8)
    time.sleep(0.3)
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")


def checkout(day):
    """A package printed while the checkout's session is on is an order line; Check Out without a till
    program says so once, in words that name the switch, and prints nothing; with the switch on, Check Out
    prints the order: a job for the line's picture in the spooler folder."""
    d, v = day.display, day.views
    leave_sitting(day)
    make_package(day)
    start_sitting(day, expect_existing=True)
    menu_item(day, 78, 1)  # File > Checkout Window
    window = d.window(r"^Checkout$")
    d.click_in(window, v.control(1404, "nwod"))  # Enable Session
    time.sleep(0.5)
    jobs = print_jobs(day)
    # The print toolbar's Packages tab, its Print: the package goes to the order.
    toolbar = d.window(r"^Print$")
    tx, ty, tw, th = v.control(1206, "tab1")
    d.click(toolbar[1] + tx + tw * 3 // 4, toolbar[2] + ty + th // 2)
    time.sleep(0.5)
    bx, by, bw, bh = v.control(1703, "prnp")
    d.click(toolbar[1] + tx + bx + bw // 2, toolbar[2] + ty + th + by + bh // 2)
    time.sleep(2.0)
    check(print_jobs(day) == jobs, f"the package printed at once: {sorted(print_jobs(day) - jobs)}")
    told = station_log(day).count(TILL_MESSAGE)
    d.click_in(d.window(r"^Checkout$"), v.control(1404, "prnt"))
    day.alert()
    time.sleep(1.0)
    log = station_log(day)
    check(log.count(TILL_MESSAGE) == told + 1,
          f"Check Out without a till told {log.count(TILL_MESSAGE) - told} times that it does not run")
    said = log[log.rfind(TILL_MESSAGE):].split("\n")[0]
    check(TILL_SWITCH in said, f"the message does not name the switch: {said}")
    day.answer_alert(["Return"])
    time.sleep(1.5)
    check(not d.has_window(r"^VORL-X$"), "a second message followed the first")
    check(print_jobs(day) == jobs, "Check Out without a till printed")
    till_switch(day)
    d.click_in(d.window(r"^Checkout$"), v.control(1404, "prnt"))
    day.answer_alert(["Return"])  # Print this order now, without the point-of-sale application?
    made = wait_for("the order's job in the spooler folder", lambda: print_jobs(day) - jobs, 30)
    # The first job of the day: the spooler program is not installed, and the station says so.
    time.sleep(1.5)
    if d.has_window(r"^VORL-X$"):
        day.answer_alert(["Return"])
    shown = day.jpegs(day.sitting)
    check(any(job.split(".jpg_")[0] + ".jpg" in shown for job in made),
          f"the job {sorted(made)} is for none of the sitting's pictures {shown}")


def menu_titles(day):
    """The middles of the menu bar's titles, left to right, from the dark text along the bar."""
    shot = day.display.shot()
    xs = [x for x in range(0, shot.width) if any(dark(shot.pixel(x, y)) for y in range(4, 16))]
    groups = []
    for x in xs:
        if groups and x - groups[-1][1] <= 8:
            groups[-1][1] = x
        else:
            groups.append([x, x])
    return [(a + b) // 2 for a, b in groups]


def frame_extents(day, title):
    """The window manager's (left, right, top, bottom) border around the window titled `title` exactly."""
    wid = day.display.x("search", "--onlyvisible", "--name", f"^{title}$").split()[0]
    found = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env=day.display.env)
    return tuple(int(n) for n in re.findall(r"\d+", found.split("=")[-1]))


def layout_editor(day):
    """Utilities, Templates, New Template, OK: the design window. A quick click on T makes it the tool (the
    arrow's mark goes to T) and a click or a drag on the empty page adds nothing; T pressed, held and dragged
    onto the page adds a text there and opens its settings window below the menu bar, over none of the
    editor's floating windows. The text typed and Apply shows on the page; Layout > Save, a name typed and
    Return write the template, which holds the text."""
    d, v = day.display, day.views
    leave_sitting(day)
    d.click_in(day.main_window(), v.control(1000, "util"))
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "tmpl"))
    d.click_in(d.window(r"^Templates$"), v.control(1118, "crnw"))
    d.click_in(d.window(r"^Page Size$"), v.control(1101, "ok  "))
    design = d.window(r"^Template Definition: Untitled")
    time.sleep(0.5)
    _, x, y, _, _ = design
    arrow, text_tool = v.control(1112, "mous"), v.control(1112, "text")
    screen_rect = lambda r: (x + r[0], y + r[1], r[2], r[3])  # noqa: E731

    def drawn(shot, r):
        return [shot.pixel(px, py) for py in range(r[1], r[1] + r[3], 2) for px in range(r[0], r[0] + r[2], 2)]
    before = d.shot()
    d.click_in(design, text_tool)
    time.sleep(0.5)
    after = d.shot()
    check(drawn(before, screen_rect(arrow)) != drawn(after, screen_rect(arrow)), "the arrow tool kept its mark")
    check(drawn(before, screen_rect(text_tool)) != drawn(after, screen_rect(text_tool)),
          "a click on T shows no mark on T")
    # The empty page with T the tool: a click and a drag select nothing and add nothing.
    page = (x + 120, y + 120, 240, 160)
    d.click(page[0] + 60, page[1] + 40)
    d.drag((page[0] + 40, page[1] + 60), (page[0] + 200, page[1] + 150))
    time.sleep(0.5)
    check(not d.has_window(r"^Text$"), "a click on the page with T opened a text's settings window")
    check(d.shot().count(page, lambda p: not near((255, 255, 255), 8)(p)) == 0, "the click on the page drew on it")
    # Pressed and held on T, dragged to the page: a text there.
    sx, sy, _, _ = screen_rect(text_tool)
    sx, sy = sx + text_tool[2] // 2, sy + text_tool[3] // 2
    d.x("mousemove", "--sync", str(sx), str(sy))
    d.x("mousedown", "1")
    time.sleep(0.5)
    for i in range(1, 11):
        d.x("mousemove", str(sx + (page[0] - sx) * i // 10), str(sy + (page[1] - sy) * i // 10))
        time.sleep(0.05)
    d.x("mouseup", "1")
    settings_window = d.window(r"^Text$", 10)
    _, tx, ty, tw, th = settings_window
    left, right, top, bottom = frame_extents(day, "Text")
    outer = (tx - left, ty - top, tw + left + right, th + top + bottom)
    shown = {title: place for title, *place in d.windows()}
    bar_height = shown["Menu Bar"][3]
    check(outer[1] >= bar_height, f"the text's settings window's title bar lies under the menu bar (at y = {outer[1]})")
    for title in ("Page Info", "Object List", "Object Info"):
        ox, oy, ow, oh = shown.get(title, (0, 0, 0, 0))
        check(ox >= outer[0] + outer[2] or ox + ow <= outer[0] or oy >= outer[1] + outer[3] or oy + oh <= outer[1],
              f"the text's settings window lies over the {title} window")
    # The text typed into its field reaches the page on Apply.
    written = "Studio Day Six"
    d.click_in(settings_window, v.control(1111, "txtf"))
    d.key("ctrl+a")
    d.type(written)
    shown = drawn(d.shot(), page)
    d.click_in(settings_window, v.control(1111, "appl"))
    wait_for("the typed text on the page", lambda: drawn(d.shot(), page) != shown, 5)
    # The design window in front again (a click beside the page), Layout > Save: the template has no
    # picture yet (the station says so), then its name.
    d.click(x + 900, y + 650)
    titles = menu_titles(day)
    check(len(titles) >= 4, f"the menu bar shows {len(titles)} titles")
    menu_item(day, titles[3], 0)
    day.answer_alert(["Return"])
    d.window(r"^Save$")
    d.type("Day Text")
    d.key("Return")
    d.gone(r"^Save$")
    templates = day.station.folder("TEMPLATES FOLDER \u0192")

    def saved():
        path = os.path.join(templates, "Day Text")
        return os.path.isfile(path) and written.encode() in open(path, "rb").read()
    wait_for("the saved template with the typed text", saved, 10)
    day.answer_alert(["Return"])  # Open the preferences to print with it? Not Now.
    d.gone(r"^VORL-X$", 5)
    d.window(r"^Template Definition: Day Text", 5)
    menu_item(day, titles[1], 1)  # File > Return to Main Window
    d.gone(r"^Template Definition")
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "rtrn"))
    d.gone(r"^Utilities$")
    start_sitting(day, expect_existing=True)


def middle_colour(path):
    """The colour of the middle of a picture file."""
    size = run(["identify", "-format", "%w %h", path]).split()
    w, h = int(size[0]), int(size[1])
    middle = run(["convert", path, "-crop", f"20x20+{w // 2 - 10}+{h // 2 - 10}", "-resize", "1x1!",
                  "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"]).split()
    return tuple(int(c) for c in middle)


def customer_monitor(day):
    """"Show new images on the external video monitors" and "Preview on external monitor" on: each picture
    the camera takes fills the customers' monitor, a second X screen."""
    d, v = day.display, day.views
    settings(day, [(EXTERNAL_MONITORS_GROUP_ROW, 1059, "useA", True), (INPUT_GROUP_ROW, 1041, "pext", True)])
    width, height = d.customers

    def not_on_the_main_screen(shown=False):
        # The customers' window opens on their screen only, never over the operator's work.
        def on(screen):
            return d.x("search", "--screen", str(screen), "--onlyvisible", "--name", "^External Monitor$",
                       check_rc=False).split()
        if shown and not on(1):
            raise StepFailed("the customers' window is not found on the customers' screen")
        over = on(0)
        if over:
            d.save_shot(os.path.join(day.out, "customers-window-on-the-main-screen.png"))
            raise StepFailed(f"the customers' window is on the main screen at {d.geometry(over[0])}")
    cams = d.window(r"^Camera Status$")
    not_on_the_main_screen()
    for grab in (1, 2):
        before = day.all_jpegs()
        d.click_in(cams, v.control(1211, "grab"))
        new = wait_for(f"grab {grab} in the sitting folder", lambda: day.all_jpegs() - before, 30)
        colour = middle_colour(sorted(new)[0])

        def shown():
            shot = d.shot(screen=1)
            points = [(int(width * fx), int(height * fy)) for fx in (0.35, 0.5, 0.65) for fy in (0.55, 0.7)]
            return all(near(colour, 45)(shot.pixel(x, y)) for x, y in points)
        try:
            wait_for(f"grab {grab}'s picture on the customers' monitor", shown, 10)
        except StepFailed:
            d.save_shot(os.path.join(day.out, f"customers-monitor-grab-{grab}.png"), screen=1)
            shot = d.shot(screen=1)
            raise StepFailed(f"the customers' monitor shows {shot.pixel(width // 2, int(height * 0.6))} in its "
                             f"middle, not grab {grab}'s {colour} (screen: customers-monitor-grab-{grab}.png)")
        not_on_the_main_screen(shown=True)


# A customer photographed before a standard studio green backing: a figure of another colour, with the
# grain of a real picture.
CK_BACKING = (0, 177, 64)
CK_FIGURE = (200, 40, 150)
CK_SHOT = "greenscreen.jpg"


def count_colour(path, colour, tolerance):
    """How many pixels of a picture file lie within `tolerance` of `colour`, and how many it has."""
    size = run(["identify", "-format", "%w %h", path]).split()
    total = int(size[0]) * int(size[1])
    fuzz = tolerance * 100 // 255
    found = run(["convert", path, "-fuzz", f"{fuzz}%", "-fill", "black", "+opaque", f"rgb{colour}",
                 "-fill", "white", "-opaque", f"rgb{colour}", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"])
    return int(found), total


def save_print_to_file(day, name):
    """Print > Save to File in the print toolbar, `name` typed into the dialog: the JPEG written into the
    dialog's folder (the application folder), or None when none came within a few seconds."""
    d, v = day.display, day.views
    since = time.time() - 1
    toolbar = d.window(r"^Print$")
    tx, ty, tw, th = v.control(1206, "tab1")
    d.click(toolbar[1] + tx + tw // 4, toolbar[2] + ty + th // 2)  # the Single Prints tab
    time.sleep(0.5)
    px, py, pw, ph = v.control(1702, "pop4")
    items = day.popup_items(2003)
    index = next(i for i, t in enumerate(items) if t.startswith("Save to File"))
    d.choose_in_list((toolbar[1] + tx + px + pw // 2, toolbar[2] + ty + th + py + ph // 2), index, len(items))
    d.window(r"^Save As$")
    d.type(name)
    d.key("Return")
    d.gone(r"^Save As$", 30)

    def written():
        for entry in os.listdir(day.station.app):
            path = os.path.join(day.station.app, entry)
            if entry.lower() == f"{name}.jpg" and os.path.getmtime(path) >= since:
                return path
        return None
    try:
        path = wait_for("the saved print in the application folder", written, 8)
    except StepFailed:
        return None
    wait_for("the saved print to be complete", lambda: open(path, "rb").read()[-2:] == b"\xff\xd9", 30)
    return path


def chroma_key_fresh(day):
    """A green-screen picture taken on a fresh station and the print toolbar's Template page: the empty page
    does not print; with the picture's thumbnail clicked the page shows the figure keyed over the template,
    no backing green, centred in its place, and Save to File writes it so."""
    d, v = day.display, day.views
    camera = day.station.camera
    # The camera's next picture is the green-screen one, whatever it took before.
    aside = os.path.join(day.root, "camera-aside")
    os.makedirs(aside, exist_ok=True)
    for name in os.listdir(camera):
        shutil.move(os.path.join(camera, name), os.path.join(aside, name))
    try:
        w, h = PICTURE_SIZE
        run(["convert", "-size", f"{w}x{h}", f"xc:rgb{CK_BACKING}", "-fill", f"rgb{CK_FIGURE}",
             "-draw", f"ellipse {w // 2},{h * 11 // 20} {w // 4},{h * 7 // 20} 0,360",
             "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "92", os.path.join(camera, CK_SHOT)])
        before = day.all_jpegs()
        d.click_in(d.window(r"^Camera Status$"), v.control(1211, "grab"))
        wait_for("the green-screen picture in the sitting folder", lambda: day.all_jpegs() - before, 30)
    finally:
        os.remove(os.path.join(camera, CK_SHOT))
        for name in os.listdir(aside):
            shutil.move(os.path.join(aside, name), os.path.join(camera, name))
    time.sleep(1.0)
    jobs = print_jobs(day)
    print_mode(day, "Template")
    try:
        time.sleep(2.0)
        # The page before a picture is put on it prints nothing, and says so once.
        told = station_log(day).count("DisplayNormalMessage")
        empty = save_print_to_file(day, "empty")
        check(empty is None, "the chroma-key page without a picture was saved as a print")
        day.alert()
        time.sleep(1.0)
        check(station_log(day).count("DisplayNormalMessage") == told + 1,
              f"the empty page's print was told {station_log(day).count('DisplayNormalMessage') - told} times")
        day.answer_alert(["Return"])
        time.sleep(1.0)
        check(not d.has_window(r"^VORL-X$"), "a second message followed the empty page's")

        runs, row, _ = day.thumbnails(d.shot())
        d.click((runs[-1][0] + runs[-1][1]) // 2, row)
        # A camera's file name names no chroma-key category: said once.
        time.sleep(2.0)
        if d.has_window(r"^VORL-X$"):
            day.answer_alert(["Return"])
            time.sleep(1.5)
            check(not d.has_window(r"^VORL-X$"), "a second message followed the category message")
        _, x, y, pw, ph = day.preview()
        _, tx, ty, _, th = d.window(r"^Print$")
        if tx >= x + pw // 2:  # the print toolbar in the column right of the page
            page = (x, y, tx - x, ph)
        else:
            top = max(y, ty + th + 30)  # the page below the print toolbar
            page = (x, top, pw, y + ph - top)

        def shown():
            shot = d.shot()
            return shot.count(page, near(CK_FIGURE, 60)), shot.count(page, near(CK_BACKING, 60))
        try:
            wait_for("the figure on the page", lambda: shown()[0] > 2000, 10)
            figure, green = shown()
            check(green < figure // 50, f"the page shows {green} pixels of backing green beside {figure} of the figure")
        except StepFailed:
            d.save_shot(os.path.join(day.out, "chroma-key-page.png"))
            raise
        path = save_print_to_file(day, "keyed")
        check(path is not None, "Save to File wrote no print of the keyed page")
        shutil.copy(path, os.path.join(day.out, "chroma-key-print.jpg"))
        figure, total = count_colour(path, CK_FIGURE, 60)
        green, _ = count_colour(path, CK_BACKING, 60)
        check(figure > total // 50, f"the saved print holds {figure} of {total} pixels of the figure")
        check(green < figure // 50, f"the saved print holds {green} pixels of backing green beside {figure} "
                                    f"of the figure")
        # The template's one place fills a portrait page but for its margins: the picture fills it, the figure
        # (half the picture's width) in its middle.
        size = run(["identify", "-format", "%w %h", path]).split()
        width = int(size[0])
        bounds = run(["convert", path, "-fuzz", "23%", "-fill", "black", "+opaque", f"rgb{CK_FIGURE}",
                      "-fill", "white", "-opaque", f"rgb{CK_FIGURE}", "-trim", "-format", "%w %X", "info:"]).split()
        fw, fx = int(bounds[0]), int(bounds[1].lstrip("+"))
        check(abs(fx + fw / 2 - width / 2) < width * 0.03 and 0.38 < fw / width < 0.52,
              f"the figure is {fw} wide at {fx} on a print {width} wide: not the picture filling its place")
        # Showing a picture on the page prints no package unless the settings ask for it.
        check(print_jobs(day) == jobs, f"the chroma-key page printed {sorted(print_jobs(day) - jobs)}")
    finally:
        print_mode(day, "Single Image")


# The day in order: (name, step, what it waits for or None).
STEPS = [
    ("first start", first_start, None),
    ("settings window: camera input", camera_settings, None),
    ("settings window: a folder chooser opens in front of it", folder_chooser_in_front, None),
    ("camera sitting starts", camera_sitting, None),
    ("simulated camera: three grabs", three_grabs, None),
    ("preview: mark with the thumbnail's box", mark_with_checkbox, None),
    ("preview: 8x10 crop frame", crop_frame, None),
    ("print: Save to File", save_to_file, None),
    # Picture 1's colour is checked again after the restart.
    ("preview: colour panel: saturation", colour_panel, None),
    ("end of sitting keeps the pictures", end_sitting, None),
    ("quit", quit_station, None),
    ("restart keeps the settings and the pictures", restart, None),
    ("Escape closes an open menu, the sitting stays open", escape_closes_menu, None),
    ("rotate from the thumbnail's popup turns the preview", rotate_from_thumbnail, None),
    ("drop page takes a thumbnail", drop_page, None),
    ("typed keys into our fields: the sitting's name", typed_sitting_name, None),
    ("checkout without and with the till program's switch", checkout, None),
    ("chroma key keys a green-screen photo on a fresh station", chroma_key_fresh, None),
    ("layout editor: T held and dragged onto the page adds a text", layout_editor, None),
    ("school order entry closes its dialogs and writes the order", school_order_entry, None),
    ("customer monitor shows the new pictures", customer_monitor, None),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out")
    args = parser.parse_args()
    args.out = args.out or os.path.join(args.build, "studio-day")
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    run_all = os.environ.get("VORL_XDAY_ALL") == "1"
    # VORL_XDAY_STEPS=N runs only the first N steps (for looking into one).
    last_step = int(os.environ.get("VORL_XDAY_STEPS", "0")) or len(STEPS)

    # Ended from outside, the day still takes its display and station down with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    day = Day(args)
    passed = failed = skipped = 0
    broken = None  # the step whose failure leaves the rest of the day without its ground
    started = time.monotonic()
    try:
        day.display.start()
        day.station = Station(args.build, args.source, day.root, day.display)
        day.make_pictures()
        for number, (name, step, waits_for) in enumerate(STEPS[:last_step], 1):
            if waits_for and not run_all:
                print(f"studio day: skipped: {name} ({waits_for})", flush=True)
                skipped += 1
                continue
            if broken:
                failed += 1
                print(f"studio day: FAILED: {name}: not run after '{broken}' failed", flush=True)
                continue
            t0 = time.monotonic()
            try:
                check(day.station.running() or step is first_start or step is restart,
                      "the station is not running")
                step(day)
                passed += 1
                print(f"studio day: ok: {name} ({time.monotonic() - t0:.1f} s)", flush=True)
            except Exception as e:  # a step's own failure or a broken tool: both fail the step
                failed += 1
                if not waits_for:
                    broken = name
                picture = os.path.join(args.out, f"{number:02d}-{re.sub(r'[^A-Za-z0-9]+', '-', name).strip('-')}.png")
                day.display.save_shot(picture)
                keep_station_log(day, args.out)
                reason = str(e) if isinstance(e, StepFailed) else traceback.format_exc().strip()
                if not day.station.running():
                    reason += " (the station had ended)"
                print(f"studio day: FAILED: {name}: {reason} (screen: {picture})", flush=True)
    except StepFailed as e:
        failed += 1
        print(f"studio day: FAILED: the display: {e}", flush=True)
    finally:
        if day.station:
            day.station.kill()
        day.display.stop()
        shutil.rmtree(day.root, ignore_errors=True)
    print(f"studio day: took {time.monotonic() - started:.0f} s; the logs are in {args.out}")
    if skipped:
        print(f"studio day: {skipped} steps wait for their mends (VORL_XDAY_ALL=1 runs them)")
    print(f"studio-day: {passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
