"""The layout editor worked from a fresh station by the mouse alone: a tool chosen by a quick click places
its object where the page is clicked or dragged."""

from daylib import *  # noqa: F401,F403
from daylib import check, first_start, near, new_template, wait_for  # noqa: F401


def tool_chosen_by_click(day):
    """A new template's design window. A quick click on T, then a quick click on the empty page: a text
    there, its settings window open. A quick click on the image tool, then a drag over the page: the first
    picture of the template asks its size (Object Size) and its rows and columns (Duplicate Image Object),
    Return to both, and the picture box spans the rectangle dragged, not the page's middle."""
    d, v = day.display, day.views
    design = new_template(day)
    _, x, y, _, _ = design
    white = near((255, 255, 255), 8)
    drawn = lambda r: d.shot().count(r, lambda p: not white(p))  # noqa: E731
    # T by a quick click, then a quick click on the page: the text at the click.
    at = (x + 180, y + 160)
    check(drawn((at[0], at[1], 100, 40)) == 0, "the page is not empty where the text goes")
    d.click_in(design, v.control(1112, "text"))
    time.sleep(0.5)
    d.click(*at)
    d.window(r"^Text$", 10)
    wait_for("the text drawn at the click", lambda: drawn((at[0], at[1], 100, 40)) > 0, 5)
    # The image tool by a quick click, then a drag on the page: both questions, and the box over the drag.
    d.click(x + 900, y + 650)  # the design window in front again
    box = (x + 200, y + 300, 260, 180)
    d.click_in(design, v.control(1112, "imag"))
    time.sleep(0.5)
    d.drag((box[0], box[1]), (box[0] + box[2], box[1] + box[3]))
    d.window(r"^Object Size$", 10)
    d.key("Return")
    d.window(r"^Duplicate Image Object$", 10)
    d.key("Return")
    d.gone(r"^Duplicate Image Object$", 5)
    inner = (box[0] + 10, box[1] + 10, box[2] - 20, box[3] - 20)
    wait_for("the picture box over the rectangle dragged",
             lambda: drawn(inner) > inner[2] * inner[3] // 2, 5)
    check(drawn((box[0] + box[2] + 20, box[1], 40, box[3])) == 0, "the picture box reaches past the drag")


STEPS = [
    ("first start", first_start, None),
    ("layout editor: a tool chosen by click places its object", tool_chosen_by_click, None),
]
