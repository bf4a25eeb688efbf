"""Figures of the desktop host, measured on a virtual screen (Xvfb) in a private session bus:

- memory: RssAnon (private anonymous memory, the footprint) and VmRSS of `brellan-widget run` with one
  medium widget and with all four families, once settled, beside a minimal GTK 3 window with GDK's GL
  probe (as GTK starts by default) and without it (as the host starts);
- idle cost: wake-ups per minute while idle between timeline dates, counted as the context switches
  of all the process's threads (/proc/PID/task/*/status) over the idle period;
- the cost of a redraw for a relative time: the preview (sample sessions seconds old, redrawn every 15 s)
  over 61 s, CPU time per frame, finding the next wording change included;
- a widget whose sessions are a day old, over BRELLAN_AGED_SECONDS (default: the idle period; 3600 for
  the hourly figure): its frames (each wake-up that drew, from the debug dump) and its context switches.

Run through bench/run, or: dbus-run-session -- /usr/bin/python3 bench/host_bench.py BRELLAN-WIDGET MINIMAL-WINDOW
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

REFERENCE_DATE_UNIX = 978307200.0
IDLE_SECONDS = float(os.environ.get("BRELLAN_IDLE_SECONDS", "60"))
AGED_SECONDS = float(os.environ.get("BRELLAN_AGED_SECONDS", str(IDLE_SECONDS)))
DAY_SECONDS = 24 * 3600


def status_fields(pid, names):
    values = {}
    with open("/proc/%d/status" % pid) as stream:
        for line in stream:
            key, _, rest = line.partition(":")
            if key in names:
                values[key] = int(rest.split()[0])
    return values


def memory_kib(pid):
    fields = status_fields(pid, {"RssAnon", "VmRSS"})
    return fields["RssAnon"], fields["VmRSS"]


def context_switches(pid):
    """Voluntary plus involuntary context switches of each thread, by thread id."""
    counts = {}
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        tid = int(status.split("/")[-2])
        try:
            with open(status) as stream:
                for line in stream:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        counts[tid] = counts.get(tid, 0) + int(line.split()[1])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return counts


def wait_settled(pid, seconds=20):
    """Waits until RssAnon stops changing for two seconds (bounded)."""
    end = time.monotonic() + seconds
    last = None
    steady_since = time.monotonic()
    while time.monotonic() < end:
        now = memory_kib(pid)[0]
        if now != last:
            last = now
            steady_since = time.monotonic()
        elif time.monotonic() - steady_since >= 2:
            return
        time.sleep(0.25)


def wait_for_file(path, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with open(path) as stream:
                if json.load(stream)["frames"] >= 1:
                    return
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.1)
    raise SystemExit("the widget did not show a frame")


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as stream:
        while not number.endswith(b"\n"):
            chunk = stream.read(1)
            if not chunk:
                raise SystemExit("Xvfb did not start")
            number += chunk
    return server, ":" + number.decode().strip()


def write_snapshot(container, age=0):
    """Eight sessions, 30 s apart, the newest `age` seconds old; saved now."""
    now = time.time() - REFERENCE_DATE_UNIX
    sessions = [
        {"id": str(i), "title": "Session %d" % i, "repo": "repo", "status": status, "activity": "Editing files",
         "done": 1, "total": 4, "updatedAt": now - age - 30 * i}
        for i, status in enumerate(["needsInput", "working", "idle", "working", "idle", "working", "idle", "idle"])
    ]
    with open(os.path.join(container, "widget-snapshot.json"), "w") as stream:
        json.dump({"sessions": sessions, "savedAt": now}, stream)


def main():
    program, minimal = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="brellan-host-bench-")
    container = os.path.join(work, "container")
    os.mkdir(container)
    # Sessions that changed minutes ago: no relative time reads in seconds during the idle period.
    write_snapshot(container, age=600)
    server, display = start_xvfb()
    environment = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_CONFIG_HOME=os.path.join(work, "config"))
    figures = {}
    try:
        def run_widget(families):
            dump = os.path.join(work, "dump-%d.json" % len(families))
            arguments = [program, "run", "--container", container, "--debug-dump", dump]
            for family in families:
                arguments += ["--family", family]
            process = subprocess.Popen(arguments, env=environment, stderr=subprocess.DEVNULL)
            wait_for_file(dump)
            wait_settled(process.pid)
            return process

        def measure(name, process):
            anon, rss = memory_kib(process.pid)
            figures[name] = (anon, rss)
            threads = len(glob.glob("/proc/%d/task/*" % process.pid))
            print("memory  %-38s RssAnon %6.1f MB   VmRSS %6.1f MB   (%d threads)" % (name, anon / 1024, rss / 1024, threads),
                  flush=True)

        def idle(name, process):
            # Past start-up's tail first: GLib ends a thread pool's idle worker after 15 s.
            time.sleep(20)
            before = context_switches(process.pid)
            time.sleep(IDLE_SECONDS)
            after = context_switches(process.pid)
            # A thread that starts counts with all its switches; one that ends counts one wake-up at least.
            woke = sum(count - before.get(tid, 0) for tid, count in after.items())
            ended = len(set(before) - set(after))
            per_minute = (woke + ended) * 60.0 / IDLE_SECONDS
            print("idle    %-38s %6.1f wake-ups per minute (over %.0f s; %d threads, %d ended)"
                  % (name, per_minute, IDLE_SECONDS, len(after), ended), flush=True)

        # Each program runs alone on the display: what GTK loads at start (Mesa's GL probe among it)
        # depends on what else is connected, so programs measured side by side would not compare.
        window = subprocess.Popen([minimal], env=environment, stderr=subprocess.DEVNULL)
        time.sleep(1)
        wait_settled(window.pid)
        measure("minimal GTK 3 window", window)
        idle("minimal GTK 3 window", window)
        window.terminate()
        window.wait()
        # The host turns GDK's GL off (the widget never draws with GL); the same window without it.
        window = subprocess.Popen([minimal], env=dict(environment, GDK_GL="disable"), stderr=subprocess.DEVNULL)
        time.sleep(1)
        wait_settled(window.pid)
        measure("minimal GTK 3 window, GDK_GL=disable", window)
        window.terminate()
        window.wait()

        one = run_widget(["medium"])
        measure("brellan-widget run (medium)", one)
        idle("brellan-widget run (medium)", one)
        one.terminate()
        one.wait()

        four = run_widget(["small", "medium", "large", "extraLarge"])
        measure("brellan-widget run (all four families)", four)
        four.terminate()
        four.wait()

        # The preview's times read in seconds: a frame every 15 s, each followed by the next wording change (one layout).
        def cpu_seconds(pid):
            # The scheduler's nanoseconds of each thread (/proc/PID/task/*/schedstat): a frame costs a few
            # milliseconds, finer than the 10 ms clock ticks of /proc/PID/stat.
            total = 0
            for schedstat in glob.glob("/proc/%d/task/*/schedstat" % pid):
                try:
                    with open(schedstat) as stream:
                        total += int(stream.read().split()[0])
                except (FileNotFoundError, ProcessLookupError):  # a thread that ended meanwhile
                    pass
            return total / 1e9

        for family in ["medium", "extraLarge"]:
            dump = os.path.join(work, "dump-preview.json")
            preview = subprocess.Popen([program, "run", "--preview", "--container", os.path.join(work, "none"),
                                        "--family", family, "--debug-dump", dump], env=environment,
                                       stderr=subprocess.DEVNULL)
            wait_for_file(dump)
            time.sleep(3)
            with open(dump) as stream:
                frames_before = json.load(stream)["frames"]
            cpu_before = cpu_seconds(preview.pid)
            time.sleep(61)
            with open(dump) as stream:
                frames = json.load(stream)["frames"] - frames_before
            cpu = cpu_seconds(preview.pid) - cpu_before
            print("redraw  %-38s %d frames in 61 s, %.1f ms CPU per frame with its next wording change"
                  % ("brellan-widget run --preview (%s)" % family, frames, 1000 * cpu / max(1, frames)), flush=True)
            preview.terminate()
            preview.wait()

        # A day-old widget: it draws only when the timeline asks (the policy's reloads every 900 s, and
        # once when the snapshot turns out of date 1500 s after its save), never for a relative time.
        write_snapshot(container, age=DAY_SECONDS)
        aged = run_widget(["medium"])
        dump = os.path.join(work, "dump-1.json")
        with open(dump) as stream:
            frames_before = json.load(stream)["frames"]
        before = context_switches(aged.pid)
        time.sleep(AGED_SECONDS)
        after = context_switches(aged.pid)
        with open(dump) as stream:
            frames_after = json.load(stream)["frames"]
        switches = sum(count - before.get(tid, 0) for tid, count in after.items()) + len(set(before) - set(after))
        print("aged    %-38s %d frames, %d context switches over %.0f s (sessions a day old, saved at start)"
              % ("brellan-widget run (medium)", frames_after - frames_before, switches, AGED_SECONDS), flush=True)
        aged.terminate()
        aged.wait()

        floor = figures["minimal GTK 3 window, GDK_GL=disable"][0]
        widget = figures["brellan-widget run (medium)"][0]
        print("memory  one medium widget takes %.1f MB RssAnon in all (target 8 MB), %.1f MB beyond the minimal window "
              "without GL (aim +5 MB)" % (widget / 1024, (widget - floor) / 1024), flush=True)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
