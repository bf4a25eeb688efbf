"""Memory with large snapshot files, measured in one run:

- peak resident memory (ru_maxrss) of `snapshot`, `timeline` and `tree` over the file's size, for a
  16 MiB snapshot whose unknown key holds "{}" five million times and for one of 100,000 sessions,
  beside the same commands on an eight-session file;
- the desktop host's resident memory (VmRSS) with the small file, after the 16 MiB file replaced it,
  and after the small file is back, three times over (target: back within 5 MB of the start).

Run through bench/run, or: dbus-run-session -- /usr/bin/python3 bench/memory_bench.py BRELLAN-WIDGET
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from host_bench import memory_kib, start_xvfb, wait_settled  # noqa: E402

REFERENCE_DATE_UNIX = 978307200.0
MIB = 1024 * 1024


def small_snapshot():
    now = time.time() - REFERENCE_DATE_UNIX
    sessions = [{"id": str(i), "title": "Session %d" % i, "repo": "repo", "status": "working",
                 "activity": "Editing files", "done": 1, "total": 4, "updatedAt": now - 600 - 30 * i} for i in range(8)]
    return json.dumps({"sessions": sessions, "savedAt": now})


def empty_objects_snapshot():
    head = '{"sessions":[],"savedAt":%r,"x":[' % (time.time() - REFERENCE_DATE_UNIX)
    count = (16 * MIB - len(head) - 8) // 3
    return head + "{}," * count + "{}]}"


def many_sessions_snapshot(count=100000):
    now = time.time() - REFERENCE_DATE_UNIX
    sessions = [{"id": "s%d" % i, "title": "Task %d" % i, "repo": "r%d" % (i % 7),
                 "status": ("working", "needsInput", "idle")[i % 3], "activity": "Edit", "done": i % 5, "total": 5,
                 "updatedAt": now - i, "branch": i} for i in range(count)]
    return json.dumps({"sessions": sessions, "savedAt": now}, separators=(",", ":"))


MAKERS = {"small": small_snapshot, "empty-objects": empty_objects_snapshot, "sessions": many_sessions_snapshot,
          "thousand": lambda: many_sessions_snapshot(1000)}


def make_file(kind, path):
    """Writes the file in a child process: the peak of a command includes the peak of the process that
    spawned it (the kernel carries it over through exec), so this one must stay small."""
    subprocess.run([sys.executable, os.path.abspath(__file__), "--write", kind, path], check=True)
    return os.path.getsize(path)


def replace(container, source):
    temporary = os.path.join(container, ".bench.tmp")
    shutil.copyfile(source, temporary)
    os.rename(temporary, os.path.join(container, "widget-snapshot.json"))


def usage_of(arguments):
    """The resource usage of one run of a command, its output thrown away."""
    # posix_spawn (vfork underneath): a forked child would count this script's own pages in its peak.
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(arguments[0], arguments, os.environ, file_actions=[
            (os.POSIX_SPAWN_DUP2, null.fileno(), 1), (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed" % " ".join(arguments))
    return usage


def peak_kib(arguments):
    return usage_of(arguments).ru_maxrss


def cpu_seconds(arguments):
    """CPU time (user and system) of one run of a command, its output thrown away."""
    usage = usage_of(arguments)
    return usage.ru_utime + usage.ru_stime


def bar_scaling(program, work, large_path, pairs=10):
    """`bar` on 1,000 sessions and on 100,000, run in turn (which goes first alternating): CPU time of
    each, and the ratio, pair by pair (linear would be 100x; target at most 100 ms at 100,000)."""
    small_path = os.path.join(work, "thousand.json")
    make_file("thousand", small_path)
    containers = []
    for name, path in (("bar-1000", small_path), ("bar-100000", large_path)):
        folder = os.path.join(work, name)
        os.mkdir(folder)
        shutil.copyfile(path, os.path.join(folder, "widget-snapshot.json"))
        containers.append(folder)
    thousand, hundred_thousand, ratios = [], [], []
    for i in range(pairs):
        runs = {}
        for folder in (containers if i % 2 == 0 else containers[::-1]):
            runs[folder] = cpu_seconds([program, "bar", "--container", folder])
        thousand.append(runs[containers[0]])
        hundred_thousand.append(runs[containers[1]])
        ratios.append(runs[containers[1]] / max(runs[containers[0]], 1e-6))
    median = lambda values: sorted(values)[len(values) // 2]
    print("bar     1,000 sessions %6.1f ms, 100,000 sessions %6.1f ms CPU (medians of %d); 100,000 / 1,000 %5.1fx pair by pair"
          " (linear: 100x; target at most 100 ms)" % (median(thousand) * 1000, median(hundred_thousand) * 1000, pairs,
                                                       median(ratios)), flush=True)


def frames(dump):
    try:
        with open(dump) as stream:
            return json.load(stream)["frames"]
    except (OSError, ValueError, KeyError):
        return 0


def wait_for_frame(dump, after, seconds=60):
    end = time.monotonic() + seconds
    while frames(dump) <= after:
        if time.monotonic() > end:
            raise SystemExit("the widget did not draw a new frame")
        time.sleep(0.05)


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="brellan-memory-bench-")
    container = os.path.join(work, "container")
    os.mkdir(container)
    try:
        files = []
        for name, kind in (("8 sessions", "small"), ("16 MiB of {} in an unknown key", "empty-objects"),
                           ("100,000 sessions", "sessions")):
            path = os.path.join(work, kind + ".json")
            files.append((name, path, make_file(kind, path)))
        baseline = {}
        for name, path, size in files:
            replace(container, path)
            size_mib = size / MIB
            for command in ("snapshot", "timeline", "tree"):
                peak = peak_kib([program, command, "--container", container])
                if name == files[0][0]:
                    baseline[command] = peak
                    print("peak    %-8s %-32s %7.1f MB" % (command, name, peak / 1024), flush=True)
                else:
                    print("peak    %-8s %-32s %7.1f MB = %5.2f x the file (%.1f MB), %5.1f MB above the small file"
                          % (command, name, peak / 1024, peak / 1024 / size_mib, size_mib,
                             (peak - baseline[command]) / 1024), flush=True)

        bar_scaling(program, work, files[2][1])

        small, large, many = files[0][1], files[1][1], files[2][1]
        replace(container, small)
        server, display = start_xvfb()
        environment = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_CONFIG_HOME=os.path.join(work, "config"))
        dump = os.path.join(work, "dump.json")
        host = subprocess.Popen([program, "run", "--container", container, "--debug-dump", dump], env=environment,
                                stderr=subprocess.DEVNULL)
        try:
            wait_for_frame(dump, 0)
            wait_settled(host.pid)
            start = memory_kib(host.pid)[1]
            print("host    VmRSS with the small file                 %7.1f MB" % (start / 1024), flush=True)

            def settled_with(path):
                """The host's VmRSS (KiB) once it has drawn `path` and settled."""
                before = frames(dump)
                replace(container, path)
                wait_for_frame(dump, before)
                wait_settled(host.pid)
                return memory_kib(host.pid)[1]

            for cycle in range(1, 4):
                peak = settled_with(large)
                after = settled_with(small)
                print("host    cycle %d: with the 16 MiB file %7.1f MB, small file back %7.1f MB (%+.1f MB from the start;"
                      " target within 5 MB)" % (cycle, peak / 1024, after / 1024, (after - start) / 1024), flush=True)
            # Settled with 100,000 sessions, against settled with 8: the host keeps what it shows.
            with_many = settled_with(many)
            with_small = settled_with(small)
            print("host    VmRSS settled with 100,000 sessions %7.1f MB, with 8 sessions %7.1f MB (%+.1f MB; target within 5 MB)"
                  % (with_many / 1024, with_small / 1024, (with_many - with_small) / 1024), flush=True)
        finally:
            host.terminate()
            host.wait()
            server.terminate()
            server.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--write":
        with open(sys.argv[3], "w") as stream:
            stream.write(MAKERS[sys.argv[2]]())
    else:
        main()
