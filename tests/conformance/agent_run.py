"""One run of the real Copilot CLI against the scripted model server, with brellan-companion
following it: the folders, processes and checks a scenario is made of.

Everything lives in one temporary folder (HOME, COPILOT_HOME, the repository the agent works in,
the widget's container) and every process started here is ended by its own id when the run ends.
"""

import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77  # the return code CTest reads as a skip


class Skip(Exception):
    pass


class CheckFailed(Exception):
    pass


def version_tuple(text):
    return tuple(int(part) for part in re.findall(r"\d+", text)[:3])


def agents_folder():
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(cache, "brellan-widget", "agents")


def cli_folder(version):
    return os.path.join(agents_folder(), "copilot-" + version)


def cli_path(version):
    """The CLI's own program: the npm package's loader only finds and starts it (and wants a newer
    node than Debian's), so it is run directly."""
    return os.path.join(cli_folder(version), "node_modules", "@github", "copilot-linux-x64", "copilot")


def unpacked_cache(version):
    """The cache the CLI unpacks itself into on its first run, shared by every run of that version.
    The program runs the newest version it finds there, so each version has its own."""
    import fcntl
    cache = os.path.join(cli_folder(version), "cache")
    if not os.path.isdir(os.path.join(cache, "copilot", "pkg")):
        with open(os.path.join(cli_folder(version), "unpack.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(os.path.join(cache, "copilot", "pkg")):
                home = os.path.join(cli_folder(version), "home")
                os.makedirs(home, exist_ok=True)
                subprocess.run([cli_path(version), "--version"], capture_output=True, timeout=120,
                               env={"PATH": os.environ.get("PATH", ""), "HOME": home, "XDG_CACHE_HOME": cache,
                                    "COPILOT_HOME": os.path.join(home, ".copilot"), "COPILOT_OFFLINE": "true"})
    return cache


class LatencyProbe:
    """Times, through inotify, each write of the snapshot (its rename into place) after the last
    write of the session's log or to-do database before it: the companion's own part of the way
    from the CLI's write to the widget's file. Both are seen by the same reader, so its own delay
    in waking counts on both sides."""

    IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x2, 0x8, 0x80, 0x100

    def __init__(self, container):
        import ctypes
        import ctypes.util
        self.libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        self.container = container
        self.samples = []
        self.watches = {}
        self.last_source = None
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)

    def add(self, folder, mask):
        wd = self.libc.inotify_add_watch(self.fd, folder.encode(), mask)
        if wd >= 0:
            self.watches[wd] = folder

    def follow(self, folder):
        if folder not in self.watches.values():
            self.add(folder, self.IN_MODIFY | self.IN_CREATE)

    def watch(self):
        import select
        import struct
        header = struct.calcsize("iIII")
        while not self.stop.is_set():
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if not ready:
                continue
            now = time.monotonic_ns()
            data = os.read(self.fd, 65536)
            at = 0
            while at + header <= len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + header:at + header + length].split(b"\0", 1)[0].decode(errors="replace")
                at += header + length
                folder = self.watches.get(wd)
                if folder == self.container:
                    if name == "widget-snapshot.json" and mask & self.IN_MOVED_TO and self.last_source is not None:
                        self.samples.append((now - self.last_source) / 1e6)
                        self.last_source = None
                elif name in ("events.jsonl", "session.db", "session.db-wal") and mask & self.IN_MODIFY:
                    self.last_source = now

    def start(self):
        self.add(self.container, self.IN_MOVED_TO)
        self.thread.start()

    def finish(self):
        self.stop.set()
        self.thread.join(timeout=2)
        os.close(self.fd)
        return self.samples


