#!/usr/bin/env python3
"""The real Codex CLI offline against the scripted Responses API server (a model_providers entry in a
temporary config.toml), with brellan-companion following it: each scenario drives the CLI into its
states and checks the row that `list` and `run` show at each.
"""

import glob
import json
import os
import signal
import subprocess
import sys
import time

from agent_run import CheckFailed, Skip, agents_folder, shell_quote
from claude_code_conformance import ClaudeRun
import scenario_main


def cli_path(version):
    return os.path.join(agents_folder(), "codex-" + version, "node_modules", "@openai", "codex-linux-x64", "vendor",
                        "x86_64-unknown-linux-musl", "bin", "codex")


class CodexRun(ClaudeRun):
    agent = "codex"
    server_program = "responses_server.py"

    def __init__(self, options):
        self.options = options
        if not os.access(cli_path(options.version), os.X_OK):
            raise Skip("Codex CLI %s is not installed in %s (scripts/install-agents.sh installs it with npm)"
                       % (options.version, agents_folder()))
        ClaudeRun.__init__(self, options, cli=cli_path(options.version))

    def write_config(self, extra=""):
        with open(os.path.join(self.config, "config.toml"), "w", encoding="utf-8") as file:
            file.write('model = "gpt-5"\nmodel_provider = "fake"\n'
                       '[model_providers.fake]\nname = "fake"\nbase_url = "http://127.0.0.1:%d/v1"\n'
                       'wire_api = "responses"\nenv_key = "FAKE_API_KEY"\nrequest_max_retries = 0\n'
                       'stream_max_retries = 0\n[tools.update_plan]\nenabled = true\n'
                       '[projects."%s"]\ntrust_level = "trusted"\n' % (self.port, self.work) + extra)

    def companion_options(self):
        return ["--agents", "codex", "--codex-home", self.config, "--container", self.container]

    def cli_env(self):
        return {"HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "CODEX_HOME": self.config,
                "FAKE_API_KEY": "offline", "HTTPS_PROXY": "http://127.0.0.1:9", "HTTP_PROXY": "http://127.0.0.1:9",
                "NO_PROXY": "127.0.0.1,localhost", "TERM": "xterm-256color"}

    def exec(self, prompt):
        process = subprocess.Popen([self.cli, "exec", "--skip-git-repo-check", prompt], cwd=self.work, env=self.cli_env(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def interactive(self):
        """The TUI under tmux, asking before commands that leave the read-only sandbox."""
        exports = " ".join("%s=%s" % (key, shell_quote(value)) for key, value in sorted(self.cli_env().items()))
        command = "env -i %s %s -a on-request -s read-only" % (exports, shell_quote(self.cli))
        self.tmux("new-session", "-d", "-s", "cli", "-x", "160", "-y", "50", "-c", self.work, command)
        self.tmux("set-option", "-t", "cli", "remain-on-exit", "on")
        self.tmux_started = True
        self.wait_screen(r"›|context left|Ctrl", 60, "the prompt")
        time.sleep(1.5)

    def close(self):
        # The TUI's background daemon (parent pid 1 once the TUI is gone) outlives the terminal: end the
        # ones started for this run's own CODEX_HOME, by pid.
        daemons = self.daemons()
        ClaudeRun.close(self)
        for pid in daemons:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def wait_ended(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.tmux("display-message", "-p", "-t", "cli", "#{pane_dead}", check=False).stdout.strip() == "1":
                return
            time.sleep(0.2)
        raise CheckFailed("the TUI did not end; its screen reads:\n%s" % self.screen())

    def daemons(self):
        found = []
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % name, "rb") as file:
                    environment = file.read().split(b"\0")
            except OSError:
                continue
            if ("CODEX_HOME=" + self.config).encode() in environment and int(name) != os.getpid():
                found.append(int(name))
        return found

    def session_id(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            files = glob.glob(os.path.join(self.config, "sessions", "*", "*", "*", "rollout-*.jsonl"))
            if files:
                with open(files[0], encoding="utf-8") as file:
                    first = file.readline()
                if first.endswith("\n"):
                    return json.loads(first)["payload"]["id"]
            time.sleep(0.2)
        raise CheckFailed("no rollout appeared")

    def diagnostics(self):
        text = ""
        for path in glob.glob(os.path.join(self.config, "sessions", "*", "*", "*", "rollout-*.jsonl")):
            with open(path, encoding="utf-8", errors="replace") as file:
                text += "".join(line[:300] + "\n" for line in file.readlines()[-6:])
        with open("/proc/locks", encoding="utf-8") as file:
            text += "locks: %d lines\n" % len(file.readlines())
        return text


def plan_scenario(run):
    """codex exec: a plan made, a command run while the model works, the run's end."""
    run.start_server({"prompts": {"invoices": [
        {"tool": "update_plan", "arguments": {"plan": [{"step": "Read the invoices", "status": "completed"},
                                                       {"step": "Fix the totals", "status": "in_progress"}]}},
        {"tool": "exec_command", "arguments": {"cmd": "sleep 6", "justification": "Wait for the build"}},
        {"text": "Fixed.", "delay": 1}]}})
    run.write_config()
    run.start_companion()
    process = run.exec("Fix the invoices")
    session = run.session_id()
    run.expect("plan made, command running", session, status="working", done=1, total=2,
               activity="Fix the totals", title="Fix the invoices")
    try:
        output = process.communicate(timeout=60)[0]
    except subprocess.TimeoutExpired:
        raise CheckFailed("codex exec did not end")
    if process.returncode != 0:
        raise CheckFailed("codex exec failed: %s" % output.decode(errors="replace")[-2000:])
    run.expect("exec ended: the writer lock released", session, status="closed")
    return session


def kill_scenario(run):
    """codex exec killed mid-turn: no process holds the lock any more."""
    run.start_server({"prompts": {"slow": [{"text": "Slow answer.", "delay": 60}]}})
    run.write_config()
    run.start_companion()
    process = run.exec("A slow question")
    session = run.session_id()
    run.expect("turn started", session, status="working", title="A slow question")
    os.killpg(process.pid, signal.SIGKILL)
    run.expect("killed", session, status="closed")
    return session


def approval_scenario(run):
    """The TUI: a command asks for approval, approved, runs, the turn's end; /quit."""
    run.start_server({"prompts": {"build": [
        {"tool": "exec_command", "arguments": {"cmd": "sleep 4 && touch built.txt", "justification": "Build the project",
                                               "sandbox_permissions": "require_escalated"}},
        {"text": "Built."}]}})
    run.write_config()
    run.start_companion()
    run.interactive()
    run.type_line("Please build it")
    session = run.session_id()
    run.wait_screen(r"Would you like to run the following command\?", 30, "the approval prompt")
    run.expect("approval asked", session, status="working", activity="Build the project", title="Please build it",
               repo="api")
    run.choose_first(r"Yes", "the approval's choices")
    run.expect("turn ended", session, status="idle", timeout=30)
    run.type_line("/quit")
    run.wait_ended()
    run.expect("quit: the daemon still holds the thread", session, status="idle")
    daemons = run.daemons()
    if not daemons:
        raise CheckFailed("no Codex process of this run is left after /quit")
    for pid in daemons:
        os.kill(pid, signal.SIGKILL)
    run.expect("the daemon killed: the lock released", session, status="closed")
    return session


def interrupt_scenario(run):
    """The TUI: a slow answer, then Esc: the turn is aborted."""
    run.start_server({"prompts": {"slow": [{"text": "Slow answer.", "delay": 60}]}})
    run.write_config()
    run.start_companion()
    run.interactive()
    run.type_line("A slow question")
    session = run.session_id()
    run.expect("turn started", session, status="working", title="A slow question")
    run.keys("Escape")
    run.expect("interrupted", session, status="idle")
    return session


def question_scenario(run):
    """The TUI in Plan mode: request_user_input asked, answered, the turn's end."""
    run.start_server({"prompts": {"colour": [
        {"tool": "request_user_input", "namespace": "message_user", "arguments": {"questions": [{
            "id": "colour", "header": "Colour", "question": "Which colour should the button be?",
            "options": [{"label": "Blue", "description": "Calm"}, {"label": "Red", "description": "Loud"}]}]}},
        {"text": "Blue it is."}]}})
    run.write_config(extra='[tools.experimental_request_user_input]\nenabled = true\n')
    run.start_companion()
    run.interactive()
    run.type_line("/plan")
    time.sleep(1)
    run.type_line("Pick the button colour")
    session = run.session_id()
    run.wait_screen(r"Which colour should the button be\?", 30, "the question")
    run.expect("question asked", session, status="needsInput", question="Which colour should the button be?",
               title="Pick the button colour", repo="api")
    run.choose_first(r"Blue", "the question's options")
    run.expect("question answered", session, status="idle", timeout=30)
    return session


SCENARIOS = {"question": question_scenario, "plan": plan_scenario, "kill": kill_scenario, "approval": approval_scenario,
             "interrupt": interrupt_scenario}



if __name__ == "__main__":
    sys.exit(scenario_main.main(__doc__.splitlines()[0], CodexRun, SCENARIOS, "codex"))
