#!/usr/bin/python3
"""The widget and its top-bar indicator under a real GNOME Shell, run headless.

The shell runs on a private session bus (dbus-run-session) and a private system bus of the test's own
(the shell takes the logind path whenever /run/systemd/seats exists), with throwaway HOME and XDG
folders, and its extensions enabled through gsettings before it starts. A test-only helper extension
turns on unsafe mode, so that org.gnome.Shell.Eval can read the shell's actors.

First shell (scale 1):
1. The indicator's text, style and accessible name for each state, each reached by a new snapshot.
2. The menu's rows: their texts, shown as plain text, and what a screen reader reads for each row and pin;
   its "Open Brellan" entry starts the widget where the companion app's entry is not installed (and, in
   the second shell, the companion app's entry where it is).
3. A pin pressed from the menu shows at once, then is recorded in the actions file and the snapshot.
4. The widget opens through Xwayland as a desktop window on every workspace, in its corner under the
   top bar, and a click on one of its pins (through the compositor's pointer) is recorded.
5. A feed killed from outside is started again; disabling the extension leaves no `bar` process behind.
Second shell (scale 2): the widget on Xwayland renders at twice the points, at its size in points; with
the companion app's "Brellan" entry installed, a click on a pin presses the pin alone, and a click away
from the pins opens the entry.

Exits 77 (skipped), saying why, when gnome-shell, Xwayland or D-Bus cannot be had.
With --bench it prints the benchmark's figures instead (see bench/gnome_shell_bench.py); with
--screenshots DIR it takes the pictures of docs/gnome-shell.md into DIR.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

UUID = "brellan@brellan.dev"
HELPER_UUID = "unsafe-mode@tests.brellan.dev"
WAIT_SECONDS = 20
REFERENCE_DATE = 978307200  # 2001-01-01 UTC as a Unix time
SKIP = 77


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def skip(message):
    print("SKIPPED: " + message, file=sys.stderr)
    sys.exit(SKIP)


def wait_for(what, condition, seconds=WAIT_SECONDS):
    """A hang guard, not a timing assertion: what never happens fails instead of blocking the suite."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("gave up waiting for " + what)
        time.sleep(0.02)


def now_since_2001():
    return time.time() - REFERENCE_DATE


def write_atomically(path, text):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as stream:
        stream.write(text)
    os.replace(temporary, path)


def read_json(path):
    try:
        with open(path, encoding="utf-8") as stream:
            return json.load(stream)
    except (OSError, ValueError):
        return None


def session(identifier, title, status, ago, **more):
    made = {"id": identifier, "title": title, "repo": "web-app", "status": status,
            "activity": "Editing files" if status == "working" else "", "done": 0, "total": 0,
            "updatedAt": now_since_2001() - ago}
    made.update(more)
    return made


def snapshot(sessions, saved_ago=5):
    return json.dumps({"sessions": sessions, "savedAt": now_since_2001() - saved_ago})


