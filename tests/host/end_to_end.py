"""End to end: the widget on a real (virtual) screen, driven like a user would.

1. Start `brellan-widget run` on a temporary container holding a three-session snapshot.
   It has GTK mapped, and no GL library.
2. Once the window is mapped in its corner, find the first row's pin button through AT-SPI (a push
   button named "Pin", described by its session's title) and the rows (list items named by their texts).
3. Click it with xdotool, off the drawn symbol but inside its 24-point hit area.
4. The snapshot's first session is now pinned, the actions file holds its id, and AT-SPI names the
   button "Unpin".
5. Rewrite the snapshot from outside; the window redraws (the host's debug dump shows a new picture),
   and the row whose title is now cut has a tooltip with the whole title.
6. The click gave no pin the focus; the first Tab goes to the first pin, the next to the second, and
   Space presses it.
7. SIGHUP reloads; a second `run` for the same widgets hands its options over (the window moves to the
   corner it names) and ends with 0, also with a FIFO as its settings file.
8. Honest times: a snapshot about to turn out of date is shown out of date once it has, without
   waiting for the reload policy, and a relative time in seconds is redrawn when its wording changes.
9. Removing the snapshot removes its sessions (and their pins). `bar --follow` printed a line for
   each of these changes.
10. SIGTERM ends the host cleanly.
11. A preview started before the companion app has written turns into the real widget once it has.
12. A missing `--settings FILE` is a bad argument (exit 2).
13. With the clock fixed by `--now`, a relative time in seconds never reads differently: the host draws
    its frame once and does not wake 15 s later to draw it again.

The steps run in groups, each with a host of its own (`end_to_end.py PROGRAM [GROUP...]`, all groups
when none is named; CTest runs one entry per group, side by side): press (1-4, 6), rewrite (5, 9),
signals (7, 10, 12), preview (11), and the two that wait on the real clock, honest-times (8) and
fixed-clock (13).

Every wait polls a condition with a bound; the whole test has a hard deadline.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_display import start_xvfb  # noqa: E402

REFERENCE_DATE_UNIX = 978307200.0
OVERALL_DEADLINE_SECONDS = 180
WAIT_SECONDS = 30


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def wait_for(what, condition, seconds=WAIT_SECONDS):
    """Polls `condition` until it returns something truthy; fails naming `what` after `seconds`."""
    end = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except Exception as error:  # the window or file may be mid-change; try again
            value = None
            last_error = error
        else:
            last_error = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what + ("" if last_error is None else " (last error: %r)" % last_error))
        time.sleep(0.05)


def now_reference():
    return time.time() - REFERENCE_DATE_UNIX


def snapshot_json(first_title, saved_ago=0, first_updated_ago=4500):
    now = now_reference()
    # Both rows' times read in hours, a quarter of an hour or more from their next change of wording
    # ("1 hr. ago" until 5400 s, "2 hr. ago" until 9000 s). Every frame shows each relative time as it
    # reads at that frame's moment: a time in seconds reads differently every second and one in minutes
    # turns within 30 s, so the pin press's own frame (or the file watch's reload just after it) would
    # draw that text again beside the pin, whenever the press comes later than its turn.
    sessions = [
        {"id": "alpha", "title": first_title, "repo": "web-app", "status": "needsInput", "activity": "Needs you",
         "question": "Keep the skip button?", "done": 3, "total": 5, "updatedAt": now - first_updated_ago},
        {"id": "beta", "title": "Fix dark mode colours", "repo": "design-system", "status": "working",
         "activity": "Editing files", "done": 1, "total": 4, "updatedAt": now - 7200},
        {"id": "gamma", "title": "Update README", "repo": "docs", "status": "idle", "activity": "Done",
         "done": 2, "total": 2, "updatedAt": now - 900},
    ]
    return {"sessions": sessions, "savedAt": now - saved_ago}


def replace_file(path, data):
    temporary = path + ".e2e-tmp"
    with open(temporary, "w") as stream:
        json.dump(data, stream)
    os.rename(temporary, path)


def read_json(path):
    with open(path) as stream:
        return json.load(stream)


HOST_PID = None  # the host under test: another brellan-widget on the same bus must not be mistaken for it


def widget_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == "brellan-widget" and application.get_process_id() == HOST_PID:
            return application
    return None


def push_buttons():
    application = widget_application()
    if application is None:
        return []
    found = pyatspi.findAllDescendants(application, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
    # Rows run top to bottom: order by the buttons' places on the screen.
    def place(button):
        extents = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (extents.y, extents.x)
    return sorted(found, key=place)


def button_names():
    return [button.name for button in push_buttons()]


def row_names():
    application = widget_application()
    if application is None:
        return []
    rows = pyatspi.findAllDescendants(application, lambda node: node.getRole() == pyatspi.ROLE_LIST_ITEM)
    return [row.name
            for row in sorted(rows, key=lambda row: row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)]


def focused_button_index():
    for index, button in enumerate(push_buttons()):
        if button.getState().contains(pyatspi.STATE_FOCUSED):
            return index
    return None


def click_at(x, y, display):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True,
                   env=dict(os.environ, DISPLAY=display))


def preview_until_the_app_writes(program, environment, work):
    """11. `run --preview` on a container without a snapshot shows the sample with inert pins; once the
    companion app writes sessions, the widget shows them and its pins act."""
    container = os.path.join(work, "empty-container")
    os.mkdir(container, 0o700)
    dump_path = os.path.join(work, "preview-dump.json")
    host = subprocess.Popen([program, "run", "--preview", "--container", container, "--family", "medium",
                             "--scheme", "light", "--debug-dump", dump_path], env=environment)
    try:
        def dump():
            return read_json(dump_path)

        first = wait_for("the preview's first frame", lambda: dump()["frames"] >= 1 and dump())
        buttons = first["windows"][0]["buttons"]
        if not first["preview"] or not buttons or any(button["enabled"] for button in buttons):
            fail("the preview should show the sample with inert pins, the dump says: %s" % json.dumps(first))
        replace_file(os.path.join(container, "widget-snapshot.json"), snapshot_json("Written by the app"))
        wait_for("the real sessions with working pins once the app has written",
                 lambda: not dump()["preview"]
                 and [button["action"]["TogglePinIntent"]["sessionID"] for button in dump()["windows"][0]["buttons"]]
                 == ["alpha", "beta"]
                 and all(button["enabled"] for button in dump()["windows"][0]["buttons"]))
        host.send_signal(signal.SIGTERM)
        host.wait(timeout=WAIT_SECONDS)
        host = None
    finally:
        if host is not None:
            host.kill()
            host.wait()


class FixedClockHost:
    """13. `run --now`: the wording search finds a change 15 s ahead, but the clock never gets there.
    Started at the beginning and checked at the end, so that its wait overlaps the other steps."""

    def __init__(self, program, environment, work):
        container = os.path.join(work, "fixed-clock-container")  # another container: another instance
        os.mkdir(container, 0o700)
        snapshot = snapshot_json("Fixed in time", first_updated_ago=20)
        replace_file(os.path.join(container, "widget-snapshot.json"), snapshot)
        self.now = snapshot["savedAt"] + 1
        self.dump_path = os.path.join(work, "fixed-clock-dump.json")
        self.host = subprocess.Popen([program, "run", "--container", container, "--family", "medium", "--scheme", "light",
                                      "--corner", "bottom-left", "--now", "%.3f" % self.now, "--debug-dump", self.dump_path],
                                     env=environment)
        self.first = None

    def first_frame(self):
        self.first = wait_for("the fixed clock's first frame",
                              lambda: read_json(self.dump_path)["frames"] >= 1 and read_json(self.dump_path))
        self.first_seen = time.monotonic()

    def check_it_drew_once(self):
        wording = self.first["windows"][0]["nextWake"] - self.now
        time.sleep(max(0, self.first_seen + wording + 2 - time.monotonic()))
        if read_json(self.dump_path)["frames"] != self.first["frames"]:
            fail("with --now the host woke to draw the same frame again: %s" % json.dumps(read_json(self.dump_path)["windows"][0]))
        self.stop()

    def stop(self):
        if self.host is None:
            return
        self.host.send_signal(signal.SIGTERM)
        try:
            self.host.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.host.kill()
            self.host.wait()
            fail("the host with a fixed clock did not end after SIGTERM")
        self.host = None


class Session:
    """One run of the widget on its own screen: a container with the three-session snapshot, a host showing
    it in the top-left corner (24-point margin) and its debug dump. Each step group starts its own."""

    def __init__(self, program, work, display):
        self.program = program
        self.work = work
        self.container = os.path.join(work, "container")
        os.mkdir(self.container, 0o700)
        self.snapshot_path = os.path.join(self.container, "widget-snapshot.json")
        self.actions_path = os.path.join(self.container, "widget-actions.json")
        self.dump_path = os.path.join(work, "dump.json")
        self.environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"))
        self.display = display
        self.host = None

    def start(self, snapshot):
        self.started = snapshot
        replace_file(self.snapshot_path, snapshot)
        self.host = subprocess.Popen(
            [self.program, "run", "--container", self.container, "--family", "medium", "--scheme", "light",
             "--corner", "top-left", "--margin", "24", "--debug-dump", self.dump_path],
            env=self.environment)
        global HOST_PID
        HOST_PID = self.host.pid
        self.first = wait_for("the first frame", lambda: self.dump()["frames"] >= 1 and self.dump())
        # The window is mapped and placed in its corner, one margin in, before anything is clicked.
        wait_for("the widget window on the screen",
                 lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.host.pid), "--name",
                                         "Copilot sessions"], stdout=subprocess.DEVNULL).returncode == 0)
        wait_for("the window placed at the top-left corner with a 24-point margin",
                 lambda: self.dump()["windows"][0]["origin"] == {"x": 24, "y": 24})

    def dump(self):
        return read_json(self.dump_path)

    def end(self):
        """10. SIGTERM ends the host cleanly."""
        self.host.send_signal(signal.SIGTERM)
        try:
            status = self.host.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            fail("the host did not end after SIGTERM")
        self.host = None
        if status != 0:
            fail("the host ended with status %d after SIGTERM" % status)

    def kill(self):
        if self.host is not None:
            self.host.kill()
            self.host.wait()
            self.host = None


def press(session):
    """1-4 and 6: the pins through AT-SPI, the pointer and the keyboard."""
    session.start(snapshot_json("Redesign onboarding flow"))
    host, dump, display = session.host, session.dump, session.display
    window = session.first["windows"][0]
    if window["family"] != "systemMedium" or len(window["buttons"]) != 2:
        fail("a medium widget with two rows was expected, the dump says: %s" % json.dumps(window))

    # The widget never draws with GL: GDK's GL probe, which would map Mesa and libLLVM, is off.
    with open("/proc/%d/maps" % host.pid) as stream:
        mapped = {os.path.basename(line.split()[-1]) for line in stream if "/" in line}
    if not any(name.startswith("libgtk-3.so") for name in mapped):
        fail("the desktop host should have GTK mapped; it maps %s" % sorted(mapped))
    gl = sorted(name for name in mapped if name.startswith(("libGL", "libEGL", "libLLVM", "libgallium"))
                or name.endswith("_dri.so"))
    if gl:
        fail("the desktop host mapped GL libraries: %s" % gl)

    # 2. The pin buttons and the rows, as assistive technology sees them: plain texts, no marks.
    names = wait_for("two AT-SPI push buttons", lambda: len(button_names()) == 2 and button_names())
    if names != ["Pin", "Pin"]:
        fail("expected two 'Pin' buttons, AT-SPI has %r" % names)
    descriptions = [button.description for button in push_buttons()]
    if descriptions != ["Redesign onboarding flow", "Fix dark mode colours"]:
        fail("each pin should be described by its session's title, AT-SPI has %r" % descriptions)
    rows = wait_for("two AT-SPI rows", lambda: len(row_names()) == 2 and row_names())
    if not (rows[0].startswith("Redesign onboarding flow, 1 hr. ago, Needs you, · web-app") and rows[0].endswith("3/5")
            and rows[1].startswith("Fix dark mode colours, ")):
        fail("each row should read its texts in order, AT-SPI has %r" % rows)

    # 3. The hit area: at least 24 x 24 points around the symbol, where AT-SPI and the host agree.
    # A click 8 points below the symbol's centre, outside the 13-point symbol, still presses it.
    first_button = push_buttons()[0]
    extents = first_button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    shown = dump()["windows"][0]["buttons"][0]
    hit, symbol = shown["hitFrame"], shown["frame"]
    if extents.width < 24 or extents.height < 24:
        fail("the pin's hit area is %dx%d, at least 24x24 expected" % (extents.width, extents.height))
    if abs(extents.x - (24 + hit["x"])) > 1 or abs(extents.y - (24 + hit["y"])) > 1:
        fail("AT-SPI puts the button at %d,%d, the host at %.1f,%.1f" % (extents.x, extents.y, 24 + hit["x"], 24 + hit["y"]))
    frames_before_press = dump()["frames"]
    click_at(round(24 + symbol["x"] + symbol["width"] / 2), round(24 + symbol["y"] + symbol["height"] / 2 + 8), display)

    # 4. The intent ran and the row redrew with the new state.
    wait_for("the first session pinned in the snapshot",
             lambda: read_json(session.snapshot_path)["sessions"][0].get("pinned") is True)
    if [each.get("pinned") for each in read_json(session.snapshot_path)["sessions"][1:]] != [None, None]:
        fail("only the first session may change")
    wait_for("the actions file holding the first session's id",
             lambda: read_json(session.actions_path)["togglePin"] == ["alpha"])
    wait_for("AT-SPI naming the first button 'Unpin'", lambda: button_names() == ["Unpin", "Pin"])
    # The kept picture was drawn again around the pin alone (the reload that the file watch adds
    # after the intent's own changes nothing and leaves the record as it was).
    # The press is drawn once: its own redraw request and the file watch's event for its rename find
    # the same file, and the second is not drawn again (past the 100 ms window that gathers them).
    time.sleep(0.5)
    pressed = dump()
    if pressed["frames"] != frames_before_press + 1:
        fail("a pin press should draw one frame, it drew %d" % (pressed["frames"] - frames_before_press))
    redrawn = pressed["windows"][0]["redrawn"]
    near = lambda area: (area["x"] >= symbol["x"] - 6 and area["y"] >= symbol["y"] - 6
                         and area["x"] + area["width"] <= symbol["x"] + symbol["width"] + 6
                         and area["y"] + area["height"] <= symbol["y"] + symbol["height"] + 6)
    if redrawn == "whole" or not redrawn or not all(near(area) for area in redrawn):
        started = session.started
        fail("a pin press should redraw only around its pin (symbol %s), the dump says %s; the first session "
             "changed %.1f s ago, the snapshot was written %.1f s ago; the whole dump: %s"
             % (json.dumps(symbol), json.dumps(redrawn), now_reference() - started["sessions"][0]["updatedAt"],
                now_reference() - started["savedAt"], json.dumps(pressed)))

    # 6. The keyboard. The click gave no pin the focus, so Space alone presses nothing; the first
    # Tab goes to the first pin, the next to the second, and Space presses the focused one.
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(host.pid), "--name",
                    "Copilot sessions", "windowfocus", "--sync"], check=True, stdout=subprocess.DEVNULL)
    if focused_button_index() is not None:
        fail("a pointer click gave pin %d the keyboard focus" % focused_button_index())
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    wait_for("the first Tab to focus the first pin", lambda: focused_button_index() == 0)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    wait_for("the second Tab to focus the second pin", lambda: focused_button_index() == 1)
    subprocess.run(["xdotool", "key", "space"], check=True)
    wait_for("the second session pinned from the keyboard",
             lambda: read_json(session.snapshot_path)["sessions"][1].get("pinned") is True)
    wait_for("the actions file holding both ids", lambda: read_json(session.actions_path)["togglePin"] == ["alpha", "beta"])
    wait_for("AT-SPI naming both buttons 'Unpin'", lambda: button_names() == ["Unpin", "Unpin"])
    session.end()


def rewrite(session):
    """5 and 9: another program rewrites the snapshot, then removes it; `bar --follow` follows along."""
    session.start(snapshot_json("Redesign onboarding flow"))
    dump = session.dump
    # 5. The window shows the new content, and a cut title is whole in its row's tooltip.
    before = dump()
    long_title = "A title written by the companion app, far too long for one line of the row"
    changed = snapshot_json(long_title)
    changed["sessions"][0]["pinned"] = True
    replace_file(session.snapshot_path, changed)
    wait_for("a redraw after the snapshot changed",
             lambda: dump()["frames"] > before["frames"]
             and dump()["windows"][0]["pictureDigest"] != before["windows"][0]["pictureDigest"])
    tooltips = [row["tooltip"] for row in dump()["windows"][0]["rows"]]
    if tooltips != [long_title, ""]:
        fail("the cut title should be whole in its row's tooltip, and only there: %r" % tooltips)

    # The status bar follows the same file: one line now, one for each change below.
    bar = subprocess.Popen([session.program, "bar", "--follow", "--container", session.container],
                           stdout=subprocess.PIPE, text=True, env=session.environment)
    try:
        first_line = json.loads(bar.stdout.readline())
        if first_line["class"] != "needs-you" or first_line["text"] != "1 need you · 1 working":
            fail("bar: unexpected first line %r" % first_line)
        # 9. The companion app's snapshot removed: its sessions and their pins go.
        os.remove(session.snapshot_path)
        wait_for("no pins once the snapshot is gone", lambda: dump()["windows"][0]["buttons"] == [] and not push_buttons())
        line = json.loads(bar.stdout.readline())
        if line["class"] != "not-running":
            fail("bar --follow: the removed snapshot should read not running, it printed %r" % line)
    finally:
        bar.terminate()
        bar.wait(timeout=WAIT_SECONDS)
    session.end()


def signals(session):
    """7, 10 and 12: SIGHUP reloads; a second run hands its options over; SIGTERM ends; bad arguments."""
    session.start(snapshot_json("Redesign onboarding flow"))
    dump, program, environment = session.dump, session.program, session.environment
    before = dump()["frames"]
    session.host.send_signal(signal.SIGHUP)
    wait_for("a reload after SIGHUP", lambda: dump()["frames"] > before)
    if session.host.poll() is not None:
        fail("SIGHUP ended the host")
    second = subprocess.run([program, "run", "--container", session.container, "--family", "medium", "--scheme",
                             "light", "--corner", "top-right", "--margin", "24"], env=environment, timeout=WAIT_SECONDS,
                            stderr=subprocess.PIPE, text=True)
    if second.returncode != 0 or "already running" not in second.stderr:
        fail("a second run should hand over and end with 0, it ended with %d: %s" % (second.returncode, second.stderr))
    wait_for("the running widget moved to the corner the second run named",
             lambda: dump()["windows"][0]["origin"] == {"x": 1280 - 24 - 364, "y": 24})
    fifo = os.path.join(session.work, "settings.fifo")
    os.mkfifo(fifo)
    third = subprocess.run([program, "run", "--container", session.container, "--family", "medium", "--settings", fifo],
                           env=environment, timeout=WAIT_SECONDS, stderr=subprocess.PIPE, text=True)
    if third.returncode != 0:
        fail("a FIFO as the settings file should be refused, not read: %d %s" % (third.returncode, third.stderr))
    session.end()
    # 12. A missing settings file is a bad argument.
    missing = subprocess.run([program, "run", "--settings", os.path.join(session.work, "missing.ini")],
                             env=environment, timeout=WAIT_SECONDS, stderr=subprocess.PIPE, text=True)
    if missing.returncode != 2 or missing.stderr.count("\n") != 1:
        fail("a missing --settings FILE should be one line and exit 2: %d %r" % (missing.returncode, missing.stderr))


def honest_times(session):
    """8, on the real clock (its point is what the host does as time passes): a snapshot saved 1497 s ago
    is out of date 3 s from now, long before the policy's reload; the first session changed 44 s ago, so
    its time reads in seconds and is redrawn when its wording changes, at most every 15 s."""
    stale = snapshot_json("About to be out of date", saved_ago=1497, first_updated_ago=44)
    session.start(stale)
    dump = session.dump
    wait_for("a new timeline once the snapshot is out of date",
             lambda: dump()["windows"][0]["entryDate"] > stale["savedAt"] + 1500, seconds=WAIT_SECONDS)
    shown = wait_for("the out-of-date rows", lambda: row_names()[0].startswith("About to be out of date") and row_names()[0])
    if dump()["windows"][0]["nextWakeReason"] != "wording":
        fail("a time in seconds should wake the widget before anything else: %s" % json.dumps(dump()["windows"][0]))
    wait_for("the relative time redrawn with its new wording", lambda: row_names()[0] != shown, seconds=WAIT_SECONDS)
    session.end()


def preview(session):
    """11."""
    preview_until_the_app_writes(session.program, session.environment, session.work)


def fixed_clock(session):
    """13, on the real clock: the host with `--now` must stay asleep past the wording change it found."""
    host = FixedClockHost(session.program, session.environment, session.work)
    try:
        host.first_frame()
        host.check_it_drew_once()
    finally:
        if host.host is not None:
            host.host.kill()
            host.host.wait()


# Each group runs as a CTest entry of its own, on its own screen and bus, so they run side by side.
STEPS = {"press": press, "rewrite": rewrite, "signals": signals, "honest-times": honest_times,
         "preview": preview, "fixed-clock": fixed_clock}


def main():
    if len(sys.argv) < 2:
        fail("usage: end_to_end.py PROGRAM [STEP...] (steps: %s)" % ", ".join(STEPS))
    program = os.path.abspath(sys.argv[1])
    chosen = sys.argv[2:] or list(STEPS)
    unknown = [name for name in chosen if name not in STEPS]
    if unknown:
        fail("unknown steps %s (steps: %s)" % (", ".join(unknown), ", ".join(STEPS)))
    signal.signal(signal.SIGALRM, lambda *_: fail("the whole test ran past its deadline"))
    signal.alarm(OVERALL_DEADLINE_SECONDS)

    server, display = start_xvfb()
    os.environ["DISPLAY"] = display
    try:
        for name in chosen:
            work = tempfile.mkdtemp(prefix="brellan-e2e-")
            session = Session(program, work, display)
            try:
                STEPS[name](session)
            finally:
                session.kill()
                shutil.rmtree(work, ignore_errors=True)
            print("end-to-end: %s passed" % name, flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
