"""A real X display for the station: Xvfb with a window manager, the station
started in a fresh home, and an operator's hands and eyes on it: clicks and
key presses sent through the X server (xdotool), the window list (xdotool,
xwininfo) and screenshots (ImageMagick's import). Controls are found through
the view resources: a control's frame is in its window's content, and the
window's content is where the window list says it is."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


class StepFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise StepFailed(message)


def run(args, env=None, timeout=20, check_rc=True):
    done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    if check_rc and done.returncode != 0:
        raise StepFailed(f"{' '.join(args)} failed: {done.stderr.strip()[:300]}")
    return done.stdout


# A slower machine (fewer processors, the sanitizers' cost) gets proportionally longer waits.
TIME_SCALE = float(os.environ.get("VORL_XDAY_TIME_SCALE", "2"))


def wait_for(what, condition, timeout=20.0, every=0.2):
    """Polls condition until it returns a true value; fails the step after timeout (scaled)."""
    timeout *= TIME_SCALE
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise StepFailed(f"waited {timeout:.0f} s for {what}")
        time.sleep(every)


# ---- view resources ----------------------------------------------------------------------

class Views:
    def __init__(self, resources):
        self.folder = os.path.join(resources, "views")
        self.cache = {}

    def root(self, view_id):
        if view_id not in self.cache:
            with open(os.path.join(self.folder, f"{view_id}.json"), encoding="utf-8") as f:
                self.cache[view_id] = json.load(f)
        return self.cache[view_id]

    def control(self, view_id, control_id):
        """The control's rectangle (x, y, w, h) in the content of the view's window."""
        def walk(node, ox, oy, top):
            frame = node.get("frame", [0, 0, 0, 0])
            x, y = (0, 0) if top else (ox + frame[0], oy + frame[1])
            if not top and node.get("id") == control_id:
                return (x, y, frame[2], frame[3])
            for child in node.get("subviews", node.get("children", [])):
                found = walk(child, x, y, False)
                if found:
                    return found
            return None
        found = walk(self.root(view_id), 0, 0, True)
        if not found:
            raise StepFailed(f"no control '{control_id}' in view {view_id}")
        return found

    def items(self, view_id, control_id):
        def walk(node):
            if node.get("id") == control_id:
                return node
            for child in node.get("subviews", node.get("children", [])):
                found = walk(child)
                if found:
                    return found
            return None
        node = walk(self.root(view_id))
        return node.get("items", []) if node else []


# ---- screenshots -------------------------------------------------------------------------

class Shot:
    """A screenshot as rows of RGB bytes."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (0, 0, 0)
        i = (y * self.width + x) * 3
        return (self.data[i], self.data[i + 1], self.data[i + 2])

    def runs(self, y, x0, x1, match, min_length=8):
        """The [start, end) runs of pixels along row y that match."""
        found, start = [], None
        for x in range(x0, x1):
            if match(self.pixel(x, y)):
                if start is None:
                    start = x
            elif start is not None:
                if x - start >= min_length:
                    found.append((start, x))
                start = None
        if start is not None and x1 - start >= min_length:
            found.append((start, x1))
        return found

    def count(self, rect, match):
        x, y, w, h = rect
        return sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if match(self.pixel(xx, yy)))


def near(color, tolerance=40):
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, color))


def dark(p):
    return max(p) < 80


def grey(p, spread=24):
    return max(p) - min(p) <= spread


# ---- the display -------------------------------------------------------------------------

