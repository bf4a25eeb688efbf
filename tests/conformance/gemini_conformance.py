#!/usr/bin/env python3
"""The real Gemini CLI offline against the scripted Gemini API server (its base-URL setting), with
brellan-companion following it: each scenario drives the CLI into its states and checks the row
that `list` and `run` show at each.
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


def bundle_path(version):
    return os.path.join(agents_folder(), "gemini-" + version, "node_modules", "@google", "gemini-cli", "bundle", "gemini.js")


class GeminiRun(ClaudeRun):
    agent = "gemini"
    server_program = "gemini_server.py"

    def __init__(self, options):
        self.options = options
        if not os.path.exists(bundle_path(options.version)):
            raise Skip("Gemini CLI %s is not installed in %s (scripts/install-agents.sh installs it with npm)"
                       % (options.version, agents_folder()))
        node = subprocess.run(["node", "--version"], capture_output=True, text=True) if shutil_which("node") else None
        if node is None or node.returncode != 0:
            raise Skip("node is not installed (scripts/install-deps.sh installs it)")
        ClaudeRun.__init__(self, options, cli="/bin/true")
        self.gemini_home = os.path.join(self.home, ".gemini")
        os.makedirs(self.gemini_home)
        with open(os.path.join(self.gemini_home, "settings.json"), "w", encoding="utf-8") as file:
            json.dump({"security": {"auth": {"selectedType": "gemini-api-key"}, "folderTrust": {"enabled": False}},
                       "privacy": {"usageStatisticsEnabled": False}, "general": {"disableAutoUpdate": True}}, file)

    def companion_options(self):
        return ["--agents", "gemini", "--gemini-home", self.gemini_home, "--container", self.container]

    def cli_env(self):
        return {"HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "GEMINI_CLI_HOME": self.home,
                "GOOGLE_GEMINI_BASE_URL": "http://127.0.0.1:%d" % self.port, "GEMINI_API_KEY": "offline",
                "HTTPS_PROXY": "http://127.0.0.1:9", "HTTP_PROXY": "http://127.0.0.1:9",
                "NO_PROXY": "127.0.0.1,localhost", "TERM": "xterm-256color"}

    def headless(self, prompt):
        process = subprocess.Popen(["node", bundle_path(self.options.version), "-m", "gemini-2.5-pro", "-p", prompt],
                                   cwd=self.work, env=self.cli_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        return process

    def interactive(self):
        exports = " ".join("%s=%s" % (key, shell_quote(value)) for key, value in sorted(self.cli_env().items()))
        command = "env -i %s node %s -m gemini-2.5-pro" % (exports, shell_quote(bundle_path(self.options.version)))
        self.tmux("new-session", "-d", "-s", "cli", "-x", "160", "-y", "50", "-c", self.work, command)
        self.tmux("set-option", "-t", "cli", "remain-on-exit", "on")
        self.tmux_started = True
        self.wait_screen(r"Type your message", 60, "the prompt")
        time.sleep(1)

    def session_id(self, timeout=40):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for path in glob.glob(os.path.join(self.gemini_home, "tmp", "*", "chats", "session-*.jsonl")):
                with open(path, encoding="utf-8") as file:
                    first = file.readline()
                if first.endswith("\n"):
                    return json.loads(first)["sessionId"]
            time.sleep(0.2)
        raise CheckFailed("no session file appeared under %s" % self.gemini_home)

    def diagnostics(self):
        text = ""
        for path in glob.glob(os.path.join(self.gemini_home, "tmp", "*", "chats", "session-*.jsonl")):
            with open(path, encoding="utf-8", errors="replace") as file:
                text += "".join(line[:300] + "\n" for line in file.readlines()[-6:])
        return text


def shutil_which(name):
    import shutil
    return shutil.which(name)


def prompt_scenario(run):
    """A headless prompt: working while its answer comes, closed once the process has ended."""
    run.start_server({"prompts": {"docs": [{"text": "The docs are tidy.", "delay": 8}]}})
    run.start_companion()
    process = run.headless("Tidy the docs")
    session = run.session_id()
    run.expect("prompt sent, model working", session, status="working", title="Tidy the docs", repo="api", timeout=30)
    try:
        output = process.communicate(timeout=60)[0]
    except subprocess.TimeoutExpired:
        raise CheckFailed("gemini -p did not end")
    if process.returncode != 0:
        raise CheckFailed("gemini -p failed: %s" % output.decode(errors="replace")[-2000:])
    run.expect("ended", session, status="closed")
    return session


def kill_scenario(run):
    """A headless prompt killed while the model works."""
    run.start_server({"prompts": {"slow": [{"text": "Slow.", "delay": 60}]}})
    run.start_companion()
    process = run.headless("A slow question")
    session = run.session_id()
    run.expect("working", session, status="working", timeout=30)
    os.killpg(process.pid, signal.SIGKILL)
    run.expect("killed", session, status="closed")
    return session


def question_scenario(run):
    """Interactive: ask_user on screen, answered, the turn's end, /quit."""
    run.start_server({"prompts": {"page": [
        {"tool": "ask_user", "arguments": {"questions": [{
            "question": "Which page should go first?", "header": "Page", "type": "choice",
            "options": [{"label": "Intro", "description": "The introduction"},
                        {"label": "Usage", "description": "How to use it"}]}]}},
        {"text": "Intro first."}]}})
    run.start_companion()
    run.interactive()
    run.type_line("Order the page list")
    session = run.session_id()
    run.expect("question asked", session, status="needsInput", question="Which page should go first?",
               activity="Ask User", timeout=30)
    run.choose_first(r"Intro", "the question's options")
    run.expect("question answered", session, status="idle", timeout=30)
    run.type_line("/quit")
    run.expect("quit", session, status="closed", timeout=30)
    return session


