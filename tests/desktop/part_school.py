"""A school's day: students' ids typed as a barcode reader types them, their orders taken and written."""

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    CAMERA_SITTING, THREE_PICTURES, PICTURES, PICTURE_SIZE, StepFailed, check, dark, near, run, wait_for)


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


STEPS = CAMERA_SITTING + [
    ("school order entry closes its dialogs and writes the order", school_order_entry, None),
]
