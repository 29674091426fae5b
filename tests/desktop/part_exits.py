"""Windows that let the operator out and entries that keep what was typed: the school's Order Summary closed
by each of its ways out, a customer's e-mail address too long for its record refused whole, and a locked
settings group that no click changes without the password."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)

FACTORY_PASSWORD = "lampwick"  # README's word for a fresh station


def order_summary_closes(day):
    """Customer order mode, a sitting: a student's id and Return, Package Quantities' OK and a picture; the Order
    window's "Summary..." opens the Order Summary, and Done, Return, Escape and the window manager's close
    (Alt-F4, as its close box) each close it."""
    d, v = day.display, day.views
    leave_sitting(day)
    input_settings(day, [("como", True)])
    try:
        start_sitting(day, expect_existing=True)
        _, px, py, pw, ph = day.preview()
        cams = d.window(r"^Camera Status$")
        d.click(px + pw // 4, py + ph - 30)
        d.type("S2001")
        d.key("Return")
        d.click_in(d.window(r"^Package Quantities$", 10), v.control(1245, "ok  "))
        d.gone(r"^Package Quantities$", 5)
        before = len(day.jpegs(day.sitting))
        d.click_in(cams, v.control(1211, "grab"))
        wait_for("the student's picture", lambda: len(day.jpegs(day.sitting)) > before, 30)
        time.sleep(1.0)
        order = d.window(r"^Order$", 10)
        for how in ("Done", "Return", "Escape", "close box"):
            d.click_in(order, v.control(1242, "summ"))
            summary = d.window(r"^Order Summary$", 10)
            time.sleep(0.5)
            if how == "close box":
                d.key("alt+F4")  # the window manager's close, as its close box
            elif how == "Done":
                # The window takes the screen's height; its buttons keep their place above its bottom.
                _, sx, sy, _, sh = summary
                rx, ry, rw, rh = v.control(2130, "ok  ")
                d.click(sx + rx + rw // 2, sy + sh - (v.root(2130)["frame"][3] - ry - rh // 2))
            else:
                d.key(how)
            try:
                d.gone(r"^Order Summary$", 5)
            except StepFailed:
                raise StepFailed(f"{how} did not close the Order Summary")
            check(day.station.running(), f"the station ended after {how} in the Order Summary")
        leave_sitting(day)
    finally:
        if not day.display.has_window(r"^Image Preview Window"):
            input_settings(day, [("como", False)])
    start_sitting(day, expect_existing=True)


def long_email_refused(day):
    """The print toolbar's "E-Mail...": an address longer than the record's 63 characters and Return is refused
    with a message (no "Check Your E-mail Address" for a cut mailbox) and stays whole in the field: ten
    characters deleted from its front leave 63, which Return then offers for checking; Change, Cancel."""
    d, v = day.display, day.views
    if not day.jpegs(day.sitting):
        d.click_in(d.window(r"^Camera Status$"), v.control(1211, "grab"))
        wait_for("a picture in the sitting folder", lambda: day.jpegs(day.sitting), 30)
        time.sleep(1.0)
    print_mode(day, "Single Image")
    d.click_in(d.window(r"^Print$"), v.control(1206, "emai"))
    entry = d.window(r"^E-mail Address$", 10)
    local = "ann.marie.lincoln.grade.four.room.twelve.elementary1"  # 52
    address = "0123456789" + local[10:] + "@example.com.au"  # 10 + 42 + 15 = 67
    check(len(address) > 63, "the address fits the record")
    time.sleep(0.5)
    # The entry's group is centred on the screen: its controls are found from its left edge.
    _, wx, wy, ww, _ = entry
    _, gy, gw, _ = _group(v)
    left = wx + ww // 2 - gw // 2

    def at(control):
        cx, cy, cw, ch = _in_group(v, control)
        return left + cx + cw // 2, wy + gy + cy + ch // 2
    d.click(*at("emai"))
    d.type(address)
    d.key("Return")
    time.sleep(1.0)
    check(not d.has_window(r"^Check Your E-mail Address$"),
          "a 67-character address was offered for checking (cut to the record's 63)")
    day.alert()  # the message
    day.answer_alert(["Return"])
    d.gone(r"^VORL-X$", 5)
    d.window(r"^E-mail Address$", 5)
    # Whole in the field: its first ten characters deleted leave the 63 that fit.
    d.click(*at("emai"))
    d.key("Home")
    d.key(*(["Delete"] * 10))
    d.key("Return")
    d.window(r"^Check Your E-mail Address$", 10)
    d.click_in(d.window(r"^Check Your E-mail Address$"), v.control(1236, "canc"))
    d.gone(r"^Check Your E-mail Address$", 5)
    d.click(*at("canc"))
    d.gone(r"^E-mail Address$", 10)


def _group(v):
    """The frame of the e-mail entry's centred group ('view' of view 1232)."""
    return next(sub["frame"] for sub in v.root(1232)["subviews"] if sub.get("id") == "view")


def _in_group(v, control):
    """A control's frame inside the e-mail entry's group."""
    group = next(sub for sub in v.root(1232)["subviews"] if sub.get("id") == "view")
    return next(sub["frame"] for sub in group["subviews"] if sub.get("id") == control)


def locked_group_stays_locked(day):
    """Settings, Input: the padlock and the factory password ("lampwick", as README says) lock the group; a
    click on "To the front on disconnect" then changes nothing, and after OK and a new look the box is still off
    and the group still locked. The padlock and the password open it again."""
    d, v = day.display, day.views
    leave_sitting(day)
    prefs, (lx, ly, lw, lh) = open_preferences(day, "4")
    time.sleep(0.3)
    d.click_in(prefs, (lx, ly + 18 * INPUT_GROUP_ROW, lw, 18), dx=40)
    time.sleep(1.0)

    def padlock():
        d.click_in(prefs, v.control(1035, "lock"))
        d.window(r"^Password$", 10)
        d.type(FACTORY_PASSWORD)
        d.key("Return")
        d.gone(r"^Password$", 5)
        time.sleep(1.0)

    px, py, _, _ = v.control(1035, "view")
    panel = v.root(1041)["frame"]
    bx, by, bw, bh = v.control(1041, "btod")
    x, y = prefs[1] + px + panel[0] + bx, prefs[2] + py + panel[1] + by
    square = (x + 1, y + bh // 2 - 6, 14, 12)
    check(d.shot().count(square, dark) <= 6, "'To the front on disconnect' is on at the start")
    padlock()
    d.click(x + 8, y + bh // 2)
    time.sleep(0.5)
    if d.has_window(r"^Password$"):  # a guarded control asks first: cancelled, nothing changes
        d.key("Escape")
        d.gone(r"^Password$", 5)
    check(d.shot().count(square, dark) <= 6, "the locked group's box took the click")
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")
    prefs, (lx, ly, lw, lh) = open_preferences(day, "4")
    time.sleep(0.3)
    d.click_in(prefs, (lx, ly + 18 * INPUT_GROUP_ROW, lw, 18), dx=40)
    time.sleep(1.0)
    check(d.shot().count(square, dark) <= 6, "the locked group's box is on after OK")
    padlock()  # open again for the rest of the day
    d.click_in(prefs, v.control(1035, "ok  "))
    d.gone(r"^Preferences$")


STEPS = THREE_PICTURES + [
    ("the order summary closes", order_summary_closes, None),
    ("a long e-mail address refused whole", long_email_refused, None),
    ("a locked group stays locked", locked_group_stays_locked, None),
]
