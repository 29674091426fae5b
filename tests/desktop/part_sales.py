"""The sale: a package made and sold through the checkout, with and without the till program, and a
green-screen picture keyed onto the chroma-key page and saved."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)


TILL_MESSAGE = "The point-of-sale application is not running"
TILL_SWITCH = "Print without the POS application"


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


# A customer photographed before a standard studio green backing: a figure of another colour, with the
# grain of a real picture.
CK_BACKING = (0, 177, 64)
CK_FIGURE = (200, 40, 150)
CK_SHOT = "greenscreen.jpg"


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


STEPS = THREE_PICTURES + [
    ("checkout without and with the till program's switch", checkout, None),
    ("chroma key keys a green-screen photo on a fresh station", chroma_key_fresh, None),
]
