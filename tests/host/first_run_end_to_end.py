"""End to end, the first run and every day of a new user: the widget and the companion on a virtual
screen (Xvfb) and a private session bus, one case per row of the table at the bottom. Each case has a
shared folder, a Copilot folder and XDG folders of its own, and ends every program it started.

Run by run_first_run_end_to_end.sh as: first_run_end_to_end.py BRELLAN-WIDGET BRELLAN-COMPANION BUILD-DIR
"""

import ctypes
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_to_end as e2e  # noqa: E402  (the shared helpers: waits, files, Xvfb, AT-SPI)
from end_to_end import fail, read_json, replace_file, wait_for, WAIT_SECONDS  # noqa: E402

OVERALL_DEADLINE_SECONDS = 200
NOTIFICATION_SERVER = r"""
import json, sys
from gi.repository import Gio, GLib
log = sys.argv[1]
XML = '''<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method></interface></node>'''
count = [0]
def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        app, _, icon, summary, body, _, hints, _ = parameters.unpack()
        count[0] += 1
        with open(log, "a") as stream:
            stream.write(json.dumps({"app": app, "icon": icon, "summary": summary, "body": body,
                                     "desktopEntry": hints.get("desktop-entry")}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (count[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("test", "brellan", "1", "1.2")))
def acquired(connection, name):
    open(log + ".ready", "w").close()
def bus_acquired(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/freedesktop/Notifications", info, call, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 bus_acquired, acquired, None)
GLib.timeout_add_seconds(120, lambda: sys.exit(0))
GLib.MainLoop().run()
"""


def texts(shown):
    """The frame's texts, as plain as the user reads them."""
    return list(shown["texts"])


def now_reference():
    return time.time() - e2e.REFERENCE_DATE_UNIX


class Case:
    """One case's folders and programs; every program it starts is ended when the case ends."""

    def __init__(self, name, tools, display):
        self.name = name
        self.tools = tools
        self.work = tempfile.mkdtemp(prefix="brellan-first-run-%s-" % name)
        self.container = os.path.join(self.work, "container")
        self.copilot = os.path.join(self.work, "copilot")  # made by the case when it needs one
        self.snapshot = os.path.join(self.container, "widget-snapshot.json")
        self.dump = os.path.join(self.work, "dump.json")
        self.environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                                XDG_STATE_HOME=os.path.join(self.work, "state"),
                                XDG_DATA_HOME=os.path.join(self.work, "data"), HOME=os.path.join(self.work, "home"))
        os.makedirs(self.environment["HOME"])
        self.processes = []

    def start(self, arguments, **options):
        process = subprocess.Popen(arguments, env=options.pop("env", self.environment), **options)
        self.processes.append(process)
        return process

    def widget(self, *arguments):
        host = self.start([self.tools["widget"], "run", "--container", self.container, "--scheme", "light",
                           "--debug-dump", self.dump] + list(arguments))
        e2e.HOST_PID = host.pid
        return host

    def companion(self, *arguments):
        return self.start([self.tools["companion"], "run", "--copilot-home", self.copilot, "--container", self.container,
                           "--recent", "100000"] + list(arguments))

    def shown(self):
        return read_json(self.dump)["windows"][0]

    def wait_shown(self, what, condition):
        return wait_for(what, lambda: condition(self.shown()) and self.shown())

    def end(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def copilot_session(case, session_id, lines):
    """A Copilot session folder held by this test's own (live) process."""
    folder = os.path.join(case.copilot, "session-state", session_id)
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "inuse.%d.lock" % os.getpid()), "w").close()
    with open(os.path.join(folder, "events.jsonl"), "a") as stream:
        for kind, data in lines:
            stamp = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
            stream.write(json.dumps({"type": kind, "data": data, "id": "e%d" % time.monotonic_ns(),
                                     "timestamp": stamp, "parentId": None}) + "\n")


def session(session_id, title, updated, status="working", question=None, pinned=None):
    row = {"id": session_id, "title": title, "repo": "web-app", "status": status, "activity": "Editing files",
           "done": 1, "total": 4, "updatedAt": updated}
    if question is not None:
        row["question"] = question
    if pinned is not None:
        row["pinned"] = pinned
    return row


def write_snapshot(case, sessions, saved_at=None):
    os.makedirs(case.container, mode=0o700, exist_ok=True)
    replace_file(case.snapshot, {"sessions": sessions, "savedAt": now_reference() if saved_at is None else saved_at})


