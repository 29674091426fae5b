"""The windows of a sitting on a 1600x1000 screen: the menu bar within reach after a thumbnail's popup, and
every window the day opens (the strip, the print toolbar, the camera status, the package buttons, the
checkout) inside the screen and below the menu bar in the modes the day works in. part_windows1280 takes
the same steps on a 1280x1024 screen."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    BAND, CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)

SCREEN = (1600, 1000)


def menu_bar_bottom(day):
    """The lowest row of the application's menu bar, on the screen's top."""
    wid = day.display.x("search", "--onlyvisible", "--name", "^Menu Bar$").split()
    check(wid, "no menu bar is shown")
    _, y, _, h = day.display.geometry(wid[0])
    return y + h


def outer_frames(day):
    """Every shown window of the operator's screen but the menu bar, with the window manager's border and
    title bar around it: [(title, left, top, right, bottom)]."""
    d = day.display
    found = []
    for wid in d.x("search", "--screen", "0", "--onlyvisible", "--name", ".", check_rc=False).split():
        title = d.x("getwindowname", wid, check_rc=False).strip()
        geometry = d.geometry(wid)
        if not title or not geometry or title == "Menu Bar":
            continue
        x, y, w, h = geometry
        if w <= 1 or h <= 1:
            continue
        extents = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env=d.env, check_rc=False)
        numbers = [int(n) for n in re.findall(r"\d+", extents.split("=")[-1])] if "=" in extents else []
        left, right, top, bottom = numbers if len(numbers) == 4 else (0, 0, 0, 0)
        found.append((title, x - left, y - top, x + w + right, y + h + bottom))
    return found


# The preview window's row of controls along the top of its content: their tops and bottoms, and as far
# right as its view resource puts any of them (the modes' own buttons included).
PREVIEW_CONTROL_ROW = (4, 24, 830)


def windows_inside(day, where):
    """Fails naming each shown window that reaches above the menu bar's bottom or past the screen's edges, and
    each other window that lies over the preview window's row of controls."""
    width, height = day.display.size
    top = menu_bar_bottom(day)
    time.sleep(1.0)  # windows the last click opened or moved settle
    frames = outer_frames(day)
    wrong = [f"'{t}' at ({l}, {tp})-({r}, {b})" for t, l, tp, r, b in frames
             if tp < top or l < 0 or r > width or b > height]
    _, px, py, pw, _ = day.preview()
    row = (px, py + PREVIEW_CONTROL_ROW[0], px + min(pw, PREVIEW_CONTROL_ROW[2]), py + PREVIEW_CONTROL_ROW[1])
    wrong += [f"'{t}' at ({l}, {tp})-({r}, {b}) over the preview's controls {row}" for t, l, tp, r, b in frames
              if not t.startswith("Image Preview Window") and l < row[2] and r > row[0] and tp < row[3] and b > row[1]]
    check(not wrong, f"{where}, on a {width}x{height} screen below a menu bar {top} high: "
                     + "; ".join(wrong))


def title_x(day, menu_title):
    """The middle of a menu's title in the menu bar, by the order of the titles along it."""
    titles = menu_titles(day)
    order = ["VORL-X", "File", "Edit", "Print", "Window"]  # the preview window's bar
    return titles[order.index(menu_title)] if len(titles) > order.index(menu_title) else None