class Shell:
    """One headless GNOME Shell on the current (private) session bus."""

    def __init__(self, work, size, scale):
        from gi.repository import Gio
        self.work = work
        self.log_path = os.path.join(work, "shell-%d.log" % scale)
        gsettings = [["org.gnome.shell", "enabled-extensions", "['%s', '%s']" % (HELPER_UUID, UUID)],
                     ["org.gnome.shell", "disable-user-extensions", "false"],
                     ["org.gnome.shell", "welcome-dialog-last-shown-version", "'999'"],
                     ["org.gnome.desktop.interface", "scaling-factor", "uint32 %d" % scale],
                     # The shell's actors on the accessibility bus, as a screen reader finds them.
                     ["org.gnome.desktop.interface", "toolkit-accessibility", "true"]]
        for key in gsettings:
            subprocess.run(["gsettings", "set"] + key, check=True)
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(["gnome-shell", "--headless", "--wayland", "--virtual-monitor", size],
                                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.started = time.monotonic()
        wait_for("the shell to answer Eval with the indicator in its top bar (see %s)" % self.log_path,
                 lambda: self.alive() and self.eval_quietly("!!imports.ui.main.panel.statusArea['%s']" % UUID))
        # Xwayland as the shell hands it to the programs it starts.
        self.display = self.eval("imports.gi.GLib.getenv('DISPLAY')")
        self.xauthority = self.eval("imports.gi.GLib.getenv('XAUTHORITY')")
        # The shell starts in the overview, which takes the pointer: the desktop is shown instead.
        wait_for("the shell's start-up to end", lambda: self.eval("!imports.ui.main.layoutManager._startingUp"))
        self.eval("imports.ui.main.overview.hide(); true")
        wait_for("the overview hidden",
                 lambda: self.eval("!imports.ui.main.overview.visible && imports.ui.main.modalCount === 0"))

    def alive(self):
        if self.process.poll() is not None:
            with open(self.log_path) as log:
                tail = log.read()[-3000:]
            fail("gnome-shell ended with status %s:\n%s" % (self.process.returncode, tail))
        return True

    def eval_quietly(self, code):
        from gi.repository import GLib
        try:
            reply = self.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                                       GLib.Variant("(s)", (code,)), GLib.VariantType("(bs)"), 0, 5000, None)
        except GLib.Error:
            return None
        ok, result = reply.unpack()
        if not ok or result == "":
            return None
        return json.loads(result)

    def eval(self, code):
        from gi.repository import GLib
        reply = self.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                                   GLib.Variant("(s)", (code,)), GLib.VariantType("(bs)"), 0, 5000, None)
        ok, result = reply.unpack()
        if not ok:
            fail("Eval of %r failed: %s" % (code, result))
        return json.loads(result) if result else None

    def indicator(self):
        return self.eval("""(() => {
            const i = imports.ui.main.panel.statusArea['%s'];
            if (!i) return null;
            return {text: i._label.text, style: i._label.style_class, name: i.accessible_name,
                    markup: i._label.clutter_text.use_markup,
                    message: i._message.visible ? i._message.label.text : '',
                    rows: i._rows._getMenuItems().map(r => ({
                        id: r.sessionId, name: r.accessible_name, pin: r._pin.accessible_name,
                        pinned: r._pin.has_style_class_name('brellan-pinned'),
                        lines: r._lines.get_children().filter(l => l.visible).map(l => l.text),
                        markup: r._lines.get_children().some(l => l.clutter_text.use_markup)}))};
        })()""" % UUID)

    def children(self, needle=None):
        """The shell's running child processes (whose command line holds `needle`)."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as stream:
                    fields = stream.read().rsplit(")", 1)[1].split()
                with open("/proc/%s/cmdline" % entry, "rb") as stream:
                    command = stream.read().split(b"\0")
            except OSError:
                continue
            if int(fields[1]) == self.process.pid and (needle is None or needle in command):
                found.append(int(entry))
        return found

    def session_processes(self):
        """Every process of this throwaway session (a launched application is not the shell's child),
        known by the session's own runtime folder in its environment."""
        mine = ("XDG_RUNTIME_DIR=" + os.environ["XDG_RUNTIME_DIR"]).encode()
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/environ" % entry, "rb") as stream:
                    if mine in stream.read().split(b"\0"):
                        found.append(int(entry))
            except (OSError, ValueError):
                continue
        return found

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()


class Widget:
    """`brellan-widget run` as GNOME's session would start it."""

    def __init__(self, program, shell, work, container):
        self.dump_path = os.path.join(work, "dump-%d.json" % time.monotonic_ns())
        self.err_path = self.dump_path + ".err"
        environment = dict(os.environ, DISPLAY=shell.display, XAUTHORITY=shell.xauthority, WAYLAND_DISPLAY="wayland-0",
                           XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="wayland")
        environment.pop("GDK_BACKEND", None)
        with open(self.err_path, "w") as err:
            self.process = subprocess.Popen([program, "run", "--container", container, "--debug-dump", self.dump_path],
                                            env=environment, stderr=err, stdout=subprocess.DEVNULL)

    def dump(self):
        if self.process.poll() is not None:
            fail("the widget ended with status %s: %s" % (self.process.returncode, self.stderr()))
        return read_json(self.dump_path)

    def stderr(self):
        with open(self.err_path) as stream:
            return stream.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        if "Sanitizer" in self.stderr():  # a sanitizer build's report at exit
            fail("the widget's sanitizer report: %s" % self.stderr()[-3000:])


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as stream:
            return stream.read().split(b"\0")
    except OSError:
        return []


def window_of(shell, pid):
    return shell.eval("""(() => {
        const Meta = imports.gi.Meta;
        const actor = global.get_window_actors().find(a => a.meta_window.get_pid() === %d);
        if (!actor) return null;
        const w = actor.meta_window, rect = w.get_frame_rect();
        return {type: w.get_window_type(), desktop: Meta.WindowType.DESKTOP, utility: Meta.WindowType.UTILITY,
                x11: w.get_client_type() === Meta.WindowClientType.X11, allWorkspaces: w.is_on_all_workspaces(),
                skipTaskbar: w.is_skip_taskbar(), layer: w.get_layer(), bottomLayer: Meta.StackLayer.BOTTOM,
                desktopLayer: Meta.StackLayer.DESKTOP, x: rect.x, y: rect.y, width: rect.width, height: rect.height,
                shown: actor.visible && !w.minimized,
                inAltTab: imports.ui.altTab.getWindows(null).includes(w),
                inDash: imports.gi.Shell.AppSystem.get_default().get_running().some(a => a.get_windows().includes(w)), monitorWidth: global.display.get_monitor_geometry(0).width,
                scale: global.display.get_monitor_scale(0), panel: imports.ui.main.panel.height};
    })()""" % pid)


def click(shell, x, y):
    """A click through the compositor's own pointer, as a user's mouse gives it."""
    shell.eval("""(() => {
        const {Clutter, GLib} = imports.gi;
        if (!global._brellanTestPointer)
            global._brellanTestPointer = Clutter.get_default_backend().get_default_seat()
                .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        global._brellanTestPointer.notify_absolute_motion(GLib.get_monotonic_time(), %f, %f);
        return true;
    })()""" % (x, y))
    for state in ("PRESSED", "RELEASED"):
        time.sleep(0.05)
        shell.eval("""global._brellanTestPointer.notify_button(imports.gi.GLib.get_monotonic_time(),
            imports.gi.Clutter.BUTTON_PRIMARY, imports.gi.Clutter.ButtonState.%s); true""" % state)


def accessible_names(roles):
    """The names of the shell's accessible objects of these roles, read through AT-SPI."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    names = []
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == "gnome-shell":
            names += [found.name for found in pyatspi.findAllDescendants(
                application, lambda a: a.getRoleName() in roles and (a.name or "").strip() != "")]
    return names


def check_indicator_states(shell, snapshot_path):
    """1. Each state reached by a new snapshot, as the top bar shows it and a screen reader names it."""
    wait_for("'Not running' before any snapshot", lambda: shell.indicator()["text"] == "Not running")
    cases = [
        ("needs you", snapshot([session("a", "Redesign onboarding", "needsInput", 60),
                                session("b", "Fix colours", "working", 20)]),
         "1 need you · 1 working", "brellan-needs-you"),
        ("working", snapshot([session("b", "Fix colours", "working", 20)]), "1 working", None),
        ("all done", snapshot([session("c", "Docs", "idle", 3600)]), "all done", None),
        ("out of date", snapshot([session("b", "Fix colours", "working", 2000)], saved_ago=2000), "Out of date",
         "brellan-dimmed"),
        ("not running again", None, "Not running", "brellan-dimmed"),
    ]
    for name, text, shown, style in cases:
        if text is None:
            os.remove(snapshot_path)
        else:
            write_atomically(snapshot_path, text)
        look = wait_for("the indicator to show %r (%s)" % (shown, name), lambda: (
            lambda i: i if i["text"] == shown else None)(shell.indicator()))
        if look["name"] != "Brellan: " + shown:
            fail("a screen reader should read the indicator as 'Brellan: %s', it reads %r" % (shown, look["name"]))
        if style and style not in look["style"].split():
            fail("%s: the indicator's style should have %s, it has %r" % (name, style, look["style"]))
        if name == "working" and "brellan-needs-you" in look["style"]:
            fail("orange only when a session needs the user: %r" % look["style"])
        if look["markup"]:
            fail("the indicator's label must not read markup")
        if name == "needs you":
            wait_for("AT-SPI reading the indicator as 'Brellan: %s'" % shown,
                     lambda: "Brellan: " + shown in accessible_names({"menu"}))


def check_menu_and_pin(shell, snapshot_path, actions_path):
    """2 and 3. The menu's rows, and a pin pressed from the menu."""
    question = "Keep the <b>skip</b> button & the rest?"
    write_atomically(snapshot_path, snapshot([
        session("id-1", "Fix <i>dark</i> mode", "needsInput", 60, question=question, done=3, total=5),
        session("id-2", "Docs", "working", 20)]))
    look = wait_for("two rows in the menu", lambda: (lambda i: i if len(i["rows"]) == 2 else None)(shell.indicator()))
    first, second = look["rows"]
    if first["lines"] != ["Fix <i>dark</i> mode", "Needs you · web-app · 3/5 · 1 min. ago", question]:
        fail("the first row should show its title, status, repository, progress, time and question as plain text: %r"
             % first["lines"])
    if second["lines"] != ["Docs", "Editing files · web-app · 20 sec. ago"]:
        fail("the second row shows %r" % second["lines"])
    if first["markup"] or second["markup"]:
        fail("row labels must not read markup")
    if first["name"] != "Fix <i>dark</i> mode, Needs you · web-app · 3/5 · 1 min. ago, " + question:
        fail("a screen reader should read the row's texts in order, it reads %r" % first["name"])
    if (first["pin"], second["pin"]) != ("Pin Fix <i>dark</i> mode", "Pin Docs"):
        fail("each pin should be named with its session's title: %r" % [first["pin"], second["pin"]])
    # What a screen reader finds in the open menu: each row by its texts, each pin by its title.
    shell.eval("imports.ui.main.panel.statusArea['%s'].menu.open(); true" % UUID)
    wanted = {first["name"], second["name"], first["pin"], second["pin"]}
    found = wait_for("AT-SPI reading the menu's rows and pins",
                     lambda: (lambda names: names if wanted <= set(names) else None)(
                         accessible_names({"menu item", "push button"})))
    if found.count(first["pin"]) != 1:
        fail("AT-SPI should find each pin once: %r" % found)
    shell.eval("imports.ui.main.panel.statusArea['%s'].menu.close(); true" % UUID)

    # The press shows in the same main-loop turn as the click, before `pin` has even started.
    shown = shell.eval("""(() => {
        const i = imports.ui.main.panel.statusArea['%s'];
        i.menu.open();
        global._brellanTestRow = i._rows._getMenuItems()[0];
        global._brellanTestRow._pin.grab_key_focus();
        global._brellanTestRow._pin.emit('clicked', 1);
        const row = i._rows._getMenuItems()[0];
        return {pinned: row._pin.has_style_class_name('brellan-pinned'), name: row._pin.accessible_name};
    })()""" % UUID)
    if shown != {"pinned": True, "name": "Unpin Fix <i>dark</i> mode"}:
        fail("the pressed pin should show pinned at once, it shows %r" % shown)
    wait_for("the press recorded in the actions file",
             lambda: (read_json(actions_path) or {}).get("togglePin") == ["id-1"])
    wait_for("the pin flipped in the snapshot",
             lambda: (read_json(snapshot_path) or {"sessions": [{}]})["sessions"][0].get("pinned") is True)
    wait_for("the menu showing the snapshot's pin",
             lambda: [r["pinned"] for r in shell.indicator()["rows"]] == [True, False])
    # The feed's new line updated the open menu in place: the same row, its pin still focused.
    kept = shell.eval("""(() => {
        const row = imports.ui.main.panel.statusArea['%s']._rows._getMenuItems()[0];
        return [row === global._brellanTestRow, global.stage.key_focus === row._pin];
    })()""" % UUID)
    if kept != [True, True]:
        fail("a new feed line should update the open menu's rows in place, keeping the focus: %r" % kept)
    shell.eval("imports.ui.main.panel.statusArea['%s'].menu.close(); true" % UUID)


def check_open_entry(shell, program, marker=None):
    """The menu's "Open Brellan" starts the companion app's "Brellan" entry (brellan.desktop) where it is
    installed, else the widget. `marker`: the command line of a stand-in entry this test installed."""
    if marker:
        if not shell.eval("imports.gi.Gio.DesktopAppInfo.new('brellan.desktop') !== null"):
            fail("the stand-in brellan.desktop should be found by GIO")
        started_by = "the stand-in entry"
        wanted = lambda command: command[:len(marker)] == marker
    else:
        # The Debian package's entry may come and go on this machine while the test runs (its own test
        # installs and purges it): either program is the right answer, as GIO found the entry or not.
        started_by = "`brellan-widget run`, or the installed entry's brellan-companion open"
        wanted = lambda command: (command[:1] == [program.encode()] and b"run" in command) or (
            any(part.endswith(b"brellan-companion") for part in command) and b"open" in command)
    shell.eval("""(() => {
        const i = imports.ui.main.panel.statusArea['%s'];
        i.menu.open();
        const item = i.menu._getMenuItems().find(m => m.label && m.label.text === 'Open Brellan');
        item.activate(imports.gi.Clutter.get_current_event());
        return true;
    })()""" % UUID)

    def running():
        return [pid for pid in shell.session_processes() if wanted(command_of(pid))]
    deadline = time.monotonic() + WAIT_SECONDS
    while not running() and time.monotonic() < deadline:
        time.sleep(0.005)
    started = running()
    if not started:
        with open(shell.log_path) as log:
            said = [line for line in log if "brellan" in line.lower()]
        fail("the menu's entry started no %s; the shell's log says %r" % (started_by, said))
    for pid in started:
        os.kill(pid, signal.SIGTERM)
    wait_for("the program the menu started to end", lambda: not running())
    shell.eval("imports.ui.main.panel.statusArea['%s'].menu.close(); true" % UUID)


def check_widget_on_the_desktop(shell, program, work, container, actions_path, marker=None):
    """4. The widget through Xwayland: a desktop window on every workspace, in its corner, a pin clicked."""
    widget = Widget(program, shell, work, container)
    try:
        dump = wait_for("the widget's first frame", lambda: (lambda d: d if d and d.get("windows") else None)(
            widget.dump()))
        if dump["layer"] != "x11":
            fail("on GNOME the widget should open through Xwayland, it opened as %r: %s" % (dump["layer"], widget.stderr()))
        lines = widget.stderr().splitlines()
        said = [line for line in lines if "Xwayland" in line]
        if len(said) != 1 or "--backend wayland" not in said[0]:
            fail("the widget should say in one line why it opens through Xwayland, it said %r" % lines)
        window = wait_for("the widget's window in the shell", lambda: (
            lambda w: w if w and w["shown"] else None)(window_of(shell, widget.process.pid)))
        if not window["x11"]:
            fail("the widget's window should be an X11 one: %r" % window)
        if window["type"] not in (window["desktop"], window["utility"]) or not window["allWorkspaces"]:
            fail("the widget should be a desktop window on every workspace: %r" % window)
        if window["layer"] > window["bottomLayer"] or window["inAltTab"] or window["inDash"]:
            fail("the widget should sit below the windows, out of Alt+Tab and the dash: %r" % window)
        scale = window["scale"]
        want_x = window["monitorWidth"] - (364 + 24) * scale
        want_y = window["panel"] + 24 * scale
        if (window["x"], window["y"], window["width"], window["height"]) != (want_x, want_y, 364 * scale, 170 * scale):
            fail("the widget should be at %d,%d, %dx%d, in the top-right corner under the top bar; it is at %r"
                 % (want_x, want_y, 364 * scale, 170 * scale, window))
        frame = wait_for("the window's dump at its place", lambda: (
            lambda w: w if w.get("buttons") else None)(widget.dump()["windows"][0]))
        if frame["scale"] != scale:
            fail("the widget should draw at the monitor's scale %s, it draws at %s" % (scale, frame["scale"]))
        pin = frame["buttons"][1]["frame"]
        before = (read_json(actions_path) or {}).get("togglePin", [])
        click(shell, window["x"] + (pin["x"] + pin["width"] / 2) * scale,
              window["y"] + (pin["y"] + pin["height"] / 2) * scale)
        wait_for("the pin clicked on the desktop widget recorded in the actions file",
                 lambda: (read_json(actions_path) or {}).get("togglePin") == before + ["id-2"])
        if marker:
            # A click on a pin is the pin's alone: it does not also open the "Brellan" entry, as a click
            # elsewhere on the widget does.
            time.sleep(0.3)
            opened = [pid for pid in shell.session_processes() if command_of(pid)[:len(marker)] == marker]
            for pid in opened:
                os.kill(pid, signal.SIGTERM)
            if opened:
                fail("the click on the widget's pin also opened the \"Brellan\" entry")
            # A click on the widget's header, away from the pins, opens it.
            click(shell, window["x"] + 60 * scale, window["y"] + 20 * scale)
            opened = wait_for("the \"Brellan\" entry opened by a click away from the pins", lambda: [
                pid for pid in shell.session_processes() if command_of(pid)[:len(marker)] == marker])
            for pid in opened:
                os.kill(pid, signal.SIGTERM)
        return window
    finally:
        widget.stop()


def check_feed_restarts(shell, program):
    """A feed killed from outside: the indicator says so at once, and follows a new feed soon after."""
    shown = shell.indicator()["text"]
    feeds = shell.children(program.encode())
    if len(feeds) != 1:
        fail("the extension should run one feed, the shell has %r" % feeds)
    os.kill(feeds[0], signal.SIGKILL)
    wait_for("'Not running' once the feed is gone", lambda: shell.indicator()["text"] == "Not running")
    wait_for("a new feed, showing %r again" % shown, lambda: shell.indicator()["text"] == shown)
    if len(shell.children(program.encode())) != 1:
        fail("one feed again: %r" % shell.children(program.encode()))


def check_disable_ends_the_feed(shell, program):
    """5. No `bar` process is left once the extension is disabled."""
    feeds = shell.children(program.encode())
    if len(feeds) != 1:
        fail("the extension should run one feed, the shell has %r" % feeds)
    subprocess.run(["gsettings", "set", "org.gnome.shell", "enabled-extensions", "['%s']" % HELPER_UUID], check=True)
    wait_for("the indicator gone", lambda: shell.eval("!imports.ui.main.panel.statusArea['%s']" % UUID))
    wait_for("no `bar` process left after the extension was disabled", lambda: not shell.children(program.encode()))


def bench(shell, snapshot_path, rounds):
    """Snapshot replaced to indicator text changed, measured inside the shell's own clock."""
    shell.eval("""(() => {
        const i = imports.ui.main.panel.statusArea['%s'];
        global._brellanTestChanges = [];
        i._label.connect('notify::text', () => global._brellanTestChanges.push(imports.gi.GLib.get_monotonic_time()));
        return true;
    })()""" % UUID)
    delays = []
    for round_ in range(rounds):
        count = round_ % 3 + 2  # never the count shown before
        text = snapshot([session(str(n), "Task %d" % n, "working", 5) for n in range(count)])
        seen = shell.eval("global._brellanTestChanges.length")
        started = time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000
        write_atomically(snapshot_path, text)
        wait_for("the indicator's text to change", lambda: shell.eval("global._brellanTestChanges.length") > seen)
        changed = shell.eval("global._brellanTestChanges[%d]" % seen)
        delays.append((changed - started) / 1000.0)
    return delays


def process_figures(pid):
    figures = {}
    with open("/proc/%d/status" % pid) as stream:
        for line in stream:
            key, _, value = line.partition(":")
            if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                figures[key] = int(value)
    with open("/proc/%d/smaps_rollup" % pid) as stream:
        for line in stream:
            if line.startswith("Pss:"):
                figures["pss_kb"] = int(line.split()[1])
    return figures


def quiet_period(shell, seconds):
    before = process_figures(shell.process.pid)
    time.sleep(seconds)
    after = process_figures(shell.process.pid)
    return (after["voluntary_ctxt_switches"] + after["nonvoluntary_ctxt_switches"]
            - before["voluntary_ctxt_switches"] - before["nonvoluntary_ctxt_switches"]), after["pss_kb"]


def inner(arguments):
    program, work = arguments["program"], arguments["work"]
    container = os.path.join(os.environ["XDG_DATA_HOME"], "group.dev.brellan.Brellan")
    os.makedirs(container)
    snapshot_path = os.path.join(container, "widget-snapshot.json")
    actions_path = os.path.join(container, "widget-actions.json")
    if arguments["bench"]:
        return run_bench(arguments, snapshot_path)
    if arguments["screenshots"]:
        return take_screenshots(arguments, container, snapshot_path)
    shell = Shell(work, "1280x800", 1)
    try:
        started = shell.started
        check_indicator_states(shell, snapshot_path)
        check_menu_and_pin(shell, snapshot_path, actions_path)
        check_open_entry(shell, program)
        check_widget_on_the_desktop(shell, program, work, container, actions_path)
        check_feed_restarts(shell, program)
        check_disable_ends_the_feed(shell, program)
        print("scale 1: %.1f s of shell time" % (time.monotonic() - started))
    finally:
        shell.stop()
    # The companion app's "Brellan" entry, stood in for by a harmless program, found from the start.
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    marker = [shutil.which("sleep").encode(), b"61.25"]
    with open(os.path.join(applications, "brellan.desktop"), "w") as stream:
        stream.write("[Desktop Entry]\nType=Application\nName=Brellan\nExec=%s\n" % b" ".join(marker).decode())
    shell = Shell(work, "2560x1600", 2)
    try:
        check_open_entry(shell, program, marker)
        window = check_widget_on_the_desktop(shell, program, work, container, actions_path, marker)
        if window["scale"] != 2:
            fail("the second shell should run its monitor at scale 2: %r" % window)
        print("scale 2: the widget draws at 2x, %dx%d pixels" % (window["width"], window["height"]))
    finally:
        shell.stop()
    print("1 passed, 0 failed")
    return 0


def count_extension_timers(shell):
    """Counts the main-loop timers and idles that the extension's own code adds from now on."""
    shell.eval("""(() => {
        const GLib = imports.gi.GLib;
        global._brellanTestTimers = 0;
        for (const name of ['timeout_add', 'timeout_add_seconds', 'idle_add']) {
            const original = GLib[name];
            GLib[name] = function (...args) {
                if (new Error().stack.includes('%s'))
                    global._brellanTestTimers++;
                return original.apply(this, args);
            };
        }
        return true;
    })()""" % UUID)


def run_bench(arguments, snapshot_path):
    shell = Shell(arguments["work"], "1280x800", 1)
    try:
        count_extension_timers(shell)
        write_atomically(snapshot_path, snapshot([session("1", "Task", "working", 5)]))
        wait_for("the first snapshot shown", lambda: shell.indicator()["text"] == "1 working")
        delays = bench(shell, snapshot_path, arguments["rounds"])
        time.sleep(1)
        with_extension = quiet_period(shell, arguments["quiet"])
        timers = shell.eval("global._brellanTestTimers")
        subprocess.run(["gsettings", "set", "org.gnome.shell", "enabled-extensions", "['%s']" % HELPER_UUID],
                       check=True)
        wait_for("the indicator gone", lambda: shell.eval("!imports.ui.main.panel.statusArea['%s']" % UUID))
        shell.eval("imports.system.gc(); true")
        time.sleep(1)
        without = quiet_period(shell, arguments["quiet"])
        subprocess.run(["gsettings", "set", "org.gnome.shell", "enabled-extensions",
                        "['%s', '%s']" % (HELPER_UUID, UUID)], check=True)
        wait_for("the indicator back, following the feed again",
                 lambda: shell.indicator() and shell.indicator()["text"].endswith(" working"))
        shell.eval("imports.system.gc(); true")
        time.sleep(1)
        again = quiet_period(shell, arguments["quiet"])
        print(json.dumps({"delays_ms": delays, "median_ms": statistics.median(delays),
                          "quiet_seconds": arguments["quiet"], "extension_timers": timers,
                          "wakeups_with": with_extension[0], "wakeups_without": without[0],
                          "wakeups_again": again[0], "pss_kb_without": without[1], "pss_kb_with": again[1]}))
    finally:
        shell.stop()
    return 0


def take_screenshots(arguments, container, snapshot_path):
    """The pictures of docs/gnome-shell.md: the open menu, then the widget on the desktop under it."""
    from gi.repository import GLib
    shell = Shell(arguments["work"], "1280x800", 1)
    widget = None
    try:
        write_atomically(snapshot_path, snapshot([
            session("a", "Redesign onboarding flow", "needsInput", 60, question="Keep the skip button on step 2?",
                    done=3, total=5, pinned=True),
            session("b", "Fix dark mode colours", "working", 20), session("c", "Write release notes", "idle", 3600)]))
        wait_for("three rows", lambda: len(shell.indicator()["rows"]) == 3)
        widget = Widget(arguments["program"], shell, arguments["work"], container)
        wait_for("the widget's window", lambda: window_of(shell, widget.process.pid))
        # The test helper's "unsafe mode" notification is no part of the picture.
        shell.eval("imports.ui.main.messageTray.getSources().forEach(s => s.destroy()); true")
        for name, menu in (("gnome-shell-menu.png", "open"), ("gnome-shell-desktop.png", "close")):
            shell.eval("imports.ui.main.panel.statusArea['%s'].menu.%s(); true" % (UUID, menu))
            time.sleep(0.6)  # the menu's animation
            path = os.path.join(arguments["screenshots"], name)
            shell.bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                                "ScreenshotArea", GLib.Variant("(iiiibs)", (860, 0, 420, 300, False, path)),
                                None, 0, 5000, None)
            print(path)
    finally:
        if widget:
            widget.stop()
        shell.stop()
    return 0


