"""The event day: a camera sitting's pictures taken, marked, cropped, saved and coloured, the station
quit and started again, and the preview's menus, popups and drop page."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)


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


# (name, step, what it waits for or None), in order.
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
]