def menu_bar_after_thumbnail_popup(day):
    """A thumbnail's popup opened and closed, then a click on the menu bar's "VORL-X": its menu opens, at the
    screen's top-left below the bar; the strip's title bar lies below the menu bar."""
    d = day.display
    top = menu_bar_bottom(day)
    runs, row, (tx, ty, _, _) = day.thumbnails(d.shot())
    check(len(runs) >= 2, f"the thumbnail strip shows {len(runs)} pictures")
    cell = runs[1][0] - runs[0][0]
    before = set(d.popups())
    d.click(runs[0][0] + cell - 13, ty + 9)
    popup = wait_for("the thumbnail's popup", lambda: next((p for p in d.popups() if p not in before), None), 5)
    d.key("Escape")
    wait_for("the thumbnail's popup to close", lambda: popup not in d.popups(), 5)
    time.sleep(0.5)
    strip = [f for f in outer_frames(day) if f[0] == "Thumbnails"]
    check(strip, "no thumbnail strip is shown")
    before = set(d.popups())
    d.click(20, top // 2)  # "VORL-X", the first title
    try:
        menu = wait_for("the VORL-X menu to open", lambda: next((p for p in d.popups() if p not in before), None), 5)
    except StepFailed:
        raise StepFailed(f"a click on the menu bar's VORL-X opened no menu; the strip lies at {strip[0][1:]}")
    d.key("Escape")
    check(menu[0] < 60 and menu[1] <= top + 4, f"the menu opened at {menu[:2]}, not below VORL-X")
    check(strip[0][2] >= top, f"the strip's title bar lies under the menu bar: {strip[0][1:]}")


def every_window_inside_the_screen(day):
    """The package buttons and the checkout opened in Single Image, the settings' OK, then the print toolbar's
    modes the day works in (Drag and Drop Page, One-Up, Template) and back: after each, no window (title bar
    included) reaches above the menu bar's bottom or past the screen's edges, none lies over the preview's row
    of controls, and nothing lies over the checkout's order list."""
    d = day.display
    windows_inside(day, "the sitting in Single Image")
    x = title_x(day, "Window")
    check(x is not None, f"no Window menu in the bar {menu_titles(day)}")
    menu_item(day, x, [it.get("command") for it in day.menus["11"]["items"]].index(1213))  # Package Buttons
    d.window(r"^Packages$", 10)
    windows_inside(day, "the package buttons opened")
    menu_item(day, title_x(day, "File"), 1)  # File > Checkout Window
    d.window(r"^Checkout$", 10)
    windows_inside(day, "the checkout opened")
    # The settings' OK with the checkout open: its E-Mail button (no e-mail program here) stays off the
    # order list, whose empty rows are white.
    prefs, _ = open_preferences(day, "4")
    d.click_in(prefs, day.views.control(1035, "ok  "))
    d.gone(r"^Preferences$")
    time.sleep(1.0)
    _, cx, cy, _, _ = d.window(r"^Checkout$")
    lx, ly, lw, _ = day.views.control(1404, "scrl")
    _, ey, _, eh = day.views.control(1404, "emai")
    strip = (cx + lx + lw - 20, cy + ey + 3, 17, eh - 6)  # the list's right end, inside its border
    check(d.shot().count(strip, lambda p: min(p) < 200) == 0, "a button lies over the checkout's order list")
    windows_inside(day, "the settings' OK with the checkout open")
    for mode in ("Drag and Drop Page", "One-Up", "Template", "Single Image"):
        print_mode(day, mode)
        time.sleep(2.0)
        if d.has_window(r"^VORL-X$"):  # the chroma-key page's word on the picture's name
            day.answer_alert(["Return"])
        windows_inside(day, f"the print toolbar's mode {mode}")


def band_rows(path):
    """The first and last rows (as fractions of the height) of the camera's yellow band down the middle of a
    picture file, or None."""
    w, h = (int(n) for n in run(["identify", "-format", "%w %h", path]).split())
    column = run(["convert", path, "-crop", f"1x{h}+{w // 2}+0", "-depth", "8", "txt:-"])
    rows = [int(m.group(1)) for m in re.finditer(r"^0,(\d+): \((\d+),(\d+),(\d+)", column, re.M)
            if near(BAND, 45)(tuple(int(c) for c in m.groups()[1:]))]
    return (rows[0] / h, rows[-1] / h) if rows else None


def shift_zoom_control(day, window, control):
    """A control of the Shift & Zoom window, whose panel stands centred in the strip it covers."""
    panel = day.views.root(1309)["frame"]
    x, y, w, h = day.views.control(1309, control)
    return ((window[3] - panel[2]) // 2 + x, (window[4] - panel[3]) // 2 + y, w, h)


def crop_frame_dragged(day):
    """One-Up with the 8x10 cropping mark, Shift/Zoom: a drag down through the print area moves the picture
    down in it and two clicks on the zoom's + enlarge it, so the frame takes a smaller part nearer the
    picture's top; Done, and Save to File writes the part the frame shows: the picture's band lower and
    taller than in the print saved before."""
    d, v = day.display, day.views
    print_mode(day, "One-Up")
    time.sleep(1.5)
    preview = day.preview()
    cx, cy, cw, ch = v.control(1202, "crop")
    d.choose_in_list((preview[1] + cx + cw // 2, preview[2] + cy + ch // 2), 1, len(v.items(1202, "crop")))
    wait_for("the preview's title to name the 8x10 crop", lambda: "8x10" in day.preview()[0], 5)
    try:
        path = save_print_to_file(day, "framed")
        check(path is not None, "Save to File wrote no print in One-Up")
        before = band_rows(path)
        check(before is not None, "the print saved before the drag shows no band")
        _, x, y, w, h = day.preview()
        sx, sy, sw, sh = v.control(1302, "shzb")
        d.click_in(day.preview(), (w - (1000 - sx) - 9, 29 + sy, sw, sh))  # Shift/Zoom, at the view's right end
        shift_zoom = d.window(r"^Shift & Zoom$", 10)
        d.drag((x + w // 2 - 100, y + h // 2), (x + w // 2 - 100, y + h // 2 + 120), steps=10, pause=0.08)
        time.sleep(1.0)
        for _ in range(2):
            d.click_in(shift_zoom, shift_zoom_control(day, shift_zoom, "zmin"))
            time.sleep(0.5)
        d.click_in(shift_zoom, shift_zoom_control(day, shift_zoom, "done"))
        d.gone(r"^Shift & Zoom$", 10)
        path = save_print_to_file(day, "dragged")
        check(path is not None, "Save to File wrote no print after the drag")
        shutil.copy(path, os.path.join(day.out, "crop-dragged.jpg"))
        after = band_rows(path)
        check(after is not None, "the print saved after the drag shows no band")
        check(after[0] > before[0] + 0.03, f"the band starts at {after[0]:.2f} of the print after the drag, "
                                           f"{before[0]:.2f} before: the saved crop did not follow the drag")
        check(after[1] - after[0] > (before[1] - before[0]) * 1.03,
              f"the band is {after[1] - after[0]:.3f} of the print after the zoom, {before[1] - before[0]:.3f} "
              f"before: the saved crop did not follow the zoom")
    finally:
        if d.has_window(r"^Shift & Zoom$"):
            shift_zoom = d.window(r"^Shift & Zoom$")
            d.click_in(shift_zoom, shift_zoom_control(day, shift_zoom, "done"))
        preview = day.preview()
        d.choose_in_list((preview[1] + cx + cw // 2, preview[2] + cy + ch // 2), 0, len(v.items(1202, "crop")))
        print_mode(day, "Single Image")


STEPS = THREE_PICTURES + [
    ("the menu bar after a thumbnail's popup", menu_bar_after_thumbnail_popup, None),
    ("every floating window inside the screen", every_window_inside_the_screen, None),
    ("the crop frame dragged and resized", crop_frame_dragged, None),
]