def outer(arguments):
    for tool in ("gnome-shell", "Xwayland", "dbus-run-session", "dbus-daemon", "gsettings"):
        if shutil.which(tool) is None:
            skip("%s is not installed (scripts/install-deps.sh installs gnome-shell and xwayland)" % tool)
    try:
        import gi  # noqa: F401  (Debian's python3-gi, for the shell's D-Bus interface)
        import pyatspi  # noqa: F401  (what a screen reader reads)
    except ImportError:
        skip("this Python cannot import gi and pyatspi (apt-get install python3-gi python3-pyatspi)")
    work = tempfile.mkdtemp(prefix="brellan-gnome-")
    system_bus = None
    try:
        environment = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "GDK_BACKEND", "XDG_CURRENT_DESKTOP",
                     "XDG_SESSION_TYPE", "GSETTINGS_BACKEND", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            environment.pop(name, None)
        environment["LANG"] = "C.UTF-8"  # the rows' relative times, in the words the checks expect
        for name, folder in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                             ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(work, folder)
            os.makedirs(path, mode=0o700)
            environment[name] = path
        extensions = os.path.join(environment["XDG_DATA_HOME"], "gnome-shell", "extensions")
        os.makedirs(extensions)
        shutil.copytree(arguments["extension"], os.path.join(extensions, UUID))
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), HELPER_UUID),
                        os.path.join(extensions, HELPER_UUID))
        # A system bus of the test's own: the shell asks logind there, finds none and goes on.
        socket = os.path.join(work, "system_bus_socket")
        config = os.path.join(work, "system-bus.conf")
        with open(config, "w") as stream:
            stream.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>unix:path=%s</listen>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