# 1. The program decides: the sample until a snapshot exists, then the user's own sessions; a
# companion started with no Copilot folder writes a snapshot without sessions, and follows the folder
# once it is made.
def preview_until_a_snapshot_then_the_companion_s(case):
    case.widget("--preview-until-snapshot")
    first = case.wait_shown("the sample sessions", lambda shown: shown["buttons"])
    if not read_json(case.dump)["preview"] or "Redesign onboarding flow" not in texts(first):
        fail("before any snapshot the sample should show: %s" % json.dumps(first))
    case.companion()
    case.wait_shown("the empty state once the companion has written",
                    lambda shown: "No active sessions" in texts(shown) and not shown["buttons"])
    if read_json(case.dump)["preview"]:
        fail("a snapshot without sessions should end the preview")
    copilot_session(case, "made-later", [("session.start", {"sessionId": "s", "copilotVersion": "1.0",
                                                            "context": {"cwd": "/src/web-app"}}),
                                         ("user.message", {"content": "Tidy the build"})])
    case.wait_shown("the session of a Copilot folder made after the companion started",
                    lambda shown: [b["action"]["TogglePinIntent"]["sessionID"] for b in shown["buttons"]] == ["made-later"]
                    and all(b["enabled"] for b in shown["buttons"]))


# 4. A session updated now, or stamped up to a second ahead by another clock, changed just now.
def now_and_a_second_ahead_read_as_just_past(case):
    now = now_reference()
    write_snapshot(case, [session("a", "Stamped ahead", now + 1), session("b", "Stamped now", now)], saved_at=now)
    case.widget("--now", "%.3f" % now)
    shown = case.wait_shown("two rows", lambda shown: len(shown["rows"]) == 2)
    times = [row["name"].split(", ")[1] for row in shown["rows"]]
    if times != ["0 sec. ago", "0 sec. ago"]:
        fail("now and a second ahead should read '0 sec. ago', the rows read %r" % times)


# 5. After a press, the companion sorts the pinned session first: the focus goes with its pin.
def focus_follows_its_session(case):
    now = now_reference()
    write_snapshot(case, [session("alpha", "First task", now - 4000), session("beta", "Second task", now - 4000)])
    host = case.widget("--family", "medium")
    names = wait_for("two AT-SPI pins", lambda: len(e2e.button_names()) == 2 and e2e.button_names())
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(host.pid), "--name", "Copilot sessions",
                    "windowfocus", "--sync"], check=True, stdout=subprocess.DEVNULL, env=case.environment)
    for _ in range(2):
        subprocess.run(["xdotool", "key", "Tab"], check=True, env=case.environment)
    wait_for("the second pin focused", lambda: e2e.focused_button_index() == 1)
    subprocess.run(["xdotool", "key", "space"], check=True, env=case.environment)
    wait_for("the second session pinned", lambda: read_json(case.snapshot)["sessions"][1].get("pinned") is True)
    # What the companion writes next: the pinned session first.
    write_snapshot(case, [session("beta", "Second task", now - 4000, pinned=True), session("alpha", "First task", now - 4000)])
    wait_for("the rows reordered", lambda: e2e.row_names()[0].startswith("Second task"))

    def focused_description():
        index = e2e.focused_button_index()
        return None if index is None else e2e.push_buttons()[index].description
    wait_for("the focus on the pin of the session pressed", lambda: focused_description() == "Second task")
    if names != ["Pin", "Pin"] or e2e.focused_button_index() != 0:
        fail("the focused pin should be the first now, AT-SPI says %r" % e2e.focused_button_index())


# 6. "+N more" counts every session not shown: past the limit, and left out for room.
def more_counts_every_session_not_shown(case):
    now = now_reference()
    write_snapshot(case, [session(str(i), "Task %d" % i, now - 4000, status="needsInput",
                                  question="Which of the two layouts should stay?") for i in range(8)])
    case.widget("--family", "large")
    shown = case.wait_shown("the rows of the large widget", lambda shown: shown["rows"])
    more = [text for text in texts(shown) if text.endswith(" more")]
    if more != ["+%d more" % (8 - len(shown["rows"]))]:
        fail("%d rows shown of 8: the line should count the other %d, the widget reads %r"
             % (len(shown["rows"]), 8 - len(shown["rows"]), more))


