"""The desktop host and the command line with a widget that is not the sessions widget.

count_widget_program declares a count kept in its container's "count.txt" ("N WRITTEN_AT"), which
reads "Count N", and "Count N (old)" once its entry lies more than 3 s after WRITTEN_AT. Everything the
host does for it comes from that declaration:

1. `run --preview` on an empty container shows the widget's sample; a count of 0 (nothing to show)
   keeps the preview, a count of 5 ends it, and the window shows "Count 5": the host watched the
   declared file and asked the declaration how far the app had written it.
2. A count written now turns old 3 s later: the host wakes at the moment the declaration names and
   shows "Count 6 (old)", though the provider asked to be reloaded only in an hour.
3. `run` without a preview on another empty container says the widget's own note about the missing
   file, and shows the timeline's "Count 0 (old)" (no file: a count of 0 written long ago).
4. `tree` and `render` lay out and draw the declaration's content ("Count 5"), not the sessions
   widget's; `tree --entry` is refused with one line and exit 2, since this widget reads no entry files.

Every wait polls a condition with a bound.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_display import start_xvfb  # noqa: E402

REFERENCE_DATE_UNIX = 978307200.0
WAIT_SECONDS = 30


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def wait_for(what, condition, seconds=WAIT_SECONDS, on_failure=None):
    end = time.monotonic() + seconds
    while True:
        try:
            value = condition()
        except (OSError, ValueError, KeyError, IndexError):  # the dump may be mid-write
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what + ("" if on_failure is None else " (" + on_failure() + ")"))
        time.sleep(0.05)


def write_count(container, value, written_at):
    temporary = os.path.join(container, "count.txt.tmp")
    with open(temporary, "w") as stream:
        stream.write("%d %.3f\n" % (value, written_at))
    os.rename(temporary, os.path.join(container, "count.txt"))


def now_reference():
    return time.time() - REFERENCE_DATE_UNIX


class Host:
    def __init__(self, program, environment, work, name, *options):
        self.container = os.path.join(work, name)
        os.mkdir(self.container, 0o700)
        self.dump_path = os.path.join(work, name + "-dump.json")
        self.errors_path = os.path.join(work, name + "-stderr.txt")
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen(
                [program, "run", "--container", self.container, "--family", "small", "--scheme", "light",
                 "--debug-dump", self.dump_path, *options], env=environment, stderr=errors)

    def dump(self):
        with open(self.dump_path) as stream:
            return json.load(stream)

    def texts(self):
        return self.dump()["windows"][0]["texts"]

    def wait_for_texts(self, what, texts, **conditions):
        def shown():
            dump = self.dump()
            return dump["windows"][0]["texts"] == texts and all(dump[key] == value for key, value in conditions.items()) and dump
        return wait_for(what, shown, on_failure=lambda: "the dump: %s; stderr: %s" % (
            open(self.dump_path).read() if os.path.exists(self.dump_path) else "none", self.errors()))

    def errors(self):
        with open(self.errors_path) as stream:
            return stream.read()

    def stop(self):
        if self.process is None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail("the host did not end after SIGTERM")
        self.process = None
        if status != 0:
            fail("the host ended with status %d after SIGTERM" % status)


def desktop_steps(program, environment, work):
    preview = Host(program, environment, work, "preview", "--preview")
    quiet = None
    try:
        # 1. The preview, and its end once the app has written something to show.
        preview.wait_for_texts("the widget's sample in the preview", ["Count 7 (sample)"], preview=True)
        write_count(preview.container, 0, now_reference())
        time.sleep(0.5)
        if preview.texts() != ["Count 7 (sample)"] or not preview.dump()["preview"]:
            fail("a count of 0 has nothing to show, so the preview should stay: %s" % json.dumps(preview.dump()))
        write_count(preview.container, 5, now_reference() + 3600)
        preview.wait_for_texts("the written count once the app has written one", ["Count 5"], preview=False)

        # 2. Old at the moment the declaration names, not at the provider's reload in an hour.
        written_at = now_reference()
        write_count(preview.container, 6, written_at)
        window = preview.wait_for_texts("the new count", ["Count 6"])["windows"][0]
        if window["nextWakeReason"] != "reload" or abs(window["nextWake"] - (written_at + 3)) > 0.01:
            fail("the host should wake when the count turns old, the dump says: %s" % json.dumps(window))
        preview.wait_for_texts("the count shown as old 3 s after it was written", ["Count 6 (old)"])

        # 3. No preview, no file: the widget's own note, and its timeline.
        quiet = Host(program, environment, work, "quiet")
        quiet.wait_for_texts("the timeline's count without a file", ["Count 0 (old)"], preview=False)
        expected_note = "no count yet in " + os.path.join(quiet.container, "count.txt")
        wait_for("the widget's note about its missing file on stderr", lambda: expected_note in quiet.errors())
    finally:
        for host in (preview, quiet):
            if host is not None:
                try:
                    host.stop()
                finally:
                    if host.process is not None:
                        host.process.kill()
    return preview.container


def command_line_steps(program, container, work):
    # 4. tree and render show the declaration's content for the count written in step 2.
    tree = subprocess.run([program, "tree", "--container", container, "--family", "small"],
                          capture_output=True, text=True, timeout=WAIT_SECONDS)
    if tree.returncode != 0 or '"Count 6' not in tree.stdout or "Not running" in tree.stdout:
        fail("tree should lay out the count widget's content: %d %s %s" % (tree.returncode, tree.stdout[:400], tree.stderr))
    image = os.path.join(work, "count.png")
    render = subprocess.run([program, "render", "--container", container, "--preview", "--out", image],
                            capture_output=True, text=True, timeout=WAIT_SECONDS)
    if render.returncode != 0 or os.path.getsize(image) == 0:
        fail("render should draw the count widget: %d %s" % (render.returncode, render.stderr))
    entry = os.path.join(work, "entry.json")
    with open(entry, "w") as stream:
        stream.write('{"date": 0, "snapshot": {"sessions": [], "savedAt": 0}}')
    refused = subprocess.run([program, "tree", "--entry", entry], capture_output=True, text=True, timeout=WAIT_SECONDS)
    if refused.returncode != 2 or refused.stdout or len(refused.stderr.splitlines()) != 1:
        fail("--entry should be refused in one line with exit 2: %d %r %r" % (refused.returncode, refused.stdout, refused.stderr))


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        server, display = start_xvfb("1024x768x24")
        try:
            environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=os.path.join(work, "config"))
            container = desktop_steps(program, environment, work)
            command_line_steps(program, container, work)
        finally:
            server.terminate()
            server.wait()
    print("count widget end to end: ok")


if __name__ == "__main__":
    main()
