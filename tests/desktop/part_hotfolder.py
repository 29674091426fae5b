"""A studio that works through the hot folder, as README tells a newcomer to set it up: two customers in a
row (the second sitting holds only its own pictures, and a sitting opened again copies nothing twice),
pictures of today's cameras that carry their EXIF orientation, and the slide show over a sitting."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    BAND, BAND_HEIGHT, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)

COPY_IMAGES_VIEW = 1382
START_SITTING_VIEW = 1043


def hot_folder(day):
    return os.path.join(day.root, "hotfolder")


def make_picture(path, number, orientation=1):
    """Picture `number` (its colour under the yellow band along its top) as a JPEG at `path`; with an EXIF
    orientation, its pixels stored turned so that the tag makes it upright again."""
    colour = PICTURES[number]
    turn = {1: None, 3: "180", 6: "-90", 8: "90"}[orientation]
    tmp = path + ".part.jpg"
    args = ["convert", "-size", f"{PICTURE_SIZE[0]}x{PICTURE_SIZE[1]}", f"xc:rgb{colour}",
            "-fill", f"rgb{BAND}", "-draw", f"rectangle 0,0 {PICTURE_SIZE[0] - 1},{BAND_HEIGHT - 1}"]
    if turn:
        args += ["-rotate", turn]
    args += ["-quality", "92", tmp]
    run(args)
    if orientation != 1:
        with open(tmp, "rb") as f:
            data = f.read()
        with open(tmp, "wb") as f:
            f.write(with_orientation_tag(data, orientation))
    # Written beside the folder and moved in whole, as a camera's software delivers it.
    os.rename(tmp, path)


def with_orientation_tag(jpeg, orientation):
    """The JPEG with an EXIF segment right after its start marker whose first directory holds the orientation
    tag (0x0112), as a camera writes it."""
    tiff = (b"MM\x00\x2a" + (8).to_bytes(4, "big") + (1).to_bytes(2, "big")
            + (0x0112).to_bytes(2, "big") + (3).to_bytes(2, "big") + (1).to_bytes(4, "big")
            + orientation.to_bytes(2, "big") + b"\x00\x00" + (0).to_bytes(4, "big"))
    body = b"Exif\x00\x00" + tiff
    segment = b"\xff\xe1" + (len(body) + 2).to_bytes(2, "big") + body
    return jpeg[:2] + segment + jpeg[2:]


def type_sitting_name(day, name, existing=False):
    """Start Sitting, the name typed over the proposed one, Return (and, for a folder already there, Use This
    Folder)."""
    d, v = day.display, day.views
    d.click_in(day.main_window(), v.control(1000, "stsi"))
    dialog = d.window(r"^New Sitting Folder$")
    d.click_in(dialog, v.control(1017, "ctnm"))
    d.key("ctrl+a")
    d.key("BackSpace")
    d.type(name)
    d.key("Return")
    if existing:
        # "A folder of this name is already in the main images folder": Use This Folder.
        day.answer_alert(["shift+Tab", "space"])
    d.gone(r"^New Sitting Folder$", 10)
    return os.path.join(day.sittings_folder(), name)


def answer_earlier_pictures(day, keys):
    """The question about the hot folder's pictures of an earlier customer's sitting, answered with keys."""
    day.alert(20)
    time.sleep(0.5)
    day.answer_alert(keys)
    d = day.display
    wait_for("the question to close", lambda: not d.has_window(r"^VORL-X$"), 10)


def hot_folder_settings(day):
    """Preferences as README says: Start Sitting's memory card Folder… chooses the hot folder, Copy Images
    Options… switches off "Unmount the card after copying", Input's "Rotate by metadata" on, OK."""
    d, v = day.display, day.views
    os.makedirs(hot_folder(day), exist_ok=True)
    prefs, (lx, ly, lw, _) = open_preferences(day, "4")
    time.sleep(0.3)
    d.click_in(prefs, (lx, ly + 18 * START_SITTING_GROUP_ROW, lw, 18), dx=40)
    time.sleep(1.0)
    px, py, _, _ = v.control(1035, "view")
    panel = v.root(START_SITTING_VIEW)["frame"]
    ox, oy = px + panel[0], py + panel[1]

    def at(control):
        x, y, w, h = v.control(START_SITTING_VIEW, control)
        return (ox + x, oy + y, w, h)
    d.click_in(prefs, at("pcim"))
    d.window(r"^Find Directory$", 10)
    time.sleep(0.8)
    d.type(hot_folder(day))
    d.key("Return")
    d.gone(r"^Find Directory$", 10)
    time.sleep(0.5)
    d.click_in(prefs, at("alin"))
    copy = d.window(r"^Copy Images$", 10)
    time.sleep(0.5)
    bx, by, bw, bh = v.control(COPY_IMAGES_VIEW, "umnt")
    x, y = copy[1] + bx, copy[2] + by
    square = (x + 1, y + bh // 2 - 6, 14, 12)
    if d.shot().count(square, dark) > 6:
        d.click(x + 8, y + bh // 2)
        time.sleep(0.3)
    check(d.shot().count(square, dark) <= 6, "'Unmount the card after copying' did not turn off")
    d.click_in(copy, v.control(COPY_IMAGES_VIEW, "ok  "))
    d.gone(r"^Copy Images$", 10)
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")
    input_settings(day, [("meta", True)])


def two_customers(day):
    """Two customers in a row through the hot folder: Ann's first picture, her sitting, four more, the end with
    Keep Images; Bob's picture, his sitting: asked about Ann's five, left out, his folder and strip hold his
    picture alone; his sitting opened again (Use This Folder): nothing is copied twice."""
    d = day.display
    hot = hot_folder(day)
    make_picture(os.path.join(hot, "ann1.jpg"), 1)
    ann = type_sitting_name(day, "Ann Smith")
    day.preview()
    wait_for("Ann's first picture in her sitting", lambda: day.jpegs(ann) == ["ann1.jpg"], 30)
    for n in range(2, 6):
        make_picture(os.path.join(hot, f"ann{n}.jpg"), 1 + n % 3)
    wait_for("Ann's five pictures in her sitting", lambda: len(day.jpegs(ann)) == 5, 40)
    leave_sitting(day)
    check(len(day.jpegs(ann)) == 5, f"Ann's folder holds {day.jpegs(ann)} after the end")

    make_picture(os.path.join(hot, "bob1.jpg"), 2)
    bob = type_sitting_name(day, "Bob Jones")
    answer_earlier_pictures(day, ["Return"])  # Leave Them
    day.preview()
    wait_for("Bob's picture in his sitting", lambda: "bob1.jpg" in day.jpegs(bob), 30)
    time.sleep(3.0)  # a few polls of the hot folder
    check(day.jpegs(bob) == ["bob1.jpg"], f"Bob's folder holds {day.jpegs(bob)}")
    runs = wait_for("Bob's thumbnail", lambda: day.thumbnails(d.shot())[0] or None, 10)
    check(len(runs) == 1, f"Bob's thumbnail strip shows {len(runs)} pictures")
    leave_sitting(day)

    type_sitting_name(day, "Bob Jones", existing=True)
    answer_earlier_pictures(day, ["Return"])
    day.preview()
    time.sleep(3.0)
    check(day.jpegs(bob) == ["bob1.jpg"], f"Bob's folder holds {day.jpegs(bob)} after it was opened again")
    runs = wait_for("Bob's thumbnail", lambda: day.thumbnails(d.shot())[0] or None, 10)
    check(len(runs) == 1, f"Bob's thumbnail strip shows {len(runs)} pictures after it was opened again")
    check(len(day.jpegs(ann)) == 5, f"Ann's folder holds {day.jpegs(ann)}")
    leave_sitting(day)


def band_on_top(day, number):
    """Whether the preview shows picture `number` upright: portrait, the yellow band above its colour."""
    shot = day.display.shot()
    preview = day.preview()
    width, height = day.picture_extent(shot, preview, PICTURES[number])
    if not height > width > 50:
        return False
    _, x, y, w, h = preview
    match = near(PICTURES[number], 45)
    column = next((cx for cx in range(x + w // 4, x + 3 * w // 4, 5) if match(shot.pixel(cx, y + int(h * 0.6)))), None)
    if column is None:
        return False
    ys = [yy for yy in range(y, y + h) if match(shot.pixel(column, yy))]
    above = [shot.pixel(column, yy) for yy in range(max(y, ys[0] - 20), ys[0] - 2)]
    return any(near(BAND, 50)(p) for p in above)


def exif_orientation(day):
    """EXIF orientation: pictures stored turned with the tags 3, 6 and 8 (as today's cameras write them) come
    into a sitting upright, with "Rotate by metadata" on."""
    d = day.display
    hot = hot_folder(day)
    make_picture(os.path.join(hot, "tag3.jpg"), 1, 3)
    folder = type_sitting_name(day, "Orientation Check")
    answer_earlier_pictures(day, ["Return"])
    day.preview()
    make_picture(os.path.join(hot, "tag6.jpg"), 2, 6)
    make_picture(os.path.join(hot, "tag8.jpg"), 3, 8)
    wait_for("the three tagged pictures in the sitting", lambda: len(day.jpegs(folder)) == 3, 40)
    runs = wait_for("three thumbnails", lambda: (lambda r: r if len(r) == 3 else None)(day.thumbnails(d.shot())[0]), 15)
    _, row, _ = day.thumbnails(d.shot())
    wrong = []
    for index, (number, tag) in enumerate(((1, 3), (2, 6), (3, 8))):
        d.click((runs[index][0] + runs[index][1]) // 2, row)
        try:
            wait_for(f"picture {number} in the preview", lambda: day.shown_picture(d.shot(), day.preview()) == number, 10)
            wait_for(f"picture {number} upright", lambda: band_on_top(day, number), 5)
        except StepFailed:
            extent = day.picture_extent(d.shot(), day.preview(), PICTURES[number])
            wrong.append(f"orientation {tag} (shown {extent[0]}x{extent[1]})")
    check(not wrong, f"not upright in the preview: {', '.join(wrong)}")


def slide_show(day):
    """Slide show: Window > Slide Show Controls, Start: the preview steps through the sitting's pictures by
    itself; Next steps it on at once."""
    d, v = day.display, day.views
    day.preview()
    # Window, the menu bar's last menu while the preview shows: its fifth item.
    menu_item(day, menu_titles(day)[-1], 4)
    controls = d.window(r"^Slide Show$", 10)
    shown = [day.shown_picture(d.shot(), day.preview())]
    d.click_in(controls, v.control(1249, "star"))

    def moved():
        now = day.shown_picture(d.shot(), day.preview())
        if now and now != shown[-1]:
            shown.append(now)
        return len(shown) >= 3
    wait_for("the slide show to step through the pictures by itself", moved, 40)
    d.click_in(d.window(r"^Slide Show$"), v.control(1249, "next"))
    before = shown[-1]
    wait_for("Next to show the next picture", lambda: day.shown_picture(d.shot(), day.preview()) not in (None, before), 10)
    d.click_in(d.window(r"^Slide Show$"), v.control(1249, "clos"))
    d.gone(r"^Slide Show$", 10)


STEPS = [
    ("first start", first_start, None),
    ("settings window: the hot folder and Rotate by metadata as README says", hot_folder_settings, None),
    ("two customers in a row through the hot folder", two_customers, None),
    ("EXIF orientation: tagged pictures come upright", exif_orientation, None),
    ("slide show started and stepped", slide_show, None),
]
