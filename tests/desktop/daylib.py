"""What the parts of the studio's day share: the day's display and station, the camera's pictures,
and the steps and helpers more than one part uses (a fresh start, the camera's settings, a sitting
started and left, the settings window, the print toolbar). See studio_day.py for how the parts run."""

import json
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesk import Display, Station, StepFailed, Views, check, dark, near, run, wait_for  # noqa: E402,F401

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
    def __init__(self, args, screen=(1600, 1000)):
        self.args = args
        self.out = args.out
        self.root = tempfile.mkdtemp(prefix="studio-day-")
        self.display = Display(width=screen[0], height=screen[1], log_folder=self.out)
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


# ---- steps more than one part takes -------------------------------------------------------------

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


def new_template(day):
    """From the main window: Utilities, Templates, New Template, the page size taken: the new template's
    design window."""
    d, v = day.display, day.views
    d.click_in(day.main_window(), v.control(1000, "util"))
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "tmpl"))
    d.click_in(d.window(r"^Templates$"), v.control(1118, "crnw"))
    d.click_in(d.window(r"^Page Size$"), v.control(1101, "ok  "))
    design = d.window(r"^Template Definition: Untitled")
    time.sleep(0.5)
    return design


def choose_camera(day, make, keep_picture_settings=False):
    """Preferences, Input, Camera, the make chosen in the source popup (and, when asked, "Load image
    properties", so that the pictures keep their crop and colour from one sitting to the next), OK: the main
    window's title names the camera."""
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
    if keep_picture_settings:
        ax, ay, aw, ah = v.control(1041, "atlo")
        d.click_in(prefs, (ox + ax, oy + ay, aw, ah), dx=8)
        time.sleep(0.3)
    sx, sy, sw, sh = v.control(1041, "filp")
    d.choose_in_list((prefs[1] + ox + sx + sw // 2, prefs[2] + oy + sy + sh // 2),
                     CAMERA_MAKES.index(make), len(CAMERA_MAKES))
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")
    wait_for(f"the main window's title to name the {make} camera", lambda: make in day.main_window()[0], 10)


def camera_settings(day):
    """The settings window takes the camera input: Preferences, Input, Camera, Canon, Load image properties, OK."""
    choose_camera(day, "Canon", keep_picture_settings=True)
    check("[Input: Canon Camera]" in day.main_window()[0], f"the main window is titled {day.main_window()[0]!r}")
    config = day.station.env["XDG_CONFIG_HOME"]
    check(any(n.endswith(".plist") for n in os.listdir(config)), "no settings were written")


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
    for number in (1, 2, 3):
        # Found again each time: the windows that open with the first picture move it out of their way.
        d.click_in(d.window(r"^Camera Status$"), v.control(1211, "grab"))
        wait_for(f"picture {number} in the sitting folder", lambda: len(day.jpegs(day.sitting)) >= number, 30)
    time.sleep(1.0)
    names = day.jpegs(day.sitting)
    check(len(names) == 3, f"the sitting folder holds {names}")
    for number, name in enumerate(names, 1):
        with open(os.path.join(day.sitting, name), "rb") as got, \
                open(os.path.join(day.station.camera, f"shot{number}.jpg"), "rb") as sent:
            check(got.read() == sent.read(), f"{name} is not the camera's picture {number}")
    wait_for("the preview to show picture 3", lambda: day.shown_picture(d.shot(), day.preview()) == 3, 10)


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


def print_mode(day, mode):
    d, v = day.display, day.views
    toolbar = d.window(r"^Print$")
    mx, my, mw, mh = v.control(1206, "mode")
    items = day.popup_items(1716)
    d.choose_in_list((toolbar[1] + mx + mw // 2, toolbar[2] + my + mh // 2), items.index(mode), len(items))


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


def middle_colour(path):
    """The colour of the middle of a picture file."""
    size = run(["identify", "-format", "%w %h", path]).split()
    w, h = int(size[0]), int(size[1])
    middle = run(["convert", path, "-crop", f"20x20+{w // 2 - 10}+{h // 2 - 10}", "-resize", "1x1!",
                  "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"]).split()
    return tuple(int(c) for c in middle)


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


# The package's price as the operator types it. The station runs under a German locale (xdesk's Station),
# whose decimal comma must touch no price the station stores, shows or hands to the till.
PRICE_TYPED = "12.50"
PRICE = 12.5


def stored_package_prices(day):
    """The price of each package in the station's settings ("Package N": its name, its item count and its
    ten items of three 16-bit numbers, then the price as a little-endian 32-bit float)."""
    import plistlib
    import struct
    prices = {}
    config = day.station.env["XDG_CONFIG_HOME"]
    for name in os.listdir(config):
        if not name.endswith(".plist"):
            continue
        try:
            with open(os.path.join(config, name), "rb") as f:
                values = plistlib.load(f)
        except Exception:
            continue
        for key, value in values.items() if isinstance(values, dict) else []:
            if re.fullmatch(r"Package \d+", key) and isinstance(value, bytes) and value:
                at = 1 + value[0] + 2 + 10 * 6
                if len(value) >= at + 4:
                    prices[key] = struct.unpack("<f", value[at:at + 4])[0]
    return prices


def make_package(day):
    """Utilities, Set Up Packages, New Package: a price typed, the canvas added as its item, OK, Done. The
    price is stored as typed, in the German locale too."""
    d, v = day.display, day.views
    before = stored_package_prices(day)
    d.click_in(day.main_window(), v.control(1000, "util"))
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "pckw"))
    d.click_in(d.window(r"^Packages$"), v.control(1380, "cpwn"))
    editor = d.window(r"^Package$")
    d.click_in(editor, v.control(1381, "pric"))
    d.key("End")
    d.key(*["BackSpace"] * 6)
    d.type(PRICE_TYPED)
    d.click_in(editor, v.control(1381, "addi"))
    time.sleep(0.5)
    d.click_in(editor, v.control(1381, "ok  "))
    d.gone(r"^Package$")
    d.click_in(d.window(r"^Packages$"), v.control(1380, "ok  "))
    d.gone(r"^Packages$")
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "rtrn"))
    d.gone(r"^Utilities$")
    made = wait_for("the new package in the settings",
                    lambda: {k: p for k, p in stored_package_prices(day).items() if k not in before}, 10)
    check(list(made.values()) == [PRICE], f"the package typed at {PRICE_TYPED} is stored as {made}")


# The first steps of a part that works a camera sitting: a fresh station set to the simulated Canon
# camera and its sitting started (and three pictures taken).
CAMERA_SITTING = [
    ("first start", first_start, None),
    ("settings window: camera input", camera_settings, None),
    ("camera sitting starts", camera_sitting, None),
]
THREE_PICTURES = CAMERA_SITTING + [("simulated camera: three grabs", three_grabs, None)]