# 7. A panel started after the widget: _NET_WORKAREA shrinks, and the widget moves out of its way.
def moves_out_of_a_new_panel(case):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(case.environment["DISPLAY"].encode())
    root = x11.XDefaultRootWindow(display)
    atom = lambda name: x11.XInternAtom(display, name.encode(), 0)

    def set_longs(name, kind, values):
        data = (ctypes.c_long * len(values))(*values)
        x11.XChangeProperty(display, root, atom(name), kind, 32, 0, data, len(values))
        x11.XSync(display, 0)
    # A window manager that tells of _NET_WORKAREA (the root window stands in for its check window).
    set_longs("_NET_SUPPORTING_WM_CHECK", 33, [root])  # XA_WINDOW
    set_longs("_NET_SUPPORTED", 4, [atom("_NET_WORKAREA")])  # XA_ATOM
    set_longs("_NET_WORKAREA", 6, [0, 0, 1280, 1024])  # XA_CARDINAL
    try:
        write_snapshot(case, [])
        case.widget("--corner", "top-left", "--margin", "24")
        case.wait_shown("the widget in its corner", lambda shown: shown["origin"] == {"x": 24, "y": 24})
        set_longs("_NET_WORKAREA", 6, [0, 40, 1280, 984])  # a 40-pixel panel at the top
        case.wait_shown("the widget below the new panel", lambda shown: shown["origin"] == {"x": 24, "y": 64})
    finally:
        for name in ("_NET_WORKAREA", "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"):
            x11.XDeleteProperty(display, root, atom(name))
        x11.XSync(display, 0)
        x11.XCloseDisplay(ctypes.c_void_p(display))


# 2. "Open Brellan to see your sessions.": a click on the "Not running" notice opens the Brellan entry.
def not_running_opens_brellan(case):
    applications = os.path.join(case.environment["XDG_DATA_HOME"], "applications")
    os.makedirs(applications)
    opened = os.path.join(case.work, "opened")
    with open(os.path.join(applications, "brellan.desktop"), "w") as stream:
        stream.write("[Desktop Entry]\nType=Application\nName=Brellan\nExec=touch %s\n" % opened)
    os.makedirs(case.container, mode=0o700)
    case.widget("--family", "medium", "--corner", "top-left", "--margin", "24")
    # No snapshot: the notice, which has no pins.
    case.wait_shown("the widget in its corner", lambda shown: shown["origin"] == {"x": 24, "y": 24})
    e2e.click_at(24 + 180, 24 + 120, case.environment["DISPLAY"])
    wait_for("the Brellan entry opened by the click", lambda: os.path.exists(opened))
    shown = case.shown()
    if shown["buttons"] or "Not running" not in texts(shown):
        fail("the click should have been on the Not running notice: %s" % json.dumps(shown))