class Display:
    """Screen 0 is the operator's; screen 1, a second X screen, the customers' monitor."""

    def __init__(self, width=1600, height=1000, log_folder=None, customers=(800, 600)):
        self.size = (width, height)
        self.customers = customers
        self.log_folder = log_folder
        self.processes = []
        self.env = None

    def start(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.log_folder, "xvfb.log"), "w")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-screen", "1", f"{self.customers[0]}x{self.customers[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        end = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > end or xvfb.poll() is not None:
                raise StepFailed("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        wm_home = tempfile.mkdtemp(prefix="xday-wm-")
        wm_env = dict(self.env, HOME=wm_home, XDG_CONFIG_HOME=wm_home, XDG_CACHE_HOME=wm_home)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=wm_env,
                              stdout=open(os.path.join(self.log_folder, "openbox.log"), "w"),
                              stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(wm)
        # The window manager is up when it owns the screen's selection.
        wait_for("the window manager", lambda: "Openbox" in run(["xwininfo", "-root", "-children"], env=self.env,
                                                                   check_rc=False), timeout=20)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=10)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass

    # -- eyes --

    def x(self, *args, check_rc=True):
        return run(["xdotool", *args], env=self.env, check_rc=check_rc)

    def windows(self):
        """Visible named top-level windows: [(title, x, y, w, h)] with their content's place on the screen."""
        found = []
        for wid in self.x("search", "--onlyvisible", "--name", ".", check_rc=False).split():
            title = self.x("getwindowname", wid, check_rc=False).strip()
            geometry = self.geometry(wid)
            if geometry and title:
                found.append((title,) + geometry)
        return found

    def geometry(self, wid):
        info = run(["xwininfo", "-id", str(wid)], env=self.env, check_rc=False)
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            m = re.search(re.escape(key) + r":\s+(-?\d+)", info)
            if not m:
                return None
            values[key] = int(m.group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def window(self, pattern, timeout=20.0):
        """The first visible window whose title matches the pattern (a regular expression)."""
        def look():
            for w in self.windows():
                if re.search(pattern, w[0]):
                    return w
            return None
        return wait_for(f"a window '{pattern}'", look, timeout)

    def stacking(self):
        """The titles of the window manager's windows, bottom to top."""
        found = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env, check_rc=False)
        ids = re.findall(r"0x[0-9a-f]+", found.split("#")[-1]) if "#" in found else []
        return [self.x("getwindowname", wid, check_rc=False).strip() for wid in ids]

    def has_window(self, pattern):
        return any(re.search(pattern, w[0]) for w in self.windows())

    def gone(self, pattern, timeout=20.0):
        wait_for(f"the window '{pattern}' to close", lambda: not self.has_window(pattern), timeout)

    def popups(self):
        """Mapped override-redirect windows (open menus and popup lists): [(x, y, w, h)]."""
        found = []
        tree = run(["xwininfo", "-root", "-children"], env=self.env, check_rc=False)
        for wid in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
            info = run(["xwininfo", "-id", wid], env=self.env, check_rc=False)
            if "Override Redirect State: yes" in info and "IsViewable" in info:
                g = self.geometry(wid)
                if g and g[0] >= 0 and g[2] > 8 and g[3] > 8:
                    found.append(g)
        return found

    def screen_env(self, screen):
        return dict(self.env, DISPLAY=f"{self.name}.{screen}") if screen else self.env

    def shot(self, screen=0):
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.screen_env(screen),
                             capture_output=True, timeout=30)
        if out.returncode != 0:
            raise StepFailed("no screenshot: " + out.stderr.decode(errors="replace")[:200])
        data = out.stdout
        # P6 <w> <h> <max> then the bytes.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(data[start:at])
        at += 1
        if fields[3] != b"255":
            raise StepFailed(f"a screenshot of depth {fields[3]!r}")
        return Shot(int(fields[1]), int(fields[2]), data[at:])

    def save_shot(self, path, screen=0):
        subprocess.run(["import", "-window", "root", path], env=self.screen_env(screen), capture_output=True, timeout=30)

    # -- hands --

    def click(self, x, y, button=1):
        self.x("mousemove", "--sync", str(int(x)), str(int(y)))
        time.sleep(0.05)
        self.x("click", str(button))
        time.sleep(0.15)

    def drag(self, start, end, steps=8, pause=0.03):
        """Press at start, move to end in steps, pause between them, let go."""
        self.x("mousemove", "--sync", str(int(start[0])), str(int(start[1])))
        self.x("mousedown", "1")
        time.sleep(pause)
        for i in range(1, steps + 1):
            self.x("mousemove", str(int(start[0] + (end[0] - start[0]) * i / steps)),
                   str(int(start[1] + (end[1] - start[1]) * i / steps)))
            time.sleep(pause)
        self.x("mouseup", "1")
        time.sleep(0.15)

    def key(self, *keys):
        self.x("key", "--delay", "40", *keys)
        time.sleep(0.15)

    def type(self, text):
        self.x("type", "--delay", "40", text)
        time.sleep(0.15)

    def click_in(self, window, rect, dx=None, dy=None):
        """A click in a control's rectangle of a window's content (its centre unless told)."""
        _, wx, wy, _, _ = window
        x, y, w, h = rect
        self.click(wx + x + (w // 2 if dx is None else dx), wy + y + (h // 2 if dy is None else dy))

    def choose_in_list(self, opener, index, count):
        """Opens a popup list by a click at opener and clicks its item `index` of `count` rows."""
        before = set(self.popups())
        self.click(*opener)
        popup = wait_for("the popup list", lambda: next((p for p in self.popups() if p not in before), None), 5)
        x, y, w, h = popup
        row = (h - 2) / count
        check(14 <= row <= 30, f"a popup list of {count} rows is {h} pixels high")
        self.click(x + min(60, w // 2), y + 1 + row * index + row / 2)
        wait_for("the popup list to close", lambda: popup not in self.popups(), 5)


# ---- the station -------------------------------------------------------------------------

class Station:
    """The application installed into a fresh application folder and home, as scripts/run.sh installs it."""

    def __init__(self, build, source, root, display):
        self.build, self.source, self.root, self.display = build, source, root, display
        self.home = os.path.join(root, "home")
        self.app = os.path.join(self.home, "VORL-X")
        self.camera = os.path.join(root, "camera")
        self.process = None
        self.runs = 0
        for sub in ("config", "data", "cache", "state", "runtime"):
            os.makedirs(os.path.join(self.home, "." + sub), exist_ok=True)
        os.chmod(os.path.join(self.home, ".runtime"), 0o700)
        os.makedirs(self.app, exist_ok=True)
        os.makedirs(self.camera, exist_ok=True)
        for program in ("vorlx", "relaunch"):
            if os.path.exists(os.path.join(build, program)):
                shutil.copy2(os.path.join(build, program), os.path.join(self.app, program))
        shutil.copytree(os.path.join(source, "resources"), os.path.join(self.app, "Resources"))
        self.env = dict(display.env)
        for name in list(self.env):
            if name.startswith(("QT_", "XDG_", "DBUS_", "LC_")) or name in ("LANG", "LANGUAGE"):
                del self.env[name]
        self.env.update(
            # A German studio's machine (a decimal comma; scripts/deps.sh generates the locale): a number
            # the station writes or reads in the process's locale fails a step. VORL_XDAY_LANG sets another.
            LANG=os.environ.get("VORL_XDAY_LANG", "de_DE.UTF-8"),
            HOME=self.home, VORLX_HOME=self.app,
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"), XDG_DATA_HOME=os.path.join(self.home, ".data"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_STATE_HOME=os.path.join(self.home, ".state"),
            XDG_RUNTIME_DIR=os.path.join(self.home, ".runtime"), TMPDIR=os.path.join(self.root, "tmp"),
            QT_QPA_PLATFORM="xcb", VORLX_CAMERA_SIMULATOR=self.camera,
            # A leak at the end is the unit tests' business; a sanitizer error still ends the run.
            ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
        )
        os.makedirs(self.env["TMPDIR"], exist_ok=True)
        wanted = self.env["LANG"].lower().replace("utf-8", "utf8")
        if wanted not in ("c", "c.utf8", "posix") \
                and wanted not in run(["locale", "-a"]).lower().replace("utf-8", "utf8").split():
            raise StepFailed(f"the locale {self.env['LANG']} is not installed (scripts/deps.sh generates it)")

    def start(self):
        self.runs += 1
        self.log = os.path.join(self.display.log_folder, f"vorlx-{self.runs}.log")
        self.process = subprocess.Popen(["dbus-run-session", "--", os.path.join(self.app, "vorlx")], cwd=self.app,
                                        env=self.env, stdout=open(self.log, "w"), stderr=subprocess.STDOUT,
                                        start_new_session=True)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=30.0):
        wait_for("the station to end", lambda: not self.running(), timeout)
        return self.process.returncode

    def kill(self):
        if self.running():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass

    def folder(self, name):
        return os.path.join(self.app, name)