<allow receive_sender="*"/></policy></busconfig>
""" % socket)
        system_bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the private system bus", lambda: os.path.exists(socket), 10)
        environment["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + socket
        command = ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner", work,
                   "--program", arguments["program"], "--extension", arguments["extension"]]
        if arguments["bench"]:
            command += ["--bench", "--rounds", str(arguments["rounds"]), "--quiet", str(arguments["quiet"])]
        if arguments["screenshots"]:
            command += ["--screenshots", os.path.abspath(arguments["screenshots"])]
        status = subprocess.run(command, env=environment, timeout=240).returncode
        if status != 0:
            for name in sorted(os.listdir(work)):
                if name.startswith("shell-") and name.endswith(".log"):
                    with open(os.path.join(work, name)) as log:
                        print("--- %s (end):\n%s" % (name, log.read()[-4000:]), file=sys.stderr)
        return status
    finally:
        if system_bus is not None:
            system_bus.terminate()
            system_bus.wait()
        shutil.rmtree(work, ignore_errors=True)


def parse(argv):
    arguments = {"program": None, "extension": None, "work": None, "bench": False, "rounds": 30, "quiet": 10,
                 "screenshots": None}
    index = 0
    while index < len(argv):
        name = argv[index]
        if name == "--bench":
            arguments["bench"] = True
            index += 1
            continue
        value = argv[index + 1]
        key = {"--program": "program", "--extension": "extension", "--inner": "work", "--rounds": "rounds",
               "--quiet": "quiet", "--screenshots": "screenshots"}[name]
        arguments[key] = int(value) if key in ("rounds", "quiet") else value
        index += 2
    return arguments


if __name__ == "__main__":
    parsed = parse(sys.argv[1:])
    sys.exit(inner(parsed) if parsed["work"] else outer(parsed))