class Driver:
    """What every agent's driver does alike: the processes it starts, the scripted server, the
    companion's two readings of a row, and the CLI's terminal under a tmux server of its own.
    A driver sets `root`, `container`, `options`, `processes`, `tmux_socket`, `tmux_started`,
    `server` and `checks`, and gives `companion_options()`; the pauses suit its CLI's terminal."""
    server_program = "model_server.py"
    server_name = "scripted model server"
    key_pause = 0.15      # after each key
    typing_pause = 0.3    # after a typed line, before its Enter
    screen_poll = 0.1
    expect_poll = 0.1
    expect_label_width = 44

    def spawn(self, command, **keywords):
        keywords.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   start_new_session=True, **keywords)
        self.processes.append(process)
        return process

    def start_server(self, script):
        path = os.path.join(self.root, "script.json")
        with open(path, "w", encoding="utf-8") as file:
            json.dump(script, file)
        self.port_file = os.path.join(self.root, "port")
        self.stop_file = os.path.join(self.root, "stop-server")
        self.server = self.spawn([sys.executable, os.path.join(HERE, self.server_program), "--script", path,
                                  "--port-file", self.port_file, "--log", os.path.join(self.root, "requests.log"),
                                  "--lifetime", str(self.options.timeout + 30), "--stop-file", self.stop_file])
        deadline = time.monotonic() + 10
        while not os.path.exists(self.port_file):
            if time.monotonic() > deadline or self.server.poll() is not None:
                raise CheckFailed("the %s did not start" % self.server_name)
            time.sleep(0.02)
        with open(self.port_file, encoding="utf-8") as file:
            self.port = int(file.read())

    def companion_env(self):
        env = dict(os.environ)
        env["XDG_STATE_HOME"] = os.path.join(self.root, "state")
        return env

    def tmux(self, *arguments, check=True):
        return subprocess.run(["tmux", "-L", self.tmux_socket, "-f", "/dev/null", *arguments], check=check,
                              capture_output=True, text=True)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "cli", check=False).stdout

    def wait_screen(self, pattern, timeout=30, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.screen()
            if re.search(pattern, text):
                return text
            time.sleep(self.screen_poll)
        raise CheckFailed("the CLI's screen never showed %s; it reads:\n%s" % (what or repr(pattern), self.screen()))

    def keys(self, *keys):
        for key in keys:
            self.tmux("send-keys", "-t", "cli", key)
            time.sleep(self.key_pause)

    def type_line(self, text):
        self.tmux("send-keys", "-t", "cli", "-l", text)
        time.sleep(self.typing_pause)
        self.keys("Enter")

    def listed_row(self, session):
        result = subprocess.run([self.options.companion, "list", *self.companion_options()], capture_output=True,
                                text=True, env=self.companion_env(), timeout=30)
        if result.returncode != 0:
            raise CheckFailed("brellan-companion list failed: %s" % result.stderr.strip())
        self.note_stderr(result.stderr)
        return row_of(json.loads(result.stdout), session)

    def note_stderr(self, text):
        """What `list` said on stderr; a driver that reports it overrides this."""

    def snapshot_row(self, session):
        try:
            with open(os.path.join(self.container, "widget-snapshot.json"), encoding="utf-8") as file:
                return row_of(json.load(file), session)
        except (OSError, ValueError):
            return None

    def expect(self, state, session, timeout=15, **fields):
        """Waits until both `list` and the snapshot `run` keeps show the session's row with these
        fields (None: the key is absent), within `timeout` seconds of the state being reached."""
        self.checks += 1
        deadline = time.monotonic() + timeout
        while True:
            listed, snapshot = self.listed_row(session), self.snapshot_row(session)
            if matches(listed, fields) and matches(snapshot, fields):
                print("ok  %-*s %s" % (self.expect_label_width, state, summary(listed)), flush=True)
                return listed
            if time.monotonic() > deadline:
                break
            time.sleep(self.expect_poll)
        raise CheckFailed(self.failure(state, session, fields, listed, snapshot))

    def failure(self, state, session, fields, listed, snapshot):
        """The words of a failed expectation, with what the driver can show of the CLI's files."""
        return "%s: expected %s\nlist shows %s\nrun's snapshot shows %s\nthe CLI's screen:\n%s" % (
            state, json.dumps(fields), json.dumps(listed), json.dumps(snapshot),
            self.screen() if self.tmux_started else "")


class AgentRun(Driver):
    def __init__(self, options, name):
        self.options = options
        self.name = name
        self.version = options.version
        self.cli = cli_path(self.version)
        if not os.access(self.cli, os.X_OK):
            raise Skip("Copilot CLI %s is not installed in %s (scripts/install-deps.sh installs it with npm)"
                       % (self.version, agents_folder()))
        self.cli_cache = unpacked_cache(self.version)
        self.root = tempfile.mkdtemp(prefix="brellan-conformance-")
        self.home = os.path.join(self.root, "home")
        self.copilot_home = os.path.join(self.root, "copilot")
        self.work = os.path.join(self.root, "web-app")
        self.container = os.path.join(self.root, "container")
        for folder in (self.home, self.copilot_home, self.work, self.container):
            os.makedirs(folder)
        self.git("init", "-q")
        self.git("remote", "add", "origin", "https://github.com/octo/web-app.git")
        self.processes = []
        self.tmux_socket = "brellan-conformance-%d-%s" % (os.getpid(), name)
        self.tmux_started = False
        self.server = None
        self.checks = 0
        self.log_lines = []
        self.probe = LatencyProbe(self.container)

    # Set-up -------------------------------------------------------------------------------------

    def git(self, *arguments):
        subprocess.run(["git", "-C", self.work, *arguments], check=True, capture_output=True)

    def start_companion(self):
        self.companion_log = open(os.path.join(self.root, "companion.log"), "w")
        self.companion_run = self.spawn([*self.bounded(), self.options.companion, "run", *self.companion_options()],
                                        env=self.companion_env(), stderr=self.companion_log)
        self.probe.start()

    def bounded(self, terminal=False):
        """A prefix that ends the command after the run's lifetime, should the driver itself be
        killed (by CTest's timeout, say) before it ends what it started. On a terminal it must stay
        in the terminal's foreground group, or the CLI could not read its keys."""
        return [shutil.which("timeout") or "/usr/bin/timeout", *(["--foreground"] if terminal else []),
                "--signal=KILL", str(int(self.options.timeout + 30))]

    def companion_options(self):
        return ["--copilot-home", self.copilot_home, "--container", self.container]

    def cli_env(self):
        env = {key: value for key, value in os.environ.items() if not key.startswith(("COPILOT_", "GITHUB_", "GH_"))}
        env.update({
            "HOME": self.home,
            "COPILOT_HOME": self.copilot_home,
            "COPILOT_OFFLINE": "true",
            "COPILOT_PROVIDER_BASE_URL": "http://127.0.0.1:%d/v1" % self.port,
            "COPILOT_MODEL": "gpt-4.1",
            "XDG_CACHE_HOME": self.cli_cache,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "TERM": "xterm-256color",
            "NO_UPDATE_NOTIFIER": "1",
        })
        return env

    # The CLI ------------------------------------------------------------------------------------

    def prompt_mode(self, prompt, *arguments):
        command = [*self.bounded(), self.cli, "-p", prompt, "--allow-all-tools", *arguments]
        process = subprocess.Popen(command, cwd=self.work, env=self.cli_env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def interactive(self, *arguments, window=None):
        if shutil.which("tmux") is None:
            raise Skip("tmux is not installed (scripts/install-deps.sh installs it)")
        env = self.cli_env()
        exports = " ".join("%s=%s" % (key, shell_quote(value)) for key, value in sorted(env.items()))
        command = "env -i %s %s %s %s" % (exports, " ".join(shell_quote(a) for a in self.bounded(terminal=True)),
                                          shell_quote(self.cli),
                                          " ".join(shell_quote(a) for a in arguments))
        # The tmux server ends with the last CLI in it, so nothing outlives the run.
        if self.tmux("has-session", "-t", "cli", check=False).returncode != 0:
            self.tmux("new-session", "-d", "-s", "cli", "-x", "160", "-y", "50", "-c", self.work, command)
        else:
            self.tmux("respawn-pane", "-k", "-t", "cli", "-c", self.work, command)
        self.tmux_started = True
        self.answer_trust_prompt()

    def answer_trust_prompt(self):
        text = self.wait_screen(r"trust the files in this folder|❯\s*$|Type @|/ commands|shift\+tab", 60,
                                "the folder trust question or the prompt")
        if "trust the files" in text:
            self.keys("Enter")
            self.wait_screen(r"/ commands|shift\+tab|Type @|\? help", 30, "the prompt")

    def cli_pid(self, session):
        """The pid of the CLI process that has the session: its lock file's, else the newest process log's."""
        folder = self.session_folder(session)
        for name in sorted(os.listdir(folder)):
            match = re.fullmatch(r"inuse\.(\d+)\.lock", name)
            if match and process_alive(int(match.group(1))):
                return int(match.group(1))
        logs = os.path.join(self.copilot_home, "logs")
        found = sorted((int(m.group(1)), int(m.group(2))) for m in
                       (re.fullmatch(r"process-(\d+)-(\d+)\.log", n) for n in os.listdir(logs)) if m)
        for _, pid in reversed(found):
            if process_alive(pid):
                return pid
        raise CheckFailed("no live CLI process has session %s" % session)

    def live_cli_pids(self):
        logs = os.path.join(self.copilot_home, "logs")
        names = os.listdir(logs) if os.path.isdir(logs) else []
        pids = [int(m.group(1)) for m in (re.fullmatch(r"process-\d+-(\d+)\.log", n) for n in names) if m]
        return [pid for pid in pids if process_alive(pid)]

    def kill_cli(self, session):
        pid = self.cli_pid(session)
        os.kill(pid, signal.SIGKILL)
        deadline = time.monotonic() + 10
        while process_alive(pid) and time.monotonic() < deadline:
            time.sleep(0.02)

    # The companion's rows ----------------------------------------------------------------------

    def session_folders(self):
        state = os.path.join(self.copilot_home, "session-state")
        if not os.path.isdir(state):
            return []
        return sorted((os.path.join(state, n) for n in os.listdir(state)), key=os.path.getmtime)

    def session_folder(self, session):
        return os.path.join(self.copilot_home, "session-state", session)

    def wait_session(self, timeout=30, besides=()):
        """The id of the newest session folder that is not one of `besides`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for folder in reversed(self.session_folders()):
                # Session folders are named by UUIDs; the CLI keeps other folders there too.
                name = os.path.basename(folder)
                if re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", name) and name not in besides:
                    self.probe.follow(folder)
                    return os.path.basename(folder)
            time.sleep(0.05)
        raise CheckFailed("the CLI made no session folder")

    def note_stderr(self, text):
        for line in text.splitlines():
            if line not in self.log_lines:
                self.log_lines.append(line)
                print("companion: " + line, flush=True)

    def failure(self, state, session, fields, listed, snapshot):
        folders = ["%s: %s" % (os.path.basename(f), sorted(os.listdir(f))) for f in self.session_folders()]
        return ("%s\nsession folders:\n%s\nlog tail:\n%s\ncompanion's stderr:\n%s" % (
            super().failure(state, session, fields, listed, snapshot), "\n".join(folders), self.log_tail(session),
            self.companion_stderr()))

    def companion_stderr(self):
        try:
            with open(os.path.join(self.root, "companion.log"), encoding="utf-8", errors="replace") as file:
                return "".join(file.readlines()[-10:])
        except OSError:
            return ""

    def log_tail(self, session):
        path = os.path.join(self.session_folder(session), "events.jsonl")
        try:
            with open(path, encoding="utf-8", errors="replace") as file:
                lines = file.readlines()[-8:]
        except OSError:
            return "(no events.jsonl)"
        return "".join(line[:300] + ("\n" if not line.endswith("\n") else "") for line in lines)

    def copilot_version_seen(self, session):
        path = os.path.join(self.session_folder(session), "events.jsonl")
        with open(path, encoding="utf-8") as file:
            first = json.loads(file.readline())
        return first.get("data", {}).get("copilotVersion", "")

    # The end ------------------------------------------------------------------------------------

    def close(self):
        samples = self.probe.finish() if self.probe.thread.is_alive() else []
        if self.tmux_started:
            self.tmux("kill-server", check=False)
        if self.server is not None:
            open(self.stop_file, "w").close()
        end_processes(self.processes)
        # The CLIs tmux ran end after it, and may write to their folders until they do.
        deadline = time.monotonic() + 10
        while self.live_cli_pids() and time.monotonic() < deadline:
            time.sleep(0.05)
        if not self.options.keep:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            print("kept in " + self.root)
        return samples


def end_processes(processes):
    """Ends each process group, the last started first, by SIGTERM and, after 10 s, SIGKILL."""
    for process in reversed(processes):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except OSError:
                pass
    for process in processes:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def process_alive(pid):
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8") as file:
            return file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def row_of(snapshot, session):
    for row in snapshot.get("sessions", []):
        if row.get("id") == session:
            return row
    return None


def matches(row, fields):
    if row is None:
        return fields.get("status") == "missing"
    return all(row.get(key) == value for key, value in fields.items())


def summary(row):
    keys = ("status", "title", "repo", "activity", "question", "done", "total")
    return " ".join("%s=%r" % (key, row.get(key)) for key in keys if key in row)


def report_latency(samples, label):
    if not samples:
        print("latency: no snapshot followed a change of the session's files")
        return
    ordered = sorted(samples)
    p99 = ordered[min(len(ordered) - 1, int(round(0.99 * (len(ordered) - 1))))]
    print("latency %s: CLI's write to the renamed snapshot, companion's own part: median %.2f ms, p99 %.2f ms "
          "(%d writes)" % (label, statistics.median(ordered), p99, len(ordered)), flush=True)
