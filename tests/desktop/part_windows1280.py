"""The windows of a sitting on a 1280x1024 screen: the steps of part_windows at the other size studios use."""

from daylib import THREE_PICTURES
from part_windows import every_window_inside_the_screen, menu_bar_after_thumbnail_popup

SCREEN = (1280, 1024)

STEPS = THREE_PICTURES + [
    ("the menu bar after a thumbnail's popup", menu_bar_after_thumbnail_popup, None),
    ("every floating window inside the screen", every_window_inside_the_screen, None),
]
