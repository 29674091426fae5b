"""The edition's automatic package: with "Print the package of its orientation when an image is shown" on,
a click on a thumbnail prints the package once, on the One-Up page and on the chroma-key page alike."""

import os
import time

from daylib import *  # noqa: F401,F403
from daylib import (  # noqa: F401
    THREE_PICTURES, check, make_package, print_jobs, print_mode, settings, station_log,
    stored_package_prices, wait_for)


HALVANE_GROUP_ROW = 17  # "Halvane Prefs" in the preferences' group list


def one_print_a_click(day, mode, held=0.0, thumbnail=0):
    d = day.display
    print_mode(day, mode)
    time.sleep(2.0)
    if d.has_window(r"^VORL-X$"):
        day.answer_alert(["Return"])
        time.sleep(1.0)
    before = print_jobs(day)
    runs, row, _ = day.thumbnails(d.shot())
    check(len(runs) >= 2, f"the strip shows {runs}")
    x = (runs[thumbnail][0] + runs[thumbnail][1]) // 2
    if held:
        # A hand that rests on the button a moment: pressed, held, let go where it was pressed.
        d.x("mousemove", "--sync", str(x), str(row))
        time.sleep(0.05)
        d.x("mousedown", "1")
        time.sleep(held)
        d.x("mouseup", "1")
    else:
        d.click(x, row)
    # A picture whose name names no chroma-key category is said so once; it is shown when that is read.
    for _ in range(3):
        time.sleep(3.0)
        if not d.has_window(r"^VORL-X$"):
            break
        day.answer_alert(["Return"])
    time.sleep(4.0)
    d.save_shot(os.path.join(day.out, f"after-click-{mode}-{held}.png"))
    made = print_jobs(day) - before
    return made


def package_and_setting(day):
    """Package 1 made (Utilities, Set Up Packages), and Halvane Prefs, "Print the package of its orientation
    when an image is shown": on."""
    if "Package 1" not in stored_package_prices(day):
        make_package(day)
    settings(day, [(HALVANE_GROUP_ROW, 1065, "dem1", True)])


def automatic_package(day):
    """A thumbnail click on the One-Up page and on the Template page each print one job."""
    results = {}
    for mode in ("One-Up", "Template"):
        results[mode] = one_print_a_click(day, mode)
        print(f"studio day: items89: {mode}: {sorted(results[mode])}", flush=True)
    print_mode(day, "Single Image")
    with open(os.path.join(day.out, "station.log"), "w", encoding="utf-8") as f:
        f.write(station_log(day))
    check(all(len(made) == 1 for made in results.values()),
          f"a thumbnail click printed {({m: sorted(j) for m, j in results.items()})}")


def held_click(day):
    """A click held a moment (0.4 s) on another thumbnail prints its package once, One-Up and Template."""
    results = {}
    for mode in ("One-Up", "Template"):
        results[mode] = one_print_a_click(day, mode, held=0.4, thumbnail=1)
        print(f"studio day: items89: held {mode}: {sorted(results[mode])}", flush=True)
    print_mode(day, "Single Image")
    check(all(len(made) == 1 for made in results.values()),
          f"a held thumbnail click printed {({m: sorted(j) for m, j in results.items()})}")


STEPS = THREE_PICTURES[:2] + [("package 1 and the automatic package on", package_and_setting, None)] \
    + THREE_PICTURES[2:] + [
    ("the edition's automatic package prints once a thumbnail click, One-Up and Template", automatic_package,
     None),
    ("a thumbnail click held a moment prints once too", held_click, None),
]