def todos_scenario(run):
    """Interactive: write_todos while the model goes on working (done/total and the to-do in progress), then
    the turn's end."""
    run.start_server({"prompts": {"links": [
        {"tool": "write_todos", "arguments": {"todos": [
            {"description": "Read the docs", "status": "completed"},
            {"description": "Fix the links", "status": "in_progress"},
            {"description": "Publish the site", "status": "pending"}]}},
        {"text": "The links are fixed.", "delay": 8}]}})
    run.start_companion()
    run.interactive()
    run.type_line("Fix the broken links")
    session = run.session_id()
    # In the default approval mode the CLI asks before it writes the list; nothing on disk tells the prompt
    # apart from a call about to run, and the list is not set until it has run.
    run.wait_screen(r"WriteTodos", 30, "the to-do list's approval prompt")
    run.expect("to-do list awaiting approval", session, status="working", done=0, total=0, activity="WriteTodos",
               title="Fix the broken links", repo="api")
    run.choose_first(r"Allow once", "the approval's choices")
    run.expect("to-dos written, model working", session, status="working", done=1, total=3,
               activity="Fix the links", title="Fix the broken links", repo="api", timeout=30)
    run.expect("turn ended", session, status="idle", done=1, total=3, timeout=30)
    return session


def interrupt_scenario(run):
    """Interactive: a slow answer, then Esc: the turn ends and the session waits at its prompt."""
    run.start_server({"prompts": {"slow": [{"text": "Slow.", "delay": 60}]}})
    run.start_companion()
    run.interactive()
    run.type_line("A slow question")
    session = run.session_id()
    run.expect("prompt sent, model working", session, status="working", timeout=30)
    run.keys("Escape")
    # Esc on a turn with no answer yet writes "Request cancelled." and rewinds to the prompt (the CLI puts
    # it back in its input box): the session holds no prompt any more.
    run.expect("interrupted: the prompt rewound", session, status="idle", title="Session " + session[:8], timeout=30)
    return session


SCENARIOS = {"prompt": prompt_scenario, "kill": kill_scenario, "question": question_scenario,
             "todos": todos_scenario, "interrupt": interrupt_scenario}



if __name__ == "__main__":
    sys.exit(scenario_main.main(__doc__.splitlines()[0], GeminiRun, SCENARIOS, "gemini"))
