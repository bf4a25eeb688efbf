#!/usr/bin/env python3
"""The real Claude Code CLI, interactive under tmux, offline against the scripted Messages API server
(ANTHROPIC_BASE_URL), with brellan-companion following it: each scenario drives the CLI into its
states and checks the row that `list` and `run` show at each.

Everything lives in one temporary folder (HOME, CLAUDE_CONFIG_DIR, the repository, the container);
every process started here is ended by its own id.
"""

import json
import os
import shutil
import signal
import sys
import tempfile
import time

from agent_run import CheckFailed, Driver, Skip, agents_folder, end_processes, shell_quote
import scenario_main

API_KEY = "sk-ant-api03-brellan-conformance-offline-key-0123456789"


def cli_path(version):
    return os.path.join(agents_folder(), "claude-code-" + version, "node_modules", "@anthropic-ai",
                        "claude-code-linux-x64", "claude")


class ClaudeRun(Driver):
    agent = "claude-code"
    server_program = "messages_server.py"
    server_name = "scripted Messages API server"
    key_pause = 0.3
    typing_pause = 0.5
    screen_poll = 0.2
    expect_poll = 0.2
    expect_label_width = 40

    def __init__(self, options, cli=None):
        self.options = options
        self.cli = cli or cli_path(options.version)
        if not os.access(self.cli, os.X_OK):
            raise Skip("Claude Code %s is not installed in %s (scripts/install-agents.sh installs it with npm)"
                       % (options.version, agents_folder()))
        if shutil.which("tmux") is None:
            raise Skip("tmux is not installed (scripts/install-deps.sh installs it)")
        self.root = tempfile.mkdtemp(prefix="brellan-%s-conformance-" % self.agent)
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "claude")
        self.work = os.path.join(self.root, "api")
        self.container = os.path.join(self.root, "container")
        for folder in (self.home, self.config, self.work, self.container):
            os.makedirs(folder)
        # The repository is named by its .git/config alone: the companion never runs git.
        os.makedirs(os.path.join(self.work, ".git"))
        with open(os.path.join(self.work, ".git", "config"), "w", encoding="utf-8") as file:
            file.write('[remote "origin"]\n\turl = https://github.com/octo/api.git\n')
        with open(os.path.join(self.config, ".claude.json"), "w", encoding="utf-8") as file:
            json.dump({"hasCompletedOnboarding": True, "theme": "dark",
                       "customApiKeyResponses": {"approved": [API_KEY[-20:]], "rejected": []},
                       "projects": {self.work: {"hasTrustDialogAccepted": True, "allowedTools": []}}}, file)
        self.processes = []
        self.tmux_socket = "brellan-%s-%d-%s" % (self.agent, os.getpid(), options.scenario)
        self.tmux_started = False
        self.server = None
        self.checks = 0

    def companion_options(self):
        return ["--agents", "claude-code", "--claude-home", self.config, "--container", self.container]

    def start_companion(self):
        self.spawn([self.options.companion, "run", "--no-notify", *self.companion_options()], env=self.companion_env())

    def cli_env(self):
        return {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "CLAUDE_CONFIG_DIR": self.config,
            "ANTHROPIC_BASE_URL": "http://127.0.0.1:%d" % self.port,
            "ANTHROPIC_API_KEY": API_KEY,
            "DISABLE_TELEMETRY": "1",
            "DISABLE_AUTOUPDATER": "1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
            # Anything but the scripted server goes to a proxy that refuses it.
            "HTTPS_PROXY": "http://127.0.0.1:9", "HTTP_PROXY": "http://127.0.0.1:9", "NO_PROXY": "127.0.0.1,localhost",
            "TERM": "xterm-256color",
        }

    def interactive(self):
        exports = " ".join("%s=%s" % (key, shell_quote(value)) for key, value in sorted(self.cli_env().items()))
        command = "env -i %s %s --permission-mode default" % (exports, shell_quote(self.cli))
        self.tmux("new-session", "-d", "-s", "cli", "-x", "160", "-y", "50", "-c", self.work, command)
        self.tmux("set-option", "-t", "cli", "remain-on-exit", "on")
        self.tmux_started = True
        self.wait_screen(r"❯|>\s", 60, "the prompt")
        time.sleep(1)

    def choose_first(self, pattern, what):
        """Picks the first choice of a dialog once it shows (a dialog takes keys a moment after it draws)."""
        self.wait_screen(pattern, 20, what)
        time.sleep(1.5)
        self.keys("Enter")

    def session_id(self, timeout=30):
        deadline = time.monotonic() + timeout
        projects = os.path.join(self.config, "projects")
        while time.monotonic() < deadline:
            for folder, _, files in os.walk(projects):
                if "subagents" in folder:
                    continue
                for name in files:
                    if name.endswith(".jsonl"):
                        return name[:-len(".jsonl")]
            time.sleep(0.2)
        raise CheckFailed("no transcript appeared in %s; the screen reads:\n%s" % (projects, self.screen()))

    def cli_pid(self):
        for name in os.listdir(os.path.join(self.config, "sessions")):
            if name.endswith(".json"):
                return int(name[:-len(".json")])
        raise CheckFailed("no registry entry in sessions/")

    def expect(self, state, session, timeout=20, **fields):
        fields.setdefault("agent", self.agent)
        return super().expect(state, session, timeout, **fields)

    def failure(self, state, session, fields, listed, snapshot):
        return "%s: list shows %s, run's snapshot %s, expected %s\nfiles:\n%s\nscreen:\n%s" % (
            state, json.dumps(listed), json.dumps(snapshot), json.dumps(fields), self.diagnostics(),
            self.screen() if self.tmux_started else "")

    def diagnostics(self):
        registry = ""
        folder = os.path.join(self.config, "sessions")
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as file:
                registry += file.read()[:600] + "\n"
        return registry

    def close(self):
        if self.tmux_started:
            self.tmux("kill-server", check=False)
        if self.server is not None:
            open(self.stop_file, "w").close()
        end_processes(self.processes)
        if self.options.keep:
            print("kept in " + self.root)
        else:
            # A CLI ended with its terminal may still write its last files for a moment.
            for _ in range(20):
                shutil.rmtree(self.root, ignore_errors=True)
                if not os.path.exists(self.root):
                    break
                time.sleep(0.25)


