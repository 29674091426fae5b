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


def sitting_again(day):
    """Start Sitting under the day's name: the folder of the last sitting is used again when it is still there
    (a sitting left without pictures leaves none)."""
    start_sitting(day, expect_existing=bool(day.sitting) and os.path.isdir(day.sitting))


def school_order_entry(day):
    """Customer order mode, a sitting: a student's id typed and Return opens Package Quantities; Escape,
    Cancel, OK and Return close it, and the quantity typed and taken is in the student's order file when
    the sitting ends; one cancelled is not."""
    d, v = day.display, day.views
    leave_sitting(day)
    input_settings(day, [("como", True)])
    try:
        sitting_again(day)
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
    sitting_again(day)


def typed_order_quantity(day):
    """Customer order mode with Prompt for order on: a student's id and Return ask for no package quantities;
    his picture taken, 5 typed into the Order window's first package field is in the picture's order file at
    once, and still there after the station is killed (kill -9). Started again, the station is at its main
    window with customer order mode off."""
    d, v = day.display, day.views
    leave_sitting(day)
    input_settings(day, [("como", True), ("mupo", True)])
    sitting_again(day)
    _, px, py, pw, ph = day.preview()
    cams = d.window(r"^Camera Status$")
    student = "S2001"
    d.click(px + pw // 4, py + ph - 30)
    d.type(student)
    d.key("Return")
    time.sleep(2.0)
    check(not d.has_window(r"^Package Quantities$"), "with Prompt for order on the package quantities were asked for")
    before = len(day.jpegs(day.sitting))
    d.click_in(cams, v.control(1211, "grab"))
    wait_for(f"{student}'s picture", lambda: len(day.jpegs(day.sitting)) > before, 30)
    time.sleep(1.5)
    order = d.window(r"^Order$")
    d.click_in(order, v.control(1242, "qnt1"))
    d.key("End", "BackSpace", "BackSpace", "BackSpace")
    d.type("5")
    try:
        wait_for(f"{student}'s order file to order 5 of package 1",
                 lambda: (order_file(day, student) or [(0, 0)])[0] == (1, 5), 10)
    finally:
        day.station.kill()
    slots = order_file(day, student)
    check(slots is not None and slots[0] == (1, 5), f"after kill -9 {student}'s order file holds {slots and slots[0]}")
    day.station.start()
    day.main_window(120)
    input_settings(day, [("como", False), ("mupo", False)])


def excel_class_list(count=300):
    """A class list as Excel on Windows saves it as CSV: Windows-1252, CR LF, a first row of column names,
    names with a comma between quotes. Answers (its bytes, the students' ids)."""
    rows = [["Student ID", "First Name", "Last Name", "Grade", "Teacher"]]
    firsts = ["Ann", "Ren\u00e9e", "Bj\u00f6rn", "Mary \"Molly\"", "Zo\u00eb", "Carl"]
    lasts = ["Lee", "O\u2019Brien, Jr.", "M\u00fcller", "Garc\u00eda", "Smith, III", "Park"]
    ids = []
    for i in range(count):
        ids.append(str(100200 + i))
        rows.append([ids[-1], firsts[i % len(firsts)], lasts[(i // 2) % len(lasts)],
                     "K" if i % 6 == 0 else str(i % 6), "Mrs. Adams" if i % 2 else "Mr. Moss"])

    def field(text):
        return '"' + text.replace('"', '""') + '"' if ("," in text or '"' in text) else text
    text = "".join(",".join(field(f) for f in row) + "\r\n" for row in rows)
    return text.encode("cp1252"), ids


def header_row_no_student(day):
    """Utilities, Import Database File, the database turned on, Choose School: a new school's name typed
    ("Lincoln Elementary"), Create, Import File: its students from a class list as Excel on Windows saves it
    (a first row of column names, CR LF, Windows-1252, quoted names with commas). The file tab ticks "First
    line names the columns"; Load, Import, OK: the school's saved database holds the 300 students, no
    "Student ID", and the names with their commas whole."""
    d, v = day.display, day.views
    data, ids = excel_class_list()
    path = os.path.join(day.root, "Lincoln class list.csv")
    with open(path, "wb") as f:
        f.write(data)
    d.click_in(day.main_window(), v.control(1000, "util"))
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "dtbs"))
    day.answer_alert(["Return"])  # Use Database
    window = d.window(r"^Student Database$")
    panel = v.root(1713)["frame"]

    def on_file_tab(control):
        x, y, w, h = v.control(1717, control)
        return (panel[0] + x, panel[1] + y, w, h)
    d.click_in(window, on_file_tab("stdb"))
    school = d.window(r"^School Database$")
    d.click_in(school, v.control(1296, "name"))
    d.type("Lincoln Elementary")
    d.click_in(school, v.control(1296, "crnw"))
    d.gone(r"^School Database$")
    day.answer_alert(["Return"])  # Import File...
    time.sleep(1.5)
    d.type(path)
    d.key("Return")
    time.sleep(2.0)
    x, y, w, h = on_file_tab("hedr")
    square = (window[1] + x + 1, window[2] + y + h // 2 - 6, 14, 12)
    check(d.shot().count(square, dark) > 6, "the file tab does not take the first line for the column names")
    d.click_in(window, on_file_tab("load"))
    time.sleep(2.0)
    if d.has_window(r"^Import"):
        d.click_in(d.window(r"^Import"), v.control(1718, "ok  "))
    time.sleep(2.0)
    d.click_in(window, v.control(1286, "ok  "))
    d.gone(r"^Student Database$")
    d.click_in(d.window(r"^Utilities$"), v.control(1001, "rtrn"))
    saved = os.path.join(day.station.folder("VORL DATABASE FOLDER \u0192"), "Lincoln Elementary")
    wait_for("the school's saved database", lambda: os.path.exists(saved), 10)
    with open(saved, "rb") as f:
        lines = [line for line in f.read().replace(b"\n", b"").split(b"\r") if line]
    firsts = [line.split(b"\t")[0].decode("mac_roman") for line in lines]
    check("Student ID" not in firsts, "the header row was imported as a student")
    check(sorted(firsts) == sorted(ids), f"the school holds {len(firsts)} students, not the list's {len(ids)}")
    obrien = [line for line in lines if "O\u2019Brien, Jr.".encode("mac_roman") in line]
    check(obrien, "a quoted name with a comma was not kept whole")


def a_package(day):
    """A package to order: made in Set Up Packages, and the sitting started again."""
    leave_sitting(day)
    make_package(day)
    start_sitting(day, expect_existing=True)


STEPS = THREE_PICTURES + [
    ("a package made to order", a_package, None),
    ("school order entry closes its dialogs and writes the order", school_order_entry, None),
    ("a typed quantity reaches the order file", typed_order_quantity, None),
    ("the header row is no student", header_row_no_student, None),
]
