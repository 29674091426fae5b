"""The studio's own work: a template drawn in the layout editor, and the customers' monitor."""

import signal

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)


def layout_editor(day):
    """Utilities, Templates, New Template, OK: the design window. A quick click on T makes it the tool (the
    arrow's mark goes to T); T pressed, held and dragged onto the page adds a text there and opens its settings window below the menu bar, over none of the
    editor's floating windows. The text typed and Apply shows on the page; Layout > Save, a name typed and
    Return write the template, which holds the text."""
    d, v = day.display, day.views
    leave_sitting(day)
    design = new_template(day)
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
    page = (x + 120, y + 120, 240, 160)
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


def session_end(day):
    """The session ends (SIGTERM, as a logout sends it) while the settings window is up: the window goes
    without a question, and the station quits as its Quit does: it ends by itself with 0, the
    miscellaneous folder emptied and the settings saved."""
    d = day.display
    misc = day.station.folder("VORL MISCELLANEOUS FOLDER \u0192")
    scratch = os.path.join(misc, "scratch.tmp")
    with open(scratch, "w") as f:
        f.write("x")
    config = day.station.env["XDG_CONFIG_HOME"]
    settings_file = next(os.path.join(config, n) for n in os.listdir(config) if n.endswith(".plist"))
    saved = os.path.getmtime(settings_file)
    d.key("ctrl+comma")
    d.window(r"^Preferences$")
    time.sleep(1.0)
    found = run(["pgrep", "-g", str(os.getpgid(day.station.process.pid)), "-x", "vorlx"], check_rc=False).split()
    check(len(found) == 1, f"the station's process is not found ({found})")
    os.kill(int(found[0]), signal.SIGTERM)
    code = day.station.wait_exit(60)
    check(code == 0, f"the station ended with {code} after SIGTERM")
    check(not os.path.exists(scratch), "the miscellaneous folder was not emptied")
    check(os.path.getmtime(settings_file) > saved, "the settings were not saved")
    check("The session ends (signal 15)" in station_log(day), "the station's log does not tell of the session's end")


STEPS = THREE_PICTURES + [
    ("layout editor: T held and dragged onto the page adds a text", layout_editor, None),
    ("customer monitor shows the new pictures", customer_monitor, None),
    ("the session's end quits as Quit does", session_end, None),
]