def permission_scenario(run):
    """A prompt, a shell call that asks for permission, the answer, the turn's end, /exit."""
    run.start_server({"prompts": {"build": [
        {"tool": "Bash", "input": {"command": "touch build-output.txt", "description": "Build the project"}},
        {"text": "Built.", "delay": 4}]}})
    run.start_companion()
    run.interactive()
    run.type_line("Please build the project")
    session = run.session_id()
    run.expect("permission asked", session, status="needsInput", question="Allow Bash: Build the project?",
               repo="api")
    run.choose_first(r"Do you want to proceed", "the permission prompt")
    run.expect("permission answered, model working", session, status="working")
    run.expect("turn over", session, status="idle", title="Scripted title")
    run.type_line("/exit")
    run.expect("exited", session, status="closed")
    return session


def question_scenario(run):
    """A question to the user, its answer, then the CLI killed."""
    run.start_server({"prompts": {"colour": [
        {"tool": "AskUserQuestion", "input": {"questions": [{
            "question": "Which colour should the button be?", "header": "Colour", "multiSelect": False,
            "options": [{"label": "Blue", "description": "Calm"}, {"label": "Red", "description": "Loud"}]}]}},
        {"text": "Blue it is."}]}})
    run.start_companion()
    run.interactive()
    run.type_line("Pick a colour for the button")
    session = run.session_id()
    run.expect("question asked", session, status="needsInput", question="Which colour should the button be?")
    run.choose_first(r"1\. Blue", "the question's options")
    run.expect("question answered", session, status="idle")
    os.kill(run.cli_pid(), signal.SIGKILL)
    run.expect("killed", session, status="closed")
    return session


def interrupt_scenario(run):
    """A shell call running, then Esc: the turn ends."""
    run.start_server({"prompts": {"sleep": [
        {"tool": "Bash", "input": {"command": "sleep 30 && touch slept.txt", "description": "Wait half a minute"}},
        {"text": "Slept."}]}})
    run.start_companion()
    run.interactive()
    run.type_line("Please sleep for a while")
    session = run.session_id()
    run.expect("permission asked", session, status="needsInput")
    run.choose_first(r"Do you want to proceed", "the permission prompt")
    run.expect("tool running", session, status="working", activity="Wait half a minute")
    run.keys("Escape")
    run.expect("interrupted", session, status="idle")
    return session


SCENARIOS = {"permission": permission_scenario, "question": question_scenario, "interrupt": interrupt_scenario}



if __name__ == "__main__":
    sys.exit(scenario_main.main(__doc__.splitlines()[0], ClaudeRun, SCENARIOS, "claude-code", skip_in_scenario=True))
