"""A tethered Kodak body (the simulated camera, whose folder holds the day's JPEGs): the new sitting's name
typed with its spaces, and a grab, which lands the picture or says why not."""

from daylib import *  # noqa: F401,F403
from daylib import StepFailed, check, choose_camera, run, wait_for  # noqa: F401

NOT_RAW = "not a Kodak raw picture"


def kodak_settings(day):
    """Preferences, Input, Camera, Kodak, OK: the main window names the Kodak camera."""
    choose_camera(day, "Kodak")


def name_with_spaces(day):
    """A sitting name with spaces: Start Sitting, "Carl Camera" typed into the name the window offers (no click
    into its field first) and Return: the sitting folder is "Carl Camera", and the space bar, which grabs in a
    sitting, took no picture meanwhile."""
    d = day.display
    before = set(os.listdir(day.sittings_folder()))
    d.click_in(day.main_window(), day.views.control(1000, "stsi"))
    d.window(r"^New Sitting Folder$")
    time.sleep(1.0)
    d.key("ctrl+a")
    d.type("Carl Camera")
    d.key("Return")
    d.gone(r"^New Sitting Folder$", 10)
    day.preview()
    d.window(r"^Camera Status$")
    made = [n for n in os.listdir(day.sittings_folder()) if n not in before and not n.startswith(".")]
    check(made == ["Carl Camera"], f"the sitting made {made} in the main images folder, not 'Carl Camera'")
    day.sitting = os.path.join(day.sittings_folder(), made[0])
    time.sleep(3.0)
    check(not d.has_window(r"^VORL-X$") and NOT_RAW not in station_log(day),
          "typing the name released the camera's shutter")


def kodak_grab(day):
    """Kodak grab: a click on Grab with a body that took a JPEG, which the Kodak input does not take: a message
    says why nothing came, and the sitting stays empty."""
    d, v = day.display, day.views
    cams = d.window(r"^Camera Status$")
    d.click_in(cams, v.control(1211, "grab"))
    try:
        day.alert(30)
    except StepFailed:
        raise StepFailed(f"nothing in the sitting ({day.jpegs(day.sitting)}) and no message 30 s after Grab")
    check(NOT_RAW in station_log(day), "the message does not say why the picture was not taken")
    day.answer_alert(["Return"])
    wait_for("the message to close", lambda: not d.has_window(r"^VORL-X$"), 10)
    check(not os.listdir(day.sitting), f"the sitting holds {os.listdir(day.sitting)}")


STEPS = [
    ("first start", first_start, None),
    ("settings window: the Kodak camera", kodak_settings, None),
    ("a sitting name with spaces", name_with_spaces, None),
    ("Kodak grab", kodak_grab, None),
]