# 3. Login: the autostart entries, run as an autostart runner runs them, start both programs, and the
# widget shows the user's sessions instead of "Not running". The installed entries are valid, and so
# are the installed units.
def login_starts_both(case):
    prefix = os.path.join(case.work, "prefix")
    subprocess.run(["cmake", "--install", case.tools["build"], "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    autostart = os.path.join(prefix, "etc", "xdg", "autostart")
    entries = sorted(os.listdir(autostart))
    applications = [os.path.join(prefix, "share", "applications", name) for name in
                    sorted(os.listdir(os.path.join(prefix, "share", "applications")))]
    checked = subprocess.run(["desktop-file-validate"] + [os.path.join(autostart, e) for e in entries] + applications,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if checked.returncode != 0 or checked.stdout.strip():
        fail("desktop-file-validate: %s" % checked.stdout)
    if "Name=Brellan\n" not in open(os.path.join(prefix, "share", "applications", "brellan.desktop")).read():
        fail("the application entry should be named Brellan")
    units = os.path.join(prefix, "share", "systemd", "user")
    verified = subprocess.run(["systemd-analyze", "verify", "--man=no"] +
                              [os.path.join(units, name) for name in sorted(os.listdir(units))],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if verified.returncode != 0:
        fail("systemd-analyze verify: %s" % verified.stdout)
    # man finds the pages of a prefix whose bin folder is on PATH, as for ~/.local.
    found = subprocess.run(["man", "-w", "brellan-widget", "brellan-companion"], stdout=subprocess.PIPE, text=True,
                           env=dict(case.environment, PATH=os.path.join(prefix, "bin") + ":" + os.environ["PATH"]))
    pages = found.stdout.split()
    if found.returncode != 0 or not all(page.startswith(os.path.join(prefix, "share", "man", "man1")) for page in pages):
        fail("man should find the installed pages through PATH, it finds %r" % pages)
    environment = dict(case.environment, COPILOT_HOME=case.copilot)
    for entry in entries:
        values = dict(line.split("=", 1) for line in open(os.path.join(autostart, entry)).read().splitlines()
                      if "=" in line and not line.startswith("#"))
        if values.get("X-systemd-skip") != "true" or values.get("Hidden") == "true":
            fail("%s: each entry leaves systemd sessions to the units: %r" % (entry, values))
        case.start(shlex.split(values["Exec"]), env=environment)
    container = os.path.join(case.environment["XDG_DATA_HOME"], "group.dev.brellan.Brellan")
    written = wait_for("the snapshot written by the companion started at login",
                       lambda: read_json(os.path.join(container, "widget-snapshot.json")))
    if written["sessions"] != []:
        fail("no Copilot folder: the snapshot should list no sessions, it holds %r" % written)
    wait_for("the widget window of the login",
             lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Copilot sessions"],
                                    stdout=subprocess.DEVNULL, env=case.environment).returncode == 0)


# 8. One notification per transition to "needsInput", with the session's title and question; none
# with --no-notify.
def notifies_once_per_wait(case):
    log = os.path.join(case.work, "notifications.jsonl")
    server = case.start(["/usr/bin/python3", "-c", NOTIFICATION_SERVER, log])
    wait_for("the private notification server", lambda: os.path.exists(log + ".ready"))
    start = [("session.start", {"sessionId": "s", "copilotVersion": "1.0", "context": {"cwd": "/src/web-app"}}),
             ("user.message", {"content": "Ship the release notes"})]
    copilot_session(case, "waits", start)
    copilot_session(case, "quiet", start)
    case.companion()
    silent = case.start([case.tools["companion"], "run", "--no-notify", "--copilot-home", case.copilot, "--container",
                         os.path.join(case.work, "other-container"), "--recent", "100000"])
    wait_for("the sessions listed", lambda: len(read_json(case.snapshot)["sessions"]) == 2)
    ask = ("permission.requested", {"requestId": "p1", "permissionRequest": {"kind": "shell", "fullCommandText": "make"}})
    copilot_session(case, "waits", [ask])
    listed = wait_for("the session waiting", lambda: [s for s in read_json(case.snapshot)["sessions"]
                                                       if s["id"] == "waits" and s["status"] == "needsInput"])
    notices = wait_for("one notification", lambda: os.path.exists(log) and open(log).read().splitlines())
    copilot_session(case, "waits", [("assistant.message", {"content": "still waiting"})])
    copilot_session(case, "quiet", [("user.message", {"content": "more"})])
    time.sleep(2)  # the same wait, written again: no second notification may come
    notices = [json.loads(line) for line in open(log).read().splitlines()]
    if len(notices) != 1:
        fail("one wait should give one notification (and --no-notify none), the server got %r" % notices)
    notice = notices[0]
    if (notice["summary"] != listed[0]["title"] or notice["body"] != listed[0]["question"]
            or notice["app"] != "Brellan" or notice["desktopEntry"] != "brellan"):
        fail("the notification should carry the title and the question: %r for %r" % (notice, listed[0]))
    if silent.poll() is not None:
        fail("the companion with --no-notify ended")
    server.terminate()


# 10. A snapshot removed (or replaced) while the companion runs is written again: the widget goes back
# from "Not running" to the user's sessions.
def the_snapshot_comes_back(case):
    os.makedirs(case.copilot)
    case.companion()
    wait_for("the companion's first snapshot", lambda: read_json(case.snapshot)["sessions"] == [])
    case.widget("--family", "medium")
    wait_for("the first frame", lambda: read_json(case.dump)["frames"] >= 1)
    os.remove(case.snapshot)
    wait_for("the snapshot written again", lambda: read_json(case.snapshot)["sessions"] == [])
    replace_file(case.snapshot, {"sessions": [session("x", "Not the companion's", 0)], "savedAt": 0})
    wait_for("the replaced snapshot written again", lambda: read_json(case.snapshot)["sessions"] == [])
    case.wait_shown("the empty state again", lambda shown: "No active sessions" in texts(shown))


CASES = [
    preview_until_a_snapshot_then_the_companion_s,
    not_running_opens_brellan,
    login_starts_both,
    now_and_a_second_ahead_read_as_just_past,
    focus_follows_its_session,
    more_counts_every_session_not_shown,
    moves_out_of_a_new_panel,
    notifies_once_per_wait,
    the_snapshot_comes_back,
]


def main():
    tools = {"widget": os.path.abspath(sys.argv[1]), "companion": os.path.abspath(sys.argv[2]),
             "build": os.path.abspath(sys.argv[3])}
    signal.signal(signal.SIGALRM, lambda *_: fail("the whole test ran past its deadline"))
    signal.alarm(OVERALL_DEADLINE_SECONDS)
    server, display = e2e.start_xvfb()
    os.environ["DISPLAY"] = display
    only = os.environ.get("BRELLAN_E2E_CASE")
    try:
        for run in CASES:
            if only and run.__name__ != only:
                continue
            case = Case(run.__name__, tools, display)
            try:
                print("case: " + run.__name__, flush=True)
                run(case)
            finally:
                case.end()
        print("first-run end-to-end: all cases passed", flush=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
